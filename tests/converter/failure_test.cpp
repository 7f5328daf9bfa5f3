// What the user sees when a conversion cannot be done or breaks off, and what
// it leaves on disk.
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/fake_ui.h"
#include "tests/support/tempdir.h"
#include "converter/wordentry.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

const Texts STARTED_THEN_READY = {SENDAKI_STATUS_STARTED, SENDAKI_STATUS_READY};
const Texts TEXT_STARTED_THEN_READY = {SENDAKI_STATUS_TEXT_STARTED, SENDAKI_STATUS_TEXT_READY};

SendakiFields FieldsFor(const std::string& text, const std::string& data, const std::string& index)
{
    SendakiFields fields;
    fields.m_strTextPath = text;
    fields.m_strDataPath = data;
    fields.m_strIndexPath = index;
    return fields;
}

// Many short entries: "w0\n\nw1\n\n...".
std::string ManyEntries(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text.append("w").append(std::to_string(i)).append("\nbody of the entry\n\n"); // not "w" + temporary: GCC 12 -O3 warns falsely
    return text;
}

TEST(ConvertFailure, NoTextChosen)
{
    SendakiFields fields;
    fields.m_strStatus = "unchanged";
    FakeUi ui;
    ui.longWords = {"4"};
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages, Texts{"변환할 파일을 선택하지 않았습니다."});
    EXPECT_TRUE(ui.longWords.empty());
    EXPECT_TRUE(ui.statuses.empty());
    EXPECT_EQ(fields.m_strStatus, "unchanged");
}

TEST(ConvertFailure, MissingText)
{
    TempDir dir;
    SendakiFields fields;
    FakeUi ui;
    SelectTextFile(fields, ui, dir.File("missing.txt"));
    ui = FakeUi();
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages, Texts{"Cannot open - " + dir.File("missing.txt") + ": No such file or directory"});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
    EXPECT_FALSE(fs::exists(dir.File("missing.sdd")));
    EXPECT_FALSE(fs::exists(dir.File("missing.sdx")));
}

TEST(ConvertFailure, DataFileCannotBeCreated)
{
    TempDir dir;
    const std::string data = dir.File("no/such/folder/a.sdd");
    SendakiFields fields = FieldsFor(dir.Write("a.txt", "a\n"), data, dir.File("a.sdx"));
    FakeUi ui;
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages, Texts{"Cannot open - " + data + ": No such file or directory"});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
    EXPECT_FALSE(fs::exists(dir.File("a.sdx")));
}

TEST(ConvertFailure, IndexFileCannotBeCreatedKeepsTheDataFile)
{
    TempDir dir;
    const std::string index = dir.File("no/such/folder/a.sdx");
    SendakiFields fields = FieldsFor(dir.Write("a.txt", "a\n"), dir.Write("a.sdd", "old"), index);
    FakeUi ui;
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages, Texts{"Cannot open - " + index + ": No such file or directory"});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
    EXPECT_EQ(ReadFileBytes(dir.File("a.sdd")), "old"); // an earlier data file stays
}

TEST(ConvertFailure, OutputsNamingTheTextAreRefused)
{
    // A text named like its own data or index file would be emptied by the
    // creation of that file.
    for (const char* name : {"words.sdd", "words.sdx"}) {
        TempDir dir;
        const std::string text = dir.Write(name, "a\n\nb\n");
        SendakiFields fields;
        FakeUi ui;
        SelectTextFile(fields, ui, text);
        ui = FakeUi();
        EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
        EXPECT_EQ(ui.messages, Texts{"Cannot write over the file being converted - " + text});
        EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
        EXPECT_EQ(ReadFileBytes(text), "a\n\nb\n");
    }
}

TEST(ConvertFailure, IndexNamingTheDataFileIsRefused)
{
    TempDir dir;
    const std::string data = dir.File("a.sdd");
    SendakiFields fields = FieldsFor(dir.Write("a.txt", "a\n"), data, dir.Path() + "/./a.sdd");
    FakeUi ui;
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages,
              Texts{"Cannot open - " + dir.Path() + "/./a.sdd: the same file as the data file"});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
}

TEST(ConvertFailure, WriteErrorNamesTheFileAndRemovesBothOutputs)
{
    // /dev/full takes no byte: the error comes from the first flush, in the
    // middle of the scan for a large text and at the end for a small one.
    // An index of 70000 entries is made on several threads.
    for (const std::string& text : {std::string("a\n\nb\n"), ManyEntries(20000), ManyEntries(70000)}) {
        for (const bool dataFails : {true, false}) {
            SCOPED_TRACE(std::to_string(text.size()) + (dataFails ? " data" : " index"));
            TempDir dir;
            const std::string data = dataFails ? "/dev/full" : dir.File("a.sdd");
            const std::string index = dataFails ? dir.File("a.sdx") : "/dev/full";
            SendakiFields fields = FieldsFor(dir.Write("a.txt", text), data, index);
            FakeUi ui;
            EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
            EXPECT_EQ(ui.messages,
                      Texts{"Cannot write - /dev/full: No space left on device"});
            EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
            EXPECT_FALSE(fs::exists(dir.File("a.sdd")));
            EXPECT_FALSE(fs::exists(dir.File("a.sdx")));
            EXPECT_TRUE(fs::exists("/dev/full"));
        }
    }
}

