// The text an import makes, handed to the conversion while it is made: its
// blocks in order, at most a bound of bytes waiting, so that the import
// runs no further ahead of the conversion than that and no scratch file
// holds the text.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "converter/conversion.h"

class TextQueue : public TextStream {
public:
    explicit TextQueue(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    // The maker's: the bytes of block, taken whole; block gets the emptied
    // buffer of an earlier one back, to fill anew. Waits while the bound is
    // reached; once the reader has closed, the bytes are dropped.
    void Put(std::string& block);
    // After the last block: the text is complete, or it failed.
    void End(bool complete);

    // The reader's, once its reads have returned: it reads no more (the
    // conversion ended, however).
    void Close();
    std::uint32_t Read(char* buffer, std::uint32_t count) override;
    bool HasFailed() const override;

private:
    const std::size_t m_maxBytes;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::string> m_blocks; // only the reader takes the front away
    std::size_t m_frontAt = 0;        // the reader's: bytes of the front handed out
    std::size_t m_waiting = 0;        // bytes of the blocks queued
    std::vector<std::string> m_spare; // emptied buffers, their memory kept
    bool m_ended = false;
    bool m_failed = false;
    bool m_closed = false;
};
