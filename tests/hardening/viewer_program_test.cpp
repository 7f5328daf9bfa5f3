// The viewer program itself: killed with SIGKILL while it runs, it does not
// keep a second start from running (the kernel lets its lock go with the
// process; who holds the lock is read from /proc/locks, so that the test
// never takes it itself and so never turns a start away); its command line
// says so when it cannot save the settings file, and keeps the old one.
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tempdir.h"

namespace {

constexpr const char* LOCK_NAME = "MUTEX_SENDALO_BY_MIROTEL";

// The pid holding a flock on the file's inode, or 0.
pid_t LockHolder(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return 0;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 4242 00:1a:123456 0 EOF"
        std::istringstream in(line);
        std::string number, kind, mode, access, device;
        long pid = 0;
        if (!(in >> number >> kind) || kind != "FLOCK")
            continue;
        if (!(in >> mode >> access >> pid >> device))
            continue;
        const std::size_t colon = device.rfind(':');
        if (colon != std::string::npos && std::stoull(device.substr(colon + 1)) == st.st_ino)
            return static_cast<pid_t>(pid);
    }
    return 0;
}

pid_t StartViewer(const TempDir& dir)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        ::setenv("SENDALO_INI", dir.File("sendalo.ini").c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(SENDALO_EXE, SENDALO_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// Waits until holds() is true, the process ends, or 30 s pass.
template <typename Holds>
bool WaitFor(pid_t pid, Holds holds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (holds())
            return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void Kill(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

TEST(SingleInstanceProgram, AViewerKilledWithSigkillDoesNotKeepTheNextFromRunning)
{
    TempDir dir;
    const std::string lock = dir.File(LOCK_NAME);
    const pid_t first = StartViewer(dir);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitFor(first, [&] { return LockHolder(lock) == first; })) << "the first viewer took no lock";

    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    EXPECT_EQ(LockHolder(lock), 0);

    const pid_t second = StartViewer(dir);
    ASSERT_GT(second, 0);
    const bool runs = WaitFor(second, [&] { return LockHolder(lock) == second; });
    Kill(second);
    EXPECT_TRUE(runs) << "the second start did not get the lock";
}

TEST(ViewerCommandLine, RegisteringWhenTheSettingsCannotBeSavedSaysSoAndKeepsTheFile)
{
    TempDir dir;
    dir.Write("d.sdd", "");
    dir.Write("d.sdx", "");
    const std::string ini = dir.File("sendalo.ini");
    // UTF-16 LE "[COMMON]\nDIC_COUNT=0\n"
    std::string before;
    for (const char c : std::string("[COMMON]\nDIC_COUNT=0\n"))
        before += std::string{c, '\0'};
    dir.Write("sendalo.ini", before);
    // The child may write no byte to any file; what it says comes through a pipe.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        std::freopen("/dev/null", "w", stdout);
        ::chdir(dir.Path().c_str());
        ::setenv("SENDALO_INI", ini.c_str(), 1);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit none{0, 0};
        ::setrlimit(RLIMIT_FSIZE, &none);
        ::execl(SENDALO_EXE, SENDALO_EXE, "--register", "사전", "d.sdd", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[1024];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(said.find(ini), std::string::npos) << said;
    EXPECT_EQ(ReadFileBytes(ini), before);
}

} // namespace
