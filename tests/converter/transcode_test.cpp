// Which encoding a source text is in, and its code page 949 form: the rule
// for texts of no given encoding, the conversion fed in pieces, the lines of
// characters code page 949 lacks, and bytes that are no text at all.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/transcode.h"
#include "tests/support/dictbuilder.h"

namespace {

// UTF-16 of a UTF-8 literal, with or without its mark.
std::string Utf16(std::string_view utf8, bool bigEndian, bool mark = true)
{
    // The mark goes in as an ordinary first unit, so the byte loop gives it the right order by
    // itself: FF FE little-endian, FE FF big-endian. In the same way 'a' (U+0061) comes out as 61
    // 00 or 00 61.
    std::u16string wide;
    EXPECT_TRUE(platform::Utf8ToWide(utf8, wide));
    if (mark)
        wide.insert(wide.begin(), u'\uFEFF');
    std::string bytes;
    for (const char16_t unit : wide) {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

struct Converted {
    bool ok = false;
    std::string text;
    std::vector<std::uint64_t> lines;
    std::uint64_t count = 0;
    std::uint64_t invalidLine = 0;
};

// The whole text through a transcoder, in pieces of the given size.
Converted Transcode(TextEncoding from, const std::string& bytes, std::size_t piece = 1 << 20)
{
    // substr clamps the last piece to what is left, so the size need not divide the text, but it
    // must not be zero or the loop would not advance. The first Feed that fails ends the loop, and
    // the && then skips Finish, so ok stays false. An empty text goes straight to Finish.
    TextTranscoder transcoder(from);
    Converted c;
    c.ok = true;
    for (std::size_t at = 0; at < bytes.size() && c.ok; at += piece)
        c.ok = transcoder.Feed(std::string_view(bytes).substr(at, piece), c.text);
    c.ok = c.ok && transcoder.Finish(c.text);
    c.lines = transcoder.Unencodable().First();
    c.count = transcoder.Unencodable().Count();
    c.invalidLine = transcoder.InvalidLine();
    return c;
}

// Code page 949 holds every character here, the Cyrillic letter and the currency signs too; one it
// lacked would break the zero counts and the comparisons with Cp949(WORDS).
const std::string WORDS = "나무\n木 tree, 한자 漢字\n\n바다\nsea € ф ￦\n";

TEST(DetectEncoding, TheRule)
{
    const struct {
        std::string text;
        TextEncoding expected;
    } cases[] = {
        {"", TextEncoding::Cp949},
        {"plain ascii\n\nonly\n", TextEncoding::Cp949}, // the same bytes either way
        {WORDS, TextEncoding::Utf8},
        {Cp949(WORDS), TextEncoding::Cp949},
        {"\xEF\xBB\xBF" "ascii", TextEncoding::Utf8},
        {"\xEF\xBB\xBF", TextEncoding::Utf8},
        {Utf16(WORDS, false), TextEncoding::Utf16LE},
        {Utf16(WORDS, true), TextEncoding::Utf16BE},
        {"\xFF\xFE", TextEncoding::Utf16LE},
        // A mark-less UTF-16 text is no UTF-8: code page 949 by the rule.
        {Utf16(WORDS, false, false), TextEncoding::Cp949},
        // UTF-8 with damage: more valid characters than bytes that begin
        // none, and no code page 949 text. Taken as UTF-8, whose reading
        // then fails at the damaged line.
        {WORDS + "\xB0", TextEncoding::Utf8},        // invalid at the very end
        {WORDS + "\xEB\x82", TextEncoding::Utf8},    // a character cut at the end
        {"\xFF" + WORDS, TextEncoding::Utf8},        // a stray byte first
        {"나무\xFF\n", TextEncoding::Utf8},
        {"é\xFF", TextEncoding::Cp949},              // as many of each: not more
        {"a\xC0\x80", TextEncoding::Cp949},          // overlong
        {"a\xED\xA0\x80", TextEncoding::Cp949},      // a surrogate
        {"a\xF4\x90\x80\x80", TextEncoding::Cp949},  // beyond U+10FFFF
        {"\xC3\xA9", TextEncoding::Utf8},            // shorter than a mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(DetectEncoding(c.text), c.expected);
        // Fed byte by byte, as a file comes in blocks.
        EncodingDetector detector;
        for (const char b : c.text)
            detector.Feed(&b, 1);
        EXPECT_EQ(detector.Result(), c.expected);
    }
}

// Real code page 949 texts (made by the system converter) stay code page
// 949 whatever UTF-8 their bytes happen to hold; damaged ones too, unless
// they look more like UTF-8 than like code page 949.
TEST(DetectEncoding, CodePage949TextsThatHoldValidUtf8StayCodePage949)
{
    // Syllables whose two bytes are a valid UTF-8 character as well.
    const std::string looksUtf8 = Cp949("징짖짙짚짜짝짠짢짤짧짬짭 챠챤챦챨챰챵처척천철첨첩");
    std::u16string unused;
    ASSERT_TRUE(platform::Utf8ToWide(looksUtf8, unused));
    const std::string sample = Cp949("사과\napple, 능금나무의 열매\n\n나무\n줄기와 가지가 단단한 여러해살이 식물\n");
    const struct {
        const char* what;
        std::string text;
        TextEncoding expected;
    } cases[] = {
        {"Hangul, a few pairs valid UTF-8", sample, TextEncoding::Cp949},
        {"most pairs valid UTF-8, one not", looksUtf8 + Cp949("가"), TextEncoding::Cp949},
        {"Hanja and symbols", Cp949("漢字 ※ ☆ 한자\n"), TextEncoding::Cp949},
        {"damaged by a stray byte", sample + "\xFF" + sample, TextEncoding::Cp949},
        {"cut in a character", sample + sample.substr(0, 1), TextEncoding::Cp949},
        {"valid UTF-8 pairs and a stray byte", looksUtf8 + "\xFF", TextEncoding::Utf8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DetectEncoding(c.text), c.expected);
        EncodingDetector detector;
        for (const char b : c.text)
            detector.Feed(&b, 1);
        EXPECT_EQ(detector.Result(), c.expected);
    }
}

// A text with bytes that begin no UTF-8 character is judged by a block from
// its first non-ASCII byte, and decided there; one without such bytes only
// at its end.
TEST(DetectEncoding, DecidesABlockPastItsFirstNonAsciiByte)
{
    const std::string ascii(1000, 'a');
    const std::string text = ascii + Cp949("가나다") + std::string(200000, 'x');
    EncodingDetector detector;
    std::size_t fed = 0;
    for (; fed < text.size() && !detector.Decided(); fed += 1000)
        detector.Feed(text.data() + fed, 1000);
    EXPECT_TRUE(detector.Decided());
    EXPECT_GE(fed, ascii.size() + EncodingDetector::JUDGED_BYTES);
    EXPECT_LE(fed, ascii.size() + EncodingDetector::JUDGED_BYTES + 1000);
    EXPECT_EQ(detector.Result(), TextEncoding::Cp949);

    EncodingDetector utf8;
    const std::string words = ascii + "가나다" + std::string(200000, 'x');
    utf8.Feed(words.data(), words.size());
    EXPECT_FALSE(utf8.Decided());
    EXPECT_FALSE(utf8.WantsMore());
    EXPECT_EQ(utf8.Result(), TextEncoding::Utf8);
}

TEST(ResolveEncoding, Utf16ByteOrderWithoutMark)
{
    // The zero bytes tell the two orders apart: "ab\n" is 61 00 62 00 0A 00 little-endian and 00
    // 61 00 62 00 0A big-endian. Where a mark is present it gives the order, and a choice of code
    // page 949 stands even against a mark.
    EXPECT_EQ(ResolveEncoding(EncodingChoice::Utf16, Utf16("ab\n", false, false)), TextEncoding::Utf16LE);
    EXPECT_EQ(ResolveEncoding(EncodingChoice::Utf16, Utf16("ab\n", true, false)), TextEncoding::Utf16BE);
    EXPECT_EQ(ResolveEncoding(EncodingChoice::Utf16, Utf16("ab\n", true)), TextEncoding::Utf16BE);
    EXPECT_EQ(ResolveEncoding(EncodingChoice::Cp949, Utf16("ab\n", true)), TextEncoding::Cp949);
    EXPECT_TRUE(LooksLikeUtf16WithoutMark(Utf16("word\nmeaning\n\n", false, false)));
    EXPECT_TRUE(LooksLikeUtf16WithoutMark(Utf16("word\n나무\n\n", true, false)));
    EXPECT_FALSE(LooksLikeUtf16WithoutMark(Cp949(WORDS)));
    // The length is given because the literal holds a zero byte that would otherwise end it. One
    // zero in 19 bytes is too few to pass for UTF-16, where ASCII text has a zero in every second
    // byte.
    EXPECT_FALSE(LooksLikeUtf16WithoutMark(std::string("a\0b\nc", 5) + "defghijklmnop\n"));
}

TEST(TextTranscoder, GivesTheCodePage949TextInPiecesOfAnySize)
{
    const std::string expected = Cp949(WORDS);
    const struct {
        TextEncoding from;
        std::string bytes;
    } sources[] = {
        {TextEncoding::Utf8, WORDS},
        {TextEncoding::Utf8, "\xEF\xBB\xBF" + WORDS},
        {TextEncoding::Utf16LE, Utf16(WORDS, false)},
        {TextEncoding::Utf16BE, Utf16(WORDS, true)},
        {TextEncoding::Utf16LE, Utf16(WORDS, false, false)},
    };
    // Pieces of 1 cut every multi-byte character, UTF-16 unit and mark; 3, 5 and 7 cut at shifting
    // places; 1 << 20 is longer than the text, which then goes in by a single Feed.
    for (const auto& source : sources)
        for (const std::size_t piece : {1, 2, 3, 5, 7, 1 << 20}) {
            SCOPED_TRACE(testing::PrintToString(source.bytes) + " in pieces of " + std::to_string(piece));
            const Converted c = Transcode(source.from, source.bytes, piece);
            EXPECT_TRUE(c.ok);
            EXPECT_EQ(c.text, expected);
            EXPECT_EQ(c.count, 0u);
        }
}

TEST(TextTranscoder, UnencodableCharactersBecomeQuestionMarksWithTheirLines)
{
    // é takes two bytes in UTF-8, the face four (a surrogate pair in UTF-16).
    const std::string text = "café\nok\n😀 and é\n\nend é\n";
    for (const auto& [from, bytes] : {std::pair{TextEncoding::Utf8, text},
                                      std::pair{TextEncoding::Utf16LE, Utf16(text, false)},
                                      std::pair{TextEncoding::Utf16BE, Utf16(text, true)}})
        for (const std::size_t piece : {1, 3, 1 << 20}) {
            SCOPED_TRACE(testing::PrintToString(bytes) + " in pieces of " + std::to_string(piece));
            const Converted c = Transcode(from, bytes, piece);
            EXPECT_TRUE(c.ok);
            EXPECT_EQ(c.text, "caf?\nok\n? and ?\n\nend ?\n");
            EXPECT_EQ(c.lines, (std::vector<std::uint64_t>{1, 3, 5}));
            EXPECT_EQ(c.count, 3u);
        }
}

TEST(TextTranscoder, ShowsTheFirstTenLinesAndCountsAll)
{
    std::string text;
    for (int i = 1; i <= 25; ++i)
        text += i % 2 ? "é\n" : "e\n";
    const Converted c = Transcode(TextEncoding::Utf8, text);
    EXPECT_EQ(c.lines, (std::vector<std::uint64_t>{1, 3, 5, 7, 9, 11, 13, 15, 17, 19}));
    EXPECT_EQ(c.count, 13u);

    UnencodableLines lines;
    for (const std::uint64_t line : c.lines)
        lines.Add(line);
    lines.Add(21);
    EXPECT_TRUE(lines.Full());
    EXPECT_EQ(UnencodableRefusal("/d/w.txt", lines),
              "코드 페이지 949에 없는 문자가 있습니다 - /d/w.txt: 줄 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 등\n"
              "Characters that code page 949 cannot hold - /d/w.txt: lines 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 and more");
    EXPECT_EQ(UnencodableWarning("/d/w.txt", lines),
              "경고: 코드 페이지 949에 없는 문자를 ?로 바꾸었습니다 - /d/w.txt: 줄 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 등 모두 11줄\n"
              "Warning: characters that code page 949 cannot hold were written as ? - /d/w.txt: lines 1, 3, 5, 7, 9, 11, 13, 15, 17, 19 (11 lines in all)\n"
              "경고: 코드 페이지 949에 없는 문자 0자는 같은 뜻의 문자로, 11자는 ?로 썼습니다 - /d/w.txt\n"
              "Warning: of the characters that code page 949 cannot hold, 0 were written as their equivalents there and 11 as ? - /d/w.txt");
    UnencodableLines one;
    one.Add(4);
    EXPECT_EQ(UnencodableWarning("w.txt", one),
              "경고: 코드 페이지 949에 없는 문자를 ?로 바꾸었습니다 - w.txt: 줄 4\n"
              "Warning: characters that code page 949 cannot hold were written as ? - w.txt: line 4\n"
              "경고: 코드 페이지 949에 없는 문자 0자는 같은 뜻의 문자로, 1자는 ?로 썼습니다 - w.txt\n"
              "Warning: of the characters that code page 949 cannot hold, 0 were written as their equivalents there and 1 as ? - w.txt");
}

// Mapped characters are no loss: the refusal still names their lines (the
// text would change), the warning names only the lines that hold a '?'.
TEST(TextTranscoder, EquivalentsCountApartFromQuestionMarks)
{
    const std::string text = "a\u00A0b\nok\nx\u2014y \u00E9\n\u2013\u2013\n";
    for (const auto& [from, bytes] : {std::pair{TextEncoding::Utf8, text},
                                      std::pair{TextEncoding::Utf16LE, Utf16(text, false)},
                                      std::pair{TextEncoding::Utf16BE, Utf16(text, true)}})
        for (const std::size_t piece : {1, 1 << 20}) {
            SCOPED_TRACE(testing::PrintToString(bytes) + " in pieces of " + std::to_string(piece));
            TextTranscoder transcoder(from);
            std::string out;
            for (std::size_t at = 0; at < bytes.size(); at += piece)
                ASSERT_TRUE(transcoder.Feed(std::string_view(bytes).substr(at, piece), out));
            ASSERT_TRUE(transcoder.Finish(out));
            EXPECT_EQ(out, "a b\nok\nx" + Cp949("―") + "y ?\n--\n");
            const UnencodableLines& lines = transcoder.Unencodable();
            EXPECT_EQ(lines.First(), (std::vector<std::uint64_t>{1, 3, 4}));
            EXPECT_EQ(lines.FirstReplaced(), (std::vector<std::uint64_t>{3}));
            EXPECT_EQ(lines.MappedCharacters(), 4u);
            EXPECT_EQ(lines.ReplacedCharacters(), 1u);
        }
    UnencodableLines onlyMapped;
    onlyMapped.Add(2, 3, 0);
    EXPECT_EQ(UnencodableRefusal("w.txt", onlyMapped),
              "코드 페이지 949에 없는 문자가 있습니다 - w.txt: 줄 2\nCharacters that code page 949 cannot hold - w.txt: line 2");
    EXPECT_EQ(UnencodableWarning("w.txt", onlyMapped),
              "경고: 코드 페이지 949에 없는 문자 3자는 같은 뜻의 문자로, 0자는 ?로 썼습니다 - w.txt\n"
              "Warning: of the characters that code page 949 cannot hold, 3 were written as their equivalents there and 0 as ? - w.txt");
}

// The table: each character is one code page 949 lacks, and becomes what it
// means; those without a plain equivalent stay '?'.
TEST(Cp949Equivalents, Table)
{
    const struct {
        const char* character;
        const char* equivalent; // UTF-8; null: none
    } cases[] = {
        {"\u00A0", " "}, {"\u2009", " "}, {"\u202F", " "}, {"\u200B", ""}, {"\uFEFF", ""},
        {"\u2010", "-"}, {"\u2011", "-"}, {"\u2013", "-"}, {"\u2212", "-"}, {"\u2014", "―"},
        {"\u201A", "‘"}, {"\u201E", "“"}, {"\u00AB", "《"}, {"\u00BB", "》"}, {"\u2039", "〈"},
        {"\u2022", "·"}, {"\u30FB", "·"}, {"\u22EF", "…"}, {"\u301C", "～"}, {"\u2044", "/"},
        {"\uFB01", "fi"}, {"\uFB03", "ffi"}, {"\u00A3", "￡"}, {"\u02BC", "’"},
        {"\u00E9", nullptr}, {"\u02C8", nullptr}, {"\u30FC", nullptr}, {"\u0301", nullptr},
        {"\U0001F600", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.character);
        // It is one the converter cannot write.
        platform::Cp949Encoder encoder(platform::UnicodeForm::Utf8);
        std::string_view in(c.character);
        std::string bytes;
        std::size_t length = 0;
        EXPECT_EQ(encoder.Convert(in, bytes, length), platform::Cp949Encoder::Stop::Unencodable);

        std::string out;
        std::size_t unencodable = 9, mapped = 9;
        ASSERT_TRUE(Utf8ToCp949(std::string("<") + c.character + ">", out, unencodable, &mapped));
        if (c.equivalent) {
            EXPECT_EQ(out, "<" + Cp949(c.equivalent) + ">");
            EXPECT_EQ(mapped, 1u);
            EXPECT_EQ(unencodable, 0u);
        } else {
            EXPECT_EQ(out, "<?>");
            EXPECT_EQ(mapped, 0u);
            EXPECT_EQ(unencodable, 1u);
        }
    }
    // In a run of them, each in place (a longer run takes the fast path first).
    std::string out;
    std::size_t unencodable = 0, mapped = 0;
    ASSERT_TRUE(Utf8ToCp949("나무\u00A0\u2014\uFB04 나무 é\u200B", out, unencodable, &mapped));
    EXPECT_EQ(out, Cp949("나무 ―ffl 나무 ?"));
    EXPECT_EQ(mapped, 4u);
    EXPECT_EQ(unencodable, 1u);
}

TEST(TextTranscoder, BytesThatAreNoTextNameTheirLine)
{
    const struct {
        TextEncoding from;
        std::string bytes;
        std::uint64_t line;
    } cases[] = {
        {TextEncoding::Utf8, "a\nb\n\xB0\n", 3},
        {TextEncoding::Utf8, "a\n\xED\xA0\x80\n", 2},
        {TextEncoding::Utf8, "a\nb\xEB\x82", 2},            // cut at the end
        {TextEncoding::Utf16LE, Utf16("a\n", false) + "b", 2}, // an odd byte at the end
        {TextEncoding::Utf16LE, Utf16("a\n", false) + std::string("\x00\xDC", 2), 2}, // a lone low surrogate
        {TextEncoding::Utf16BE, Utf16("a\nb\n", true) + std::string("\xD8\x00\x00\x41", 4), 3},
    };
    // In pieces of 1 the character cut at the end gets past Feed, since EB 82 may still become 나
    // (EB 82 98); Finish has to refuse it and still know its line.
    for (const auto& c : cases)
        for (const std::size_t piece : {1, 1 << 20}) {
            SCOPED_TRACE(testing::PrintToString(c.bytes));
            const Converted converted = Transcode(c.from, c.bytes, piece);
            EXPECT_FALSE(converted.ok);
            EXPECT_EQ(converted.invalidLine, c.line);
        }
    EXPECT_EQ(InvalidTextMessage("w.txt", TextEncoding::Utf8, 3),
              "UTF-8 텍스트가 아닙니다 - w.txt: 줄 3\nNot UTF-8 text - w.txt: line 3");
}

TEST(Utf8ToCp949, OnePiece)
{
    std::string out;
    // 99 is a value that no call here gives, so a count left unwritten would show. The later calls
    // reuse both variables: their contents must be replaced, not added to.
    std::size_t unencodable = 99;
    EXPECT_TRUE(Utf8ToCp949("한자 漢字", out, unencodable));
    EXPECT_EQ(out, Cp949("한자 漢字"));
    EXPECT_EQ(unencodable, 0u);
    EXPECT_TRUE(Utf8ToCp949("é😀é", out, unencodable));
    EXPECT_EQ(out, "???");
    // Here characters are counted, 3 on a single line, where UnencodableLines would count one
    // line.
    EXPECT_EQ(unencodable, 3u);
    EXPECT_FALSE(Utf8ToCp949("ab\xEB\x82", out, unencodable));
    EXPECT_FALSE(Utf8ToCp949(Cp949("나무"), out, unencodable));
}

// Every three-byte character, asked for once and then known: both times
// what the converter of whole texts makes of it; and the forms UTF-8 does
// not allow stay refused once their neighbours are known.
TEST(Utf8ToCp949, KnownCharactersAsTheWholeTextConverterHasThem)
{
    std::string all;
    for (char32_t c = 0x800; c <= 0xFFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        // The three-byte form made by hand: U+AC00 gives E0|0A = EA, 80|30 = B0 and then 80. The
        // space after each multiple of 7 mixes one-byte characters in between the long ones.
        all += static_cast<char>(0xE0 | (c >> 12));
        all += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        all += static_cast<char>(0x80 | (c & 0x3F));
        all += c % 7 == 0 ? " " : "";
    }
    TextTranscoder whole(TextEncoding::Utf8);
    std::string expected;
    ASSERT_TRUE(whole.Feed(all, expected));
    ASSERT_TRUE(whole.Finish(expected));
    for (const char* round : {"first", "known"}) {
        SCOPED_TRACE(round);
        std::string out;
        std::size_t unencodable = 0;
        ASSERT_TRUE(Utf8ToCp949(all, out, unencodable));
        EXPECT_EQ(out, expected);
        // Counting ? in the output works because the source holds none, and no byte of a two-byte
        // code page 949 character has that value.
        EXPECT_EQ(unencodable, static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '?')));
    }
    // Each string opens with a valid 가 (EA B0 80) and then goes wrong: overlong, a surrogate, cut
    // short, a second byte that is no continuation, a third that is none.
    for (const char* bad : {"\xEA\xB0\x80\xE0\x80\x80", "\xEA\xB0\x80\xED\xA0\x80", "\xEA\xB0\x80\xEA\xB0",
                            "\xEA\xB0\x80\xEA\xC0\x80", "\xEA\xB0\x80\xEA\xB0\x41"}) {
        std::string out;
        std::size_t unencodable = 0;
        EXPECT_FALSE(Utf8ToCp949(bad, out, unencodable)) << bad;
    }
}

TEST(EncodingChoice, Names)
{
    EncodingChoice choice{};
    EXPECT_TRUE(ParseEncodingChoice("UTF-8", choice));
    EXPECT_EQ(choice, EncodingChoice::Utf8);
    EXPECT_TRUE(ParseEncodingChoice("utf-16", choice));
    EXPECT_EQ(choice, EncodingChoice::Utf16);
    EXPECT_TRUE(ParseEncodingChoice("cp949", choice));
    EXPECT_EQ(choice, EncodingChoice::Cp949);
    EXPECT_TRUE(ParseEncodingChoice("auto", choice));
    EXPECT_EQ(choice, EncodingChoice::Auto);
    EXPECT_FALSE(ParseEncodingChoice("latin1", choice));
    UnencodablePolicy policy{};
    EXPECT_TRUE(ParseUnencodablePolicy("replace", policy));
    EXPECT_EQ(policy, UnencodablePolicy::Replace);
    EXPECT_FALSE(ParseUnencodablePolicy("skip", policy));
}

} // namespace
