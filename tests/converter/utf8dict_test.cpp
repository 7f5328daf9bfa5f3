// UTF-8 dictionaries as the converter writes them: the mark, offsets in the
// data file, the index in sort key order, the text back byte for byte, and
// the refusal of a code page 949 text that would pass for one.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/reader.h"
#include "common/unicodekey.h"
#include "tests/converter/fake_ui.h"
#include "platform/codepage.h"
#include "tests/support/memsource.h"
#include "tests/support/tempdir.h"

namespace {

const SourceReading UTF8_STORED{EncodingChoice::Utf8, UnencodablePolicy::Fail, DictEncoding::Utf8};

std::string Utf8Of(char32_t c)
{
    std::u16string wide;
    if (c >= 0x10000)
        wide = {static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)), static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
    else
        wide = {static_cast<char16_t>(c)};
    return platform::ToUtf8(wide);
}

// Characters code page 949 lacks or orders apart, and some it has.
std::string RandomPiece(std::mt19937& rng)
{
    auto pick = [&](unsigned n) { return static_cast<char32_t>(rng() % n); };
    switch (rng() % 14) {
    case 0: return Utf8Of(0xAC00 + pick(11172));          // any Hangul syllable
    case 1: return Utf8Of(u"똠쀍햏뷁"[pick(4)]);           // outside KS X 1001
    case 2: return Utf8Of(0x4E00 + pick(0x5200));         // Hanja
    case 3: return Utf8Of(0x0250 + pick(0x60));           // IPA
    case 4: return Utf8Of(0x1F600 + pick(0x50));          // emoji
    case 5: return Utf8Of('a' + pick(26)) + Utf8Of(0x0300 + pick(0x70)); // a combining mark
    case 6: return Utf8Of(u"éÉèçÇßøÅñ"[pick(9)]);
    case 7: return Utf8Of('A' + pick(26));
    case 8: case 9: return Utf8Of('a' + pick(26));
    case 10: return pick(2) ? " " : "\t";
    case 11: return Utf8Of(0xFF21 + pick(26));           // full-width capitals
    case 12: return Utf8Of(0x1100 + pick(0x13));         // a leading jamo, as decomposed text has
    default: return Utf8Of(0x3000);                       // the ideographic space
    }
}

std::string RandomText(std::mt19937& rng)
{
    std::string text;
    for (int lines = static_cast<int>(rng() % 60); lines > 0; --lines) {
        if (rng() % 4 != 0)
            for (int i = static_cast<int>(rng() % 10) + 1; i > 0; --i)
                text += RandomPiece(rng);
        text += rng() % 4 == 0 ? "\r\n" : "\n";
    }
    if (rng() % 3 == 0)
        text += RandomPiece(rng); // a last line without LF
    return text;
}

