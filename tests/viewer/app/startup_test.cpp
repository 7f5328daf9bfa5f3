// Start-up: the single-instance guard and the second start's request to
// come to the front, the program folder and settings
// path, the main window's menu and command bar, the document, the about box.
#include <QCoreApplication>
#include <QLabel>
#include <QLocalSocket>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "viewer/activation.h"
#include "viewer/apppaths.h"
#include "platform/program.h"
#include "viewer/sendalodoc.h"
#include "platform/singleinstance.h"
#include "platform/ui/screen.h"
#include "tests/support/localcaller.h"
#include "tests/support/viewer_fixture.h"
#include "tests/support/timescale.h"

using platform::SingleInstance;

namespace {

// A child process that takes the lock, says so through a pipe and then
// waits to be ended.
pid_t HoldLockInChild(const std::string& folder)
{
    // The pipe is a handshake. The child reports only after its Acquire has returned, so a caller
    // that gets a pid back knows the lock is already taken and can test against it without a race.
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ready[0]);
        SingleInstance guard;
        const char held = guard.Acquire(SENDALO_MUTEX_NAME, folder) == SingleInstance::Result::Acquired ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        // pause returns after a handled signal, hence the loop. The child must never fall through
        // into the copy of the test program that fork gave it, and guard has to stay in scope to
        // keep the lock.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    // The read blocks until the child has reported. With the parent's own write end closed above,
    // a child that ends without writing gives 0 bytes here, not an endless wait.
    const bool ok = ::read(ready[0], &held, 1) == 1 && held == 'y';
    ::close(ready[0]);
    if (!ok) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return -1;
    }
    // The child never ends by itself, so the caller must pass this pid to EndChild.
    return pid;
}

// Waiting after the signal matters as much as sending it: once waitpid returns, the process is
// gone and the kernel has closed its files, so a caller may try for the lock at once. It also
// leaves no zombie behind.
void EndChild(pid_t pid, int signal)
{
    ::kill(pid, signal);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

TEST(SingleInstanceTest, SecondGuardIsRefusedUntilTheFirstLetsGo)
{
    TempDir dir;
    SingleInstance first, second;
    ASSERT_EQ(first.Acquire(SENDALO_MUTEX_NAME, dir.Path()), SingleInstance::Result::Acquired);
    EXPECT_EQ(first.GetPath(), dir.File(SENDALO_MUTEX_NAME));
    // Both guards live in one process. A lock owned by the process as a whole, as fcntl record
    // locks are, would not by itself refuse the second one.
    EXPECT_EQ(second.Acquire(SENDALO_MUTEX_NAME, dir.Path()), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.IsHeld());
    first.Release();
    EXPECT_EQ(second.Acquire(SENDALO_MUTEX_NAME, dir.Path()), SingleInstance::Result::Acquired);
}

TEST(SingleInstanceTest, LockOfAnotherProcessGoesWithItsEndAlsoWhenKilled)
{
    TempDir dir;
    // Neither signal lets the child run the guard's destructor: SIGTERM is left at its default
    // action and SIGKILL cannot be caught. The lock therefore has to go with the process and not
    // through Release.
    for (int signal : {SIGTERM, SIGKILL}) {
        const pid_t child = HoldLockInChild(dir.Path());
        ASSERT_GT(child, 0);
        // The guard is new in each round and goes at the end of the loop body. The SIGKILL round's
        // child needs the same lock in the same folder, so the guard of the SIGTERM round must
        // have let go by then.
        SingleInstance guard;
        EXPECT_EQ(guard.Acquire(SENDALO_MUTEX_NAME, dir.Path()), SingleInstance::Result::AlreadyRunning);
        EndChild(child, signal);
        EXPECT_EQ(guard.Acquire(SENDALO_MUTEX_NAME, dir.Path()), SingleInstance::Result::Acquired) << signal;
    }
}

TEST(SingleInstanceTest, LockFolderFollowsTheRuntimeFolder)
{
    TempDir dir;
    ::setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    SingleInstance guard;
    // No folder is given here, so the guard has to find one itself; the path check below shows
    // that it took XDG_RUNTIME_DIR.
    ASSERT_EQ(guard.Acquire(SENDALO_MUTEX_NAME), SingleInstance::Result::Acquired);
    EXPECT_EQ(guard.GetPath(), dir.File(SENDALO_MUTEX_NAME));
    ::unsetenv("XDG_RUNTIME_DIR");
    // With the variable unset there must still be some folder to put the lock in.
    EXPECT_EQ(SingleInstance::LockFolder().empty(), false);
}

using StartupTest = ViewerTest;

TEST_F(StartupTest, SecondStartIsRefusedWhileTheFirstRuns)
{
    const pid_t child = HoldLockInChild(m_dir.Path());
    ASSERT_GT(child, 0);
    // The answer is queued before Start because the message box comes up while Start is still
    // running.
    m_user.AnswerMessageBox();
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_user.MessageTexts(), QStringList{Q("이미 센달로가 실행중입니다.")});
    EXPECT_EQ(m_user.Shown().at(0).type, platform::ui::MB_OK);
    EXPECT_EQ(Frame(), nullptr);
    // theApp is one object for the whole test program, so even a refused start is ended before the
    // next one.
    theApp.ExitInstance();

    EndChild(child, SIGKILL);
    // Drops the recorded refusal, so that the check for no messages below speaks of the second
    // start alone.
    m_user.Clear();
    ASSERT_TRUE(Start());
    EXPECT_NE(Frame(), nullptr);
    EXPECT_TRUE(m_user.Shown().empty());
    // While it runs, it is the one that holds the lock.
    SingleInstance other;
    EXPECT_EQ(other.Acquire(SENDALO_MUTEX_NAME, m_dir.Path()), SingleInstance::Result::AlreadyRunning);
    theApp.ExitInstance();
    // The same guard that was just refused now succeeds, which shows that ExitInstance gives up
    // the lock and that a refusal does not spoil a guard for later tries.
    EXPECT_EQ(other.Acquire(SENDALO_MUTEX_NAME, m_dir.Path()), SingleInstance::Result::Acquired);
}

