// The order prefix that the sort compares in place of keys agrees with
// CompareHeadwordKeys, and the sort built on it gives the index order.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

#include "common/dictformat.h"
#include "platform/file.h"
#include "tests/support/tempdir.h"
#include "converter/wordentry.h"

namespace {

int Sign(long long v) { return (v > 0) - (v < 0); }

int PrefixOrder(const std::string& a, const std::string& b)
{
    const std::uint64_t pa = HeadwordOrderPrefix(a), pb = HeadwordOrderPrefix(b);
    return pa < pb ? -1 : pa > pb ? 1 : 0;
}

// Where the prefixes differ they decide as the keys do; equal prefixes with
// a zero lowest byte stand for equal keys.
void ExpectPrefixAgrees(const std::string& a, const std::string& b)
{
    const int keys = Sign(CompareHeadwordKeys(a, b));
    const int prefixes = PrefixOrder(a, b);
    if (prefixes != 0) {
        EXPECT_EQ(prefixes, keys) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    } else if ((HeadwordOrderPrefix(a) & 0xFF) == 0) {
        EXPECT_EQ(keys, 0) << testing::PrintToString(a) << " vs " << testing::PrintToString(b);
    }
}

// Bytes that matter to the order: zero, folded and small letters, the
// signs between the letter rows, high single bytes, lead bytes with real
// and false trail bytes.
std::string RandomKey(std::mt19937& random, std::size_t maxLength)
{
    static const std::string pieces[] = {
        std::string(1, '\0'), "A", "a", "Z", "z", "[", "_", "`", "{", " ", "0", "\x7f",
        "\x80", "\xff", "\x81", "\xfe", "\xb0\xa1", "\xb0\xa2", "\xb1\xa1", "\xb0\x41",
        "\xb0\x61", "\xb0\x5a", "\x81\x41", "\xfe\xfe", "\xca\xa1", "\xb0\x30", "\xb0\n",
        std::string("\xb0\0", 2), "\xa3\xc1", "\xa3\xe1",
    };
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    std::string key;
    for (std::size_t n = length(random); n > 0; --n)
        key += pieces[piece(random)];
    return key;
}

TEST(OrderPrefix, Cases)
{
    const std::string cases[][2] = {
        {"apple", "APPLE"}, {"abc", "abd"}, {"ab", "abc"}, {"", "a"}, {"", ""},
        {"abcdefgh", "abcdefghi"},          // differ after the prefix
        {"abcdefgX", "abcdefgy"},           // differ in its last byte, folded
        {std::string("ab\0c", 4), "ab"},    // a zero byte ends the key
        {std::string("ab\0c", 4), "abc"},
        {"Z", "\xb0\xa1"}, {"\xff", "\x81\x41"}, {"\x80", "\x7f"}, {"\x80", "\xff"},
        {"\xb0", "\xb0\xa1"},               // a stray lead byte at the end
        {"\xb0\x30", "\xb0\xa1"},           // a lead byte before no trail byte
        {"\xb0\x30", "\xb0"},
        {"\xb0\x41", "\xb0\x61"},           // trail bytes never fold
        {"\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1", "\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1"},
        {"\xb0\xa1\xb0\xa1\xb0\xa1\xb0", "\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa2"},
        {"abc\xb0\xa1", "abc\xff"}, {"abcdefg\xff", "abcdefg\xb0\xa1"},
    };
    for (const auto& c : cases) {
        ExpectPrefixAgrees(c[0], c[1]);
        ExpectPrefixAgrees(c[1], c[0]);
    }
    // Keys that fit whole and compare equal have one prefix.
    EXPECT_EQ(HeadwordOrderPrefix("Apple"), HeadwordOrderPrefix("aPPLE"));
    EXPECT_EQ(HeadwordOrderPrefix(std::string("ab\0x", 4)), HeadwordOrderPrefix("ab"));
    EXPECT_EQ(HeadwordOrderPrefix(""), 0u);
    EXPECT_NE(HeadwordOrderPrefix("abcdefgh") & 0xFF, 0u);
}

TEST(OrderPrefix, AgreesWithTheKeyOrderOnRandomPairs)
{
    std::mt19937 random(2024);
    for (int i = 0; i < 200000; ++i) {
        const std::string a = RandomKey(random, 9);
        std::string b = RandomKey(random, 9);
        if (i % 3 == 0)
            b = a.substr(0, std::min(a.size(), b.size())) + b; // a shared beginning
        ExpectPrefixAgrees(a, b);
        ExpectPrefixAgrees(b, a);
        if (HasFailure())
            return;
    }
}

// The key of a headword line is the line up to the end of its last
// character, walked one by one, that is not a whitespace byte.
TEST(OrderPrefix, TrimmedKeyEndsAfterTheLastCharacterThatIsNoSpace)
{
    std::mt19937 random(13);
    static const char spaces[] = {' ', '\t', '\r', '\n', '\v', '\f'};
    for (int i = 0; i < 100000; ++i) {
        std::string line = RandomKey(random, 6);
        for (int n = static_cast<int>(random() % 4); n > 0; --n)
            line += spaces[random() % std::size(spaces)];
        if (random() % 2)
            line += RandomKey(random, 2) + "\r\n";
        std::size_t keyEnd = 0;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t length = CharLength(line, at);
            if (length == 2 || !IsTextSpace(static_cast<std::uint8_t>(line[at])))
                keyEnd = at + length;
            at += length;
        }
        ASSERT_EQ(TrimHeadwordKey(line), std::string_view(line).substr(0, keyEnd)) << testing::PrintToString(line);
    }
}

