#include "common/reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include "common/dictformat.h"
#include "common/unicodekey.h"

std::int64_t ReadEntryCount(IReadSeek& index)
{
    return static_cast<std::int64_t>(index.GetLength() / INDEX_RECORD_SIZE);
}

bool ReadNextOffset(IReadSeek& index, std::uint32_t& offset)
{
    std::uint8_t record[INDEX_RECORD_SIZE];
    if (index.Read(record, INDEX_RECORD_SIZE) < INDEX_RECORD_SIZE)
        return false;
    offset = ReadIndexRecord(record);
    return true;
}

bool ReadEntryOffset(IReadSeek& index, std::int64_t k, std::uint32_t& offset)
{
    // A k so large that 4 * k wraps around would land on an existing record.
    if (k < 0 || k > std::numeric_limits<std::int64_t>::max() / INDEX_RECORD_SIZE ||
        !index.Seek(static_cast<std::uint64_t>(k) * INDEX_RECORD_SIZE))
        return false;
    return ReadNextOffset(index, offset);
}

namespace {

// Rule 3 on the bytes read from a headword's offset.
std::string HeadwordLine(char* window, std::uint32_t got)
{
    ScrambleBuffer(window, got);
    std::uint32_t n = 0;
    while (n < got && window[n] != '\r' && window[n] != '\n')
        ++n;
    return std::string(window, n);
}

// The headword at the offset; whole tells whether all 256 bytes came back,
// so that the line does not depend on where the file ended or a read failed.
std::string ReadHeadwordWindow(IReadSeek& data, std::uint32_t offset, bool& whole)
{
    char window[HEADWORD_READ];
    std::uint32_t got = 0;
    if (data.Seek(offset))
        got = data.Read(window, HEADWORD_READ);
    whole = got == HEADWORD_READ;
    return HeadwordLine(window, got);
}

// A read that serves the headwords of entries lying close together in the
// data file. A window is taken from it when it lies wholly in what came back,
// or when the read stopped at the end of the file; the others (after a short
// read that was no end) are read on their own, as ReadHeadwordBytes reads them.
class HeadwordSpan {
public:
    static constexpr std::uint64_t MAX_BYTES = 16 * 1024;

    // The span that covers the windows of the offsets, if it is small enough.
    static bool Fits(std::uint32_t low, std::uint32_t high)
    {
        return std::uint64_t(high) + HEADWORD_READ - low <= MAX_BYTES;
    }
    void Load(IReadSeek& data, std::uint32_t low, std::uint32_t high)
    {
        m_start = low;
        m_bytes.resize(static_cast<std::size_t>(std::uint64_t(high) + HEADWORD_READ - low));
        std::uint32_t got = 0;
        if (data.Seek(low))
            got = data.Read(m_bytes.data(), static_cast<std::uint32_t>(m_bytes.size()));
        m_atEnd = got < m_bytes.size() && got > 0 && low + std::uint64_t(got) == data.GetLength();
        m_bytes.resize(got);
    }
    // whole: all 256 bytes of the window were there.
    bool Get(std::uint32_t offset, std::string& headword, bool& whole) const
    {
        if (offset < m_start)
            return false;
        const std::uint64_t at = offset - m_start;
        whole = at + HEADWORD_READ <= m_bytes.size();
        if (!whole && !m_atEnd)
            return false;
        const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(HEADWORD_READ, m_bytes.size() - std::min<std::uint64_t>(at, m_bytes.size())));
        char window[HEADWORD_READ];
        std::memcpy(window, m_bytes.data() + std::min<std::uint64_t>(at, m_bytes.size()), got);
        headword = HeadwordLine(window, got);
        return true;
    }

private:
    std::uint64_t m_start = 0;
    std::string m_bytes;
    bool m_atEnd = false; // the read stopped at the end of the file
};

} // namespace

std::string ReadHeadwordBytes(IReadSeek& data, std::uint32_t offset)
{
    bool whole = false;
    return ReadHeadwordWindow(data, offset, whole);
}

