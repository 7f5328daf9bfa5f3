// The data file is the text scrambled, byte for byte: a second thread
// scrambles and writes it from the slots of text the scan has read, while
// the scan looks for headwords.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file.h"

// Text position p lies in slot p / SLOT_BYTES of the ring; every slot but the
// last is filled whole. The scan fills a slot, then commits the bytes it is
// done with; the writer owns those bytes until it releases their slot. A
// slot is written and flushed once it is committed whole, so that the bytes
// known to be on disk are a count of whole slots; the last, partial slot is
// left in the file's buffer for the caller to flush.
class DataWriter {
public:
    static constexpr std::size_t SLOT_BYTES = 64 * 1024;
    static constexpr std::uint64_t NO_FAILURE = std::numeric_limits<std::uint64_t>::max();
    static constexpr std::size_t DEFAULT_SLOTS = 16;

    // A ring of slots slots; consecutive slots of it lie one after another
    // in memory, but for the wrap.
    explicit DataWriter(platform::File& data, std::size_t slots = DEFAULT_SLOTS);
    ~DataWriter();
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    // The next slot to fill, or nullptr once a write has failed.
    char* NextSlot();
    // The bytes before committed are to be written.
    void Commit(std::uint64_t committed);
    // Writes what was committed and ends the thread; data is the caller's again.
    void Finish();

    // Bytes written and flushed without failure so far.
    std::uint64_t OnDisk() const { return m_onDisk.load(std::memory_order_acquire); }
    // After Finish: the end of the bytes of the write that failed, or
    // NO_FAILURE.
    std::uint64_t FailedAt() const { return m_failedAt; }

private:
    void Run();
    bool Drain(std::uint64_t committed, bool last);
    bool WriteSlot(std::uint64_t end, bool flush);

    platform::File& m_data;
    const std::size_t m_slots;
    std::unique_ptr<char[]> m_ring;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_work;  // commits, and the end
    std::condition_variable m_freed; // released slots, and a failure
    // Under the mutex:
    std::uint64_t m_taken = 0;    // slots handed to the scan
    std::uint64_t m_released = 0; // slots written whole
    std::uint64_t m_committed = 0;
    bool m_done = false;
    bool m_failed = false;
    // The writer's own:
    std::uint64_t m_written = 0;
    std::uint64_t m_failedAt = NO_FAILURE;
    std::uint64_t m_writebackAt = 0;
    std::atomic<std::uint64_t> m_onDisk{0};
};
