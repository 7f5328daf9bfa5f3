// Writing the user's files safely: links that another user planted, files
// left by killed runs, two replacements that stand or fall together, locks,
// termination signals, and reading only regular files.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/cleanup.h"
#include "platform/file.h"
#include "platform/lockfile.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t OTHER_USER = 65534; // nobody

std::size_t CountFiles(const std::string& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Runs act in a child process as another user; false if that cannot be done.
bool AsOtherUser(const std::function<bool()>& act)
{
    if (::geteuid() != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(OTHER_USER) != 0 || ::setuid(OTHER_USER) != 0)
            ::_exit(2);
        ::_exit(act() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A folder like /tmp: everybody may create files, only owners remove them.
std::string StickyFolder(const TempDir& dir)
{
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(shared.c_str(), 01777);
    return shared;
}

TEST(OutputLinks, AnotherUsersLinkIsNotFollowed)
{
    TempDir dir;
    const std::string shared = StickyFolder(dir);
    const std::string victim = dir.Write("bashrc", "the user's own settings\n");
    // The other user's link, and a link of the user's that leads to it.
    if (!AsOtherUser([&] { return ::symlink(victim.c_str(), (shared + "/gift.txt").c_str()) == 0; }))
        GTEST_SKIP() << "cannot plant a link as another user (needs root to switch users)";
    fs::create_symlink(shared + "/gift.txt", dir.File("mine.txt"));

    // The link is named when it is not the path itself.
    const std::string refused = "a symbolic link owned by another user";
    for (const auto& [path, why] : {std::pair{shared + "/gift.txt", refused},
                                    std::pair{dir.File("mine.txt"), refused + " (" + shared + "/gift.txt)"}}) {
        SCOPED_TRACE(path);
        platform::File file;
        EXPECT_FALSE(file.CreateReplacing(path));
        EXPECT_EQ(file.GetRefusal(), why);
        EXPECT_EQ(file.GetErrorText(), why);
        std::string reason;
        EXPECT_EQ(platform::ResolveOutputPath(path, reason), "");
        EXPECT_EQ(reason, why);
    }
    EXPECT_EQ(ReadFileBytes(victim), "the user's own settings\n");
    EXPECT_EQ(CountFiles(shared), 1u);

    // The user's own link is followed, and stays a link.
    fs::create_symlink(victim, dir.File("own.txt"));
    platform::File file;
    ASSERT_TRUE(file.CreateReplacing(dir.File("own.txt")));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(victim), "new");
    EXPECT_TRUE(fs::is_symlink(dir.File("own.txt")));
}

// A pid that no process has: a child's, after it ended.
pid_t DeadPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(OutputLeftovers, TemporariesOfKilledRunsGoOthersStay)
{
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string target = dir.Write("a.sdd", "old");
    const std::string dead = std::to_string(DeadPid()), alive = std::to_string(::getppid());
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"a.sdd." + dead + "-0.tmp", true},
        {"a.sdd." + dead + "-17.tmp", true},
        {"a.sdd." + dead + "-k3.tmp", true}, // kept while a.sdd was replaced; a.sdd stands
        {"a.sdd." + alive + "-0.tmp", false}, // its process may still commit it
        {"a.sdd." + dead + "-0.tmp.mine", false},
        {"a.sdd." + dead + ".tmp", false},
        {"b.sdd." + dead + "-0.tmp", false}, // another output's
        {"other.txt", false},
    };
    for (const auto& c : cases)
        dir.Write(c.name, "left");
    // Written before its process started: the number was used again (after
    // a power loss, say), and the file's writer is gone.
    const std::string reused = "a.sdd." + alive + "-1.tmp";
    dir.Write(reused, "left");
    const struct timeval longAgo[2] = {{946684800, 0}, {946684800, 0}}; // 2000-01-01
    ASSERT_EQ(::utimes(dir.File(reused).c_str(), longAgo), 0);
    std::string othersFile;
    if (::geteuid() == 0) {
        othersFile = "a.sdd." + dead + "-5.tmp";
        dir.Write(othersFile, "another user's");
        ASSERT_EQ(::chown(dir.File(othersFile).c_str(), OTHER_USER, OTHER_USER), 0);
    }
    platform::File file;
    ASSERT_TRUE(file.CreateReplacing(target));
    file.Write("new", 3);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadFileBytes(target), "new");
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(dir.File(c.name)), !c.removed) << c.name;
    EXPECT_FALSE(fs::exists(dir.File(reused)));
    if (!othersFile.empty()) {
        EXPECT_TRUE(fs::exists(dir.File(othersFile)));
    }
}

TEST(OutputLeftovers, KeptFileStaysWhenItIsAllThatIsLeft)
{
    TempDir dir;
    const std::string kept = "a.sdd." + std::to_string(DeadPid()) + "-k0.tmp";
    dir.Write(kept, "the only copy");
    platform::File file;
    ASSERT_TRUE(file.CreateReplacing(dir.File("a.sdd")));
    file.Close();
    EXPECT_EQ(ReadFileBytes(dir.File(kept)), "the only copy");
}