struct ChildResult {
    int result = 0;
    Texts messages, statuses, longWords;
};

// Runs the conversion in a child process whose files may grow to limit
// bytes, as a full disk or a quota would stop them.
ChildResult ConvertUnderFileSizeLimit(SendakiFields fields, rlim_t limit, ConvertLimits limits = {})
{
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const rlimit rl{limit, limit};
        setrlimit(RLIMIT_FSIZE, &rl);
        signal(SIGXFSZ, SIG_IGN);
        FakeUi ui;
        std::string report = std::to_string(OnConvertToDictionary(fields, ui, limits)) + "\n";
        for (const auto& m : ui.messages)
            report += "M" + m + "\n";
        for (const auto& w : ui.longWords)
            report += "L" + w + "\n";
        for (const auto& s : ui.statuses)
            report += "S" + s + "\n";
        const ssize_t put = write(fds[1], report.data(), report.size());
        _exit(put == static_cast<ssize_t>(report.size()) ? 0 : 3);
    }
    close(fds[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ChildResult r;
    std::size_t at = 0;
    for (std::size_t end; (end = report.find('\n', at)) != std::string::npos; at = end + 1) {
        const std::string line = report.substr(at, end - at);
        if (at == 0)
            r.result = std::stoi(line);
        else
            (line[0] == 'M' ? r.messages : line[0] == 'L' ? r.longWords : r.statuses).push_back(line.substr(1));
    }
    return r;
}

TEST(ConvertFailure, FileSizeLimitInTheMiddleOfEitherFile)
{
    // Under a limit of 90000 bytes: short entries (3 data bytes, 4 index
    // bytes each) break off in the index, long ones in the data file.
    const std::string body(100, 'x');
    const struct {
        std::string entry;
        int count;
        const char* failed;
    } cases[] = {{"a\n\n", 25000, "a.sdx"}, {"a\n" + body + "\n\n", 2000, "a.sdd"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failed);
        TempDir dir;
        std::string text;
        for (int i = 0; i < c.count; ++i)
            text += c.entry;
        SendakiFields fields =
            FieldsFor(dir.Write("a.txt", text), dir.File("a.sdd"), dir.File("a.sdx"));
        const ChildResult r = ConvertUnderFileSizeLimit(fields, 90000);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.messages, Texts{"Cannot write - " + dir.File(c.failed) + ": File too large"});
        EXPECT_EQ(r.statuses, STARTED_THEN_READY);
        EXPECT_FALSE(fs::exists(dir.File("a.sdd")));
        EXPECT_FALSE(fs::exists(dir.File("a.sdx")));
        EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), text);
    }
}

