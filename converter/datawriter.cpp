#include "datawriter.h"

#include <algorithm>
#include <system_error>

#include "dictformat.h"

namespace {
constexpr std::size_t SLOTS = 16;
} // namespace

DataWriter::DataWriter(platform::File& data) : m_data(data), m_ring(new char[SLOTS * SLOT_BYTES])
{
    try {
        m_thread = std::thread(&DataWriter::Run, this);
    } catch (const std::system_error&) {
        // No thread to be had: the scan writes as it commits.
    }
}

DataWriter::~DataWriter()
{
    Finish();
}

char* DataWriter::NextSlot()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_freed.wait(lock, [&] { return m_taken - m_released < SLOTS || m_failed; });
    if (m_failed)
        return nullptr;
    return m_ring.get() + (m_taken++ % SLOTS) * SLOT_BYTES;
}

void DataWriter::Commit(std::uint64_t committed, std::vector<std::uint64_t>& flushes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_committed = committed;
        m_sharedFlushes.insert(m_sharedFlushes.end(), flushes.begin(), flushes.end());
    }
    flushes.clear();
    if (m_thread.joinable())
        m_work.notify_one();
    else
        Drain();
}

void DataWriter::Finish()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
    }
    m_work.notify_one();
    m_thread.join();
}

void DataWriter::Run()
{
    for (;;) {
        bool done;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return m_done || m_committed > m_written; });
            done = m_done;
        }
        if (!Drain() || done)
            return;
    }
}

// Scrambles and writes the committed bytes. False once a write failed.
bool DataWriter::Drain()
{
    std::uint64_t committed;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        committed = m_committed;
        m_flushes.insert(m_flushes.end(), m_sharedFlushes.begin(), m_sharedFlushes.end());
        m_sharedFlushes.clear();
    }
    std::size_t next = 0;
    while (m_written < committed && m_failedAt == NO_FAILURE) {
        if (next < m_flushes.size() && m_flushes[next] == m_written) {
            if (m_data.Flush())
                m_flushesDone.store(++m_flushCount, std::memory_order_release);
            else
                Fail();
            ++next;
            continue;
        }
        const std::uint64_t slot = m_written / SLOT_BYTES;
        std::uint64_t stop = std::min<std::uint64_t>(committed, (slot + 1) * SLOT_BYTES);
        if (next < m_flushes.size())
            stop = std::min(stop, m_flushes[next]);
        char* p = m_ring.get() + (slot % SLOTS) * SLOT_BYTES + m_written % SLOT_BYTES;
        const auto length = static_cast<std::size_t>(stop - m_written);
        ScrambleBuffer(p, length);
        if (!m_data.Write(p, length))
            Fail();
        m_written = stop;
        if (stop % SLOT_BYTES == 0) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_released;
            }
            m_freed.notify_one();
        }
    }
    m_flushes.erase(m_flushes.begin(), m_flushes.begin() + static_cast<std::ptrdiff_t>(next));
    return m_failedAt == NO_FAILURE;
}

void DataWriter::Fail()
{
    m_failedAt = m_flushCount;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
    }
    m_freed.notify_one();
}
