// A dictionary from another format in one step: the source (a tab-separated
// list, an .ifo dictionary, a dictionary-server .index dictionary) becomes a
// text, UTF-8 or code page 949, which the conversion then turns into the
// dictionary, so that the dictionary's format is the one of every other.
#pragma once

#include <cstddef>
#include <string>

#include "converter/conversion.h"
#include "converter/transcode.h"

enum class ImportFormat {
    TabList,   // headword, tab, definition: any other file
    IfoDict,   // FILE.ifo with FILE.idx and FILE.dict or FILE.dict.dz
    IndexDict, // FILE.index with FILE.dict or FILE.dict.dz
    Companion, // a .idx, .dict or .dz: its .ifo or .index is the one to name
};

// By the file's name.
ImportFormat ImportFormatOf(const std::string& path);

struct ImportPaths {
    std::string source;
    std::string data;  // the data file to write
    std::string index; // the index file to write
    std::string text;  // the text to keep as well; empty: none is kept
};

struct ImportOptions {
    UnencodablePolicy unencodable = UnencodablePolicy::Fail;
    ConvertLimits limits;
    // The text made ahead of the conversion at most; tests lower it.
    std::size_t aheadBytes = 4u << 20;
    // How a tab-separated list is read (the other formats are UTF-8).
    EncodingChoice listEncoding = EncodingChoice::Auto;
    // What the dictionary holds. The command line and the window store
    // UTF-8 unless asked; code page 949 here, as before there was a choice.
    DictEncoding stored = DictEncoding::Cp949;
    // The text made on a thread of its own while the conversion reads it;
    // without one (tests ask so) into a file first.
    bool makeTextMeanwhile = true;
    // A record that makes no entry (a line without a tab, an empty
    // headword, bytes that are no text, a definition beyond its file)
    // refuses the import; else it is left out and named in a warning.
    bool strict = false;
};

// Done only when the whole source became a complete dictionary (and the
// text, when one is asked for). On any failure nothing new is left behind
// and earlier files of these names stay as they were. Warnings and
// failures go to the observer's Message, and a done import ends with the
// count of its entries and of the records left out; the long headword lines are
// reported by the number of their entry in the source (the line of a list
// or an .index, the entry of an .idx).
ConvertOutcome ImportToDictionary(const ImportPaths& paths, ConversionObserver& observer,
                                  const ImportOptions& options = {});
