// Links of another user in any component of a path, pipes and devices that
// are not the user's, and the reasons of failed opens: for every way File
// opens a path, input and output alike.
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/file.h"
#include "platform/lockfile.h"
#include "platform/openpath.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t OTHER_USER = 65534; // nobody
constexpr uid_t THIRD_USER = 65533;

const std::string REFUSED = "a symbolic link owned by another user";

// A link at link to target, owned by owner.
void Plant(const std::string& target, const std::string& link, uid_t owner)
{
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
    ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

// The user's files in home; a sticky shared folder where another user
// planted links to them at several depths, and links of the user's own and
// of root's that lead on to them. Only root can give a link to another
// owner: skipped otherwise.
class PathLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a link to another user needs root";
        ::chmod(m_dir.Path().c_str(), 0755);
        fs::create_directories(m_dir.File("home"));
        fs::create_directories(m_dir.File("shared/deep/er"));
        fs::create_directories(m_dir.File("links"));
        ::chmod(m_dir.File("shared").c_str(), 01777);
        m_dir.Write("home/secret.txt", "the user's secret\n");
        Plant(Home("secret.txt"), Shared("evil.txt"), OTHER_USER);           // the last part
        Plant(Home(""), Shared("out"), OTHER_USER);                          // depth 1
        Plant(Home(""), Shared("deep/er/out"), OTHER_USER);                  // depth 3
        Plant(Shared("out"), m_dir.File("mine"), ::geteuid());               // own, then another's
        Plant("../shared/out", m_dir.File("links/up"), ::geteuid());         // relative, to another's
        Plant(Home(""), m_dir.File("rootlink"), 0);                          // root's: followed
    }
    std::string Home(const std::string& name) const { return m_dir.File("home/" + name); }
    std::string Shared(const std::string& name) const { return m_dir.File("shared/" + name); }

    TempDir m_dir;
};

// Every refused path, as given, and the link the refusal names (empty when
// it is the path itself).
struct Refused {
    std::string path;
    std::string link;
};

std::vector<Refused> RefusedPaths(const std::string& dir)
{
    return {
        {dir + "/shared/evil.txt", ""},
        {dir + "/shared/out/secret.txt", dir + "/shared/out"},
        {dir + "/shared/deep/er/out/secret.txt", dir + "/shared/deep/er/out"},
        {dir + "/shared/deep/../deep/er/out/secret.txt", dir + "/shared/deep/er/out"},
        {dir + "/mine/secret.txt", dir + "/shared/out"},
        {dir + "/links/up/secret.txt", dir + "/shared/out"},
        {dir + "/shared/out/new.txt", dir + "/shared/out"},
    };
}

std::string Why(const Refused& c)
{
    return c.link.empty() ? REFUSED : REFUSED + " (" + c.link + ")";
}

