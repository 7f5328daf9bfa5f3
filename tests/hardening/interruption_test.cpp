// The sendaki program interrupted, run twice at once, short of memory, and
// aimed by another user at a file of the user's: the user's files survive,
// and nothing of ours is left beside them.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/support/address_limit.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/importsources.h"
#include "common/dictformat.h"
#include "platform/lockfile.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Counting from 100000 keeps the headwords six digits wide up to 900000 entries. With tag "w" the
// first entry is "w100000\nbody of w\n\n", 19 bytes, so Entries(20000, "w") is 380000 bytes.
std::string Entries(std::size_t count, const char* tag)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += tag + std::to_string(100000 + i) + "\nbody of " + tag + "\n\n";
    return text;
}

// Directory order is unspecified, so the names are sorted to let the tests compare whole lists:
// one leftover file of any name fails them. Folders are listed by name and not entered, and
// callers must write their expected lists in the same byte order.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// sendaki with arguments, standard error into err; its pid.
pid_t Start(const std::vector<std::string>& arguments, const std::string& err)
{
    // The folder is not changed here, so callers pass full paths. The child leaves by execv or
    // _exit, so it never returns into the test or runs its exit handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        // O_TRUNC lets runs that follow one another share one err file, each leaving only its own
        // message there. Runs that overlap need a file each.
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        // The pointers lead into the strings of arguments, which the child has in its own copy of
        // memory until execv replaces it.
        std::vector<char*> argv{const_cast<char*>(SENDAKI_BINARY)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        // execv finds the end of the list by this null pointer.
        argv.push_back(nullptr);
        ::execv(SENDAKI_BINARY, argv.data());
        ::_exit(127);
    }
    // Every pid returned has to be handed to Wait, which collects the child. Signals go to it
    // before that, while the pid is still surely its own.
    return child;
}

// Gives the raw wait status, to be taken apart with WIFEXITED, WEXITSTATUS and WTERMSIG. A plain 0
// means exit code 0, which is why some tests compare it directly. There is no deadline here: it
// blocks until the child ends.
int Wait(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// Polls done every millisecond, for at most 20 scaled seconds. done is asked before the clock is
// looked at, so a condition that already holds succeeds without any sleep.
bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + Scaled(20s);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// The name must be longer than the suffix: "x.tmp" counts, ".tmp" alone does not, and neither does
// the folder "tmp" that the import test makes. Subfolders are not searched.
bool HasTemporary(const std::string& folder)
{
    for (const std::string& name : Names(folder))
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0)
            return true;
    return false;
}

// A conversion that reads its text from a pipe, which the test keeps open:
// it is sure to be part way when the signal comes.
TEST(Interrupted, ConversionLeavesTheEarlierDictionaryAndNoTemporary)
{
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        TempDir dir;
        dir.Write("a.sdd", "earlier data");
        dir.Write("a.sdx", "earlier index");
        const std::string fifo = dir.File("a.txt");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        // The child has to be started before the pipe is opened below: opening a pipe for writing
        // blocks until somebody opens it for reading.
        const pid_t child = Start({"convert", fifo}, dir.File("err"));
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        // 380000 bytes are more than a pipe holds by default on Linux (64 KiB), so the write
        // returns only after the child has read most of them.
        const std::string part = Entries(20000, "w");
        ASSERT_EQ(::write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
        // Signalled any earlier, the child might have nothing to clean up yet and the test would
        // pass without showing anything.
        ASSERT_TRUE(WaitFor([&] { return HasTemporary(dir.Path()); }));
        ASSERT_TRUE(fs::exists(dir.File("a.sdd.lock")));
        ::kill(child, sig);
        // The writer stays open until the child is gone. Closed sooner, it would give the child
        // the end of its text, and the conversion could finish instead of being interrupted.
        const int status = Wait(child);
        ::close(writer);
        // The program must die of the signal itself, not exit with a code of its own, so that
        // whoever started it can tell it was interrupted.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig); // the shell shows 128 + sig
        EXPECT_EQ(ReadFileBytes(dir.File("a.sdd")), "earlier data");
        EXPECT_EQ(ReadFileBytes(dir.File("a.sdx")), "earlier index");
        // a.txt is the pipe and err the child's standard error. The lock file seen above has to be
        // gone as well as the temporary.
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.sdd", "a.sdx", "a.txt", "err"}));
    }
}