TEST(ConvertFailure, WhatWasShownBeforeAFailedWriteStaysAndNothingAfter)
{
    // Every entry's headword line is listed as long. A write that fails part
    // way keeps the lines the scan had passed before the failing write,
    // which is at most a write buffer (64 KiB) beyond the limit, and shows
    // nothing of the lines after it.
    std::string text;
    std::vector<std::size_t> offsets; // of the headword lines, line 1, 4, 7...
    for (int i = 0; i < 40000; ++i) {
        offsets.push_back(text.size());
        text += "a long headword, number " + std::to_string(100000 + i) + "\nits body line\n\n";
    }
    for (const rlim_t limit : {rlim_t(1), rlim_t(65536), rlim_t(300001), rlim_t(1000000)}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        SendakiFields fields = FieldsFor(dir.Write("a.txt", text), dir.File("a.sdd"), dir.File("a.sdx"));
        const ChildResult r = ConvertUnderFileSizeLimit(fields, limit);
        EXPECT_EQ(r.messages, Texts{"Cannot write - " + dir.File("a.sdd") + ": File too large"});
        EXPECT_EQ(r.statuses, STARTED_THEN_READY);
        for (std::size_t i = 0; i < r.longWords.size(); ++i)
            ASSERT_EQ(r.longWords[i], std::to_string(3 * i + 1));
        std::size_t before = 0, upTo = 0;
        for (const std::size_t at : offsets) {
            before += at < limit;
            upTo += at <= limit + 65536;
        }
        EXPECT_GE(r.longWords.size(), before);
        EXPECT_LE(r.longWords.size(), upTo);
    }

    // With too little room for the entries as well: the lack of room is told
    // only when the scan came to it before the failing write.
    TempDir dir;
    SendakiFields fields = FieldsFor(dir.Write("a.txt", text), dir.File("a.sdd"), dir.File("a.sdx"));
    ConvertLimits limits;
    limits.maxWordMemory = 2 << 20;
    const ChildResult stopped = ConvertUnderFileSizeLimit(fields, 0x7FFFFFFF, limits);
    ASSERT_EQ(stopped.messages, Texts{"단어 저장공간 부족"});
    EXPECT_FALSE(fs::exists(dir.File("a.sdd")));
    // The scan stops after the headword line whose entry found no room: the
    // first one that the same list refuses.
    rlim_t stoppedAt = 0;
    {
        WordList list(limits.maxWordMemory);
        for (const std::size_t at : offsets) {
            const std::size_t lineEnd = text.find('\n', at) + 1;
            if (!list.Add(TrimHeadwordKey(std::string_view(text).substr(at, lineEnd - at)), static_cast<std::uint32_t>(at))) {
                stoppedAt = lineEnd;
                break;
            }
        }
    }
    ASSERT_GT(stoppedAt, 200000u);
    ASSERT_LT(stoppedAt, text.size());
    const struct {
        rlim_t limit;
        Texts messages;
    } cases[] = {
        // What the scan wrote up to its stop stays in the write buffer: the
        // conversion ends there, failed, without writing it.
        {stoppedAt - 1, {"단어 저장공간 부족"}},
        {stoppedAt - 200000, {"Cannot write - " + dir.File("a.sdd") + ": File too large"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        fs::remove(dir.File("a.sdd"));
        fs::remove(dir.File("a.sdx"));
        const ChildResult r = ConvertUnderFileSizeLimit(fields, c.limit, limits);
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.messages, c.messages);
        EXPECT_LE(r.longWords.size(), stopped.longWords.size());
        EXPECT_FALSE(fs::exists(dir.File("a.sdd")));
        EXPECT_FALSE(fs::exists(dir.File("a.sdx")));
    }
}

TEST(ConvertFailure, ReadErrorNamesTheText)
{
    // Reading the start of the process's own memory fails with EIO.
    TempDir dir;
    SendakiFields fields = FieldsFor("/proc/self/mem", dir.File("m.sdd"), dir.File("m.sdx"));
    FakeUi ui;
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages, Texts{"Cannot read - /proc/self/mem: Input/output error"});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
    EXPECT_FALSE(fs::exists(dir.File("m.sdd")));
    EXPECT_FALSE(fs::exists(dir.File("m.sdx")));
}

TEST(ConvertFailure, TextOf4GiBIsRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    const std::string text = dir.File("huge.txt");
    { std::ofstream create(text); }
    fs::resize_file(text, 0x100000000ull); // sparse: takes no room
    SendakiFields fields = FieldsFor(text, dir.Write("huge.sdd", "old data"), dir.File("huge.sdx"));
    FakeUi ui;
    EXPECT_EQ(OnConvertToDictionary(fields, ui), -1);
    EXPECT_EQ(ui.messages, Texts{"Too large for a dictionary (4 GiB or more) - " + text});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
    EXPECT_EQ(ReadFileBytes(dir.File("huge.sdd")), "old data");
    EXPECT_FALSE(fs::exists(dir.File("huge.sdx")));
}

TEST(ConvertFailure, TheSizeLimitIsInclusive)
{
    const std::string text = ManyEntries(50);
    for (const std::uint64_t limit : {text.size(), text.size() - 1}) {
        TempDir dir;
        SendakiFields fields =
            FieldsFor(dir.Write("a.txt", text), dir.File("a.sdd"), dir.File("a.sdx"));
        FakeUi ui;
        ConvertLimits limits;
        limits.maxTextSize = limit;
        const bool fits = limit == text.size();
        EXPECT_EQ(OnConvertToDictionary(fields, ui, limits), fits ? 0 : -1);
        EXPECT_EQ(ui.messages.empty(), fits);
        EXPECT_EQ(fs::exists(dir.File("a.sdx")), fits);
    }
}

TEST(ConvertFailure, TextGrowingPastTheLimitWhileReadIsRefused)
{
    // A pipe has no length, so only the bytes read can tell.
    TempDir dir;
    const std::string fifo = dir.File("growing.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = ManyEntries(1000); // about 24 KB, fits the pipe
    // One write into the empty pipe, and no SIGPIPE should the reader
    // close first.
    const auto oldHandler = signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
    });
    SendakiFields fields = FieldsFor(fifo, dir.File("g.sdd"), dir.File("g.sdx"));
    FakeUi ui;
    ConvertLimits limits;
    limits.maxTextSize = 10000;
    EXPECT_EQ(OnConvertToDictionary(fields, ui, limits), -1);
    writer.join();
    signal(SIGPIPE, oldHandler);
    EXPECT_EQ(ui.messages, Texts{"Too large for a dictionary (4 GiB or more) - " + fifo});
    EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
    EXPECT_FALSE(fs::exists(dir.File("g.sdd")));
    EXPECT_FALSE(fs::exists(dir.File("g.sdx")));
}

