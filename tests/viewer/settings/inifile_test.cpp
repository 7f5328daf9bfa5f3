/*
 * Checks the settings file store from loading through lookup and change to saving, with real files
 * in temporary folders. Most tests load a text, perhaps change values, save, and compare the exact
 * UTF-16 bytes. Failures are provoked with the system's own means: FIFOs, devices, file size
 * limits in a child process, and a folder in the target's place. The last tests compare the
 * lookups with a plain search of the entry list and put a time limit on a large file.
 */
#include "viewer/settings/inifile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/viewer/settings/initext.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"
#include "platform/wstr.h"

namespace {

using Entries = std::vector<IniEntry>;

// Shows whether a save left a temporary file behind. The order of directory_iterator is
// unspecified, which does not matter here as the callers expect a single name.
std::vector<std::string> FilesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(item.path().filename().string());
    return names;
}

// Loads text, saves it to a fresh file and returns what was written.
std::u16string SaveOf(std::u16string_view text)
{
    TempDir dir;
    CIniFile ini = LoadText(dir, text);
    ini.SetPath(Wide(dir.File("out.ini")));
    EXPECT_EQ(ini.Save(), 0);
    const std::string bytes = ReadFileBytes(dir.File("out.ini"));
    std::u16string out;
    // Joins the low byte and the high byte of each unit: 00 AC gives 0xAC00. The casts to unsigned
    // char keep bytes from 0x80 up from being sign-extended into the other half.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                            static_cast<unsigned char>(bytes[i + 1]) << 8));
    return out;
}

struct LoadCase {
    const char* name;
    std::u16string text;
    Entries entries;
};

