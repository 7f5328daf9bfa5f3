#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <vector>

#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "tests/support/memsource.h"
#include "common/reader.h"

namespace {

std::vector<std::string> Chunks(const std::string& text, std::uint32_t offset = 0)
{
    MemorySource data(Scrambled(text));
    std::vector<std::string> chunks;
    EXPECT_TRUE(ReadEntryText(data, offset, [&](std::string_view c) {
        chunks.emplace_back(c);
        return true;
    }));
    return chunks;
}

std::string Joined(const std::string& text, std::uint32_t offset = 0)
{
    MemorySource data(Scrambled(text));
    return ReadEntryTextBytes(data, offset);
}

TEST(Reader, EntryCountIgnoresAPartialRecord)
{
    for (std::size_t size = 0; size < 13; ++size) {
        MemorySource index(std::string(size, '\0'));
        EXPECT_EQ(ReadEntryCount(index), static_cast<std::int64_t>(size / 4)) << size;
    }
}

TEST(Reader, OffsetOfEntry)
{
    MemorySource index(IndexOf({7, 0x01020304}) + "\x01\x02");
    std::uint32_t offset = 0;
    ASSERT_TRUE(ReadEntryOffset(index, 1, offset));
    EXPECT_EQ(offset, 0x01020304u);
    ASSERT_TRUE(ReadEntryOffset(index, 0, offset));
    EXPECT_EQ(offset, 7u);
    EXPECT_FALSE(ReadEntryOffset(index, 2, offset)); // only 2 bytes there
    EXPECT_FALSE(ReadEntryOffset(index, 3, offset));
    EXPECT_FALSE(ReadEntryOffset(index, -1, offset));
}

TEST(Reader, HeadwordIsCutAtLineEndOrAfter256Bytes)
{
    struct Case {
        std::string text;
        std::uint32_t offset;
        std::string headword;
    } cases[] = {
        {"apple\nbody\n", 0, "apple"},
        {"apple \t\r\nbody\n", 0, "apple \t"}, // trailing blanks stay, unlike the key
        {"x\n\n\xb0\xa1\rmore", 3, "\xb0\xa1"},
        {"no line end", 0, "no line end"},
        {"abc", 10, ""},                        // offset past the end
        {std::string(300, 'w') + "\n", 0, std::string(256, 'w')},
    };
    for (const Case& c : cases) {
        MemorySource data(Scrambled(c.text));
        EXPECT_EQ(ReadHeadwordBytes(data, c.offset), c.headword) << c.text;
    }
}

TEST(Reader, EntryTextEndsWithTheFirstEmptyLine)
{
    struct Case {
        std::string text;
        std::uint32_t offset;
        std::string entry;
    } cases[] = {
        {"head\nbody\n\nnext\n", 0, "head\nbody\n\n"},
        {"h\r\nb\r\n\r\nnext", 0, "h\r\nb\r\n\r\n"},          // CR LF ends
        {"h\nb\n\r\r\n\nnext", 0, "h\nb\n\r\r\n"},              // only CRs between the LFs
        {"h\n \nb\n\nnext", 0, "h\n \nb\n\n"},                // spaces are no empty line
        {"h\nlast entry without end", 0, "h\nlast entry without end"},
        {"a\n\nsecond\nbody\n", 3, "second\nbody\n"},
        {"abc", 50, ""},                                       // offset past the end
        {"", 0, ""},
        // A short last read keeps its last byte, whatever its count of high
        // bytes (a stray one makes it odd).
        {"h\n\xff\n\n", 0, "h\n\xff\n\n"},
        {"h\n\xb0\xa1\xff", 0, "h\n\xb0\xa1\xff"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Joined(c.text, c.offset), c.entry) << c.text;
}

TEST(Reader, EndMarkIsFoundAcrossChunks)
{
    // The first LF ends chunk one; CR LF begin chunk two.
    const std::string text = std::string(1023, 'a') + "\n" + "\r\n" + "next entry\n";
    const auto chunks = Chunks(text);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].size(), 1024u);
    EXPECT_EQ(chunks[1], "\r\n");
}

TEST(Reader, DoubleByteCharacterIsNeverSplitBetweenChunks)
{
    // 1023 ASCII bytes, then 가 whose lead byte would end chunk one.
    const std::string text = std::string(1023, 'a') + "\xb0\xa1" + "tail\n\nnext";
    const auto chunks = Chunks(text);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], std::string(1023, 'a'));
    EXPECT_EQ(chunks[1], "\xb0\xa1" "tail\n\n");
}

