// The viewer program itself: killed with SIGKILL while it runs, it does not
// keep a second start from running (the kernel lets its lock go with the
// process; who holds the lock is read from /proc/locks, so that the test
// never takes it itself and so never turns a start away), nor does another
// user's lock or folder; a second start brings the first to the front and
// says that it runs; its command line says so when it cannot save the
// settings file, and keeps the old one; registrations made at once all
// survive, and a settings file it cannot read is never saved over.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/localcaller.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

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
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(30));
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

// A viewer whose error output comes through a pipe; readFd gets its end.
pid_t StartViewerSaying(const TempDir& dir, int& readFd)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
        ::setenv("SENDALO_INI", dir.File("sendalo.ini").c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        ::execl(SENDALO_EXE, SENDALO_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    readFd = fds[0];
    return pid;
}

// What comes through fd until it holds every one of wanted or 30 s pass.
std::string ReadUntil(int fd, const std::vector<std::string>& wanted)
{
    std::string said;
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(30));
    auto complete = [&] {
        for (const std::string& w : wanted)
            if (said.find(w) == std::string::npos)
                return false;
        return true;
    };
    while (!complete() && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buffer[512];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        said.append(buffer, static_cast<std::size_t>(got));
    }
    return said;
}

bool IsSocket(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

bool Running(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == 0;
}

// Whether the viewer started as pid came to hold the lock and listen beside it.
bool Listens(pid_t pid, const std::string& lock)
{
    return pid > 0 && WaitFor(pid, [&] { return LockHolder(lock) == pid && IsSocket(lock + ".socket"); });
}

// The second start asks the first to come to the front (the first answers
// only once it has), says that one runs, and never takes its lock.
TEST(SingleInstanceProgram, ASecondStartBringsTheFirstToTheFrontAndSaysItRuns)
{
    TempDir dir;
    const std::string lock = dir.File(LOCK_NAME);
    const std::string socket = lock + ".socket";
    const pid_t first = StartViewer(dir);
    ASSERT_TRUE(Listens(first, lock)) << "the first viewer took no lock or does not listen";

    int said = -1;
    const pid_t second = StartViewerSaying(dir, said);
    ASSERT_GT(second, 0);
    const std::string running = "sendalo: 이미 센달로가 실행중입니다.\n";
    const std::string raised = "sendalo: the running viewer came to the front\n";
    const std::string text = ReadUntil(said, {running, raised});
    ::close(said);
    EXPECT_NE(text.find(running), std::string::npos) << text;
    EXPECT_NE(text.find(raised), std::string::npos) << text;
    EXPECT_EQ(LockHolder(lock), first);
    EXPECT_TRUE(Running(first));
    // The second waits at its message box ("이미 센달로가 실행중입니다."),
    // which nobody answers offscreen.
    Kill(second);
    EXPECT_TRUE(Running(first));
    EXPECT_TRUE(IsSocket(socket));
    Kill(first);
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

std::string Utf16(const std::string& ascii)
{
    std::string bytes;
    for (const char c : ascii)
        bytes += std::string{c, '\0'};
    return bytes;
}

struct ProgramRun {
    int exitCode = -1; // -1: killed, or ended by a signal
    std::string said;  // standard error
};

// Another user, as whom the program runs, or only the HOME it is given.
struct RunAs {
    uid_t uid = 0;
    std::string home; // the settings file is found in it (SENDALO_INI unset)
};

// sendalo with these arguments and SENDALO_INI (or as); killed after 30 s (a hang).
pid_t StartRegister(const std::string& ini, const std::vector<std::string>& args, int errFd,
                    const RunAs* as = nullptr)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(errFd, 2);
        std::freopen("/dev/null", "w", stdout);
        if (as) {
            ::unsetenv("SENDALO_INI");
            ::unsetenv("XDG_CONFIG_HOME");
            ::setenv("HOME", as->home.c_str(), 1);
            if (as->uid != ::geteuid() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(as->uid) != 0 || ::setuid(as->uid) != 0))
                ::_exit(126);
        } else {
            ::setenv("SENDALO_INI", ini.c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(SENDALO_EXE)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(SENDALO_EXE, argv.data());
        ::_exit(127);
    }
    return pid;
}

ProgramRun RunViewer(const std::string& ini, const std::vector<std::string>& args, const RunAs* as = nullptr)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = StartRegister(ini, args, pipeFds[1], as);
    ::close(pipeFds[1]);
    ::fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    ProgramRun run;
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(30));
    int status = 0;
    for (;;) {
        char buffer[1024];
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            run.said.append(buffer, static_cast<std::size_t>(got));
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ::close(pipeFds[0]);
            run.said += "(killed: it hung)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    char buffer[1024];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.said.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

TEST(ViewerCommandLine, TwentyRegistrationsAtOnceAllSurvive)
{
    TempDir dir;
    constexpr int COUNT = 20;
    const std::string ini = dir.File("sendalo.ini");
    std::vector<pid_t> runs;
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    for (int i = 0; i < COUNT; ++i) {
        const std::string title = "d" + std::to_string(i);
        dir.Write(title + ".sdd", "");
        dir.Write(title + ".sdx", "");
        runs.push_back(StartRegister(ini, {"--register", "사전 " + std::to_string(i), dir.File(title + ".sdd")}, devNull));
    }
    ::close(devNull);
    for (const pid_t pid : runs) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string saved = ReadFileBytes(ini);
    EXPECT_NE(saved.find(Utf16("DIC_COUNT=20\n")), std::string::npos);
    std::set<std::string> registered;
    for (int i = 0; i < COUNT; ++i) {
        if (saved.find(Utf16("DIC_DATA=d" + std::to_string(i) + ".sdd\n")) != std::string::npos)
            registered.insert("d" + std::to_string(i));
    }
    EXPECT_EQ(registered.size(), static_cast<std::size_t>(COUNT));
    EXPECT_FALSE(std::filesystem::exists(ini + ".lock"));
}

struct UnreadableSettings {
    const char* name;
    std::string path;
};

// The earlier dictionaries and the font must not be saved away.
TEST(ViewerCommandLine, ASettingsFileThatCannotBeReadIsNotSavedOver)
{
    TempDir dir;
    dir.Write("d.sdd", "");
    dir.Write("d.sdx", "");
    const std::string utf8 = dir.Write("utf8.ini", "[COMMON]\nDIC_COUNT=1\n[FONT_INFO]\nFONT_SIZE=12\n");
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir.File("folder.ini");
    std::filesystem::create_directory(folder);
    for (const UnreadableSettings& c : {UnreadableSettings{"UTF-8", utf8}, UnreadableSettings{"FIFO", fifo},
                                        UnreadableSettings{"folder", folder}}) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunViewer(c.path, {"--register", "사전", dir.File("d.sdd")});
        EXPECT_EQ(run.exitCode, 1) << run.said;
        EXPECT_NE(run.said.find(c.path), std::string::npos) << run.said;
        EXPECT_NE(run.said.find("left as it was"), std::string::npos) << run.said;
    }
    EXPECT_EQ(ReadFileBytes(utf8), "[COMMON]\nDIC_COUNT=1\n[FONT_INFO]\nFONT_SIZE=12\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

struct RefusedRegistration {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
};

TEST(ViewerCommandLine, WhatTheSettingsFileCannotKeepIsRefusedAndUsageErrorsExitTwo)
{
    TempDir dir;
    for (const std::string folder : {"line\nbreak", "blank at the end "}) {
        std::filesystem::create_directory(dir.File(folder));
        dir.Write(folder + "/d.sdd", "");
        dir.Write(folder + "/d.sdx", "");
    }
    dir.Write("d.sdd", "");
    dir.Write("d.sdx", "");
    const std::string ini = dir.File("sendalo.ini");
    const std::string before = Utf16("[COMMON]\nDIC_COUNT=0\n[FONT_INFO]\nFONT_SIZE=12\n");
    dir.Write("sendalo.ini", before);
    const RefusedRegistration cases[] = {
        {"keys in the name", {"--register", "a\n[COMMON]\nDIC_COUNT=0", dir.File("d.sdd")}, 1},
        {"CR in the name", {"--register", "a\rb", dir.File("d.sdd")}, 1},
        {"line break in the folder", {"--register", "a", dir.File("line\nbreak/d.sdd")}, 1},
        {"folder ending in a blank", {"--register", "a", dir.File("blank at the end /d.sdd")}, 1},
        {"missing data file", {"--register", "a", dir.File("none.sdd")}, 1},
        {"no data file given", {"--register", "a"}, 2},
        {"unknown option", {"--registre", "a", dir.File("d.sdd")}, 2},
    };
    for (const RefusedRegistration& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = RunViewer(ini, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.said;
        EXPECT_FALSE(run.said.empty());
        EXPECT_EQ(ReadFileBytes(ini), before);
    }
    // Blanks at the end of a name are what the file would drop anyway.
    const ProgramRun run = RunViewer(ini, {"--register", "사전  ", dir.File("d.sdd")});
    EXPECT_EQ(run.exitCode, 0) << run.said;
    EXPECT_NE(ReadFileBytes(ini).find("D\0I\0C\0_\0N\0A\0M\0E\0=\0\xAC\xC0\x04\xC8\n\0"), std::string::npos);
}

// Without $XDG_RUNTIME_DIR, another user's lock file in the shared folder
// (open to all, and held) and a folder of that user's under the viewer's
// own folder name neither keep the viewer from starting nor give it a lock
// that others could reach: it takes one in a folder of its user's home.
TEST(SingleInstanceProgram, AnotherUsersLockAndFolderInTheSharedFolderDoNotStopTheViewer)
{
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string shared = dir.File("tmp");
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    const std::string squatted = shared + "/sendalo-" + std::to_string(::geteuid());
    std::filesystem::create_directory(dir.File("home"));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t other = ::fork();
    if (other == 0) {
        ::close(ready[0]);
        char held = 'n';
        if (::setgid(65534) == 0 && ::setuid(65534) == 0 && ::mkdir(squatted.c_str(), 0777) == 0) {
            const int fd = ::open((shared + "/" + LOCK_NAME).c_str(), O_RDWR | O_CREAT, 0666);
            if (fd >= 0 && ::fchmod(fd, 0666) == 0 && ::flock(fd, LOCK_EX) == 0)
                held = 'y';
        }
        (void)!::write(ready[1], &held, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    const bool asOther = ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
    if (!asOther) {
        Kill(other);
        GTEST_SKIP() << "acting as another user needs root";
    }

    const pid_t viewer = ::fork();
    if (viewer == 0) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::unsetenv("XDG_RUNTIME_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        ::setenv("TMPDIR", shared.c_str(), 1);
        ::setenv("HOME", dir.File("home").c_str(), 1);
        ::setenv("SENDALO_INI", dir.File("sendalo.ini").c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(SENDALO_EXE, SENDALO_EXE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ASSERT_GT(viewer, 0);
    const std::string lock = dir.File("home/.cache/sendalo/") + LOCK_NAME;
    const bool runs = WaitFor(viewer, [&] { return LockHolder(lock) == viewer; });
    Kill(viewer);
    Kill(other);
    EXPECT_TRUE(runs) << "the viewer took no lock of its own";
    EXPECT_TRUE(std::filesystem::is_empty(squatted));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("home/.cache/sendalo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The descriptors a process has open.
std::size_t OpenDescriptors(pid_t pid)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd"))
        ++count;
    return count;
}

// Whether the viewer hung up on fd before the deadline.
bool HungUpBy(int fd, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long>(left.count(), 0))) != 1)
            return false;
        char buffer[16];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0)
            return got == 0 || errno == ECONNRESET;
    }
}

// A second start that reaches the first says so.
bool ASecondStartReachesIt(const TempDir& dir)
{
    int said = -1;
    const pid_t second = StartViewerSaying(dir, said);
    if (second <= 0)
        return false;
    const std::string raised = "sendalo: the running viewer came to the front\n";
    const std::string text = ReadUntil(said, {raised});
    ::close(said);
    Kill(second);
    EXPECT_NE(text.find(raised), std::string::npos) << text;
    return text.find(raised) != std::string::npos;
}

// Many callers that connect and say nothing, at a viewer left with two
// spare descriptors: it serves a few at a time, drops each within about a
// second, sheds the rest when descriptors run out, and its socket stays for
// the next second start. SENDALO_IDLE_CONNECTIONS sets how many (2000 by
// hand; fewer by default, to keep the suite quick).
TEST(SingleInstanceProgram, IdleConnectionsAndFewDescriptorsLeaveTheSocketServing)
{
    const char* countText = std::getenv("SENDALO_IDLE_CONNECTIONS");
    const int count = countText ? std::atoi(countText) : 300;
    rlimit own{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
    const rlimit wide{own.rlim_max, own.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &wide), 0);
    if (own.rlim_max < static_cast<rlim_t>(count) + 64)
        GTEST_SKIP() << "the descriptor limit is below " << count;

    TempDir dir;
    const std::string lock = dir.File(LOCK_NAME);
    const std::string socket = lock + ".socket";
    const pid_t first = StartViewer(dir);
    ASSERT_TRUE(Listens(first, lock)) << "the first viewer took no lock or does not listen";
    // As ulimit -n would, with room for two callers only. A sanitizer's
    // run-time tests memory through a pipe of its own, and out of
    // descriptors takes sound objects for broken ones: it gets room for
    // every caller and a few more.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::size_t before = OpenDescriptors(first);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const rlim_t room = 8;
#else
    const rlim_t room = 2;
#endif
    const rlimit tight{static_cast<rlim_t>(before) + room, static_cast<rlim_t>(before) + room};
    ASSERT_EQ(::prlimit(first, RLIMIT_NOFILE, &tight, nullptr), 0);

    std::vector<int> idle;
    for (int i = 0; i < count; ++i)
        idle.push_back(ConnectTo(socket));
    const auto connected = std::count_if(idle.begin(), idle.end(), [](int fd) { return fd >= 0; });
    EXPECT_EQ(connected, count);
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(5));
    int hungUp = 0;
    for (const int fd : idle)
        hungUp += fd >= 0 && HungUpBy(fd, deadline) ? 1 : 0;
    EXPECT_EQ(hungUp, connected);
    for (const int fd : idle)
        if (fd >= 0)
            ::close(fd);

    EXPECT_TRUE(Running(first));
    EXPECT_TRUE(IsSocket(socket));
    EXPECT_TRUE(ASecondStartReachesIt(dir));
    EXPECT_LE(OpenDescriptors(first), before) << "descriptors of dropped callers are kept";
    Kill(first);
    ::setrlimit(RLIMIT_NOFILE, &own);
}

// The socket file removed under the running viewer comes back, and a
// second start meanwhile waits for it rather than failing.
TEST(SingleInstanceProgram, ARemovedSocketIsMadeAgain)
{
    TempDir dir;
    const std::string lock = dir.File(LOCK_NAME);
    const std::string socket = lock + ".socket";
    const pid_t first = StartViewer(dir);
    ASSERT_TRUE(Listens(first, lock)) << "the first viewer took no lock or does not listen";
    ASSERT_EQ(::unlink(socket.c_str()), 0);
    EXPECT_TRUE(ASecondStartReachesIt(dir));
    EXPECT_TRUE(IsSocket(socket));
    // Something else in its place is replaced as well.
    ASSERT_EQ(::unlink(socket.c_str()), 0);
    dir.Write(std::string(LOCK_NAME) + ".socket", "x");
    EXPECT_TRUE(WaitFor(first, [&] { return IsSocket(socket); }));
    Kill(first);
}

// Root run with another user's HOME (as sudo without -H): neither that
// user's settings file nor folder changes hands, and the user goes on
// registering as before.
TEST(ViewerCommandLine, RootWithAnotherUsersHomeChangesNoOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as another user needs root";
    constexpr uid_t VICTIM = 65534;
    TempDir dir;
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    dir.Write("d.sdd", "");
    dir.Write("d.sdx", "");
    const std::string home = dir.File("victim");
    std::filesystem::create_directory(home);
    ASSERT_EQ(::chown(home.c_str(), VICTIM, VICTIM), 0);
    const RunAs victim{VICTIM, home};
    const RunAs root{0, home};
    const std::string ini = home + "/.config/sendalo/sendalo.ini";

    // Nothing of the victim's yet: root makes no folder in the home.
    ProgramRun run = RunViewer({}, {"--register", "루트", dir.File("d.sdd")}, &root);
    EXPECT_EQ(run.exitCode, 1) << run.said;
    EXPECT_NE(run.said.find("the folder " + home + " belongs to nobody"), std::string::npos) << run.said;
    EXPECT_FALSE(std::filesystem::exists(home + "/.config"));

    run = RunViewer({}, {"--register", "사전", dir.File("d.sdd")}, &victim);
    ASSERT_EQ(run.exitCode, 0) << run.said;
    const std::string before = ReadFileBytes(ini);
    run = RunViewer({}, {"--register", "루트", dir.File("d.sdd")}, &root);
    EXPECT_EQ(run.exitCode, 1) << run.said;
    EXPECT_NE(run.said.find("cannot write the settings file " + ini + " (the settings file belongs to nobody)"),
              std::string::npos)
        << run.said;
    struct stat st {};
    ASSERT_EQ(::stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, VICTIM);
    EXPECT_EQ(ReadFileBytes(ini), before);
    EXPECT_FALSE(std::filesystem::exists(ini + ".lock"));

    run = RunViewer({}, {"--register", "또 하나", dir.File("d.sdd")}, &victim);
    EXPECT_EQ(run.exitCode, 0) << run.said;
}

} // namespace
