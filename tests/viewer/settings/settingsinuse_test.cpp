// The settings in use: changes made under the file's lock by several
// processes at once, a file that could not be read left alone, and changes
// whose save failed kept for the readers of this process.
#include "viewer/settings/settingsinuse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <pwd.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/viewer/settings/initext.h"
#include "platform/lockfile.h"
#include "viewer/settings/settingskeys.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"
#include "platform/wstr.h"

namespace {

// The order is whatever the directory iterator gives, so callers compare a single name or just the
// count. A leftover lock or temporary shows up as an extra entry.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    return names;
}

// A registration as the command line makes it: the next number, worked out
// from the file as it stands.
SettingsChange AddDictionary(const std::u16string& name)
{
    // The name is captured by value because the change runs after this function has returned. The
    // count is read inside the change, from the store it is handed: with DIC_COUNT=2 it writes
    // DIC2 and then DIC_COUNT=3. Reading it any earlier would let two processes take the same
    // number.
    return [name](CIniFile& ini) {
        const std::int32_t count = ReadDicCount(ini);
        // The count goes up only once the name has been accepted, so a refused name leaves no
        // counted section without one.
        return ini.SetValue(DicSectionName(count), DIC_NAME, name) &&
               ini.SetValue(COMMON, DIC_COUNT, platform::Format(u"%d", count + 1));
    };
}

// The change keeps the two pointers, not the text, so key and value must outlive it; string
// literals do.
SettingsChange Set(const char16_t* key, const char16_t* value)
{
    return [key, value](CIniFile& ini) { return ini.SetValue(u"S", key, value); };
}

// Reads as a reader in this process would, with unsaved changes that were kept laid over the file.
// The marker default tells a missing key from an empty value.
std::u16string InUse(const std::u16string& path, const char16_t* key)
{
    CIniFile ini;
    LoadSettingsInUse(ini, path);
    return ini.GetValue(u"S", key, u"<absent>");
}

TEST(ChangeSettings, ChangesMadeAtOnceByManyProcessesAllSurvive)
{
    TempDir dir;
    const std::u16string path = Wide(dir.File("sendalo.ini"));
    constexpr int COUNT = 20;
    // Nothing is ever written to this pipe. The children block reading it until every copy of the
    // write end is closed, and the end of file then releases them together.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < COUNT; ++i) {
        const pid_t pid = ::fork();
        // The child has to close its own copy of the write end, or its read would never see the
        // end of file. It leaves with _exit, so no destructor and no later test runs in the child.
        if (pid == 0) {
            ::close(go[1]);
            char c;
            (void)!::read(go[0], &c, 1); // all start together
            const SettingsResult result = ChangeSettings(path, AddDictionary(platform::Format(u"사전%d", i)));
            ::_exit(result.outcome == SettingsOutcome::Saved ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    ::close(go[0]);
    ::close(go[1]);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit status is all that a child reports: 0 stands for Saved. A child killed by a
        // signal fails the WIFEXITED half.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CIniFile ini;
    ini.SetPath(path);
    ASSERT_EQ(ini.Load(), 0);
    // Two children working from the same count would both write the same next number, and the
    // total would end below 20.
    ASSERT_EQ(ReadDicCount(ini), COUNT);
    std::set<std::u16string> names;
    for (int n = 0; n < COUNT; ++n)
        names.insert(ReadDicInfo(ini, n).strName);
    // The set folds duplicates together, so 20 entries mean that no child's section was
    // overwritten. An empty name would be a section that is counted but was never written.
    EXPECT_EQ(names.size(), static_cast<std::size_t>(COUNT));
    EXPECT_FALSE(names.contains(u""));
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"sendalo.ini"}) << "a lock or temporary was left";
}

// One path that must be refused: the label for the trace and the file's name in the test folder.
struct UnreadableCase {
    const char* name;
    std::string file;
};