TEST(Reader, ChunkIsDecodedUpToItsFirstZeroByte)
{
    const std::string text = std::string("ab\0cd\n\nnext", 11);
    EXPECT_EQ(Joined(text), "ab");
}

TEST(Reader, TextExactlyOneChunkLongEndsAfterOneEmptyRead)
{
    const std::string text(1024, 'x');
    const auto chunks = Chunks(text);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[1], "");
}

TEST(Reader, StoppingCallbackStopsTheRead)
{
    MemorySource data(Scrambled(std::string(5000, 'x')));
    int calls = 0;
    EXPECT_FALSE(ReadEntryText(data, 0, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

// Bounded reads: what they give is what the unbounded read gives, up to
// where they stopped, and no more than the limit is read from the file.
TEST(Reader, BoundedEntryTextStopsAtTheLimitAndSaysSo)
{
    std::string hangul = "a"; // the first chunk ends in a lead byte and gives it back
    while (hangul.size() < 5000)
        hangul += "\xb0\xa1";
    struct Case {
        const char* name;
        std::string text;
        std::uint64_t limit;
        std::size_t length; // of the bounded text
        bool cut;
    } cases[] = {
        {"end mark within the limit", "head\nbody\n\nnext\n" + std::string(5000, 'x'), 2048, 11, false},
        {"no end mark, past the limit", std::string(5000, 'x'), 2048, 2048, true},
        {"limit not a whole number of chunks", std::string(5000, 'x'), 3000, 2048, true},
        {"file ends where the limit does", std::string(2048, 'x'), 2048, 2048, false},
        {"file ends before the limit", std::string(2000, 'x'), 2048, 2000, false},
        {"limit below one chunk", std::string(100, 'x'), 1000, 0, true},
        {"zero bytes count as read", std::string(10000, '\0'), 4096, 0, true},
        {"a byte given back", hangul, 3 * ENTRY_CHUNK, 3 * ENTRY_CHUNK - 1, true},
        {"no limit", std::string(300000, 'x'), NO_READ_LIMIT, 300000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource data(Scrambled(c.text));
        const std::string whole = ReadEntryTextBytes(data, 0);
        data.reads = 0;
        bool cut = !c.cut;
        const std::string bounded = ReadEntryTextBytes(data, 0, c.limit, &cut);
        EXPECT_EQ(bounded.size(), c.length);
        EXPECT_EQ(cut, c.cut);
        EXPECT_EQ(bounded, whole.substr(0, bounded.size()));
        EXPECT_LE(std::uint64_t(data.reads) * ENTRY_CHUNK, c.limit);
    }
}

TEST(Reader, BoundedEntryTextIsAPrefixOfTheWholeOnRandomTexts)
{
    std::mt19937 random(11);
    const char alphabet[] = {'a', '\n', '\r', ' ', '\xb0', '\xa1', '\x81', 'A'};
    for (int round = 0; round < 300; ++round) {
        std::string text(random() % 6000, 'a');
        for (char& c : text)
            c = alphabet[random() % sizeof alphabet];
        const auto offset = static_cast<std::uint32_t>(text.empty() ? 0 : random() % text.size());
        const std::uint64_t limit = random() % 7000;
        MemorySource data(Scrambled(text));
        const std::string whole = ReadEntryTextBytes(data, offset);
        data.reads = 0;
        bool cut = false;
        const std::string bounded = ReadEntryTextBytes(data, offset, limit, &cut);
        ASSERT_EQ(bounded, whole.substr(0, bounded.size())) << round;
        // Without zero bytes, a text is cut exactly when something is missing.
        ASSERT_EQ(cut, bounded.size() < whole.size()) << round;
        ASSERT_LE(std::uint64_t(data.reads) * ENTRY_CHUNK, limit) << round;
    }
}

TEST(Reader, BoundedReadOfACallbackThatStopsIsNoCut)
{
    MemorySource data(Scrambled(std::string(5000, 'x')));
    bool cut = true;
    EXPECT_FALSE(ReadEntryText(data, 0, [](std::string_view) { return false; }, 2048, &cut));
    EXPECT_FALSE(cut);
}

// A source whose reads stop short after a number of bytes, as on a read error.
class ShortSource : public MemorySource {
public:
    ShortSource(std::string bytes, std::uint64_t readable) : MemorySource(std::move(bytes)), m_left(readable) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_left));
        const std::uint32_t got = MemorySource::Read(buffer, n);
        m_left -= got;
        return got;
    }

private:
    std::uint64_t m_left;
};

TEST(IndexFit, CountsRecordsPastTheDataAndAPartialRecord)
{
    // Enough records for several blocks, with bad ones on both sides of the
    // first block's end.
    const std::uint32_t perBlock = INDEX_CHECK_BLOCK / INDEX_RECORD_SIZE;
    std::vector<std::uint32_t> many(3 * perBlock + 5, 7);
    many[perBlock - 1] = 100;
    many[perBlock] = 0xFFFFFFFFu;
    many.back() = 99;
    std::string manyIndex;
    for (const std::uint32_t o : many)
        manyIndex += IndexOf({o});
    struct Case {
        const char* name;
        std::string index;
        std::uint64_t dataLength;
        std::uint64_t pastEnd;
        std::int64_t first;
        std::uint32_t firstOffset;
        bool fits;
    } cases[] = {
        {"sound", IndexOf({0, 5, 99}), 100, 0, -1, 0, true},
        {"empty index", "", 100, 0, -1, 0, true},
        {"empty index and data", "", 0, 0, -1, 0, true},
        {"offset at the end", IndexOf({0, 100, 5}), 100, 1, 1, 100, false},
        {"offsets past the end", IndexOf({0, 5, 0x80000000u, 200}), 100, 2, 2, 0x80000000u, false},
        {"empty data", IndexOf({0, 0}), 0, 2, 0, 0, false},
        {"partial record", IndexOf({0, 5}) + "\x01\x02\x03", 100, 0, -1, 0, false},
        {"partial record only", "\x01", 100, 0, -1, 0, false},
        {"several blocks", manyIndex, 100, 2, perBlock - 1, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource index(c.index);
        const IndexFit fit = CheckIndexFit(index, c.dataLength);
        EXPECT_EQ(fit.indexLength, c.index.size());
        EXPECT_EQ(fit.dataLength, c.dataLength);
        EXPECT_EQ(fit.pastEnd, c.pastEnd);
        EXPECT_EQ(fit.firstPastEnd, c.first);
        EXPECT_EQ(fit.firstPastEndOffset, c.firstOffset);
        EXPECT_EQ(fit.Fits(), c.fits);
        EXPECT_FALSE(fit.readFailed);
        // Read in large blocks, not a record at a time.
        EXPECT_LE(std::uint64_t(index.reads), c.index.size() / INDEX_CHECK_BLOCK + 1);
    }
}

TEST(IndexFit, AnIndexThatCannotBeReadToItsEndSaysSo)
{
    const std::string index = IndexOf({0, 1, 500, 2, 3, 600});
    for (const std::uint64_t readable : {0, 7, 8, 12, 23}) {
        SCOPED_TRACE(readable);
        ShortSource source(index, readable);
        const IndexFit fit = CheckIndexFit(source, 100);
        EXPECT_TRUE(fit.readFailed);
        EXPECT_EQ(fit.pastEnd, readable >= 12 ? 1u : 0u); // only the records read count
    }
}

class FindHeadwordTest : public ::testing::Test {
protected:
    // apple, banana, cherry, date, fig, stored in text order
    // "fig, cherry, apple, date, banana" to show the index decides.
    void SetUp() override
    {
        const std::string text = "fig\n1\n\ncherry\n2\n\napple\n3\n\ndate\n4\n\nbanana\n5\n";
        auto at = [&](const char* w) { return static_cast<std::uint32_t>(text.find(std::string(w) + "\n")); };
        data = MemorySource(Scrambled(text));
        index = MemorySource(IndexOf({at("apple"), at("banana"), at("cherry"), at("date"), at("fig")}));
    }
    std::int64_t Find(const std::string& word) { return FindHeadword(index, data, word, &reads); }

    MemorySource data, index;
    int reads = 0;
};

TEST_F(FindHeadwordTest, PresentAndAbsentWords)
{
    struct Case {
        const char* word;
        std::int64_t entry;
    } cases[] = {
        {"apple", 0}, {"banana", 1}, {"cherry", 2}, {"date", 3}, {"fig", 4},
        {"CHERRY", 2}, {"Fig", 4},
        {"cat", 1}, {"dog", 3}, {"aardvark", 0}, {"zebra", 5}, {"", 0},
        {"apple ", 1}, // a trailing blank counts: it sorts after apple
    };
    const int bound = 2 + static_cast<int>(std::ceil(std::log2(5.0)));
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.word), c.entry) << c.word;
        EXPECT_LE(reads, bound) << c.word;
    }
}