TEST(CIniFileLoad, ReadsLinesIntoEntries)
{
    // A line is trimmed as a whole before it is split, so only the outer blanks go: "\t k = v
    // \v\f" becomes "k = v" and then the key "k " and the value " v". Lines without a named
    // section, before the first header or after "[]", are dropped.
    const LoadCase cases[] = {
        {"header trimmed", u"  [S] \t\nk=v", {{u"S", u"k", u"v"}}},
        {"blanks inside brackets kept", u"[ S ]\nk=v", {{u" S ", u"k", u"v"}}},
        {"key line trimmed, inner blanks kept", u"[S]\n\t k = v \v\f", {{u"S", u"k ", u" v"}}},
        {"split at the first =", u"[S]\na=b=c", {{u"S", u"a", u"b=c"}}},
        {"no = gives an empty value", u"[S]\nword here", {{u"S", u"word here", u""}}},
        {"leading = gives the empty key", u"[S]\n=v", {{u"S", u"", u"v"}}},
        {"before the first header and after an empty one",
         u"x=1\n[]\ny=2\n[S]\nz=3", {{u"S", u"z", u"3"}}},
        {"a lone [ is a key", u"[S]\n[", {{u"S", u"[", u""}}},
        {"empty and blank lines skipped", u"\n[S]\n\n   \nk=v\n\n", {{u"S", u"k", u"v"}}},
        {"CR LF", u"[S]\r\nk=v\r\n[T]\r\nj=w", {{u"S", u"k", u"v"}, {u"T", u"j", u"w"}}},
        {"repeated key", u"[S]\nk=1\nk=2", {{u"S", u"k", u"1"}, {u"S", u"k", u"2"}}},
        {"byte-order mark skipped", u"\xFEFF[S]\nk=v", {{u"S", u"k", u"v"}}},
        {"Korean", u"[DIC0]\nDIC_NAME=영한사전", {{u"DIC0", u"DIC_NAME", u"영한사전"}}},
        {"only headers", u"[A]\n[B]\n", {}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_EQ(LoadText(dir, c.text).GetEntries(), c.entries);
    }
}

TEST(CIniFileLoad, AppendsOnEveryLoad)
{
    TempDir dir;
    CIniFile ini = LoadText(dir, u"[S]\nk=v\n");
    // Load does not clear the store, so a second load of the same file doubles each entry.
    EXPECT_EQ(ini.Load(), 0);
    EXPECT_EQ(ini.GetEntries(), (Entries{{u"S", u"k", u"v"}, {u"S", u"k", u"v"}}));
}

TEST(CIniFileLoad, LinesHaveNoLengthLimit)
{
    // 400000 bytes on one line; the save adds the line end that the input lacks.
    const std::u16string value(200000, u'\xAC00');
    EXPECT_EQ(SaveOf(u"[S]\nk=" + value), u"[S]\nk=" + value + u"\n");
}

TEST(CIniFileLoad, ReportsPathAndOpenFailures)
{
    TempDir dir;
    CIniFile ini;
    // A path that was never set has its own code. The failures below all give INI_ERR_OPEN,
    // whether the file is absent, unreadable or has no usable name, and none of them adds an
    // entry.
    EXPECT_EQ(ini.Load(), INI_ERR_NO_PATH);
    ini.SetPath(Wide(dir.File("missing.ini")));
    EXPECT_EQ(ini.Load(), INI_ERR_OPEN);
    ini.SetPath(Wide(dir.Path()));
    EXPECT_EQ(ini.Load(), INI_ERR_OPEN); // a folder
    ini.SetPath(u"/proc/self/mem"); // opens, then fails to read
    EXPECT_EQ(ini.Load(), INI_ERR_OPEN);
    ini.SetPath(u"bad\xD800name"); // no UTF-8 name for it
    EXPECT_EQ(ini.Load(), INI_ERR_OPEN);
    EXPECT_TRUE(ini.GetEntries().empty());
}

struct SaveCase {
    const char* name;
    std::u16string text;
    std::u16string saved;
};

TEST(CIniFileSave, WritesOneHeaderPerSectionInFirstOrder)
{
    // Sections are gathered by exact spelling, at the place where each first appeared: the third
    // header [a] joins the first, while [A] keeps a group of its own. Lookups, in contrast, ignore
    // letter case.
    const SaveCase cases[] = {
        {"scattered sections gathered", u"[A]\nx=1\n[B]\ny=2\n[A]\nz=3\n", u"[A]\nx=1\nz=3\n[B]\ny=2\n"},
        {"letter case makes another section", u"[a]\nk=1\n[A]\nk=2\n[a]\nj=3",
         u"[a]\nk=1\nj=3\n[A]\nk=2\n"},
        {"repeated key written twice", u"[S]\nk=1\nk=2\n", u"[S]\nk=1\nk=2\n"},
        {"second = kept", u"[S]\na=b=c", u"[S]\na=b=c\n"},
        {"no = gains one", u"[S]\nword", u"[S]\nword=\n"},
        {"trimmed, inner blanks kept", u" [ S ] \n  k =  v  \n", u"[ S ]\nk =  v\n"},
        {"CR LF becomes LF, no mark written", u"\xFEFF[S]\r\nk=v\r\n", u"[S]\nk=v\n"},
        {"NUL and lone surrogates kept", std::u16string(u"[S]\nk=a\0\xDC00", 9),
         std::u16string(u"[S]\nk=a\0\xDC00\n", 10)},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SaveOf(c.text), c.saved);
    }
}

// section is the label printed on a failure; sectionName is the name looked up.
struct LookupCase {
    const char* section;
    const char16_t* sectionName;
    const char16_t* key;
    std::u16string expected;
};

