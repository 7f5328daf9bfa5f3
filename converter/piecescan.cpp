#include "converter/piecescan.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t SLOTS_PER_GROUP = SCAN_GROUP_BYTES / DataWriter::SLOT_BYTES;
// The reads of ScanInBlocks.
constexpr std::size_t ONE_THREAD_BLOCK = 4096;

// Groups read ahead of the one the scan takes next: enough to keep every
// worker busy while the scan collects.
std::size_t GroupsInFlight(unsigned threads)
{
    return threads + 2;
}

struct Piece {
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint64_t start = 0; // text position of its first byte
    PieceLines lines;
    bool done = false; // under the workers' mutex
};

struct Group {
    std::vector<Piece> pieces;
    std::size_t count = 0; // of pieces in use
    // Under the reading's mutex:
    bool read = false;     // the bytes are in, the pieces handed out
    bool last = false;     // nothing follows
    bool noSlot = false;   // a write failed, or no room (end says): no bytes
    ScanEnd end = ScanEnd::Text;
};

// A piece whose lines find no room is left to the scan's Feed, which says so
// where the scan of one thread would.
void LookThrough(Piece& piece, DictEncoding encoding)
{
    try {
        ScanLines(piece.bytes, piece.size, piece.start, piece.lines, encoding);
    } catch (const std::bad_alloc&) {
        piece.lines.headwords.clear();
        piece.lines.found = false;
    }
}

// Worker threads that look through pieces, first come first served. A piece
// waited for that nobody has taken yet is looked through by the waiter; with
// no threads at all, every piece is.
class Workers {
public:
    Workers(unsigned threads, DictEncoding encoding) : m_encoding(encoding)
    {
        try {
            for (unsigned i = 0; i < threads; ++i)
                m_threads.emplace_back(&Workers::Run, this);
        } catch (const std::exception&) {
            // No thread, or no room to keep one: the waiter does the rest.
        }
    }

    ~Workers()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
            m_queue.clear();
        }
        m_work.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void Submit(Group& group)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (std::size_t i = 0; i < group.count; ++i) {
                group.pieces[i].done = false;
                m_queue.push_back(&group.pieces[i]);
            }
        }
        m_work.notify_all();
    }

    void Wait(Piece& piece)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!piece.done) {
            if (m_queue.empty()) {
                m_done.wait(lock);
                continue;
            }
            Piece* next = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            LookThrough(*next, m_encoding);
            lock.lock();
            next->done = true;
        }
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_ending || !m_queue.empty(); });
            if (m_ending)
                return;
            Piece* next = m_queue.front();
            m_queue.pop_front();
            lock.unlock();
            LookThrough(*next, m_encoding);
            lock.lock();
            next->done = true;
            m_done.notify_one();
        }
    }

    const DictEncoding m_encoding;
    std::mutex m_mutex;
    std::condition_variable m_work; // pieces queued, and the end
    std::condition_variable m_done; // a piece looked through
    std::deque<Piece*> m_queue;
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};

// The piece to the scan: the line it starts inside of, what the worker found
// in its whole lines, and the line it ends inside of.
bool Collect(TextScan& scan, const Piece& piece)
{
    if (!piece.lines.found)
        return scan.Feed(piece.bytes, piece.size);
    const std::size_t head = static_cast<std::size_t>(piece.lines.begin - piece.start);
    const std::size_t tail = static_cast<std::size_t>(piece.lines.end - piece.start);
    return scan.Feed(piece.bytes, head) && scan.FeedLines(piece.lines) &&
           scan.Feed(piece.bytes + tail, piece.size - tail);
}

} // namespace

std::size_t PieceScanSlots(unsigned threads)
{
    // Two groups more than are in flight: the reading then never waits for
    // the scan, only for the writer, even when the writer still holds the
    // slot of the last line committed.
    return (GroupsInFlight(threads) + 2) * SLOTS_PER_GROUP;
}

namespace {

// Reads the text group by group on a thread of its own, as far ahead of the
// scan as the groups allow, and hands each group's pieces to the workers.
class Reading {
public:
    Reading(TextInput& text, DataWriter& writer, Workers& workers, std::vector<Group>& groups,
            std::uint64_t maxTextSize, std::size_t pieceBytes)
        : m_text(text), m_writer(writer), m_workers(workers), m_groups(groups), m_maxTextSize(maxTextSize),
          m_pieceBytes(pieceBytes)
    {
        m_thread = std::thread(&Reading::Run, this);
    }

    ~Reading()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    Reading(const Reading&) = delete;
    Reading& operator=(const Reading&) = delete;

    // Group number n (counted from 0), once it is read.
    Group& Await(std::uint64_t n)
    {
        Group& group = m_groups[n % m_groups.size()];
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return group.read; });
        return group;
    }

    // The scan is done with group n: its place may take another.
    void Release(std::uint64_t n)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_groups[n % m_groups.size()].read = false;
            m_released = n + 1;
        }
        m_changed.notify_all();
    }

