/*
 * Checks text helpers that convert between a two-byte Korean code page, UTF-8 and UTF-16, and that
 * compare, parse, trim and format wide strings and split paths. The strict converters return a
 * bool and fill an output argument, so success is asserted before the result is read. The lenient
 * ones return a string even for bad input, with the bad part replaced, dropped or cut off. The
 * tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/decodeheadword.h"
#include "platform/path.h"
#include "platform/wstr.h"

namespace {

using namespace platform;

TEST(CodePage, RoundTripOfHangulHanjaAndAscii)
{
    // 가 (B0A1), 힝 (C8FE, the last of KS X 1001), an additional syllable 갂 (8141), Hanja 伽 (CAA1)
    const std::string ansi = "abc \xb0\xa1\xc8\xfe\x81\x41\xca\xa1";
    std::u16string wide;
    ASSERT_TRUE(AnsiToWide(ansi, wide));
    EXPECT_EQ(wide, u"abc \uAC00\uD79D\uAC02\u4F3D");
    std::string back;
    ASSERT_TRUE(WideToAnsi(wide, back));
    EXPECT_EQ(back, ansi);
}

TEST(CodePage, InvalidOrIncompleteSequencesFail)
{
    std::u16string wide = u"unchanged?";
    EXPECT_FALSE(AnsiToWide("ab\xb0", wide));       // lead byte without trail
    EXPECT_FALSE(AnsiToWide("\xff\xff", wide));
    std::string ansi;
    EXPECT_FALSE(WideToAnsi(u"emoji \U0001F600", ansi));
    EXPECT_FALSE(WideToAnsi(u"\xD800", ansi));       // unpaired surrogate
    // Empty input is valid and has to leave the output empty, whatever it held before.
    EXPECT_TRUE(AnsiToWide("", wide));
    EXPECT_EQ(wide, u"");
}

TEST(CodePage, AWindowOfHeadwordsDecodesAsItsLinesOneByOne)
{
    std::string cut(255, 'a');
    cut += '\xb0'; // the 256-byte read ended inside a character
    // Lines that are no text too: a lead byte that the next line's start
    // would complete stays a replacement of its own.
    const std::vector<std::string> lines = {"",        "abc",      "\xb0\xa1 \xca\xa1", "x\0after zero", cut,
                                            "\x81\x41", "\xff\xfe", "ab\xb0",         "\xa1",          ""};
    const std::vector<std::u16string> together = DecodeHeadwords(lines);
    ASSERT_EQ(together.size(), lines.size());
    // The empty lines at both ends must keep their slots, or later results would shift to the
    // wrong index.
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(together[i], DecodeHeadword(lines[i])) << i;
    // A lead byte at the very end of a full 256-byte line is dropped, leaving 255 letters. In the
    // three-byte line "ab\xb0" below it becomes a replacement character.
    EXPECT_EQ(together[4], std::u16string(255, u'a'));
    EXPECT_EQ(together[6], u"\xFFFD\xFFFD");
    EXPECT_EQ(together[7], u"ab\xFFFD");
    EXPECT_EQ(together[8], u"\xFFFD");
    EXPECT_TRUE(DecodeHeadwords({}).empty());
}

TEST(CodePage, EncodablePrefix)
{
    // The literal is split because a hex escape takes every hex digit after it: "\xa1a" would be
    // read as one number.
    EXPECT_EQ(WideToAnsiPrefix(u"가a"), "\xb0\xa1" "a");
    // Conversion stops at the first character the code page lacks, so 나 is lost too although it
    // could be encoded.
    EXPECT_EQ(WideToAnsiPrefix(u"가\U0001F600나"), "\xb0\xa1");
    EXPECT_EQ(WideToAnsiPrefix(u"\U0001F600"), "");
}

TEST(CodePage, Utf8)
{
    std::u16string wide;
    ASSERT_TRUE(Utf8ToWide("센달로 \xF0\x9F\x98\x80", wide));
    EXPECT_EQ(wide, u"센달로 \U0001F600");
    std::string utf8;
    ASSERT_TRUE(WideToUtf8(wide, utf8));
    EXPECT_EQ(utf8, "센달로 \xF0\x9F\x98\x80");
    EXPECT_FALSE(Utf8ToWide("\xC0\x80", wide)); // overlong
    EXPECT_FALSE(Utf8ToWide("\xE2\x82", wide)); // cut short
    // The invalid byte is skipped and the text around it kept, where Utf8ToWide would fail.
    EXPECT_EQ(FromUtf8("a\xFF" "b"), u"ab");
}

TEST(WideStrings, CaseInsensitiveCompareFoldsAsciiOnly)
{
    EXPECT_EQ(_wcsicmp(u"DIC_COUNT", u"dic_count"), 0);
    EXPECT_LT(_wcsicmp(u"abc", u"ABD"), 0);
    EXPECT_LT(_wcsicmp(u"ab", u"abc"), 0);
    EXPECT_GT(_wcsicmp(u"b", u"A"), 0);
    EXPECT_NE(_wcsicmp(u"Ä", u"ä"), 0); // only ASCII letters fold
    EXPECT_LT(_wcsicmp(u"_", u"A"), 0);  // A folds to a, above '_'
}

TEST(WideStrings, WtolReadsLeadingNumber)
{
    // Numbers beyond 32 bits stop at the nearest limit. The lowest value is written as -2147483647
    // - 1 because 2147483648 does not fit an int before the minus applies.
    struct Case {
        std::u16string text;
        std::int32_t value;
    } cases[] = {
        {u"12", 12}, {u"  -7", -7}, {u"+3x", 3}, {u"x3", 0}, {u"", 0}, {u"\t 42 ", 42},
        {u"-", 0}, {u"99999999999", 2147483647}, {u"-99999999999", -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_wtol(c.text), c.value);
}

TEST(WideStrings, TrimAndFormat)
{
    EXPECT_EQ(Trim(u" \t\r\n a b \x0b\x0c"), u"a b");
    EXPECT_EQ(TrimLeft(u"  x "), u"x ");
    EXPECT_EQ(TrimRight(u"  x "), u"  x");
    EXPECT_EQ(Trim(u"\u3000단어\u3000"), u"단어");
    EXPECT_EQ(Format(u"DIC%d", 10), u"DIC10");
    EXPECT_EQ(Format(u"센달로-%s", std::u16string(u"영한")), u"센달로-영한");
    EXPECT_EQ(Format(u"%s=%s%%", std::u16string(u"k"), std::u16string(u"v")), u"k=v%");
    EXPECT_EQ(Format(u"%d", -5), u"-5");
}

TEST(Paths, FolderNameTitle)
{
    // Only the last dot of the name ends the title, so "words.dic.txt" gives "words.dic", and the
    // dot in "/a.b/c" counts for nothing.
    struct Case {
        std::string path, folder, name, title;
    } cases[] = {
        {"/work/words.dic.txt", "/work", "words.dic.txt", "words.dic"},
        {"/work/readme", "/work", "readme", "readme"},
        {"/english.sdd", "", "english.sdd", "english"},
        {"plain.txt", "", "plain.txt", "plain"},
        {"/a.b/c", "/a.b", "c", "c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(NameOf(c.path), c.name) << c.path;
        EXPECT_EQ(TitleOf(c.path), c.title) << c.path;
    }
    EXPECT_EQ(JoinPath(std::string("/work"), std::string("words.dic.sdd")), "/work/words.dic.sdd");
    // An empty folder stands for the root, as FolderOf gives for "/english.sdd", so joining must
    // put the slash back.
    EXPECT_EQ(JoinPath(std::u16string(), std::u16string(u"sendalo.ini")), u"/sendalo.ini");
}

} // namespace