TEST(CIniFileGetValue, FirstMatchIgnoringLetterCase)
{
    TempDir dir;
    // List order decides, not the closer spelling: S and k give "first" from [s], although [S]
    // with the key k exists further down. The line "k =1" stores the key with its blank, so a
    // lookup of "k" in that section falls back to the default.
    const CIniFile ini = LoadText(dir, u"[COMMON]\nDIC_COUNT=2\n[ S ]\nk =1\n[s]\nk=first\nK=second\n"
                                       u"[S]\nk=third\n[가]\n나=다\n");
    const LookupCase cases[] = {
        {"stored case", u"COMMON", u"DIC_COUNT", u"2"},
        {"other case", u"common", u"dic_count", u"2"},
        {"mixed case", u"CoMmOn", u"Dic_Count", u"2"},
        {"first of sections differing in case", u"S", u"k", u"first"},
        {"first of a repeated key", u"s", u"K", u"first"},
        {"blanks in a section name count", u" S ", u"k ", u"1"},
        {"name without its blanks", u" S ", u"k", u"default"},
        {"Korean", u"가", u"나", u"다"},
        {"absent key", u"COMMON", u"DIC", u"default"},
        {"absent section", u"NONE", u"DIC_COUNT", u"default"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.section);
        EXPECT_EQ(ini.GetValue(c.sectionName, c.key, u"default"), c.expected);
    }
}

TEST(CIniFileSetValue, ReplacesInPlaceOrAppends)
{
    TempDir dir;
    CIniFile ini = LoadText(dir, u"[COMMON]\nDIC_COUNT=2\nX=1\n[FONT_INFO]\nFONT_SIZE=9\n");
    // The match ignores case, and only the value of the stored entry changes.
    EXPECT_TRUE(ini.SetValue(u"common", u"dic_count", u"5"));
    EXPECT_TRUE(ini.SetValue(u"New", u"Key", u"v"));
    // No such key exists, so an entry is appended with the section as spelled here. The save
    // groups by exact spelling and therefore writes a separate [common] after [New].
    EXPECT_TRUE(ini.SetValue(u"common", u"added", u"a"));
    EXPECT_EQ(ini.GetValue(u"COMMON", u"DIC_COUNT", u""), u"5");
    EXPECT_EQ(ini.Save(), 0);
    // The stored names keep their case; new entries join their section's group.
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")),
              Utf16Bytes(u"[COMMON]\nDIC_COUNT=5\nX=1\n[FONT_INFO]\nFONT_SIZE=9\n[New]\nKey=v\n"
                         u"[common]\nadded=a\n"));
}

TEST(CIniFileSave, EmptyStoreLeavesTheFileAlone)
{
    TempDir dir;
    const std::string before = Utf16Bytes(u"[A]\n[B]\nno header here");
    // Headers alone make no entries, so the store is empty although the load succeeded.
    CIniFile ini = LoadText(dir, u"[A]\n[B]\n");
    // Puts other bytes in the file after the load, so that a save that wrote or truncated anything
    // would show.
    dir.Write("sendalo.ini", before);
    EXPECT_EQ(ini.Save(), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")), before);

    CIniFile none;
    none.SetPath(Wide(dir.File("never.ini")));
    EXPECT_EQ(none.Save(), 0);
    EXPECT_EQ(none.Save(), 0);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"sendalo.ini"});
    CIniFile noPath;
    // An empty store succeeds before the path is looked at; with one entry the absent path becomes
    // an error.
    EXPECT_EQ(noPath.Save(), 0);
    EXPECT_TRUE(noPath.SetValue(u"S", u"k", u"v"));
    EXPECT_EQ(noPath.Save(), INI_ERR_NO_PATH);
}

TEST(CIniFileSave, MissingFileReadsDefaultsThenIsCreated)
{
    TempDir dir;
    CIniFile ini;
    ini.SetPath(Wide(dir.File("sendalo.ini")));
    // A failed load leaves the object usable: lookups give their defaults, and values can be set
    // and saved.
    EXPECT_EQ(ini.Load(), INI_ERR_OPEN);
    EXPECT_EQ(ini.GetValue(u"COMMON", u"DIC_COUNT", u"0"), u"0");
    EXPECT_TRUE(ini.SetValue(u"COMMON", u"DIC_COUNT", u"0"));
    // The 42 bytes expected below are 21 code units. Their literal is broken before the digit 0,
    // because \0 followed directly by 0 would be read as one octal escape.
    EXPECT_EQ(ini.Save(), 0);
    // 5B 00 43 00 ... as the format gives it: no mark, LF only.
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")),
              std::string("[\0C\0O\0M\0M\0O\0N\0]\0\n\0D\0I\0C\0_\0C\0O\0U\0N\0T\0=\0" "0\0\n\0", 42));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"sendalo.ini"});
}