TEST(FindHeadword, EmptyAndDamagedIndexes)
{
    MemorySource data(Scrambled("a\n\nb\n"));
    MemorySource empty;
    EXPECT_EQ(FindHeadword(empty, data, "a"), 0);
    MemorySource oneByte("\x01");
    EXPECT_EQ(FindHeadword(oneByte, data, "a"), 0);
    MemorySource pastEnd(IndexOf({1000, 2000, 3000}));
    const std::int64_t r = FindHeadword(pastEnd, data, "b");
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 3);
}

// A source whose bytes from badFrom on cannot be read: a read that reaches
// them stops short there, as on a failing disk. What a read returns depends
// only on where it is made, so the searches must agree over it too.
class FailingSource : public MemorySource {
public:
    FailingSource(std::string bytes, std::uint64_t badFrom) : MemorySource(std::move(bytes)), m_badFrom(badFrom) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        if (count > longReadLimit)
            count = longReadLimit; // an error that only a long read meets
        if (m_pos >= m_badFrom) {
            ++reads;
            return 0;
        }
        const auto allowed = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_badFrom - m_pos));
        const std::uint32_t got = MemorySource::Read(buffer, allowed);
        m_pos += got;
        return got;
    }
    bool Seek(std::uint64_t position) override
    {
        m_pos = position;
        return MemorySource::Seek(position);
    }
    bool SeekRelative(std::int64_t delta) override
    {
        m_pos += delta;
        return MemorySource::SeekRelative(delta);
    }
    void Recover() { m_badFrom = ~0ull; }
    std::uint32_t longReadLimit = ~0u;

