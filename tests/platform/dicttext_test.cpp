// A dictionary's text decoded for showing, in either encoding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/decodeheadword.h"
#include "platform/dicttext.h"

namespace {

using namespace platform;

TEST(Utf8Lenient, EachBadPartBecomesOneReplacement)
{
    const struct {
        std::string utf8;
        std::u16string wide;
        std::size_t replaced;
    } cases[] = {
        {"plain ascii", u"plain ascii", 0},
        {"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", u"\u00E9\u2014\U0001F600", 0},
        {"a\x80z", u"a\uFFFDz", 1},                     // a stray continuation byte
        {"\xC3z", u"\uFFFDz", 1},                       // a lead byte cut short
        {"\xE2\x82z", u"\uFFFDz", 1},                   // its maximal part is one replacement
        {"\xF0\x9F\x98z", u"\uFFFDz", 1},
        {"\xC0\x80", u"\uFFFD\uFFFD", 2},               // an overlong form: no byte begins it
        {"\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD", 3},     // overlong three bytes
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", 3},     // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", 4}, // past U+10FFFF
        {"\xFF\xFE", u"\uFFFD\uFFFD", 2},
        {"\xE2\x82\n", u"\uFFFD\n", 1},                 // the LF after a cut character stays
        {"end \xE2\x82", u"end \uFFFD", 1},
    };
    for (const auto& c : cases) {
        std::u16string wide = u">";
        std::size_t replaced = 0;
        EXPECT_EQ(AppendUtf8ToWideLenient(c.utf8, wide, false, &replaced), c.utf8.size()) << c.utf8;
        EXPECT_EQ(wide, u">" + c.wide) << c.utf8;
        EXPECT_EQ(replaced, c.replaced) << c.utf8;
        // Valid text decodes as the strict decoding does.
        std::u16string strict;
        if (Utf8ToWide(c.utf8, strict)) {
            EXPECT_EQ(strict, c.wide) << c.utf8;
        }
    }
}

TEST(Utf8Lenient, ACharacterCutAtThePiecesEndWaitsForTheNext)
{
    const std::string text = "a\xF0\x9F\x98\x80" "b\xE2\x80\x94";
    // Split anywhere, piece by piece with more set: the text as in one piece.
    for (std::size_t split = 0; split <= text.size(); ++split) {
        std::u16string wide;
        const std::size_t used = AppendUtf8ToWideLenient(std::string_view(text).substr(0, split), wide, true);
        std::string rest = text.substr(used);
        AppendUtf8ToWideLenient(rest, wide);
        EXPECT_EQ(wide, u"a\U0001F600b\u2014") << split;
    }
    // Only the first bytes of a character that may still come are held.
    std::u16string wide;
    EXPECT_EQ(AppendUtf8ToWideLenient("ab\xE2\x80", wide, true), 2u);
    EXPECT_EQ(AppendUtf8ToWideLenient("ab\xE2z", wide, true), 4u);
    EXPECT_EQ(AppendUtf8ToWideLenient("ab\x80", wide, true), 3u);
}

TEST(DictText, KeptBlankLinesShowEmptyInBothEncodings)
{
    const struct {
        std::string utf8;  // the entry as stored
        std::u16string shown;
    } cases[] = {
        {"head\nfirst\n\u3000\nsecond\n\n", u"head\nfirst\n\nsecond\n\n"},
        {"head\r\n\u3000\r\n\u3000\r\nx\r\n\r\n", u"head\r\n\r\n\r\nx\r\n\r\n"},
        {"head\n\u3000", u"head\n"},                        // the last line of the file
        // Anything more on the line is text: the stand-in stays.
        {"head\n\u3000\u3000\n \u3000\n\u3000 \nx\u3000\n", u"head\n\u3000\u3000\n \u3000\n\u3000 \nx\u3000\n"},
        // A headword line is no blank line.
        {"\u3000\nbody\n\n", u"\u3000\nbody\n\n"},
        {"", u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeEntryText(DictEncoding::Utf8, c.utf8), c.shown) << c.utf8;
        std::string ansi;
        ASSERT_TRUE(WideToAnsi(FromUtf8(c.utf8), ansi));
        EXPECT_EQ(DecodeEntryText(DictEncoding::Cp949, ansi), c.shown) << c.utf8;
    }
}

TEST(DictText, ACharacterCutByTheReadLimitIsLeftOut)
{
    EXPECT_EQ(DecodeEntryText(DictEncoding::Utf8, "head\nab\xE2\x80", true), u"head\nab");
    EXPECT_EQ(DecodeEntryText(DictEncoding::Utf8, "head\nab\xE2\x80", false), u"head\nab\uFFFD");
    EXPECT_EQ(DecodeEntryText(DictEncoding::Cp949, "head\nab\xB0", true), u"head\nab");
    EXPECT_EQ(DecodeEntryText(DictEncoding::Cp949, "head\nab\xB0", false), u"head\nab\uFFFD");
}

TEST(DictText, Utf8HeadwordsOfAWindowDecodeAsTheirLinesOneByOne)
{
    std::string cut(254, 'a');
    cut += "\xE2\x80"; // the 256-byte read ended inside a character
    const std::vector<std::string> lines = {"", "caf\xC3\xA9", "\xEB\x98\xA0\xEB\xB0\xA9", std::string("x\0after", 7),
                                            cut, "bad \xC3", "\x80"};
    const std::vector<std::u16string> together = DecodeHeadwords(lines, DictEncoding::Utf8);
    ASSERT_EQ(together.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(together[i], DecodeHeadword(lines[i], DictEncoding::Utf8)) << i;
    EXPECT_EQ(together[1], u"caf\u00E9");
    EXPECT_EQ(together[2], u"똠방");
    EXPECT_EQ(together[3], u"x");
    EXPECT_EQ(together[4], std::u16string(254, u'a'));
    EXPECT_EQ(together[5], u"bad \uFFFD");
    EXPECT_EQ(together[6], u"\uFFFD");
}

TEST(DictText, TypedWordsInTheDictionarysEncoding)
{
    bool whole = false;
    EXPECT_EQ(WordInDictEncoding(DictEncoding::Utf8, u"e\u0301clair", &whole), "\xC3\xA9" "clair");
    EXPECT_TRUE(whole);
    EXPECT_EQ(WordInDictEncoding(DictEncoding::Utf8, u"\u1104\u1169\u11B7", &whole), "\xEB\x98\xA0"); // 똠, in jamo
    EXPECT_EQ(WordInDictEncoding(DictEncoding::Utf8, u"a\U0001F600", &whole), "a\xF0\x9F\x98\x80");
    EXPECT_TRUE(whole);
    EXPECT_EQ(WordInDictEncoding(DictEncoding::Utf8, u"a\xD800z", &whole), "az");
    EXPECT_FALSE(whole);
    EXPECT_EQ(WordInDictEncoding(DictEncoding::Cp949, u"가a", &whole), "\xB0\xA1" "a");
    EXPECT_TRUE(whole);
    EXPECT_EQ(WordInDictEncoding(DictEncoding::Cp949, u"가\U0001F600나", &whole), "\xB0\xA1");
    EXPECT_FALSE(whole);
}

} // namespace
