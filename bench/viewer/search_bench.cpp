// In-process figures of the word search: FindWord followed by FillList of
// 20 lines on a large dictionary, warm cache, over random words present and
// absent (searched once before, and words not searched before); the index
// reads per search; and the reading and decoding of one 4 KB entry as the
// entry view does it.
//
//   search_bench DATA.sdd [WORDS]
//
// The index is the file of the same title with ".sdx" beside the data file.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "common/dictformat.h"
#include "platform/file.h"
#include "platform/path.h"
#include "common/reader.h"
#include "viewer/search/wordsearchdlg.h"

namespace {

using Clock = std::chrono::steady_clock;

class BenchDlg : public CWordSearchDlg {
public:
    using CWordSearchDlg::FillList;
    using CWordSearchDlg::FindWord;
    void SetListLines(int lines)
    {
        m_nListLines = lines;
        m_nPageStep = lines - 1;
    }
    int Count() const { return m_listWords->count(); }
    using CWordSearchDlg::OnTypingPaused;
    QLineEdit* Edit() const { return Item<QComboBox>(IDC_WORD)->lineEdit(); }
};

// Counts the reads that reach the index file.
class CountingReader : public IReadSeek {
public:
    explicit CountingReader(IReadSeek& inner) : m_inner(inner) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        ++reads;
        return m_inner.Read(buffer, count);
    }
    bool Seek(std::uint64_t position) override { return m_inner.Seek(position); }
    bool SeekRelative(std::int64_t delta) override { return m_inner.SeekRelative(delta); }
    std::uint64_t GetLength() override { return m_inner.GetLength(); }
    int reads = 0;

private:
    IReadSeek& m_inner;
};

// For comparison: a bare reader of one system call per read, to show
// what platform::File adds to it.
class PositionalReader : public IReadSeek {
public:
    explicit PositionalReader(const std::string& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~PositionalReader() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        const ssize_t got = ::pread(m_fd, buffer, count, static_cast<off_t>(m_pos));
        if (got <= 0)
            return 0;
        m_pos += static_cast<std::uint64_t>(got);
        return static_cast<std::uint32_t>(got);
    }
    bool Seek(std::uint64_t position) override
    {
        m_pos = position;
        return true;
    }
    bool SeekRelative(std::int64_t delta) override
    {
        m_pos += delta;
        return true;
    }
    std::uint64_t GetLength() override
    {
        struct stat st {};
        return ::fstat(m_fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

private:
    int m_fd;
    std::uint64_t m_pos = 0;
};

struct Stats {
    double median, p99, max;
};

Stats Summarise(std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    const auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * us.size()))]; };
    return {at(0.5), at(0.99), us.back()};
}

// A descriptor of the index of its own, opened once.
int IndexDescriptor(const std::string& path)
{
    static const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    return fd;
}