// Saving over it would throw away what the file holds: the earlier
// dictionaries and the font.
TEST(ChangeSettings, NeverSavesOverAFileItCouldNotRead)
{
    TempDir dir;
    dir.Write("utf8.ini", "[COMMON]\nDIC_COUNT=1\n[DIC0]\nDIC_NAME=사전\n");
    dir.Write("headers.ini", Utf16Bytes(u"[COMMON]\n[FONT_INFO]\n"));
    dir.Write("stray.ini", Utf16Bytes(u"DIC_COUNT=1\n"));
    // Nobody opens the other end, so an ordinary blocking open for reading would wait here without
    // end.
    ASSERT_EQ(::mkfifo(dir.File("fifo.ini").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.File("folder.ini"));
    const UnreadableCase cases[] = {
        {"UTF-8", "utf8.ini"},
        {"headers only", "headers.ini"},
        {"lines before any header", "stray.ini"},
        {"FIFO", "fifo.ini"},
        {"folder", "folder.ini"},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.file);
        // Stays empty for the FIFO and the folder, which have no bytes to compare; the check after
        // the call is skipped for them.
        const std::string before = std::filesystem::is_regular_file(path) ? ReadFileBytes(path) : "";
        bool called = false;
        ::alarm(Scaled(20)); // a FIFO that blocks ends the test here
        // The assignment yields true, so the change would ask for a save if it were ever run. It
        // must not be run at all on a store that was not read.
        const SettingsResult result = ChangeSettings(Wide(path), [&](CIniFile&) { return called = true; });
        ::alarm(0);
        EXPECT_EQ(result.outcome, SettingsOutcome::Unreadable);
        EXPECT_FALSE(result.reason.empty());
        EXPECT_FALSE(called);
        if (!before.empty()) {
            EXPECT_EQ(ReadFileBytes(path), before);
        }
    }
    // Counts the five entries made above, so it has to come before blank.ini adds a sixth.
    EXPECT_EQ(FilesIn(dir.Path()).size(), std::size(cases)) << "a lock or temporary was left";

    // Blank lines and a byte-order mark are no content: nothing is lost.
    dir.Write("blank.ini", Utf16Bytes(u"\xFEFF\n  \r\n"));
    EXPECT_EQ(ChangeSettings(Wide(dir.File("blank.ini")), Set(u"k", u"v")).outcome, SettingsOutcome::Saved);
    // Neither the mark nor the blank lines are written back; the file holds just the new section.
    EXPECT_EQ(ReadFileBytes(dir.File("blank.ini")), Utf16Bytes(u"[S]\nk=v\n"));
}

TEST(ChangeSettings, MakesTheMissingFolderAndSavesNothingWhenDeclined)
{
    TempDir dir;
    const std::string folder = dir.File("config/sendalo");
    const std::u16string path = Wide(folder + "/sendalo.ini");
    // A change that returns false gives Declined, which is kept apart from a failed save, and no
    // file appears.
    EXPECT_EQ(ChangeSettings(path, [](CIniFile&) { return false; }).outcome, SettingsOutcome::Declined);
    EXPECT_FALSE(std::filesystem::exists(folder + "/sendalo.ini"));

    EXPECT_EQ(ChangeSettings(path, Set(u"k", u"v")).outcome, SettingsOutcome::Saved);
    EXPECT_EQ(ReadFileBytes(folder + "/sendalo.ini"), Utf16Bytes(u"[S]\nk=v\n"));
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // The mask leaves the permission bits alone: the folder is open to its owner and to nobody
    // else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ChangeSettings, AChangeNotSavedStaysInUseUntilASaveSucceeds)
{
    TempDir dir;
    // A file where the folder should be: the folder cannot be made.
    dir.Write("block", "");
    const std::u16string path = Wide(dir.File("block/sendalo.ini"));

    const SettingsResult failed = ChangeSettings(path, Set(u"a", u"1"), KeepUnsaved::Yes);
    EXPECT_EQ(failed.outcome, SettingsOutcome::NotSaved);
    // The reason has to name the path that stood in the way, so that a user can find it.
    EXPECT_NE(failed.reason.find(dir.File("block")), std::string::npos) << failed.reason;
    EXPECT_EQ(InUse(path, u"a"), u"1");
    // One that is not to be kept is gone with its failure.
    EXPECT_EQ(ChangeSettings(path, Set(u"b", u"2")).outcome, SettingsOutcome::NotSaved);
    EXPECT_EQ(InUse(path, u"b"), u"<absent>");
    // A later value for the same key replaces the kept one: a goes from 1 to 3.
    EXPECT_EQ(ChangeSettings(path, Set(u"a", u"3"), KeepUnsaved::Yes).outcome, SettingsOutcome::NotSaved);
    EXPECT_EQ(InUse(path, u"a"), u"3");
    // Other files know nothing of it.
    EXPECT_EQ(InUse(Wide(dir.File("other.ini")), u"a"), u"<absent>");

    std::filesystem::remove(dir.File("block"));
    // This change sets c alone, yet a=3 reaches the file too: the kept changes are applied before
    // the new one and saved along with it. The dropped b does not come back.
    EXPECT_EQ(ChangeSettings(path, Set(u"c", u"4"), KeepUnsaved::Yes).outcome, SettingsOutcome::Saved);
    EXPECT_EQ(ReadFileBytes(dir.File("block/sendalo.ini")), Utf16Bytes(u"[S]\na=3\nc=4\n"));
    // Saved, they are no longer laid over the file.
    dir.Write("block/sendalo.ini", Utf16Bytes(u"[S]\na=edited\n"));
    // If the kept changes were still in force after the save, a would read 3 and c would read 4.
    EXPECT_EQ(InUse(path, u"a"), u"edited");
    EXPECT_EQ(InUse(path, u"c"), u"<absent>");
}

TEST(ChangeSettings, WaitsForAnotherHolderOfTheLock)
{
    TempDir dir;
    const std::string file = dir.File("sendalo.ini");
    // The child uses this pipe to say when it has the lock; without it the parent might get there
    // first and never wait.
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        platform::LockFile lock;
        const char ok = lock.Acquire(platform::LockPathFor(file)) == platform::LockFile::Result::Acquired ? 'y' : 'n';
        (void)!::write(held[1], &ok, 1);
        // The child holds the lock for half a second and then ends without releasing it by hand,
        // so the waiting change must also get past a holder that has exited.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::_exit(0);
    }
    char ok = 0;
    // Blocks until the child has tried for the lock. An answer of n stops the test, since there
    // would be nothing to wait for.
    ASSERT_EQ(::read(held[0], &ok, 1), 1);
    ASSERT_EQ(ok, 'y');
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ChangeSettings(Wide(file), Set(u"k", u"v")).outcome, SettingsOutcome::Saved);
    // The clock starts only after the child's byte arrives, when part of the 500 ms may be gone.
    // The bound of 300 ms leaves 200 ms for that.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ::waitpid(pid, nullptr, 0);
    ::close(held[0]);
    ::close(held[1]);
    EXPECT_EQ(ReadFileBytes(file), Utf16Bytes(u"[S]\nk=v\n"));
}

} // namespace

