// The scan on several threads against the scan of one: the same data file,
// index, long headword lines, messages and outcome, whatever the threads
// and wherever the pieces' edges fall.
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include "converter/conversion.h"
#include "converter/cores.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Converts a text once with one scan thread and again with other thread counts and piece sizes,
// then compares the runs. Convert drives the converter and gathers its outcome, the bytes of both
// output files and what Recorder heard; ExpectSame sets two such results side by side, the
// one-thread run being the reference. The last test stands apart: it narrows the affinity mask and
// checks the core count against it.
class Recorder : public ConversionObserver {
public:
    void Message(const std::string& text) override { messages.push_back(text); }
    void LongHeadwordLine(std::uint64_t lineNumber) override { longLines.push_back(lineNumber); }
    std::vector<std::string> messages;
    std::vector<std::uint64_t> longLines;
};

// Holds the files' bytes, not their paths, because the next Convert in the same directory deletes
// and rewrites both files.
struct Result {
    ConvertOutcome outcome;
    std::string data, index;
    std::vector<std::string> messages;
    std::vector<std::uint64_t> longLines;
};

Result Convert(const TempDir& dir, const std::string& textPath, ConvertLimits limits, SourceReading reading = {})
{
    const ConvertPaths paths{textPath, dir.File("out.sdd"), dir.File("out.sdx")};
    // Without the removal, a run that wrote nothing could be credited with the files of the run
    // before. Removing a file that is not there is no error, so the first run passes too.
    fs::remove(paths.data);
    fs::remove(paths.index);
    Recorder recorder;
    const ConvertOutcome outcome = ConvertToDictionary(paths, reading, recorder, limits);
    return {outcome, ReadFileBytes(paths.data), ReadFileBytes(paths.index), recorder.messages, recorder.longLines};
}

void ExpectSame(const Result& one, const Result& many)
{
    EXPECT_EQ(many.outcome, one.outcome);
    // Compared inside EXPECT_TRUE so that a mismatch prints the short message and not megabytes of
    // binary data.
    EXPECT_TRUE(many.data == one.data) << "data files differ";
    EXPECT_TRUE(many.index == one.index) << "indexes differ";
    EXPECT_EQ(many.messages, one.messages);
    EXPECT_EQ(many.longLines, one.longLines);
}

// Threads and pieces: a piece of one byte, pieces that cut most lines, and
// the default.
const struct {
    unsigned threads;
    std::size_t pieceBytes;
} SPLITS[] = {{2, 1}, {3, 7}, {4, 64}, {2, 4096}, {8, 0}};

// Short lines with many blank and space-only lines between them, CR LF and
// LF, a control byte now and then, some headword lines over 30 bytes, and now
// and then a line longer than the scan's line buffer.
std::string TrickyText(std::mt19937& rng, int lines)
{
    // Gives 0 to n - 1. A plain remainder keeps the texts the same with every standard library,
    // which the library's distributions do not promise.
    auto pick = [&](unsigned n) { return static_cast<int>(rng() % n); };
    std::string text;
    for (int i = 0; i < lines; ++i) {
        switch (pick(8)) {
        case 0: break;                                    // blank
        case 1: text += pick(2) ? " \t" : "\r\v\f "; break; // only spaces
        // 29 to 32 bytes, so the lengths fall on both sides of the thirty-byte limit.
        case 2: text += std::string(29 + static_cast<std::size_t>(pick(4)), 'x'); break;
        case 3:
            // One line in 240 on average (1/8 times 1/30) gets 30000 to 34999 bytes; the other
            // picks of this case become ordinary lines.
            if (pick(30) == 0) {
                text += std::string(30000 + static_cast<std::size_t>(pick(5000)), 'L');
                break;
            }
            [[fallthrough]];
        default:
            // One to six bits of text. Two in three are a two-byte character, so small pieces also
            // cut between its bytes.
            for (int n = pick(6) + 1; n > 0; --n)
                text += pick(3) ? "\xB0\xA1" : pick(5) ? "ab " : std::string(1, '\x01');
            break;
        }
        text += pick(4) ? "\n" : "\r\n";
    }
    if (pick(2))
        text += "no line feed";
    return text;
}

TEST(PieceScan, GivesWhatTheScanOfOneThreadGives)
{
    std::vector<std::string> texts;
    // Texts with zero bytes are refused before any scan.
    for (const auto& entry : fs::directory_iterator(SENDA_CONVERTER_CORPUS))
        if (std::string text = ReadFileBytes(entry.path().string()); text.find('\0') == std::string::npos)
            texts.push_back(std::move(text));
    // The edges of the grammar: no text at all, blank lines without an entry, and blank lines
    // ahead of the first headword.
    texts.push_back("");
    texts.push_back("\n\n\n");
    texts.push_back("\n \nfirst after blanks\nbody\n \t\nsecond\n");
    std::mt19937 rng(16);
    for (int i = 0; i < 12; ++i)
        texts.push_back(TrickyText(rng, 20 + i * 40));
    TempDir dir;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        const std::string textPath = dir.Write("text.txt", texts[t]);
        const Result one = Convert(dir, textPath, ConvertLimits{.scanThreads = 1});
        // Has to hold before comparing, or two runs that failed alike would pass as equal.
        ASSERT_EQ(one.outcome, ConvertOutcome::Done);
        for (const auto& split : SPLITS) {
            SCOPED_TRACE("text " + std::to_string(t) + " of " + std::to_string(texts[t].size()) + " bytes, " +
                         std::to_string(split.threads) + " threads, pieces of " + std::to_string(split.pieceBytes));
            ExpectSame(one, Convert(dir, textPath, ConvertLimits{.scanThreads = split.threads,
                                                                 .scanPieceBytes = split.pieceBytes}));
        }
    }
}

