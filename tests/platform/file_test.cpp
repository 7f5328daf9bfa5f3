#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/file.h"
#include "tests/support/tempdir.h"

namespace {

using platform::File;

TEST(File, CreateEmptiesAnExistingFileAndWritesAreBuffered)
{
    TempDir dir;
    const std::string path = dir.Write("out.bin", "old content that must go");
    File file;
    ASSERT_TRUE(file.Create(path));
    EXPECT_EQ(ReadFileBytes(path), "");
    ASSERT_TRUE(file.Write("abc", 3));
    ASSERT_TRUE(file.Write("\0\n", 2));
    EXPECT_EQ(file.GetPosition(), 5u);      // counts bytes not yet flushed
    EXPECT_EQ(file.GetLength(), 5u);
    EXPECT_EQ(ReadFileBytes(path), "");    // still in our buffer
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFileBytes(path), std::string("abc\0\n", 5));
    EXPECT_TRUE(file.Close());             // harmless when not open
}

TEST(File, LargeWritesGoStraightThrough)
{
    TempDir dir;
    const std::string big(200 * 1024, 'x');
    File file;
    ASSERT_TRUE(file.Create(dir.File("big")));
    ASSERT_TRUE(file.Write("head", 4));
    ASSERT_TRUE(file.Write(big.data(), big.size()));
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(ReadFileBytes(dir.File("big")), "head" + big);
}

TEST(File, ReadSeekAndLength)
{
    TempDir dir;
    const std::string path = dir.Write("in", "0123456789");
    File file;
    ASSERT_TRUE(file.Open(path));
    EXPECT_EQ(file.GetLength(), 10u);
    char buf[16] = {};
    EXPECT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    ASSERT_TRUE(file.SeekRelative(-1));
    EXPECT_EQ(file.Read(buf, 2), 2u);
    EXPECT_EQ(std::string(buf, 2), "34");
    ASSERT_TRUE(file.Seek(8));
    EXPECT_EQ(file.Read(buf, 16), 2u);     // fewer only at the end
    ASSERT_TRUE(file.Seek(100));
    EXPECT_EQ(file.Read(buf, 16), 0u);
    ASSERT_TRUE(file.Seek(2));
    EXPECT_FALSE(file.SeekRelative(-3));   // before the start
    EXPECT_EQ(file.GetPosition(), 2u);
    EXPECT_EQ(file.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], '2');
    EXPECT_FALSE(file.Write("x", 1));      // opened for reading
}

// A read racing a cut may give zeros for the bytes cut: once the end is
// reached, a file shorter than what was read of it is a failed reading.
TEST(File, AFileCutShorterThanWhatWasReadFailsAtItsEnd)
{
    for (const std::size_t buffer : {std::size_t(0), std::size_t(4)}) {
        SCOPED_TRACE(buffer);
        TempDir dir;
        const std::string path = dir.Write("in", "0123456789");
        File file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.SetReadBuffer(buffer));
        file.CheckEndAgainstWhatWasRead();
        char buf[16] = {};
        ASSERT_EQ(file.Read(buf, 8), 8u);
        ASSERT_EQ(::truncate(path.c_str(), 5), 0);
        EXPECT_EQ(file.Read(buf, 8), 0u);
        EXPECT_TRUE(file.HasFailed());
        EXPECT_EQ(file.GetErrorText(), "the file got shorter while it was read");

        // Cut behind nothing read yet, or past its end, or for a reader
        // that reads here and there: the end as it stands.
        File other;
        ASSERT_TRUE(other.Open(path));
        other.CheckEndAgainstWhatWasRead();
        ASSERT_TRUE(other.Seek(100));
        EXPECT_EQ(other.Read(buf, 8), 0u);
        EXPECT_FALSE(other.HasFailed());
        ASSERT_TRUE(other.Seek(2));
        EXPECT_EQ(other.Read(buf, 8), 3u);
        EXPECT_FALSE(other.HasFailed());
        File anywhere;
        ASSERT_TRUE(anywhere.Open(path));
        ASSERT_EQ(anywhere.Read(buf, 5), 5u);
        ASSERT_EQ(::truncate(path.c_str(), 2), 0);
        EXPECT_EQ(anywhere.Read(buf, 8), 0u);
        EXPECT_FALSE(anywhere.HasFailed());
    }
}

