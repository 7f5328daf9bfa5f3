// Recording stand-ins for the converter window and for a caller of the
// conversions, and small helpers over the files a conversion writes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "converter/conversion.h"
#include "tests/support/dictbuilder.h"
#include "converter/sendakiform.h"
#include "common/dictformat.h"
#include "common/reader.h"
#include "platform/file.h"

class FakeUi : public ISendakiUi {
public:
    std::vector<std::string> messages;
    std::vector<std::string> longWords;
    std::vector<std::string> statuses; // the status at every ShowMembers
    int deleteCalls = 0;

    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void DeleteAllLongWords() override
    {
        longWords.clear();
        ++deleteCalls;
    }
    int GetLongWordCount() override { return static_cast<int>(longWords.size()); }
    void InsertLongWord(int index, const std::string& text) override
    {
        ASSERT_GE(index, 0);
        ASSERT_LE(index, GetLongWordCount());
        longWords.insert(longWords.begin() + index, text);
    }
    void ShowMembers(const SendakiFields& fields) override { statuses.push_back(fields.m_strStatus); }
    bool ConfirmReplace(const std::string& path) override
    {
        questions.push_back(path);
        return replaceAnswer;
    }
    std::vector<std::string> questions; // the files it was asked to replace
    bool replaceAnswer = false;
};

class RecordingObserver : public ConversionObserver {
public:
    std::vector<std::string> messages;
    std::vector<std::uint64_t> longLines;
    std::vector<std::string> questions; // the files it was asked to replace
    bool replaceAnswer = false;
    bool replacesWithoutAsking = false;

    void Message(const std::string& text) override { messages.push_back(text); }
    void LongHeadwordLine(std::uint64_t lineNumber) override { longLines.push_back(lineNumber); }
    bool ConfirmReplace(const std::string& path) override
    {
        questions.push_back(path);
        return replaceAnswer;
    }
    bool ReplacesWithoutAsking() const override { return replacesWithoutAsking; }
};

// The headword lines of a text by a plain reading of its grammar: lines end
// at LF; a blank line holds only whitespace; a headword line is the first
// non-blank line after a blank one (or at the start), and only lines that end
// with an LF count. Offsets in the text, keys, and the numbers of the lines
// longer than 30 bytes.
struct TextHeadwords {
    std::vector<std::pair<std::uint32_t, std::string>> entries; // offset, key
    std::vector<std::uint64_t> longLines;
};

inline TextHeadwords ScanTextHeadwords(const std::string& text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    TextHeadwords h;
    bool expected = true;
    std::uint64_t lineNumber = 0;
    for (std::size_t at = 0, lf; (lf = text.find('\n', at)) != std::string::npos; at = lf + 1) {
        ++lineNumber;
        const std::string line = text.substr(at, lf + 1 - at);
        if (std::all_of(line.begin(), line.end(), blank)) {
            expected = true;
        } else if (expected) {
            std::string key = line;
            while (!key.empty() && blank(key.back()))
                key.pop_back();
            h.entries.emplace_back(static_cast<std::uint32_t>(at), key);
            if (line.size() > 30)
                h.longLines.push_back(lineNumber);
            expected = false;
        }
    }
    return h;
}

// The headwords of a dictionary in index order, by the reading rules.
inline std::vector<std::string> HeadwordsInIndexOrder(const std::string& dataPath, const std::string& indexPath)
{
    platform::File data, index;
    EXPECT_TRUE(data.Open(dataPath) && index.Open(indexPath));
    std::vector<std::string> words;
    for (std::int64_t k = 0; k < ReadEntryCount(index); ++k) {
        std::uint32_t offset = 0;
        EXPECT_TRUE(ReadEntryOffset(index, k, offset));
        words.push_back(ReadHeadwordBytes(data, offset));
    }
    return words;
}
