#include "reader.h"

#include <limits>

#include "dictformat.h"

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

std::string ReadHeadwordBytes(IReadSeek& data, std::uint32_t offset)
{
    char buffer[HEADWORD_READ];
    std::uint32_t got = 0;
    if (data.Seek(offset))
        got = data.Read(buffer, HEADWORD_READ);
    ScrambleBuffer(buffer, got);
    std::uint32_t n = 0;
    while (n < got && buffer[n] != '\r' && buffer[n] != '\n')
        ++n;
    return std::string(buffer, n);
}

bool ReadEntryText(IReadSeek& data, std::uint32_t offset,
                   const std::function<bool(std::string_view chunk)>& onChunk)
{
    if (!data.Seek(offset))
        return onChunk({});
    bool afterLf = false; // the LF state carries from one chunk into the next
    bool endMark = false;
    char chunk[ENTRY_CHUNK];
    for (;;) {
        const std::uint32_t got = data.Read(chunk, ENTRY_CHUNK);
        ScrambleBuffer(chunk, got);
        std::uint32_t highBits = 0;
        for (std::uint32_t i = 0; i < got; ++i)
            highBits += static_cast<std::uint8_t>(chunk[i]) >> 7;
        std::uint32_t n = got;
        if (highBits % 2 == 1) {
            // The last byte may be a lead byte: it starts the next chunk instead.
            data.SeekRelative(-1);
            n = got - 1;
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

std::string ReadEntryTextBytes(IReadSeek& data, std::uint32_t offset)
{
    std::string text;
    ReadEntryText(data, offset, [&](std::string_view chunk) {
        text.append(chunk);
        return true;
    });
    return text;
}

std::int64_t FindHeadword(IReadSeek& index, IReadSeek& data, std::string_view word, int* indexReads)
{
    const std::int64_t count = ReadEntryCount(index);
    std::int64_t lo = 0, hi = count, mid = 0;
    int reads = 0;
    while (lo <= hi) {
        mid = lo + (hi - lo) / 2;
        std::uint32_t offset = 0;
        if (mid >= count) // no record N: the word is after the last headword
            break;
        ++reads;
        if (!ReadEntryOffset(index, mid, offset))
            break;
        const std::string headword = ReadHeadwordBytes(data, offset);
        const int order = CompareHeadwordKeys(word, TrimHeadwordKey(headword));
        if (order < 0)
            hi = mid - 1;
        else if (order == 0)
            break;
        else
            lo = mid + 1;
    }
    if (indexReads)
        *indexReads = reads;
    return mid;
}
