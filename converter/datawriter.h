// The data file is the text scrambled, byte for byte: a second thread
// scrambles and writes it from the slots of text the scan has read, while
// the scan looks for headwords. It asks the system to write exactly the byte
// ranges that one thread's data.Write calls would have (the scan works them
// out, see TextScan), so that a failing write shows up at the same point of
// the conversion as it always did.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "file.h"

// Text position p lies in slot p / SLOT_BYTES of the ring: every slot but the
// last is filled whole. The scan fills a slot, then commits the bytes whose
// data.Write calls it has made and the positions where those calls flush;
// the writer then owns those bytes until it releases their slot.
class DataWriter {
public:
    static constexpr std::size_t SLOT_BYTES = 64 * 1024;
    static constexpr std::uint64_t NO_FAILURE = std::numeric_limits<std::uint64_t>::max();

    explicit DataWriter(platform::File& data);
    ~DataWriter();
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    // The next slot to fill, or nullptr once a write has failed.
    char* NextSlot();
    // The bytes before committed are to be written; flushes holds the
    // positions, in order, before which data.Write would have flushed.
    void Commit(std::uint64_t committed, std::vector<std::uint64_t>& flushes);
    // Writes what was committed and ends the thread; data is the caller's again.
    void Finish();

    // Flushes made without failure so far: the scan's events before the
    // next one are sure to be the user's.
    std::uint64_t FlushesDone() const { return m_flushesDone.load(std::memory_order_acquire); }
    // After Finish: the number of the flush that failed (a failed write
    // counts as the flush of its bytes), or NO_FAILURE.
    std::uint64_t FailedAt() const { return m_failedAt; }

private:
    void Run();
    bool Drain();
    void Fail();

    platform::File& m_data;
    std::unique_ptr<char[]> m_ring;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_work;  // commits, and the end
    std::condition_variable m_freed; // released slots, and a failure
    // Under the mutex:
    std::uint64_t m_taken = 0;    // slots handed to the scan
    std::uint64_t m_released = 0; // slots written whole
    std::uint64_t m_committed = 0;
    std::vector<std::uint64_t> m_sharedFlushes;
    bool m_done = false;
    bool m_failed = false;
    // The writer's own:
    std::uint64_t m_written = 0;
    std::uint64_t m_flushCount = 0;
    std::vector<std::uint64_t> m_flushes; // committed, not yet reached
    std::uint64_t m_failedAt = NO_FAILURE;
    std::atomic<std::uint64_t> m_flushesDone{0};
};