TEST(CIniFileSave, KeepsPermissionsAndLinks)
{
    TempDir dir;
    CIniFile ini = LoadText(dir, u"[S]\nk=1\n", "real.ini");
    // A mode narrower than a new file usually gets, so a replacement created with default
    // permissions would be noticed.
    ASSERT_EQ(::chmod(dir.File("real.ini").c_str(), 0600), 0);
    // The link is relative and resolves in its own folder. A save that renamed its file onto the
    // link's path would replace the link and leave real.ini with the old value.
    ASSERT_EQ(::symlink("real.ini", dir.File("sendalo.ini").c_str()), 0);
    ini.SetPath(Wide(dir.File("sendalo.ini")));
    EXPECT_TRUE(ini.SetValue(u"S", u"k", u"2"));
    EXPECT_EQ(ini.Save(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("sendalo.ini")));
    EXPECT_EQ(ReadFileBytes(dir.File("real.ini")), Utf16Bytes(u"[S]\nk=2\n"));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("real.ini").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions with the set-ID and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Saves in a child process that may write at most limit bytes to any file;
// the result comes back as the exit status (0, or 1 + the code's distance
// below -1000).
int SaveWithFileLimit(CIniFile& ini, rlim_t limit)
{
    // The limit is set in a child because it holds for the whole process, and an ordinary process
    // cannot raise a lowered hard limit again.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // By default this signal would end the child at the limit; ignored, it lets the write fail
        // with an error that Save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        // An exit status holds only 8 bits, so the code is sent as a small number: INI_ERR_NO_PATH
        // as 1, the code below it as 2. _exit skips destructors and exit handlers, which would
        // otherwise act on the parent's folder and test state.
        const int result = ini.Save();
        ::_exit(result == 0 ? 0 : INI_ERR_NO_PATH - result + 1);
    }
    int status = 0;
    // 1 stands for a child that did not end normally; it is neither success nor a value the
    // decoding below can produce.
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return 1;
    const int code = WEXITSTATUS(status);
    return code == 0 ? 0 : INI_ERR_NO_PATH - (code - 1);
}

TEST(CIniFileSave, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const std::string before = Utf16Bytes(u"[COMMON]\nDIC_COUNT=1\n[DIC0]\nDIC_NAME=영한사전\n");
    // The store is loaded from an empty text and the old file written afterwards, so ini knows
    // none of the old entries.
    CIniFile ini = LoadText(dir, u"");
    dir.Write("sendalo.ini", before);
    ASSERT_TRUE(ini.SetValue(u"DIC0", u"DIC_NAME", std::u16string(100000, u'x')));

    // A complete save takes 200034 bytes, so each of these limits stops it, from the first byte to
    // about three quarters of the way.
    for (const rlim_t limit : {rlim_t(0), rlim_t(10), rlim_t(5000), rlim_t(150000)}) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(SaveWithFileLimit(ini, limit), INI_ERR_OPEN);
        EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")), before);
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"sendalo.ini"}); // no temporary left
    }
    // The same object saves once the limit is large enough. The size counts "[DIC0]\n" as 7 units,
    // "DIC_NAME=" as 9, then the value and the line end, at two bytes each.
    EXPECT_EQ(SaveWithFileLimit(ini, 300000), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("sendalo.ini")).size(), 2u * (7 + 9 + 100000 + 1));
}

TEST(CIniFileSave, FailedRenameRemovesTheTemporary)
{
    TempDir dir;
    // A folder with something in it cannot be replaced by renaming a file over it, so the save
    // fails at its last step.
    std::filesystem::create_directories(dir.File("sendalo.ini/inside"));
    CIniFile ini;
    ini.SetPath(Wide(dir.File("sendalo.ini")));
    ASSERT_TRUE(ini.SetValue(u"S", u"k", u"v"));
    EXPECT_EQ(ini.Save(), INI_ERR_OPEN);
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"sendalo.ini"});
    // Here the folder itself is absent, so there is no place for a temporary file either.
    ini.SetPath(Wide(dir.File("no/such/folder.ini")));
    EXPECT_EQ(ini.Save(), INI_ERR_OPEN);
}

