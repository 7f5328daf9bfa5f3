// Source texts in UTF-8 and UTF-16 become the dictionary of their code page
// 949 form; characters code page 949 lacks fail the conversion or become '?';
// the way back writes UTF-8 when asked.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/fake_ui.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

std::string Utf16(std::string_view utf8, bool bigEndian, bool mark = true)
{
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

struct Dictionary {
    ConvertOutcome outcome = ConvertOutcome::Failed;
    std::string data, index;
    std::vector<std::uint64_t> longLines;
    std::vector<std::string> messages;
};

Dictionary Convert(const TempDir& dir, const std::string& name, const std::string& bytes, SourceReading reading)
{
    const std::string text = dir.Write(name, bytes);
    const ConvertPaths paths = DictionaryPathsBeside(text);
    RecordingObserver observer;
    Dictionary d;
    d.outcome = ConvertToDictionary(paths, reading, observer);
    d.data = fs::exists(paths.data) ? ReadFileBytes(paths.data) : "(none)";
    d.index = fs::exists(paths.index) ? ReadFileBytes(paths.index) : "(none)";
    d.longLines = observer.longLines;
    d.messages = observer.messages;
    return d;
}

// Entries of Hangul, Hanja, Latin and signs, blank lines of several kinds,
// LF and CR LF, long headwords, and sometimes no LF at the end.
std::string RandomUtf8Text(std::mt19937& rng, std::size_t lines)
{
    static const char* const words[] = {"나무", "漢字", "tree", "가방 bag", "바다  ", "  앞", "ф € ￦", "Ab", "ㄱㄴ",
                                        "다리다리다리다리다리다리다리다", "long long long long long headword"};
    static const char* const blanks[] = {"", " ", "\t", " \r"};
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    std::string text;
    for (std::size_t i = 0; i < lines; ++i) {
        if (pick(4) == 0)
            text += blanks[pick(std::size(blanks))];
        else
            for (std::size_t w = 0, n = 1 + pick(3); w < n; ++w)
                text += words[pick(std::size(words))];
        text += pick(3) == 0 ? "\r\n" : "\n";
    }
    if (pick(2) == 0)
        text += words[pick(std::size(words))];
    return text;
}

// The property: whatever the encoding, the dictionary is that of the code
// page 949 form, byte for byte, with the same long lines.
TEST(SourceEncodings, GiveTheDictionaryOfTheCodePage949Form)
{
    std::mt19937 rng(949);
    const SourceReading auto_{EncodingChoice::Auto};
    for (int round = 0; round < 40; ++round) {
        // Some texts outgrow the blocks that are read and converted at a time.
        const std::string utf8 = RandomUtf8Text(rng, round % 8 == 0 ? 12000 : 1 + rng() % 60);
        SCOPED_TRACE("round " + std::to_string(round));
        TempDir dir;
        const Dictionary expected = Convert(dir, "cp949.txt", Cp949(utf8), SourceReading{});
        ASSERT_EQ(expected.outcome, ConvertOutcome::Done);
        ASSERT_EQ(expected.data, Scrambled(Cp949(utf8)));
        const struct {
            const char* name;
            std::string bytes;
            SourceReading reading;
        } sources[] = {
            {"auto-cp949.txt", Cp949(utf8), auto_},
            {"utf8.txt", utf8, auto_},
            {"utf8-mark.txt", "\xEF\xBB\xBF" + utf8, auto_},
            {"utf8-asked.txt", utf8, {EncodingChoice::Utf8}},
            {"utf16le.txt", Utf16(utf8, false), auto_},
            {"utf16be.txt", Utf16(utf8, true), auto_},
            {"utf16-no-mark.txt", Utf16(utf8, false, false), {EncodingChoice::Utf16}},
        };
        for (const auto& source : sources) {
            SCOPED_TRACE(source.name);
            const Dictionary d = Convert(dir, source.name, source.bytes, source.reading);
            EXPECT_EQ(d.outcome, ConvertOutcome::Done);
            EXPECT_EQ(d.data, expected.data);
            EXPECT_EQ(d.index, expected.index);
            EXPECT_EQ(d.longLines, expected.longLines);
            EXPECT_TRUE(d.messages.empty());
        }
    }
}

// The rule reads past the first block when that is all ASCII: the bytes
// that decide may come late.
TEST(SourceEncodings, LateNonAsciiBytesDecide)
{
    TempDir dir;
    const std::string ascii = EntriesText({{std::string(200000, 'a'), "x"}});
    const std::string tail = "나무\n漢字 tree\n\n";
    const Dictionary cp949 = Convert(dir, "a.txt", ascii + Cp949(tail), {EncodingChoice::Auto});
    EXPECT_EQ(cp949.outcome, ConvertOutcome::Done);
    EXPECT_EQ(cp949.data, Scrambled(ascii + Cp949(tail)));
    const Dictionary utf8 = Convert(dir, "b.txt", ascii + tail, {EncodingChoice::Auto});
    EXPECT_EQ(utf8.outcome, ConvertOutcome::Done);
    EXPECT_EQ(utf8.data, cp949.data);
    EXPECT_EQ(utf8.index, cp949.index);
}

// A UTF-8 text damaged far from its start is refused at the damaged line,
// not taken for code page 949.
TEST(SourceEncodings, ADamagedByteFarIntoAUtf8TextFailsAtItsLine)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "나무 " + std::to_string(i) + "\ntree\n\n";
    const std::size_t lines = 60000;
    text += "bad \xFF byte\n";
    const Dictionary d = Convert(dir, "w.txt", text, {EncodingChoice::Auto});
    EXPECT_EQ(d.outcome, ConvertOutcome::Failed);
    EXPECT_EQ(d.messages, std::vector<std::string>{InvalidTextMessage(dir.File("w.txt"), TextEncoding::Utf8, lines + 1) +
                                                   " (--encoding cp949 takes its bytes as they stand)"});
    EXPECT_EQ(d.data, "(none)");
}

