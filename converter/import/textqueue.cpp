#include "converter/import/textqueue.h"

#include <algorithm>
#include <cstring>

namespace {
// Buffers kept for reuse: those of the blocks in flight.
constexpr std::size_t MAX_SPARE = 4;
}

void TextQueue::Put(std::string& block)
{
    if (block.empty())
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    // One block larger than the bound goes alone.
    m_changed.wait(lock, [&] { return m_closed || m_waiting == 0 || m_waiting + block.size() <= m_maxBytes; });
    if (m_closed) {
        block.clear();
        return;
    }
    m_waiting += block.size();
    m_blocks.push_back(std::move(block));
    block = std::string();
    if (!m_spare.empty()) {
        block.swap(m_spare.back());
        m_spare.pop_back();
    }
    lock.unlock();
    m_changed.notify_all();
}

void TextQueue::End(bool complete)
{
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
        if (m_failed || m_closed || m_blocks.empty())
            break;
        // The front stays where it is while the maker adds behind it: its
        // bytes are copied without holding the maker up.
        const std::string& front = m_blocks.front();
        const std::size_t n = std::min<std::size_t>(count - got, front.size() - m_frontAt);
        const char* from = front.data() + m_frontAt;
        lock.unlock();
        std::memcpy(buffer + got, from, n);
        got += static_cast<std::uint32_t>(n);
        lock.lock();
        m_frontAt += n;
        if (m_frontAt < front.size())
            continue;
        m_waiting -= front.size();
        m_frontAt = 0;
        std::string emptied = std::move(m_blocks.front());
        m_blocks.pop_front();
        if (m_spare.size() < MAX_SPARE) {
            emptied.clear();
            m_spare.push_back(std::move(emptied));
        }
        m_changed.notify_all();
    }
    return got;
}

bool TextQueue::HasFailed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failed || m_closed;
}