struct LoadInfoCase {
    const char* name;
    std::string path;
    std::int32_t result;
    bool missing;
    std::size_t contentLines, entries;
};

// Nothing but a regular file is read: a FIFO without a writer or a device
// without an end must not hold the viewer up. What the load found tells a
// writer whether it may save over the file.
TEST(CIniFileLoad, OnlyARegularFileIsReadAndTheLoadSaysWhatItFound)
{
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
    // Read as UTF-16, these bytes pair up across the characters: the first unit is 0x435B, not a
    // bracket, and the line feed joins the D after it as 0x440A. The result is one line with no
    // header, hence one content line and no entry.
    dir.Write("utf8.ini", "[COMMON]\nDIC_COUNT=1\n");
    // Six lines, of which the empty one and the one of blanks do not count: four content lines,
    // two of them entries.
    dir.Write("good.ini", Utf16Bytes(u"[A]\nx=1\n\n  \n[B]\ny=2\n"));
    dir.Write("file", "");
    // A path below a plain file counts as missing, since nothing can exist there. A folder, a FIFO
    // or a device does exist, so missing stays false although the load fails.
    const LoadInfoCase cases[] = {
        {"missing", dir.File("missing.ini"), INI_ERR_OPEN, true, 0, 0},
        {"below a file", dir.File("file/sendalo.ini"), INI_ERR_OPEN, true, 0, 0},
        {"folder", dir.Path(), INI_ERR_OPEN, false, 0, 0},
        {"FIFO", dir.File("fifo.ini"), INI_ERR_OPEN, false, 0, 0},
        {"device without an end", "/dev/zero", INI_ERR_OPEN, false, 0, 0},
        {"UTF-8: one long line, no entry", dir.File("utf8.ini"), 0, false, 1, 0},
        {"UTF-16", dir.File("good.ini"), 0, false, 4, 2},
    };
    for (const LoadInfoCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::alarm(Scaled(20)); // a load that blocks ends the test here
        CIniFile ini;
        ini.SetPath(Wide(c.path));
        EXPECT_EQ(ini.Load(), c.result);
        ::alarm(0);
        const IniLoadInfo& info = ini.GetLoadInfo();
        EXPECT_EQ(info.bMissing, c.missing);
        // The error text is filled exactly when the load fails.
        EXPECT_EQ(info.strError.empty(), c.result == 0) << info.strError;
        EXPECT_EQ(info.nContentLines, c.contentLines);
        EXPECT_EQ(info.nEntries, c.entries);
        EXPECT_EQ(ini.GetEntries().size(), c.entries);
    }
    CIniFile fifo;
    fifo.SetPath(Wide(dir.File("fifo.ini")));
    fifo.Load();
    EXPECT_EQ(fifo.GetLoadInfo().strError, "not a regular file");
}

// The first entry of the list whose names match as _wcsicmp compares them.
std::u16string LinearLookup(const CIniFile& ini, std::u16string_view section, std::u16string_view key)
{
    // The plain reference for the lookups: the first match in list order wins. It reads the
    // entries alone and so does not depend on how GetValue searches.
    for (const IniEntry& e : ini.GetEntries()) {
        if (platform::_wcsicmp(e.strSection, section) == 0 && platform::_wcsicmp(e.strKey, key) == 0)
            return e.strValue;
    }
    return u"<none>";
}

// Names that differ in ASCII case (one entry) or in other letters' case
// (two entries), prefixes of each other, and the empty name.
const char16_t* const NAMES[] = {u"", u"a", u"A", u"ab", u"aB", u"Ab", u"\u00E4", u"\u00C4", u"DIC1", u"dic1",
                                 u"DIC10", u"\uAC00", u"a=", u"[a]"};

