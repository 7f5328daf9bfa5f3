// Where the single-instance lock lies and what it refuses: only folders of
// the user's own, never a planted link or file, and no other user can hold
// it or get around it. Acting as another user needs root (the test forks a
// child that becomes nobody); without it those cases are skipped.
#include "platform/singleinstance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

using platform::SingleInstance;

namespace {

constexpr uid_t NOBODY = 65534;
constexpr const char* NAME = "instance.lock";

bool IsRoot()
{
    return ::geteuid() == 0;
}

// Uses lstat, so a link would report its own mode and not its target's. The mask keeps the sticky
// bit beside the permissions. A missing path gives 0, which cannot match the 0700 and 0600 the
// tests expect.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The variables the folder is chosen from, set for one test and put back.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before anything changes, so TearDown can restore the values even when an assertion
        // below ends SetUp early. The text is copied, since a later setenv may overwrite what
        // getenv points to; an unset variable becomes nullopt, distinct from one set to nothing.
        for (const char* name : VARIABLES) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        // Others may need to pass through to the shared folder.
        ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
        m_shared = m_dir.File("tmp");
        std::filesystem::create_directory(m_shared);
        // A chmod, because the umask cuts creation modes: under 022 a folder asked for with 0777
        // comes out as 0755, and another user could take no name in it.
        ASSERT_EQ(::chmod(m_shared.c_str(), 01777), 0);
        std::filesystem::create_directory(m_dir.File("home"));
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        ::setenv("TMPDIR", m_shared.c_str(), 1);
        ::setenv("HOME", m_dir.File("home").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    // Worked out at each call from the effective uid, so a process that has switched users would
    // get another name.
    std::string OwnTemp() const { return m_shared + "/sendalo-" + std::to_string(::geteuid()); }
    std::string HomeCache() const { return m_dir.File("home/.cache/sendalo"); }

    // m_saved keeps these pointers, which stay valid because the names are literals. A variable
    // that a test changes must be listed here to be put back.
    static constexpr const char* VARIABLES[] = {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "TMPDIR", "HOME"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    TempDir m_dir;
    std::string m_shared;
};

struct FolderCase {
    const char* name;
    std::string path;
    bool chosen;
};

// A refused folder is no error: LockFolder() falls back to OwnTemp(). The first refused case makes
// that folder, and the later ones must accept it as it stands.
TEST_F(SingleInstanceTest, TheRuntimeFolderOnlyWhenItIsTheUsersOwn)
{
    const std::string good = m_dir.File("run");
    std::filesystem::create_directory(good);
    ASSERT_EQ(::chmod(good.c_str(), 0700), 0);
    ASSERT_EQ(::symlink(good.c_str(), m_dir.File("link").c_str()), 0);
    for (const auto& [name, mode] : {std::pair{"open", 0777}, std::pair{"group", 0770}, std::pair{"sticky", 01777}}) {
        std::filesystem::create_directory(m_dir.File(name));
        ASSERT_EQ(::chmod(m_dir.File(name).c_str(), mode), 0);
    }
    m_dir.Write("file", "");
    std::filesystem::create_directory(m_dir.File("others"));
    const bool root = IsRoot();
    // Only root can give a folder away. Otherwise it stays the tester's, 0755 under a umask of
    // 022, and the last case expects it to be chosen: others may read the folder, but not write to
    // it.
    if (root) {
        ASSERT_EQ(::chown(m_dir.File("others").c_str(), NOBODY, NOBODY), 0);
    }
    const FolderCase cases[] = {
        {"the user's, 0700", good, true},
        {"a link to it", m_dir.File("link"), false},
        {"writable by all", m_dir.File("open"), false},
        {"writable by the group", m_dir.File("group"), false},
        {"a shared sticky folder", m_dir.File("sticky"), false},
        {"a file", m_dir.File("file"), false},
        {"missing", m_dir.File("missing"), false},
        {"not absolute", "run", false},
        {"another user's", m_dir.File("others"), !root},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::setenv("XDG_RUNTIME_DIR", c.path.c_str(), 1);
        EXPECT_EQ(SingleInstance::LockFolder(), c.chosen ? c.path : OwnTemp());
    }
    EXPECT_EQ(ModeOf(OwnTemp()), 0700u);
}

TEST_F(SingleInstanceTest, ANameTakenInTheSharedFolderGivesWayToAFolderInTheHome)
{
    const std::string own = m_dir.File("own");
    std::filesystem::create_directory(own);
    ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
    EXPECT_EQ(SingleInstance::LockFolder(), OwnTemp());
    // Frees the name for the squats. remove takes only an empty folder, so LockFolder() must have
    // put nothing inside.
    std::filesystem::remove(OwnTemp());

    // make is a plain function pointer, so the lambdas cannot capture and get the user's own
    // folder as an argument.
    struct Squat {
        const char* name;
        void (*make)(const std::string& path, const std::string& own);
    };
    const Squat squats[] = {
        {"a link to a folder of the user's",
         [](const std::string& path, const std::string& target) { ::symlink(target.c_str(), path.c_str()); }},
        {"a folder open to all", [](const std::string& path, const std::string&) {
             ::mkdir(path.c_str(), 0777);
             ::chmod(path.c_str(), 0777);
         }},
        {"a file", [](const std::string& path, const std::string&) { ::close(::creat(path.c_str(), 0600)); }},
    };
    for (const Squat& squat : squats) {
        SCOPED_TRACE(squat.name);
        squat.make(OwnTemp(), own);
        // The home starts empty, so the first round has to make .cache as well as the folder in
        // it; later rounds find both.
        EXPECT_EQ(SingleInstance::LockFolder(), HomeCache());
        EXPECT_EQ(ModeOf(HomeCache()), 0700u);
        std::filesystem::remove(OwnTemp());
    }
    // $XDG_CACHE_HOME, when set, is the home's cache, made when missing.
    ::symlink(own.c_str(), OwnTemp().c_str());
    ::setenv("XDG_CACHE_HOME", m_dir.File("cache/deeper").c_str(), 1);
    EXPECT_EQ(SingleInstance::LockFolder(), m_dir.File("cache/deeper/sendalo"));
    // own is the user's and 0700, so it would pass by itself; it is the link to it that is
    // refused, and nothing may be made through it.
    EXPECT_TRUE(std::filesystem::is_empty(own));
}

// One guard meets each obstacle at the same path and then takes the lock, so a failed Acquire must
// leave it fit for another try.
TEST_F(SingleInstanceTest, ALinkOrAnythingButAFileOfTheUsersIsNotTakenAsTheLock)
{
    const std::string folder = m_dir.File("own");
    std::filesystem::create_directory(folder);
    const std::string lock = folder + "/" + NAME;
    const std::string target = m_dir.File("target");
    // The target does not exist, so an open that creates files and follows the link would make it;
    // that is how the check below can tell.
    ASSERT_EQ(::symlink(target.c_str(), lock.c_str()), 0);
    SingleInstance guard;
    EXPECT_EQ(guard.Acquire(NAME, folder), SingleInstance::Result::Failed);
    EXPECT_FALSE(std::filesystem::exists(target)) << "the link was followed";
    EXPECT_NE(guard.GetErrorText().find(lock), std::string::npos) << guard.GetErrorText();
    std::filesystem::remove(lock);

    // Opening a FIFO for reading or writing alone normally waits for the other end, which nobody
    // opens here.
    ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
    ::alarm(Scaled(20)); // an open that blocks ends the test here
    EXPECT_EQ(guard.Acquire(NAME, folder), SingleInstance::Result::Failed);
    ::alarm(0);
    std::filesystem::remove(lock);

    std::filesystem::create_directory(lock);
    EXPECT_EQ(guard.Acquire(NAME, folder), SingleInstance::Result::Failed);
    std::filesystem::remove(lock);

    if (IsRoot()) {
        ::close(::creat(lock.c_str(), 0666));
        ASSERT_EQ(::chown(lock.c_str(), NOBODY, NOBODY), 0);
        EXPECT_EQ(guard.Acquire(NAME, folder), SingleInstance::Result::Failed);
        std::filesystem::remove(lock);
    }
    EXPECT_EQ(guard.Acquire(NAME, folder), SingleInstance::Result::Acquired);
    EXPECT_EQ(ModeOf(lock), 0600u);
}

// Another user who holds an open lock file of the name in the shared folder
// and takes the user's folder name there neither blocks the user's guard nor
// lets a second copy of the user's past it.
TEST_F(SingleInstanceTest, AnotherUserCanNeitherBlockNorBypassTheGuard)
{
    // The child reports through this pipe once it holds everything or has given up, so the parent
    // does not try its own guards too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Taken before the fork: after setuid the child's OwnTemp() would name its own folder, not the
    // one it is to squat.
    const std::string squatted = OwnTemp();
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(ready[0]);
        char held = 'n';
        // The group goes first, since after setuid the process no longer has the right to change
        // it.
        if (::setgid(NOBODY) == 0 && ::setuid(NOBODY) == 0 && ::mkdir(squatted.c_str(), 0777) == 0) {
            const int fd = ::open((m_shared + "/" + NAME).c_str(), O_RDWR | O_CREAT, 0666);
            SingleInstance own; // the other user's own guard, in its own folder
            if (fd >= 0 && ::fchmod(fd, 0666) == 0 && ::flock(fd, LOCK_EX) == 0 &&
                own.Acquire(NAME) == SingleInstance::Result::Acquired)
                held = 'y';
            (void)!::write(ready[1], &held, 1);
            // The child must stay alive, because its flock ends when the process does.
            for (;;)
                ::pause();
        }
        (void)!::write(ready[1], &held, 1);
        ::_exit(1);
    }
    ::close(ready[1]);
    char held = 0;
    // The parent has closed its writing end, so a child that dies without a word gives end of file
    // here, not an endless wait.
    const bool asOther = ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
    const auto endOther = [other] {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    };
    // The child may be waiting in pause even after reporting 'n', so it is ended before the skip
    // leaves the test.
    if (!asOther) {
        endOther();
        GTEST_SKIP() << "acting as another user needs root";
    }
    SingleInstance first, second;
    // EXPECT and not ASSERT from here on, so a failure still reaches endOther() and leaves no
    // child behind.
    EXPECT_EQ(first.Acquire(NAME), SingleInstance::Result::Acquired);
    EXPECT_EQ(first.GetPath(), HomeCache() + "/" + NAME);
    // Both guards live in one process, so the lock has to tell holders apart within a process too.
    EXPECT_EQ(second.Acquire(NAME), SingleInstance::Result::AlreadyRunning);
    endOther();
    EXPECT_TRUE(std::filesystem::is_empty(squatted));
}

} // namespace

// A second start finds the first one's socket beside the lock, so the path
// is known also when the lock is taken.
TEST_F(SingleInstanceTest, ThePathNamesTheLockAlsoWhenAnotherHoldsIt)
{
    const std::string folder = m_dir.File("own");
    std::filesystem::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0700), 0);
    SingleInstance first, second;
    ASSERT_EQ(first.Acquire(NAME, folder), SingleInstance::Result::Acquired);
    EXPECT_EQ(first.GetPath(), folder + "/" + NAME);
    EXPECT_EQ(second.Acquire(NAME, folder), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.IsHeld());
    // GetPath() is set although the lock was not gained, so it must not be read as a sign of
    // holding it; IsHeld() tells that.
    EXPECT_EQ(second.GetPath(), folder + "/" + NAME);
}