private:
    std::uint64_t m_badFrom;
    std::uint64_t m_pos = 0;
};

// A random dictionary: keys of letters (either case), Hangul syllables,
// blanks and a rare long line; entry texts short or long; stored in the
// data file sorted or shuffled, the index always in headword order.
struct RandomDictionary {
    std::string text;
    std::vector<std::uint32_t> offsets; // in headword order
    std::vector<std::string> keys;      // the same order

    RandomDictionary(std::size_t n, std::uint32_t seed, bool shuffled, std::size_t bodyBytes)
    {
        std::mt19937 rng(seed);
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < n; ++i) {
            std::string line;
            const int chars = 1 + static_cast<int>(rng() % 6);
            for (int c = 0; c < chars; ++c) {
                switch (rng() % 4) {
                case 0: line += static_cast<char>('a' + rng() % 4); break;
                case 1: line += static_cast<char>('A' + rng() % 4); break;
                default:
                    line += static_cast<char>(0xB0 + rng() % 3);
                    line += static_cast<char>(0xA1 + rng() % 3);
                }
            }
            if (rng() % 8 == 0)
                line += " \t"; // not part of the key
            if (rng() % 50 == 0)
                line += std::string(300, 'z'); // cut by the 256-byte read
            lines.push_back(line);
        }
        std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
            return CompareHeadwordKeys(TrimHeadwordKey(a), TrimHeadwordKey(b)) < 0;
        });
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        if (shuffled)
            std::shuffle(order.begin(), order.end(), rng);
        offsets.resize(n);
        for (const std::size_t k : order) {
            offsets[k] = static_cast<std::uint32_t>(text.size());
            text += lines[k] + (rng() % 2 ? "\r\n" : "\n") + std::string(bodyBytes, 'b') + "\n\n";
        }
        for (const std::string& line : lines)
            keys.emplace_back(TrimHeadwordKey(std::string_view(line).substr(0, HEADWORD_READ)));
    }

    // Every key, and words beside them: before the first, after the last,
    // between neighbours, prefixes, and words of bytes no key holds.
    std::vector<std::string> Words(std::uint32_t seed) const
    {
        std::mt19937 rng(seed);
        std::vector<std::string> words{"", "\x01", "\xFE\xFE\xFE", "zzzz", "A", "\xB0"};
        for (const std::string& key : keys) {
            words.push_back(key);
            words.push_back(key + "a");
            words.push_back(key.substr(0, key.size() / 2));
            std::string upper = key;
            for (char& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            words.push_back(upper);
            if (rng() % 4 == 0)
                words.push_back(key + " ");
        }
        return words;
    }
};

