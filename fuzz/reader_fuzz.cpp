// The reading rules and the binary search on arbitrary data and index bytes.
//
// Input: [flags][data length, 2 bytes LE][word length][word][text][index].
// The text is scrambled into the data file; the index is taken as it comes
// (an index of another file, offsets past the end, a partial last record),
// with its offsets folded into the data when flag 1 is set and its records
// sorted into a sound dictionary when flag 2 is set.
//
// Every byte source checks that reads and seeks stay sane and counts the
// reads, so that a loop that does not end is caught long before a timeout.
// The same calls through the platform's File on real files (with the read
// buffer that flags 4 and 8 choose) must give the same results.
#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "common/dictformat.h"
#include "platform/file.h"
#include "fuzz/fuzzcheck.h"
#include "common/reader.h"

namespace {

struct ReadLog {
    std::uint64_t position;
    std::uint32_t got;
};

class CheckedSource : public IReadSeek {
public:
    CheckedSource(const char* name, std::string bytes) : m_name(name), m_bytes(std::move(bytes)) {}

    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        // The callers read records, headwords and entry chunks, nothing else;
        // the check of a whole index reads blocks of whole records.
        FUZZ_CHECK(count == INDEX_RECORD_SIZE || count == HEADWORD_READ || count == ENTRY_CHUNK ||
                       (blockReads && count % INDEX_RECORD_SIZE == 0 && count <= INDEX_CHECK_BLOCK),
                   "%s: read of %u bytes", m_name, count);
        ++m_reads;
        FUZZ_CHECK(m_reads <= m_readLimit, "%s: %llu reads, more than the bound %llu (a loop that does not end?)",
                   m_name, (unsigned long long)m_reads, (unsigned long long)m_readLimit);
        std::uint32_t got = 0;
        if (m_pos < m_bytes.size())
            got = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_bytes.size() - m_pos));
        std::memcpy(buffer, m_bytes.data() + std::min<std::uint64_t>(m_pos, m_bytes.size()), got);
        log.push_back({m_pos, got});
        m_lastGot = got;
        m_pos += got;
        return got;
    }
    bool Seek(std::uint64_t position) override
    {
        // Offsets are 32-bit and records lie at 4 * k: nothing sane goes further.
        FUZZ_CHECK(position <= (std::uint64_t(1) << 36), "%s: seek to %llu", m_name, (unsigned long long)position);
        m_pos = position;
        m_lastGot = 0;
        return true;
    }
    bool SeekRelative(std::int64_t delta) override
    {
        // The only step back is over a byte just read.
        FUZZ_CHECK(delta >= 0 || static_cast<std::uint64_t>(-delta) <= m_lastGot,
                   "%s: step back by %lld after a read of %u bytes", m_name, (long long)delta, m_lastGot);
        m_pos += delta;
        m_lastGot = 0;
        return true;
    }
    std::uint64_t GetLength() override { return m_bytes.size(); }

    // Starts counting for one call, allowing at most limit reads.
    void Expect(std::uint64_t limit)
    {
        m_reads = 0;
        m_readLimit = limit;
        log.clear();
    }
    std::uint64_t Reads() const { return m_reads; }

    std::vector<ReadLog> log;
    bool blockReads = false;

private:
    const char* m_name;
    std::string m_bytes;
    std::uint64_t m_pos = 0;
    std::uint32_t m_lastGot = 0;
    std::uint64_t m_reads = 0;
    std::uint64_t m_readLimit = 0;
};

// The headword as rule 3 defines it, from the unscrambled text.
std::string ReferenceHeadword(const std::string& text, std::uint64_t offset)
{
    if (offset >= text.size())
        return {};
    std::string bytes = text.substr(offset, HEADWORD_READ);
    return bytes.substr(0, bytes.find_first_of("\r\n"));
}

// Where the entry text ends by rule 4, in one pass over the whole text.
std::uint64_t ReferenceTextEnd(const std::string& text, std::uint64_t offset)
{
    bool afterLf = false;
    for (std::uint64_t i = offset; i < text.size(); ++i) {
        if (text[i] == '\n') {
            if (afterLf)
                return i + 1;
            afterLf = true;
        } else if (text[i] != '\r') {
            afterLf = false;
        }
    }
    return text.size();
}

std::uint32_t HighBits(std::string_view bytes)
{
    std::uint32_t n = 0;
    for (const char c : bytes)
        n += static_cast<std::uint8_t>(c) >> 7;
    return n;
}

