#include "converter/import/entrywriter.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

#include "common/dictformat.h"
#include "converter/textscan.h"

namespace {

// A batch is shared out among the threads; a small one is not worth it.
constexpr std::size_t BATCH_ENTRIES = 16384;
constexpr std::size_t BATCH_BYTES = 16u << 20;
constexpr std::size_t ENTRIES_PER_THREAD = 1024;
constexpr unsigned MAX_THREADS = 8;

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

bool EntryBatch::Full() const
{
    return m_jobs.size() >= BATCH_ENTRIES || m_bytes.size() >= BATCH_BYTES;
}

void EntryBatch::Clear()
{
    m_bytes.clear();
    m_jobs.clear();
}

// What a thread made of its share of a batch.
struct EntryWriter::Slice {
    struct Entry {
        std::size_t bytes = 0;
        std::uint64_t lines = 0;
        bool longHeadword = false;
        bool unencodable = false;
    };
    std::string text;           // the entries' text, one after another
    std::vector<Entry> entries; // those made, in order
    std::string error;          // the refusal after them, if any
    // Kept from batch to batch, so that their memory is taken once.
    std::string definition, headword, encoded, fetchError;

    void Clear()
    {
        text.clear();
        entries.clear();
        error.clear();
    }
};

EntryWriter::~EntryWriter()
{
    Join(0);
    Join(1);
}

EntryWriter::EntryWriter(platform::File& text, const std::string& sourcePath, const char* unit, UnencodablePolicy policy,
                         std::uint64_t maxTextBytes)
    : m_text(text), m_source(sourcePath), m_unit(unit), m_policy(policy), m_maxTextBytes(maxTextBytes)
{
}

void EntryWriter::Start(SourceEncoding encoding, const DefinitionSourceMaker& makeSource)
{
    m_encoding = encoding;
    m_sources.clear();
    for (unsigned i = 0; i < Threads(); ++i)
        m_sources.push_back(makeSource());
}

void EntryWriter::Prepare(const EntryBatch& batch, std::size_t from, std::size_t to, DefinitionSource& source,
                          Slice& slice) const
{
    std::string& definition = slice.definition;
    std::string& headword = slice.headword;
    std::string& encoded = slice.encoded;
    std::string& fetchError = slice.fetchError;
    for (std::size_t i = from; i < to; ++i) {
        const EntryJob& job = batch.Jobs()[i];
        auto refuse = [&](const std::string& what) {
            slice.error = CannotImport(m_source, std::string(m_unit) + " " + std::to_string(job.number) + ": " + what);
        };
        const std::string_view head = batch.Headword(job);
        if (head.find_first_of("\r\n") != std::string_view::npos)
            return refuse("the headword holds a line break");
        if (!source.Fetch(batch, job, definition, fetchError)) {
            slice.error = fetchError;
            return;
        }
        if (head.size() + definition.size() > MAX_ENTRY_BYTES)
            return refuse("an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
        Slice::Entry entry;
        if (m_encoding == SourceEncoding::Cp949) {
            headword.assign(head);
            encoded.swap(definition);
        } else {
            std::size_t inHeadword = 0, inDefinition = 0;
            if (!Utf8ToCp949(head, headword, inHeadword) || !Utf8ToCp949(definition, encoded, inDefinition)) {
                slice.error = InvalidTextMessage(m_source, TextEncoding::Utf8, job.number);
                return;
            }
            entry.unencodable = inHeadword + inDefinition > 0;
        }
        if (!HasContent(headword))
            return refuse("an empty headword");

        const std::size_t start = slice.text.size();
        (slice.text += headword) += '\n';
        entry.lines = 1;
        // The definition's lines without a CR before their LF; blank lines
        // at either end dropped, those inside kept visible.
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
            for (; pendingBlanks > 0; --pendingBlanks, ++entry.lines)
                (slice.text += KEPT_BLANK_LINE) += '\n';
            (slice.text += line) += '\n';
            ++entry.lines;
            any = true;
        }
        slice.text += '\n';
        ++entry.lines;
        entry.bytes = slice.text.size() - start;
        entry.longHeadword = headword.size() + 1 > LONG_HEADWORD_BYTES;
        slice.entries.push_back(entry);
    }
}

void EntryWriter::Begin(int which)
{
    const EntryBatch& batch = m_batches[which];
    Round& round = m_rounds[which];
    const std::size_t count = batch.Jobs().size();
    const std::size_t threads = std::clamp<std::size_t>(count / ENTRIES_PER_THREAD, 1, m_sources.size());
    if (round.slices.size() < threads)
        round.slices.resize(threads);
    round.starts.assign(threads + 1, 0);
    for (std::size_t t = 0; t <= threads; ++t)
        round.starts[t] = count * t / threads;
    for (std::size_t t = 0; t < threads; ++t)
        round.slices[t].Clear();
    round.going = true;
    auto work = [this, &batch, &round](std::size_t t) {
        try {
            Prepare(batch, round.starts[t], round.starts[t + 1], *m_sources[t], round.slices[t]);
        } catch (const std::bad_alloc&) {
            round.slices[t].error = NO_ROOM_FOR_WORDS;
        }
    };
    if (threads == 1) {
        work(0);
        return;
    }
    for (std::size_t t = 0; t < threads; ++t) {
        try {
            round.workers.emplace_back(work, t);
        } catch (const std::system_error&) {
            work(t); // no thread to be had: this one does it
        }
    }
}

void EntryWriter::Join(int which)
{
    for (std::thread& worker : m_rounds[which].workers)
        worker.join();
    m_rounds[which].workers.clear();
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
        auto writeRun = [&] {
            if (at > run && !m_text.Write(slice.text.data() + run, at - run)) {
                m_error = "Cannot write - " + m_text.GetBytesPath() + ": " + m_text.GetErrorText();
                return false;
            }
            run = at;
            return true;
        };
        for (std::size_t k = 0; k < slice.entries.size(); ++k) {
            const Slice::Entry& entry = slice.entries[k];
            const std::uint64_t number = batch.Jobs()[round.starts[t] + k].number;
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
            if (m_text.GetPosition() + (at - run) + entry.bytes > m_maxTextBytes) {
                m_error = "Too large for a dictionary (4 GiB or more) - " + m_source;
                return false;
            }
            if (entry.longHeadword)
                m_longLines.emplace_back(m_lines + 1, number);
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
    if (!m_text.Flush()) {
        m_error = "Cannot write - " + m_text.GetBytesPath() + ": " + m_text.GetErrorText();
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
    const auto at = std::lower_bound(m_longLines.begin(), m_longLines.end(), std::make_pair(textLine, std::uint64_t{0}));
    return at != m_longLines.end() && at->first == textLine ? at->second : textLine;
}