// The cached search against the plain one: the same entry for every word,
// while the cache fills and once it is full, never more index reads than the
// bound, and far fewer once it is warm.
void ExpectSameSearches(IReadSeek& index, IReadSeek& data, const std::vector<std::string>& words,
                        HeadwordSearchCache& cache, const std::string& what, bool soundIndex, int gain = 4)
{
    const std::int64_t n = ReadEntryCount(index);
    const int bound = 2 + static_cast<int>(std::log2(std::max<double>(n, 1)));
    long plainReads = 0, warmReads = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::string& w : words) {
            int plain = -1, cached = -1;
            const std::int64_t expected = FindHeadword(index, data, w, &plain);
            const std::int64_t got = FindHeadword(index, data, w, &cached, &cache);
            ASSERT_EQ(got, expected) << what << " pass " << pass << " word " << w;
            if (soundIndex) {
                EXPECT_LE(cached, bound) << what << " word " << w;
            }
            EXPECT_LE(cached, plain + 1) << what << " word " << w; // the block read may come short
            if (pass == 1) {
                plainReads += plain;
                warmReads += cached;
            }
        }
    }
    EXPECT_LE(cache.GetBytes(), HeadwordSearchCache::MAX_BYTES) << what;
    if (n >= 100 && soundIndex) {
        EXPECT_LT(warmReads * gain, plainReads) << what;
    }
}

TEST(FindHeadwordCache, AgreesWithThePlainSearchOnRandomDictionaries)
{
    const struct {
        std::size_t entries;
        bool shuffled;
        std::size_t bodyBytes;
    } cases[] = {
        {1, false, 3},    {2, false, 3},     {3, true, 3},     {5, false, 3},   {63, false, 3},
        {64, true, 3},    {65, false, 3},    {200, false, 40}, {200, true, 40}, {1000, false, 4000},
        {3000, false, 5}, {3000, true, 200},
    };
    std::uint32_t seed = 1;
    for (const auto& c : cases) {
        const RandomDictionary dic(c.entries, seed++, c.shuffled, c.bodyBytes);
        MemorySource data(Scrambled(dic.text)), index(IndexOf(dic.offsets));
        HeadwordSearchCache cache;
        const std::string what = std::to_string(c.entries) + (c.shuffled ? " shuffled" : " sorted") + " body " +
                                 std::to_string(c.bodyBytes);
        ExpectSameSearches(index, data, dic.Words(seed), cache, what, true);
        // The entries found are right, not only the same.
        for (std::size_t k = 0; k < dic.keys.size(); ++k) {
            const std::int64_t found = FindHeadword(index, data, dic.keys[k], nullptr, &cache);
            ASSERT_LT(found, static_cast<std::int64_t>(dic.keys.size())) << what;
            EXPECT_EQ(CompareHeadwordKeys(dic.keys[static_cast<std::size_t>(found)], dic.keys[k]), 0) << what;
        }
        EXPECT_EQ(FindHeadword(index, data, "\xFE\xFE", nullptr, &cache), static_cast<std::int64_t>(c.entries));
    }
}

