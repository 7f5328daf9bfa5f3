// Every loop of the reading rules ends, on files that no converter writes:
// records that all point at the last byte, a data file without LF, an index
// of one byte, entry numbers far out of range. Real files, read through the
// platform's File, with a count of the reads and a time bound.
#include <chrono>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <limits>
#include <string>

#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "platform/file.h"
#include "common/reader.h"
#include "tests/support/tempdir.h"

namespace {

// Counts the reads of a File, so that a bound can be checked.
class CountingFile : public IReadSeek {
public:
    explicit CountingFile(const std::string& path) { EXPECT_TRUE(m_file.Open(path)) << path; }
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        ++reads;
        return m_file.Read(buffer, count);
    }
    bool Seek(std::uint64_t position) override { return m_file.Seek(position); }
    bool SeekRelative(std::int64_t delta) override { return m_file.SeekRelative(delta); }
    std::uint64_t GetLength() override { return m_file.GetLength(); }
    long reads = 0;

private:
    platform::File m_file;
};

// Runs body on a thread; a body that does not return in time ends the test
// program, since a hung thread cannot be stopped.
template <typename Body>
void WithinSeconds(int seconds, Body body)
{
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        ADD_FAILURE() << "did not return within " << seconds << " s";
        std::fflush(nullptr);
        std::_Exit(1);
    }
    done.get();
}

struct Case {
    const char* name;
    std::string text;  // unscrambled
    std::string index; // as stored
    std::string word;
};

TEST(ReadingBounds, EveryLoopEndsOnDamagedFiles)
{
    std::string noLf; // 300 KB without LF, every chunk ending in half a character
    while (noLf.size() < 300000)
        noLf += "a\xb0\xa1\xb0\xa1\xb0";
    const std::string hangul = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i)
            s += "\xb0\xa1";
        return s;
    }();
    const Case cases[] = {
        {"all records at the last byte", "apple\nfruit\n\nbanana\n", IndexOf({20}, 5000), "banana"},
        {"records past the end", "ab\n\ncd\n", IndexOf({7, 8, 0xFFFFFFFFu, 0x80000000u}), "cd"},
        {"data without LF", noLf, IndexOf({0, 1, 2, 3, 150000}), "a"},
        {"one double-byte character after another", hangul, IndexOf({0, 1, 199999}), "\xb0\xa1"},
        {"index of one byte", "apple\n", "\x01", "apple"},
        {"index of three records and a partial one", "a\n\nb\n\nc\n", IndexOf({0, 3, 6}) + "\x01\x02", "b"},
        {"empty data, full index", "", IndexOf({0, 1, 2}, 1000), "x"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dataPath = dir.Write("d.sdd", Scrambled(c.text));
        const std::string indexPath = dir.Write("d.sdx", c.index);
        WithinSeconds(20, [&] {
            CountingFile data(dataPath), index(indexPath);
            const std::int64_t count = ReadEntryCount(index);
            EXPECT_EQ(count, static_cast<std::int64_t>(c.index.size() / 4));

            index.reads = data.reads = 0;
            int probes = 0;
            const std::int64_t found = FindHeadword(index, data, c.word, &probes);
            EXPECT_GE(found, 0);
            EXPECT_LE(found, count);
            EXPECT_LE(probes, 40);
            EXPECT_LE(data.reads, probes);

            for (std::int64_t k = 0; k < count && k < 50; ++k) {
                std::uint32_t offset = 0;
                ASSERT_TRUE(ReadEntryOffset(index, k, offset));
                EXPECT_LE(ReadHeadwordBytes(data, offset).size(), HEADWORD_READ);
                data.reads = 0;
                const std::string text = ReadEntryTextBytes(data, offset);
                const std::uint64_t rest = offset < c.text.size() ? c.text.size() - offset : 0;
                EXPECT_LE(text.size(), rest);
                EXPECT_LE(data.reads, static_cast<long>(rest / (ENTRY_CHUNK - 1) + 2)) << "offset " << offset;
            }
            std::uint32_t offset = 0;
            EXPECT_FALSE(ReadEntryOffset(index, count, offset));
        });
    }
}

TEST(ReadingBounds, EntryNumbersFarOutOfRangeReadNoRecord)
{
    // 4 * k of a huge k wraps around to a small position; no record may come
    // back for it, nor for a negative k.
    TempDir dir;
    platform::File index;
    ASSERT_TRUE(index.Open(dir.Write("d.sdx", IndexOf({11, 22, 33}))));
    const std::int64_t huge[] = {-1,
                                 3,
                                 std::numeric_limits<std::int64_t>::min(),
                                 std::int64_t(1) << 62,
                                 (std::int64_t(1) << 62) + 1,
                                 std::numeric_limits<std::int64_t>::max() / 4 + 1,
                                 std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t k : huge) {
        std::uint32_t offset = 0;
        EXPECT_FALSE(ReadEntryOffset(index, k, offset)) << k << " gave " << offset;
    }
    std::uint32_t offset = 0;
    ASSERT_TRUE(ReadEntryOffset(index, 2, offset));
    EXPECT_EQ(offset, 33u);
}

} // namespace
