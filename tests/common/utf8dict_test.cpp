// UTF-8 dictionaries: the mark, the order of their keys, and the reading
// rules where they differ from code page 949.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "common/dictformat.h"
#include "common/headword.h"
#include "common/reader.h"
#include "common/unicodekey.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/memsource.h"

namespace {

// Checks how UTF-8 dictionaries are recognized, ordered, read and searched, on literal cases and
// on dictionaries built in memory. Key comparison goes by base letters first and accents second,
// and the byte order of the sort keys has to agree with it. The reading and search tests take
// data, index and offsets from BuildDictionary and wrap them in MemorySource objects, so no files
// are involved. The last test repeats the order checks on random keys from fixed seeds, so a
// failure can be reproduced.
std::string Utf8Of(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4 + 6 + 6 bits: U+AC00 becomes EA B0 80. The Hangul test below stays
        // in this branch for its whole range.
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (c >> 18));
        s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(Utf8Dictionary, TheMarkAloneTellsTheEncoding)
{
    // The byte after EF BB BF decides: a newline makes the text UTF-8, while end of data, CR or a
    // letter does not. The literal before A is split because a hex escape would take the A as
    // another digit.
    struct Case {
        std::string start;
        DictEncoding encoding;
    } cases[] = {
        {"", DictEncoding::Cp949},
        {"\xEF\xBB\xBF", DictEncoding::Cp949},      // a data file of three bytes
        {"\xEF\xBB\xBF\n", DictEncoding::Utf8},     // an empty UTF-8 dictionary
        {"\xEF\xBB\xBF\napple\n", DictEncoding::Utf8},
        {"\xEF\xBB\xBF" "A\n", DictEncoding::Cp949}, // a Hanja and 0xBF41: code page 949 text
        {"\xEF\xBB\xBF\r\n", DictEncoding::Cp949},
        {"\xEF\xBB\n", DictEncoding::Cp949},
        {"apple\n", DictEncoding::Cp949},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodingOfDataStart(c.start), c.encoding) << c.start;
        // ReadDictEncoding gets the bytes scrambled, as a data file holds them, and has to reach
        // the same answer as EncodingOfDataStart does on the plain text.
        MemorySource data(Scrambled(c.start));
        EXPECT_EQ(ReadDictEncoding(data), c.encoding) << c.start;
    }
}

// Letters decide before accents: é sorts before ea because its base e is a prefix of ea, and the
// accent matters only between keys whose letters agree, such as sale and salé. Full case folding
// makes ß equal to ss.
TEST(Utf8Dictionary, KeysOrderByLettersThenAccentsNeverCase)
{
    // Each row sorts before the next; rows joined by = compare equal.
    const std::vector<std::vector<std::string>> rows = {
        {"a"},
        {"apple", "APPLE", "Apple"},
        {"e"},
        {"é", "É", "e\xCC\x81"},                  // precomposed, capital, decomposed
        {"ea"},
        {"éclair", "ÉCLAIR", "E\xCC\x81" "clair"},
        {"eclat"},
        {"sale"},
        {"salé", "SALÉ"},
        {"sales"},
        {"strasse", "Straße", "STRASSE"},
        {"zebra"},
        {"ǆ"},                                   // code point order past Latin-1
        {"丁"},                                   // Hanja before Hangul
        {"가"},
        {"긴항목"},
        {"나무"},
        {"똠방각하"},                              // outside KS X 1001, still in 가나다 order
        {"힣"},
    };
    // Keys in a row are compared in both directions and with themselves. Across rows only
    // neighbours are compared, so a new row has to go exactly where it sorts.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const std::string& a : rows[r]) {
            for (const std::string& b : rows[r])
                EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, a, b), 0) << a << " = " << b;
            if (r + 1 < rows.size())
                for (const std::string& b : rows[r + 1]) {
                    EXPECT_LT(CompareHeadwordKeys(DictEncoding::Utf8, a, b), 0) << a << " < " << b;
                    EXPECT_GT(CompareHeadwordKeys(DictEncoding::Utf8, b, a), 0) << b << " > " << a;
                    EXPECT_LT(Utf8SortKey(a), Utf8SortKey(b)) << a << " < " << b;
                }
        }
    }
}

TEST(Utf8Dictionary, AllHangulSyllablesInGanadaOrder)
{
    // U+AC00 to U+D7A3 are the 11172 precomposed syllables. Comparing neighbours is enough,
    // because < on strings is transitive.
    std::string previous = Utf8SortKey(Utf8Of(0xAC00));
    for (char32_t c = 0xAC01; c <= 0xD7A3; ++c) {
        std::string key = Utf8SortKey(Utf8Of(c));
        ASSERT_LT(previous, key) << static_cast<unsigned>(c);
        previous = std::move(key);
    }
}