std::vector<std::string> ReadHeadwordsBytes(IReadSeek& data, std::span<const std::uint32_t> offsets)
{
    std::vector<std::string> headwords(offsets.size());
    HeadwordSpan span;
    for (std::size_t first = 0; first < offsets.size();) {
        // As many of the next offsets as one span covers.
        std::uint32_t low = offsets[first], high = offsets[first];
        std::size_t end = first + 1;
        while (end < offsets.size() && HeadwordSpan::Fits(std::min(low, offsets[end]), std::max(high, offsets[end]))) {
            low = std::min(low, offsets[end]);
            high = std::max(high, offsets[end]);
            ++end;
        }
        if (end - first > 1)
            span.Load(data, low, high);
        bool whole = false;
        for (std::size_t i = first; i < end; ++i)
            if (end - first == 1 || !span.Get(offsets[i], headwords[i], whole))
                headwords[i] = ReadHeadwordBytes(data, offsets[i]);
        first = end;
    }
    return headwords;
}

namespace {

// Bytes at the end of a full chunk that start the next one instead, so that
// no character is cut: by the count of high-bit bytes in code page 949 (odd:
// the last may be a lead byte), by the character's own length in UTF-8.
std::uint32_t GivenBack(std::string_view chunk, DictEncoding encoding)
{
    if (encoding == DictEncoding::Utf8)
        return static_cast<std::uint32_t>(CutUtf8Tail(chunk));
    std::uint32_t highBits = 0;
    for (char c : chunk)
        highBits += static_cast<std::uint8_t>(c) >> 7;
    return highBits % 2;
}

} // namespace

DictEncoding ReadDictEncoding(IReadSeek& data)
{
    char start[UTF8_MARK.size()];
    if (!data.Seek(0))
        return DictEncoding::Cp949;
    const std::uint32_t got = data.Read(start, sizeof start);
    ScrambleBuffer(start, got);
    return EncodingOfDataStart(std::string_view(start, got));
}

bool ReadEntryText(IReadSeek& data, std::uint32_t offset,
                   const std::function<bool(std::string_view chunk)>& onChunk, std::uint64_t limit, bool* cut,
                   DictEncoding encoding)
{
    if (cut)
        *cut = false;
    if (!data.Seek(offset))
        return onChunk({});
    bool afterLf = false; // the LF state carries from one chunk into the next
    bool endMark = false;
    std::uint64_t taken = 0;   // bytes read, a byte given back counted twice
    std::uint64_t at = offset; // where the next chunk starts
    char chunk[ENTRY_CHUNK];
    for (;;) {
        if (limit - taken < ENTRY_CHUNK) { // taken never passes limit
            if (cut)
                *cut = at < data.GetLength();
            return true;
        }
        const std::uint32_t got = data.Read(chunk, ENTRY_CHUNK);
        taken += got;
        at += got;
        ScrambleBuffer(chunk, got);
        std::uint32_t n = got;
        // A short read is the last: a byte given back there would be lost (a
        // stray high byte makes the count odd however the text ends).
        if (got == ENTRY_CHUNK) {
            const std::uint32_t back = GivenBack(std::string_view(chunk, got), encoding);
            if (back > 0) {
                // They start the next chunk instead.
                data.SeekRelative(-static_cast<std::int64_t>(back));
                at -= back;
                n = got - back;
            }
        }
        for (std::uint32_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                if (afterLf) {
                    n = i + 1;
                    endMark = true;
                    break;
                }
                afterLf = true;
            } else if (c != '\r') {
                afterLf = false;
            }
        }
        std::uint32_t textLen = 0; // decoded as a zero-terminated string
        while (textLen < n && chunk[textLen] != '\0')
            ++textLen;
        if (!onChunk(std::string_view(chunk, textLen)))
            return false;
        if (endMark || got != ENTRY_CHUNK)
            return true;
    }
}

std::string ReadEntryTextBytes(IReadSeek& data, std::uint32_t offset, std::uint64_t limit, bool* cut,
                               DictEncoding encoding)
{
    std::string text;
    ReadEntryText(
        data, offset,
        [&](std::string_view chunk) {
            text.append(chunk);
            return true;
        },
        limit, cut, encoding);
    return text;
}

