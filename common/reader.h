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

// Rule 1: index length / 4, rounded down.
std::int64_t ReadEntryCount(IReadSeek& index);

// Rule 2: the record at 4 * k; false when fewer than 4 bytes come back.
bool ReadEntryOffset(IReadSeek& index, std::int64_t k, std::uint32_t& offset);

// The record at the current position of the index, for sequential reading.
bool ReadNextOffset(IReadSeek& index, std::uint32_t& offset);

// Rule 3: at most 256 bytes from the offset, unscrambled, cut before the
// first CR or LF. Still in code page 949; the caller decodes.
std::string ReadHeadwordBytes(IReadSeek& data, std::uint32_t offset);

// Rules 4 and 5: the entry text from the offset in 1024-byte chunks up to
// and including its end mark. Each chunk goes to onChunk as the bytes before
// its first zero byte, never splitting a double-byte character whose trail has
// the high bit set. Returns false as soon as onChunk does.
bool ReadEntryText(IReadSeek& data, std::uint32_t offset,
                   const std::function<bool(std::string_view chunk)>& onChunk);

// The whole entry text as one byte string (same rules, chunks joined).
std::string ReadEntryTextBytes(IReadSeek& data, std::uint32_t offset);

// Rule 3 for several entries: each offset's headword as ReadHeadwordBytes
// gives it. Headwords that lie close together in the data file come from one
// read.
std::vector<std::string> ReadHeadwordsBytes(IReadSeek& data, std::span<const std::uint32_t> offsets);

// What repeated searches over one pair of files share: the keys of the
// entries that the first probes of every search visit (the top levels of the
// search's tree), kept as they are read. Bounded in bytes whatever the
// dictionary. It holds what the files held when it was filled: Clear it when
// they change (a new index of another length clears it by itself).
class HeadwordSearchCache {
public:
    static constexpr int LEVELS = 14;                 // nodes 1 .. 2^LEVELS - 1
    static constexpr std::size_t MAX_BYTES = 256 * 1024; // table and keys

    void Clear();
    // The memory it holds now.
    std::size_t GetBytes() const { return m_nodes.capacity() * sizeof(std::uint32_t) + m_keys.capacity(); }

    // For FindHeadword: the key of a node read before, and keeping one.
    void Prepare(std::int64_t count);
    bool Get(std::uint32_t node, std::string_view& key) const;
    void Keep(std::uint32_t node, std::string_view key);

private:
    std::int64_t m_count = -1;          // the entry count the nodes belong to
    std::vector<std::uint32_t> m_nodes; // per node: key start << 9 | length, or NONE
    std::vector<char> m_keys;           // reserved exactly, within the bound
};

// Binary search of a code page 949 word over the index, in the index's own
// order: the word is compared as given with the probed headwords' keys. The
// result is the entry of an equal headword, or the last entry probed, which
// is N for a word after the last headword. indexReads, when given, receives
// the number of reads of the index made.
//
// With a cache the result is the same, with fewer reads: the keys kept in it
// are not read again, and the last probes, once few entries are left, come
// from one read of their records and one of their headwords.
std::int64_t FindHeadword(IReadSeek& index, IReadSeek& data, std::string_view word,
                          int* indexReads = nullptr, HeadwordSearchCache* cache = nullptr);