void CheckEntryText(CheckedSource& data, const std::string& text, std::uint32_t offset)
{
    const std::uint64_t rest = offset < text.size() ? text.size() - offset : 0;
    data.Expect(rest / (ENTRY_CHUNK - 1) + 2);
    std::vector<std::string> chunks;
    const bool whole = ReadEntryText(data, offset, [&](std::string_view chunk) {
        chunks.emplace_back(chunk);
        return true;
    });
    FUZZ_CHECK(whole, "ReadEntryText gave up although every chunk was taken");
    FUZZ_CHECK(chunks.size() == data.log.size() || (data.log.empty() && chunks.size() == 1),
               "%zu chunks from %zu reads", chunks.size(), data.log.size());

    // Each read starts where the last one stopped, one byte earlier when rule
    // 5 dropped the last byte; each chunk is the text at that place.
    std::uint64_t expectedAt = offset;
    bool lastDropped = false;
    for (std::size_t i = 0; i < data.log.size(); ++i) {
        const ReadLog& r = data.log[i];
        FUZZ_CHECK(r.position == expectedAt, "read %zu at %llu, expected at %llu", i,
                   (unsigned long long)r.position, (unsigned long long)expectedAt);
        const std::string_view raw = r.position < text.size()
                                         ? std::string_view(text).substr(r.position, r.got)
                                         : std::string_view();
        lastDropped = HighBits(raw) % 2 == 1 && r.got == ENTRY_CHUNK;
        const std::string& chunk = chunks[i];
        FUZZ_CHECK(chunk.size() <= r.got, "chunk of %zu bytes from a read of %u", chunk.size(), r.got);
        FUZZ_CHECK(chunk.find('\0') == std::string::npos, "a chunk holds a zero byte");
        FUZZ_CHECK(raw.substr(0, chunk.size()) == chunk, "chunk %zu is not the text at %llu: %s", i,
                   (unsigned long long)r.position, fuzz::Shown(chunk).c_str());
        expectedAt = r.position + r.got - (lastDropped ? 1 : 0);
    }

    // Without zero bytes the chunks join to the text up to its end mark,
    // whatever the count of high bytes of the last read.
    const std::string_view tail = offset < text.size() ? std::string_view(text).substr(offset) : "";
    if (tail.find('\0') == std::string_view::npos) {
        const std::uint64_t end = ReferenceTextEnd(text, offset);
        std::string joined;
        for (const std::string& c : chunks)
            joined += c;
        const std::string expected = offset < end ? text.substr(offset, end - offset) : std::string();
        FUZZ_CHECK(joined == expected, "entry text at %u is %s, expected %s", offset,
                   fuzz::Shown(joined).c_str(), fuzz::Shown(expected).c_str());
    }

    // A caller that stops at the first chunk gets no second read.
    data.Expect(1);
    int calls = 0;
    const bool stopped = ReadEntryText(data, offset, [&](std::string_view) {
        ++calls;
        return false;
    });
    FUZZ_CHECK(!stopped && calls == 1, "stopping at the first chunk: result %d after %d calls", stopped, calls);

    // Bounded: a prefix of the whole text, no more bytes read than the limit,
    // and cut exactly when the read stopped early with bytes of the file left.
    data.Expect(std::numeric_limits<std::uint64_t>::max());
    const std::string wholeText = ReadEntryTextBytes(data, offset);
    const std::uint64_t wholeReads = data.Reads();
    for (const std::uint64_t limit : {std::uint64_t(0), std::uint64_t(ENTRY_CHUNK), std::uint64_t(2 * ENTRY_CHUNK + 7),
                                      std::uint64_t(3 * ENTRY_CHUNK)}) {
        data.Expect(limit / ENTRY_CHUNK);
        bool cut = false;
        const std::string bounded = ReadEntryTextBytes(data, offset, limit, &cut);
        std::uint64_t at = offset; // where the next chunk would start
        for (const ReadLog& r : data.log) {
            const std::string_view raw = r.position < text.size()
                                             ? std::string_view(text).substr(r.position, r.got)
                                             : std::string_view();
            at = r.position + r.got - (HighBits(raw) % 2 == 1 && r.got == ENTRY_CHUNK ? 1 : 0);
        }
        const bool early = data.Reads() < wholeReads;
        FUZZ_CHECK(wholeText.compare(0, bounded.size(), bounded) == 0, "bounded text at %u (limit %llu) is no prefix",
                   offset, (unsigned long long)limit);
        FUZZ_CHECK(cut == (early && at < text.size()), "text at %u (limit %llu): cut %d after %llu of %llu reads",
                   offset, (unsigned long long)limit, cut, (unsigned long long)data.Reads(),
                   (unsigned long long)wholeReads);
        if (!cut)
            FUZZ_CHECK(bounded == wholeText, "text at %u not cut (limit %llu) but not whole", offset,
                       (unsigned long long)limit);
    }
}

