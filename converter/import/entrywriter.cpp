#include "converter/import/entrywriter.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <atomic>
#include <limits>
#include <malloc.h>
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
constexpr std::size_t BATCH_BYTES = 4u << 20; // of headwords
constexpr std::size_t ENTRIES_PER_THREAD = 1024;
constexpr std::size_t BYTES_PER_THREAD = 64 * 1024;
constexpr unsigned MAX_THREADS = 8;
// Shares of a batch for each thread: one slow thread (the machine is shared)
// then holds up a round by a small share, not by an eighth of it.
constexpr unsigned SHARES_PER_THREAD = 4;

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

void ReleaseIfLarge(std::string& buffer)
{
    if (buffer.capacity() <= (1u << 20))
        return;
    std::string().swap(buffer);
    ::malloc_trim(0);
}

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
    m_claimed += size;
}

void EntryBatch::AddLines(std::string_view lines, std::uint64_t first)
{
    m_lines = true;
    m_firstLine = first;
    m_bytes.assign(lines);
}

bool EntryBatch::Full() const
{
    return m_lines || m_jobs.size() >= BATCH_ENTRIES || m_bytes.size() >= BATCH_BYTES ||
           m_claimed >= DEFINITIONS_IN_FLIGHT;
}

void EntryBatch::Clear()
{
    m_bytes.clear();
    m_jobs.clear();
    m_lines = false;
    m_claimed = 0;
    // The lines of a chunk are about a megabyte; more was one long line.
    ReleaseIfLarge(m_bytes);
}

// What a thread made of its share of a batch.
struct EntryWriter::Slice {
    struct Entry {
        std::uint64_t number = 0;
        std::size_t bytes = 0;
        std::uint64_t lines = 0;
        bool longHeadword = false;
        // Characters code page 949 lacks: written as equivalents, as '?'.
        std::uint32_t mapped = 0, replaced = 0;
    };
    std::vector<EntryJob> jobs; // found in the share, in order
    std::string findError;      // the refusal of a line after them, if any
    std::size_t jumps = 0;      // between definitions that do not lie one after another
    std::string text;           // the entries' text, one after another
    std::vector<Entry> entries; // those made, in order
    BadRecords skipped;         // records found or made that make no entry
    std::string error;          // the refusal after them, if any
    // Memory ran short, or something else was thrown, on the thread: the
    // refusal after what was made. Set without taking memory.
    bool noRoom = false;
    std::exception_ptr thrown;
    // Kept from batch to batch, so that their memory is taken once.
    std::string definition, encoded;
    // Of a code page 949 source made UTF-8 text: one each, as it keeps state.
    std::unique_ptr<platform::Cp949Decoder> decoder;

    void Clear()
    {
        jobs.clear();
        findError.clear();
        jumps = 0;
        text.clear();
        entries.clear();
        skipped.Clear();
        error.clear();
        noRoom = false;
        thrown = nullptr;
    }
    // After the slice was written.
    void Release()
    {
        ReleaseIfLarge(text);
        ReleaseIfLarge(definition);
        ReleaseIfLarge(encoded);
    }
};