// The search that stops at the first equal key it meets, over the keys in
// memory: what the probe of a place must be.
std::int64_t StoppingSearch(const std::vector<std::string>& keys, const std::string& word)
{
    const auto n = static_cast<std::int64_t>(keys.size());
    std::int64_t lo = 0, hi = n, mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        if (mid >= n)
            break;
        const int order = CompareHeadwordKeys(word, keys[static_cast<std::size_t>(mid)]);
        if (order == 0)
            break;
        if (order < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return mid;
}

TEST(FindFirstHeadword, FindsWhereEqualKeysBeginOnRandomDictionaries)
{
    // Few distinct characters make many equal keys (case folded too).
    std::uint32_t seed = 40;
    for (const std::size_t n : {0u, 1u, 2u, 7u, 64u, 500u, 3000u}) {
        const RandomDictionary dic(n, seed++, true, 5);
        MemorySource data(Scrambled(dic.text)), index(IndexOf(dic.offsets));
        std::vector<std::string> words = dic.Words(seed);
        words.insert(words.end(), {"", "\xFE\xFE", "a", "\xb0\xa1"});
        HeadwordSearchCache cache;
        const int bound = 2 + static_cast<int>(std::log2(std::max<double>(static_cast<double>(n), 1)));
        for (const std::string& word : words) {
            const auto first = std::partition_point(dic.keys.begin(), dic.keys.end(), [&](const std::string& key) {
                return CompareHeadwordKeys(key, word) < 0;
            });
            const std::int64_t expected = first - dic.keys.begin();
            EXPECT_EQ(FindFirstHeadword(index, data, word), expected) << n << " " << word;
            // One search gives both places, with a cache or without.
            int reads = 0;
            const HeadwordPlace plain = FindHeadwordPlace(index, data, word, &reads);
            const HeadwordPlace cached = FindHeadwordPlace(index, data, word, nullptr, &cache);
            EXPECT_EQ(plain.first, expected) << n << " " << word;
            EXPECT_EQ(cached.first, expected) << n << " " << word;
            EXPECT_EQ(plain.probe, StoppingSearch(dic.keys, word)) << n << " " << word;
            EXPECT_EQ(cached.probe, plain.probe) << n << " " << word;
            EXPECT_LE(reads, bound) << n << " " << word;
        }
    }
    MemorySource data(Scrambled("a\n\n"));
    ShortSource failing(IndexOf({0, 0, 0, 0}), 6);
    EXPECT_EQ(FindFirstHeadword(failing, data, "b"), -1);
}

TEST(FindHeadwordCache, AgreesOnEmptyDamagedAndFailingFiles)
{
    const RandomDictionary dic(500, 99, true, 30);
    const std::vector<std::string> words = dic.Words(7);
    std::mt19937 rng(5);
    std::vector<std::uint32_t> wild; // offsets anywhere, past the end, and at the very top
    for (int i = 0; i < 300; ++i)
        wild.push_back(i % 10 == 0 ? 0xFFFFFFFFu - static_cast<std::uint32_t>(rng() % 300)
                                   : static_cast<std::uint32_t>(rng() % (dic.text.size() + 2000)));
    std::vector<std::uint32_t> nearEnd = dic.offsets; // the last entries' windows pass the end
    for (std::uint32_t& o : nearEnd)
        o = static_cast<std::uint32_t>(dic.text.size()) - 1 - o % 400;
    std::sort(nearEnd.begin(), nearEnd.end());
    const struct {
        const char* what;
        std::string index;
        std::uint64_t indexBadFrom, dataBadFrom;
    } cases[] = {
        {"empty index", "", ~0ull, ~0ull},
        {"one byte", "\x01", ~0ull, ~0ull},
        {"partial last record", IndexOf(dic.offsets) + "\x01\x02", ~0ull, ~0ull},
        {"wild offsets", IndexOf(wild), ~0ull, ~0ull},
        {"windows past the end", IndexOf(nearEnd), ~0ull, ~0ull},
        {"index fails from record 301", IndexOf(dic.offsets), 301 * 4 + 2, ~0ull},
        {"index fails from record 3", IndexOf(dic.offsets), 3 * 4, ~0ull},
        {"data fails halfway", IndexOf(dic.offsets), ~0ull, dic.text.size() / 2},
        {"data fails at once", IndexOf(dic.offsets), ~0ull, 0},
    };
    for (const auto& c : cases) {
        FailingSource data(Scrambled(dic.text), c.dataBadFrom), index(c.index, c.indexBadFrom);
        HeadwordSearchCache cache;
        ExpectSameSearches(index, data, words, cache, c.what, false);
        // The disk recovers: nothing read short while it failed is kept.
        data.Recover();
        index.Recover();
        ExpectSameSearches(index, data, words, cache, std::string(c.what) + ", recovered", false);
    }
    // Errors that only the long reads of the cached search meet.
    for (const std::uint32_t limit : {0u, 4u, 300u, 1000u}) {
        FailingSource data(Scrambled(dic.text), ~0ull), index(IndexOf(dic.offsets), ~0ull);
        data.longReadLimit = index.longReadLimit = std::max<std::uint32_t>(limit, HEADWORD_READ);
        if (limit == 4u)
            index.longReadLimit = 4; // the records of the last probes one by one
        HeadwordSearchCache cache;
        ExpectSameSearches(index, data, words, cache, "long reads cut at " + std::to_string(limit), false);
    }
}

TEST(FindHeadwordCache, FollowsAnotherIndexAndStaysWithinItsBound)
{
    // Long keys fill the cache's room long before its levels.
    const RandomDictionary small(300, 3, false, 3);
    std::string text;
    std::vector<std::uint32_t> offsets;
    std::vector<std::string> words;
    for (int i = 0; i < 20000; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "%07d", i);
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
        text += std::string(key) + std::string(240, 'k') + "\nbody\n\n";
        words.push_back(std::string(key) + std::string(240, 'k'));
        words.push_back(key);
    }
    MemorySource bigData(Scrambled(text)), bigIndex(IndexOf(offsets));
    MemorySource smallData(Scrambled(small.text)), smallIndex(IndexOf(small.offsets));
    // One cache over two dictionaries in turn: the one of another length
    // replaces what the other left.
    HeadwordSearchCache cache;
    ExpectSameSearches(smallIndex, smallData, small.Words(1), cache, "small", true);
    ExpectSameSearches(bigIndex, bigData, words, cache, "long keys", true, 1);
    EXPECT_GT(cache.GetBytes(), HeadwordSearchCache::MAX_BYTES / 2);
    ExpectSameSearches(smallIndex, smallData, small.Words(2), cache, "small again", true);
    EXPECT_LT(cache.GetBytes(), 64 * 1024u);
    cache.Clear();
    EXPECT_EQ(cache.GetBytes(), 0u);
}