TEST_F(PathLinks, AnotherUsersLinkInAnyPartIsNotFollowedToReadOrWrite)
{
    const std::string dir = m_dir.Path();
    for (const Refused& c : RefusedPaths(dir)) {
        SCOPED_TRACE(c.path);
        platform::File in, regular, out, created;
        EXPECT_FALSE(in.Open(c.path));
        EXPECT_EQ(in.GetErrorText(), Why(c));
        EXPECT_FALSE(regular.OpenRegular(c.path));
        EXPECT_EQ(regular.GetErrorText(), Why(c));
        EXPECT_FALSE(out.CreateReplacing(c.path));
        EXPECT_EQ(out.GetRefusal(), Why(c));
        EXPECT_FALSE(created.Create(c.path));
        EXPECT_EQ(created.GetErrorText(), Why(c));
        if (!c.link.empty()) { // the lock file beside a link of the last part is no link
            platform::LockFile lock;
            EXPECT_EQ(lock.Acquire(platform::LockPathFor(c.path)), platform::LockFile::Result::Failed);
            EXPECT_EQ(lock.GetErrorText(), Why(c));
        }
        std::string reason;
        EXPECT_EQ(platform::ResolveOutputPath(c.path, reason), "");
        EXPECT_EQ(reason, Why(c));
        EXPECT_EQ(platform::FileSize(c.path), -1);
    }
    EXPECT_EQ(ReadFileBytes(Home("secret.txt")), "the user's secret\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(Home("")), fs::directory_iterator()), 1);
}

TEST_F(PathLinks, RelativePathsAndTheirFoldersAboveFollowTheSameRule)
{
    const std::string before = fs::current_path();
    fs::current_path(m_dir.File("shared/deep"));
    const struct {
        std::string path;
        std::string why; // empty: opens
    } cases[] = {
        {"../out/secret.txt", REFUSED + " (../out)"},
        {"er/out/secret.txt", REFUSED + " (er/out)"},
        {"../evil.txt", REFUSED},
        {"../../rootlink/secret.txt", ""},
        {"../../home/./secret.txt", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::File file;
        EXPECT_EQ(file.OpenRegular(c.path), c.why.empty());
        if (c.why.empty()) {
            char bytes[64];
            EXPECT_EQ(file.Read(bytes, sizeof bytes), 18u);
        } else {
            EXPECT_EQ(file.GetErrorText(), c.why);
        }
    }
    fs::current_path(before);
}

TEST_F(PathLinks, TheUsersAndRootsLinksAreFollowedAndStayLinks)
{
    fs::create_symlink(Home("secret.txt"), m_dir.File("own.txt"));
    for (const std::string& path : {m_dir.File("rootlink/secret.txt"), m_dir.File("own.txt")}) {
        SCOPED_TRACE(path);
        platform::File out;
        ASSERT_TRUE(out.CreateReplacing(path));
        out.Write("new", 3);
        ASSERT_TRUE(out.Commit());
        EXPECT_EQ(ReadFileBytes(Home("secret.txt")), "new");
        std::string reason;
        EXPECT_EQ(platform::ResolveOutputPath(path, reason), Home("secret.txt"));
    }
    EXPECT_TRUE(fs::is_symlink(m_dir.File("own.txt")));
    EXPECT_TRUE(fs::is_symlink(m_dir.File("rootlink")));
}

// Runs act in a child whose effective user is uid (its real user stays
// root, as under a setuid program); the child's exit says whether act held.
bool AsUser(uid_t uid, const std::function<bool()>& act)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setresgid(uid, uid, 0) != 0 || ::setresuid(0, uid, 0) != 0)
            ::_exit(2);
        ::_exit(act() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(PathLinks, TheRuleIsTheEffectiveUsersNotRoots)
{
    // As user 65534: its own link and root's are followed, a third user's
    // is not, and root's own files stay root's.
    const std::string folder = m_dir.File("users");
    fs::create_directory(folder);
    ::chown(folder.c_str(), OTHER_USER, OTHER_USER);
    const std::string theirs = m_dir.Write("users/theirs.txt", "of user 65534\n");
    ::chown(theirs.c_str(), OTHER_USER, OTHER_USER);
    ::chmod(Home("secret.txt").c_str(), 0644);
    Plant(theirs, m_dir.File("users/own"), OTHER_USER);
    Plant(theirs, m_dir.File("users/third"), THIRD_USER);
    Plant(Home("secret.txt"), m_dir.File("users/root"), 0);
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {m_dir.File("users/own"), true},
        {m_dir.File("users/root"), true},
        {m_dir.File("users/third"), false},
        {m_dir.File("shared/out/secret.txt"), true}, // 65534's own link now
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(AsUser(OTHER_USER, [&] {
            platform::File file;
            const bool opened = file.OpenRegular(c.path);
            return opened == c.opens && (opened || file.GetErrorText() == REFUSED);
        }));
    }
}

TEST(OpenReasons, EveryFailedOpenSaysWhy)
{
    TempDir dir;
    const std::string file = dir.Write("a.txt", "a\n");
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {dir.File("no/such/a.sdd"), "No such file or directory"},
        {file + "/a.sdd", "Not a directory"},
        {dir.Path(), "Is a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        platform::File out;
        EXPECT_FALSE(out.CreateReplacing(c.path));
        EXPECT_EQ(out.GetErrorText(), c.why);
    }
    // A folder the user may not write, as a user that is not root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the read-only folder needs a user other than root, which only root can become";
    const std::string locked = dir.File("locked");
    fs::create_directory(locked);
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(locked.c_str(), 0555);
    EXPECT_TRUE(AsUser(OTHER_USER, [&] {
        platform::File out;
        platform::LockFile lock;
        return !out.CreateReplacing(locked + "/a.sdd") && out.GetErrorText() == "Permission denied" &&
               lock.Acquire(platform::LockPathFor(locked + "/a.sdd")) == platform::LockFile::Result::Failed &&
               lock.GetErrorText() == "Permission denied";
    }));
}

// Opens that must come back at once, whatever they find.
template <typename Open>
bool Quick(Open open)
{
    const auto start = std::chrono::steady_clock::now();
    open();
    return std::chrono::steady_clock::now() - start < Scaled(std::chrono::seconds(2));
}

TEST(PipeOutputs, AnotherUsersPipeOrDeviceIsRefusedTheUsersOwnWaitsOnlyWhenNamed)
{
    TempDir dir;
    const std::string fifo = dir.File("words.sdd");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // The user's own pipe with nobody reading it: a file beside a source
    // never waits for a reader.
    platform::File beside;
    EXPECT_TRUE(Quick([&] { EXPECT_FALSE(beside.CreateReplacing(fifo)); }));
    EXPECT_EQ(beside.GetErrorText(), "a pipe that nobody reads");
    platform::File plain;
    EXPECT_TRUE(Quick([&] { EXPECT_FALSE(plain.Create(fifo)); }));

    // Named by the user, it is a stream that waits for its reader.
    std::string read;
    std::thread reader([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        read = ReadFileBytes(fifo);
    });
    platform::File named;
    ASSERT_TRUE(named.CreateReplacing(fifo, platform::PipeOutput::WaitForReader));
    named.Write("streamed", 8);
    EXPECT_TRUE(named.Commit());
    reader.join();
    EXPECT_EQ(read, "streamed");
    EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a pipe to another user needs root";
    ASSERT_EQ(::chown(fifo.c_str(), OTHER_USER, OTHER_USER), 0);
    // Even with a reader there, another user's pipe takes nothing of ours.
    const int theirReader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(theirReader, 0);
    for (const auto pipe : {platform::PipeOutput::ReaderPresent, platform::PipeOutput::WaitForReader}) {
        platform::File out;
        EXPECT_TRUE(Quick([&] { EXPECT_FALSE(out.CreateReplacing(fifo, pipe)); }));
        EXPECT_EQ(out.GetErrorText(), "not a regular file");
    }
    ::close(theirReader);
    // Nor does another user's device.
    const std::string device = dir.File("null");
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        ASSERT_EQ(::chown(device.c_str(), OTHER_USER, OTHER_USER), 0);
        platform::File out;
        EXPECT_FALSE(out.CreateReplacing(device));
        EXPECT_EQ(out.GetErrorText(), "not a regular file");
    }
    // Root's devices are written as before.
    platform::File null;
    EXPECT_TRUE(null.CreateReplacing("/dev/null"));
}