IndexFit CheckIndexFit(IReadSeek& index, std::uint64_t dataLength, DictEncoding encoding)
{
    const std::uint32_t textStart = TextStartOf(encoding);
    IndexFit fit;
    fit.indexLength = index.GetLength();
    fit.dataLength = dataLength;
    const std::uint64_t records = fit.indexLength / INDEX_RECORD_SIZE;
    std::uint64_t done = 0;
    if (records > 0 && index.Seek(0)) {
        const auto block = std::make_unique<std::uint8_t[]>(INDEX_CHECK_BLOCK);
        while (done < records) {
            const std::uint32_t want = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(INDEX_CHECK_BLOCK, (records - done) * INDEX_RECORD_SIZE));
            const std::uint32_t got = index.Read(block.get(), want);
            const std::uint32_t whole = got / INDEX_RECORD_SIZE;
            for (std::uint32_t i = 0; i < whole; ++i) {
                const std::uint32_t offset = ReadIndexRecord(block.get() + std::size_t(i) * INDEX_RECORD_SIZE);
                if (!IsOffsetInData(offset, dataLength, textStart)) {
                    if (fit.pastEnd++ == 0) {
                        fit.firstPastEnd = static_cast<std::int64_t>(done + i);
                        fit.firstPastEndOffset = offset;
                    }
                }
            }
            done += whole;
            if (got < want)
                break;
        }
    }
    fit.readFailed = done < records;
    return fit;
}

void HeadwordSearchCache::Clear()
{
    m_last.Clear();
    m_count = -1;
    std::vector<std::uint32_t>().swap(m_nodes);
    std::vector<char>().swap(m_keys);
}

namespace {
constexpr std::uint32_t NO_NODE = 0xFFFFFFFFu;
constexpr int KEY_LENGTH_BITS = 9; // a key is at most HEADWORD_READ bytes
} // namespace

void HeadwordSearchCache::Prepare(std::int64_t count)
{
    if (count == m_count)
        return;
    Clear();
    m_count = count;
    // The search's range starts as count + 1 places: no deeper node exists.
    const int levels = std::min<int>(LEVELS, std::bit_width(static_cast<std::uint64_t>(count) + 1));
    m_nodes.assign(std::size_t(1) << levels, NO_NODE);
}

bool HeadwordSearchCache::Get(std::uint32_t node, std::string_view& key) const
{
    if (node >= m_nodes.size() || m_nodes[node] == NO_NODE)
        return false;
    const std::uint32_t packed = m_nodes[node];
    key = std::string_view(m_keys.data() + (packed >> KEY_LENGTH_BITS), packed & ((1u << KEY_LENGTH_BITS) - 1));
    return true;
}

void HeadwordSearchCache::Keep(std::uint32_t node, std::string_view key)
{
    if (node >= m_nodes.size() || m_nodes[node] != NO_NODE || key.size() > HEADWORD_READ)
        return;
    const std::size_t room = MAX_BYTES - m_nodes.size() * sizeof(std::uint32_t);
    const std::size_t need = m_keys.size() + key.size();
    if (need > room)
        return; // full: the deeper nodes are read each time
    if (need > m_keys.capacity())
        m_keys.reserve(std::min(room, std::max({need, m_keys.capacity() * 2, std::size_t(4096)})));
    m_nodes[node] = static_cast<std::uint32_t>(m_keys.size() << KEY_LENGTH_BITS | key.size());
    m_keys.insert(m_keys.end(), key.begin(), key.end());
}