// Entries enough for several rounds of the writer's ring, every third
// headword line long.
std::string LargeText(int entries)
{
    std::string text;
    for (int i = 0; i < entries; ++i) {
        text += (i % 3 ? "word " : "a headword over thirty bytes, ") + std::to_string(i * 7919 % entries);
        text += i % 5 ? "\n" : "\r\n";
        text += "its body, a line or two\n";
        if (i % 2)
            text += "  and one more\n";
        // Every seventh entry is closed by a line of one space and then an empty line, so gaps
        // between entries differ in length.
        text += i % 7 ? "\n" : " \n\n";
    }
    return text;
}

TEST(PieceScan, LargeTextAsManyCoresAllow)
{
    TempDir dir;
    const std::string textPath = dir.Write("large.txt", LargeText(200000)); // about 11 MB
    const Result one = Convert(dir, textPath, ConvertLimits{.scanThreads = 1});
    ASSERT_EQ(one.outcome, ConvertOutcome::Done);
    // Four bytes of index for each entry: proof that the reference holds all the headwords.
    ASSERT_EQ(one.index.size(), 200000u * 4);
    ExpectSame(one, Convert(dir, textPath, ConvertLimits{}));
    ExpectSame(one, Convert(dir, textPath, ConvertLimits{.scanThreads = 5, .scanPieceBytes = 100000}));

    // A UTF-8 text is looked through in its code page 949 form. Small: its
    // conversion is slow under the thread checker.
    std::string utf8 = LargeText(6000);
    // The search goes on from the replacement itself, which holds no "word", so the loop ends. The
    // "word" inside "headword" is replaced as well, giving one replacement per entry.
    for (std::size_t at = 0; (at = utf8.find("word", at)) != std::string::npos;)
        utf8.replace(at, 4, "\xEB\x82\xB1\xEB\xA7\x90"); // 낱말
    dir.Write("utf8.txt", utf8);
    const SourceReading reading{EncodingChoice::Utf8};
    const Result oneUtf8 = Convert(dir, dir.File("utf8.txt"), ConvertLimits{.scanThreads = 1}, reading);
    ASSERT_EQ(oneUtf8.outcome, ConvertOutcome::Done);
    ASSERT_EQ(oneUtf8.index.size(), 6000u * 4);
    // Each replacement takes six bytes in UTF-8 and four in code page 949, so the 6000 entries
    // make the converted text 12000 bytes shorter.
    ASSERT_LT(oneUtf8.data.size(), utf8.size()); // two bytes a syllable, not three
    ExpectSame(oneUtf8, Convert(dir, dir.File("utf8.txt"), ConvertLimits{.scanThreads = 4, .scanPieceBytes = 10000},
                                reading));
}

TEST(PieceScan, StopsForLackOfRoomWhereTheScanOfOneThreadStops)
{
    TempDir dir;
    const std::string textPath = dir.Write("large.txt", LargeText(60000));
    // 2 MiB and 2.5 MiB.
    for (const std::size_t room : {std::size_t(2) << 20, std::size_t(5) << 19}) {
        SCOPED_TRACE(room);
        const Result one = Convert(dir, textPath, ConvertLimits{.maxWordMemory = room, .scanThreads = 1});
        // Exactly this one message shows that the limit was really met; with enough room the test
        // would compare two complete runs instead.
        ASSERT_EQ(one.messages, std::vector<std::string>{"단어 저장공간 부족"});
        // Long lines reported before the stop give ExpectSame something to check: a scan running
        // ahead on other threads must not report lines beyond it.
        ASSERT_FALSE(one.longLines.empty());
        for (const auto& split : SPLITS)
            ExpectSame(one, Convert(dir, textPath,
                                    ConvertLimits{.maxWordMemory = room, .scanThreads = split.threads,
                                                  .scanPieceBytes = split.pieceBytes}));
    }
}

TEST(PieceScan, ATextFromAPipeIsReadAsItComes)
{
    TempDir dir;
    const std::string text = LargeText(30000); // more than a pipe holds
    const std::string textPath = dir.Write("text.txt", text);
    const Result one = Convert(dir, textPath, ConvertLimits{.scanThreads = 1});
    const std::string fifo = dir.File("pipe.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Opening a pipe waits for the other end, and the text is larger than the pipe's buffer, so
    // the writing needs a thread of its own while Convert reads.
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY);
        // In small writes, so that the reads come back short.
        for (std::size_t at = 0; fd >= 0 && at < text.size(); at += 1000) {
            const std::size_t n = std::min<std::size_t>(1000, text.size() - at);
            if (write(fd, text.data() + at, n) != static_cast<ssize_t>(n))
                break;
        }
        // The reader sees the end of the text only once the writing end is closed; left open, the
        // conversion would wait for more.
        close(fd);
    });
    const Result piped = Convert(dir, fifo, ConvertLimits{.scanThreads = 4, .scanPieceBytes = 3000});
    // Joined before comparing, since destroying a thread that is still joinable ends the program.
    writer.join();
    ExpectSame(one, piped);
}

TEST(UsableCores, FollowTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    // The allowed cores need not be numbered from 0 or without gaps, so they are listed. With
    // cores 2, 3 and 5 allowed, the two-core round sets 2 and 3.
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all))
            cpus.push_back(cpu);
    EXPECT_EQ(UsableCores(), cpus.size());
    for (const std::size_t n : {std::size_t(1), std::size_t(2)}) {
        if (cpus.size() < n)
            continue;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < n; ++i)
            CPU_SET(cpus[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(UsableCores(), n);
    }
    // Gives the thread its full mask back, so that tests run later in this process are not held to
    // one or two cores.
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

} // namespace
