#include "converter/import/entrywriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <system_error>
#include <thread>

#include "common/dictformat.h"
#include "converter/import/linereader.h"
#include "converter/import/textqueue.h"
#include "converter/textscan.h"

namespace {

// A batch is shared out among the threads; a small one is not worth it.
constexpr std::size_t BATCH_ENTRIES = 16384;
constexpr std::size_t BATCH_BYTES = 16u << 20;
constexpr std::size_t ENTRIES_PER_THREAD = 1024;
constexpr std::size_t BYTES_PER_THREAD = 64 * 1024;
constexpr unsigned MAX_THREADS = 8;
// Shares of a batch for each thread: one slow thread (the machine is shared)
// then holds up a round by a small share, not by an eighth of it.
constexpr unsigned SHARES_PER_THREAD = 4;

// A line of a definition with nothing but whitespace would end the entry in
// the text; an ideographic space keeps the break and shows as one.
constexpr std::string_view KEPT_BLANK_LINE = "\xA1\xA1";

bool HasContent(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return !IsTextSpace(static_cast<std::uint8_t>(c)); });
}

unsigned Threads()
{
    return std::clamp(std::thread::hardware_concurrency(), 1u, MAX_THREADS);
}

} // namespace

std::string CannotImport(const std::string& sourcePath, const std::string& what)
{
    return "Cannot import - " + sourcePath + ": " + what;
}

void EntryBatch::Add(std::uint64_t number, std::string_view headword, std::string_view raw)
{
    EntryJob job;
    job.number = number;
    job.head = m_bytes.size();
    job.headLength = headword.size();
    m_bytes += headword;
    job.raw = m_bytes.size();
    job.rawLength = raw.size();
    m_bytes += raw;
    m_jobs.push_back(job);
}

void EntryBatch::AddAt(std::uint64_t number, std::string_view headword, std::uint64_t offset, std::uint32_t size)
{
    Add(number, headword, {});
    m_jobs.back().offset = offset;
    m_jobs.back().size = size;
}

void EntryBatch::AddLines(std::string_view lines, std::uint64_t first)
{
    m_lines = true;
    m_firstLine = first;
    m_bytes.assign(lines);
}

bool EntryBatch::Full() const
{
    return m_lines || m_jobs.size() >= BATCH_ENTRIES || m_bytes.size() >= BATCH_BYTES;
}

void EntryBatch::Clear()
{
    m_bytes.clear();
    m_jobs.clear();
    m_lines = false;
}

// What a thread made of its share of a batch.
struct EntryWriter::Slice {
    struct Entry {
        std::uint64_t number = 0;
        std::size_t bytes = 0;
        std::uint64_t lines = 0;
        bool longHeadword = false;
        bool unencodable = false;
    };
    std::vector<EntryJob> jobs; // found in the share, in order
    std::string findError;      // the refusal of a line after them, if any
    std::size_t jumps = 0;      // between definitions that do not lie one after another
    std::string text;           // the entries' text, one after another
    std::vector<Entry> entries; // those made, in order
    std::string error;          // the refusal after them, if any
    // Kept from batch to batch, so that their memory is taken once.
    std::string definition, encoded;

    void Clear()
    {
        jobs.clear();
        findError.clear();
        jumps = 0;
        text.clear();
        entries.clear();
        error.clear();
    }
};

// Threads kept for the whole import, which take the shares of each round
// first come first served. A share waited for that nobody has taken yet is
// done by the waiter; with no threads at all, every share is.
struct EntryWriter::Pool {
    explicit Pool(EntryWriter& writer, std::size_t threads) : writer(writer)
    {
        try {
            for (std::size_t i = 0; i < threads; ++i)
                workers.emplace_back(&Pool::Run, this);
        } catch (const std::system_error&) {
            // Fewer threads, or none: the waiter does the rest.
        }
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ending = true;
        }
        work.notify_all();
        for (std::thread& worker : workers)
            worker.join();
    }
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    void Submit(Round& round, std::size_t tasks)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            round.finished = false;
            Queue(round, tasks);
        }
        work.notify_all();
    }

    void Wait(Round& round)
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!round.finished) {
            if (queue.empty()) {
                done.wait(lock);
                continue;
            }
            RunOne(lock);
        }
    }

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return ending || !queue.empty(); });
            if (ending)
                return;
            RunOne(lock);
        }
    }

