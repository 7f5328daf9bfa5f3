// The text an import makes, handed to the conversion while it is made: in
// blocks of a fixed size, in order, at most a bound of bytes waiting, so
// that the import runs no further ahead of the conversion than that, no
// scratch file holds the text, and the blocks' memory is taken once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "converter/conversion.h"

class TextQueue : public TextStream {
public:
    static constexpr std::size_t BLOCK_BYTES = 256 * 1024;

    // At most maxBytes (rounded up to whole blocks, one at least) wait.
    explicit TextQueue(std::size_t maxBytes);
    ~TextQueue() override;

    // The maker's: bytes that follow the text so far. A block goes to the
    // reader once full; a wait for room comes then. Once the reader has
    // closed, the bytes are dropped.
    void Write(const char* bytes, std::size_t count);
    // After the last bytes: the text is complete (the bytes of the last
    // block go too), or it failed.
    void End(bool complete);

    // The reader's, once its reads have returned: it reads no more (the
    // conversion ended, however).
    void Close();
    std::uint32_t Read(char* buffer, std::uint32_t count) override;
    bool HasFailed() const override;

private:
    struct Block {
        std::unique_ptr<char[]> bytes;
        std::size_t size = 0;
    };
    // The maker's: the full or last block to the reader, an empty one back.
    void Hand();

    const std::size_t m_maxBlocks;
    Block m_filling; // the maker's own
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_blocks; // only the reader takes the front away
    std::size_t m_frontAt = 0;  // the reader's: bytes of the front handed out
    std::vector<Block> m_free;  // emptied, for the maker to fill again
    bool m_ended = false;
    bool m_failed = false;
    bool m_closed = false;
};