TEST(PipeSources, AnotherUsersPipeIsRefusedAtOnceTheUsersOwnIsAStream)
{
    TempDir dir;
    const std::string fifo = dir.File("words.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    // The writer may come, write and go before the reader reads.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        EXPECT_EQ(::write(fd, "word\n", 5), 5);
        ::close(fd);
    });
    platform::File own;
    ASSERT_TRUE(own.Open(fifo));
    char bytes[16];
    EXPECT_EQ(own.Read(bytes, sizeof bytes), 5u);
    writer.join();
    own.Close();

    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a pipe to another user needs root";
    ASSERT_EQ(::chown(fifo.c_str(), OTHER_USER, OTHER_USER), 0);
    platform::File theirs;
    EXPECT_TRUE(Quick([&] { EXPECT_FALSE(theirs.Open(fifo)); }));
    EXPECT_EQ(theirs.GetErrorText(), "not a regular file");
}

TEST(MagicLinks, DescriptorsOfTheProcessOpenAsTheKernelFollowsThem)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::write(ends[1], "piped", 5), 5);
    ::close(ends[1]);
    platform::File file;
    ASSERT_TRUE(file.Open("/proc/self/fd/" + std::to_string(ends[0])));
    char bytes[8];
    EXPECT_EQ(file.Read(bytes, sizeof bytes), 5u);
    // /dev/fd: root's link to them.
    platform::File again;
    ASSERT_TRUE(again.Open("/dev/fd/" + std::to_string(ends[0])));
    EXPECT_EQ(again.Read(bytes, sizeof bytes), 0u); // read to its end already
    ::close(ends[0]);
}

} // namespace