private:
    // Under the lock.
    void Queue(Round& round, std::size_t tasks)
    {
        round.pending = tasks;
        for (std::size_t t = 0; t < tasks; ++t)
            queue.emplace_back(&round, t);
    }

    // The task at the front, and after the last of a phase the next phase.
    void RunOne(std::unique_lock<std::mutex>& lock)
    {
        const auto [round, task] = queue.front();
        queue.pop_front();
        lock.unlock();
        writer.Work(*round, task);
        lock.lock();
        if (--round->pending > 0)
            return;
        lock.unlock();
        const std::size_t next = writer.Advance(*round);
        lock.lock();
        if (next > 0) {
            Queue(*round, next);
            work.notify_all();
            done.notify_all(); // a waiter helps with the next phase too
        } else {
            round->finished = true;
            done.notify_all();
        }
    }

public:

    EntryWriter& writer;
    std::mutex mutex;
    std::condition_variable work; // shares queued, and the end
    std::condition_variable done; // a round done
    std::deque<std::pair<Round*, std::size_t>> queue;
    bool ending = false;
    std::vector<std::thread> workers;
};

EntryWriter::~EntryWriter()
{
    Join(0);
    Join(1);
}

EntryWriter::EntryWriter(platform::File* text, TextQueue* queue, const std::string& sourcePath, const char* unit,
                         UnencodablePolicy policy, std::uint64_t maxTextBytes)
    : m_text(text), m_queue(queue), m_source(sourcePath), m_unit(unit), m_policy(policy), m_maxTextBytes(maxTextBytes)
{
}

void EntryWriter::Start(SourceEncoding encoding, const DefinitionSourceMaker& makeSource)
{
    m_encoding = encoding;
    m_sources.clear();
    for (unsigned i = 0; i < Threads() * SHARES_PER_THREAD; ++i)
        m_sources.push_back(makeSource());
}

namespace {

// The lines of text from from on as an entry's definition: each line that
// holds something, and what ends the definition. False, with text as it
// was, when a line needs more than that (a CR to drop, a blank line to keep
// visible or to drop before the first).
bool DefinitionInPlace(std::string& text, std::size_t from, std::uint64_t& lines)
{
    std::size_t at = from, contentEnd = from;
    bool blank = false;
    lines = 0;
    while (at < text.size()) {
        const char* const start = text.data() + at;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', text.size() - at));
        const std::size_t length = lf ? static_cast<std::size_t>(lf - start) : text.size() - at;
        const std::string_view line(start, length);
        if (!line.empty() && line.back() == '\r')
            return false;
        if (!HasContent(line)) {
            if (lines == 0)
                return false;
            blank = true;
        } else {
            if (blank)
                return false;
            ++lines;
            contentEnd = at + length;
        }
        at += length + 1;
    }
    // Blank lines at the end go.
    text.resize(contentEnd);
    if (lines > 0)
        text += '\n';
    return true;
}

} // namespace