// Two replacing files for a.sdx and a.sdd, each holding its new bytes.
void Prepare(platform::File& index, platform::File& data, const TempDir& dir)
{
    ASSERT_TRUE(index.CreateReplacing(dir.File("a.sdx")));
    ASSERT_TRUE(data.CreateReplacing(dir.File("a.sdd")));
    index.Write("new index", 9);
    data.Write("new data", 8);
}

TEST(CommitTogether, BothOrNeither)
{
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        TempDir dir;
        if (earlier) {
            dir.Write("a.sdx", "old index");
            dir.Write("a.sdd", "old data");
        }
        {
            platform::File index, data;
            Prepare(index, data, dir);
            ASSERT_TRUE(CommitTogether(index, data));
            EXPECT_EQ(ReadFileBytes(dir.File("a.sdx")), "new index");
            EXPECT_EQ(ReadFileBytes(dir.File("a.sdd")), "new data");
            EXPECT_EQ(CountFiles(dir.Path()), 2u);
        }
        if (earlier) {
            dir.Write("a.sdx", "old index");
            dir.Write("a.sdd", "old data");
        } else {
            fs::remove(dir.File("a.sdx"));
            fs::remove(dir.File("a.sdd"));
        }
        // The second rename fails: a folder with something in it took the
        // data file's place meanwhile.
        platform::File index, data;
        Prepare(index, data, dir);
        fs::remove(dir.File("a.sdd"));
        fs::create_directories(dir.File("a.sdd/inside"));
        EXPECT_FALSE(CommitTogether(index, data));
        EXPECT_TRUE(data.HasFailed());
        EXPECT_FALSE(index.HasFailed());
        if (earlier)
            EXPECT_EQ(ReadFileBytes(dir.File("a.sdx")), "old index");
        else
            EXPECT_FALSE(fs::exists(dir.File("a.sdx")));
        EXPECT_TRUE(fs::is_directory(dir.File("a.sdd")));
        EXPECT_EQ(CountFiles(dir.Path()), earlier ? 2u : 1u);
    }
}

TEST(LockFile, OneHolderAtATimeAndNothingLeft)
{
    TempDir dir;
    const std::string path = platform::LockPathFor(dir.File("a.sdd"));
    EXPECT_EQ(path, dir.File("a.sdd.lock"));
    platform::LockFile first, second;
    ASSERT_EQ(first.Acquire(path), platform::LockFile::Result::Acquired);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(second.Acquire(path), platform::LockFile::Result::Busy);
    EXPECT_EQ(second.Acquire(path, 50), platform::LockFile::Result::Busy);

    // A waiting taker gets it once the holder lets go, on a file that exists.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.Release();
    });
    EXPECT_EQ(second.Acquire(path, 5000), platform::LockFile::Result::Acquired);
    release.join();
    EXPECT_TRUE(fs::exists(path));
    second.Release();
    EXPECT_FALSE(fs::exists(path));

    // A link planted where the lock file goes is not followed.
    const std::string aim = dir.Write("aim", "kept");
    fs::create_symlink(aim, path);
    platform::LockFile planted;
    EXPECT_EQ(planted.Acquire(path), platform::LockFile::Result::Failed);
    EXPECT_EQ(ReadFileBytes(aim), "kept");
}

// Runs body in a child that removes its files on signals; its wait status.
int InChild(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        platform::RemoveFilesOnSignals();
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

TEST(Signals, EndTheProgramAndRemoveItsTemporaryFiles)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        const std::string target = dir.Write("a.sdd", "old");
        const int status = InChild([&] {
            platform::File file;
            platform::LockFile lock;
            if (!file.CreateReplacing(target) || lock.Acquire(platform::LockPathFor(target)) != platform::LockFile::Result::Acquired)
                ::_exit(3);
            file.Write("half", 4);
            file.Flush();
            ::raise(sig);
            ::_exit(4); // not reached
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(ReadFileBytes(target), "old");
        EXPECT_EQ(CountFiles(dir.Path()), 1u);
    }
}

TEST(Signals, WaitWhileDeferred)
{
    TempDir dir;
    const std::string marker = dir.File("done");
    const int status = InChild([&] {
        {
            platform::DeferSignals defer;
            ::raise(SIGTERM);
            std::ofstream(marker) << "reached";
        }
        ::_exit(5); // not reached: the signal takes effect here
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_TRUE(fs::exists(marker));
}

TEST(OpenRegular, OnlyRegularFilesAndWithoutBlocking)
{
    TempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* error; // nullptr: opens
    } cases[] = {
        {dir.Write("a.sdd", "bytes"), nullptr},
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir.Path(), "not a regular file"},
        {dir.File("missing"), "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto start = std::chrono::steady_clock::now();
        platform::File file;
        const bool opened = file.OpenRegular(c.path);
        EXPECT_LT(std::chrono::steady_clock::now() - start, Scaled(std::chrono::seconds(2)));
        EXPECT_EQ(opened, c.error == nullptr);
        if (c.error) {
            EXPECT_EQ(file.GetErrorText(), c.error);
        } else {
            char bytes[8];
            EXPECT_EQ(file.Read(bytes, sizeof bytes), 5u);
        }
    }
}

} // namespace