private:
    void Run()
    {
        std::uint64_t total = 0;
        for (std::uint64_t n = 0;; ++n) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return m_stop || n - m_released < m_groups.size(); });
                if (m_stop)
                    return;
            }
            Group& group = m_groups[n % m_groups.size()];
            try {
                if (!ReadGroup(group, total) || group.last)
                    return;
            } catch (const std::bad_alloc&) {
                // No room for the group's pieces on this thread: the scan
                // ends as it ends for lack of room anywhere else.
                Publish(group, true, true, ScanEnd::NoRoom);
                return;
            }
        }
    }

    // False when the reading ends here.
    bool ReadGroup(Group& group, std::uint64_t& total)
    {
        // The slots of a group follow each other in the ring.
        char* base = nullptr;
        for (std::size_t i = 0; i < SLOTS_PER_GROUP; ++i) {
            char* const slot = m_writer.NextSlot();
            if (!slot) {
                Publish(group, true, true, ScanEnd::Text);
                return false;
            }
            if (i == 0)
                base = slot;
        }
        std::size_t got = m_text.Read(base, static_cast<std::uint32_t>(SCAN_GROUP_BYTES));
        bool last = got < SCAN_GROUP_BYTES;
        ScanEnd end = ScanEnd::Text;
        // A text refused part way is looked through as far as the scan of
        // one thread looks: up to its last whole block before the failed
        // read, or within the limit. Checked before the bytes are looked at,
        // so no offset can overflow.
        const std::uint64_t room = m_maxTextSize - std::min(total, m_maxTextSize);
        if (m_text.HasFailed() || got > room) {
            end = m_text.HasFailed() ? ScanEnd::ReadFailed : ScanEnd::TooLarge;
            got = static_cast<std::size_t>(std::min<std::uint64_t>(got, room)) / ONE_THREAD_BLOCK * ONE_THREAD_BLOCK;
            last = true;
        }
        group.count = (got + m_pieceBytes - 1) / m_pieceBytes;
        if (group.pieces.size() < group.count)
            group.pieces.resize(group.count);
        for (std::size_t i = 0; i < group.count; ++i) {
            Piece& piece = group.pieces[i];
            piece.bytes = base + i * m_pieceBytes;
            piece.size = std::min<std::size_t>(m_pieceBytes, got - i * m_pieceBytes);
            piece.start = total + i * m_pieceBytes;
        }
        total += got;
        m_workers.Submit(group);
        Publish(group, last, false, end);
        return true;
    }

    void Publish(Group& group, bool last, bool noSlot, ScanEnd end)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (noSlot)
                group.count = 0;
            group.last = last;
            group.noSlot = noSlot;
            group.end = end;
            group.read = true;
        }
        m_changed.notify_all();
    }

    TextInput& m_text;
    DataWriter& m_writer;
    Workers& m_workers;
    std::vector<Group>& m_groups;
    const std::uint64_t m_maxTextSize;
    const std::size_t m_pieceBytes;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::uint64_t m_released = 0; // groups the scan is done with
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

ScanEnd ScanInPieces(TextInput& text, TextScan& scan, DataWriter& writer, std::uint64_t maxTextSize, unsigned threads,
                     std::size_t pieceBytes)
{
    if (pieceBytes == 0 || pieceBytes > SCAN_GROUP_BYTES)
        pieceBytes = SCAN_GROUP_BYTES;
    std::vector<Group> groups(GroupsInFlight(threads));
    // This thread collects what the workers found, and looks through pieces
    // while it waits; one more reads.
    Workers workers(threads > 2 ? threads - 2 : 1, scan.Encoding());
    std::unique_ptr<Reading> reading;
    try {
        reading = std::make_unique<Reading>(text, writer, workers, groups, maxTextSize, pieceBytes);
    } catch (const std::system_error&) {
        return ScanInBlocks(text, scan, writer, maxTextSize); // no thread to read on
    }
    for (std::uint64_t n = 0;; ++n) {
        Group& group = reading->Await(n);
        if (group.noSlot)
            return group.end; // a write failed, or no room to read on
        for (std::size_t i = 0; i < group.count; ++i) {
            workers.Wait(group.pieces[i]);
            if (!Collect(scan, group.pieces[i])) {
                // The stop: what the scan came to goes to the data file.
                writer.Commit(scan.Written());
                scan.ShowUpTo(writer.OnDisk());
                return ScanEnd::Text;
            }
        }
        const bool last = group.last;
        const ScanEnd end = group.end;
        reading->Release(n);
        writer.Commit(scan.Written());
        scan.ShowUpTo(writer.OnDisk());
        if (last)
            return end;
    }
}

ScanEnd ScanInBlocks(TextInput& text, TextScan& scan, DataWriter& writer, std::uint64_t maxTextSize)
{
    ScanEnd end = ScanEnd::Text;
    std::uint64_t total = 0;
    for (bool more = true; more;) {
        char* const slot = writer.NextSlot();
        if (!slot)
            break; // a write failed
        for (std::size_t filled = 0; filled < DataWriter::SLOT_BYTES;) {
            char* const block = slot + filled;
            const std::uint32_t got = text.Read(block, ONE_THREAD_BLOCK);
            more = false;
            if (text.HasFailed()) {
                end = ScanEnd::ReadFailed;
                break;
            }
            total += got;
            // Checked before the bytes are looked at, so no offset can overflow.
            if (total > maxTextSize) {
                end = ScanEnd::TooLarge;
                break;
            }
            if (!scan.Feed(block, got) || got < ONE_THREAD_BLOCK)
                break;
            filled += got;
            more = true;
        }
        writer.Commit(scan.Written());
        scan.ShowUpTo(writer.OnDisk());
    }
    return end;
}