// Some names behave differently by route: the key "a=" written to a file splits at its first
// equals sign and loads as "a", while SetValue stores it as it is.
std::u16string RandomName(std::mt19937& rng)
{
    return NAMES[rng() % std::size(NAMES)];
}

TEST(CIniFileIndex, LookupsAgreeWithASearchOfTheWholeList)
{
    // A fixed seed, so a failing round can be run again.
    std::mt19937 rng(7);
    TempDir dir;
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // A file with repeated and case-varied names, then changes on top.
        std::u16string text;
        for (int i = 0, n = static_cast<int>(rng() % 30); i < n; ++i) {
            if (rng() % 4 == 0)
                text += u"[" + RandomName(rng) + u"]\n";
            // The running number makes each value distinct, so a lookup that picks the wrong one
            // of several matching entries is noticed.
            text += RandomName(rng) + u"=" + platform::Format(u"file%d", i) + u"\n";
        }
        CIniFile ini = LoadText(dir, text);
        for (int i = 0, n = static_cast<int>(rng() % 30); i < n; ++i)
            ASSERT_TRUE(ini.SetValue(RandomName(rng), RandomName(rng), platform::Format(u"set%d", i)));
        // A copy searches on its own.
        const CIniFile copy = ini;
        // Changes the original after the copy was made: the copy must keep searching its own
        // entries, and the new one must not appear in it.
        ASSERT_TRUE(ini.SetValue(u"only", u"original", u"x"));
        for (const char16_t* section : NAMES) {
            for (const char16_t* key : NAMES) {
                // The default equals what LinearLookup returns for no match, so absent pairs are
                // compared too.
                EXPECT_EQ(ini.GetValue(section, key, u"<none>"), LinearLookup(ini, section, key));
                EXPECT_EQ(copy.GetValue(section, key, u"<none>"), LinearLookup(copy, section, key));
            }
        }
        EXPECT_EQ(copy.GetValue(u"only", u"original", u"<none>"), u"<none>");
    }
}

// 100 000 sections: lookups do not walk the list and a save does not walk
// it once per section (either would take minutes here).
TEST(CIniFileIndex, ALargeFileIsSearchedAndSavedQuickly)
{
    TempDir dir;
    std::u16string text = u"[COMMON]\nDIC_COUNT=2147483647\n";
    // The section numbers run from 1000000 to 1099999, so the lookups of DIC0 to DIC1999 below all
    // miss, the case in which a walk would have to pass the whole list.
    for (int n = 0; n < 100000; ++n)
        text += platform::Format(u"[DIC%d]\nDIC_NAME=사전 %d\nDIC_PATH=/d\nDIC_INDEX=%d.sdx\nDIC_DATA=%d.sdd\n",
                                 n + 1000000, n, n, n);
    const auto start = std::chrono::steady_clock::now();
    CIniFile ini = LoadText(dir, text);
    // Four entries for each of the 100000 sections, plus DIC_COUNT.
    ASSERT_EQ(ini.GetEntries().size(), 400001u);
    for (int n = 0; n < 2000; ++n)
        ASSERT_EQ(ini.GetValue(platform::Format(u"DIC%d", n), u"DIC_NAME", u"none"), u"none");
    // The very last entry, asked for in another letter case.
    EXPECT_EQ(ini.GetValue(u"dic1099999", u"dic_data", u""), u"99999.sdd");
    ASSERT_TRUE(ini.SetValue(u"COMMON", u"DIC_COUNT", u"1"));
    ini.SetPath(Wide(dir.File("out.ini")));
    ASSERT_EQ(ini.Save(), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    // Each section appears once and the text is already in saved form, so the same single change
    // to the input gives the whole expected file.
    text.replace(text.find(u"2147483647"), 10, u"1");
    EXPECT_EQ(ReadFileBytes(dir.File("out.ini")), Utf16Bytes(text));
}

} // namespace