namespace {

// Runs send on a thread of its own while this one serves the viewer's
// events, as the second process and the first would.
template <typename Send>
bool ServeWhile(Send send)
{
    // The client needs a thread of its own because it blocks while waiting for an answer that only
    // this thread's event loop can produce. Run in one thread, the two would wait for each other.
    std::atomic<bool> done = false;
    // A plain bool is enough: it is read only after join, which orders the client's write before
    // the read.
    bool result = false;
    std::thread client([&] {
        result = send();
        done = true;
    });
    // The deadline bounds only the serving of events. The join after it waits for as long as send
    // takes, so whatever is passed in needs time limits of its own.
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(10));
    while (!done && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    client.join();
    return result;
}

// Sends raw bytes and returns whatever comes back before the viewer hangs up.
QByteArray SendRaw(const QString& path, const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    // The returned words match no expected answer, so a failed connection shows up as a mismatch
    // in the caller's comparison and cannot pass for a silent hang-up.
    if (!socket.waitForConnected(Scaled(2000)))
        return "not connected";
    socket.write(bytes);
    // write only fills the socket's buffer. No event loop runs in this thread, so the bytes go out
    // during this wait.
    socket.waitForBytesWritten(Scaled(2000));
    QByteArray answer;
    // Ends when the viewer hangs up, or when nothing arrives for the scaled two seconds.
    while (socket.state() == QLocalSocket::ConnectedState && socket.waitForReadyRead(Scaled(2000)))
        answer += socket.readAll();
    // Bytes that came in together with the hang-up are still in the buffer after the loop has seen
    // the state change.
    return answer + socket.readAll();
}

} // namespace

