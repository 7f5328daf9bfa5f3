// Random files of any bytes: loading never fails or hangs, and what a save
// writes loads back to the same entries and saves to the same bytes.
#include "viewer/settings/inifile.h"
#include "fuzz/save_order.h"
#include "viewer/settings/settingskeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/viewer/settings/initext.h"
#include "tests/support/tempdir.h"

namespace {

// Pieces that make lines of the format likely: brackets, equals signs,
// blanks, both line ends, a byte-order mark, NUL, lone surrogates.
const char16_t PIECES[] = {u'[', u']', u'=', u' ', u'\t', u'\r', u'\n', u'a', u'B', u'b',
                           u'\0', 0xFEFF, 0xD800, 0xDC00, 0x3000, 0xAC00, 0xFFFF, 0x0A0D};

std::u16string RandomPieces(std::mt19937& rng, std::size_t count)
{
    std::u16string text;
    for (std::size_t i = 0; i < count; ++i)
        text.push_back(PIECES[rng() % std::size(PIECES)]);
    return text;
}

// Plain noise, a soup of the pieces, or lines shaped like headers and keys
// with noise inside, so that most files hold entries.
std::string RandomFile(std::mt19937& rng)
{
    const std::size_t length = std::uniform_int_distribution<std::size_t>(0, 400)(rng);
    std::string bytes;
    const unsigned mode = rng() % 4;
    if (mode == 0) {
        for (std::size_t i = 0; i < length; ++i)
            bytes.push_back(static_cast<char>(rng() & 0xFF));
        return bytes;
    }
    std::u16string text;
    if (rng() % 3 == 0)
        text.push_back(0xFEFF);
    if (mode == 1) {
        text += RandomPieces(rng, length / 2);
    } else {
        const char16_t* const ends[] = {u"\n", u"\r\n", u"\r", u""};
        while (text.size() < length / 2) {
            const std::u16string blanks = RandomPieces(rng, rng() % 2);
            if (rng() % 3 == 0)
                text += blanks + u"[" + RandomPieces(rng, rng() % 4) + u"]" + blanks;
            else
                text += RandomPieces(rng, rng() % 5) + u"=" + RandomPieces(rng, rng() % 5);
            text += ends[rng() % std::size(ends)];
        }
    }
    bytes = Utf16Bytes(text);
    if (rng() % 5 == 0)
        bytes.push_back(static_cast<char>(rng() & 0xFF)); // odd length
    return bytes;
}

TEST(CIniFileFuzz, AnyBytesLoadAndSaveStably)
{
    std::mt19937 rng(20240611);
    TempDir dir;
    const std::u16string once = Wide(dir.File("once.ini")), twice = Wide(dir.File("twice.ini"));
    int withEntries = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string bytes = RandomFile(rng);
        SCOPED_TRACE(round);
        std::filesystem::remove(dir.File("once.ini"));
        std::filesystem::remove(dir.File("twice.ini"));

        CIniFile first;
        first.SetPath(Wide(dir.Write("input.ini", bytes)));
        ASSERT_EQ(first.Load(), 0);
        first.SetPath(once);
        ASSERT_EQ(first.Save(), 0);
        if (first.GetEntries().empty()) {
            EXPECT_FALSE(std::filesystem::exists(dir.File("once.ini")));
            continue;
        }
        ++withEntries;

        CIniFile second;
        second.SetPath(once);
        ASSERT_EQ(second.Load(), 0);
        ASSERT_EQ(second.GetEntries(), InSaveOrder(first.GetEntries()));
        second.SetPath(twice);
        ASSERT_EQ(second.Save(), 0);
        ASSERT_EQ(ReadFileBytes(dir.File("twice.ini")), ReadFileBytes(dir.File("once.ini")));
    }
    // The generator must reach the interesting part.
    EXPECT_GT(withEntries, 600);
}

// The check of values from outside (names, paths, faces) agrees with the
// file: what it accepts comes back from a save and a load unchanged, and
// what it refuses does not, save NUL, which the file keeps but a file name
// does not, and CR, which it keeps inside a line but other readers take
// for a line end.
TEST(CIniFileFuzz, ValuesTheCheckAcceptsAreThoseTheFileGivesBack)
{
    std::mt19937 rng(5150);
    TempDir dir;
    const std::u16string path = Wide(dir.File("value.ini"));
    int accepted = 0, refused = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::u16string value = RandomPieces(rng, rng() % 6);
        SCOPED_TRACE(round);
        CIniFile out;
        out.SetPath(path);
        ASSERT_TRUE(out.SetValue(u"DIC0", u"DIC_NAME", value));
        ASSERT_EQ(out.Save(), 0);
        CIniFile in;
        in.SetPath(path);
        ASSERT_EQ(in.Load(), 0);
        const bool back = in.GetEntries() == std::vector<IniEntry>{{u"DIC0", u"DIC_NAME", value}};
        const bool keeps = KeepsInSettingsFile(value);
        if (value.find_first_of(std::u16string_view(u"\0\r", 2)) != std::u16string::npos)
            EXPECT_FALSE(keeps);
        else
            EXPECT_EQ(keeps, back);
        ++(keeps ? accepted : refused);
    }
    EXPECT_GT(accepted, 300);
    EXPECT_GT(refused, 300);
}

} // namespace