TEST(Reader, HeadwordsReadTogetherAreTheHeadwordsReadAlone)
{
    const RandomDictionary dic(400, 11, false, 20);
    const RandomDictionary far(40, 12, false, 9000); // no two in one read
    std::vector<std::uint32_t> mixed = {0, 1, 2, 0xFFFFFFFFu, 5, 3};
    for (std::size_t i = 0; i < 30; ++i)
        mixed.push_back(static_cast<std::uint32_t>(dic.text.size() - i * 7));
    const struct {
        const char* what;
        const RandomDictionary& dic;
        std::vector<std::uint32_t> offsets;
        std::uint64_t badFrom;
        int maxReads;
    } cases[] = {
        {"a window of entries", dic, {dic.offsets.begin() + 100, dic.offsets.begin() + 120}, ~0ull, 1},
        {"the last entries", dic, {dic.offsets.end() - 20, dic.offsets.end()}, ~0ull, 1},
        {"far apart", far, {far.offsets.begin(), far.offsets.begin() + 20}, ~0ull, 20},
        {"mixed, past the end", dic, mixed, ~0ull, 40},
        {"a failing disk", dic, {dic.offsets.begin() + 100, dic.offsets.begin() + 140}, dic.offsets[120] + 10, 40},
        {"none", dic, {}, ~0ull, 0},
    };
    for (const auto& c : cases) {
        FailingSource data(Scrambled(c.dic.text), c.badFrom);
        data.reads = 0;
        const std::vector<std::string> together = ReadHeadwordsBytes(data, c.offsets);
        EXPECT_LE(data.reads, c.maxReads) << c.what;
        ASSERT_EQ(together.size(), c.offsets.size()) << c.what;
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(together[i], ReadHeadwordBytes(data, c.offsets[i])) << c.what << " " << i;
    }
}

} // namespace

namespace {

// Entries first .. first + count - 1 as a list shows them, read one by one.
std::vector<std::string> WindowReadAlone(IReadSeek& index, IReadSeek& data, std::int64_t first, int count)
{
    std::vector<std::string> lines;
    std::uint32_t offset = 0;
    for (std::int64_t k = first; k < first + count && ReadEntryOffset(index, k, offset); ++k)
        lines.push_back(ReadHeadwordBytes(data, offset));
    return lines;
}

} // namespace