TEST(Interrupted, ConversionBackLeavesNoTemporary)
{
    TempDir dir;
    // Large enough that the signal comes first: 256 MiB of a sparse file.
    const std::string data = dir.File("big.sdd");
    {
        const int fd = ::open(data.c_str(), O_WRONLY | O_CREAT, 0600);
        // 256 << 20 is 268435456 bytes. ftruncate only sets the length: the file reads as zeros
        // and takes next to no disk space.
        ASSERT_EQ(::ftruncate(fd, 256 << 20), 0);
        ::close(fd);
    }
    const pid_t child = Start({"totext", data, "--out", dir.File("big.txt")}, dir.File("err"));
    ASSERT_TRUE(WaitFor([&] { return HasTemporary(dir.Path()); }));
    ::kill(child, SIGINT);
    const int status = Wait(child);
    // Unlike a conversion fed from a pipe, this one can end by itself between the sighting of the
    // temporary and the signal. That run proves nothing, so it is skipped, not failed.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the conversion ended before the signal came";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    // No big.txt: the output does not appear under its own name unless the conversion completes.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"big.sdd", "err"}));
}

// An import hands its text to the conversion as it makes it: the signal part
// way leaves no dictionary, and nothing in TMPDIR.
TEST(Interrupted, ImportLeavesNoScratchTextAndNoDictionary)
{
    TempDir dir;
    const std::string scratch = dir.File("tmp");
    fs::create_directory(scratch);
    // 256 definitions of 1 MiB of a sparse file: long enough to interrupt.
    const std::string dict = dir.File("a.dict");
    {
        const int fd = ::open(dict.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::ftruncate(fd, 256 << 20), 0);
        ::close(fd);
    }
    std::string index;
    // Entry i starts at i MiB and is 1 MiB long, so the last, w255, ends exactly at the 256 MiB
    // end of the file. The offset is widened before the shift to match a 64-bit number.
    for (int i = 0; i < 256; ++i)
        index += "w" + std::to_string(i) + "\t" + Base64Number(std::uint64_t(i) << 20) + "\t" + Base64Number(1 << 20) + "\n";
    dir.Write("a.index", index);
    const char* old = std::getenv("TMPDIR");
    // A copy, since setenv may invalidate what getenv returned.
    const std::string oldTmp = old ? old : "";
    ::setenv("TMPDIR", scratch.c_str(), 1);
    const pid_t child = Start({"import", dir.File("a.index")}, dir.File("err"));
    // The child took its environment at the fork, so the test's own can be put back at once. A
    // TMPDIR that was not set is removed again, not left as an empty string.
    old ? ::setenv("TMPDIR", oldTmp.c_str(), 1) : ::unsetenv("TMPDIR");
    // This looks beside a.index, where the dictionary is being made, not in the scratch folder.
    ASSERT_TRUE(WaitFor([&] { return HasTemporary(dir.Path()); }));
    ::kill(child, SIGTERM);
    const int status = Wait(child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        GTEST_SKIP() << "the import ended before the signal came";
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(Names(scratch), std::vector<std::string>{});
    // "tmp" is the scratch folder itself. Neither a.sdd nor a.sdx may stand here, nor a lock file.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.dict", "a.index", "err", "tmp"}));
}

TEST(Interrupted, TemporaryOfAKilledRunGoesWithTheNextConversion)
{
    TempDir dir;
    const std::string fifo = dir.File("a.txt");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // As above, the child comes first, because opening the writer waits for a reader.
    const pid_t child = Start({"convert", fifo}, dir.File("err"));
    const int writer = ::open(fifo.c_str(), O_WRONLY);
    // A pipe is read once its writer has written.
    const std::string part = Entries(20000, "w");
    ASSERT_EQ(::write(writer, part.data(), part.size()), static_cast<ssize_t>(part.size()));
    ASSERT_TRUE(WaitFor([&] { return HasTemporary(dir.Path()); }));
    ::kill(child, SIGKILL);
    Wait(child);
    ::close(writer);
    ASSERT_TRUE(HasTemporary(dir.Path())); // no handler runs for SIGKILL
    // An ordinary file takes the pipe's place under the same name, so the next conversion has the
    // same outputs as the killed one and can reach the end of its text.
    fs::remove(fifo);
    dir.Write("a.txt", Entries(10, "w"));
    // Exit code 0 also shows that nothing the killed run left behind, a lock file included, keeps
    // the next one out.
    EXPECT_EQ(Wait(Start({"convert", fifo}, dir.File("err"))), 0);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.sdd", "a.sdx", "a.txt", "err"}));
}

TEST(TwoAtOnce, ASecondConversionIntoTheSameFilesIsRefused)
{
    TempDir dir;
    dir.Write("a.txt", Entries(10, "w"));
    dir.Write("a.sdd", "earlier data");
    // Each output has a lock of its own, and holding either must be enough to refuse the whole
    // conversion.
    for (const char* held : {"a.sdd", "a.sdx"}) {
        SCOPED_TRACE(held);
        platform::LockFile other;
        // The test process holds the lock itself, so the child meets it for certain and no timing
        // is involved.
        ASSERT_EQ(other.Acquire(platform::LockPathFor(dir.File(held))), platform::LockFile::Result::Acquired);
        const int status = Wait(Start({"convert", dir.File("a.txt")}, dir.File("err")));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadFileBytes(dir.File("err")), "Another conversion is writing this file - " + dir.File(held) + "\n");
        // Checked in the a.sdx round too: a conversion that cannot have its index must not have
        // replaced the data file already.
        EXPECT_EQ(ReadFileBytes(dir.File("a.sdd")), "earlier data");
    }
}