namespace {

// The login name of uid as messages give it, else its number.
std::string NameOf(uid_t uid)
{
    const passwd* pw = ::getpwuid(uid);
    return pw ? std::string(pw->pw_name) : std::to_string(uid);
}

uid_t OwnerOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

} // namespace

// Run by root with another user's HOME (sudo without -H): the settings file,
// the .last file beside it and the folders of that user are never handed to
// root, nor is anything of root's made in them.
TEST(ChangeSettings, AnotherOwnersFileOrFolderIsRefusedNotTakenOver)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving files to another owner needs root";
    constexpr uid_t OTHER = 65534;     // nobody
    constexpr uid_t NAMELESS = 54321;  // a uid without an entry
    struct Case {
        const char* what;
        std::string file;      // under the test's folder
        std::string owned;     // made and given to owner
        uid_t owner;
        std::string reason;    // what the refusal says, after the folder
    };
    TempDir dir;
    const std::vector<Case> cases = {
        {"the settings file", "a/sendalo.ini", "a/sendalo.ini", OTHER, "the settings file belongs to " + NameOf(OTHER)},
        {"the .last file", "b/sendalo.ini.last", "b/sendalo.ini.last", OTHER,
         "the settings file belongs to " + NameOf(OTHER)},
        {"an owner without a name", "c/sendalo.ini", "c/sendalo.ini", NAMELESS,
         "the settings file belongs to " + NameOf(NAMELESS)},
        {"the folder of a new file", "d/sendalo.ini", "d", OTHER, "the folder " + dir.File("d") + " belongs to " + NameOf(OTHER)},
        {"a folder to be made in another's", "e/.config/sendalo/sendalo.ini", "e", OTHER,
         "the folder " + dir.File("e") + " belongs to " + NameOf(OTHER)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.File(c.file);
        const std::string owned = dir.File(c.owned);
        const bool isFile = c.owned == c.file;
        std::filesystem::create_directories(isFile ? std::filesystem::path(file).parent_path() : std::filesystem::path(owned));
        const std::string before = isFile ? Utf16Bytes(u"[COMMON]\nDIC_COUNT=0\n") : std::string();
        if (isFile)
            dir.Write(c.file, before);
        ASSERT_EQ(::chown(owned.c_str(), c.owner, c.owner), 0);
        const std::vector<std::string> inFolder = FilesIn(std::filesystem::path(owned).parent_path().string());

        const SettingsResult result = ChangeSettings(Wide(file), AddDictionary(u"사전"));
        EXPECT_EQ(result.outcome, SettingsOutcome::NotSaved);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_EQ(OwnerOf(owned), c.owner);
        if (isFile) {
            EXPECT_EQ(ReadFileBytes(file), before);
        }
        // No lock, no temporary file, no folder made.
        EXPECT_EQ(FilesIn(std::filesystem::path(owned).parent_path().string()), inFolder);
        if (!isFile) {
            EXPECT_TRUE(FilesIn(owned).empty());
        }
    }

    // The user's own, and root's shared folders, are written as before.
    const std::string own = dir.File("own/sendalo.ini");
    EXPECT_EQ(ChangeSettings(Wide(own), AddDictionary(u"사전")).outcome, SettingsOutcome::Saved);
    EXPECT_EQ(OwnerOf(own), 0u);
}