TEST_F(StartupTest, TheRunningViewerListensBesideItsLockInTheUsersOwnFolder)
{
    const std::string socket = m_dir.File(SENDALO_MUTEX_NAME) + ".socket";
    // Left by a viewer that died: the holder of the lock replaces it.
    Write(std::string(SENDALO_MUTEX_NAME) + ".socket", "stale");
    ASSERT_TRUE(Start());
    ASSERT_NE(theApp.GetActivationServer(), nullptr);
    EXPECT_EQ(theApp.GetActivationServer()->GetPath().toStdString(), socket);
    struct stat st {};
    // lstat does not follow a symbolic link, so the checks below are about the entry at this very
    // path.
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask 077 covers the group's and others' bits. Mode 0600 gives 0 and passes; 0660 gives
    // 060 and fails.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    theApp.ExitInstance();
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST_F(StartupTest, ASecondStartLeavesTheFirstOnesSocketAlone)
{
    const pid_t child = HoldLockInChild(m_dir.Path());
    ASSERT_GT(child, 0);
    // A plain file with known bytes is enough here: if the refused start removed or replaced it,
    // the comparison below would differ.
    const std::string socket = Write(std::string(SENDALO_MUTEX_NAME) + ".socket", "the first one's");
    m_user.AnswerMessageBox();
    EXPECT_FALSE(Start());
    EXPECT_EQ(m_user.MessageTexts(), QStringList{Q("이미 센달로가 실행중입니다.")});
    EXPECT_EQ(theApp.GetActivationServer(), nullptr);
    EXPECT_EQ(ReadFileBytes(socket), "the first one's");
    // The child keeps the lock until every check is done; ended earlier, it would leave the lock
    // free for this start to take.
    EndChild(child, SIGKILL);
}

TEST_F(StartupTest, ARequestBringsTheWindowToTheFront)
{
    ASSERT_TRUE(Start());
    ActivationServer* server = theApp.GetActivationServer();
    ASSERT_NE(server, nullptr);
    int requests = 0;
    QObject::connect(server, &ActivationServer::Requested, [&] { ++requests; });

    // Minimised, with another window active.
    QWidget other;
    other.show();
    other.activateWindow();
    Frame()->showMinimized();
    // The window changes take effect through events, so these are handled before the two
    // assertions on the starting state. Without that state the test would prove nothing.
    QCoreApplication::processEvents();
    ASSERT_TRUE(Frame()->isMinimized());
    ASSERT_FALSE(Frame()->isActiveWindow());

    QString error;
    EXPECT_TRUE(ServeWhile([&] { return RequestActivation(server->GetPath(), error); })) << error.toStdString();
    EXPECT_EQ(requests, 1);
    // The window may become active some time after the request has been answered, so events are
    // served for up to 100 short rounds, stopping as soon as it is active. If it never is, the
    // checks below report it.
    for (int i = 0; i < 100 && !Frame()->isActiveWindow(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(Frame()->isMinimized());
    EXPECT_TRUE(Frame()->isVisible());
    EXPECT_TRUE(Frame()->isActiveWindow());
    EXPECT_TRUE(m_user.Shown().empty());
}

TEST_F(StartupTest, OnlyTheRequestLineIsAnswered)
{
    ASSERT_TRUE(Start());
    ActivationServer* server = theApp.GetActivationServer();
    ASSERT_NE(server, nullptr);
    int requests = 0;
    QObject::connect(server, &ActivationServer::Requested, [&] { ++requests; });
    // A copy of the path, because it is needed once more after the viewer has exited.
    const QString path = server->GetPath();
    struct Case {
        QByteArray sent, answer;
        int requests;
    };
    // The match must be exact: "activate now" begins with the right word and still gets neither an
    // answer nor a signal. The 200 letters carry no line end, so they never form a complete
    // request.
    for (const Case& c : {Case{"activate\n", "ok\n", 1}, Case{"hello\n", "", 0}, Case{"activate now\n", "", 0},
                          Case{QByteArray(200, 'a'), "", 0}}) {
        SCOPED_TRACE(c.sent.left(20).toStdString());
        // The connected lambda counts into this same variable, so it goes back to 0 for each case.
        requests = 0;
        QByteArray answer;
        // The answer travels through the captured variable and the returned true is not used.
        // Reading it afterwards is sound because ServeWhile has joined the thread by then.
        ServeWhile([&] {
            answer = SendRaw(path, c.sent);
            return true;
        });
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(requests, c.requests);
    }
    // Nobody listening: the second start says so instead of waiting.
    theApp.ExitInstance();
    QString error;
    EXPECT_FALSE(RequestActivation(path, error, 500));
    EXPECT_FALSE(error.isEmpty());
}

namespace {

// Unlike ServeWhile this has no early end: it serves events for the full time, which suits checks
// on what the viewer does as time passes.
void ServeFor(std::chrono::milliseconds time)
{
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

// A few callers are served at once, the rest hung up on at once, and every
// one that says nothing is dropped after a second; a viewer that quits
// with callers still connected lets them go.
TEST_F(StartupTest, IdleCallersAreFewAndBrief)
{
    ASSERT_TRUE(Start());
    ActivationServer* server = theApp.GetActivationServer();
    ASSERT_NE(server, nullptr);
    std::vector<int> callers;
    // Three callers more than the viewer serves at once, which is the number expected to be hung
    // up on below.
    for (int i = 0; i < ActivationServer::MAX_CLIENTS + 3; ++i)
        callers.push_back(ConnectTo(server->GetPath().toStdString()));
    ServeFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server->ClientCount(), ActivationServer::MAX_CLIENTS);
    // A wait of 0 only looks at the present state of each connection. The lambda counts afresh on
    // every call, so it serves for both checks.
    const auto hungUp = [&] { return std::count_if(callers.begin(), callers.end(), [](int fd) { return HungUpWithin(fd, 0); }); };
    EXPECT_EQ(hungUp(), 3);
    // The wait starts when the callers have already been connected for a while, so each is past
    // its limit by the end, with 300 ms to spare.
    ServeFor(std::chrono::milliseconds(ActivationServer::REQUEST_WAIT_MS + 300));
    EXPECT_EQ(server->ClientCount(), 0);
    EXPECT_EQ(hungUp(), static_cast<long>(callers.size()));
    // The test closes its own ends only now. Had it done so earlier, the client count could have
    // dropped to 0 because the callers left, not because the viewer dropped them.
    for (const int fd : callers)
        ::close(fd);

    // Served at once again.
    QString error;
    EXPECT_TRUE(ServeWhile([&] { return RequestActivation(server->GetPath(), error); })) << error.toStdString();

    const int last = ConnectTo(server->GetPath().toStdString());
    ServeFor(std::chrono::milliseconds(100));
    EXPECT_EQ(server->ClientCount(), 1);
    theApp.ExitInstance();
    // poll reports a hang-up even when only POLLIN is asked for, so 1 means the viewer let the
    // caller go; 0 would mean that a second passed with the connection still open.
    pollfd p{last, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 1000), 1);
    ::close(last);
}

TEST(ProgramPathTest, FolderIsThePartBeforeTheLastSeparator)
{
    EXPECT_EQ(ProgramFolderOf(u"/usr/local/bin/sendalo"), u"/usr/local/bin");
    // The last separator is at position 0, so nothing stands before it. The result is the same
    // empty text as for a name without any separator.
    EXPECT_EQ(ProgramFolderOf(u"/sendalo"), u"");
    EXPECT_EQ(ProgramFolderOf(u"sendalo"), u"");
    EXPECT_EQ(platform::ExecutablePath(), std::filesystem::canonical("/proc/self/exe").string());
}

// Sets or unsets environment variables for one scope, restoring them after.
class ScopedEnv {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = std::getenv(name);
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        // An empty optional means the variable did not exist, which is not the same as an empty
        // value.
        m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        // Undone newest first, so that a name set twice ends at its original value. If A was 1 and
        // is set to 2 and then 3, the saved values are 1 and 2; going backwards restores 2, then
        // 1.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST(ProgramPathTest, SettingsPathIsTheOverrideAPortableCopyOrTheConfigFolder)
{
    struct Case {
        const char* what;
        bool override;           // SENDALO_INI names other.ini
        bool besideProgram;      // a sendalo.ini lies in the (writable) program folder
        const char* configHome;  // XDG_CONFIG_HOME, relative to the test folder; nullptr: unset
        const char* expected;    // relative to the test folder
    };
    const Case cases[] = {
        {"SENDALO_INI wins over a portable copy", true, true, "config", "other.ini"},
        {"SENDALO_INI wins over the config folder", true, false, "config", "other.ini"},
        {"a sendalo.ini beside the program is used", false, true, "config", "bin/sendalo.ini"},
        {"a writable program folder without one: the config folder", false, false, "config",
         "config/sendalo/sendalo.ini"},
        {"XDG_CONFIG_HOME unset: ~/.config", false, false, nullptr, "home/.config/sendalo/sendalo.ini"},
        {"XDG_CONFIG_HOME relative: ~/.config", false, false, "", "home/.config/sendalo/sendalo.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::filesystem::create_directories(dir.File("bin"));
        // The fourth case depends on this: being able to write beside the program must not be
        // reason enough to keep the settings there.
        ASSERT_EQ(::access(dir.File("bin").c_str(), W_OK), 0);
        if (c.besideProgram)
            dir.Write("bin/sendalo.ini", "");
        // Declared inside the loop, so each case starts from the outer environment and not from
        // what the case before it set.
        ScopedEnv env;
        env.Set("SENDALO_INI", c.override ? dir.File("other.ini").c_str() : nullptr);
        // HOME points into the test folder, so the fallback to ~/.config does not touch the
        // settings of whoever runs the tests.
        env.Set("HOME", dir.File("home").c_str());
        // The XDG rules call for relative paths to be ignored. The last check of the case makes
        // sure no folder of this name appears in the working directory.
        const std::string relative = "config-relative";
        // Three choices in one: nullptr unsets the variable, an empty text stands for the relative
        // path, and anything else becomes a full path in the test folder. The temporary strings
        // live until Set returns, and setenv has made its copy by then.
        env.Set("XDG_CONFIG_HOME", !c.configHome ? nullptr
                                   : *c.configHome ? dir.File(c.configHome).c_str()
                                                   : relative.c_str());
        EXPECT_EQ(SettingsPathFor(platform::FromUtf8(dir.File("bin"))), platform::FromUtf8(dir.File(c.expected)));
        if (!c.override && !c.besideProgram) {
            // The folder is made, so that the first save succeeds; nothing
            // is written beside the program.
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(dir.File(c.expected)).parent_path()));
            EXPECT_FALSE(std::filesystem::exists(dir.File("bin/sendalo.ini")));
            EXPECT_FALSE(std::filesystem::exists(relative));
        }
    }
}

// The program itself, copied into a folder whose path is far longer than
// 256 characters with a portable sendalo.ini beside it, finds its folder and
// uses that file.
TEST(ProgramPathTest, LongProgramPathIsReadWhole)
{
    TempDir dir;
    std::string folder = dir.Path();
    // Each round adds 34 bytes in UTF-8: the slash, 6 for the two syllables, the hyphen and 26
    // letters. The folder ends up between 400 and 433 bytes unless the temporary path was longer
    // already, while each single name stays well below the usual limit of 255.
    while (folder.size() < 400)
        folder += "/폴더-abcdefghijklmnopqrstuvwxyz";
    std::filesystem::create_directories(folder);
    const std::string exe = folder + "/sendalo";
    std::filesystem::copy_file(SENDALO_EXE, exe);
    std::ofstream(folder + "/sendalo.ini").flush();
    // An inherited SENDALO_INI would win over the file beside the program, so it is removed. The
    // quotes keep the path one word for the shell that popen starts.
    const std::string command = "env -u SENDALO_INI '" + exe + "' --settings-path";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[2048] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    // The pipe is closed before the assertion on got, so the child is waited for even if it
    // printed nothing. A result of 0 means that it exited normally with status 0.
    EXPECT_EQ(::pclose(pipe), 0);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(line), folder + "/sendalo.ini\n");
}

// Installed into a prefix it may write (as root does), the program keeps
// its settings in the user's config folder, not beside itself.
TEST(ProgramPathTest, InstalledProgramKeepsItsSettingsOutOfItsFolder)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("prefix/bin"));
    const std::string exe = dir.File("prefix/bin/sendalo");
    std::filesystem::copy_file(SENDALO_EXE, exe);
    // With XDG_CONFIG_HOME removed and HOME set into the test folder, the expected place is known
    // exactly. No sendalo.ini lies beside the copied program, which is what sets this apart from
    // the portable case above.
    const std::string command =
        "env -u SENDALO_INI -u XDG_CONFIG_HOME HOME='" + dir.File("home") + "' '" + exe + "' --settings-path";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[2048] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    EXPECT_EQ(::pclose(pipe), 0);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(line), dir.File("home/.config/sendalo/sendalo.ini") + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("prefix/bin/sendalo.ini")));
}

