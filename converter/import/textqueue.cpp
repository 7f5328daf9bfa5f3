/*
 * Passes text from one writing thread to one reading thread through a bounded queue of blocks.
 * Filled blocks go from m_filling to m_blocks, and once read they return by way of m_free. The
 * mutex guards the two lists and the flags, while m_filling is the writer's own and needs no lock.
 * Both sides wait on m_changed, which is why it is signalled with notify_all.
 */
#include "converter/import/textqueue.h"

#include <algorithm>
#include <cstring>

// Rounds up: 600 KiB makes three blocks of 256 KiB, and a bound of 0 still makes one, without
// which Hand would wait for room until the close.
TextQueue::TextQueue(std::size_t maxBytes) : m_maxBlocks(std::max<std::size_t>(1, (maxBytes + BLOCK_BYTES - 1) / BLOCK_BYTES))
{
    // Every block there is, beside the one being filled: giving one back
    // then takes no memory.
    m_free.reserve(m_maxBlocks + 1);
}

TextQueue::~TextQueue() = default;

void TextQueue::Write(const char* bytes, std::size_t count)
{
    while (count > 0) {
        if (!m_filling.bytes)
            m_filling.bytes = std::make_unique<char[]>(BLOCK_BYTES);
        const std::size_t n = std::min(count, BLOCK_BYTES - m_filling.size);
        std::memcpy(m_filling.bytes.get() + m_filling.size, bytes, n);
        m_filling.size += n;
        bytes += n;
        count -= n;
        if (m_filling.size == BLOCK_BYTES)
            Hand();
    }
}

void TextQueue::Hand()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_closed || m_blocks.size() < m_maxBlocks; });
    if (m_closed) {
        m_filling.size = 0;
        return;
    }
    m_blocks.push_back(std::move(m_filling));
    // Moving takes the pointer but only copies size, so without this reset the next Write would
    // start at the old fill level.
    m_filling = {};
    if (!m_free.empty()) {
        m_filling = std::move(m_free.back());
        m_free.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void TextQueue::End(bool complete)
{
    if (complete && m_filling.size > 0)
        Hand();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ended = true;
        m_failed = !complete;
    }
    m_changed.notify_all();
}

void TextQueue::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

std::uint32_t TextQueue::Read(char* buffer, std::uint32_t count)
{
    std::uint32_t got = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (got < count) {
        m_changed.wait(lock, [&] { return !m_blocks.empty() || m_ended || m_closed; });
        // A failure or a close ends the read even with blocks still waiting; after a complete end,
        // the waiting blocks are read out first.
        if (m_failed || m_closed || m_blocks.empty())
            break;
        // The front stays where it is while the maker adds behind it: its
        // bytes are copied without holding the maker up.
        const Block& front = m_blocks.front();
        const std::size_t n = std::min<std::size_t>(count - got, front.size - m_frontAt);
        const char* from = front.bytes.get() + m_frontAt;
        lock.unlock();
        std::memcpy(buffer + got, from, n);
        got += static_cast<std::uint32_t>(n);
        lock.lock();
        m_frontAt += n;
        if (m_frontAt < front.size)
            continue;
        m_frontAt = 0;
        Block emptied = std::move(m_blocks.front());
        m_blocks.pop_front();
        emptied.size = 0;
        m_free.push_back(std::move(emptied));
        m_changed.notify_all();
    }
    return got;
}

bool TextQueue::HasFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed || m_closed;
}