TEST(SourceEncodings, UnencodableCharactersFailNamingTheFirstTenLines)
{
    TempDir dir;
    // An earlier dictionary of the same names stays as it was.
    dir.Write("w.sdd", "old data");
    dir.Write("w.sdx", "old!");
    std::string text = "나무\n";
    for (int i = 2; i <= 30; ++i)
        text += i % 2 ? "café\n" : "plain\n";
    for (const auto& [name, bytes] :
         {std::pair{"utf-8", text}, std::pair{"utf-16le", Utf16(text, false)}, std::pair{"utf-16be", Utf16(text, true)}}) {
        SCOPED_TRACE(name);
        const Dictionary d = Convert(dir, "w.txt", bytes, {EncodingChoice::Auto});
        EXPECT_EQ(d.outcome, ConvertOutcome::Failed);
        // Ten lines listed, and more said to follow.
        UnencodableLines lines;
        for (std::uint64_t line = 3; line <= 23; line += 2)
            lines.Add(line);
        EXPECT_EQ(d.messages, std::vector<std::string>{UnencodableRefusal(dir.File("w.txt"), lines)});
        EXPECT_EQ(d.data, "old data");
        EXPECT_EQ(d.index, "old!");
    }
    // Fewer than ten: all of them, found at the end of the text.
    const Dictionary one = Convert(dir, "one.txt", "a\n\nb 😀\n", {EncodingChoice::Utf8});
    EXPECT_EQ(one.outcome, ConvertOutcome::Failed);
    UnencodableLines line3;
    line3.Add(3);
    EXPECT_EQ(one.messages, std::vector<std::string>{UnencodableRefusal(dir.File("one.txt"), line3)});
    EXPECT_EQ(one.data, "(none)");
    EXPECT_EQ(one.index, "(none)");
}

