// Random texts against a plain reading of the text grammar: the data file is
// the text scrambled, the index holds exactly the headword lines in headword
// order, and the way back gives the text.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <filesystem>
#include <gtest/gtest.h>

#include "tests/converter/fake_ui.h"
#include "tests/support/tempdir.h"

namespace {

// Builds random texts from a fixed seed and sends each through the handlers of the user interface
// to a dictionary and back. RandomText joins the lines made here; the test compares the files and
// reported long lines with what Scrambled and ScanTextHeadwords derive from the same text. The
// generator runs on from round to round, so repeating a late round needs all those before it.
std::string RandomLine(std::mt19937& rng, bool mayBeLong)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::string line;
    const int kind = pick(10);
    if (kind == 0)
        return line; // empty
    if (kind == 1) {
        const char spaces[] = {' ', '\t', '\r', '\v', '\f'};
        for (int i = pick(4) + 1; i > 0; --i)
            line += spaces[pick(5)];
        return line;
    }
    // A long line has 20000 to 49999 pieces of one or two bytes each; others have 1 to 12.
    const int pieces = mayBeLong && pick(40) == 0 ? 20000 + pick(30000) : pick(12) + 1;
    for (int i = 0; i < pieces; ++i) {
        switch (pick(12)) {
        case 0: case 1: case 2: case 3: // a Hangul syllable of code page 949
            // Lead bytes run from 0xB0 to 0xC8 and trail bytes from 0xA1 to 0xFE.
            line += static_cast<char>(0xB0 + pick(0x19));
            line += static_cast<char>(0xA1 + pick(0x5E));
            break;
        case 4: line += static_cast<char>('A' + pick(26)); break;
        case 5: case 6: line += static_cast<char>('a' + pick(26)); break;
        case 7: line += static_cast<char>('0' + pick(10)); break;
        case 8: line += pick(2) ? ' ' : '\t'; break;
        case 9: line += '\x01'; break; // a control byte (a zero byte is refused)
        case 10: line += '\r'; break;
        // Any byte but zero, line feed included, so one call may yield more than one line. That
        // does no harm, as the expected headwords are read from the finished text.
        default: line += static_cast<char>(1 + pick(255)); break;
        }
    }
    return line;
}

std::string RandomText(std::mt19937& rng, bool mayBeLong)
{
    std::string text;
    const int lines = static_cast<int>(rng() % 80);
    for (int i = 0; i < lines; ++i) {
        text += RandomLine(rng, mayBeLong);
        text += rng() % 3 == 0 ? "\r\n" : "\n";
    }
    // This last line may be empty too, and with no lines before it the whole text is then empty.
    if (rng() % 3 == 0)
        text += RandomLine(rng, false); // a last line without LF
    return text;
}

TEST(ConvertProperty, RandomTextsGiveTheirDictionaryAndComeBack)
{
    std::mt19937 rng(20241222);
    TempDir dir;
    const std::string textPath = dir.File("random.txt");
    for (int round = 0; round < 400; ++round) {
        const std::string text = RandomText(rng, round % 4 == 0);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(text.size()) +
                     " bytes");
        dir.Write("random.txt", text);
        // Made anew each round, so that long lines reported for one text do not count for the
        // next.
        SendakiFields fields;
        FakeUi ui;
        SelectTextFile(fields, ui, textPath);
        ASSERT_EQ(OnConvertToDictionary(fields, ui), 0);
        ASSERT_TRUE(ReadFileBytes(fields.m_strDataPath) == Scrambled(text));

        const TextHeadwords expected = ScanTextHeadwords(text);
        std::vector<std::string> longLines;
        for (const std::uint64_t line : expected.longLines)
            longLines.push_back(std::to_string(line));
        EXPECT_EQ(ui.longWords, longLines);
        const auto index = IndexRecords(ReadFileBytes(fields.m_strIndexPath));
        // A sorted copy is compared first: it shows that no headword is missing, doubled or
        // invented, whatever the order of the records.
        std::vector<std::uint32_t> offsets = index, want;
        std::sort(offsets.begin(), offsets.end());
        for (const auto& entry : expected.entries)
            want.push_back(entry.first);
        ASSERT_EQ(offsets, want);
        auto key = [&](std::uint32_t offset) {
            // The binary search relies on entries in rising offset order, and on the check above:
            // an offset not among them could lead to the end, which must not be read.
            const auto it = std::lower_bound(
                expected.entries.begin(), expected.entries.end(), offset,
                [](const auto& entry, std::uint32_t o) { return entry.first < o; });
            return std::string_view(it->second);
        };
        // Neighbours in order mean the whole index is in order. Equal keys pass, so the order
        // among duplicate headwords is left open.
        for (std::size_t i = 1; i < index.size(); ++i)
            ASSERT_LE(CompareHeadwordKeys(key(index[i - 1]), key(index[i])), 0) << "record " << i;

        SelectDataFile(fields, ui, fields.m_strDataPath);
        // With the source gone, the bytes read below can only come from the conversion back.
        std::filesystem::remove(textPath);
        ASSERT_EQ(OnConvertToText(fields, ui), 0);
        ASSERT_TRUE(ReadFileBytes(textPath) == text);
    }
}

} // namespace
