// The conversions when their files change or fail under them: a source text
// that shrinks or is removed while it is read, and a write that fails part
// way over the files of an earlier conversion, which must survive it.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "converter/conversion.h"
#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "converter/sendakiform.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Stands in for the window, and for a caller of the conversion back.
class RecordingUi : public ISendakiUi, public ConversionObserver {
public:
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void DeleteAllLongWords() override {}
    int GetLongWordCount() override { return 0; }
    void InsertLongWord(int, const std::string&) override {}
    void ShowMembers(const SendakiFields& fields) override { status = fields.m_strStatus; }
    bool ConfirmReplace(const std::string&) override { return true; }
    void Message(const std::string& text) override { messages.push_back(text); }
    void LongHeadwordLine(std::uint64_t) override {}
    Texts messages;
    std::string status;
};

// Entries whose headwords sort in the order of the text: "entry0000000"...
constexpr std::size_t ENTRY_BYTES = 33; // "entry0000000\n" 13, the body 19, the blank line 1
std::string Entries(std::size_t count)
{
    std::string text;
    text.reserve(count * ENTRY_BYTES);
    char line[64];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "entry%07zu\nbody line of entry\n\n", i);
        text += line;
    }
    return text;
}

// Waits (a bounded time) until some file of folder other than source, that
// is an output or the temporary that will replace it, holds at least bytes,
// then does something to the source.
template <typename Act>
std::thread WhenWritten(const std::string& folder, const std::string& source, std::uintmax_t bytes, Act act)
{
    return std::thread([folder, source, bytes, act] {
        const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(20));
        for (bool written = false; !written && std::chrono::steady_clock::now() < deadline;) {
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                std::error_code sizeError;
                const std::uintmax_t size = it->file_size(sizeError);
                if (it->path() != source && !sizeError && size >= bytes)
                    written = true;
            }
            std::this_thread::yield();
        }
        act();
    });
}

// Either the conversion took the text as it was read (a prefix of what was
// there at the start, at least cut bytes long) and made a sound dictionary
// of it, or it said why it stopped and left no half-made files.
void ExpectDictionaryOfAPrefix(int result, const RecordingUi& ui, const std::string& text, std::size_t cut,
                               const TempDir& dir)
{
    if (result != 0) {
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].find(dir.File("a.txt")), std::string::npos) << ui.messages[0];
        EXPECT_FALSE(fs::exists(dir.File("a.sdd")));
        EXPECT_FALSE(fs::exists(dir.File("a.sdx")));
        return;
    }
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.status, SENDAKI_STATUS_DONE);
    const std::string data = ReadFileBytes(dir.File("a.sdd"));
    ASSERT_GE(data.size(), cut);
    ASSERT_LE(data.size(), text.size());
    const std::string read = text.substr(0, data.size());
    EXPECT_TRUE(data == Scrambled(read)) << "the data file is not the text read";
    // Every entry whose headword line was read whole, in order.
    std::vector<std::uint32_t> expected;
    for (std::size_t at = 0; at + 13 <= read.size(); at += ENTRY_BYTES)
        expected.push_back(static_cast<std::uint32_t>(at));
    EXPECT_EQ(IndexRecords(ReadFileBytes(dir.File("a.sdx"))), expected);
}

TEST(SourceChangesWhileRead, ATextThatShrinksGivesTheDictionaryOfWhatWasRead)
{
    // Cut ahead of the reading, and behind it (after 3 MB are written).
    for (const std::uintmax_t written : {std::uintmax_t(0), std::uintmax_t(3000000)}) {
        SCOPED_TRACE(written);
        TempDir dir;
        const std::string text = Entries(400000); // 13 MB
        const std::size_t cut = 1000003;          // inside a line
        SendakiFields fields;
        fields.m_strTextPath = dir.Write("a.txt", text);
        fields.m_strDataPath = dir.File("a.sdd");
        fields.m_strIndexPath = dir.File("a.sdx");
        std::thread shrink =
            WhenWritten(dir.Path(), fields.m_strTextPath, written, [&] { fs::resize_file(fields.m_strTextPath, cut); });
        RecordingUi ui;
        const int result = OnConvertToDictionary(fields, ui);
        shrink.join();
        ExpectDictionaryOfAPrefix(result, ui, text, cut, dir);
    }
}

