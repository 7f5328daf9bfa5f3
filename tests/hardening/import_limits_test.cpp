// What `sendaki import` holds, whatever its source claims, and how it ends
// when memory runs short: sources whose records all point at one stretch of
// their definitions, and imports under limits of the address space.
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/dictformat.h"
#include "tests/support/address_limit.h"
#include "tests/support/importsources.h"
#include "tests/support/tempdir.h"
#include "tests/support/timescale.h"

namespace {

namespace fs = std::filesystem;

struct ChildRun {
    bool exited = false; // else a signal, or the deadline, ended it
    int exitCode = -1;
    long peakKiB = 0;
    std::string err;
};

// sendaki with arguments in folder, its address space bounded (0: not),
// given at most a deadline to end; its scratch files go to folder/tmp.
ChildRun Sendaki(const TempDir& dir, const std::vector<std::string>& arguments, rlim_t addressBytes = 0)
{
    const std::string errPath = dir.File("err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.Path().c_str()) != 0 || (::mkdir("tmp", 0700) != 0 && errno != EEXIST) ||
            ::setenv("TMPDIR", dir.File("tmp").c_str(), 1) != 0)
            ::_exit(126);
        if (addressBytes > 0) {
            const rlimit bound{addressBytes, addressBytes};
            ::setrlimit(RLIMIT_AS, &bound);
        }
        std::vector<char*> argv{const_cast<char*>(SENDAKI_BINARY)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
            ::_exit(126);
        ::execv(SENDAKI_BINARY, argv.data());
        ::_exit(127);
    }
    ChildRun run;
    int status = 0;
    rusage usage {};
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(60));
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            run.err = ReadFileBytes(errPath);
            fs::remove(errPath);
            return run; // hung
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.exited = WIFEXITED(status);
    run.exitCode = run.exited ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.peakKiB = usage.ru_maxrss;
    run.err = ReadFileBytes(errPath);
    fs::remove(errPath);
    return run;
}