// The index that WriteIndex writes, against a stable sort by the full
// comparison: the same keys in an order that agrees entry by entry.
void ExpectIndexOrder(const std::vector<std::string>& keys)
{
    WordList list;
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_NE(list.Add(keys[i], static_cast<std::uint32_t>(i)), nullptr);
    TempDir dir;
    {
        platform::File index;
        ASSERT_TRUE(index.Create(dir.File("a.sdx")));
        ASSERT_TRUE(WriteIndex(index, list));
        ASSERT_TRUE(index.Close());
    }
    const std::string bytes = ReadFileBytes(dir.File("a.sdx"));
    ASSERT_EQ(bytes.size(), keys.size() * 4);

    std::vector<std::uint32_t> offsets(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        offsets[i] = ReadIndexRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()) + 4 * i);
    std::vector<std::uint32_t> expected(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        expected[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(expected.begin(), expected.end(), [&](std::uint32_t a, std::uint32_t b) {
        return CompareHeadwordKeys(keys[a], keys[b]) < 0;
    });
    for (std::size_t i = 0; i < keys.size(); ++i) {
        ASSERT_LT(offsets[i], keys.size()) << i;
        ASSERT_EQ(CompareHeadwordKeys(keys[offsets[i]], keys[expected[i]]), 0)
            << "record " << i << ": " << testing::PrintToString(keys[offsets[i]]) << " in place of "
            << testing::PrintToString(keys[expected[i]]);
    }
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t i = 0; i < keys.size(); ++i)
        ASSERT_EQ(offsets[i], i) << "every entry once";
}

TEST(OrderPrefix, IndexOrderOfRandomKeys)
{
    std::mt19937 random(7);
    std::vector<std::string> keys;
    for (int i = 0; i < 100000; ++i)
        keys.push_back(RandomKey(random, 6));
    ExpectIndexOrder(keys);
}

TEST(OrderPrefix, IndexOrderOfKeysThatShareLongBeginnings)
{
    // Runs of keys whose prefixes are all equal, so that the order is left
    // to the keys themselves, mixed with keys that are equal outright.
    std::mt19937 random(11);
    const std::string beginnings[] = {"international", "INTERNATIONAL", "\xb0\xa1\xb0\xa1\xb0\xa1\xb0\xa1",
                                      "abcdefg", "\xb0\xa1\xb0\xa1\xb0\xa1\xb0"};
    std::vector<std::string> keys;
    for (int i = 0; i < 30000; ++i) {
        const std::string& beginning = beginnings[random() % std::size(beginnings)];
        keys.push_back(beginning + RandomKey(random, 3));
        if (i % 5 == 0)
            keys.push_back(keys.back());
    }
    ExpectIndexOrder(keys);
    ExpectIndexOrder({});
    ExpectIndexOrder({"b", "a"});
}

std::string IndexBytes(const std::vector<std::string>& keys)
{
    WordList list;
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_NE(list.Add(keys[i], static_cast<std::uint32_t>(i)), nullptr);
    TempDir dir;
    {
        platform::File index;
        EXPECT_TRUE(index.Create(dir.File("a.sdx")));
        EXPECT_TRUE(WriteIndex(index, list));
        EXPECT_TRUE(index.Close());
    }
    return ReadFileBytes(dir.File("a.sdx"));
}

// Equal keys are left in no order the comparison defines, but the sort on
// several threads leaves them as the sort on one does: the index of a text
// does not depend on the cores it was converted on.
TEST(OrderPrefix, IndexOfEqualKeysIsTheSameOnOneCoreAsOnAll)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    std::mt19937 random(5);
    std::vector<std::string> keys;
    for (int i = 0; i < 200000; ++i) {
        // Short keys, so most have equals; now and then a long shared
        // beginning, so that runs of equal prefixes are left to the keys.
        std::string key = i % 16 == 0 ? "Internationally" : "";
        keys.push_back(key + RandomKey(random, 2));
    }
    const std::string many = IndexBytes(keys);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::string single = IndexBytes(keys);
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    ASSERT_EQ(many.size(), keys.size() * 4);
    EXPECT_TRUE(many == single) << "the index on all cores differs from the one on one core";
}

} // namespace