bool EntryWriter::PrepareEntry(const EntryBatch& batch, const EntryJob& job, const std::string_view* raw,
                               DefinitionSource& source, Slice& slice) const
{
    std::string& definition = slice.definition;
    std::string& encoded = slice.encoded;
    std::string& text = slice.text;
    auto refuse = [&](const std::string& what) {
        slice.error = CannotImport(m_source, std::string(m_unit) + " " + std::to_string(job.number) + ": " + what);
        return false;
    };
    const std::string_view head = batch.Headword(job);
    if (head.find_first_of("\r\n") != std::string_view::npos)
        return refuse("the headword holds a line break");
    if (raw ? !source.FetchFrom(*raw, job, definition, slice.error) : !source.Fetch(batch, job, definition, slice.error))
        return false;
    if (head.size() + definition.size() > MAX_ENTRY_BYTES)
        return refuse("an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
    Slice::Entry entry;
    entry.number = job.number;
    // Encoded straight into the slice's text, and taken out again if refused.
    const std::size_t start = text.size();
    std::size_t headEnd, definitionStart;
    if (m_encoding == SourceEncoding::Cp949) {
        text += head;
        headEnd = text.size();
        text += '\n';
        definitionStart = text.size();
        text += definition;
    } else {
        std::size_t inHeadword = 0, inDefinition = 0;
        bool valid = AppendUtf8AsCp949(head, text, inHeadword);
        headEnd = text.size();
        text += '\n';
        definitionStart = text.size();
        valid = valid && AppendUtf8AsCp949(definition, text, inDefinition);
        if (!valid) {
            text.resize(start);
            slice.error = InvalidTextMessage(m_source, TextEncoding::Utf8, job.number);
            return false;
        }
        entry.unencodable = inHeadword + inDefinition > 0;
    }
    const std::size_t headBytes = headEnd - start;
    if (!HasContent(std::string_view(text).substr(start, headBytes))) {
        text.resize(start);
        return refuse("an empty headword");
    }

    std::uint64_t lines = 0;
    if (!DefinitionInPlace(text, definitionStart, lines)) {
        // The definition's lines without a CR before their LF; blank lines
        // at either end dropped, those inside kept visible.
        encoded.assign(text, definitionStart);
        text.resize(definitionStart);
        std::string_view rest = encoded;
        std::size_t pendingBlanks = 0;
        bool any = false;
        while (!rest.empty()) {
            const std::size_t lf = rest.find('\n');
            std::string_view line = rest.substr(0, lf);
            rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (!HasContent(line)) {
                pendingBlanks += any;
                continue;
            }
            for (; pendingBlanks > 0; --pendingBlanks, ++lines)
                (text += KEPT_BLANK_LINE) += '\n';
            (text += line) += '\n';
            ++lines;
            any = true;
        }
    }
    text += '\n';
    entry.lines = 1 + lines + 1;
    entry.bytes = text.size() - start;
    entry.longHeadword = headBytes + 1 > LONG_HEADWORD_BYTES;
    slice.entries.push_back(entry);
    return true;
}

namespace {

// Definitions read ahead: larger ones are fetched on their own, and a round
// holds so much at most.
constexpr std::uint32_t MAX_AHEAD_ENTRY = 64 * 1024;
constexpr std::uint64_t MAX_AHEAD_BYTES = 16u << 20;
// Bytes between two definitions read with them in one go, and one read at
// most.
constexpr std::uint64_t AHEAD_GAP = 16 * 1024;
constexpr std::uint64_t AHEAD_SPAN = 256 * 1024;
// A definition further than this from the end of the one before is a jump.
constexpr std::uint64_t NEAR_BYTES = 4096;
constexpr std::uint64_t NOT_READ = ~std::uint64_t{0};

} // namespace

// The entries of a share: its jobs, or those of its lines.
void EntryWriter::Find(Round& round, std::size_t t)
{
    const EntryBatch& batch = *round.batch;
    Slice& slice = round.slices[t];
    DefinitionSource& source = *m_sources[t];
    std::uint64_t lastEnd = 0;
    auto add = [&](const EntryJob& job) {
        if (!slice.jobs.empty() && (job.offset < lastEnd || job.offset - lastEnd > NEAR_BYTES))
            ++slice.jumps;
        lastEnd = job.offset + job.size;
        slice.jobs.push_back(job);
    };
    if (!batch.HoldsLines()) {
        for (std::size_t i = round.starts[t]; i < round.starts[t + 1]; ++i)
            add(batch.Jobs()[i]);
        return;
    }
    const std::string_view bytes = batch.Bytes();
    const std::size_t to = round.starts[t + 1];
    DefinitionSource::Parsed parsed;
    std::uint64_t number = round.lines[t];
    for (std::size_t at = round.starts[t]; at < to; ++number) {
        const std::size_t lf = bytes.find('\n', at);
        const bool endsWithLf = lf != std::string_view::npos && lf < to;
        const std::size_t end = endsWithLf ? lf : to;
        parsed = {};
        if (!source.Parse(bytes.substr(at, end - at), number, endsWithLf, parsed, slice.findError))
            return;
        at = endsWithLf ? lf + 1 : to;
        if (parsed.skip)
            continue;
        EntryJob job;
        job.number = number;
        job.head = static_cast<std::size_t>(parsed.headword.data() - bytes.data());
        job.headLength = parsed.headword.size();
        job.raw = parsed.raw.empty() ? 0 : static_cast<std::size_t>(parsed.raw.data() - bytes.data());
        job.rawLength = parsed.raw.size();
        job.offset = parsed.offset;
        job.size = parsed.size;
        add(job);
    }
}

// Whether the definitions of the round are worth reading ahead (they lie
// scattered: a thread's own reads would be one a definition), and where
// each goes; false to fetch each on its own.
bool EntryWriter::PlanReading(Round& round)
{
    std::size_t jobs = 0, jumps = 0;
    for (std::size_t t = 0; t < round.shares; ++t) {
        jobs += round.slices[t].jobs.size();
        jumps += round.slices[t].jumps;
    }
    if (round.shares < 2 || !m_sources[0]->HasRaw() || jumps * 4 < jobs)
        return false;
    ReadAhead& ahead = m_ahead;
    ahead.jobs.clear();
    ahead.base.clear();
    for (std::size_t t = 0; t < round.shares; ++t) {
        ahead.base.push_back(ahead.jobs.size());
        for (const EntryJob& job : round.slices[t].jobs)
            ahead.jobs.push_back(&job);
    }
    ahead.at.assign(ahead.jobs.size(), NOT_READ);
    ahead.read.assign(ahead.jobs.size(), 0);
    std::uint64_t total = 0, lastEnd = 0;
    for (std::size_t i = 0; i < ahead.jobs.size(); ++i) {
        const EntryJob& job = *ahead.jobs[i];
        // Beyond any file, or too large: for the entry's own fetch to refuse.
        if (job.size == 0 || job.size > MAX_AHEAD_ENTRY || total + job.size > MAX_AHEAD_BYTES ||
            job.offset > std::numeric_limits<std::uint64_t>::max() - job.size)
            continue;
        ahead.at[i] = total;
        total += job.size;
        lastEnd = std::max(lastEnd, job.offset + job.size);
    }
    if (ahead.capacity < total) {
        ahead.bytes.reset();
        ahead.bytes.reset(new char[total]);
        ahead.capacity = total;
    }
    // Parts of the file, one a task, each read in its order.
    ahead.parts.resize(m_sources.size());
    for (auto& part : ahead.parts)
        part.clear();
    const std::uint64_t partBytes = lastEnd / ahead.parts.size() + 1;
    for (std::size_t i = 0; i < ahead.jobs.size(); ++i)
        if (ahead.at[i] != NOT_READ)
            ahead.parts[std::min<std::size_t>(ahead.parts.size() - 1, ahead.jobs[i]->offset / partBytes)].emplace_back(
                ahead.jobs[i]->offset, static_cast<std::uint32_t>(i));
    ahead.active = true;
    return true;
}

void EntryWriter::ReadPart(std::size_t p)
{
    ReadAhead& ahead = m_ahead;
    auto& part = ahead.parts[p];
    std::sort(part.begin(), part.end());
    auto end = [&](std::size_t k) { return part[k].first + ahead.jobs[part[k].second]->size; };
    DefinitionSource& source = *m_sources[p];
    std::string span;
    for (std::size_t i = 0; i < part.size();) {
        const std::uint64_t from = part[i].first;
        std::uint64_t to = end(i);
        std::size_t j = i + 1;
        for (; j < part.size() && part[j].first <= to + AHEAD_GAP && std::max(to, end(j)) - from <= AHEAD_SPAN; ++j)
            to = std::max(to, end(j));
        if (source.ReadRaw(from, static_cast<std::uint32_t>(to - from), span) && span.size() == to - from) {
            for (std::size_t k = i; k < j; ++k) {
                const std::uint32_t job = part[k].second;
                std::memcpy(ahead.bytes.get() + ahead.at[job], span.data() + (part[k].first - from),
                            ahead.jobs[job]->size);
                ahead.read[job] = 1;
            }
        }
        i = j;
    }
}

void EntryWriter::Make(Round& round, std::size_t t)
{
    const EntryBatch& batch = *round.batch;
    Slice& slice = round.slices[t];
    DefinitionSource& source = *m_sources[t];
    const bool ahead = m_ahead.active;
    const std::size_t first = ahead ? m_ahead.base[t] : 0; // the share's first among the round's
    for (std::size_t k = 0; k < slice.jobs.size(); ++k) {
        std::string_view raw;
        const std::string_view* read = nullptr;
        if (ahead && m_ahead.read[first + k]) {
            raw = std::string_view(m_ahead.bytes.get() + m_ahead.at[first + k], slice.jobs[k].size);
            read = &raw;
        }
        if (!PrepareEntry(batch, slice.jobs[k], read, source, slice))
            return;
    }
    slice.error = slice.findError;
}

void EntryWriter::Begin(int which)
{
    const EntryBatch& batch = m_batches[which];
    Round& round = m_rounds[which];
    round.batch = &batch;
    const bool lines = batch.HoldsLines();
    const std::size_t count = lines ? batch.Bytes().size() : batch.Jobs().size();
    const std::size_t threads =
        std::clamp<std::size_t>(count / (lines ? BYTES_PER_THREAD : ENTRIES_PER_THREAD), 1, m_sources.size());
    if (round.slices.size() < threads)
        round.slices.resize(threads);
    round.starts.assign(threads + 1, 0);
    round.lines.assign(threads, batch.FirstLine());
    for (std::size_t t = 0; t <= threads; ++t)
        round.starts[t] = count * t / threads;
    if (lines) {
        // Shares of whole lines, each knowing the number of its first.
        const std::string_view bytes = batch.Bytes();
        for (std::size_t t = 1; t < threads; ++t) {
            const std::size_t lf = bytes.find('\n', std::max(round.starts[t], round.starts[t - 1]));
            round.starts[t] = lf == std::string_view::npos ? count : lf + 1;
            round.lines[t] = round.lines[t - 1] +
                             static_cast<std::uint64_t>(std::count(bytes.begin() + static_cast<std::ptrdiff_t>(round.starts[t - 1]),
                                                                   bytes.begin() + static_cast<std::ptrdiff_t>(round.starts[t]), '\n'));
        }
    }
    for (std::size_t t = 0; t < threads; ++t)
        round.slices[t].Clear();
    round.shares = threads;
    round.phase = Round::Phase::Find;
    m_ahead.active = false;
    round.going = true;
    if (threads == 1) {
        // Too small to share out: every phase here and now.
        for (std::size_t tasks = 1; tasks > 0; tasks = Advance(round))
            for (std::size_t t = 0; t < tasks; ++t)
                Work(round, t);
        return;
    }
    if (!m_pool)
        m_pool = std::make_unique<Pool>(*this, Threads());
    m_pool->Submit(round, threads);
}

void EntryWriter::Work(Round& round, std::size_t task)
{
    try {
        switch (round.phase) {
        case Round::Phase::Find: Find(round, task); break;
        case Round::Phase::Read: ReadPart(task); break;
        case Round::Phase::Make: Make(round, task); break;
        }
    } catch (const std::bad_alloc&) {
        // What was found, then the refusal; a part not read ahead is
        // fetched entry by entry.
        if (round.phase == Round::Phase::Find)
            round.slices[task].findError = NO_ROOM_FOR_WORDS;
        else if (round.phase == Round::Phase::Make)
            round.slices[task].error = NO_ROOM_FOR_WORDS;
    }
}

std::size_t EntryWriter::Advance(Round& round)
{
    switch (round.phase) {
    case Round::Phase::Find: {
        bool reads = false;
        try {
            reads = PlanReading(round);
        } catch (const std::bad_alloc&) {
            m_ahead.active = false;
        }
        round.phase = reads ? Round::Phase::Read : Round::Phase::Make;
        return reads ? m_ahead.parts.size() : round.shares;
    }
    case Round::Phase::Read: round.phase = Round::Phase::Make; return round.shares;
    case Round::Phase::Make: break;
    }
    return 0;
}

void EntryWriter::Join(int which)
{
    if (m_pool)
        m_pool->Wait(m_rounds[which]);
}

std::string EntryWriter::CannotWrite() const
{
    return "Cannot write - " + m_text->GetBytesPath() + ": " + m_text->GetErrorText();
}

// Bytes [from, to) of text.
bool EntryWriter::Write(const std::string& text, std::size_t from, std::size_t to)
{
    if (from == to)
        return true;
    if (m_text && !m_text->Write(text.data() + from, to - from)) {
        m_error = CannotWrite();
        return false;
    }
    m_written += to - from;
    if (m_queue)
        m_queue->Write(text.data() + from, to - from);
    return true;
}

bool EntryWriter::Merge(int which)
{
    EntryBatch& batch = m_batches[which];
    Round& round = m_rounds[which];
    round.going = false;
    // In the order of the source, as if one entry were done after another.
    // What may be written goes in runs, each one write.
    for (std::size_t t = 0; t + 1 < round.starts.size(); ++t) {
        const Slice& slice = round.slices[t];
        std::size_t at = 0, run = 0;
        auto writeRun = [&] { return Write(slice.text, run, at); };
        for (std::size_t k = 0; k < slice.entries.size(); ++k) {
            const Slice::Entry& entry = slice.entries[k];
            const std::uint64_t number = entry.number;
            if (entry.unencodable) {
                m_unencodable.Add(number);
                // Under Fail the text goes on only to find the places to name.
                if (m_policy == UnencodablePolicy::Fail && m_unencodable.Full())
                    return Finish();
            }
            if (m_policy == UnencodablePolicy::Fail && !m_unencodable.Empty()) {
                at += entry.bytes;
                run = at;
                continue;
            }
            if (m_written + (at - run) + entry.bytes > m_maxTextBytes) {
                m_error = "Too large for a dictionary (4 GiB or more) - " + m_source;
                return false;
            }
            if (entry.longHeadword) {
                std::lock_guard<std::mutex> lock(m_longLinesMutex);
                m_longLines.emplace_back(m_lines + 1, number);
            }
            m_lines += entry.lines;
            at += entry.bytes;
        }
        if (!writeRun())
            return false;
        if (!slice.error.empty()) {
            m_error = slice.error;
            return false;
        }
    }
    batch.Clear();
    return true;
}

bool EntryWriter::Submit()
{
    if (m_failed)
        return false;
    const int filled = m_filling, before = 1 - m_filling;
    Join(before);
    if (!m_batches[filled].Empty())
        Begin(filled);
    // The batch before is written while this one is worked on.
    if (m_rounds[before].going && !Merge(before)) {
        m_failed = true;
        Join(filled);
        return false;
    }
    m_filling = before;
    return true;
}

bool EntryWriter::Drain()
{
    if (!Submit())
        return false;
    const int last = 1 - m_filling;
    Join(last);
    if (m_rounds[last].going && !Merge(last)) {
        m_failed = true;
        return false;
    }
    return true;
}

bool EntryWriter::Finish()
{
    if (m_policy == UnencodablePolicy::Fail && !m_unencodable.Empty()) {
        m_error = UnencodableRefusal(m_source, m_unencodable);
        return false;
    }
    if (m_text && !m_text->Flush()) {
        m_error = CannotWrite();
        return false;
    }
    return true;
}

std::string EntryWriter::Warnings() const
{
    return m_unencodable.Empty() ? std::string() : UnencodableWarning(m_source, m_unencodable);
}

std::uint64_t EntryWriter::SourceNumberOfLine(std::uint64_t textLine) const
{
    std::lock_guard<std::mutex> lock(m_longLinesMutex);
    const auto at = std::lower_bound(m_longLines.begin(), m_longLines.end(), std::make_pair(textLine, std::uint64_t{0}));
    return at != m_longLines.end() && at->first == textLine ? at->second : textLine;
}

bool WriteLinesOf(LineChunks& chunks, EntryWriter& writer, const std::function<std::string(std::uint64_t)>& tooLong,
                  const std::function<std::string()>& readFailed, std::string& error)
{
    auto fail = [&](const std::string& message) {
        error = writer.Drain() ? message : writer.Error();
        return false;
    };
    std::string_view chunk;
    std::uint64_t first = 0;
    for (;;) {
        switch (chunks.Next(chunk, first)) {
        case LineChunks::Result::Chunk: break;
        case LineChunks::Result::End:
            if (!writer.Drain()) {
                error = writer.Error();
                return false;
            }
            return true;
        case LineChunks::Result::TooLong: return fail(tooLong(first));
        case LineChunks::Result::ReadFailed: return fail(readFailed());
        }
        writer.Batch().AddLines(chunk, first);
        if (!writer.Submit()) {
            error = writer.Error();
            return false;
        }
    }
}