TEST(SourceEncodings, ReplaceWritesQuestionMarksAndWarnsOfTheLines)
{
    TempDir dir;
    const std::string text = "café\n맛\n\n😀 smile\nbody é\n";
    for (const auto& [name, bytes] : {std::pair{"a.txt", text}, std::pair{"b.txt", Utf16(text, true)}}) {
        const Dictionary d = Convert(dir, name, bytes, {EncodingChoice::Auto, UnencodablePolicy::Replace});
        EXPECT_EQ(d.outcome, ConvertOutcome::Done);
        const std::string converted = Cp949("caf?\n맛\n\n? smile\nbody ?\n");
        EXPECT_EQ(d.data, Scrambled(converted));
        EXPECT_EQ(d.index, BuildDictionary(converted).index);
        UnencodableLines lines;
        for (const std::uint64_t line : {1, 4, 5})
            lines.Add(line);
        EXPECT_EQ(d.messages, std::vector<std::string>{UnencodableWarning(dir.File(name), lines)});
    }
}

TEST(SourceEncodings, TextsThatAreNotWhatTheySayAreRefused)
{
    TempDir dir;
    const std::string words = "word\nmeaning\n\n나무\ntree\n";
    // UTF-16 without a mark is code page 949 by the rule, and would make a
    // dictionary of zero bytes: refused, saying what to ask for.
    const Dictionary noMark = Convert(dir, "u16.txt", Utf16(words, false, false), {EncodingChoice::Auto});
    EXPECT_EQ(noMark.outcome, ConvertOutcome::Failed);
    ASSERT_EQ(noMark.messages.size(), 1u);
    EXPECT_EQ(noMark.messages[0],
              "바이트 순서 표시가 없는 UTF-16 텍스트로 보입니다 - " + dir.File("u16.txt") +
                  "\nThis looks like UTF-16 text without a byte-order mark - " + dir.File("u16.txt") +
                  ": --encoding utf-16 converts it from UTF-16, --encoding cp949 takes its bytes as they stand");
    EXPECT_EQ(noMark.data, "(none)");
    // Asked for as code page 949, the bytes stand as they are, and their zero
    // bytes are refused at the first line that holds one.
    const Dictionary asBytes = Convert(dir, "u16.txt", Utf16(words, false, false), SourceReading{});
    EXPECT_EQ(asBytes.outcome, ConvertOutcome::Failed);
    EXPECT_EQ(asBytes.messages, std::vector<std::string>{ZeroByteMessage(dir.File("u16.txt"), 1)});
    EXPECT_EQ(asBytes.data, "(none)");

    const struct {
        std::string bytes;
        EncodingChoice choice;
        const char* expected;
    } invalid[] = {
        {"a\nb\n" + Cp949("나무") + "\n", EncodingChoice::Utf8, "UTF-8 텍스트가 아닙니다 - %s: 줄 3\nNot UTF-8 text - %s: line 3"},
        {Utf16("a\nb\n", false) + "x", EncodingChoice::Utf16, "UTF-16 텍스트가 아닙니다 - %s: 줄 3\nNot UTF-16 text - %s: line 3"},
    };
    for (const auto& c : invalid) {
        const Dictionary d = Convert(dir, "bad.txt", c.bytes, {c.choice});
        EXPECT_EQ(d.outcome, ConvertOutcome::Failed);
        std::string expected = c.expected;
        for (std::size_t at; (at = expected.find("%s")) != std::string::npos;)
            expected.replace(at, 2, dir.File("bad.txt"));
        EXPECT_EQ(d.messages, std::vector<std::string>{expected});
        EXPECT_EQ(d.data, "(none)");
    }
}