TEST(File, APipeIsReadWhereItStands)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "0123456789", 10), 10);
    ::close(ends[1]);
    File file;
    ASSERT_TRUE(file.Open("/proc/self/fd/" + std::to_string(ends[0])));
    ::close(ends[0]);
    char buf[16] = {};
    ASSERT_EQ(file.Read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_FALSE(file.Seek(0));            // a pipe cannot go back
    ASSERT_TRUE(file.SetReadBuffer(3));
    EXPECT_EQ(file.Read(buf, 16), 6u);
    EXPECT_EQ(std::string(buf, 6), "456789");
}

TEST(File, FailuresAreReportedWithTheSystemReason)
{
    File file;
    EXPECT_FALSE(file.Open("/nonexistent/folder/file"));
    EXPECT_NE(file.GetErrorText().find("No such file"), std::string::npos);
    TempDir dir;
    EXPECT_FALSE(file.Open(dir.Path())); // a folder is no file

    File full;
    ASSERT_TRUE(full.Create("/dev/full"));
    EXPECT_TRUE(full.Write("abc", 3)); // buffered
    EXPECT_FALSE(full.Close());
    EXPECT_NE(full.GetErrorText().find("No space"), std::string::npos);
}

TEST(File, DestructorFlushes)
{
    TempDir dir;
    {
        File file;
        ASSERT_TRUE(file.Create(dir.File("x")));
        file.Write("kept", 4);
    }
    EXPECT_EQ(ReadFileBytes(dir.File("x")), "kept");
}

// Writes of every size, small ones into the buffer and large ones around
// it, arrive whole and in order, and the position counts each of them.
TEST(File, WritesOfEverySizeArriveInOrder)
{
    TempDir dir;
    std::mt19937 random(3);
    std::string expected;
    File file;
    ASSERT_TRUE(file.Create(dir.File("out")));
    const std::size_t sizes[] = {0, 1, 4, 65535, 65536, 65537, 200000};
    for (int step = 0; step < 2000; ++step) {
        const std::size_t count = step % 10 == 0 ? sizes[random() % std::size(sizes)] : random() % 300;
        std::string piece(count, '\0');
        for (char& c : piece)
            c = static_cast<char>(random());
        ASSERT_TRUE(file.Write(piece.data(), piece.size()));
        expected += piece;
        ASSERT_EQ(file.GetPosition(), expected.size());
    }
    ASSERT_TRUE(file.Close());
    EXPECT_TRUE(ReadFileBytes(dir.File("out")) == expected);
}

TEST(File, AfterAFailedWriteEveryWriteFails)
{
    File full;
    ASSERT_TRUE(full.Create("/dev/full"));
    const std::string line(100, 'x');
    bool failed = false;
    for (int i = 0; i < 2000 && !failed; ++i)
        failed = !full.Write(line.data(), line.size());
    ASSERT_TRUE(failed); // once the buffer had to go out
    EXPECT_TRUE(full.HasFailed());
    EXPECT_FALSE(full.Write("a", 1));
    EXPECT_FALSE(full.Write(line.data(), line.size()));
    EXPECT_FALSE(full.Flush());
    EXPECT_FALSE(full.Close());
}