// Each dictionary that stands is whole: its index is the one made from the
// same text as its data file.
TEST(TwoAtOnce, RacingConversionsNeverMixTheirFiles)
{
    TempDir dir;
    // Different tags and counts make the two results differ in content and in length, so a file
    // can be matched to its text.
    const std::string texts[] = {Entries(3000, "a"), Entries(2000, "b")};
    dir.Write("one.txt", texts[0]);
    dir.Write("two.txt", texts[1]);
    std::string indexes[2];
    // Each text is first converted alone, which gives the index that belongs with it. The race
    // below is judged against these two.
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(Wait(Start({"convert", dir.File(i ? "two.txt" : "one.txt"), "--data", dir.File("x.sdd"), "--index",
                              dir.File("x.sdx")},
                             dir.File("err"))),
                  0);
        indexes[i] = ReadFileBytes(dir.File("x.sdx"));
    }
    int refused = 0;
    for (int round = 0; round < 200; ++round) {
        // Both children are started before either is waited for, so that they can overlap. They
        // write the same x.sdd and x.sdx but need separate err files.
        const pid_t a = Start({"convert", dir.File("one.txt"), "--data", dir.File("x.sdd"), "--index", dir.File("x.sdx")},
                              dir.File("err1"));
        const pid_t b = Start({"convert", dir.File("two.txt"), "--data", dir.File("x.sdd"), "--index", dir.File("x.sdx")},
                              dir.File("err2"));
        for (const pid_t p : {a, b}) {
            const int status = Wait(p);
            ASSERT_TRUE(WIFEXITED(status));
            // 0 is a finished conversion and 1 a refused one. Anything higher, such as the 127 of
            // a failed execv, fails the test.
            ASSERT_LE(WEXITSTATUS(status), 1);
            // With the exit code known to be 0 or 1, adding it counts the refusals.
            refused += WEXITSTATUS(status);
        }
        const std::string data = ReadFileBytes(dir.File("x.sdd"));
        const std::string index = ReadFileBytes(dir.File("x.sdx"));
        // The data file decides which text won the round, and the index must then be that text's.
        // -1 means a torn or mixed data file.
        const int which = data == Scrambled(texts[0]) ? 0 : data == Scrambled(texts[1]) ? 1 : -1;
        ASSERT_NE(which, -1) << "round " << round << ": the data file is neither text";
        ASSERT_EQ(index, indexes[which]) << "round " << round << ": an index beside another text's data file";
    }
    // Only recorded, not checked: how often the two really collide depends on the machine.
    RecordProperty("refused", refused);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"err", "err1", "err2", "one.txt", "two.txt", "x.sdd", "x.sdx"}));
}