TEST(Utf8Dictionary, RandomUnicodeTextsGiveTheirDictionaryAndComeBackByteForByte)
{
    std::mt19937 rng(20261231);
    TempDir dir;
    const ConvertPaths paths{dir.File("random.txt"), dir.File("random.sdd"), dir.File("random.sdx")};
    for (int round = 0; round < 300; ++round) {
        const std::string text = RandomText(rng);
        SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(text.size()) + " bytes");
        dir.Write("random.txt", text);
        // The scan of one thread, and of several over small pieces.
        ConvertLimits limits;
        limits.scanThreads = round % 2 == 0 ? 1 : 4;
        limits.scanPieceBytes = round % 2 == 0 ? 0 : 1 + rng() % 64;
        RecordingObserver observer;
        ASSERT_EQ(ConvertToDictionary(paths, UTF8_STORED, observer, limits), ConvertOutcome::Done)
            << (observer.messages.empty() ? "" : observer.messages[0]);
        EXPECT_TRUE(observer.messages.empty());
        const std::string dataBytes = ReadFileBytes(paths.data);
        ASSERT_TRUE(dataBytes == Scrambled(std::string(UTF8_MARK) + text));

        const TextHeadwords expected = ScanTextHeadwords(text);
        EXPECT_EQ(observer.longLines, expected.longLines);
        const auto index = IndexRecords(ReadFileBytes(paths.index));
        std::vector<std::uint32_t> offsets = index, want;
        std::sort(offsets.begin(), offsets.end());
        for (const auto& entry : expected.entries)
            want.push_back(entry.first + static_cast<std::uint32_t>(UTF8_MARK.size()));
        ASSERT_EQ(offsets, want);
        auto key = [&](std::uint32_t offset) {
            const auto it = std::lower_bound(expected.entries.begin(), expected.entries.end(),
                                             offset - static_cast<std::uint32_t>(UTF8_MARK.size()),
                                             [](const auto& entry, std::uint32_t o) { return entry.first < o; });
            return std::string_view(it->second);
        };
        for (std::size_t i = 1; i < index.size(); ++i)
            ASSERT_LE(CompareHeadwordKeys(DictEncoding::Utf8, key(index[i - 1]), key(index[i])), 0) << "record " << i;

        // Every headword is found where it stands, by the readers' search.
        MemorySource data(dataBytes), indexFile(ReadFileBytes(paths.index));
        for (const auto& entry : expected.entries) {
            const HeadwordPlace place =
                FindHeadwordPlace(indexFile, data, entry.second, nullptr, nullptr, DictEncoding::Utf8);
            ASSERT_GE(place.first, 0);
            ASSERT_LT(place.first, static_cast<std::int64_t>(index.size()));
            EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, key(index[place.first]), entry.second), 0);
        }

        RecordingObserver back;
        back.replacesWithoutAsking = true;
        ASSERT_EQ(ConvertToText(paths.data, dir.File("back.txt"), back), ConvertOutcome::Done);
        ASSERT_TRUE(ReadFileBytes(dir.File("back.txt")) == text);
    }
}

// Code point order is 가나다 order: every syllable, shuffled, comes out in
// it, whatever the threads; so do syllables that code page 949 lacks.
TEST(Utf8Dictionary, AllHangulSyllablesInGanadaOrder)
{
    std::vector<char32_t> syllables;
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c)
        syllables.push_back(c);
    std::mt19937 rng(11172);
    std::shuffle(syllables.begin(), syllables.end(), rng);
    std::string text;
    for (const char32_t c : syllables)
        text += Utf8Of(c) + "\n 뜻\n\n";
    std::vector<std::string> expected;
    for (char32_t c = 0xAC00; c <= 0xD7A3; ++c)
        expected.push_back(Utf8Of(c));
    ASSERT_EQ(expected.size(), 11172u);

    TempDir dir;
    dir.Write("hangul.txt", text);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ConvertLimits limits;
        limits.scanThreads = threads;
        limits.scanPieceBytes = threads > 1 ? 4096 : 0;
        RecordingObserver observer;
        const ConvertPaths paths = DictionaryPathsBeside(dir.File("hangul.txt"));
        ASSERT_EQ(ConvertToDictionary(paths, UTF8_STORED, observer, limits), ConvertOutcome::Done);
        EXPECT_EQ(HeadwordsInIndexOrder(paths.data, paths.index), expected);
    }

    // The words of the issue: 똠방각하 after 긴항목 and 나무.
    dir.Write("words.txt", "똠방각하\n a\n\n나무\n b\n\n긴항목\n c\n");
    RecordingObserver observer;
    const ConvertPaths paths = DictionaryPathsBeside(dir.File("words.txt"));
    ASSERT_EQ(ConvertToDictionary(paths, UTF8_STORED, observer), ConvertOutcome::Done);
    EXPECT_EQ(HeadwordsInIndexOrder(paths.data, paths.index), (std::vector<std::string>{"긴항목", "나무", "똠방각하"}));
}

// Case never counts, accents second, decomposed equals precomposed: the
// order of the sort key, and equal keys stand together.
TEST(Utf8Dictionary, LatinHeadwordsInSortKeyOrder)
{
    TempDir dir;
    const std::string decomposed = "sale\xCC\x81"; // e + combining acute
    dir.Write("latin.txt", "sales\n1\n\nSalé\n2\n\nsale\n3\n\n" + decomposed + "\n4\n\nSALE\n5\n\nsalt\n6\n");
    RecordingObserver observer;
    const ConvertPaths paths = DictionaryPathsBeside(dir.File("latin.txt"));
    ASSERT_EQ(ConvertToDictionary(paths, UTF8_STORED, observer), ConvertOutcome::Done);
    std::vector<std::string> words = HeadwordsInIndexOrder(paths.data, paths.index);
    ASSERT_EQ(words.size(), 6u);
    // Which of equal keys comes first is not defined.
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted({words[0], words[1]}), sorted({"SALE", "sale"}));
    EXPECT_EQ(sorted({words[2], words[3]}), sorted({"Salé", decomposed}));
    EXPECT_EQ(words[4], "sales");
    EXPECT_EQ(words[5], "salt");
}