std::string Record(std::uint32_t offset)
{
    std::uint8_t r[4];
    WriteIndexRecord(r, offset);
    return std::string(reinterpret_cast<const char*>(r), 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(bytes), size);
    auto take = [&](std::size_t n) {
        const std::string_view part = in.substr(0, std::min(n, in.size()));
        in.remove_prefix(part.size());
        return part;
    };
    const std::string_view head = take(4);
    const std::uint8_t flags = head.size() > 0 ? head[0] : 0;
    const std::size_t dataLength =
        head.size() > 2 ? std::uint8_t(head[1]) | (std::size_t(std::uint8_t(head[2])) << 8) : 0;
    const std::size_t wordLength = head.size() > 3 ? std::uint8_t(head[3]) : 0;
    const std::string word(take(wordLength));
    const std::string text(take(dataLength));
    std::string indexBytes(in);

    const std::int64_t n = static_cast<std::int64_t>(indexBytes.size() / 4);
    std::vector<std::uint32_t> offsets;
    for (std::int64_t k = 0; k < n; ++k) {
        std::uint32_t off = ReadIndexRecord(reinterpret_cast<const std::uint8_t*>(indexBytes.data()) + 4 * k);
        if (flags & 1) // mostly inside the data, now and then just past its end
            off %= static_cast<std::uint32_t>(text.size() + 2);
        offsets.push_back(off);
    }
    std::vector<std::string> keys; // of the sorted index, entry by entry
    if (flags & 2) {
        std::vector<std::pair<std::string, std::uint32_t>> keyed;
        for (const std::uint32_t off : offsets)
            keyed.emplace_back(TrimHeadwordKey(ReferenceHeadword(text, off)), off);
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return CompareHeadwordKeys(a.first, b.first) < 0;
        });
        for (std::size_t k = 0; k < keyed.size(); ++k) {
            offsets[k] = keyed[k].second;
            keys.push_back(std::move(keyed[k].first));
        }
    }
    if (flags & 3) {
        std::string rebuilt;
        for (const std::uint32_t off : offsets)
            rebuilt += Record(off);
        rebuilt += indexBytes.substr(4 * n); // the partial record stays
        indexBytes = rebuilt;
    }

    std::string scrambled = text;
    ScrambleBuffer(scrambled.data(), scrambled.size());
    CheckedSource data("data", scrambled);
    CheckedSource index("index", indexBytes);

    // Rule 1.
    index.Expect(0);
    FUZZ_CHECK(ReadEntryCount(index) == n, "entry count %lld for %zu index bytes",
               (long long)ReadEntryCount(index), indexBytes.size());

    // Rule 2, inside and outside the range.
    std::vector<std::int64_t> entries;
    for (std::int64_t k = 0; k < n && k < 16; ++k)
        entries.push_back(k);
    for (std::int64_t k = std::max<std::int64_t>(16, n - 8); k < n; ++k)
        entries.push_back(k);
    for (const std::int64_t k : entries) {
        index.Expect(1);
        std::uint32_t off = 0;
        FUZZ_CHECK(ReadEntryOffset(index, k, off), "entry %lld of %lld not read", (long long)k, (long long)n);
        FUZZ_CHECK(off == offsets[k], "entry %lld: offset %u, record says %u", (long long)k, off, offsets[k]);
    }
    for (const std::int64_t k : {std::int64_t(-1), n, n + 1, std::numeric_limits<std::int64_t>::min(),
                                 std::int64_t(1) << 62, std::numeric_limits<std::int64_t>::max()}) {
        index.Expect(1);
        std::uint32_t off = 0;
        FUZZ_CHECK(!ReadEntryOffset(index, k, off), "entry %lld read although there are %lld", (long long)k,
                   (long long)n);
    }
    // Sequential reading stops at the partial record.
    index.Expect(n + 1);
    FUZZ_CHECK(index.Seek(0), "seek");
    std::int64_t sequential = 0;
    for (std::uint32_t off = 0; ReadNextOffset(index, off); ++sequential)
        FUZZ_CHECK(off == offsets[sequential], "record %lld read in turn differs", (long long)sequential);
    FUZZ_CHECK(sequential == n, "%lld records read in turn of %lld", (long long)sequential, (long long)n);

    // The whole index against the data file, in blocks; the counts are those
    // of the records one by one.
    std::uint64_t pastEnd = 0;
    std::int64_t firstPastEnd = -1;
    for (std::int64_t k = 0; k < n; ++k)
        if (offsets[k] >= text.size() && pastEnd++ == 0)
            firstPastEnd = k;
    index.Expect(indexBytes.size() / INDEX_CHECK_BLOCK + 1);
    index.blockReads = true;
    const IndexFit fit = CheckIndexFit(index, text.size());
    index.blockReads = false;
    FUZZ_CHECK(fit.pastEnd == pastEnd && fit.firstPastEnd == firstPastEnd && !fit.readFailed,
               "index fit: %llu past the end from entry %lld, expected %llu from %lld",
               (unsigned long long)fit.pastEnd, (long long)fit.firstPastEnd, (unsigned long long)pastEnd,
               (long long)firstPastEnd);
    FUZZ_CHECK(firstPastEnd < 0 || fit.firstPastEndOffset == offsets[firstPastEnd], "index fit: first offset %u",
               fit.firstPastEndOffset);
    FUZZ_CHECK(fit.Fits() == (pastEnd == 0 && indexBytes.size() % INDEX_RECORD_SIZE == 0), "index fit: Fits");

    // Rule 3 for the entries above, an offset of the input and the ends.
    std::vector<std::uint32_t> probes;
    for (const std::int64_t k : entries)
        probes.push_back(offsets[k]);
    probes.push_back(static_cast<std::uint32_t>(word.size()));
    probes.push_back(static_cast<std::uint32_t>(text.size()));
    probes.push_back(static_cast<std::uint32_t>(text.size() ? text.size() - 1 : 0));
    probes.push_back(0xFFFFFFFFu);
    for (const std::uint32_t off : probes) {
        data.Expect(1);
        const std::string got = ReadHeadwordBytes(data, off);
        FUZZ_CHECK(got == ReferenceHeadword(text, off), "headword at %u: %s", off, fuzz::Shown(got).c_str());
    }

    // Rules 4 and 5 for a few of them.
    for (std::size_t i = 0; i < probes.size() && i < 6; ++i)
        CheckEntryText(data, text, probes[i]);
    CheckEntryText(data, text, probes[probes.size() - 2]);
    CheckEntryText(data, text, 0xFFFFFFFFu);

    // The binary search: every call returns after at most one probe per
    // halving, and in a sorted index it lands where the word belongs.
    auto keyOf = [&](std::int64_t k) -> const std::string& { return keys[k]; };
    std::vector<std::string> words{word};
    if (flags & 2)
        for (const std::int64_t k : entries)
            words.push_back(keyOf(k));
    if (flags & 2)
        for (std::int64_t k = 0; k + 1 < n; ++k)
            FUZZ_CHECK(CompareHeadwordKeys(keyOf(k), keyOf(k + 1)) <= 0,
                       "the headword order is not an order: entries %lld and %lld out of order after sorting",
                       (long long)k, (long long)k + 1);
    const std::uint64_t probeBound = std::bit_width(static_cast<std::uint64_t>(n)) + 1;
    for (const std::string& w : words) {
        index.Expect(probeBound);
        data.Expect(probeBound);
        int reads = -1;
        const std::int64_t found = FindHeadword(index, data, w, &reads);
        FUZZ_CHECK(found >= 0 && found <= n, "FindHeadword gave %lld of %lld entries", (long long)found, (long long)n);
        FUZZ_CHECK(reads >= 0 && static_cast<std::uint64_t>(reads) == index.Reads(),
                   "%d index reads reported, %llu made", reads, (unsigned long long)index.Reads());
        FUZZ_CHECK(data.Reads() <= index.Reads(), "more headwords read than records");
        if (!(flags & 2))
            continue;
        bool present = false;
        for (std::int64_t k = 0; k < n && !present; ++k)
            present = CompareHeadwordKeys(w, keyOf(k)) == 0;
        if (present) {
            FUZZ_CHECK(found < n && CompareHeadwordKeys(w, keyOf(found)) == 0,
                       "word %s is in the sorted index but FindHeadword gave entry %lld", fuzz::Shown(w).c_str(),
                       (long long)found);
        } else if (found == n) {
            FUZZ_CHECK(n == 0 || CompareHeadwordKeys(keyOf(n - 1), w) < 0, "word %s is not after the last entry",
                       fuzz::Shown(w).c_str());
        } else if (CompareHeadwordKeys(keyOf(found), w) < 0) {
            FUZZ_CHECK(found + 1 == n || CompareHeadwordKeys(w, keyOf(found + 1)) < 0,
                       "word %s: entry %lld is not its place", fuzz::Shown(w).c_str(), (long long)found);
        } else {
            FUZZ_CHECK(found == 0 || CompareHeadwordKeys(keyOf(found - 1), w) < 0,
                       "word %s: entry %lld is not its place", fuzz::Shown(w).c_str(), (long long)found);
        }
    }

    // The same through File, on files, with or without a read buffer.
    static const std::size_t BUFFERS[] = {0, 1, 300, 4096};
    platform::File dataFile, indexFile;
    FUZZ_CHECK(dataFile.Open(fuzz::WriteScratch("reader.sdd", scrambled)), "open the data file");
    FUZZ_CHECK(indexFile.Open(fuzz::WriteScratch("reader.sdx", indexBytes)), "open the index file");
    const std::size_t buffer = BUFFERS[(flags >> 2) & 3];
    if (buffer) {
        FUZZ_CHECK(dataFile.SetReadBuffer(buffer), "read buffer");
        FUZZ_CHECK(indexFile.SetReadBuffer(buffer), "read buffer");
    }
    FUZZ_CHECK(ReadEntryCount(indexFile) == n, "entry count through File");
    for (const std::int64_t k : entries) {
        std::uint32_t off = 0;
        FUZZ_CHECK(ReadEntryOffset(indexFile, k, off) && off == offsets[k], "entry %lld through File",
                   (long long)k);
    }
    for (std::size_t i = 0; i < probes.size(); ++i) {
        const std::uint32_t off = probes[i];
        FUZZ_CHECK(ReadHeadwordBytes(dataFile, off) == ReferenceHeadword(text, off), "headword at %u through File",
                   off);
        if (i < 6) {
            data.Expect(std::numeric_limits<std::uint64_t>::max());
            FUZZ_CHECK(ReadEntryTextBytes(dataFile, off) == ReadEntryTextBytes(data, off),
                       "entry text at %u through File (buffer %zu) differs", off, buffer);
        }
    }
    for (const std::string& w : words) {
        index.Expect(probeBound);
        data.Expect(probeBound);
        FUZZ_CHECK(FindHeadword(indexFile, dataFile, w) == FindHeadword(index, data, w),
                   "FindHeadword through File (buffer %zu) differs", buffer);
    }
    // The search with a cache, while it fills and once filled, lands where
    // the plain one does; the headwords read together are those read alone.
    HeadwordSearchCache cache;
    for (int pass = 0; pass < 2; ++pass)
        for (const std::string& w : words) {
            index.Expect(probeBound);
            data.Expect(probeBound);
            int reads = -1;
            const std::int64_t cached = FindHeadword(indexFile, dataFile, w, &reads, &cache);
            FUZZ_CHECK(cached == FindHeadword(index, data, w), "the cached search (pass %d, buffer %zu) differs for %s",
                       pass, buffer, fuzz::Shown(w).c_str());
            FUZZ_CHECK(reads >= 0 && static_cast<std::uint64_t>(reads) <= probeBound,
                       "the cached search made %d index reads", reads);
            // The window shown from there, with what the search read, is
            // the one read entry by entry.
            const std::vector<std::string> window = ReadWindowHeadwordsBytes(indexFile, dataFile, cached, 20, &cache);
            FUZZ_CHECK(window.size() == static_cast<std::size_t>(std::clamp<std::int64_t>(n - cached, 0, 20)),
                       "a window of %zu lines from %lld of %lld", window.size(), (long long)cached, (long long)n);
            for (std::size_t i = 0; i < window.size(); ++i)
                FUZZ_CHECK(window[i] == ReferenceHeadword(text, offsets[static_cast<std::size_t>(cached) + i]),
                           "line %zu of the window from %lld", i, (long long)cached);
        }
    FUZZ_CHECK(cache.GetBytes() <= HeadwordSearchCache::MAX_BYTES, "search cache of %zu bytes", cache.GetBytes());
    const std::vector<std::string> together = ReadHeadwordsBytes(dataFile, probes);
    for (std::size_t i = 0; i < probes.size(); ++i)
        FUZZ_CHECK(together[i] == ReferenceHeadword(text, probes[i]), "headword at %u read with others", probes[i]);
    FUZZ_CHECK(!dataFile.HasFailed() && !indexFile.HasFailed(), "a File failed: %s",
               dataFile.GetErrorText().c_str());
    return 0;
}
