// The conversion of arbitrary text bytes into a dictionary and back. On every
// input: the data file is the text XOR the mask, the index is a permutation
// of the headword lines' offsets (found here by a scanner of its own) sorted
// by CompareHeadwordKeys, the list names the long headword lines, and the
// conversion back gives the text.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "conversion.h"
#include "dictformat.h"
#include "fuzzcheck.h"

namespace {

class RecordingUi : public ISendakiUi {
public:
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void DeleteAllLongWords() override { longWords.clear(); }
    int GetLongWordCount() override { return static_cast<int>(longWords.size()); }
    void InsertLongWord(int index, const std::string& text) override
    {
        FUZZ_CHECK(index == GetLongWordCount(), "long word inserted at %d of %zu", index, longWords.size());
        longWords.push_back(text);
    }
    void ShowMembers(const SendakiFields& fields) override { statuses.push_back(fields.m_strStatus); }

    std::vector<std::string> messages, longWords, statuses;
};

struct Headword {
    std::uint32_t offset;
    std::string line; // with its line end
    std::size_t number; // 1-based line number
};

// Lines end with LF; a blank line holds only tab, LF, VT, FF, CR or space;
// the first non-blank line after blank lines (or at the start) is a headword
// line, but never a last line without LF.
std::vector<Headword> ScanHeadwords(const std::string& text)
{
    std::vector<Headword> out;
    bool expected = true;
    std::size_t start = 0, number = 0;
    for (std::size_t lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        ++number;
        const std::string line = text.substr(start, lf + 1 - start);
        const bool blank = line.find_first_not_of(std::string("\t\n\v\f\r ", 6)) == std::string::npos;
        if (blank) {
            expected = true;
        } else if (expected) {
            out.push_back({static_cast<std::uint32_t>(start), line, number});
            expected = false;
        }
    }
    return out;
}

std::string KeyAt(const std::string& text, std::uint32_t offset)
{
    const std::size_t lf = text.find('\n', offset);
    return std::string(TrimHeadwordKey(std::string_view(text).substr(offset, lf + 1 - offset)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const std::string& dir = fuzz::ScratchDir();
    SendakiFields fields;
    fields.m_strTextPath = fuzz::WriteScratch("text.txt", text);
    fields.m_strDataPath = dir + "/text.sdd";
    fields.m_strIndexPath = dir + "/text.sdx";
    RecordingUi ui;
    const int result = OnConvertToDictionary(fields, ui);
    FUZZ_CHECK(result == 0 && ui.messages.empty(), "conversion gave %d, message %s", result,
               ui.messages.empty() ? "none" : ui.messages[0].c_str());
    FUZZ_CHECK(fields.m_strStatus == SENDAKI_STATUS_DONE, "status %s", fields.m_strStatus.c_str());

    std::string expectedData = text;
    ScrambleBuffer(expectedData.data(), expectedData.size());
    FUZZ_CHECK(fuzz::ReadWhole(fields.m_strDataPath) == expectedData, "the data file is not the scrambled text");

    const std::string index = fuzz::ReadWhole(fields.m_strIndexPath);
    FUZZ_CHECK(index.size() % 4 == 0, "index of %zu bytes", index.size());
    std::vector<std::uint32_t> records;
    for (std::size_t i = 0; i < index.size(); i += 4)
        records.push_back(ReadIndexRecord(reinterpret_cast<const std::uint8_t*>(index.data()) + i));

    const std::vector<Headword> headwords = ScanHeadwords(text);
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> longWords;
    for (const Headword& h : headwords) {
        offsets.push_back(h.offset);
        if (h.line.size() > SENDAKI_LONG_WORD_BYTES)
            longWords.push_back(std::to_string(h.number));
    }
    std::vector<std::uint32_t> sortedRecords = records;
    std::sort(sortedRecords.begin(), sortedRecords.end());
    FUZZ_CHECK(sortedRecords == offsets, "the index holds %zu records for %zu headword lines, or other offsets",
               records.size(), offsets.size());
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        FUZZ_CHECK(CompareHeadwordKeys(KeyAt(text, records[i]), KeyAt(text, records[i + 1])) <= 0,
                   "records %zu and %zu out of order: %s after %s", i, i + 1,
                   fuzz::Shown(KeyAt(text, records[i + 1])).c_str(), fuzz::Shown(KeyAt(text, records[i])).c_str());
    FUZZ_CHECK(ui.longWords == longWords, "%zu long headword lines listed, %zu expected", ui.longWords.size(),
               longWords.size());

    SendakiFields back;
    back.m_strReversePath = fields.m_strDataPath;
    RecordingUi backUi;
    const std::string textPath = dir + "/back.txt";
    // The text of the last input would be a file of the user's to keep.
    std::filesystem::remove(textPath);
    FUZZ_CHECK(ConvertToTextFile(back, backUi, textPath) == 0 && backUi.messages.empty(),
               "conversion back failed: %s", backUi.messages.empty() ? "" : backUi.messages[0].c_str());
    FUZZ_CHECK(fuzz::ReadWhole(textPath) == text, "converting back does not give the text");

    // Nothing is left beside the outputs (no temporary of a replaced file).
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "text.txt" || name == "text.sdd" || name == "text.sdx" || name == "back.txt",
                   "a file %s is left in the folder", name.c_str());
    }
    return 0;
}