TEST(SourceChangesWhileRead, ARemovedTextIsReadToItsEnd)
{
    // The open file keeps its bytes until it is closed.
    TempDir dir;
    const std::string text = Entries(200000);
    SendakiFields fields;
    fields.m_strTextPath = dir.Write("a.txt", text);
    fields.m_strDataPath = dir.File("a.sdd");
    fields.m_strIndexPath = dir.File("a.sdx");
    std::thread remove = WhenWritten(dir.Path(), fields.m_strTextPath, 100000, [&] { fs::remove(fields.m_strTextPath); });
    RecordingUi ui;
    EXPECT_EQ(OnConvertToDictionary(fields, ui), 0);
    remove.join();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ReadFileBytes(dir.File("a.sdd")) == Scrambled(text));
    EXPECT_EQ(IndexRecords(ReadFileBytes(dir.File("a.sdx"))).size(), 200000u);
}

TEST(SourceChangesWhileRead, ADataFileThatShrinksOrGoesGivesTheTextRead)
{
    const std::string text = Entries(400000);
    for (const bool removeIt : {false, true}) {
        SCOPED_TRACE(removeIt ? "removed" : "shrunk");
        TempDir dir;
        SendakiFields fields;
        fields.m_strReversePath = dir.Write("a.sdd", Scrambled(text));
        const std::string out = dir.File("back.txt");
        const std::size_t cut = removeIt ? text.size() : 777777;
        std::thread change = WhenWritten(dir.Path(), fields.m_strReversePath, removeIt ? 100000 : 2000000, [&] {
            if (removeIt)
                fs::remove(fields.m_strReversePath);
            else
                fs::resize_file(fields.m_strReversePath, cut);
        });
        RecordingUi ui;
        const int result = ConvertToText(fields.m_strReversePath, out, ui) == ConvertOutcome::Done ? 0 : -1;
        change.join();
        if (result != 0) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].find(fields.m_strReversePath), std::string::npos) << ui.messages[0];
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        const std::string back = ReadFileBytes(out);
        ASSERT_GE(back.size(), cut);
        EXPECT_TRUE(back == text.substr(0, back.size()));
    }
}

// Runs body in a child whose files may grow to at most limit bytes, with the
// signal ignored so that the write fails; the child's messages come back.
struct ChildRun {
    int result = -99;
    Texts messages;
};

template <typename Body>
ChildRun UnderFileSizeLimit(rlim_t limit, Body body)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit rl{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &rl);
        RecordingUi ui;
        const int result = body(ui);
        std::string report = std::to_string(result) + "\n";
        for (const std::string& m : ui.messages)
            report += m + "\n";
        const bool ok = ::write(fds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(ok ? 0 : 3);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ChildRun run;
    std::size_t at = report.find('\n');
    if (at == std::string::npos)
        return run;
    run.result = std::stoi(report.substr(0, at));
    for (std::size_t end; (end = report.find('\n', at + 1)) != std::string::npos; at = end)
        run.messages.push_back(report.substr(at + 1, end - at - 1));
    return run;
}