// A UTF-8 text with one stray byte is refused at the stray byte's line under
// the rule, wherever the byte stands, instead of becoming a dictionary of its
// UTF-8 bytes; code page 949 texts, damaged or not, convert as before.
TEST(SourceEncodings, AStrayByteInUtf8IsRefusedAtItsLine)
{
    std::string words;
    for (int i = 0; i < 3000; ++i)
        words += "나무 " + std::to_string(i) + "\n줄기와 가지\n\n"; // 3 lines each, about 75 KB
    const std::string ascii = EntriesText({{std::string(100000, 'a'), "x"}});
    auto strayAt = [](std::string text, std::size_t at) { return text.insert(at, "\xFF"); };
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t line;
    } stray[] = {
        {"first", "\xFF" + words, 1},
        {"in a headword", strayAt(words, 3), 1},
        {"in a body", strayAt(words, words.find("줄기") + 3), 2},
        {"after the first block", strayAt(words, words.find("\n\n나무 2800") + 2), 2800 * 3 + 1},
        {"at the end", words + "\xFF", 9001},
        {"after 100 KB of ASCII", ascii + strayAt(words, 0),
         static_cast<std::uint64_t>(std::count(ascii.begin(), ascii.end(), '\n')) + 1},
    };
    for (const auto& c : stray) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Dictionary d = Convert(dir, "stray.txt", c.bytes, {EncodingChoice::Auto});
        EXPECT_EQ(d.outcome, ConvertOutcome::Failed);
        EXPECT_EQ(d.messages, std::vector<std::string>{InvalidTextMessage(dir.File("stray.txt"), TextEncoding::Utf8,
                                                                          c.line) + TAKE_AS_CP949_HINT});
        EXPECT_EQ(d.data, "(none)");
        // As the hint says: the bytes as they stand.
        const Dictionary asked = Convert(dir, "stray.txt", c.bytes, SourceReading{});
        EXPECT_EQ(asked.outcome, ConvertOutcome::Done);
        EXPECT_EQ(asked.data, Scrambled(c.bytes));
    }

    const std::string cp949 = Cp949(words);
    const std::string looksUtf8 = Cp949("징짖짙짚짜짝짠짢짤짧\n짬짭 챠챤챦챨\n\n챰챵처척천철첨첩\n가\n");
    const struct {
        const char* what;
        std::string bytes;
    } kept[] = {
        {"code page 949 Hangul", cp949},
        {"pairs that are valid UTF-8 as well", looksUtf8},
        {"a stray byte in code page 949", strayAt(cp949, 5000)},
        {"a stray byte early in code page 949", strayAt(cp949, 0)},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Dictionary d = Convert(dir, "kept.txt", c.bytes, {EncodingChoice::Auto});
        EXPECT_EQ(d.outcome, ConvertOutcome::Done) << (d.messages.empty() ? "" : d.messages[0]);
        EXPECT_EQ(d.data, Scrambled(c.bytes));
    }
}