std::u16string HeadwordOf(platform::File& index, platform::File& data, std::int64_t k)
{
    std::uint32_t offset = 0;
    std::u16string wide;
    if (ReadEntryOffset(index, k, offset))
        platform::AnsiToWide(TrimHeadwordKey(ReadHeadwordBytes(data, offset)), wide);
    return wide;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_bench DATA.sdd [WORDS]\n");
        return 2;
    }
    const std::string dataPath = argv[1];
    const int wordCount = argc > 2 ? std::atoi(argv[2]) : 10000;
    const std::string indexPath = platform::IndexPathBeside(dataPath);
    platform::File data, index;
    if (!data.Open(dataPath) || !index.Open(indexPath)) {
        std::fprintf(stderr, "cannot open %s or %s\n", dataPath.c_str(), indexPath.c_str());
        return 2;
    }
    const std::int64_t n = ReadEntryCount(index);

    // Half the words are headwords of random entries, half are not in the
    // dictionary (a headword with a syllable or letters added).
    std::mt19937_64 rng(2024);
    std::vector<std::u16string> words;
    for (int i = 0; i < wordCount; ++i) {
        std::u16string word = HeadwordOf(index, data, static_cast<std::int64_t>(rng() % n));
        if (i % 2)
            word += (i % 4 == 1) ? u"\uD7A3q" : u"zqx"; // 힣 is no first syllable here
        words.push_back(word);
    }

    BenchDlg dlg;
    dlg.SetIndexFile(&index);
    dlg.SetDataFile(&data);
    dlg.SetListLines(20);

    // Index reads of each search, counted on the same search FindWord makes.
    CountingReader counted(index);
    int maxReads = 0, found = 0;
    for (const std::u16string& word : words) {
        std::string ansi;
        if (!platform::WideToAnsi(word, ansi))
            ansi = platform::WideToAnsiPrefix(word);
        counted.reads = 0;
        const std::int64_t at = FindHeadword(counted, data, ansi);
        maxReads = std::max(maxReads, counted.reads);
        if (at < n) {
            std::uint32_t offset = 0;
            ReadEntryOffset(index, at, offset);
            found += CompareHeadwordKeys(ansi, TrimHeadwordKey(ReadHeadwordBytes(data, offset))) == 0;
        }
    }
    const double bound = 2 + std::log2(static_cast<double>(n));

    // The same searches with a search cache, as the dialog makes them: its
    // first pass fills it, the second shows what a warm one leaves to read.
    HeadwordSearchCache cache;
    int maxCachedFirst = 0, maxCached = 0, cachedDiffer = 0;
    long cachedReads = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::u16string& word : words) {
            std::string ansi;
            if (!platform::WideToAnsi(word, ansi))
                ansi = platform::WideToAnsiPrefix(word);
            counted.reads = 0;
            int reported = 0;
            const std::int64_t at = FindHeadword(counted, data, ansi, &reported, &cache);
            cachedDiffer += at != FindHeadword(index, data, ansi) || reported != counted.reads;
            (pass ? maxCached : maxCachedFirst) = std::max(pass ? maxCached : maxCachedFirst, counted.reads);
            if (pass)
                cachedReads += counted.reads;
        }

    // Warm the cache, then time.
    for (const std::u16string& word : words)
        dlg.FillList(dlg.FindWord(word));
    std::vector<double> searchUs, findUs;
    long lines = 0;
    for (const std::u16string& word : words) {
        const auto t0 = Clock::now();
        const int first = dlg.FindWord(word);
        const auto t1 = Clock::now();
        dlg.FillList(first);
        const auto t2 = Clock::now();
        lines += dlg.Count();
        findUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        searchUs.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
    }
    const Stats search = Summarise(searchUs), find = Summarise(findUs);

    // Search as you type against 찾기's search, word by word in one loop,
    // each going first every other word: the word in the field, then the
    // pause's search of it.
    std::vector<double> typedUs, pairedUs;
    int typedDiffer = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        dlg.Edit()->setText(QString::fromStdU16String(word));
        int typedCount = 0, pairedCount = 0;
        const auto typedSearch = [&] {
            const auto t0 = Clock::now();
            dlg.OnTypingPaused();
            typedUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            typedCount = dlg.Count();
        };
        const auto pairedSearch = [&] {
            const auto t0 = Clock::now();
            dlg.FillList(dlg.FindWord(word));
            pairedUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            pairedCount = dlg.Count();
        };
        if (i % 2) {
            typedSearch();
            pairedSearch();
        } else {
            pairedSearch();
            typedSearch();
        }
        typedDiffer += typedCount != pairedCount;
    }
    const Stats typed = Summarise(typedUs), paired = Summarise(pairedUs);
    // The share of the files in a fill: the window's records and headwords
    // read as FillList reads them, after the search, without the list.
    std::vector<double> readUs;
    for (const std::u16string& word : words) {
        std::string ansi;
        if (!platform::WideToAnsi(word, ansi))
            ansi = platform::WideToAnsiPrefix(word);
        const std::int64_t first = FindHeadword(index, data, ansi, nullptr, &cache);
        const auto t0 = Clock::now();
        const std::vector<std::string> read = ReadWindowHeadwordsBytes(index, data, first, 20, &cache);
        const auto t1 = Clock::now();
        readUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const Stats fillReads = Summarise(readUs);

    // Words that no search before asked for: the search cache helps only
    // where their paths meet those of the words above.
    std::vector<double> freshUs;
    {
        std::mt19937_64 other(4048);
        for (int i = 0; i < wordCount; ++i) {
            std::u16string word = HeadwordOf(index, data, static_cast<std::int64_t>(other() % n));
            if (i % 2)
                word += (i % 4 == 1) ? u"\uD7A3q" : u"zqx";
            const auto t0 = Clock::now();
            dlg.FillList(dlg.FindWord(word));
            freshUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        }
    }
    const Stats fresh = Summarise(freshUs);

    // The same searches through a reader of one system call per read.
    PositionalReader pIndex(indexPath), pData(dataPath);
    std::vector<std::string> encoded;
    for (const std::u16string& word : words) {
        std::string ansi;
        if (!platform::WideToAnsi(word, ansi))
            ansi = platform::WideToAnsiPrefix(word);
        encoded.push_back(ansi);
    }
    std::vector<double> fileUs, preadUs;
    for (const std::string& ansi : encoded) {
        const auto t0 = Clock::now();
        const std::int64_t a = FindHeadword(index, data, ansi);
        const auto t1 = Clock::now();
        const std::int64_t b = FindHeadword(pIndex, pData, ansi);
        const auto t2 = Clock::now();
        if (a != b)
            std::fprintf(stderr, "readers disagree\n");
        fileUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        preadUs.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
    }
    const Stats viaFile = Summarise(fileUs), viaPread = Summarise(preadUs);

    // The cost of one system call here (a record read), which bounds all of
    // the above.
    std::vector<double> callUs;
    char record[4];
    for (int i = 0; i < 100000; ++i) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 10; ++k)
            (void)!::pread(IndexDescriptor(indexPath), record, 4, static_cast<off_t>(((i * 7919 + k * 104729) % n) * 4));
        const auto t1 = Clock::now();
        callUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / 10);
    }
    const Stats call = Summarise(callUs);

    // One entry of about 4 KB, read in chunks and decoded as the view does.
    std::string entryText = "\xB1\xE4\xB8\xBB\n"; // 긴말
    while (entryText.size() < 4096)
        entryText += "\xB0\xA1\xB3\xAA\xB4\xD9 abc \xB6\xF3\xB8\xB6 def.\n"; // 가나다 abc 라마 def.
    entryText += "\n";
    const std::string entryPath = dataPath + ".entry-bench";
    {
        std::string scrambled = entryText;
        ScrambleBuffer(scrambled.data(), scrambled.size());
        platform::File out;
        if (!out.Create(entryPath) || !out.Write(scrambled.data(), scrambled.size()) || !out.Close()) {
            std::fprintf(stderr, "cannot write %s\n", entryPath.c_str());
            return 2;
        }
    }
    platform::File entryFile;
    entryFile.Open(entryPath);
    std::vector<double> entryUs;
    std::size_t shown = 0;
    for (int i = 0; i < 10000; ++i) {
        const auto t0 = Clock::now();
        std::u16string text, piece;
        ReadEntryText(entryFile, 0, [&](std::string_view chunk) {
            platform::AnsiToWide(chunk, piece);
            text += piece;
            return true;
        });
        const auto t1 = Clock::now();
        shown = text.size();
        entryUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::remove(entryPath.c_str());
    const Stats entry = Summarise(entryUs);

    std::printf("entries %lld\nwords %d (found %d)\n", static_cast<long long>(n), wordCount, found);
    std::printf("index reads per search: max %d, bound 2 + log2(N) = %.1f: %s\n", maxReads, bound,
                maxReads <= bound ? "within" : "OVER");
    std::printf("with a search cache of %zu bytes: index reads max %d while it fills, then max %d, mean %.1f; "
                "%d results or counts differ\n",
                cache.GetBytes(), maxCachedFirst, maxCached, static_cast<double>(cachedReads) / wordCount, cachedDiffer);
    std::printf("FindWord + FillList(20): median %.1f us, p99 %.1f us, max %.1f us (%.1f lines on average)\n",
                search.median, search.p99, search.max, static_cast<double>(lines) / wordCount);
    std::printf("FindWord alone: median %.1f us, p99 %.1f us\n", find.median, find.p99);
    std::printf("FindWord + FillList(20) of words not searched before: median %.1f us, p99 %.1f us\n", fresh.median,
                fresh.p99);
    std::printf("search as you type: median %.1f us, p99 %.1f us; beside it FindWord + FillList(20): median %.1f us, "
                "p99 %.1f us; %d lists differ\n",
                typed.median, typed.p99, paired.median, paired.p99, typedDiffer);
    std::printf("the reads of FillList(20) alone: median %.1f us, p99 %.1f us\n", fillReads.median, fillReads.p99);
    std::printf("FindHeadword through platform::File: median %.1f us; through a bare pread reader: median %.1f us\n",
                viaFile.median, viaPread.median);
    std::printf("one record read (a system call): median %.2f us\n", call.median);
    std::printf("entry of %zu bytes read and decoded: median %.1f us, p99 %.1f us (%zu characters)\n",
                entryText.size(), entry.median, entry.p99, shown);
    return 0;
}
