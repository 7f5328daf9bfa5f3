/*
 * Checks line reading and writing of little-endian UTF-16 through buffers of a given size, on real
 * files. The same cases run at several sizes, tiny and odd ones included, so that code units, line
 * ends and long lines fall across buffer edges. The written bytes are compared as a whole, and a
 * device without space shows that errors are reported and stay.
 */
#include "platform/archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/viewer/settings/initext.h"
#include "tests/support/tempdir.h"

namespace {

std::vector<std::u16string> ReadLines(const std::string& path, std::size_t bufferSize)
{
    platform::File file;
    EXPECT_TRUE(file.Open(path));
    platform::LineReader reader(file, bufferSize);
    std::vector<std::u16string> lines;
    std::u16string line;
    while (reader.ReadLine(line)) {
        lines.push_back(line);
        if (lines.size() > 1000)
            break; // a reader that never ends
    }
    // After the cap of 1000 lines this call also fails the test for a reader that goes on
    // returning lines.
    EXPECT_FALSE(reader.ReadLine(line)); // the end stays the end
    return lines;
}

struct LineCase {
    const char* name;
    std::string bytes;
    std::vector<std::u16string> lines;
};

TEST(LineReader, SplitsLinesAtEveryBufferSize)
{
    // 10000 bytes, more than the largest buffer below, so the line spans several fills at every
    // size.
    const std::u16string longLine(5000, u'\xAC00');
    // Strings with a NUL inside need an explicit length, or they would end there. In the case of
    // the LF high byte, 0A 01 is the single unit U+010A, so a search for the byte 0A alone would
    // split it.
    const LineCase cases[] = {
        {"empty file", "", {}},
        {"one line with LF", Utf16Bytes(u"abc\n"), {u"abc"}},
        {"last line without end", Utf16Bytes(u"abc\ndef"), {u"abc", u"def"}},
        {"CR LF", Utf16Bytes(u"abc\r\ndef\r\n"), {u"abc", u"def"}},
        {"empty lines", Utf16Bytes(u"\n\r\n\n"), {u"", u"", u""}},
        {"lone CR stays", Utf16Bytes(u"a\rb\r\r\n"), {u"a\rb\r"}},
        {"odd trailing byte ignored", Utf16Bytes(u"ab\ncd") + "x", {u"ab", u"cd"}},
        {"only an odd byte", "x", {}},
        {"NUL and surrogates kept", Utf16Bytes(std::u16string(u"a\0b\xD800\n\xDC00", 6)),
         {std::u16string(u"a\0b\xD800", 4), u"\xDC00"}},
        {"LF high byte is not LF", std::string("\x0A\x01\x0A\x00", 4), {u"\x010A"}},
        {"long line", Utf16Bytes(longLine + u"\nz"), {longLine, u"z"}},
    };
    // Size 2 holds one code unit; the odd sizes cannot hold a whole number of units.
    for (const std::size_t size : {2, 3, 4, 5, 7, 4096}) {
        for (const LineCase& c : cases) {
            TempDir dir;
            SCOPED_TRACE(std::string(c.name) + ", buffer " + std::to_string(size));
            EXPECT_EQ(ReadLines(dir.Write("t", c.bytes), size), c.lines);
        }
    }
}

TEST(LineWriter, WritesLittleEndianCodeUnits)
{
    const std::u16string text = std::u16string(u"[COMMON]\n\xD55C\0\xD800", 12) + std::u16string(3000, u'\x1234');
    for (const std::size_t size : {2, 3, 4096}) {
        TempDir dir;
        const std::string path = dir.File("out");
        platform::File file;
        ASSERT_TRUE(file.Create(path));
        platform::LineWriter writer(file, size);
        // The cut falls inside the header, after "[COMM": two writes must join without a gap.
        EXPECT_TRUE(writer.Write(text.substr(0, 5)));
        EXPECT_TRUE(writer.Write(text.substr(5)));
        EXPECT_TRUE(writer.Close());
        // Close hands everything to the disk, the file still open.
        EXPECT_EQ(ReadFileBytes(path), Utf16Bytes(text)) << "buffer " << size;
        EXPECT_TRUE(file.Close());
    }
}

TEST(LineWriter, ReportsAFullDevice)
{
    platform::File file;
    ASSERT_TRUE(file.Create("/dev/full"));
    platform::LineWriter writer(file);
    bool ok = true;
    // A buffered write may succeed before the device refuses anything, so the error may come from
    // a later Write or only from Close.
    for (int i = 0; i < 100 && ok; ++i)
        ok = writer.Write(std::u16string(1000, u'x'));
    // Close stands first so that it runs even when ok is already false.
    ok = writer.Close() && ok;
    EXPECT_FALSE(ok);
    EXPECT_FALSE(writer.Write(u"more")); // stays failed
}

} // namespace
