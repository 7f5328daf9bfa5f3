// The conversion of arbitrary text bytes into a dictionary and back. On every
// input: the data file is the text XOR the mask, the index is a permutation
// of the headword lines' offsets (found here by a scanner of its own) sorted
// by CompareHeadwordKeys, the long headword lines are reported, and the
// conversion back gives the text; a text with a zero byte is refused at its
// line instead.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "converter/conversion.h"
#include "common/dictformat.h"
#include "fuzz/fuzzcheck.h"

namespace {

class RecordingObserver : public ConversionObserver {
public:
    void Message(const std::string& text) override { messages.push_back(text); }
    void LongHeadwordLine(std::uint64_t lineNumber) override { longLines.push_back(lineNumber); }

    std::vector<std::string> messages;
    std::vector<std::uint64_t> longLines;
};

struct Headword {
    std::uint32_t offset;
    std::string line; // with its line end
    std::uint64_t number; // 1-based line number
};

// Lines end with LF; a blank line holds only tab, LF, VT, FF, CR or space;
// the first non-blank line after blank lines (or at the start) is a headword
// line, but never a last line without LF.
std::vector<Headword> ScanHeadwords(const std::string& text)
{
    std::vector<Headword> out;
    bool expected = true;
    std::size_t start = 0;
    std::uint64_t number = 0;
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
    ConvertPaths paths;
    paths.text = fuzz::WriteScratch("text.txt", text);
    paths.data = dir + "/text.sdd";
    paths.index = dir + "/text.sdx";
    RecordingObserver observer;
    const ConvertOutcome outcome = ConvertToDictionary(paths, observer);
    // A zero byte is refused at its line.
    if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
        const auto line = static_cast<std::uint64_t>(std::count(text.begin(), text.begin() + zero, '\n')) + 1;
        FUZZ_CHECK(outcome == ConvertOutcome::Failed && observer.messages.size() == 1 &&
                       observer.messages[0] == ZeroByteMessage(paths.text, line),
                   "a text with a zero byte at line %llu: %s", (unsigned long long)line,
                   observer.messages.empty() ? "no message" : observer.messages[0].c_str());
        return 0;
    }
    FUZZ_CHECK(outcome == ConvertOutcome::Done && observer.messages.empty(), "conversion failed, message %s",
               observer.messages.empty() ? "none" : observer.messages[0].c_str());

    std::string expectedData = text;
    ScrambleBuffer(expectedData.data(), expectedData.size());
    FUZZ_CHECK(fuzz::ReadWhole(paths.data) == expectedData, "the data file is not the scrambled text");

    const std::string index = fuzz::ReadWhole(paths.index);
    FUZZ_CHECK(index.size() % 4 == 0, "index of %zu bytes", index.size());
    std::vector<std::uint32_t> records;
    for (std::size_t i = 0; i < index.size(); i += 4)
        records.push_back(ReadIndexRecord(reinterpret_cast<const std::uint8_t*>(index.data()) + i));

    const std::vector<Headword> headwords = ScanHeadwords(text);
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint64_t> longLines;
    for (const Headword& h : headwords) {
        offsets.push_back(h.offset);
        if (h.line.size() > LONG_HEADWORD_BYTES)
            longLines.push_back(h.number);
    }
    std::vector<std::uint32_t> sortedRecords = records;
    std::sort(sortedRecords.begin(), sortedRecords.end());
    FUZZ_CHECK(sortedRecords == offsets, "the index holds %zu records for %zu headword lines, or other offsets",
               records.size(), offsets.size());
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        FUZZ_CHECK(CompareHeadwordKeys(KeyAt(text, records[i]), KeyAt(text, records[i + 1])) <= 0,
                   "records %zu and %zu out of order: %s after %s", i, i + 1,
                   fuzz::Shown(KeyAt(text, records[i + 1])).c_str(), fuzz::Shown(KeyAt(text, records[i])).c_str());
    FUZZ_CHECK(observer.longLines == longLines, "%zu long headword lines reported, %zu expected",
               observer.longLines.size(), longLines.size());

    RecordingObserver backObserver;
    const std::string textPath = dir + "/back.txt";
    // The text of the last input would be a file of the user's to keep.
    std::filesystem::remove(textPath);
    FUZZ_CHECK(ConvertToText(paths.data, textPath, backObserver) == ConvertOutcome::Done &&
                   backObserver.messages.empty(),
               "conversion back failed: %s", backObserver.messages.empty() ? "" : backObserver.messages[0].c_str());
    FUZZ_CHECK(fuzz::ReadWhole(textPath) == text, "converting back does not give the text");

    // Nothing is left beside the outputs (no temporary of a replaced file).
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        FUZZ_CHECK(name == "text.txt" || name == "text.sdd" || name == "text.sdx" || name == "back.txt",
                   "a file %s is left in the folder", name.c_str());
    }
    return 0;
}
