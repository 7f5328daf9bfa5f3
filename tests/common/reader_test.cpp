#include <cmath>
#include <gtest/gtest.h>
#include <vector>

#include "dictformat.h"
#include "memsource.h"
#include "reader.h"

namespace {

std::vector<std::string> Chunks(const std::string& text, std::uint32_t offset = 0)
{
    MemorySource data(ScrambledCopy(text));
    std::vector<std::string> chunks;
    EXPECT_TRUE(ReadEntryText(data, offset, [&](std::string_view c) {
        chunks.emplace_back(c);
        return true;
    }));
    return chunks;
}

std::string Joined(const std::string& text, std::uint32_t offset = 0)
{
    MemorySource data(ScrambledCopy(text));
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
        MemorySource data(ScrambledCopy(c.text));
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
    MemorySource data(ScrambledCopy(std::string(5000, 'x')));
    int calls = 0;
    EXPECT_FALSE(ReadEntryText(data, 0, [&](std::string_view) { return ++calls < 2; }));
    EXPECT_EQ(calls, 2);
}

class FindHeadwordTest : public ::testing::Test {
protected:
    // apple, banana, cherry, date, fig, stored in text order
    // "fig, cherry, apple, date, banana" to show the index decides.
    void SetUp() override
    {
        const std::string text = "fig\n1\n\ncherry\n2\n\napple\n3\n\ndate\n4\n\nbanana\n5\n";
        auto at = [&](const char* w) { return static_cast<std::uint32_t>(text.find(std::string(w) + "\n")); };
        data = MemorySource(ScrambledCopy(text));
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
    MemorySource data(ScrambledCopy("a\n\nb\n"));
    MemorySource empty;
    EXPECT_EQ(FindHeadword(empty, data, "a"), 0);
    MemorySource oneByte("\x01");
    EXPECT_EQ(FindHeadword(oneByte, data, "a"), 0);
    MemorySource pastEnd(IndexOf({1000, 2000, 3000}));
    const std::int64_t r = FindHeadword(pastEnd, data, "b");
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 3);
}

} // namespace
