// Records of a source that make no entry (a list's line without a tab, an
// empty headword, bytes that are no text, a definition beyond its file):
// left out of the import and named afterwards, so that one bad line in a
// large dictionary does not cost the rest of it. A strict import refuses at
// the first instead, as its message says.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

inline constexpr std::size_t BAD_RECORDS_SHOWN = 10;

class BadRecords {
public:
    // The record numbered so in its source, and why it makes no entry (a
    // phrase that lives as long as the program). Records may come in any
    // order: the first of the source are the ones named.
    void Add(std::uint64_t number, const char* what);
    void Add(const BadRecords& other);
    bool Empty() const { return m_count == 0; }
    std::uint64_t Count() const { return m_count; }
    // The first BAD_RECORDS_SHOWN, in the order of the source.
    const std::vector<std::pair<std::uint64_t, const char*>>& First() const { return m_first; }
    void Clear();

private:
    std::vector<std::pair<std::uint64_t, const char*>> m_first;
    std::uint64_t m_count = 0;
};

// unit names the source's numbers ("line", "entry").
std::string BadRecordsWarning(const std::string& sourcePath, const char* unit, const BadRecords& records);
// "line 2 (no tab ...), line 5 (an empty headword) (12 in all)"
std::string BadRecordsList(const char* unit, const BadRecords& records);
// How the import ended: "N entries, M skipped".
std::string ImportSummary(const std::string& sourcePath, std::uint64_t entries, std::uint64_t skipped);
