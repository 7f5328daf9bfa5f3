/*
 * Checks how font, search and dictionary settings pass between their structs and the settings
 * file, down to the bytes saved. Most tests seed a temporary folder with LoadText, run the read
 * and write functions on the CIniFile it returns, and compare the values read back or, after Save,
 * the bytes on disk. Such a store saves to sendalo.ini in that folder, which the byte comparisons
 * read.
 */
#include "viewer/settings/settingskeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/settings/initext.h"
#include "tests/support/tempdir.h"

namespace {

// Compared byte for byte, so the order of sections and keys matters: [FONT_INFO] stands first
// because the first test saves the font before the dictionaries, and a section that is not there
// yet goes to the end.
const std::u16string EXAMPLE = u"[FONT_INFO]\n"
                               u"FONT_FACE=Tahoma\n"
                               u"FONT_SIZE=12\n"
                               u"FONT_BOLD=0\n"
                               u"FONT_ITALIC=0\n"
                               u"[COMMON]\n"
                               u"DIC_COUNT=2\n"
                               u"[DIC0]\n"
                               u"DIC_NAME=영한사전\n"
                               u"DIC_PATH=\\Storage Card\\Dict\n"
                               u"DIC_INDEX=english.sdx\n"
                               u"DIC_DATA=english.sdd\n"
                               u"[DIC1]\n"
                               u"DIC_NAME=국어사전\n"
                               u"DIC_PATH=\\My Documents\n"
                               u"DIC_INDEX=korean.sdx\n"
                               u"DIC_DATA=korean.sdd\n";

const DicInfo ENGLISH{u"영한사전", u"\\Storage Card\\Dict", u"english.sdx", u"english.sdd"};
const DicInfo KOREAN{u"국어사전", u"\\My Documents", u"korean.sdx", u"korean.sdd"};

// A first start, the font dialog choosing size 12, two dictionaries
// registered: each step with a store of its own, as the viewer does it.
TEST(SettingsKeys, ExampleFileByteForByte)
{
    TempDir dir;
    const std::u16string path = Wide(dir.File("sendalo.ini"));
    {
        CIniFile ini;
        ini.SetPath(path);
        // Nothing is in the new folder yet. The failed load leaves a store that still answers with
        // default values and whose Save creates the file.
        EXPECT_EQ(ini.Load(), INI_ERR_OPEN);
        FontInfo font = ReadFontInfo(ini);
        EXPECT_EQ(font, (FontInfo{u"Tahoma", 9, false, false}));
        font.nSize = 12;
        EXPECT_TRUE(WriteFontInfo(ini, font));
        EXPECT_EQ(ini.Save(), 0);
    }
    {
        CIniFile ini;
        ini.SetPath(path);
        EXPECT_EQ(ini.Load(), 0);
        EXPECT_EQ(ReadDicCount(ini), 0);
        EXPECT_TRUE(WriteDicList(ini, {ENGLISH, KOREAN}));
        EXPECT_EQ(ini.Save(), 0);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")), Utf16Bytes(EXAMPLE));

    const CIniFile ini = LoadText(dir, EXAMPLE);
    EXPECT_EQ(ReadDicCount(ini), 2);
    EXPECT_EQ(ReadDicInfo(ini, 0), ENGLISH);
    EXPECT_EQ(ReadDicInfo(ini, 1), KOREAN);
    EXPECT_EQ(ReadFontInfo(ini), (FontInfo{u"Tahoma", 12, false, false}));
}

TEST(SettingsKeys, ShorterListRenumbersAndKeepsOldSections)
{
    TempDir dir;
    CIniFile ini = LoadText(dir, EXAMPLE);
    EXPECT_TRUE(WriteDicList(ini, {KOREAN}));
    EXPECT_EQ(ini.Save(), 0);
    std::u16string expected = EXAMPLE;
    expected.replace(expected.find(u"DIC_COUNT=2"), 11, u"DIC_COUNT=1");
    const std::u16string dic0 = u"[DIC0]\nDIC_NAME=국어사전\nDIC_PATH=\\My Documents\n"
                                u"DIC_INDEX=korean.sdx\nDIC_DATA=korean.sdd\n";
    // Swaps the part from [DIC0] up to [DIC1]. The old [DIC1] stays, so KOREAN is then in the file
    // twice while the count of 1 covers the first.
    expected.replace(expected.find(u"[DIC0]"), expected.find(u"[DIC1]") - expected.find(u"[DIC0]"), dic0);
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")), Utf16Bytes(expected));

    CIniFile again = LoadText(dir, expected);
    EXPECT_EQ(ReadDicCount(again), 1);
    EXPECT_EQ(ReadDicInfo(again, 0), KOREAN);
    // An empty list changes the count alone: both sections remain in the expected bytes.
    EXPECT_TRUE(WriteDicList(again, {}));
    EXPECT_EQ(again.Save(), 0);
    expected.replace(expected.find(u"DIC_COUNT=1"), 11, u"DIC_COUNT=0");
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")), Utf16Bytes(expected));
}

// The count is read as a leading integer: blanks are skipped, a sign is taken and reading stops at
// the first other character, so a blank, a tab and 12abc give 12, and many gives 0. Section and
// key names match in upper or lower case. A negative count comes back as it is, so callers must be
// ready for -2.
TEST(SettingsKeys, DictionaryCountAndRecords)
{
    struct Case {
        const char16_t* text;
        std::int32_t count;
    } cases[] = {
        {u"", 0},
        {u"[COMMON]\nDIC_COUNT=3", 3},
        {u"[common]\ndic_count= \t12abc", 12},
        {u"[COMMON]\nDIC_COUNT=-2", -2},
        {u"[COMMON]\nDIC_COUNT=many", 0},
        {u"[COMMON]\nDIC_COUNT=+7", 7},
    };
    for (const Case& c : cases) {
        TempDir dir;
        EXPECT_EQ(ReadDicCount(LoadText(dir, c.text)), c.count) << std::string(c.text, c.text + 20);
    }

    TempDir dir;
    const CIniFile ini = LoadText(dir, u"[COMMON]\nDIC_COUNT=3\n"
                                       u"[DIC0]\nDIC_NAME=a\nDIC_PATH=/p\nDIC_INDEX=a.sdx\nDIC_DATA=a.sdd\n"
                                       u"[DIC1]\nDIC_NAME=b\nDIC_PATH=/p\nDIC_DATA=b.sdd\n"
                                       u"[dic2]\ndic_name=c\ndic_path=/q\ndic_index=c.sdx\ndic_data=c.sdd\n");
    EXPECT_EQ(ReadDicInfo(ini, 0), (DicInfo{u"a", u"/p", u"a.sdx", u"a.sdd"}));
    EXPECT_TRUE(ReadDicInfo(ini, 0).IsComplete());
    // A missing key reads as empty without spoiling the other three fields, and that one gap makes
    // the record incomplete.
    EXPECT_EQ(ReadDicInfo(ini, 1), (DicInfo{u"b", u"/p", u"", u"b.sdd"}));
    EXPECT_FALSE(ReadDicInfo(ini, 1).IsComplete());
    EXPECT_TRUE(ReadDicInfo(ini, 2).IsComplete());
    EXPECT_EQ(ReadDicInfo(ini, 3), DicInfo{}); // named by the count, never written
    // One empty field in turn, to show that IsComplete needs all four.
    for (const DicInfo& missingOne : {DicInfo{u"", u"p", u"i", u"d"}, DicInfo{u"n", u"", u"i", u"d"},
                                      DicInfo{u"n", u"p", u"", u"d"}, DicInfo{u"n", u"p", u"i", u""}})
        EXPECT_FALSE(missingOne.IsComplete());
    EXPECT_EQ(DicSectionName(10), u"DIC10");
    EXPECT_EQ(DicSectionName(1000000), u"DIC1000000");
}

// Sizes 0 to 20 are kept and others fall back to 9: 20 stays, 21 and -1 become 9, and so does
// 99999999999, which is too large for 32 bits. Text without a number reads as 0, which lies in the
// range and so stays 0 instead of turning into 9.
TEST(SettingsKeys, FontSizeRuleOnReading)
{
    struct Case {
        const char16_t* size;
        std::int32_t read;
    } cases[] = {
        {u"21", 9}, {u"-1", 9}, {u"0", 0}, {u"20", 20}, {u"12", 12},
        {u"big", 0}, {u"99999999999", 9}, {u" 7pt", 7},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const CIniFile ini = LoadText(dir, std::u16string(u"[FONT_INFO]\nFONT_SIZE=") + c.size);
        EXPECT_EQ(ReadFontInfo(ini).nSize, c.read) << std::string(c.size, c.size + 2);
    }
}

TEST(SettingsKeys, FontFlagsReadAsNonZeroAndWriteAsOneOrZero)
{
    TempDir dir;
    CIniFile ini = LoadText(dir, u"[font_info]\nfont_face=나눔고딕\nFONT_SIZE=25\nFONT_BOLD=2\nFONT_ITALIC=x\n");
    const FontInfo font = ReadFontInfo(ini);
    EXPECT_EQ(font, (FontInfo{u"나눔고딕", 9, true, false}));
    EXPECT_TRUE(WriteFontInfo(ini, font));
    EXPECT_EQ(ini.Save(), 0);
    // Writing finds existing keys whatever their case and keeps their spelling and place, while
    // the values are replaced by what was read: 25 became 9, 2 became 1 and x became 0.
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")),
              Utf16Bytes(u"[font_info]\nfont_face=나눔고딕\nFONT_SIZE=9\nFONT_BOLD=1\nFONT_ITALIC=0\n"));

    // The size is stored as given; only reading applies the range.
    EXPECT_TRUE(WriteFontInfo(ini, FontInfo{u"A", 33, false, true}));
    EXPECT_EQ(ini.GetValue(FONT_INFO, FONT_SIZE, u""), u"33");
    EXPECT_EQ(ini.GetValue(FONT_INFO, FONT_ITALIC, u""), u"1");
    EXPECT_EQ(ReadFontInfo(ini), (FontInfo{u"A", 9, false, true}));
}

TEST(SettingsKeys, TheSearchsAccentsOptionIsOffUnlessStoredOn)
{
    TempDir dir;
    const struct {
        const char16_t* text;
        bool ignore;
    } cases[] = {
        {u"", false},
        {u"[SEARCH_INFO]\nSEARCH_IGNORE_ACCENTS=1\n", true},
        {u"[search_info]\nsearch_ignore_accents=2\n", true},
        {u"[SEARCH_INFO]\nSEARCH_IGNORE_ACCENTS=x\n", false},
        {u"[FONT_INFO]\nSEARCH_IGNORE_ACCENTS=1\n", false}, // another section's
    };
    for (const auto& c : cases) {
        const CIniFile ini = LoadText(dir, c.text);
        EXPECT_EQ(ReadSearchIgnoresAccents(ini), c.ignore) << std::u16string_view(c.text).size();
    }
    CIniFile ini = LoadText(dir, EXAMPLE);
    // EXAMPLE has no [SEARCH_INFO], so the first write has to make it; switching off stores 0 and
    // does not remove the key.
    EXPECT_TRUE(WriteSearchIgnoresAccents(ini, true));
    EXPECT_EQ(ini.GetValue(SEARCH_INFO, SEARCH_IGNORE_ACCENTS, u""), u"1");
    EXPECT_TRUE(WriteSearchIgnoresAccents(ini, false));
    EXPECT_EQ(ini.GetValue(SEARCH_INFO, SEARCH_IGNORE_ACCENTS, u""), u"0");
    EXPECT_EQ(ReadDicCount(ini), 2); // the rest of the file as it was
}

// Cancelling the font dialog on a file without fonts still writes them, and
// the font keys do not disturb the dictionaries.
TEST(SettingsKeys, FontSaveKeepsDictionaries)
{
    TempDir dir;
    const std::u16string dics = u"[COMMON]\nDIC_COUNT=1\n[DIC0]\nDIC_NAME=n\n";
    CIniFile ini = LoadText(dir, dics);
    EXPECT_TRUE(WriteFontInfo(ini, ReadFontInfo(ini)));
    EXPECT_EQ(ini.Save(), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")),
              Utf16Bytes(dics + u"[FONT_INFO]\nFONT_FACE=Tahoma\nFONT_SIZE=9\nFONT_BOLD=0\nFONT_ITALIC=0\n"));
}

// A value is fit for the file if a save and a load give it back unchanged. A line break would end
// it early: the case with [COMMON] inside would put a count of its own into the file. Blanks at
// the end are lost on reading, wide and no-break ones included, but those at the start or inside
// are kept.
TEST(SettingsKeys, ValuesTheFileCannotKeep)
{
    const std::pair<std::u16string, bool> cases[] = {
        {u"", true},
        {u"영한사전", true},
        {u" leading blank", true},
        {u"a=b=[c]", true},
        {u"inner\tblank and \u3000 wide", true},
        {u"line\nbreak", false},
        {u"a\n[COMMON]\nDIC_COUNT=0", false},
        {u"carriage\rreturn", false},
        {std::u16string(u"nul\0inside", 11), false},
        {u"trailing blank ", false},
        {u"trailing tab\t", false},
        {u"trailing wide blank\u3000", false},
        {u"trailing no-break space\u00A0", false},
    };
    for (const auto& [value, keeps] : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(value.begin(), value.end())));
        EXPECT_EQ(KeepsInSettingsFile(value), keeps);
    }
}

} // namespace