namespace {

// Entries left in the search range at which their records are read at once;
// the read goes on past them, so that the window a list shows from the
// found entry comes with it (up to BLOCK_ENTRIES lines).
constexpr std::int64_t BLOCK_ENTRIES = 128;
constexpr std::int64_t BLOCK_READ = 2 * BLOCK_ENTRIES;

// The word compared with keys, its UTF-8 form worked out once a search.
class WordOrder {
public:
    WordOrder(std::string_view word, DictEncoding encoding, AccentRule accents)
        : m_word(word), m_encoding(encoding), m_accents(accents)
    {
        m_formed = encoding == DictEncoding::Utf8 && !IsPlainUtf8Key(word);
        if (m_formed)
            m_form = Form(word);
    }
    int Compare(std::string_view key) const
    {
        if (!m_formed)
            return CompareHeadwordKeys(m_encoding, m_word, key, m_accents);
        const int order = m_form.compare(Form(key));
        return (order > 0) - (order < 0);
    }

private:
    std::string Form(std::string_view key) const
    {
        return m_accents == AccentRule::Ignore ? Utf8BaseForm(key) : Utf8SortKey(key);
    }
    std::string_view m_word;
    DictEncoding m_encoding;
    AccentRule m_accents;
    bool m_formed = false;
    std::string m_form;
};

// One step of the search. Until a key equals the word this is the search
// the viewer's list was built on, and its probe is the result; after that
// the search goes on to the left, as for a word just before it, so that lo
// ends where the equal keys begin. Either way, every entry before lo sorts
// before the word and every entry after hi does not.
void StepToward(int order, std::int64_t mid, std::int64_t& lo, std::int64_t& hi, HeadwordPlace& place)
{
    if (order == 0 && place.probe < 0)
        place.probe = mid;
    if (order <= 0)
        hi = mid - 1;
    else
        lo = mid + 1;
}

HeadwordPlace Finish(HeadwordPlace place, std::int64_t lastProbe, std::int64_t lo, bool failed)
{
    if (place.probe < 0)
        place.probe = lastProbe;
    place.first = failed ? -1 : lo;
    return place;
}

// The search with a cache. It probes the same entries in the same order as
// the plain search and compares the same keys; only where they come from
// differs.
HeadwordPlace FindHeadwordCached(IReadSeek& index, IReadSeek& data, std::string_view word, int& reads,
                                 HeadwordSearchCache& cache, DictEncoding encoding, AccentRule accents)
{
    HeadwordPlace place{-1, -1};
    bool failed = false;
    const WordOrder wordOrder(word, encoding, accents);
    const std::int64_t count = ReadEntryCount(index);
    cache.Prepare(count);
    HeadwordSearchCache::LastSearch& last = cache.Last();
    last.Clear();
    std::int64_t lo = 0, hi = count, mid = 0;
    std::uint32_t node = 1; // the probe's place in the search tree: root 1, children 2n and 2n + 1
    bool haveBlock = false;
    std::int64_t blockFirst = 0;
    std::int64_t blockCount = 0;
    HeadwordSpan span;
    bool haveSpan = false;
    std::string headword;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        if (mid >= count)
            break;
        std::string_view key;
        if (!cache.Get(node, key)) {
            const std::int64_t lastEntry = std::min(hi, count - 1);
            if (!haveBlock && lastEntry - lo < BLOCK_ENTRIES) {
                // All records the rest of the search can probe, in one read;
                // a short read leaves the others to be read one by one.
                haveBlock = true;
                blockFirst = lo;
                ++reads;
                const auto want = static_cast<std::uint32_t>(std::min(BLOCK_READ, count - lo) * INDEX_RECORD_SIZE);
                last.records.resize(want);
                std::uint32_t got = 0;
                if (index.Seek(static_cast<std::uint64_t>(lo) * INDEX_RECORD_SIZE))
                    got = index.Read(last.records.data(), want);
                blockCount = got / INDEX_RECORD_SIZE;
                last.records.resize(static_cast<std::size_t>(blockCount) * INDEX_RECORD_SIZE);
                last.blockFirst = lo;
                last.reachesEnd = got == want && lo + blockCount == count;
                // The headwords of the records it can probe, if they lie close.
                const std::int64_t probed = std::min(blockCount, lastEntry - lo + 1);
                if (probed > 1) {
                    const std::uint8_t* records = last.records.data();
                    std::uint32_t low = ReadIndexRecord(records), high = low;
                    for (std::int64_t i = 1; i < probed; ++i) {
                        const std::uint32_t o = ReadIndexRecord(records + i * INDEX_RECORD_SIZE);
                        low = std::min(low, o);
                        high = std::max(high, o);
                    }
                    if (HeadwordSpan::Fits(low, high)) {
                        span.Load(data, low, high);
                        haveSpan = true;
                    }
                }
            }
            std::uint32_t offset = 0;
            const bool inBlock = haveBlock && mid >= blockFirst && mid < blockFirst + blockCount;
            if (inBlock) {
                offset = ReadIndexRecord(last.records.data() + (mid - blockFirst) * INDEX_RECORD_SIZE);
            } else {
                ++reads;
                if (!ReadEntryOffset(index, mid, offset)) {
                    failed = true;
                    break;
                }
            }
            bool whole = false;
            if (!(inBlock && haveSpan && span.Get(offset, headword, whole)))
                headword = ReadHeadwordWindow(data, offset, whole);
            key = TrimHeadwordKey(encoding, headword);
            if (whole) {
                cache.Keep(node, key);
                if (inBlock)
                    last.headwords.push_back({mid, offset, headword});
            }
        }
        const int order = wordOrder.Compare(key);
        StepToward(order, mid, lo, hi, place);
        // Past the cached levels the node no longer matters.
        node = node < (1u << HeadwordSearchCache::LEVELS) ? 2 * node + (order > 0) : NO_NODE;
    }
    return Finish(place, mid, lo, failed);
}

} // namespace

