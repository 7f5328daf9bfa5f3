// The headword sort of the entry list and the index written from it.
#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "common/dictformat.h"
#include "converter/cores.h"
#include "converter/wordentry.h"

namespace {

using Item = WordList::Item;

// The order of the keys a list keeps: code page 949 keys by the headword
// order, UTF-8 sort keys byte by byte.
struct Cp949Order {
    static bool Less(std::string_view a, std::string_view b) { return CompareHeadwordKeys(a, b) < 0; }
};
struct ByteOrder {
    static bool Less(std::string_view a, std::string_view b) { return a < b; }
};

template <typename Order>
bool KeyLess(const WordList& list, const Item& a, const Item& b)
{
    return Order::Less(list.Entry(a)->GetKey(), list.Entry(b)->GetKey());
}

// Prefixes decide where they differ; equal prefixes that hold a whole key
// mean equal keys, and only the rest needs the keys themselves.
template <typename Order>
bool ItemLess(const WordList& list, const Item& a, const Item& b)
{
    if (a.prefix != b.prefix)
        return a.prefix < b.prefix;
    if ((a.prefix & 0xFF) == 0)
        return false;
    return KeyLess<Order>(list, a, b);
}

constexpr std::size_t SMALL_RUN = 32;
constexpr std::size_t PREFETCH_ITEMS = 8;

template <typename Order>
void InsertionSort(const WordList& list, Item* a, std::size_t n)
{
    for (std::size_t i = 1; i < n; ++i) {
        const Item v = a[i];
        std::size_t j = i;
        for (; j > 0 && ItemLess<Order>(list, v, a[j - 1]); --j)
            a[j] = a[j - 1];
        a[j] = v;
    }
}

inline unsigned Digit(std::uint64_t prefix, int depth)
{
    return static_cast<unsigned>(prefix >> (56 - 8 * depth)) & 0xFF;
}

template <typename Order>
void RadixSort(const WordList& list, Item* a, std::size_t n, int depth);

// One step of the in-place radix sort on the prefix bytes, most significant
// first: a[0, n) is put in order, but for the buckets of the first byte (at
// depth or below) that tells them apart, which are handed to sub(a, n,
// depth) to be sorted. All items of a call share the prefix bytes above
// depth. counted, when given, holds how many items have each byte at depth.
template <typename Order, typename Sub>
void RadixStep(const WordList& list, Item* a, std::size_t n, int depth, Sub sub,
               const std::size_t* counted = nullptr)
{
    for (;;) {
        if (n <= SMALL_RUN) {
            InsertionSort<Order>(list, a, n);
            return;
        }
        if (depth == 8) {
            // One prefix for all: either one whole key, or the keys decide.
            if ((a[0].prefix & 0xFF) != 0)
                std::sort(a, a + n, [&list](const Item& x, const Item& y) { return KeyLess<Order>(list, x, y); });
            return;
        }
        std::size_t count[256] = {};
        if (counted) {
            std::copy(counted, counted + 256, count);
            counted = nullptr;
        } else {
            for (std::size_t i = 0; i < n; ++i)
                ++count[Digit(a[i].prefix, depth)];
        }
        const unsigned first = Digit(a[0].prefix, depth);
        if (count[first] == n) {
            if (first == 0)
                return; // the keys ended together
            ++depth;
            continue;
        }
        std::size_t next[256], stop[256];
        std::size_t at = 0;
        for (unsigned b = 0; b < 256; ++b) {
            next[b] = at;
            at += count[b];
            stop[b] = at;
        }
        for (unsigned b = 0; b < 256; ++b) {
            while (next[b] < stop[b]) {
                Item v = a[next[b]];
                unsigned d = Digit(v.prefix, depth);
                while (d != b) {
                    std::swap(v, a[next[d]++]);
                    // Each bucket is filled from its start: the items that
                    // come next there, which a large array has out of cache.
                    __builtin_prefetch(a + std::min(next[d] + PREFETCH_ITEMS, n - 1), 1);
                    d = Digit(v.prefix, depth);
                }
                a[next[b]++] = v;
            }
        }
        // Bucket 0 holds keys that ended here: equal, nothing to order.
        for (unsigned b = 1; b < 256; ++b) {
            if (count[b] > 1)
                sub(a + stop[b] - count[b], count[b], depth + 1);
        }
        return;
    }
}

template <typename Order>
void RadixSort(const WordList& list, Item* a, std::size_t n, int depth)
{
    RadixStep<Order>(list, a, n, depth,
                     [&list](Item* b, std::size_t m, int deeper) { RadixSort<Order>(list, b, m, deeper); });
}

} // namespace