// A zero byte, or a NUL character of a UTF-16 text, in a headword or a body
// is refused at its line: the readers would end the text there. Read by one
// thread and in pieces alike.
TEST(SourceEncodings, ZeroBytesAreRefusedAtTheirLine)
{
    TempDir dir;
    std::string many;
    for (int i = 0; i < 40000; ++i)
        many += "word " + std::to_string(i) + "\nits body\n\n"; // 3 lines each, over a megabyte
    const std::string zero(1, '\0');
    const struct {
        const char* what;
        std::string bytes;
        EncodingChoice choice;
        std::uint64_t line;
    } cases[] = {
        {"in a headword", "a" + zero + "b\nbody\n\n", EncodingChoice::Cp949, 1},
        {"in a body", "word\nbody\nhe" + zero + "llo\n\n", EncodingChoice::Cp949, 3},
        {"in a last line without LF", "a\nb\n\nc" + zero, EncodingChoice::Cp949, 4},
        {"alone on a line", "a\nb\n" + zero + "\n\n", EncodingChoice::Cp949, 3},
        {"far into a long text", many + "late" + zero + "\n\n", EncodingChoice::Cp949, 120001},
        {"in a UTF-8 text", "나무\n뜻" + zero + "\n\n", EncodingChoice::Auto, 2},
        {"in a UTF-16 text", Utf16("a\nb\n\nc" + zero + "d\n", false), EncodingChoice::Auto, 4},
        {"in a big-endian UTF-16 text", Utf16("나무" + zero + "\n", true), EncodingChoice::Utf16, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Dictionary d = Convert(dir, "zero.txt", c.bytes, {c.choice});
        EXPECT_EQ(d.outcome, ConvertOutcome::Failed);
        EXPECT_EQ(d.messages, std::vector<std::string>{ZeroByteMessage(dir.File("zero.txt"), c.line)});
        EXPECT_EQ(d.data, "(none)");
        EXPECT_EQ(d.index, "(none)");
    }
}

// The size limit of a code page 949 text holds as before, found by the rule
// or asked for: refused before the text is read.
TEST(SourceEncodings, TooLargeCodePage949TextsAreRefusedUnderTheRule)
{
    TempDir dir;
    const std::string text = dir.Write("big.txt", Cp949("나무\ntree\n\n가방\nbag\n\n"));
    ConvertLimits limits;
    limits.maxTextSize = 10;
    for (const EncodingChoice choice : {EncodingChoice::Auto, EncodingChoice::Cp949}) {
        RecordingObserver observer;
        EXPECT_EQ(ConvertToDictionary(DictionaryPathsBeside(text), {choice}, observer, limits), ConvertOutcome::Failed);
        EXPECT_EQ(observer.messages, std::vector<std::string>{"Too large for a dictionary (4 GiB or more) - " + text});
        EXPECT_TRUE(observer.longLines.empty());
        EXPECT_FALSE(fs::exists(dir.File("big.sdd")));
    }
}

TEST(ConvertToTextAsUtf8, GivesTheUtf8TextBack)
{
    TempDir dir;
    // Long enough that characters are cut between the blocks read back.
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "나무 " + std::to_string(i) + "\r\n漢字 tree ф\n\n";
    const Dictionary d = Convert(dir, "w.txt", text, {EncodingChoice::Auto});
    ASSERT_EQ(d.outcome, ConvertOutcome::Done);
    fs::remove(dir.File("w.txt"));
    RecordingObserver observer;
    EXPECT_EQ(ConvertToText(dir.File("w.sdd"), dir.File("w.txt"), observer, TextEncoding::Utf8), ConvertOutcome::Done);
    EXPECT_EQ(ReadFileBytes(dir.File("w.txt")), text);
    // Holding that text already, it is left alone without a question; another
    // text is the user's, and asked about.
    EXPECT_EQ(ConvertToText(dir.File("w.sdd"), dir.File("w.txt"), observer, TextEncoding::Utf8), ConvertOutcome::Done);
    EXPECT_TRUE(observer.questions.empty());
    dir.Write("w.txt", text + "edited");
    EXPECT_EQ(ConvertToText(dir.File("w.sdd"), dir.File("w.txt"), observer, TextEncoding::Utf8), ConvertOutcome::Failed);
    EXPECT_EQ(observer.questions, std::vector<std::string>{dir.File("w.txt")});
    EXPECT_EQ(ReadFileBytes(dir.File("w.txt")), text + "edited");
    EXPECT_TRUE(observer.messages.empty());

    // A data file of bytes that are no code page 949 text: refused, naming the line.
    dir.Write("bad.sdd", Scrambled("a\nb\n\xFF\xFF\n"));
    EXPECT_EQ(ConvertToText(dir.File("bad.sdd"), dir.File("bad.txt"), observer, TextEncoding::Utf8), ConvertOutcome::Failed);
    EXPECT_EQ(observer.messages, std::vector<std::string>{"코드 페이지 949 텍스트가 아닙니다 - " + dir.File("bad.sdd") +
                                                          ": 줄 3\nNot code page 949 text - " + dir.File("bad.sdd") + ": line 3"});
    EXPECT_FALSE(fs::exists(dir.File("bad.txt")));
}

} // namespace