// A buffered reader hands out the same bytes, counts and positions as a
// plain one, through any mix of reads and seeks.
TEST(File, ReadBufferGivesWhatPlainReadsGive)
{
    TempDir dir;
    std::mt19937 random(5);
    std::string bytes(300000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    const std::string path = dir.Write("in", bytes);

    for (const std::size_t size : {std::size_t(1), std::size_t(1000), std::size_t(64 * 1024)}) {
        File plain, buffered;
        ASSERT_TRUE(plain.Open(path));
        ASSERT_TRUE(buffered.Open(path));
        ASSERT_TRUE(buffered.SetReadBuffer(size));
        std::vector<char> a(70000), b(70000);
        for (int step = 0; step < 3000; ++step) {
            const int what = static_cast<int>(random() % 10);
            if (what < 6) {
                // Mostly small reads, now and then one larger than the buffer.
                const std::uint32_t count = random() % 8 == 0 ? random() % 70000 : random() % 5000;
                const std::uint32_t got = plain.Read(a.data(), count);
                ASSERT_EQ(buffered.Read(b.data(), count), got) << size << " step " << step;
                ASSERT_EQ(std::string(b.data(), got), std::string(a.data(), got)) << size << " step " << step;
            } else if (what < 8) {
                const std::uint64_t to = random() % (bytes.size() + 1000); // also past the end
                ASSERT_EQ(buffered.Seek(to), plain.Seek(to));
            } else if (what < 9) {
                const std::int64_t delta = static_cast<std::int64_t>(random() % 20000) - 12000;
                ASSERT_EQ(buffered.SeekRelative(delta), plain.SeekRelative(delta)) << delta;
            } else {
                // Off and on again: what was read ahead is given back.
                ASSERT_TRUE(buffered.SetReadBuffer(0));
                ASSERT_TRUE(buffered.SetReadBuffer(size));
            }
            ASSERT_EQ(buffered.GetPosition(), plain.GetPosition()) << size << " step " << step;
            ASSERT_EQ(buffered.HasFailed(), plain.HasFailed()) << size << " step " << step;
        }
        EXPECT_EQ(buffered.GetLength(), bytes.size());
    }
}

TEST(File, ReadBufferIsForOneOpenFileForReading)
{
    TempDir dir;
    const std::string path = dir.Write("in", "0123456789");
    File file;
    EXPECT_FALSE(file.SetReadBuffer(4096)); // nothing open
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.SetReadBuffer(4096));
    char buf[16] = {};
    ASSERT_EQ(file.Read(buf, 2), 2u);

    // The rest was read ahead: a change to the file after that is not seen
    // until a seek, while a plain reader sees it at once.
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(5) << "X";
    ASSERT_EQ(file.Read(buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), "23456789");
    ASSERT_TRUE(file.Seek(5));
    ASSERT_EQ(file.Read(buf, 1), 1u);
    EXPECT_EQ(buf[0], 'X');

    // A new open reads straight through again.
    ASSERT_TRUE(file.Open(path));
    ASSERT_EQ(file.Read(buf, 2), 2u);
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary).seekp(6) << "Y";
    ASSERT_EQ(file.Read(buf, 8), 8u);
    EXPECT_EQ(std::string(buf, 8), "234XY789");

    File out;
    ASSERT_TRUE(out.Create(dir.File("out")));
    EXPECT_FALSE(out.SetReadBuffer(4096));
}

} // namespace

namespace {

TEST(ReplacingFile, TakesThePlaceOfItsPathOnlyOnCommit)
{
    TempDir dir;
    const std::string path = dir.Write("dict.sdd", "old");
    platform::File file;
    ASSERT_TRUE(file.CreateReplacing(path));
    ASSERT_TRUE(file.Write("new bytes", 9));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(ReadFileBytes(path), "old"); // still the old file under its name
    EXPECT_EQ(file.GetPath(), path);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(path), "new bytes");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ReplacingFile, CloseWithoutCommitDiscardsTheNewBytes)
{
    TempDir dir;
    const std::string kept = dir.Write("kept.sdx", "old");
    {
        platform::File file;
        ASSERT_TRUE(file.CreateReplacing(kept));
        file.Write("half", 4);
    } // destroyed uncommitted
    platform::File fresh;
    ASSERT_TRUE(fresh.CreateReplacing(dir.File("fresh.sdx")));
    fresh.Write("x", 1);
    fresh.Close();
    EXPECT_EQ(ReadFileBytes(kept), "old");
    EXPECT_FALSE(std::filesystem::exists(dir.File("fresh.sdx")));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

TEST(ReplacingFile, KeepsModeAndLinksAndRefusesWhatCreateRefuses)
{
    TempDir dir;
    const std::string real = dir.Write("real.ini", "old");
    std::filesystem::permissions(real, std::filesystem::perms(0600));
    std::filesystem::create_symlink(real, dir.File("link.ini"));
    platform::File file;
    ASSERT_TRUE(file.CreateReplacing(dir.File("link.ini")));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit(true));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.ini")));
    EXPECT_EQ(ReadFileBytes(real), "new");
    EXPECT_EQ(std::filesystem::status(real).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));

    EXPECT_FALSE(file.CreateReplacing(dir.File("no/such/folder/x")));
    EXPECT_FALSE(file.CreateReplacing(dir.Path())); // a folder
    if (::geteuid() != 0) {
        std::filesystem::permissions(real, std::filesystem::perms(0400));
        EXPECT_FALSE(file.CreateReplacing(real));
    }
    // A device is written in place: its write error shows at once.
    ASSERT_TRUE(file.CreateReplacing("/dev/full"));
    file.Write("x", 1);
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

} // namespace
