// The reading rules every reader of a dictionary follows: entry count, offset
// of entry k, headword of entry k, text of entry k, and the binary search.
// They work over any byte source that can read and seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/dictformat.h"

class IReadSeek {
public:
    virtual ~IReadSeek() = default;
    // Up to count bytes; fewer only at the end of the file (or on an error).
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
    virtual bool Seek(std::uint64_t position) = 0;   // from the start
    virtual bool SeekRelative(std::int64_t delta) = 0; // from the current position
    virtual std::uint64_t GetLength() = 0;
};

inline constexpr std::uint32_t HEADWORD_READ = 256;
inline constexpr std::uint32_t ENTRY_CHUNK = 1024;

// The encoding of a dictionary, from the first bytes of its data file;
// the file's position is left after them.
DictEncoding ReadDictEncoding(IReadSeek& data);

// Rule 1: index length / 4, rounded down.
std::int64_t ReadEntryCount(IReadSeek& index);

// Rule 2: the record at 4 * k; false when fewer than 4 bytes come back.
bool ReadEntryOffset(IReadSeek& index, std::int64_t k, std::uint32_t& offset);

// The record at the current position of the index, for sequential reading.
bool ReadNextOffset(IReadSeek& index, std::uint32_t& offset);

// Rule 3: at most 256 bytes from the offset, unscrambled, cut before the
// first CR or LF. Still in code page 949; the caller decodes.
std::string ReadHeadwordBytes(IReadSeek& data, std::uint32_t offset);

// A bound for the entry text readers that show or print it: a data file
// without end marks (a file of zero bytes, say) would otherwise be followed
// into memory to its end. Counted in bytes read, not in bytes kept, so that
// chunks that decode to nothing count too.
inline constexpr std::uint64_t ENTRY_TEXT_LIMIT = 16 * 1024 * 1024;
// The longest entry text read whole under that bound: each chunk may give a
// byte back (see ReadEntryText), and the last is read in full.
inline constexpr std::uint64_t ENTRY_TEXT_WHOLE = ENTRY_TEXT_LIMIT - ENTRY_TEXT_LIMIT / ENTRY_CHUNK - ENTRY_CHUNK;
inline constexpr std::uint64_t NO_READ_LIMIT = ~std::uint64_t(0);

// Rules 4 and 5: the entry text from the offset in 1024-byte chunks up to
// and including its end mark. Each chunk goes to onChunk as the bytes before
// its first zero byte, never splitting a double-byte character whose trail has
// the high bit set. A short last read gives no byte back, whatever its count.
// Returns false as soon as onChunk does. In a UTF-8 dictionary the bytes of
// a character that a full chunk cut are given back instead of the one byte.
//
// With a limit, no chunk is read that would take the bytes read from the
// data file past it; cut, when given, tells whether the text stopped there
// before its end mark and the end of the file. Below the limit the rules are
// those above.
bool ReadEntryText(IReadSeek& data, std::uint32_t offset,
                   const std::function<bool(std::string_view chunk)>& onChunk,
                   std::uint64_t limit = NO_READ_LIMIT, bool* cut = nullptr,
                   DictEncoding encoding = DictEncoding::Cp949);

// The whole entry text as one byte string (same rules, chunks joined).
std::string ReadEntryTextBytes(IReadSeek& data, std::uint32_t offset, std::uint64_t limit = NO_READ_LIMIT,
                               bool* cut = nullptr, DictEncoding encoding = DictEncoding::Cp949);

// Whether an index file fits its data file. A record points at a headword
// line, so one at or past the data file's end belongs to another or a cut
// file; bytes after the last whole record are no record. The one place of
// both rules, for readers that check a probe at a time as for the check of
// a whole index. A record inside the mark of a UTF-8 data file points at no
// line of its text either.
inline bool IsOffsetInData(std::uint64_t offset, std::uint64_t dataLength, std::uint32_t textStart = 0)
{
    return offset >= textStart && offset < dataLength;
}
inline bool IsWholeRecords(std::uint64_t indexLength)
{
    return indexLength % INDEX_RECORD_SIZE == 0;
}

struct IndexFit {
    std::uint64_t indexLength = 0;
    std::uint64_t dataLength = 0;
    std::uint64_t pastEnd = 0;             // records at or past the data file's end (or in its mark)
    std::int64_t firstPastEnd = -1;        // the first of them, -1 for none
    std::uint32_t firstPastEndOffset = 0;  // and its offset
    bool readFailed = false; // the index could not be read to its end: the counts cover what was

    bool Fits() const { return IsWholeRecords(indexLength) && pastEnd == 0; }
};

// Reads the whole index from its start in blocks of this size.
inline constexpr std::uint32_t INDEX_CHECK_BLOCK = 64 * 1024;

