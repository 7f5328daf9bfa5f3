/*
 * Writes a file behind the scan that produces its bytes, through a ring of slots. The scan fills
 * the slots NextSlot hands out and gives Commit its running total; a thread scrambles and writes
 * each slot once it is full, then frees it for reuse. Finish must follow the last Commit, as only
 * it writes a partly filled slot. The first failed write ends the writing and makes NextSlot
 * return null.
 */
#include "converter/datawriter.h"

#include <system_error>

#include "common/dictformat.h"

namespace {
constexpr std::uint64_t WRITEBACK_BYTES = 8 << 20;

// A position on a boundary belongs to the slot that starts there: 0 gives SLOT_BYTES, and
// SLOT_BYTES gives twice that.
std::uint64_t SlotEnd(std::uint64_t position)
{
    return (position / DataWriter::SLOT_BYTES + 1) * DataWriter::SLOT_BYTES;
}
} // namespace

DataWriter::DataWriter(platform::File& data, std::size_t slots)
    : m_data(data), m_slots(slots), m_ring(new char[slots * SLOT_BYTES])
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
    // With 4 slots, 5 taken and 1 released, the caller waits, since 4 are still in use. A failure
    // must end the wait too, as no slot is freed after it.
    m_freed.wait(lock, [&] { return m_taken - m_released < m_slots || m_failed; });
    if (m_failed)
        return nullptr;
    return m_ring.get() + (m_taken++ % m_slots) * SLOT_BYTES;
}

void DataWriter::Commit(std::uint64_t committed)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_committed = committed;
    }
    if (m_thread.joinable())
        m_work.notify_one();
    else
        Drain(committed, false);
}

void DataWriter::Finish()
{
    if (!m_thread.joinable()) {
        // Also reached when the destructor calls Finish again: the thread is joined by then, and
        // Drain has nothing left or stops at the earlier failure.
        Drain(m_committed, true);
        return;
    }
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
        std::uint64_t committed;
        bool done;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_work.wait(lock, [&] { return m_done || m_committed >= SlotEnd(m_written); });
            committed = m_committed;
            done = m_done;
        }
        if (!Drain(committed, done) || done)
            return;
    }
}

// Writes the slots committed whole, and on the last call the rest. False
// once a write failed.
bool DataWriter::Drain(std::uint64_t committed, bool last)
{
    while (m_failedAt == NO_FAILURE && m_written < committed) {
        const std::uint64_t end = SlotEnd(m_written);
        if (committed >= end) {
            if (!WriteSlot(end, true))
                break;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_released;
            }
            m_freed.notify_one();
        } else if (last) {
            WriteSlot(committed, false);
        } else {
            break;
        }
    }
    return m_failedAt == NO_FAILURE;
}

// Scrambles and writes the bytes from m_written to end, all in one slot.
bool DataWriter::WriteSlot(std::uint64_t end, bool flush)
{
    char* const p = m_ring.get() + (m_written / SLOT_BYTES % m_slots) * SLOT_BYTES + m_written % SLOT_BYTES;
    const auto length = static_cast<std::size_t>(end - m_written);
    // Scrambled in place: from here on the slot no longer holds the plain text.
    ScrambleBuffer(p, length);
    const bool ok = m_data.Write(p, length) && (!flush || m_data.Flush());
    m_written = end;
    if (ok) {
        if (flush) {
            m_onDisk.store(end, std::memory_order_release);
            // On its way to disk as it goes, not all at once when it takes
            // the old file's place.
            if (end - m_writebackAt >= WRITEBACK_BYTES) {
                m_data.StartWriteback();
                m_writebackAt = end;
            }
        }
        return true;
    }
    // Records the end of the range being written, not the exact byte that failed.
    m_failedAt = end;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failed = true;
    }
    m_freed.notify_one();
    return false;
}