using MainWindowTest = ViewerTest;

TEST_F(MainWindowTest, MenuAndCommandBarAsLaidOut)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Caption(), Q("센달로"));
    EXPECT_TRUE(Frame()->isVisible());

    QMenuBar* menu = Frame()->GetMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), Q("센달로"));
    QMenu* popup = menu->actions()[0]->menu();
    ASSERT_NE(popup, nullptr);
    QStringList items;
    std::vector<int> commands;
    for (QAction* action : popup->actions()) {
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
        // Every item gets an entry, so both lists share their indexes: -1 marks a submenu and a
        // separator without data gives 0. The commands are therefore found at 1, 2, 4 and 6.
        commands.push_back(action->menu() ? -1 : action->data().toInt());
    }
    EXPECT_EQ(items, (QStringList{Q("사전선택"), Q("사전관리"), Q("글꼴설정"), "-", Q("센달로에 대하여"), "-",
                                  Q("그만 보자")}));
    EXPECT_EQ(commands[1], 32779);
    EXPECT_EQ(commands[2], 32781);
    EXPECT_EQ(commands[4], 57664);
    EXPECT_EQ(commands[6], 57665);
    EXPECT_EQ(popup->actions()[0]->menu(), DictionaryMenu());
    EXPECT_TRUE(CheckedItems().isEmpty());

    // The command bar: the menu, then the button table.
    QToolBar* bar = Frame()->GetCommandBar();
    QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 10);
    EXPECT_EQ(bar->widgetForAction(actions[0]), menu);
    std::vector<int> table;
    // Starts at 1 because action 0 holds the menu. The nine that remain are five buttons and four
    // separators, the latter noted as 0.
    for (int i = 1; i < actions.size(); ++i) {
        table.push_back(actions[i]->isSeparator() ? 0 : actions[i]->data().toInt());
        if (!actions[i]->isSeparator()) {
            EXPECT_FALSE(actions[i]->icon().isNull());
            // An image of exactly the bar's icon size is drawn without scaling.
            EXPECT_EQ(actions[i]->icon().availableSizes().value(0), bar->iconSize());
            EXPECT_TRUE(actions[i]->text().isEmpty());
            EXPECT_TRUE(actions[i]->isEnabled());
        }
    }
    EXPECT_EQ(table, (std::vector<int>{0, 32771, 32772, 0, 32773, 0, 32774, 32775, 0}));
}

