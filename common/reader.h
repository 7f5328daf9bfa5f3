// The reading rules every reader of a dictionary follows: entry count, offset
// of entry k, headword of entry k, text of entry k, and the binary search.
// They work over any byte source that can read and seek.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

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

// Binary search of a code page 949 word over the index, in the index's own
// order: the word is compared as given with the probed headwords' keys. The
// result is the entry of an equal headword, or the last entry probed, which
// is N for a word after the last headword. indexReads, when given, receives
// the number of index records read.
std::int64_t FindHeadword(IReadSeek& index, IReadSeek& data, std::string_view word,
                          int* indexReads = nullptr);
