// The three formats that sendaki imports, written from code for tests: a
// tab-separated list, an .ifo/.idx/.dict dictionary and a dictionary-server
// .index/.dict one, plain or compressed with zlib.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A headword and its definition, UTF-8 (or whatever bytes a test wants).
using SourceEntry = std::pair<std::string, std::string>;

// "headword\tdefinition\n" with \n, \t and \\ written as escapes.
std::string TabListOf(const std::vector<SourceEntry>& entries);

// The definitions compressed in chunks of chunkLength bytes, each on its own,
// with the table of their sizes in the gzip header.
std::string ChunkedGzip(const std::string& bytes, std::uint16_t chunkLength = 64);
// A plain gzip file of the bytes.
std::string PlainGzip(const std::string& bytes);

enum class Packing { None, Chunked, Gzip };

struct IfoOptions {
    std::string version = "2.4.2";
    bool offsets64 = false;
    // The kinds of every entry's fields; empty: each field names its kind
    // (the definition then goes in as one 'm' field).
    std::string sameTypeSequence = "m";
    Packing packing = Packing::None;
};

// title.ifo, title.idx and title.dict (or .dict.dz) in folder; the .ifo's
// path. The definitions are the entries' fields as they stand (for a
// sequence of several kinds a test joins them with zero bytes itself).
std::string WriteIfoDictionary(const std::string& folder, const std::string& title,
                               const std::vector<SourceEntry>& entries, const IfoOptions& options = {});

// title.index and title.dict (or .dict.dz) in folder, with two header
// entries first; the .index's path. Offsets and lengths in base 64.
std::string WriteIndexDictionary(const std::string& folder, const std::string& title,
                                 const std::vector<SourceEntry>& entries, Packing packing = Packing::None);

// A number of the .index in base 64.
std::string Base64Number(std::uint64_t value);
