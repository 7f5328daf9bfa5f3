// The one end of every import: entries become the code page 949 text the
// conversion reads. Each entry is its headword line, its definition's lines
// and a blank line, in the order given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/import/import.h"
#include "platform/file.h"

enum class SourceEncoding { Utf8, Cp949 };

// Entries larger than this are refused: no entry is held in memory unbounded.
inline constexpr std::size_t MAX_ENTRY_BYTES = 64u << 20;

class EntryWriter {
public:
    // unit names the source's numbers in messages ("line", "entry").
    EntryWriter(platform::File& text, const std::string& sourcePath, const char* unit, Unencodable policy,
                std::uint64_t maxTextBytes);

    // False when the entry, or the import, is refused: Error() says why.
    bool Add(std::string_view headword, std::string_view definition, SourceEncoding encoding,
             std::uint64_t number);
    // After the last entry: false when characters that cannot be held make
    // the import fail, or the text could not be written.
    bool Finish();

    // "Cannot import - FILE: line 3: ..."
    const std::string& Error() const { return m_error; }
    // The places where '?' stands for a character (Unencodable::Replace).
    std::string Warnings() const;
    // The source number of the entry whose headword is line textLine of the
    // text, for the lines the conversion reports; textLine if none is.
    std::uint64_t SourceNumberOfLine(std::uint64_t textLine) const;
    std::uint64_t Entries() const { return m_entries; }

private:
    bool Refuse(std::uint64_t number, const std::string& what);
    bool Encode(std::string_view in, SourceEncoding encoding, std::string& out, std::uint64_t number);
    void Unencodable(std::uint64_t number);

    platform::File& m_text;
    std::string m_source;
    const char* m_unit;
    ::Unencodable m_policy;
    std::uint64_t m_maxTextBytes;
    std::uint64_t m_lines = 0;
    std::uint64_t m_entries = 0;
    std::string m_error;
    std::string m_headword, m_definition, m_entry; // reused between entries
    std::vector<std::uint64_t> m_unencodable;      // the first places, in order
    std::uint64_t m_unencodableCount = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_longLines; // text line, source number
};

// The message of a refusal that concerns the source as a whole.
std::string CannotImport(const std::string& sourcePath, const std::string& what);