// The window shown from a search's result takes what the search read; it is
// the same window as read alone, with fewer reads, and only once.
TEST(Reader, WindowAfterASearchIsTheWindowReadAlone)
{
    const RandomDictionary sorted(3000, 31, false, 30), shuffled(3000, 32, true, 30), small(40, 33, true, 5);
    const struct {
        const char* what;
        const RandomDictionary& dic;
        int lines;
        std::uint64_t dataBadFrom;
    } cases[] = {
        {"sorted", sorted, 20, ~0ull},
        {"shuffled", shuffled, 20, ~0ull},
        {"shuffled, a tall list", shuffled, 128, ~0ull},
        {"shuffled, a list taller than the block", shuffled, 300, ~0ull},
        {"fewer entries than lines", small, 50, ~0ull},
        {"data failing halfway while searching", shuffled, 20, shuffled.text.size() / 2},
    };
    for (const auto& c : cases) {
        FailingSource data(Scrambled(c.dic.text), c.dataBadFrom);
        MemorySource index(IndexOf(c.dic.offsets));
        const std::vector<std::string> words = c.dic.Words(5);
        HeadwordSearchCache cache;
        long alone = 0, after = 0, indexAfter = 0, indexAlone = 0;
        for (std::size_t w = 0; w < words.size(); w += 3) {
            const std::int64_t found = FindHeadword(index, data, words[w], nullptr, &cache);
            data.Recover(); // what came short while it failed is not shown
            data.reads = index.reads = 0;
            const std::vector<std::string> window = ReadWindowHeadwordsBytes(index, data, found, c.lines, &cache);
            after += data.reads;
            indexAfter += index.reads;
            data.reads = index.reads = 0;
            // The search's reads went with the first window.
            ASSERT_EQ(ReadWindowHeadwordsBytes(index, data, found, c.lines, &cache), window) << c.what;
            alone += data.reads;
            indexAlone += index.reads;
            ASSERT_EQ(window, WindowReadAlone(index, data, found, c.lines)) << c.what << " word " << words[w];
            data = FailingSource(Scrambled(c.dic.text), c.dataBadFrom);
        }
        // Sorted, a window's headwords are one read either way.
        if (&c.dic == &sorted) {
            EXPECT_LE(after, alone) << c.what;
        } else {
            EXPECT_LT(after, alone) << c.what;
        }
        // A search that meets an equal key early reads no block.
        if (c.lines <= 128) {
            EXPECT_LT(indexAfter, indexAlone) << c.what;
        }
    }
    // Nothing to show.
    MemorySource data(Scrambled(small.text)), index(IndexOf(small.offsets));
    HeadwordSearchCache cache;
    EXPECT_TRUE(ReadWindowHeadwordsBytes(index, data, 40, 20, &cache).empty());
    EXPECT_TRUE(ReadWindowHeadwordsBytes(index, data, -1, 20).empty());
    EXPECT_TRUE(ReadWindowHeadwordsBytes(index, data, 0, 0).empty());
    EXPECT_TRUE(ReadWindowHeadwordsBytes(index, data, std::numeric_limits<std::int64_t>::max() / 2, 20).empty());
}

// A window taller than the search's block reads its records again; where the
// index changed meanwhile (rewritten in place, same size), a record that
// points elsewhere now shows its own headword, not the one the search read
// for that entry.
TEST(Reader, WindowReadAfterTheIndexChangedShowsTheIndexAsItIsNow)
{
    const RandomDictionary dic(3000, 34, true, 30);
    MemorySource data(Scrambled(dic.text)), before(IndexOf(dic.offsets));
    std::vector<std::uint32_t> moved(dic.offsets);
    std::rotate(moved.begin(), moved.begin() + 1, moved.end());
    MemorySource after(IndexOf(moved));
    const std::int64_t count = static_cast<std::int64_t>(dic.offsets.size());
    constexpr int LINES = 300;
    int windows = 0;
    const std::vector<std::string> words = dic.Words(5);
    for (std::size_t w = 0; w < words.size(); w += 7) {
        const std::string& word = words[w];
        HeadwordSearchCache cache;
        const std::int64_t found = FindHeadword(before, data, word, nullptr, &cache);
        if (found + 2 * LINES > count)
            continue; // a block that reaches the end stands in for the records
        ++windows;
        ASSERT_EQ(ReadWindowHeadwordsBytes(after, data, found, LINES, &cache), WindowReadAlone(after, data, found, LINES))
            << word;
    }
    EXPECT_GT(windows, 0);
}
