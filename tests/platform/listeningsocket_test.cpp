// The listening socket keeps its place: out of descriptors it sheds the
// callers waiting instead of closing, and a socket file removed or replaced
// is made again; it removes only its own file.
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/listeningsocket.h"
#include "tests/support/localcaller.h"
#include "tests/support/tempdir.h"

using platform::ListeningSocket;

namespace {

bool IsSocket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

TEST(ListeningSocket, ListensPrivatelyAndRemovesOnlyItsOwnFile)
{
    TempDir dir;
    const std::string path = dir.Write("s", "left by a viewer that died");
    {
        ListeningSocket socket;
        ASSERT_TRUE(socket.Listen(path)) << socket.GetErrorText();
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const int client = ConnectTo(path);
        ASSERT_GE(client, 0);
        int served = -1;
        EXPECT_EQ(socket.Accept(served), ListeningSocket::Accepted::Client);
        EXPECT_GE(served, 0);
        EXPECT_EQ(socket.Accept(served), ListeningSocket::Accepted::None);
        ::close(client);
        // Nothing of the scratch folder is left beside it.
        std::size_t entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            entries += entry.path() == path ? 0 : 1;
        EXPECT_EQ(entries, 0u);
    }
    EXPECT_FALSE(std::filesystem::exists(path));

    // Another's file put in its place stays when it closes.
    ListeningSocket socket;
    ASSERT_TRUE(socket.Listen(path));
    ::unlink(path.c_str());
    dir.Write("s", "someone else's");
    socket.Close();
    EXPECT_EQ(ReadFileBytes(path), "someone else's");
}

TEST(ListeningSocket, ARemovedOrReplacedSocketFileIsMadeAgain)
{
    TempDir dir;
    const std::string path = dir.File("s");
    ListeningSocket socket;
    ASSERT_TRUE(socket.Listen(path));
    EXPECT_EQ(socket.KeepInPlace(), ListeningSocket::Place::Kept);
    for (const char* what : {"removed", "replaced by a file"}) {
        SCOPED_TRACE(what);
        ::unlink(path.c_str());
        if (std::string(what) != "removed")
            dir.Write("s", "x");
        EXPECT_EQ(ConnectTo(path), -1);
        EXPECT_EQ(socket.KeepInPlace(), ListeningSocket::Place::Renewed);
        EXPECT_TRUE(IsSocket(path));
        const int client = ConnectTo(path);
        EXPECT_GE(client, 0);
        int served = -1;
        EXPECT_EQ(socket.Accept(served), ListeningSocket::Accepted::Client);
        ::close(served);
        ::close(client);
        EXPECT_EQ(socket.KeepInPlace(), ListeningSocket::Place::Kept);
    }
}

// Every descriptor taken: each caller waiting is taken with the spare one
// and hung up on; the socket and its file stay, and serve again once
// descriptors are free.
TEST(ListeningSocket, OutOfDescriptorsShedsCallersAndKeepsTheSocket)
{
    TempDir dir;
    const std::string path = dir.File("s");
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    ListeningSocket socket;
    ASSERT_TRUE(socket.Listen(path));
    std::vector<int> clients;
    for (int i = 0; i < 3; ++i)
        clients.push_back(ConnectTo(path));
    for (const int c : clients)
        ASSERT_GE(c, 0);

    // A low limit, so that filling it takes few descriptors.
    int highest = ::dup(0);
    ASSERT_GE(highest, 0);
    ::close(highest);
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(highest) + 16;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(fd);
    ASSERT_EQ(errno, EMFILE);

    int served = -1;
    for (std::size_t i = 0; i < clients.size(); ++i)
        EXPECT_EQ(socket.Accept(served), ListeningSocket::Accepted::Shed) << i;
    EXPECT_EQ(socket.Accept(served), ListeningSocket::Accepted::None);
    for (const int c : clients)
        EXPECT_TRUE(HungUpWithin(c, 1000));
    EXPECT_TRUE(IsSocket(path));
    EXPECT_EQ(socket.KeepInPlace(), ListeningSocket::Place::Kept);

    // The spare descriptor is held again, ready for the next time.
    EXPECT_LT(::open("/dev/null", O_RDONLY | O_CLOEXEC), 0);
    for (const int fd : filler)
        ::close(fd);
    filler.clear();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &old), 0);
    for (const int c : clients)
        ::close(c);

    const int client = ConnectTo(path);
    ASSERT_GE(client, 0);
    EXPECT_EQ(socket.Accept(served), ListeningSocket::Accepted::Client);
    ::close(served);
    ::close(client);
}

} // namespace