// Without a rule argument accents count. Then sale is not even a prefix of salé, since the last
// letter differs by its accent; with AccentRule::Ignore it is both equal and a prefix. Case is
// folded under either rule.
TEST(Utf8Dictionary, AccentsIgnoredOnlyWhenAsked)
{
    struct Case {
        std::string key, word;
        bool equalCounting, equalIgnoring;
        bool prefixCounting, prefixIgnoring;
    } cases[] = {
        {"salé", "sale", false, true, false, true},
        {"salé", "SALÉ", true, true, true, true},
        {"Alfvén wave", "alfven", false, false, false, true},
        {"Alfvén wave", "ALFVÉN", false, false, true, true},
        {"częstochowa", "czesto", false, false, false, true},
        {"père davids tit", "pere d", false, false, false, true},
        {"나무", "나", false, false, true, true},
        {"apple", "app", false, false, true, true},
        {"éclair", "e\xCC\x81" "c", false, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, c.key, c.word) == 0, c.equalCounting) << c.key << c.word;
        EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, c.key, c.word, AccentRule::Ignore) == 0, c.equalIgnoring)
            << c.key << " / " << c.word;
        EXPECT_EQ(HeadwordKeyStartsWith(DictEncoding::Utf8, c.key, c.word), c.prefixCounting) << c.key << c.word;
        EXPECT_EQ(HeadwordKeyStartsWith(DictEncoding::Utf8, c.key, c.word, AccentRule::Ignore), c.prefixIgnoring)
            << c.key << " / " << c.word;
    }
    // Composition joins e and U+0301 into é, and the jamo U+1102 and U+1161 into U+B098. The
    // expected literals have to stay precomposed in this source, or the test compares against the
    // wrong bytes.
    EXPECT_EQ(Utf8Nfc("e\xCC\x81"), "é");
    EXPECT_EQ(Utf8Nfc("\xE1\x84\x82\xE1\x85\xA1"), "나"); // conjoining jamo
}

TEST(Utf8Dictionary, AZeroByteEndsAKeyAndDamagedBytesStillOrder)
{
    // The explicit lengths keep the bytes after the zero, where a string made from the bare
    // literal would end. é takes two bytes, so é, the zero and one letter make 4.
    EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, std::string("abc\0zz", 6), "ABC"), 0);
    EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, std::string("é\0a", 4), std::string("É\0b", 4)), 0);
    const std::string damaged = "ab\xFF";
    EXPECT_EQ(CompareHeadwordKeys(DictEncoding::Utf8, damaged, damaged), 0);
    EXPECT_LT(CompareHeadwordKeys(DictEncoding::Utf8, "ab", damaged), 0);
}