TEST(FailedWriteKeepsTheOldFiles, ConversionOverAnEarlierDictionary)
{
    // The dictionary of an earlier conversion is still the user's dictionary
    // when the new one cannot be written.
    const std::string body(100, 'x');
    const struct {
        std::string entry;
        int count;
        const char* failed;
    } cases[] = {{"a\n\n", 25000, "a.sdx"}, {"a\n" + body + "\n\n", 2000, "a.sdd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed);
        TempDir dir;
        const std::string oldData = Scrambled("old\nentry\n\n"), oldIndex(4, '\0');
        dir.Write("a.sdd", oldData);
        dir.Write("a.sdx", oldIndex);
        std::string text;
        for (int i = 0; i < c.count; ++i)
            text += c.entry;
        SendakiFields fields;
        fields.m_strTextPath = dir.Write("a.txt", text);
        fields.m_strDataPath = dir.File("a.sdd");
        fields.m_strIndexPath = dir.File("a.sdx");
        const ChildRun run = UnderFileSizeLimit(90000, [&](RecordingUi& ui) { return OnConvertToDictionary(fields, ui); });
        EXPECT_EQ(run.result, -1);
        ASSERT_EQ(run.messages.size(), 1u);
        EXPECT_NE(run.messages[0].find(dir.File(c.failed)), std::string::npos) << run.messages[0];
        EXPECT_TRUE(ReadFileBytes(dir.File("a.sdd")) == oldData) << "the earlier data file is lost";
        EXPECT_TRUE(ReadFileBytes(dir.File("a.sdx")) == oldIndex) << "the earlier index file is lost";
        EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), text);
    }
}

TEST(FailedWriteKeepsTheOldFiles, ConversionBackOverTheSourceText)
{
    // Converting back writes title.txt, often the very text the dictionary
    // was made from; a failure part way must not leave the user without it.
    TempDir dir;
    const std::string source = "the source text\n\nkept\n";
    dir.Write("a.txt", source);
    SendakiFields fields;
    fields.m_strReversePath = dir.Write("a.sdd", Scrambled(Entries(10000)));
    fields.m_strTextName = "a.txt";
    const ChildRun run = UnderFileSizeLimit(100000, [&](RecordingUi& ui) { return OnConvertToText(fields, ui); });
    EXPECT_EQ(run.result, -1);
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_NE(run.messages[0].find(dir.File("a.txt")), std::string::npos) << run.messages[0];
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), source) << "the text that was there is lost";
}

struct CommandResult {
    int exitCode = -1;
    std::string err;
};

// sendaki with a file size limit of the shell, in dir.
CommandResult SendakiLimited(const TempDir& dir, const std::string& arguments, int blocks)
{
    const std::string errPath = dir.File("stderr.out");
    const std::string command = "cd '" + dir.Path() + "' && bash -c 'trap \"\" XFSZ; ulimit -f " +
                                std::to_string(blocks) + "; exec \"$0\" \"$@\"' " + SENDAKI_BINARY + " " +
                                arguments + " >/dev/null 2>'" + errPath + "'";
    const int status = std::system(command.c_str());
    CommandResult r;
    if (WIFEXITED(status))
        r.exitCode = WEXITSTATUS(status);
    r.err = ReadFileBytes(errPath);
    fs::remove(errPath);
    return r;
}

TEST(FailedWriteKeepsTheOldFiles, CommandLineExitsOneNamingTheFile)
{
    TempDir dir;
    const std::string source = "the source text\n\nkept\n";
    dir.Write("a.txt", source);
    dir.Write("a.sdd", Scrambled(Entries(10000)));
    const CommandResult back = SendakiLimited(dir, "totext --force a.sdd", 64); // 64 KiB
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_NE(back.err.find(dir.File("a.txt")), std::string::npos) << back.err;
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), source) << "the text that was there is lost";

    dir.Write("b.sdd", "old data");
    dir.Write("b.sdx", std::string(4, '\0'));
    dir.Write("b.txt", Entries(10000));
    const CommandResult convert = SendakiLimited(dir, "convert b.txt", 64);
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_NE(convert.err.find(dir.File("b.sdd")), std::string::npos) << convert.err;
    EXPECT_EQ(ReadFileBytes(dir.File("b.sdd")), "old data") << "the earlier data file is lost";
    EXPECT_EQ(ReadFileBytes(dir.File("b.sdx")), std::string(4, '\0')) << "the earlier index file is lost";
}

} // namespace