// Helper threads that the steps of the sort and of the records share, so
// that each step does not start threads of its own.
class SortedIndex::Crew {
public:
    explicit Crew(unsigned helpers)
    {
        try {
            for (unsigned i = 0; i < helpers; ++i)
                m_threads.emplace_back(&Crew::Serve, this);
        } catch (const std::exception&) {
            // No thread, or no room to keep one: fewer helpers, and the
            // caller does the rest.
        }
    }

    ~Crew()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_start.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    // job(part) for every part in [0, parts), on the helpers and this
    // thread; returns when all are done.
    void Run(unsigned parts, const std::function<void(unsigned)>& job)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_job = &job;
        m_parts = parts;
        m_next = 0;
        m_left = parts;
        m_start.notify_all();
        while (m_next < m_parts)
            RunPart(lock);
        m_finished.wait(lock, [&] { return m_left == 0; });
        m_job = nullptr;
    }

private:
    // Runs the next part, the lock released meanwhile.
    void RunPart(std::unique_lock<std::mutex>& lock)
    {
        const unsigned part = m_next++;
        const std::function<void(unsigned)>& job = *m_job;
        lock.unlock();
        job(part);
        lock.lock();
        if (--m_left == 0)
            m_finished.notify_all();
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_start.wait(lock, [&] { return m_ending || (m_job && m_next < m_parts); });
            if (m_ending)
                return;
            RunPart(lock);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_start;    // parts to run, and the end
    std::condition_variable m_finished; // the last part of a job done
    const std::function<void(unsigned)>* m_job = nullptr;
    unsigned m_parts = 0;
    unsigned m_next = 0; // the next part nobody has taken
    unsigned m_left = 0; // parts not yet done
    bool m_ending = false;
    std::vector<std::thread> m_threads;
};

namespace {
using Crew = SortedIndex::Crew;

// The same sort on several threads. The buckets of a step are apart in the
// array and each is sorted as RadixSort would sort it, so the order is the
// same whatever the threads and their timing. Large buckets are split again
// into buckets of their own, so that no thread is left with most of the work.
template <typename Order>
class ParallelSort {
public:
    ParallelSort(const WordList& list, Item* a, std::size_t n, unsigned threads, Crew& crew)
        : m_list(list), m_split(n / (4 * threads))
    {
        // The first step's counts, which the one thread that takes the
        // whole array would otherwise make alone.
        std::vector<std::array<std::size_t, 256>> counts(threads);
        const std::size_t step = (n + threads - 1) / threads;
        crew.Run(threads, [&](unsigned part) {
            std::array<std::size_t, 256>& count = counts[part];
            count.fill(0);
            for (std::size_t i = std::min(n, part * step), end = std::min(n, i + step); i < end; ++i)
                ++count[Digit(a[i].prefix, 0)];
        });
        for (unsigned part = 1; part < threads; ++part)
            for (unsigned b = 0; b < 256; ++b)
                counts[0][b] += counts[part][b];
        m_rootCounts = counts[0].data();
        m_tasks.push_back(Task{a, n, 0});
        crew.Run(threads, [this](unsigned) { Work(); });
    }

private:
    struct Task {
        Item* a;
        std::size_t n;
        int depth;
    };