TEST(OtherUsersLink, NeitherConversionWritesThroughIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root to switch users";
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    // Open to all with the sticky bit, as /tmp is: the other user can add names here but not
    // remove the user's. The folder above was given 0755 so that he can reach it.
    const std::string shared = dir.File("shared");
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string victim = dir.Write("bashrc", "the user's shell settings\n");
    const std::string gift = Scrambled("echo planted\n");
    dir.Write("shared/gift.sdd", gift);
    dir.Write("shared/words.txt", "word\nbody\n");
    // A child switches user, because after setuid the process cannot become root again and the
    // test still needs to be.
    const pid_t planter = ::fork();
    if (planter == 0) {
        // The group goes first: once the user is changed, the right to change the group is gone.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // The links carry the names that the programs derive for their outputs: gift.txt from
        // gift.sdd and words.sdd from words.txt.
        const bool ok = ::symlink(victim.c_str(), (shared + "/gift.txt").c_str()) == 0 &&
                        ::symlink(victim.c_str(), (shared + "/words.sdd").c_str()) == 0;
        ::_exit(ok ? 0 : 1);
    }
    ASSERT_EQ(Wait(planter), 0);
    // --force has its own case: it must not lift the refusal.
    const struct {
        std::vector<std::string> arguments;
        std::string link;
    } cases[] = {
        {{"totext", shared + "/gift.sdd"}, shared + "/gift.txt"},
        {{"totext", "--force", shared + "/gift.sdd"}, shared + "/gift.txt"},
        {{"convert", shared + "/words.txt"}, shared + "/words.sdd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const int status = Wait(Start(c.arguments, dir.File("err")));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadFileBytes(dir.File("err")), "Cannot open - " + c.link + ": a symbolic link owned by another user\n");
        EXPECT_EQ(ReadFileBytes(victim), "the user's shell settings\n");
    }
    // Both links still stand, neither replaced nor removed, and no index, lock or temporary was
    // added.
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"gift.sdd", "gift.txt", "words.sdd", "words.txt"}));
}