HeadwordPlace FindHeadwordPlace(IReadSeek& index, IReadSeek& data, std::string_view word, int* indexReads,
                                HeadwordSearchCache* cache, DictEncoding encoding, AccentRule accents)
{
    int reads = 0;
    if (cache) {
        const HeadwordPlace found = FindHeadwordCached(index, data, word, reads, *cache, encoding, accents);
        if (indexReads)
            *indexReads = reads;
        return found;
    }
    HeadwordPlace place{-1, -1};
    bool failed = false;
    const WordOrder wordOrder(word, encoding, accents);
    const std::int64_t count = ReadEntryCount(index);
    std::int64_t lo = 0, hi = count, mid = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        std::uint32_t offset = 0;
        if (mid >= count) // no record N: the word is after the last headword
            break;
        ++reads;
        if (!ReadEntryOffset(index, mid, offset)) {
            failed = true;
            break;
        }
        const std::string headword = ReadHeadwordBytes(data, offset);
        StepToward(wordOrder.Compare(TrimHeadwordKey(encoding, headword)), mid, lo, hi, place);
    }
    if (indexReads)
        *indexReads = reads;
    return Finish(place, mid, lo, failed);
}

std::int64_t FindHeadword(IReadSeek& index, IReadSeek& data, std::string_view word, int* indexReads,
                          HeadwordSearchCache* cache)
{
    return FindHeadwordPlace(index, data, word, indexReads, cache).probe;
}

std::vector<std::string> ReadWindowHeadwordsBytes(IReadSeek& index, IReadSeek& data, std::int64_t first, int count,
                                                  HeadwordSearchCache* cache)
{
    // The last search's reads serve this window at most: taken, not shared.
    HeadwordSearchCache::LastSearch last;
    if (cache)
        std::swap(last, cache->Last());
    if (first < 0 || count <= 0 || first > std::numeric_limits<std::int64_t>::max() / INDEX_RECORD_SIZE - count)
        return {};
    std::vector<std::uint32_t> offsets;
    const std::int64_t blockEnd = last.blockFirst + static_cast<std::int64_t>(last.records.size() / INDEX_RECORD_SIZE);
    const bool inBlock = first >= last.blockFirst && (first + count <= blockEnd || (last.reachesEnd && first <= blockEnd));
    if (!last.records.empty() && inBlock) {
        offsets.resize(static_cast<std::size_t>(std::min<std::int64_t>(count, blockEnd - first)));
        for (std::size_t i = 0; i < offsets.size(); ++i)
            offsets[i] = ReadIndexRecord(last.records.data() + (first - last.blockFirst + static_cast<std::int64_t>(i)) *
                                                                  INDEX_RECORD_SIZE);
    } else {
        std::vector<std::uint8_t> records(static_cast<std::size_t>(count) * INDEX_RECORD_SIZE);
        std::uint32_t got = 0;
        if (index.Seek(static_cast<std::uint64_t>(first) * INDEX_RECORD_SIZE))
            got = index.Read(records.data(), static_cast<std::uint32_t>(records.size()));
        offsets.resize(got / INDEX_RECORD_SIZE);
        for (std::size_t i = 0; i < offsets.size(); ++i)
            offsets[i] = ReadIndexRecord(&records[i * INDEX_RECORD_SIZE]);
    }
    // A headword the search read is taken where the record still points at it.
    std::vector<std::string> lines(offsets.size());
    std::vector<std::uint32_t> unread;
    std::vector<std::size_t> unreadAt;
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::int64_t entry = first + static_cast<std::int64_t>(i);
        const auto probe = std::find_if(last.headwords.begin(), last.headwords.end(), [&](const auto& h) {
            return h.entry == entry && h.offset == offsets[i];
        });
        if (probe != last.headwords.end()) {
            lines[i] = std::move(probe->line);
        } else {
            unread.push_back(offsets[i]);
            unreadAt.push_back(i);
        }
    }
    std::vector<std::string> read = ReadHeadwordsBytes(data, unread);
    for (std::size_t j = 0; j < read.size(); ++j)
        lines[unreadAt[j]] = std::move(read[j]);
    return lines;
}

std::int64_t FindFirstHeadword(IReadSeek& index, IReadSeek& data, std::string_view word, DictEncoding encoding,
                               AccentRule accents)
{
    return FindHeadwordPlace(index, data, word, nullptr, nullptr, encoding, accents).first;
}
