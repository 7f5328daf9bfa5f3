// Dictionaries for tests, built by the format's own rules with the functions
// of common/: scrambled data, index records both ways, code page 949 texts,
// and whole dictionaries written to a folder.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/dictformat.h"
#include "tests/support/tempdir.h"

// Scrambled bytes of a text: what a data file holds (and, scrambled again,
// the text).
std::string Scrambled(std::string bytes);

// One index record, and an index file of the given offsets (repeated).
std::string IndexRecord(std::uint32_t offset);
std::string IndexOf(const std::vector<std::uint32_t>& offsets, std::size_t repeat = 1);

// The records of an index file read back (a partial record at the end dropped).
std::vector<std::uint32_t> IndexRecords(const std::string& index);

// A UTF-8 text in code page 949; a text it cannot hold fails the test.
std::string Cp949(std::string_view utf8);

struct TestDictionary {
    std::string data;  // scrambled text
    std::string index; // 4-byte records in headword order
    std::vector<std::uint32_t> offsets; // the records, in index order
};

// A code page 949 text as the converter makes it a dictionary: a headword at
// each first line after blank ones (a last line without LF is none), the
// index sorted in headword order. A UTF-8 one (a UTF-8 text) gets the mark
// before its text.
TestDictionary BuildDictionary(std::string_view text, DictEncoding encoding = DictEncoding::Cp949);

// "head\nbody\n\n" for each pair, in code page 949 (no body line when empty).
std::string EntriesText(const std::vector<std::pair<std::string, std::string>>& entries);

struct DictionaryFiles {
    std::string dataPath;
    std::string indexPath;
};

// title.sdd and title.sdx of a built dictionary in dir.
DictionaryFiles WriteDictionary(const TempDir& dir, const std::string& title, const TestDictionary& dict);

// Writes title.sdd (the entries' bytes one after another, scrambled) and
// title.sdx (the entries' offsets in the order given) into folder.
void WriteDictionary(const std::string& folder, const std::string& title, const std::vector<std::string>& entries);