// Another user's links deeper in a path (a folder of the path, a companion
// file of an import) and another user's pipes where a program reads or
// writes: refused at once, naming the link, the user's files untouched.
TEST(OtherUsersLink, NoProgramReadsOrWritesThroughItAtAnyDepthNorWaitsOnTheirPipe)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving links and pipes to another user needs root";
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string shared = dir.File("shared");
    fs::create_directories(shared + "/pub");
    fs::create_directories(dir.File("home/dicts"));
    ::chmod(shared.c_str(), 01777);
    ::chmod((shared + "/pub").c_str(), 01777);
    const std::string secret = dir.Write("home/secret.txt", "the user's secret\n");
    const std::string words = Scrambled("own\nbody\n");
    dir.Write("home/dicts/words.sdd", words);
    dir.Write("home/dicts/notes.txt", "the user's notes\n");
    dir.Write("home/x.txt", "word\nbody\n");
    dir.Write("home/good.sdd", Scrambled("good\nbody\n"));
    dir.Write("shared/pub/words.txt", "word\nbody\n");
    dir.Write("shared/pub/notes.sdd", Scrambled("note\nbody\n"));
    WriteIfoDictionary(shared, "evil", {{"word", "the definition"}});
    // Makes room for a link of the same name, so that the .ifo named on the command line is an
    // ordinary file and only its companion leads elsewhere.
    fs::remove(shared + "/evil.dict");
    // Root can give a link away without switching user. It has to be lchown: chown would follow
    // the link and give away the user's own file.
    const auto plant = [](const std::string& target, const std::string& link) {
        return ::symlink(target.c_str(), link.c_str()) == 0 && ::lchown(link.c_str(), 65534, 65534) == 0;
    };
    const auto fifo = [](const std::string& path) {
        return ::mkfifo(path.c_str(), 0666) == 0 && ::chown(path.c_str(), 65534, 65534) == 0;
    };
    ASSERT_TRUE(plant(secret, shared + "/evil.dict"));
    ASSERT_TRUE(plant(dir.File("home/dicts"), shared + "/out"));
    // words.sdd stands where the conversion of words.txt writes, notes.txt is named by --out, and
    // fifo.txt is a source to read.
    ASSERT_TRUE(fifo(shared + "/pub/words.sdd") && fifo(shared + "/pub/notes.txt") && fifo(shared + "/pub/fifo.txt"));
    const std::string link = ": a symbolic link owned by another user";
    // When the link is a folder on the way, the message names the file asked for first and then
    // the link in brackets, here shared/out.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"import", shared + "/evil.ifo"}, "Cannot open - " + shared + "/evil.dict" + link},
        {{"convert", dir.File("home/x.txt"), "--data", shared + "/out/words.sdd", "--index", shared + "/out/words.sdx"},
         "Cannot open - " + shared + "/out/words.sdd" + link + " (" + shared + "/out)"},
        {{"totext", dir.File("home/good.sdd"), "--out", shared + "/out/notes.txt"},
         "Cannot open - " + shared + "/out/notes.txt" + link + " (" + shared + "/out)"},
        {{"totext", shared + "/out/words.sdd"}, "Cannot open - " + shared + "/out/words.sdd" + link + " (" + shared + "/out)"},
        {{"convert", shared + "/pub/words.txt"}, "Cannot open - " + shared + "/pub/words.sdd: not a regular file"},
        {{"totext", shared + "/pub/notes.sdd", "--out", shared + "/pub/notes.txt"},
         "Cannot open - " + shared + "/pub/notes.txt: not a regular file"},
        {{"convert", shared + "/pub/fifo.txt"}, "Cannot open - " + shared + "/pub/fifo.txt: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const auto start = std::chrono::steady_clock::now();
        const int status = Wait(Start(c.arguments, dir.File("err")));
        // Opening a pipe with nobody at its other end normally blocks, so a prompt end shows that
        // the program did not wait on it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, Scaled(10s));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadFileBytes(dir.File("err")), c.message + "\n");
    }
    EXPECT_EQ(ReadFileBytes(secret), "the user's secret\n");
    EXPECT_EQ(ReadFileBytes(dir.File("home/dicts/words.sdd")), words);
    EXPECT_EQ(ReadFileBytes(dir.File("home/dicts/notes.txt")), "the user's notes\n");
    // home/dicts is what shared/out leads to. A words.sdx, lock or temporary here would mean that
    // something was written through the link.
    EXPECT_EQ(Names(dir.File("home/dicts")), (std::vector<std::string>{"notes.txt", "words.sdd"}));
    EXPECT_EQ(Names(shared), (std::vector<std::string>{"evil.dict", "evil.idx", "evil.ifo", "out", "pub"}));
    EXPECT_EQ(Names(shared + "/pub"),
              (std::vector<std::string>{"fifo.txt", "notes.sdd", "notes.txt", "words.sdd", "words.txt"}));
}

