/*
 * Keeps the lowest-numbered few of the records reported and a count of them all, then words both
 * for messages. The add calls hold the kept list sorted and within its limit as records arrive in
 * any order; the text functions read that list and compare its size with the count to tell whether
 * more were left out.
 */
#include "converter/import/badrecords.h"

#include <algorithm>
#include <string_view>

void BadRecords::Add(std::uint64_t number, const char* what)
{
    ++m_count;
    const auto at = std::upper_bound(m_first.begin(), m_first.end(), number,
                                     [](std::uint64_t n, const auto& record) { return n < record.first; });
    // The search lands past the end when the number is not below the last one kept, so a full list
    // only counts it; a smaller number goes in and pushes the last one out.
    if (at == m_first.end() && m_first.size() == BAD_RECORDS_SHOWN)
        return;
    m_first.insert(at, {number, what});
    if (m_first.size() > BAD_RECORDS_SHOWN)
        m_first.pop_back();
}

void BadRecords::Add(const BadRecords& other)
{
    for (const auto& [number, what] : other.m_first)
        Add(number, what);
    // The calls above counted the kept records already, so only the rest is added: 12 counted and
    // 10 kept leaves 2.
    m_count += other.m_count - other.m_first.size();
}

void BadRecords::Clear()
{
    m_first.clear();
    m_count = 0;
}

std::string BadRecordsList(const char* unit, const BadRecords& records)
{
    std::string list;
    for (const auto& [number, what] : records.First())
        list += (list.empty() ? "" : ", ") + std::string(unit) + " " + std::to_string(number) + " (" + what + ")";
    if (records.Count() > records.First().size())
        list += " (" + std::to_string(records.Count()) + " in all)";
    return list;
}

std::string BadRecordsWarning(const std::string& sourcePath, const char* unit, const BadRecords& records)
{
    // Only the Korean half turns on the unit: anything but "line" is counted as entries.
    const bool lines = std::string_view(unit) == "line";
    std::string korean = std::string("경고: 사전 항목이 되지 못하는 곳을 건너뛰었습니다 - ") + sourcePath + ": " +
                         (lines ? "줄 " : "항목 ");
    for (std::size_t i = 0; i < records.First().size(); ++i)
        korean += (i ? ", " : "") + std::to_string(records.First()[i].first);
    if (records.Count() > records.First().size())
        korean += " 등 모두 " + std::to_string(records.Count()) + (lines ? "줄" : "개");
    return korean + "\nWarning: records that make no entry were skipped - " + sourcePath + ": " +
           BadRecordsList(unit, records);
}

std::string ImportSummary(const std::string& sourcePath, std::uint64_t entries, std::uint64_t skipped)
{
    const std::string n = std::to_string(entries), m = std::to_string(skipped);
    return "항목 " + n + "개, 건너뜀 " + m + "개 - " + sourcePath + "\n" + n + (entries == 1 ? " entry, " : " entries, ") +
           m + " skipped - " + sourcePath;
}