// The index's records against a data file of the given length, read
// sequentially; the index's position is left wherever the reading stopped.
IndexFit CheckIndexFit(IReadSeek& index, std::uint64_t dataLength, DictEncoding encoding = DictEncoding::Cp949);

// Rule 3 for several entries: each offset's headword as ReadHeadwordBytes
// gives it. Headwords that lie close together in the data file come from one
// read.
std::vector<std::string> ReadHeadwordsBytes(IReadSeek& data, std::span<const std::uint32_t> offsets);

// What repeated searches over one pair of files share: the keys of the
// entries that the first probes of every search visit (the top levels of the
// search's tree), kept as they are read. Bounded in bytes whatever the
// dictionary. It holds what the files held when it was filled: Clear it when
// they change (a new index of another length clears it by itself).
//
// Besides, until the next read of a window, what the last search read near
// the place it found: a block of records and the headwords of its last
// probes, so that the window shown there right after is not read twice.
class HeadwordSearchCache {
public:
    static constexpr int LEVELS = 14;                 // nodes 1 .. 2^LEVELS - 1
    static constexpr std::size_t MAX_BYTES = 256 * 1024; // table and keys

    void Clear();
    // The memory the table and the keys hold now (the last search's reads,
    // a few KB, come on top).
    std::size_t GetBytes() const { return m_nodes.capacity() * sizeof(std::uint32_t) + m_keys.capacity(); }

    // For FindHeadword: the key of a node read before, and keeping one.
    void Prepare(std::int64_t count);
    bool Get(std::uint32_t node, std::string_view& key) const;
    void Keep(std::uint32_t node, std::string_view key);

    // For FindHeadword and ReadWindowHeadwordsBytes: the last search's reads.
    struct LastSearch {
        std::int64_t blockFirst = 0;       // the entry of the first record
        std::vector<std::uint8_t> records; // whole records only
        bool reachesEnd = false;           // they were the index's last
        struct Probe {
            std::int64_t entry;
            std::uint32_t offset;
            std::string line; // read whole
        };
        std::vector<Probe> headwords;
        void Clear()
        {
            records.clear();
            reachesEnd = false;
            headwords.clear();
        }
    };
    LastSearch& Last() { return m_last; }

private:
    std::int64_t m_count = -1;          // the entry count the nodes belong to
    std::vector<std::uint32_t> m_nodes; // per node: key start << 9 | length, or NONE
    std::vector<char> m_keys;           // reserved exactly, within the bound
    LastSearch m_last;
};

// Where a word stands in the index, from one binary search in the index's
// own order, the word compared as given with the probed headwords' keys.
struct HeadwordPlace {
    // The entry of an equal headword (the first one the probes meet), else
    // the last entry probed: one of the two between which the word would
    // stand, N for a word after the last headword.
    std::int64_t probe = 0;
    // The first entry whose key does not sort before the word: where the
    // equal ones begin, where the word would stand when none is equal, N
    // when every key sorts before it; -1 when the index could not be read.
    std::int64_t first = 0;
};

// Keys compare in the dictionary's encoding, word given in it too; accents
// apply to UTF-8 dictionaries (under Ignore, first is where the words of
// the same base form begin).
//
// About log2(N) + 2 probes: once a key is equal, the search goes on towards
// the first equal one instead of stopping. indexReads, when given, receives
// the number of reads of the index made.
//
// With a cache the result is the same, with fewer reads: the keys kept in it
// are not read again, and the last probes, once few entries are left, come
// from one read of their records and one of their headwords. What the search
// read there stays in the cache for ReadWindowHeadwordsBytes.
HeadwordPlace FindHeadwordPlace(IReadSeek& index, IReadSeek& data, std::string_view word, int* indexReads = nullptr,
                                HeadwordSearchCache* cache = nullptr, DictEncoding encoding = DictEncoding::Cp949,
                                AccentRule accents = AccentRule::Count);

// The probe of FindHeadwordPlace.
std::int64_t FindHeadword(IReadSeek& index, IReadSeek& data, std::string_view word,
                          int* indexReads = nullptr, HeadwordSearchCache* cache = nullptr);

// The first of FindHeadwordPlace, without a cache.
std::int64_t FindFirstHeadword(IReadSeek& index, IReadSeek& data, std::string_view word,
                               DictEncoding encoding = DictEncoding::Cp949, AccentRule accents = AccentRule::Count);

// The headword lines of count entries from entry first, as a list window
// shows them: their records from one sequential read of the index (fewer
// entries at its end), each line as ReadHeadwordBytes gives it. With the
// cache a search just used, what that search read of them is taken from it
// instead; either way the cache keeps no reads of the last search after it.
std::vector<std::string> ReadWindowHeadwordsBytes(IReadSeek& index, IReadSeek& data, std::int64_t first, int count,
                                                  HeadwordSearchCache* cache = nullptr);