// Every text stored as UTF-8: a code page 949 text decoded, a UTF-16 one
// converted, a byte-order mark dropped; bytes that are no text of the
// encoding name their line.
TEST(Utf8Dictionary, EveryEncodingOfTheTextIsStoredAsUtf8)
{
    const std::string words = "나무\n tree\n\n똠방\n x\n";
    std::string utf16 = "\xFF\xFE";
    for (const char16_t unit : std::u16string(u"나무\n tree\n\n똠방\n x\n")) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const struct {
        const char* name;
        std::string bytes;
        EncodingChoice encoding;
        std::string stored;
        std::string refusal; // the start of the message, when refused
    } cases[] = {
        {"utf8", words, EncodingChoice::Auto, words, {}},
        {"bom", "\xEF\xBB\xBF" + words, EncodingChoice::Auto, words, {}},
        {"utf16", utf16, EncodingChoice::Auto, words, {}},
        {"cp949", Cp949("나무\n tree\n\n가방\n bag\n"), EncodingChoice::Cp949, "나무\n tree\n\n가방\n bag\n", {}},
        {"cp949 auto", Cp949("나무\n tree\n\n가방\n bag\n"), EncodingChoice::Auto, "나무\n tree\n\n가방\n bag\n", {}},
        {"bad utf8", "a\n\nb\xC3\n", EncodingChoice::Utf8, {}, "UTF-8 텍스트가 아닙니다 - "},
        {"cut utf8", "a\n\nb\xE3\x80", EncodingChoice::Utf8, {}, "UTF-8 텍스트가 아닙니다 - "},
        {"bad cp949", "a\n\n\xB0\n", EncodingChoice::Cp949, {}, "code page 949 텍스트가 아닙니다 - "},
        {"lone surrogate", std::string("\xFF\xFE" "a\0\n\0\x00\xD8\n\0", 8), EncodingChoice::Utf16, {}, "UTF-16 텍스트가 아닙니다 - "},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("t.txt", c.bytes);
        const ConvertPaths paths = DictionaryPathsBeside(path);
        std::filesystem::remove(paths.data);
        std::filesystem::remove(paths.index);
        RecordingObserver observer;
        const ConvertOutcome outcome =
            ConvertToDictionary(paths, {c.encoding, UnencodablePolicy::Fail, DictEncoding::Utf8}, observer);
        if (c.refusal.empty()) {
            ASSERT_EQ(outcome, ConvertOutcome::Done) << (observer.messages.empty() ? "" : observer.messages[0]);
            EXPECT_EQ(ReadFileBytes(paths.data), Scrambled(std::string(UTF8_MARK) + c.stored));
            EXPECT_EQ(ReadFileBytes(paths.index), BuildDictionary(c.stored, DictEncoding::Utf8).index);
        } else {
            EXPECT_EQ(outcome, ConvertOutcome::Failed);
            ASSERT_EQ(observer.messages.size(), 1u);
            EXPECT_TRUE(observer.messages[0].starts_with(c.refusal + path + ": 줄 ")) << observer.messages[0];
            EXPECT_FALSE(std::filesystem::exists(paths.data));
            EXPECT_FALSE(std::filesystem::exists(paths.index));
        }
    }
}