// The names in folder, and those in its tmp/ as "tmp/NAME".
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename() != "tmp")
            names.push_back(entry.path().filename().string());
    if (fs::exists(folder + "/tmp"))
        for (const auto& entry : fs::directory_iterator(folder + "/tmp"))
            names.push_back("tmp/" + entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An .idx record: the word, its zero byte, offset and size big-endian.
std::string IdxRecord(const std::string& word, std::uint32_t offset, std::uint32_t size)
{
    std::string record = word + '\0';
    for (const std::uint32_t n : {offset, size})
        for (int shift = 24; shift >= 0; shift -= 8)
            record += static_cast<char>(n >> shift & 0xFF);
    return record;
}

std::string Ifo(std::size_t count, std::size_t idxBytes)
{
    return "dictionary settings\nversion=2.4.2\nwordcount=" + std::to_string(count) +
           "\nidxfilesize=" + std::to_string(idxBytes) + "\nsametypesequence=m\n";
}

// A definition of size bytes: lines of text.
std::string Stretch(std::size_t size)
{
    std::string bytes;
    while (bytes.size() < size)
        bytes += "a line of the one stretch that every record points at\n";
    bytes.resize(size);
    bytes.back() = '\n';
    return bytes;
}

// The emulator of a cross build (qemu-user) holds some 35 MB of its own.
#ifdef SENDA_EMULATED
constexpr long EMULATOR_KIB = 64 * 1024;
#else
constexpr long EMULATOR_KIB = 0;
#endif
constexpr long MAX_PEAK_KIB = 100 * 1024 + EMULATOR_KIB;
// A child's peak counts the pages of the test it was forked from, which a
// sanitizer's run makes hundreds of MB: there only runaway growth shows.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr long PEAK_KIB_BOUND = 1024 * 1024;
#else
constexpr long PEAK_KIB_BOUND = MAX_PEAK_KIB;
#endif

// Many records over one stretch hold no more than any other source: each
// definition is made into text and written before the next batch of them
// is fetched. Held at once, these would take several hundred MB.
TEST(ImportMemory, RecordsOverOneStretchAreImportedWithinTheBudget)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's memory is no measure of the program's";
#endif
    constexpr std::size_t COUNT = 160, SIZE = 1u << 20;
    TempDir dir;
    dir.Write("one.dict", Stretch(SIZE));
    std::string idx, index;
    for (std::size_t i = 0; i < COUNT; ++i) {
        idx += IdxRecord("word" + std::to_string(i), 0, SIZE);
        index += "word" + std::to_string(i) + "\tA\t" + Base64Number(SIZE) + "\n";
    }
    dir.Write("one.idx", idx);
    dir.Write("one.ifo", Ifo(COUNT, idx.size()));
    dir.Write("one.index", index);
    // The text of an entry: its headword line, the definition, a blank line.
    const std::uintmax_t textBytes = COUNT * (SIZE + 1) + [&] {
        std::uintmax_t heads = 0;
        for (std::size_t i = 0; i < COUNT; ++i)
            heads += ("word" + std::to_string(i) + "\n").size();
        return heads;
    }();
    for (const char* source : {"one.ifo", "one.index"}) {
        SCOPED_TRACE(source);
        const ChildRun run = Sendaki(dir, {"import", source, "--data", "d.sdd", "--index", "d.sdx"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_LT(run.peakKiB, MAX_PEAK_KIB);
        EXPECT_EQ(fs::file_size(dir.File("d.sdd")), UTF8_MARK.size() + textBytes); // UTF-8 unless asked
        EXPECT_EQ(fs::file_size(dir.File("d.sdx")), COUNT * 4);
    }
}

// A dictionary-server definition of millions of short lines is tidied in
// the room of its bytes: nothing is held line by line.
TEST(ImportMemory, ADefinitionOfManyLinesIsTidiedWithinTheBudget)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's memory is no measure of the program's";
#endif
    TempDir dir;
    // A line as wide as a wrapped paragraph's, so that lines are joined,
    // then 7 million short ones.
    std::string definition = std::string(70, 'w') + "\n";
    while (definition.size() < (14u << 20))
        definition += "x\n";
    dir.Write("many.dict", definition);
    dir.Write("many.index", "many\tA\t" + Base64Number(definition.size()) + "\n");
    const ChildRun run = Sendaki(dir, {"import", "many.index", "--data", "d.sdd", "--index", "d.sdx"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_LT(run.peakKiB, MAX_PEAK_KIB);
    // The mark of a UTF-8 dictionary, the headword line, the definition
    // (its first line break a space now) and the entry's blank line.
    EXPECT_EQ(fs::file_size(dir.File("d.sdd")), 4 + std::string("many\n").size() + definition.size() + 1);
}

// A record that claims more than an entry may hold is refused before
// anything is read for it, however many such records there are.
TEST(ImportMemory, ADefinitionLargerThanAnEntryIsLeftOutOrRefusedNamingIt)
{
    constexpr std::size_t COUNT = 16384;
    TempDir dir;
    dir.Write("big.dict.dz", PlainGzip(Stretch(64u << 10)));
    std::string idx = IdxRecord("first", 0, 100);
    for (std::size_t i = 1; i < COUNT; ++i)
        idx += IdxRecord("word" + std::to_string(i), 0, 63u << 20);
    dir.Write("big.idx", idx);
    dir.Write("big.ifo", Ifo(COUNT, idx.size()));
    // Each is left out before anything of it is read.
    const ChildRun run = Sendaki(dir, {"import", "big.ifo", "--data", "big.sdd", "--index", "big.sdx"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find(": entry 2 (an entry larger than 16 MiB), entry 3 (an entry larger than 16 MiB)"),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("\n1 entry, " + std::to_string(COUNT - 1) + " skipped - "), std::string::npos) << run.err;
    EXPECT_LT(run.peakKiB, PEAK_KIB_BOUND);

    dir.Write("big.sdd", "earlier data");
    const ChildRun strict = Sendaki(dir, {"import", "big.ifo", "--data", "big.sdd", "--index", "big.sdx", "--strict"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err, "Cannot import - " + dir.File("big.idx") + ": entry 2: an entry larger than 16 MiB\n");
    EXPECT_LT(strict.peakKiB, PEAK_KIB_BOUND);
    EXPECT_EQ(ReadFileBytes(dir.File("big.sdd")), "earlier data");
}

// Short of memory at any point of an import, in any thread: "단어 저장공간
// 부족" and exit 1, or the dictionary when there was enough. Never a hang
// or an abort, never a file left, and the earlier dictionary intact.
TEST(ImportMemory, ShortOfMemoryAnywhereEndsCleanly)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    if (!AddressSpaceLimitHolds())
        GTEST_SKIP() << "an address-space limit does not hold here (an emulator)";
    constexpr std::size_t COUNT = 100000;
    TempDir dir;
    std::string dict, idx, tsv;
    for (std::size_t i = 0; i < COUNT; ++i) {
        const std::string word = "headword" + std::to_string(i);
        const std::string definition = "the definition of entry " + std::to_string(i);
        idx += IdxRecord(word, static_cast<std::uint32_t>(dict.size()), static_cast<std::uint32_t>(definition.size()));
        dict += definition;
        tsv += word + "\t" + definition + "\n";
    }
    dir.Write("many.dict", dict);
    dir.Write("many.idx", idx);
    dir.Write("many.ifo", Ifo(COUNT, idx.size()));
    dir.Write("many.tsv", tsv);
    const std::vector<std::string> sources = Names(dir.Path());
    bool failedSome = false, doneSome = false;
    for (const char* source : {"many.ifo", "many.tsv"}) {
        for (rlim_t mb = 40; mb <= 400; mb += 60) {
            SCOPED_TRACE(std::string(source) + " under " + std::to_string(mb) + " MB");
            dir.Write("d.sdd", "earlier data");
            dir.Write("d.sdx", "earlier index");
            const ChildRun run = Sendaki(dir, {"import", source, "--data", "d.sdd", "--index", "d.sdx"}, mb << 20);
            ASSERT_TRUE(run.exited) << (run.exitCode == -1 ? "hung" : "killed by signal " + std::to_string(-run.exitCode))
                                    << ": " << run.err;
            if (run.exitCode == 0) {
                doneSome = true;
                EXPECT_EQ(fs::file_size(dir.File("d.sdx")), COUNT * 4);
            } else {
                failedSome = true;
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_EQ(run.err, "단어 저장공간 부족\n");
                EXPECT_EQ(ReadFileBytes(dir.File("d.sdd")), "earlier data");
                EXPECT_EQ(ReadFileBytes(dir.File("d.sdx")), "earlier index");
            }
            std::vector<std::string> expected = sources;
            expected.insert(expected.end(), {"d.sdd", "d.sdx"});
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(Names(dir.Path()), expected); // nothing in tmp/ either
        }
    }
    // The range crosses the need of these sources.
    EXPECT_TRUE(failedSome);
    EXPECT_TRUE(doneSome);
}

} // namespace