// The user's own pipe named by --out is a stream, as it has been; beside a
// source nobody waits on it.
TEST(OwnPipe, NamedByOutItStreamsBesideTheSourceItIsRefusedAtOnce)
{
    TempDir dir;
    dir.Write("a.sdd", Scrambled("word\nbody\n"));
    dir.Write("b.txt", "word\nbody\n");
    const std::string named = dir.File("named.txt");
    ASSERT_EQ(::mkfifo(named.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(dir.File("b.sdd").c_str(), 0600), 0);
    const pid_t child = Start({"totext", dir.File("a.sdd"), "--out", named}, dir.File("err"));
    // Read before waiting: the child cannot finish until somebody reads the pipe, so waiting for
    // it first would block both for good. The read ends when the child closes its side.
    EXPECT_EQ(ReadFileBytes(named), "word\nbody\n");
    EXPECT_EQ(Wait(child), 0);

    const auto start = std::chrono::steady_clock::now();
    // b.sdd, the output derived from b.txt, is a pipe without a reader. Here the program chose the
    // name itself, so it must refuse and not wait.
    const int status = Wait(Start({"convert", dir.File("b.txt")}, dir.File("err")));
    EXPECT_LT(std::chrono::steady_clock::now() - start, Scaled(10s));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(dir.File("err")), "Cannot open - " + dir.File("b.sdd") + ": a pipe that nobody reads\n");
}

TEST(ReadOnlyMount, EachOutputSaysWhyItCannotBeWritten)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount of our own needs root";
    TempDir dir;
    dir.Write("x.txt", "word\nbody\n");
    dir.Write("x.sdd", Scrambled("word\nbody\n"));
    dir.Write("x.tsv", "word\tbody\n");
    fs::create_directory(dir.File("ro"));
    const std::string ro = dir.File("ro");
    // arguments is one string because it is pasted into a shell command. Its paths are relative to
    // the test folder, which the command enters first.
    const struct {
        std::string arguments, output;
    } cases[] = {
        {"convert x.txt --data ro/x.sdd", "ro/x.sdd"},
        {"convert x.txt --index ro/x.sdx", "ro/x.sdx"},
        {"totext x.sdd --out ro/x.txt", "ro/x.txt"},
        {"import x.tsv --text ro/x.txt", "ro/x.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // In a mount namespace of its own, so that nothing outlives the test.
        const std::string command = "cd '" + dir.Path() + "' && unshare -m sh -c 'mount -t tmpfs -o ro none " + ro +
                                    " || exit 99; exec " SENDAKI_BINARY " " + c.arguments + "' >/dev/null 2>err";
        const int status = std::system(command.c_str());
        // 99 is the command's own sign that the mount failed, and 127 is the shell's for a program
        // not found, such as unshare. Neither says anything about sendaki.
        if (WEXITSTATUS(status) == 99 || WEXITSTATUS(status) == 127)
            GTEST_SKIP() << "no mount namespace here";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // The reason is the system's own text for a read-only file system, and the path is given
        // in full though the argument was relative.
        EXPECT_EQ(ReadFileBytes(dir.File("err")), "Cannot open - " + dir.File(c.output) + ": Read-only file system\n");
    }
}

TEST(ShortOfMemory, TheEarlierDictionaryStays)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    if (!AddressSpaceLimitHolds())
        GTEST_SKIP() << "an address-space limit does not hold here (an emulator)";
    TempDir dir;
    // The first 900000 entries take 19 bytes and the other 2100000, with seven digits, take 20:
    // 59.1 million bytes of text in all.
    dir.Write("a.txt", Entries(3000000, "w"));
    dir.Write("a.sdd", "earlier data");
    dir.Write("a.sdx", "earlier index");
    // The limit is in KiB, so 60000 is 61.4 million bytes, barely more than the text alone. Set in
    // a shell, it binds that shell and the program it starts, not the test.
    const std::string command = "cd '" + dir.Path() + "' && ulimit -v 60000 && '" SENDAKI_BINARY
                                "' convert a.txt >out 2>err";
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadFileBytes(dir.File("err")), "단어 저장공간 부족\n");
    // The closing message of a finished conversion must not be printed when the conversion failed.
    EXPECT_EQ(ReadFileBytes(dir.File("out")).find("파일변환을 마쳤습니다"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(dir.File("a.sdd")), "earlier data");
    EXPECT_EQ(ReadFileBytes(dir.File("a.sdx")), "earlier index");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.sdd", "a.sdx", "a.txt", "err", "out"}));
}

} // namespace
