// Recording stand-ins for the converter window and for a caller of the
// conversions, and small helpers over the files a conversion writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/conversion.h"
#include "tests/support/dictbuilder.h"
#include "converter/sendakiform.h"
#include "common/dictformat.h"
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
