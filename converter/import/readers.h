// The readers of the three formats. Each hands its entries, in the order of
// the source, to the writer and says what is wrong with the source when it
// cannot: false, with the message in error.
#pragma once

#include <string>
#include <string_view>

#include "converter/import/entrywriter.h"
#include "converter/transcode.h"

// A dictionary's readers take a zero byte for the end of a headword or of an
// entry's text, so that one in a source would be stored but never shown:
// such an entry is refused, with these words after its place.
inline bool HoldsZeroByte(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}
inline constexpr const char* ZERO_IN_HEADWORD = "a zero (NUL) byte in the headword";
inline constexpr const char* ZERO_IN_DEFINITION = "a zero (NUL) byte in the definition";
// Another fault of one record, as the warning of records left out names it.
inline constexpr const char* DEFINITION_BEYOND_END = "its definition lies beyond the end of its file";

// Headword, a tab, the definition with \n, \t and \\ escapes; UTF-8 or code
// page 949, as the choice says or by the rule of every source text.
bool ReadTabList(const std::string& path, EncodingChoice choice, EntryWriter& writer, std::string& error);

struct IfoFiles {
    std::string ifo, idx, dict, syn; // syn empty when there is none
};
bool ReadIfoDict(const IfoFiles& files, EntryWriter& writer, std::string& error);

struct IndexFiles {
    std::string index, dict;
};
bool ReadIndexDict(const IndexFiles& files, EntryWriter& writer, std::string& error);

// The text of the markup kinds of definition: tags dropped, line-breaking
// tags as line breaks, character references decoded.
std::string MarkupToText(std::string_view markup);

// A dictionary-server definition as the viewer shows it best: its first
// lines dropped when they only repeat the headword, and the lines of a
// paragraph that the source broke at its width joined again (the rule is
// in dictdtext.cpp and the README). Blank lines stay as they are.
void TidyDictdDefinition(std::string_view headword, std::string& definition);
