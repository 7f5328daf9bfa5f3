// Texts of every shape the converter meets, with the dictionary each must give.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/fake_ui.h"
#include "tests/support/tempdir.h"

using namespace std::string_literals;

namespace {

// Checks conversion of word texts to a scrambled data file plus a sorted index of headword
// offsets, and conversion back to text. The table and long-line tests share one path: Convert
// writes the text to a temporary folder, selects it, runs the conversion and reads both outputs
// back, then ExpectIndex compares the offsets. The remaining tests call the selection and
// back-conversion functions directly on a SendakiFields and a FakeUi. Selection has to come first,
// since it fills the paths that the conversion reads from the fields.
struct Converted {
    int result = 0;
    std::string data;
    std::vector<std::uint32_t> index;
    FakeUi ui;
};

// The caller owns the folder, so words.txt, words.sdd and words.sdx are still there after the
// return; the round trip at the end reads the data file again.
Converted Convert(const TempDir& dir, const std::string& text)
{
    Converted c;
    SendakiFields fields;
    SelectTextFile(fields, c.ui, dir.Write("words.txt", text));
    // Selecting a file reports a status of its own. A fresh FakeUi drops it, so that what is
    // recorded afterwards comes from the conversion alone.
    c.ui = FakeUi();
    c.result = OnConvertToDictionary(fields, c.ui);
    c.data = ReadFileBytes(dir.File("words.sdd"));
    c.index = IndexRecords(ReadFileBytes(dir.File("words.sdx")));
    return c;
}

// Groups of offsets in index order; entries within a group have equal keys
// and may stand in any order.
using Groups = std::vector<std::vector<std::uint32_t>>;

// Walks the index once, taking as many records as each group holds and comparing them as sorted
// lists. Groups {{0, 7, 14}, {23}} accept 14, 0, 7, 23 but not 0, 7, 23, 14.
void ExpectIndex(std::vector<std::uint32_t> index, const Groups& groups)
{
    std::size_t at = 0;
    for (const auto& group : groups) {
        // Has to precede the copy below, whose iterators would otherwise run past the end. A
        // failed ASSERT leaves only this helper; the calling test goes on with its other checks.
        ASSERT_LE(at + group.size(), index.size()) << "too few records";
        std::vector<std::uint32_t> got(index.begin() + at, index.begin() + at + group.size());
        std::vector<std::uint32_t> want = group;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "group starting at record " << at;
        at += group.size();
    }
    // The loop looks only at records the groups ask for, so surplus ones show up here.
    EXPECT_EQ(at, index.size()) << "too many records";
}

struct Case {
    const char* name;
    std::string text;
    // Byte offsets of the headword lines in the text, in key order and not in text order:
    // "b\n\n\n\na\n" gives 5 for "a", then 0 for "b".
    Groups index;
    // Line numbers, counted from 1 and written as text, of the headword lines reported as too
    // long. A line is listed from 31 bytes on, its line end included.
    std::vector<std::string> longWords;
};

// GoogleTest finds this by argument-dependent lookup and prints the name for a failing parameter
// instead of dumping the object's bytes.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<Case> Cases()
{
    const std::string a29 = std::string(29, 'a'), b30 = std::string(30, 'b');
    return {
        {"empty text", "", {}, {}},
        {"no blank line", "head\nbody one\nbody two\n", {{0}}, {}},
        {"leading blank lines", "\n \r\n\thead\nbody\n", {{4}}, {}},
        {"several blank lines", "b\n\n\n\na\n", {{5}, {0}}, {}},
        {"mixed LF and CR LF", "b\r\nx\r\n\r\na\ny\n", {{8}, {0}}, {}},
        {"space-only separator", "b\nbody\n  \t\r\na\n", {{12}, {0}}, {}},
        {"case-equal keys", "Apple\n\napple\n\nAPPLE \r\n\nbanana\n", {{0, 7, 14}, {23}}, {}},
        {"leading spaces sort first", "zed\n\n  zed\n\nabc\n", {{5}, {12}, {0}}, {}},
        {"Hangul after ASCII", "\xb0\xa1\n\nzz\n", {{4}, {0}}, {}},
        {"last line without LF is no entry", "a\n\nb", {{0}}, {}},
        {"headword as last line without LF", "a\nbody\n\n" + b30, {{0}}, {}},
        {"text without LF", "hello world", {}, {}},
        {"blank lines only", "\n\r\n  \n\t", {}, {}},
        {"30 bytes with LF not listed, 31 listed", a29 + "\n\n" + b30 + "\n", {{0}, {31}}, {"3"}},
        {"CR LF counts in the length",
         std::string(28, 'a') + "\r\n\r\n" + a29 + "\r\n", {{0}, {32}}, {"3"}},
        {"trailing spaces count", "abc" + std::string(27, ' ') + "\n", {{0}}, {"1"}},
        {"body lines are never listed", "h\n" + b30 + b30 + "\n", {{0}}, {}},
        {"line numbers count blank lines",
         "\n\n" + b30 + "b\n\n\n" + b30 + "c\nbody\n", {{2}, {36}}, {"3", "6"}},
    };
}

class ConvertTable : public ::testing::TestWithParam<Case> {};

TEST_P(ConvertTable, GivesTheDictionary)
{
    const Case& c = GetParam();
    TempDir dir;
    const Converted got = Convert(dir, c.text);
    EXPECT_EQ(got.result, 0);
    // The data file holds the whole text, including blank lines and a last line without LF that
    // gets no index record.
    EXPECT_EQ(got.data, Scrambled(c.text));
    ExpectIndex(got.index, c.index);
    EXPECT_EQ(got.ui.longWords, c.longWords);
    EXPECT_TRUE(got.ui.messages.empty());
    EXPECT_EQ(got.ui.statuses,
              (std::vector<std::string>{SENDAKI_STATUS_STARTED, SENDAKI_STATUS_DONE}));
}

INSTANTIATE_TEST_SUITE_P(Texts, ConvertTable, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // GoogleTest takes only letters, digits and underscores here, and
                             // names must be unique: "case-equal keys" becomes "case_equal_keys",
                             // so two cases must differ in more than punctuation.
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Lines that do not fit the 30000-byte line buffer, and texts that end on a
// block boundary of the 4096-byte reads.
TEST(ConvertLongLines, NothingIsLostOrCut)
{
    const std::string k50000 = std::string(50000, 'k');
    const struct {
        const char* name;
        std::string text;
        Groups index;
        std::vector<std::string> longWords;
    } cases[] = {
        {"long body line", "h\n" + std::string(70000, 'x') + "\n\nnext\n", {{0}, {70004}}, {}},
        // The keys differ only beyond the line buffer.
        {"long headwords keep whole keys", k50000 + "b\n\n" + k50000 + "a\nbody\n",
         {{50003}, {0}}, {"1", "3"}},
        {"long blank separator, long leading spaces",
         "a\n" + std::string(40000, ' ') + "\n" + std::string(35000, ' ') + "z\n",
         {{40003}, {0}}, {"3"}},
        {"lines of 30000 and 30001 bytes",
         std::string(29999, 'm') + "\n\n" + std::string(30000, 'm') + "\n", {{0}, {30001}},
         {"1", "3"}},
        {"long last line without LF", "a\n\n" + std::string(65000, 'q'), {{0}}, {}},
        {"exactly one block", std::string(4095, 'x') + "\n", {{0}}, {"1"}},
        // "across" straddles the first block boundary; 8192 bytes in all.
        {"two blocks, headword across the boundary",
         "first\n" + std::string(4085, 'y') + "\n\nacross\n" + std::string(4091, 'z') + "\n",
         {{4093}, {0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Converted got = Convert(dir, c.text);
        EXPECT_EQ(got.result, 0);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, tens of
        // thousands of bytes, on a mismatch.
        EXPECT_TRUE(got.data == Scrambled(c.text)) << "data file differs";
        ExpectIndex(got.index, c.index);
        EXPECT_EQ(got.ui.longWords, c.longWords);
        EXPECT_TRUE(got.ui.messages.empty());
    }
}

TEST(SelectFiles, TextFileDerivesBothDictionaryFiles)
{
    const struct {
        // Only the last extension is replaced, and a name without one gets the new extension
        // appended.
        std::string chosen, data, index;
    } cases[] = {
        {"/work/words.dic.txt", "/work/words.dic.sdd", "/work/words.dic.sdx"},
        {"/work/readme", "/work/readme.sdd", "/work/readme.sdx"},
        {"/english.txt", "/english.sdd", "/english.sdx"},
        {"plain.txt", "plain.sdd", "plain.sdx"},
    };
    for (const auto& c : cases) {
        SendakiFields fields;
        // This path and the long word below are set beforehand so that the checks can tell
        // clearing from never having been filled.
        fields.m_strReversePath = "/work/old.sdd";
        FakeUi ui;
        ui.longWords = {"7"};
        SelectTextFile(fields, ui, c.chosen);
        EXPECT_EQ(fields.m_strTextPath, c.chosen);
        EXPECT_EQ(fields.m_strDataPath, c.data);
        EXPECT_EQ(fields.m_strIndexPath, c.index);
        EXPECT_EQ(fields.m_strReversePath, "");
        EXPECT_TRUE(ui.longWords.empty());
        EXPECT_EQ(ui.statuses, std::vector<std::string>{SENDAKI_STATUS_READY});
    }
}

TEST(SelectFiles, DataFileForgetsTheOtherDirection)
{
    SendakiFields fields;
    FakeUi ui;
    // Fills the text, data and index paths, which choosing a data file must then empty.
    SelectTextFile(fields, ui, "/work/a.txt");
    ui = FakeUi();
    ui.longWords = {"3"};
    SelectDataFile(fields, ui, "/dic/english.v2.sdd");
    EXPECT_EQ(fields.m_strReversePath, "/dic/english.v2.sdd");
    // A bare file name without the folder, again with only the last extension exchanged.
    EXPECT_EQ(fields.m_strTextName, "english.v2.txt");
    EXPECT_EQ(fields.m_strTextPath, "");
    EXPECT_EQ(fields.m_strDataPath, "");
    EXPECT_EQ(fields.m_strIndexPath, "");
    EXPECT_TRUE(ui.longWords.empty());
    EXPECT_EQ(ui.statuses, std::vector<std::string>{SENDAKI_STATUS_TEXT_READY});
}

TEST(ConvertToText, WritesTitleTxtBesideTheDataFile)
{
    // An empty text, one without a final LF, one of exactly two 4096-byte blocks, and one a single
    // byte longer than a block.
    const std::string texts[] = {"", "a\r\n\r\nb\nlast", std::string(4096 * 2, '\xb0'),
                                 std::string(4097, 'x')};
    for (const std::string& text : texts) {
        TempDir dir;
        const std::string data = dir.Write("english.sdd", Scrambled(text));
        // Differs from each text in the list, so the conversion has to ask before replacing it.
        dir.Write("english.txt", "an older text, overwritten");
        SendakiFields fields;
        FakeUi ui;
        SelectDataFile(fields, ui, data);
        // Must come before the two settings below, which a new FakeUi would wipe out.
        ui = FakeUi();
        ui.longWords = {"5"};
        ui.replaceAnswer = true;
        EXPECT_EQ(OnConvertToText(fields, ui), 0);
        EXPECT_EQ(ui.questions, std::vector<std::string>{dir.File("english.txt")});
        EXPECT_TRUE(ReadFileBytes(dir.File("english.txt")) == text) << text.size();
        EXPECT_TRUE(ui.longWords.empty());
        EXPECT_TRUE(ui.messages.empty());
        EXPECT_EQ(ui.statuses, (std::vector<std::string>{SENDAKI_STATUS_TEXT_STARTED,
                                                         SENDAKI_STATUS_TEXT_DONE}));
    }
}

TEST(ConvertToText, RoundTripOfTheSample)
{
    TempDir dir;
    const std::string text = ReadFileBytes(SENDA_SAMPLE);
    // An empty sample would survive the round trip without proving anything.
    ASSERT_GT(text.size(), 1000u);
    const Converted dic = Convert(dir, text);
    ASSERT_EQ(dic.result, 0);
    EXPECT_GE(dic.index.size(), 24u);
    EXPECT_FALSE(dic.ui.longWords.empty());
    SendakiFields fields;
    FakeUi ui;
    SelectDataFile(fields, ui, dir.File("words.sdd"));
    // With the source text left in place, the final comparison could succeed without anything
    // having been written.
    std::remove(dir.File("words.txt").c_str());
    ASSERT_EQ(OnConvertToText(fields, ui), 0);
    EXPECT_TRUE(ReadFileBytes(dir.File("words.txt")) == text);
}

} // namespace
