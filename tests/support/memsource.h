// An in-memory byte source for the reading rules, counting its reads.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "common/reader.h"

// Serves a string through one position that reads and seeks share. Seek accepts a position past
// the end, where the next Read returns 0; such empty reads are counted too.
class MemorySource : public IReadSeek {
public:
    explicit MemorySource(std::string bytes = {}) : m_bytes(std::move(bytes)) {}

    std::uint32_t Read(void* buffer, std::uint32_t count) override
    {
        ++reads;
        if (m_pos >= m_bytes.size())
            return 0;
        // Cut to what is left: at position 8 of 10, a request for 5 yields 2.
        const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, m_bytes.size() - m_pos));
        std::memcpy(buffer, m_bytes.data() + m_pos, n);
        m_pos += n;
        return n;
    }
    bool Seek(std::uint64_t position) override
    {
        m_pos = position;
        return true;
    }
    bool SeekRelative(std::int64_t delta) override
    {
        // A move to before the start is refused and leaves the position alone.
        if (delta < 0 && static_cast<std::uint64_t>(-delta) > m_pos)
            return false;
        m_pos += delta;
        return true;
    }
    std::uint64_t GetLength() override { return m_bytes.size(); }

    int reads = 0;

private:
    std::string m_bytes;
    std::uint64_t m_pos = 0;
};