// Threads kept for the whole import, which take the shares of each round
// first come first served. A share waited for that nobody has taken yet is
// done by the waiter; with no threads at all, every share is. Handing out
// work takes no memory: a round in the queue is its count of tasks.
struct EntryWriter::Pool {
    explicit Pool(EntryWriter& writer, std::size_t threads) : writer(writer)
    {
        try {
            workers.reserve(threads);
            for (std::size_t i = 0; i < threads; ++i)
                workers.emplace_back(&Pool::Run, this);
        } catch (...) {
            // No memory or no thread to be had: fewer threads, or none, and
            // the waiter does the rest.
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
            if (!Queued()) {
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
            work.wait(lock, [&] { return ending || Queued(); });
            if (ending)
                return;
            RunOne(lock);
        }
    }

private:
    // Under the lock. A writer has two rounds, and so two places here.
    void Queue(Round& round, std::size_t tasks)
    {
        round.pending = tasks;
        round.tasks = tasks;
        round.nextTask = 0;
        round.queued = ++queuings;
        if (queued[0] != &round && queued[1] != &round)
            (queued[0] ? queued[1] : queued[0]) = &round;
    }
    // The round queued first among those with a task not yet handed out.
    Round** Oldest()
    {
        Round** oldest = nullptr;
        for (Round*& round : queued)
            if (round && (!oldest || round->queued < (*oldest)->queued))
                oldest = &round;
        return oldest;
    }
    bool Queued() { return Oldest() != nullptr; }

    // The task queued first, and after the last of a phase the next phase.
    void RunOne(std::unique_lock<std::mutex>& lock)
    {
        Round** slot = Oldest();
        Round* const round = *slot;
        const std::size_t task = round->nextTask++;
        if (round->nextTask == round->tasks)
            *slot = nullptr;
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
    Round* queued[2] = {nullptr, nullptr};
    std::uint64_t queuings = 0;
    bool ending = false;
    std::vector<std::thread> workers;
};

EntryWriter::~EntryWriter()
{
    Join(0);
    Join(1);
}

EntryWriter::EntryWriter(platform::File* text, TextQueue* queue, const std::string& sourcePath, const char* unit,
                         UnencodablePolicy policy, std::uint64_t maxTextBytes, DictEncoding stored)
    : m_text(text), m_queue(queue), m_source(sourcePath), m_unit(unit), m_policy(policy), m_maxTextBytes(maxTextBytes),
      m_stored(stored)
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

std::string EntryWriter::InvalidUtf8(std::uint64_t number) const
{
    if (std::string_view(m_unit) == "line")
        return InvalidTextMessage(m_source, TextEncoding::Utf8, number);
    const std::string n = std::to_string(number);
    return "UTF-8 텍스트가 아닙니다 - " + m_source + ": 항목 " + n + "\nNot UTF-8 text - " + m_source + ": entry " + n;
}

std::string EntryWriter::InvalidCp949(std::uint64_t number) const
{
    if (std::string_view(m_unit) == "line")
        return InvalidTextMessage(m_source, TextEncoding::Cp949, number);
    const std::string n = std::to_string(number);
    return "code page 949 텍스트가 아닙니다 - " + m_source + ": 항목 " + n + "\nNot code page 949 text - " + m_source +
           ": entry " + n;
}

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
    // A fault of this record alone: it is left out, unless the import is
    // strict. True when it is.
    auto skip = [&](const char* what) {
        if (m_strict)
            return false;
        slice.error.clear();
        slice.skipped.Add(job.number, what);
        return true;
    };
    const std::string_view head = batch.Headword(job);
    if (head.find_first_of("\r\n") != std::string_view::npos)
        return skip("the headword holds a line break") || refuse("the headword holds a line break");
    source.recordFault = nullptr;
    if (raw ? !source.FetchFrom(batch, *raw, job, definition, slice.error)
            : !source.Fetch(batch, job, definition, slice.error))
        return source.recordFault && skip(source.recordFault);
    if (head.size() + definition.size() > MAX_ENTRY_BYTES)
        return skip(ENTRY_TOO_LARGE) || refuse("an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
    Slice::Entry entry;
    entry.number = job.number;
    // Encoded straight into the slice's text, and taken out again if refused.
    const std::size_t start = text.size();
    std::size_t headEnd, definitionStart;
    if (m_stored == DictEncoding::Utf8) {
        // The source's characters as they are, a code page 949 one's decoded.
        auto append = [&](std::string_view bytes) {
            if (m_encoding == SourceEncoding::Utf8)
                return AppendValidUtf8(bytes, text);
            // ASCII is itself in either: no converter for it.
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
                text += bytes;
                return true;
            }
            if (!slice.decoder)
                slice.decoder = OpenCp949Decoder();
            return slice.decoder->Convert(bytes, text) == platform::Cp949Encoder::Stop::End;
        };
        bool valid = append(head);
        headEnd = text.size();
        text += '\n';
        definitionStart = text.size();
        valid = valid && append(definition);
        if (!valid) {
            text.resize(start);
            slice.decoder.reset(); // a character cut in it would begin the next
            if (skip(m_encoding == SourceEncoding::Utf8 ? "not UTF-8 text" : "not code page 949 text"))
                return true;
            slice.error = m_encoding == SourceEncoding::Utf8 ? InvalidUtf8(job.number) : InvalidCp949(job.number);
            return false;
        }
    } else if (m_encoding == SourceEncoding::Cp949) {
        text += head;
        headEnd = text.size();
        text += '\n';
        definitionStart = text.size();
        text += definition;
    } else {
        std::size_t inHeadword = 0, inDefinition = 0, mappedInHeadword = 0, mappedInDefinition = 0;
        bool valid = AppendUtf8AsCp949(head, text, inHeadword, &mappedInHeadword);
        headEnd = text.size();
        text += '\n';
        definitionStart = text.size();
        valid = valid && AppendUtf8AsCp949(definition, text, inDefinition, &mappedInDefinition);
        if (!valid) {
            text.resize(start);
            if (skip("not UTF-8 text"))
                return true;
            slice.error = InvalidUtf8(job.number);
            return false;
        }
        // An entry is at most 16 MiB.
        entry.mapped = static_cast<std::uint32_t>(mappedInHeadword + mappedInDefinition);
        entry.replaced = static_cast<std::uint32_t>(inHeadword + inDefinition);
    }
    const std::size_t headBytes = headEnd - start;
    if (!HasContent(std::string_view(text).substr(start, headBytes))) {
        text.resize(start);
        return skip("an empty headword") || refuse("an empty headword");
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
                (text += KeptBlankLine(m_stored)) += '\n';
            (text += line) += '\n';
            ++lines;
            any = true;
        }
    }
    text += '\n';
    ReleaseIfLarge(definition);
    ReleaseIfLarge(encoded);
    if (const std::size_t bytes = text.size() - start; bytes > ENTRY_TEXT_WHOLE) {
        // Near the bound, or blank lines kept visible took more room.
        text.resize(start);
        return skip("more text than an entry shows whole") ||
               refuse("an entry of " + std::to_string(bytes) + " bytes of text, more than the " +
                      std::to_string(ENTRY_TEXT_WHOLE) + " shown whole");
    }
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
    if (!round.holdsLines) {
        for (std::size_t i = round.starts[t]; i < round.starts[t + 1]; ++i)
            add(round.jobs[i]);
        return;
    }
    const std::string_view bytes = batch.Bytes();
    const std::size_t to = round.starts[t + 1];
    DefinitionSource::Parsed parsed;
    std::uint64_t number = round.lines[t];
    for (std::size_t at = round.starts[t]; at < to; ++number) {
        if (round.failing.load(std::memory_order_relaxed))
            return;
        const std::size_t lf = bytes.find('\n', at);
        const bool endsWithLf = lf != std::string_view::npos && lf < to;
        const std::size_t end = endsWithLf ? lf : to;
        parsed = {};
        source.recordFault = nullptr;
        const bool isEntry = source.Parse(bytes.substr(at, end - at), number, endsWithLf, parsed, slice.findError);
        at = endsWithLf ? lf + 1 : to;
        if (!isEntry) {
            if (m_strict || !source.recordFault)
                return;
            // A line that is no entry: left out, named afterwards.
            slice.findError.clear();
            slice.skipped.Add(number, source.recordFault);
            continue;
        }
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
        if (round.failing.load(std::memory_order_relaxed))
            return; // the import fails at the share that ran short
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
    round.holdsLines = batch.HoldsLines();
    round.jobs = batch.Jobs().data();
    Share(round, round.holdsLines ? batch.Bytes().size() : batch.Jobs().size(), batch.Claimed());
}

void EntryWriter::BeginPass(int which, const EntryJob* jobs, std::size_t count)
{
    Round& round = m_rounds[which];
    round.holdsLines = false;
    round.jobs = jobs;
    std::uint64_t claimed = 0;
    for (std::size_t i = 0; i < count; ++i)
        claimed += jobs[i].size;
    Share(round, count, claimed);
}

// The round's shares of count jobs, or bytes of lines, set going.
void EntryWriter::Share(Round& round, std::size_t count, std::uint64_t claimed)
{
    const EntryBatch& batch = *round.batch;
    const bool lines = round.holdsLines;
    std::size_t threads = count / (lines ? BYTES_PER_THREAD : ENTRIES_PER_THREAD);
    if (!lines) // a few large definitions are shared out too
        threads = std::min<std::size_t>(std::max<std::size_t>(threads, claimed / BYTES_PER_THREAD), count);
    threads = std::clamp<std::size_t>(threads, 1, m_sources.size());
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
    round.inPasses = false;
    round.failing.store(false);
    m_ahead.active = false;
    if (threads > 1 && !m_pool)
        m_pool = std::make_unique<Pool>(*this, Threads());
    // Nothing from here on takes memory: the round is sure to end.
    round.going = true;
    if (threads == 1) {
        // Too small to share out: every phase here and now.
        for (std::size_t tasks = 1; tasks > 0; tasks = Advance(round))
            for (std::size_t t = 0; t < tasks; ++t)
                Work(round, t);
        return;
    }
    m_pool->Submit(round, threads);
}

void EntryWriter::Work(Round& round, std::size_t task)
{
    // Nothing is thrown from here, and a handler takes no memory: a thread
    // that ran short says so by a flag, and the round goes on to its end.
    try {
        switch (round.phase) {
        case Round::Phase::Find: Find(round, task); break;
        case Round::Phase::Read: ReadPart(task); break;
        case Round::Phase::Make: Make(round, task); break;
        }
    } catch (const std::bad_alloc&) {
        // What was found or made, then the refusal; a part not read ahead
        // is fetched entry by entry.
        if (round.phase != Round::Phase::Read) {
            round.slices[task].noRoom = true;
            round.failing.store(true);
        }
    } catch (...) {
        if (round.phase != Round::Phase::Read) {
            round.slices[task].thrown = std::current_exception();
            round.failing.store(true);
        }
    }
}

std::size_t EntryWriter::Advance(Round& round)
{
    switch (round.phase) {
    case Round::Phase::Find: {
        if (round.failing.load())
            return 0; // the writer refuses at the share that ran short
        if (round.holdsLines) {
            // Lines that claim much at offsets elsewhere: made a part at a
            // time, once the round is back with the writer.
            std::uint64_t claimed = 0;
            for (std::size_t t = 0; t < round.shares; ++t)
                for (const EntryJob& job : round.slices[t].jobs)
                    claimed += job.size;
            if (claimed > DEFINITIONS_IN_FLIGHT) {
                round.inPasses = true;
                return 0;
            }
        }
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
    if (m_queue) {
        m_queue->Write(text.data() + from, to - from);
        if (m_queue->HasFailed()) {
            // The conversion ended: it tells why.
            m_readerGone = true;
            return false;
        }
    }
    return true;
}

bool EntryWriter::Merge(int which)
{
    Round& round = m_rounds[which];
    round.going = false;
    // In the order of the source, as if one entry were done after another.
    // What may be written goes in runs, each one write.
    for (std::size_t t = 0; t < round.shares; ++t) {
        Slice& slice = round.slices[t];
        std::size_t at = 0, run = 0;
        auto writeRun = [&] { return Write(slice.text, run, at); };
        for (std::size_t k = 0; k < slice.entries.size(); ++k) {
            const Slice::Entry& entry = slice.entries[k];
            const std::uint64_t number = entry.number;
            if (entry.mapped + entry.replaced > 0) {
                m_unencodable.Add(number, entry.mapped, entry.replaced);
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
            ++m_entries;
            at += entry.bytes;
        }
        m_skipped.Add(slice.skipped);
        if (!writeRun())
            return false;
        if (slice.thrown)
            std::rethrow_exception(slice.thrown);
        if (slice.noRoom)
            return Failed(true);
        if (!slice.error.empty()) {
            m_error = slice.error;
            return false;
        }
        slice.Release();
    }
    return true;
}

bool EntryWriter::Failed(bool noRoom)
{
    m_noRoom = noRoom;
    m_error.clear();
    return false;
}

bool EntryWriter::MakeInPasses(int which)
{
    Round& round = m_rounds[which];
    round.inPasses = false;
    round.going = false;
    // The entries found, in order, up to the first line that is none.
    m_passJobs.clear();
    std::size_t refusedShare = round.shares;
    for (std::size_t t = 0; t < round.shares && refusedShare == round.shares; ++t) {
        const Slice& slice = round.slices[t];
        m_passJobs.insert(m_passJobs.end(), slice.jobs.begin(), slice.jobs.end());
        m_skipped.Add(slice.skipped); // before the passes share the slices out again
        if (slice.noRoom || slice.thrown || !slice.findError.empty())
            refusedShare = t;
    }
    std::string refusal;
    bool noRoom = false;
    std::exception_ptr thrown;
    if (refusedShare < round.shares) {
        Slice& slice = round.slices[refusedShare];
        refusal.swap(slice.findError);
        noRoom = slice.noRoom;
        thrown = slice.thrown;
    }
    for (std::size_t from = 0; from < m_passJobs.size();) {
        std::size_t to = from + 1;
        for (std::uint64_t claimed = m_passJobs[from].size;
             to < m_passJobs.size() && claimed + m_passJobs[to].size <= DEFINITIONS_IN_FLIGHT; ++to)
            claimed += m_passJobs[to].size;
        BeginPass(which, m_passJobs.data() + from, to - from);
        Join(which);
        if (!Merge(which))
            return false;
        from = to;
    }
    std::vector<EntryJob>().swap(m_passJobs);
    if (thrown)
        std::rethrow_exception(thrown);
    if (noRoom)
        return Failed(true);
    if (!refusal.empty()) {
        m_error = refusal;
        return false;
    }
    m_batches[which].Clear();
    return true;
}

bool EntryWriter::Submit()
{
    if (m_failed)
        return false;
    const int filled = m_filling, before = 1 - m_filling;
    Join(before);
    // A round made in passes has the threads to itself.
    if (m_rounds[before].inPasses && !MakeInPasses(before)) {
        m_failed = true;
        return false;
    }
    if (!m_batches[filled].Empty())
        Begin(filled);
    // The batch before is written while this one is worked on.
    if (m_rounds[before].going) {
        if (!Merge(before)) {
            m_failed = true;
            Join(filled);
            return false;
        }
        m_batches[before].Clear();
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
    if (m_rounds[last].inPasses && !MakeInPasses(last)) {
        m_failed = true;
        return false;
    }
    if (m_rounds[last].going) {
        if (!Merge(last)) {
            m_failed = true;
            return false;
        }
        m_batches[last].Clear();
    }
    return true;
}

bool EntryWriter::Finish()
{
    if (m_policy == UnencodablePolicy::Fail && !m_unencodable.Empty()) {
        m_error = UnencodableRefusal(m_source, m_unencodable);
        return false;
    }
    // Not one entry, only bad records: no dictionary of this format at all.
    if (m_entries == 0 && !m_skipped.Empty()) {
        m_error = CannotImport(m_source, "no record makes an entry: " + BadRecordsList(m_unit, m_skipped));
        return false;
    }
    if (m_text && !m_text->Flush()) {
        m_error = CannotWrite();
        return false;
    }
    return true;
}

bool EntryWriter::SkipRecord(std::uint64_t number, const char* what)
{
    if (m_strict)
        return false;
    m_skipped.Add(number, what);
    return true;
}

std::string EntryWriter::Warnings() const
{
    std::string warnings = m_unencodable.Empty() ? std::string() : UnencodableWarning(m_source, m_unencodable);
    if (!m_skipped.Empty())
        warnings += (warnings.empty() ? "" : "\n") + BadRecordsWarning(m_source, m_unit, m_skipped);
    return warnings;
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