TEST(Utf8Dictionary, CutCharactersAreFoundAtTheEndOfAPiece)
{
    // cut counts the bytes at the end that begin a character without finishing it: F0 9F 98 lacks
    // its fourth byte, so 3. Stray continuation bytes, C0 and FF give 0, because no further byte
    // could make them a valid character.
    struct Case {
        std::string bytes;
        std::size_t cut;
    } cases[] = {
        {"", 0},           {"abc", 0},          {"a\xC3", 1},          {"a\xC3\xA9", 0},
        {"\xE3\x80", 2},   {"\xE3\x80\x80", 0}, {"\xF0\x9F\x98", 3},   {"\xF0\x9F\x98\x80", 0},
        {"\x80\x80", 0},   {"a\xFF", 0},        {"a\xC0", 0},          {"\xE3", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutUtf8Tail(c.bytes), c.cut) << c.bytes.size();
}

TEST(Utf8Dictionary, EntryTextIsNeverCutInsideACharacter)
{
    // Three-byte syllables from offset 4 put a boundary inside one in every
    // chunk; the chunks are whole UTF-8 and join to the text.
    std::string text = "가\n";
    for (int i = 0; i < 1500; ++i)
        text += "나";
    text += "\n\nnext\n";
    // The first entry is 4 + 1500 * 3 + 2 = 4506 bytes long. It runs up to the next headword, so
    // the blank line belongs to it, while the mark in front does not.
    const TestDictionary dict = BuildDictionary(text, DictEncoding::Utf8);
    MemorySource data(dict.data);
    std::string joined;
    ASSERT_TRUE(ReadEntryText(
        data, TextStartOf(DictEncoding::Utf8),
        [&](std::string_view chunk) {
            // Checked for each chunk, because a character split between two chunks would be whole
            // again in joined.
            EXPECT_EQ(CutUtf8Tail(chunk), 0u);
            joined.append(chunk);
            return true;
        },
        NO_READ_LIMIT, nullptr, DictEncoding::Utf8));
    EXPECT_EQ(joined.size(), text.find("next"));
    EXPECT_TRUE(joined == text.substr(0, text.find("next")));
}

TEST(Utf8Dictionary, HeadwordCutAt256BytesDropsTheCutCharacter)
{
    // One byte and 90 syllables of three bytes make a headword of 271 bytes. The display form
    // expected below is its first 1 + 85 * 3 = 256 bytes, the a and 85 whole syllables.
    const std::string line = "a" + std::string() + [] {
        std::string s;
        for (int i = 0; i < 90; ++i)
            s += "가";
        return s;
    }();
    const TestDictionary dict = BuildDictionary(line + "\nbody\n", DictEncoding::Utf8);
    MemorySource data(dict.data);
    const std::string read = ReadHeadwordBytes(data, dict.offsets.front());
    ASSERT_EQ(read.size(), HEADWORD_READ);
    EXPECT_EQ(HeadwordDisplayBytes(read, DictEncoding::Utf8), line.substr(0, 1 + 85 * 3));
}

TEST(Utf8Dictionary, RecordsInsideTheMarkDoNotFit)
{
    const TestDictionary dict = BuildDictionary("apple\n\npear\n", DictEncoding::Utf8);
    // Offsets count from the start of the data, mark included: apple is at 4, pear at 4 + 7 = 11.
    // A record of 0 or 3 points into the mark. It is put in front of the index, so the position
    // reported is 0.
    for (std::uint32_t bad : {0u, 3u}) {
        MemorySource index(IndexOf({bad}) + dict.index);
        const IndexFit fit = CheckIndexFit(index, dict.data.size(), DictEncoding::Utf8);
        EXPECT_FALSE(fit.Fits()) << bad;
        EXPECT_EQ(fit.firstPastEnd, 0);
    }
    MemorySource index(dict.index);
    EXPECT_TRUE(CheckIndexFit(index, dict.data.size(), DictEncoding::Utf8).Fits());
    EXPECT_EQ(dict.offsets, (std::vector<std::uint32_t>{4, 11}));
}

TEST(Utf8Dictionary, SearchFindsTheWordHoweverItIsWritten)
{
    const std::string text = "sales\n\nSalé\nsalted\n\nsale\n\nÉclair\n\neclat\n\n나무\n\n긴항목\n\n똠방각하\n\n";
    const TestDictionary dict = BuildDictionary(text, DictEncoding::Utf8);
    MemorySource index(dict.index), data(dict.data);
    std::vector<std::string> order;
    for (std::uint32_t offset : dict.offsets)
        order.push_back(std::string(TrimHeadwordKey(DictEncoding::Utf8, ReadHeadwordBytes(data, offset))));
    EXPECT_EQ(order, (std::vector<std::string>{"Éclair", "eclat", "sale", "Salé", "sales", "긴항목", "나무", "똠방각하"}));
    // first is the first place, in the order checked above, whose headword does not sort before
    // the word. With accents counted, eclair comes before Éclair and still gives 0; 힣 comes after
    // the last of the eight headwords and gives 8. salted is a body line, so sa lands on sale at
    // 2.
    struct Case {
        std::string word;
        AccentRule accents;
        std::int64_t first;
    } cases[] = {
        {"SALE", AccentRule::Count, 2},    {"salé", AccentRule::Count, 3},   {"sa", AccentRule::Count, 2},
        {"e\xCC\x81" "clair", AccentRule::Count, 0}, {"eclair", AccentRule::Count, 0},
        {"eclair", AccentRule::Ignore, 0}, {"sale", AccentRule::Ignore, 2}, {"sales", AccentRule::Ignore, 4},
        {"똠", AccentRule::Count, 7},      {"힣", AccentRule::Count, 8},     {"", AccentRule::Count, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindFirstHeadword(index, data, c.word, DictEncoding::Utf8, c.accents), c.first) << c.word;
        // A fresh cache for each word, so that no search can lean on what an earlier one read.
        HeadwordSearchCache cache;
        EXPECT_EQ(FindHeadwordPlace(index, data, c.word, nullptr, &cache, DictEncoding::Utf8, c.accents).first, c.first)
            << c.word;
    }
}

TEST(Utf8Dictionary, KeptBlankLinesInEitherEncoding)
{
    // E3 80 80 in UTF-8 and A1 A1 in code page 949 are both the ideographic space U+3000. The line
    // may end in CR, but a space after it, a second copy, or the bytes of the other encoding
    // disqualify it.
    EXPECT_TRUE(IsKeptBlankLine(DictEncoding::Utf8, "\xE3\x80\x80"));
    EXPECT_TRUE(IsKeptBlankLine(DictEncoding::Utf8, "\xE3\x80\x80\r"));
    EXPECT_FALSE(IsKeptBlankLine(DictEncoding::Utf8, "\xE3\x80\x80 "));
    EXPECT_FALSE(IsKeptBlankLine(DictEncoding::Utf8, "\xA1\xA1"));
    EXPECT_TRUE(IsKeptBlankLine(DictEncoding::Cp949, "\xA1\xA1"));
    EXPECT_FALSE(IsKeptBlankLine(DictEncoding::Cp949, "\xA1\xA1\xA1\xA1"));
}

} // namespace