// The stop for lack of room for the entries is a failed conversion: a
// dictionary of the text's first part would pass for the whole one. An
// earlier dictionary of the same names stays as it was.
TEST(ConvertFailure, NoRoomForTheEntriesKeepsTheEarlierDictionary)
{
    const struct {
        std::string text;
        std::size_t memory;
    } cases[] = {{"\n\nhead\nbody\n\nnext\n", 0}, {ManyEntries(200000), 3 << 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memory);
        for (const bool earlier : {false, true}) {
            TempDir dir;
            if (earlier) {
                dir.Write("a.sdd", "earlier data");
                dir.Write("a.sdx", "earlier index");
            }
            SendakiFields fields = FieldsFor(dir.Write("a.txt", c.text), dir.File("a.sdd"), dir.File("a.sdx"));
            FakeUi ui;
            ConvertLimits limits;
            limits.maxWordMemory = c.memory;
            EXPECT_EQ(OnConvertToDictionary(fields, ui, limits), -1);
            EXPECT_EQ(ui.messages, Texts{"단어 저장공간 부족"});
            EXPECT_EQ(ui.statuses, STARTED_THEN_READY);
            EXPECT_EQ(platform::FileSize(dir.File("a.sdd")), earlier ? 12 : -1);
            EXPECT_EQ(platform::FileSize(dir.File("a.sdx")), earlier ? 13 : -1);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), earlier ? 3 : 1);
        }
    }
}

TEST(ConvertToTextFailure, MessagesAndWhatIsLeft)
{
    {
        SendakiFields fields;
        FakeUi ui;
        EXPECT_EQ(OnConvertToText(fields, ui), -1);
        EXPECT_EQ(ui.messages, Texts{"텍스트로 변환할 파일을 선택하지 않았습니다."});
        EXPECT_TRUE(ui.statuses.empty());
    }
    {
        TempDir dir;
        SendakiFields fields;
        FakeUi ui;
        SelectDataFile(fields, ui, dir.File("missing.sdd"));
        ui = FakeUi();
        EXPECT_EQ(OnConvertToText(fields, ui), -1);
        EXPECT_EQ(ui.messages, Texts{"Cannot open - " + dir.File("missing.sdd") + ": No such file or directory"});
        EXPECT_EQ(ui.statuses, TEXT_STARTED_THEN_READY);
        EXPECT_FALSE(fs::exists(dir.File("missing.txt")));
    }
    {
        TempDir dir;
        SendakiFields fields;
        FakeUi ui;
        SelectDataFile(fields, ui, dir.Write("a.sdd", Scrambled("a\n")));
        fields.m_strTextName = "no/such/a.txt";
        ui = FakeUi();
        const std::string out = dir.File("no/such/a.txt");
        EXPECT_EQ(OnConvertToText(fields, ui), -1);
        EXPECT_EQ(ui.messages, Texts{"Cannot open - " + out + ": No such file or directory"});
        EXPECT_EQ(ui.statuses, TEXT_STARTED_THEN_READY);
    }
    {
        // Into a file of the caller's choice, as the command line's --out.
        TempDir dir;
        RecordingObserver observer;
        const std::string data = dir.Write("a.sdd", Scrambled(ManyEntries(5000)));
        EXPECT_EQ(ConvertToText(data, "/dev/full", observer), ConvertOutcome::Failed);
        EXPECT_EQ(observer.messages, Texts{"Cannot write - /dev/full: No space left on device"});
        EXPECT_TRUE(fs::exists("/dev/full"));
    }
    {
        // A data file named like the text it would write is not emptied.
        TempDir dir;
        const std::string data = dir.Write("words.txt", Scrambled("a\n"));
        SendakiFields fields;
        FakeUi ui;
        SelectDataFile(fields, ui, data);
        ui = FakeUi();
        EXPECT_EQ(OnConvertToText(fields, ui), -1);
        EXPECT_EQ(ui.messages, Texts{"Cannot write over the file being converted - " + data});
        EXPECT_EQ(ReadFileBytes(data), Scrambled("a\n"));
    }
    {
        TempDir dir;
        RecordingObserver observer;
        const std::string out = dir.File("mem.txt");
        EXPECT_EQ(ConvertToText("/proc/self/mem", out, observer), ConvertOutcome::Failed);
        EXPECT_EQ(observer.messages, Texts{"Cannot read - /proc/self/mem: Input/output error"});
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
