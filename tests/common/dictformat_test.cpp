#include <gtest/gtest.h>

#include "common/dictformat.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(DictFormat, ScrambleTwiceGivesTheBytesBack)
{
    std::string bytes = "\x00\x0a\xb0\xa1 abc\xff";
    const std::string original = bytes;
    ScrambleBuffer(bytes.data(), bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[i]), static_cast<std::uint8_t>(original[i]) ^ DATA_MASK);
    ScrambleBuffer(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, original);
}

// Every length and start, so that each step of the wide loop and its tail
// meets every byte exactly once.
TEST(DictFormat, ScrambleReachesEveryByteOnce)
{
    std::string bytes(200, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37);
    for (std::size_t start = 0; start < 16; ++start) {
        for (std::size_t count = 0; count + start <= 150; ++count) {
            std::string scrambled = bytes;
            ScrambleBuffer(scrambled.data() + start, count);
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const bool inside = i >= start && i < start + count;
                ASSERT_EQ(static_cast<std::uint8_t>(scrambled[i]),
                          static_cast<std::uint8_t>(bytes[i]) ^ (inside ? DATA_MASK : 0))
                    << "start " << start << " count " << count << " byte " << i;
            }
        }
    }
}

TEST(DictFormat, TextSpaceIsExactlyTheSixWhitespaceBytes)
{
    for (int b = 0; b < 256; ++b) {
        const bool expected = b == 0x09 || b == 0x0A || b == 0x0B || b == 0x0C || b == 0x0D || b == 0x20;
        EXPECT_EQ(IsTextSpace(static_cast<std::uint8_t>(b)), expected) << b;
    }
}

TEST(DictFormat, HeadwordOrder)
{
    struct Case {
        std::string a, b;
        int sign;
    } cases[] = {
        {"apple", "Apple", 0},                 // ASCII letters fold
        {"APPLE", "apple", 0},
        {"abc", "abd", -1},
        {"ab", "abc", -1},                     // a prefix sorts first
        {"", "a", -1},
        {"", "", 0},
        {std::string("a\0x", 3), std::string("a\0y", 3), 0}, // a zero byte ends the key
        {std::string("a\0z", 3), "a", 0},
        {"Z", "\xb0\xa1", -1},                 // single bytes before double-byte characters
        {"\xb0\xa1", "\xb3\xaa", -1},          // 가 < 나
        {"\xca\xa1", "\xc7\xcf", 1},           // Hanja after Hangul
        {"\x81\x41", "\xb0\xa1", -1},          // additional syllables by code value
        {"\x81\x41", "\x81\x61", -1},          // trail bytes never fold
        {"  x", "a", -1},                      // leading spaces sort first
        {"_", "A", -1},                        // A folds to a (0x61), above '_' (0x5F)
        {"[", "a", -1},
        {"\xb0\xa1" "a", "\xb0\xa1" "B", -1},
        {"\xff", "\xb0\xa1", -1},              // 0xFF is no lead byte
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sign(CompareHeadwordKeys(c.a, c.b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(Sign(CompareHeadwordKeys(c.b, c.a)), -c.sign) << c.b << " vs " << c.a;
    }
}

TEST(DictFormat, HeadwordPrefixIsCharacterByCharacter)
{
    const struct {
        std::string key, prefix;
        bool starts;
    } cases[] = {
        {"apple", "app", true},
        {"Apple", "aPP", true},                   // folded as the order folds
        {"apple", "", true},
        {"app", "apple", false},
        {"\xb0\xa1\xb3\xaa", "\xb0\xa1", true}, // 가나 begins with 가
        {"\xb0\xa1", "\xb0", false},             // half a character is no prefix
        {"\x81\x41", "\x81\x61", false},         // trail bytes never fold
        {std::string("a\0b", 3), "ab", false},   // the key ends at its zero byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeadwordKeyStartsWith(c.key, c.prefix), c.starts) << c.key << " / " << c.prefix;
}

TEST(DictFormat, StrayLeadByteNeverSwallowsAControlByte)
{
    // A lead byte before the LF stays a character of its own.
    EXPECT_EQ(CharLength("\xb0\n", 0), 1u);
    EXPECT_EQ(CharLength("\xb0\xa1", 0), 2u);
    EXPECT_EQ(CharLength("\xb0", 0), 1u);
    EXPECT_EQ(TrimHeadwordKey("\xb0\n"), "\xb0");
    EXPECT_EQ(Sign(CompareHeadwordKeys(std::string("\xb0\0b", 3), "\xb0")), 0);
}

TEST(DictFormat, TrimHeadwordKeyRemovesTrailingWhitespaceOnly)
{
    struct Case {
        std::string line, key;
    } cases[] = {
        {"abc\n", "abc"},
        {"abc \t\r\n", "abc"},
        {"  abc\n", "  abc"},
        {"\xb0\xa1\r\n", "\xb0\xa1"},
        {"a b\n", "a b"},
        {" \t\r\n", ""},
        {"", ""},
        {"\xb0\xa1\x0b\x0c", "\xb0\xa1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrimHeadwordKey(c.line), c.key) << c.line;
}

TEST(DictFormat, IndexRecordsAreLittleEndian)
{
    std::uint8_t record[4];
    WriteIndexRecord(record, 0x12345678u);
    EXPECT_EQ(record[0], 0x78);
    EXPECT_EQ(record[1], 0x56);
    EXPECT_EQ(record[2], 0x34);
    EXPECT_EQ(record[3], 0x12);
    EXPECT_EQ(ReadIndexRecord(record), 0x12345678u);
    WriteIndexRecord(record, 0xFFFFFFFFu);
    EXPECT_EQ(ReadIndexRecord(record), 0xFFFFFFFFu);
}

TEST(DictFormat, DanglingLeadByteIsALeadWithoutItsTrail)
{
    const struct {
        std::string bytes;
        std::size_t dangling;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"\xb0", 1},
        {"a\xb0", 1},
        {"\xb0\xa1", 0},
        {"\xb0\xa1\xb0", 1},
        {"\xb0\xb0\xa1", 1}, // walked from the start: b0 b0 pair, a1 stands alone
        {"\x81\x41", 0},      // an additional syllable: its trail is an ASCII letter
        {"\x81\x41\x81", 1},
        {"\xb0\n", 0},        // a lead byte before a line end is a byte of its own
        {"\xff", 0},          // no lead byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(DanglingLeadByte(c.bytes), c.dangling) << ::testing::PrintToString(c.bytes);
}

} // namespace