namespace {

// Random keys from characters that stress the forms: ASCII of both cases,
// precomposed and decomposed accents, a letter whose mark-less form has a
// higher code point (ά -> α), full folding (ß), Hangul as syllables and as
// jamo, Hanja, an emoji, and a damaged byte.
std::vector<std::string> RandomKeys(unsigned seed, int count)
{
    static const std::vector<std::string> pieces = {
        "a", "A", "e", "E", "s", "z", " ", "-", "é", "É", "e\xCC\x81", "\xCC\x81", "ά", "α", "ß", "ss",
        "가", "나", "똠", "\xE1\x84\x82\xE1\x85\xA1", "丁", "😀", "\xFF", "ǆ", "Ǆ"};
    // The standard fixes the sequence of mt19937 for a seed but not the results of its
    // distributions, so plain remainders keep the keys the same with another library.
    std::mt19937 random(seed);
    std::vector<std::string> keys;
    for (int i = 0; i < count; ++i) {
        std::string key;
        // 0 to 4 pieces, so empty keys occur, and a lone U+0301 can follow a letter or open a key.
        const int length = static_cast<int>(random() % 5);
        for (int j = 0; j < length; ++j)
            key += pieces[random() % pieces.size()];
        keys.push_back(key);
    }
    return keys;
}

} // namespace

TEST(Utf8Dictionary, OrderIsATotalOrderAndPrefixesAreRangesOfIt)
{
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::vector<std::string> keys = RandomKeys(seed, 200);
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            // The comparison has to return exactly -1, 0 or 1, because it is held against the sign
            // of the sort key comparison.
            const int order = CompareHeadwordKeys(DictEncoding::Utf8, keys[i], keys[i + 1]);
            const int byKey = Utf8SortKey(keys[i]).compare(Utf8SortKey(keys[i + 1]));
            ASSERT_EQ(order, (byKey > 0) - (byKey < 0)) << keys[i] << " / " << keys[i + 1];
            ASSERT_EQ(order, -CompareHeadwordKeys(DictEncoding::Utf8, keys[i + 1], keys[i]));
        }
        // std::sort has undefined behaviour without a strict weak order, so the checks above come
        // first and end the test if they fail.
        std::sort(keys.begin(), keys.end(),
                  [](const auto& a, const auto& b) { return CompareHeadwordKeys(DictEncoding::Utf8, a, b) < 0; });
        for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
            ASSERT_LE(CompareHeadwordKeys(DictEncoding::Utf8, keys[i], keys[i + 1]), 0);
            // The base forms never go down: accents are a second level only.
            ASSERT_LE(CompareHeadwordKeys(DictEncoding::Utf8, keys[i], keys[i + 1], AccentRule::Ignore), 0)
                << keys[i] << " / " << keys[i + 1];
        }
        // Where a search without accents lands, the keys of that base prefix
        // follow one another.
        for (const std::string& prefix : RandomKeys(seed + 100, 20)) {
            // seen is set by the first match, ended by the first miss after it. For match, miss,
            // match the third key finds ended set and fails, so the matches have to form one
            // unbroken run.
            bool seen = false, ended = false;
            for (const std::string& key : keys) {
                const bool match = HeadwordKeyStartsWith(DictEncoding::Utf8, key, prefix, AccentRule::Ignore);
                ASSERT_FALSE(match && ended) << prefix << ": " << key;
                seen = seen || match;
                ended = ended || (seen && !match);
            }
        }
    }
}
