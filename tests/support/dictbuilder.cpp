/*
 * Builds the data and index bytes of dictionaries in memory and writes them as .sdd and .sdx
 * files. BuildDictionary finds the headword lines in a text, sorts their keys and turns their
 * offsets into index records, while the WriteDictionary that takes entries indexes them in the
 * order given. Either way the offsets count bytes of the data before scrambling, which is done
 * last and over the whole of it.
 */
#include "tests/support/dictbuilder.h"

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "common/dictformat.h"

std::string Scrambled(std::string bytes)
{
    ScrambleBuffer(bytes.data(), bytes.size());
    return bytes;
}

std::string IndexRecord(std::uint32_t offset)
{
    std::uint8_t record[INDEX_RECORD_SIZE];
    WriteIndexRecord(record, offset);
    return std::string(reinterpret_cast<const char*>(record), sizeof record);
}

std::string IndexOf(const std::vector<std::uint32_t>& offsets, std::size_t repeat)
{
    std::string index;
    index.reserve(offsets.size() * repeat * INDEX_RECORD_SIZE);
    for (std::size_t r = 0; r < repeat; ++r)
        for (const std::uint32_t offset : offsets)
            index += IndexRecord(offset);
    return index;
}

std::vector<std::uint32_t> IndexRecords(const std::string& index)
{
    std::vector<std::uint32_t> records;
    // Testing where the record ends, not where it starts, drops a partial one: with 4-byte
    // records, 10 bytes give two.
    for (std::size_t i = 0; i + INDEX_RECORD_SIZE <= index.size(); i += INDEX_RECORD_SIZE)
        records.push_back(ReadIndexRecord(reinterpret_cast<const std::uint8_t*>(index.data() + i)));
    return records;
}

std::string Cp949(std::string_view utf8)
{
    // ADD_FAILURE marks the test failed but does not stop it, so the caller still gets a string
    // back.
    std::string ansi;
    if (!platform::WideToAnsi(platform::FromUtf8(utf8), ansi))
        ADD_FAILURE() << "not encodable in code page 949: " << utf8;
    return ansi;
}

namespace {

// The line arrives with its LF, so a blank one counts as such only because LF is a text space. The
// cast keeps bytes above 0x7F from turning negative.
bool IsBlankLine(std::string_view line)
{
    for (const char c : line)
        if (!IsTextSpace(static_cast<std::uint8_t>(c)))
            return false;
    return true;
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TestDictionary BuildDictionary(std::string_view text, DictEncoding encoding)
{
    const std::uint32_t start = TextStartOf(encoding);
    std::vector<std::pair<std::string_view, std::uint32_t>> keys;
    // Starts true so that the first line can be a headword. In "b\nx\n\na\n" the headwords are b
    // at 0 and a at 5, x being body; sorted, the index holds 5 before 0, each plus start.
    bool afterBlank = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos)
            break; // a last line without LF is never a headword line
        const std::string_view line = text.substr(pos, lf + 1 - pos);
        if (IsBlankLine(line)) {
            afterBlank = true;
        } else if (afterBlank) {
            keys.emplace_back(TrimHeadwordKey(encoding, line), static_cast<std::uint32_t>(start + pos));
            afterBlank = false;
        }
        pos = lf + 1;
    }
    // The order of equal keys is left open by std::sort, so a test with duplicate headwords cannot
    // count on it.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        return CompareHeadwordKeys(encoding, a.first, b.first) < 0;
    });
    TestDictionary dict;
    dict.data = Scrambled(std::string(encoding == DictEncoding::Utf8 ? UTF8_MARK : "") + std::string(text));
    for (const auto& [key, offset] : keys) {
        dict.index += IndexRecord(offset);
        dict.offsets.push_back(offset);
    }
    return dict;
}

std::string EntriesText(const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string text;
    for (const auto& [head, body] : entries) {
        text += Cp949(head) + "\n";
        if (!body.empty())
            text += Cp949(body) + "\n";
        text += "\n";
    }
    return text;
}

DictionaryFiles WriteDictionary(const TempDir& dir, const std::string& title, const TestDictionary& dict)
{
    return {dir.Write(title + ".sdd", dict.data), dir.Write(title + ".sdx", dict.index)};
}

void WriteDictionary(const std::string& folder, const std::string& title, const std::vector<std::string>& entries)
{
    std::string data, index;
    for (const std::string& entry : entries) {
        // The size before appending is where the entry begins: after a first entry of 6 bytes, the
        // second is at 6.
        index += IndexRecord(static_cast<std::uint32_t>(data.size()));
        data += entry;
    }
    WriteBytes(folder + "/" + title + ".sdd", Scrambled(std::move(data)));
    WriteBytes(folder + "/" + title + ".sdx", index);
}