// The mark's bytes at the start of a code page 949 text would make its
// dictionary read as UTF-8: refused, whatever reads it. The same bytes but
// the LF are a code page 949 text like any other.
TEST(Utf8Dictionary, ACodePage949TextThatBeginsWithTheMarkIsRefused)
{
    TempDir dir;
    const std::string marked = std::string(UTF8_MARK) + "word\n body\n";
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        ConvertLimits limits;
        limits.scanThreads = threads;
        const std::string path = dir.Write("marked.txt", marked);
        const ConvertPaths paths = DictionaryPathsBeside(path);
        RecordingObserver observer;
        EXPECT_EQ(ConvertToDictionary(paths, {EncodingChoice::Cp949, UnencodablePolicy::Fail, DictEncoding::Cp949},
                                      observer, limits),
                  ConvertOutcome::Failed);
        ASSERT_EQ(observer.messages.size(), 1u);
        EXPECT_TRUE(observer.messages[0].starts_with("UTF-8 사전의 표시(EF BB BF 0A)로 시작하는 코드 페이지 949 텍스트입니다 - " +
                                                     path + "\nA code page 949 text that begins with the mark"))
            << observer.messages[0];
        EXPECT_FALSE(std::filesystem::exists(paths.data));
        EXPECT_FALSE(std::filesystem::exists(paths.index));

        const std::string almost = "\xEF\xBB\xBF" "a\n body\n\nnext\n";
        dir.Write("almost.txt", almost);
        const ConvertPaths other = DictionaryPathsBeside(dir.File("almost.txt"));
        RecordingObserver fine;
        ASSERT_EQ(ConvertToDictionary(other, {EncodingChoice::Cp949, UnencodablePolicy::Fail, DictEncoding::Cp949}, fine,
                                      limits),
                  ConvertOutcome::Done);
        EXPECT_EQ(ReadFileBytes(other.data), Scrambled(almost));
        MemorySource data(ReadFileBytes(other.data));
        EXPECT_EQ(ReadDictEncoding(data), DictEncoding::Cp949);
    }
    // The same text read by the rule is UTF-8 with a byte-order mark.
    const std::string path = dir.Write("marked.txt", marked);
    RecordingObserver observer;
    ASSERT_EQ(ConvertToDictionary(DictionaryPathsBeside(path), {EncodingChoice::Auto, UnencodablePolicy::Fail,
                                                                DictEncoding::Utf8},
                                  observer),
              ConvertOutcome::Done);
    EXPECT_EQ(ReadFileBytes(dir.File("marked.sdd")), Scrambled(std::string(UTF8_MARK) + "\nword\n body\n"));
}

// The text back: a UTF-8 dictionary's own text, or converted when asked;
// an empty UTF-8 dictionary is its mark.
TEST(Utf8Dictionary, TextBackAsStoredOrConverted)
{
    TempDir dir;
    const std::string fits = "나무\n tree\n\n똠방\n bag\n", lacks = "😀\n x\n";
    const struct {
        const char* name;
        std::string text;
        std::optional<TextEncoding> written;
        std::string back;         // empty with refusal
        std::string refusal;      // the start of the message
    } cases[] = {
        {"own", fits, std::nullopt, fits, {}},
        {"utf-8", fits, TextEncoding::Utf8, fits, {}},
        {"cp949", fits, TextEncoding::Cp949, Cp949(fits), {}},
        {"cp949 lacks", lacks, TextEncoding::Cp949, {}, "코드 페이지 949에 없는 문자가 있습니다 - "},
        {"empty", "", std::nullopt, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("t.txt", c.text);
        const ConvertPaths paths = DictionaryPathsBeside(path);
        RecordingObserver observer;
        ASSERT_EQ(ConvertToDictionary(paths, UTF8_STORED, observer), ConvertOutcome::Done);
        if (c.text.empty()) {
            EXPECT_EQ(ReadFileBytes(paths.data), Scrambled(std::string(UTF8_MARK)));
            EXPECT_EQ(ReadFileBytes(paths.index), "");
        }
        std::filesystem::remove(path);
        RecordingObserver back;
        back.replacesWithoutAsking = true;
        const ConvertOutcome outcome = ConvertToText(paths.data, dir.File("back.txt"), back, c.written);
        if (c.refusal.empty()) {
            ASSERT_EQ(outcome, ConvertOutcome::Done) << (back.messages.empty() ? "" : back.messages[0]);
            EXPECT_EQ(ReadFileBytes(dir.File("back.txt")), c.back);
        } else {
            EXPECT_EQ(outcome, ConvertOutcome::Failed);
            ASSERT_EQ(back.messages.size(), 1u);
            EXPECT_TRUE(back.messages[0].starts_with(c.refusal + paths.data + ": 줄 1")) << back.messages[0];
        }
        std::filesystem::remove(dir.File("back.txt"));
    }
}

} // namespace
