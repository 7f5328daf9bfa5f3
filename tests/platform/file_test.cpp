#include <gtest/gtest.h>

#include "file.h"
#include "tempdir.h"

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
    EXPECT_FALSE(file.Write("x", 1));      // opened for reading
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

} // namespace