TEST_F(MainWindowTest, HandheldSizeOnADesktopAndTheWholeOfASmallScreen)
{
    // On a desktop the window is a handheld's screen; on a small screen its
    // frame, border included, is the whole screen.
    platform::ui::OverrideAvailableScreenSize(QSize(1920, 1080));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->size(), QSize(360, 600));
    // The viewer is ended and started anew because the window takes its size from the screen at
    // the start.
    theApp.ExitInstance();
    platform::ui::OverrideAvailableScreenSize(QSize(320, 480));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Frame()->frameGeometry(), QRect(0, 0, 320, 480));
    theApp.ExitInstance();
    // The override outlasts the viewer, so it is taken back to keep later tests on the real screen
    // size.
    platform::ui::OverrideAvailableScreenSize(std::nullopt);
}

TEST_F(MainWindowTest, ExitCommandClosesTheWindow)
{
    ASSERT_TRUE(Start());
    Command(ID_APP_EXIT);
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(MainWindowTest, AboutBoxIsCentredAndChangesNothing)
{
    ASSERT_TRUE(Start());
    QString text;
    QRect dialogRect, iconRect;
    // Queued before the command, because a modal dialog keeps control until it is closed; the
    // driver's reject at its end is what lets Command return.
    m_user.Drive([&](QDialog& dialog) {
        const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
        // The labels are told apart by what they hold: one with text is the wording, one with only
        // an image is the icon.
        for (QLabel* label : labels) {
            if (!label->text().isEmpty())
                text = label->text();
            else if (label->pixmap().isNull() == false)
                iconRect = label->geometry();
        }
        // Measured while the dialog is on screen. The outer frame is used because it is compared
        // with the main window's outer frame; the horizontal and vertical offsets of the centres
        // may add up to 4 pixels.
        dialogRect = dialog.frameGeometry();
        EXPECT_EQ(dialog.windowTitle(), Q("센달로에 대하여"));
        // A picture for looking at, saved only when the variable names a folder; no check depends
        // on it.
        if (const char* out = std::getenv("SENDA_TEST_OUT")) {
            std::filesystem::create_directories(out);
            dialog.grab().save(QString::fromUtf8(out) + "/sendalo-about.png");
        }
        dialog.reject();
    });
    Command(ID_APP_ABOUT);
    EXPECT_EQ(ModalRuns("CAboutDlg"), 1);
    EXPECT_TRUE(text.startsWith(Q("센달로 1.0\n\n"))) << text.toStdString();
    EXPECT_GT(text.size(), Q("센달로 1.0\n\n").size());
    EXPECT_TRUE(iconRect.isValid());
    EXPECT_EQ(iconRect.topLeft(), QPoint(0, 0));
    // Within the frame's margins, which are not known before a window shows.
    EXPECT_LE((dialogRect.center() - Frame()->frameGeometry().center()).manhattanLength(), 4);
    EXPECT_EQ(Caption(), Q("센달로"));
    EXPECT_TRUE(Text().isEmpty());
}

using DocumentTest = ViewerTest;

TEST_F(DocumentTest, FileOnTheCommandLineBecomesTheText)
{
    const std::string path = Write("메모.txt", Cp949("첫 줄\r\n둘째 줄 漢字\r\n"));
    ASSERT_TRUE(Start({QString::fromStdString(path)}));
    EXPECT_EQ(Text(), Q("첫 줄\n둘째 줄 漢字\n"));
    EXPECT_TRUE(View()->isReadOnly());
}

TEST_F(DocumentTest, UnreadableFileEndsTheStartWithAMessage)
{
    const std::string missing = m_dir.File("없음.txt");
    // The first three bytes are a syllable in UTF-8, but 0xFF cannot begin a character in code
    // page 949, so the file exists and can be read yet not decoded.
    const std::string notCp949 = Write("utf8.txt", "\xEA\xB0\x80\xFF");
    // The missing file's message ends with the system's reason; the undecodable one has none to
    // add, so its message stops after the path.
    for (const auto& [path, reason] : {std::pair{missing, ": No such file or directory"}, std::pair{notCp949, ""}}) {
        m_user.Clear();
        m_user.AnswerMessageBox();
        EXPECT_FALSE(Start({QString::fromStdString(path)}));
        EXPECT_EQ(m_user.MessageTexts(), QStringList{Q("Cannot open - ") + QString::fromStdString(path) + Q(reason)});
        EXPECT_EQ(Frame(), nullptr);
        // Ends the failed start, so the next round begins from a viewer that is not running.
        theApp.ExitInstance();
    }
}

TEST_F(DocumentTest, NewEmptiesAndOpenReplacesTheText)
{
    const std::string first = Write("a.txt", Cp949("가나다"));
    const std::string second = Write("b.txt", Cp949("라마바"));
    ASSERT_TRUE(Start({QString::fromStdString(first)}));
    EXPECT_EQ(Text(), Q("가나다"));

    QAction* newKey = Frame()->FindCommand(ID_FILE_NEW);
    ASSERT_NE(newKey, nullptr);
    EXPECT_EQ(newKey->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    newKey->trigger();
    EXPECT_TRUE(Text().isEmpty());

    QAction* openKey = Frame()->FindCommand(ID_FILE_OPEN);
    ASSERT_NE(openKey, nullptr);
    EXPECT_EQ(openKey->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The file dialog's answer has to be waiting before the command is triggered.
    m_user.ChooseFile(QString::fromStdString(second));
    openKey->trigger();
    EXPECT_EQ(Text(), Q("라마바"));
    EXPECT_EQ(theApp.GetDocument()->GetPathName(), second);

    // A cancelled dialog must leave the open text as it was and not empty it first.
    m_user.CancelFile();
    openKey->trigger();
    EXPECT_EQ(Text(), Q("라마바"));
}
