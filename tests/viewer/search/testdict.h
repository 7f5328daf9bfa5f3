// Small dictionaries for tests: a code page 949 text becomes a data file and
// an index file by the format's own rules (headword lines, scrambling, the
// headword order), written with the functions of common/.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "codepage.h"
#include "dictformat.h"
#include "tempdir.h"

struct TestDictionary {
    std::string data;  // scrambled text
    std::string index; // 4-byte records in headword order
    std::vector<std::uint32_t> offsets; // the records, in index order
};

inline bool IsBlankLine(std::string_view line)
{
    for (const char c : line)
        if (!IsTextSpace(static_cast<std::uint8_t>(c)))
            return false;
    return true;
}

inline TestDictionary BuildDictionary(std::string_view text)
{
    std::vector<std::pair<std::string_view, std::uint32_t>> keys;
    bool afterBlank = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lf = text.find('\n', pos);
        if (lf == std::string_view::npos)
            break; // a last line without LF is never a headword line
        const std::string_view line = text.substr(pos, lf + 1 - pos);
        if (IsBlankLine(line)) {
            afterBlank = true;
        } else if (afterBlank) {
            keys.emplace_back(TrimHeadwordKey(line), static_cast<std::uint32_t>(pos));
            afterBlank = false;
        }
        pos = lf + 1;
    }
    std::sort(keys.begin(), keys.end(),
              [](const auto& a, const auto& b) { return CompareHeadwordKeys(a.first, b.first) < 0; });
    TestDictionary dict;
    dict.data.assign(text);
    ScrambleBuffer(dict.data.data(), dict.data.size());
    for (const auto& [key, offset] : keys) {
        std::uint8_t record[4];
        WriteIndexRecord(record, offset);
        dict.index.append(reinterpret_cast<const char*>(record), 4);
        dict.offsets.push_back(offset);
    }
    return dict;
}

// A UTF-8 text in code page 949.
inline std::string Cp949(std::string_view utf8)
{
    std::string ansi;
    platform::WideToAnsi(platform::FromUtf8(utf8), ansi);
    return ansi;
}

// "head\nbody\n\n" for each pair, in code page 949.
inline std::string EntriesText(const std::vector<std::pair<std::string, std::string>>& entries)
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

struct DictionaryFiles {
    std::string dataPath;
    std::string indexPath;
};

inline DictionaryFiles WriteDictionary(const TempDir& dir, const std::string& title, const TestDictionary& dict)
{
    return {dir.Write(title + ".sdd", dict.data), dir.Write(title + ".sdx", dict.index)};
}