    void Work()
    {
        std::vector<Task> found;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return !m_tasks.empty() || m_busy == 0; });
            if (m_tasks.empty())
                return; // nothing left, and nobody to make more
            const Task task = m_tasks.back();
            m_tasks.pop_back();
            ++m_busy;
            lock.unlock();
            if (task.n > m_split) {
                const std::size_t* counted = task.depth == 0 ? m_rootCounts : nullptr;
                RadixStep<Order>(
                    m_list, task.a, task.n, task.depth,
                    [&](Item* a, std::size_t n, int depth) { found.push_back(Task{a, n, depth}); }, counted);
            } else {
                RadixSort<Order>(m_list, task.a, task.n, task.depth);
            }
            lock.lock();
            --m_busy;
            if (!found.empty()) {
                // The largest are taken first.
                m_tasks.insert(m_tasks.end(), found.begin(), found.end());
                std::sort(m_tasks.begin(), m_tasks.end(), [](const Task& x, const Task& y) { return x.n < y.n; });
                found.clear();
                m_changed.notify_all();
            } else if (m_busy == 0 && m_tasks.empty()) {
                m_changed.notify_all();
            }
        }
    }

    const WordList& m_list;
    const std::size_t m_split;
    const std::size_t* m_rootCounts = nullptr; // of the whole array
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Task> m_tasks; // by size, the largest last
    unsigned m_busy = 0;
};

// Below this many entries a sort takes less than starting threads.
constexpr std::size_t PARALLEL_SORT = 1 << 16;
constexpr unsigned MAX_SORT_THREADS = 8;

void MakeRecords(const Item* items, std::size_t begin, std::size_t end, std::uint8_t* out)
{
    for (std::size_t i = begin; i < end; ++i, out += INDEX_RECORD_SIZE)
        WriteIndexRecord(out, items[i].offset);
}

// Records made together by the threads, then written in pieces as large as
// platform::File's write buffer, which the file writes as it would have
// flushed them.
constexpr std::size_t WRITE_PIECE = platform::File::WRITE_BUFFER_BYTES;
constexpr std::size_t ROUND_RECORDS = (1 << 20) / INDEX_RECORD_SIZE;
static_assert(ROUND_RECORDS * INDEX_RECORD_SIZE % WRITE_PIECE == 0);
} // namespace

SortedIndex::SortedIndex(WordList& list)
    : m_list(list), m_threads(list.m_count < PARALLEL_SORT ? 1 : std::min(UsableCores(), MAX_SORT_THREADS))
{
    if (list.Encoding() == DictEncoding::Utf8)
        Sort<ByteOrder>();
    else
        Sort<Cp949Order>();
}

template <typename Order>
void SortedIndex::Sort()
{
    Item* const items = m_list.m_items;
    const std::size_t count = m_list.m_count;
    if (m_threads < 2) {
        RadixSort<Order>(m_list, items, count, 0);
        return;
    }
    m_crew = std::make_unique<Crew>(m_threads - 1);
    ParallelSort<Order>(m_list, items, count, m_threads, *m_crew);
}

SortedIndex::~SortedIndex() = default;

bool SortedIndex::Write(platform::File& index) const
{
    const Item* items = m_list.begin();
    const std::size_t count = m_list.GetCount();
    std::unique_ptr<std::uint8_t[]> records;
    if (m_crew)
        records.reset(new (std::nothrow) std::uint8_t[ROUND_RECORDS * INDEX_RECORD_SIZE]);
    if (!records) {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t record[INDEX_RECORD_SIZE];
            MakeRecords(items, i, i + 1, record);
            if (!index.Write(record, sizeof record))
                return false;
        }
        return true;
    }
    for (std::size_t first = 0; first < count; first += ROUND_RECORDS) {
        const std::size_t n = std::min(ROUND_RECORDS, count - first);
        std::uint8_t* const out = records.get();
        const std::size_t step = (n + m_threads - 1) / m_threads;
        m_crew->Run(m_threads, [&](unsigned part) {
            const std::size_t begin = std::min(n, part * step);
            MakeRecords(items + first, begin, std::min(n, begin + step), out + begin * INDEX_RECORD_SIZE);
        });
        const std::size_t bytes = n * INDEX_RECORD_SIZE;
        for (std::size_t at = 0; at < bytes; at += WRITE_PIECE) {
            if (!index.Write(out + at, std::min(WRITE_PIECE, bytes - at)))
                return false;
        }
    }
    return true;
}

bool WriteIndex(platform::File& index, WordList& list)
{
    const SortedIndex sorted(list);
    return sorted.Write(index);
}
