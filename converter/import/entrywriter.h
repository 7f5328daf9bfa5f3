// The one end of every import: entries become the text the conversion reads,
// in the encoding the dictionary stores. Each entry is its headword line, its definition's lines
// and a blank line, in the order given. Readers hand in entries by the
// batch (or the lines that hold them, to be taken apart there too); their
// definitions are fetched and encoded on several threads, and written in
// order.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/reader.h"
#include "converter/import/badrecords.h"
#include "converter/import/import.h"
#include "platform/file.h"

class TextQueue;

enum class SourceEncoding { Utf8, Cp949 };

// Definitions (and lines) larger than the readers' bound are refused before
// they are read: nothing a source claims is held in memory unbounded, and
// every entry imported can be shown whole.
inline constexpr std::size_t MAX_ENTRY_BYTES = ENTRY_TEXT_LIMIT;
inline constexpr const char* ENTRY_TOO_LARGE = "an entry larger than 16 MiB"; // a record skipped for it
static_assert(MAX_ENTRY_BYTES == 16u << 20, "ENTRY_TOO_LARGE names the bound");
// The definitions of a batch, by the sizes their source claims, are made
// into text this many bytes at a time at most (one definition at least):
// the bound of what an import holds, whatever its index says.
inline constexpr std::uint64_t DEFINITIONS_IN_FLIGHT = 8u << 20;

// A buffer kept from entry to entry is given back once it held a large one,
// lest every thread keep the largest it met; and so is the allocator's
// room that held it, lest it keep each.
void ReleaseIfLarge(std::string& buffer);

// An entry as its reader found it: the headword, and its definition as it
// stands in the source (a list) or where it lies (a dictionary's file).
struct EntryJob {
    std::uint64_t number = 0; // in the source: a line or an entry
    std::size_t head = 0, headLength = 0;
    std::size_t raw = 0, rawLength = 0;
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

class EntryBatch {
public:
    void Add(std::uint64_t number, std::string_view headword, std::string_view raw);
    void AddAt(std::uint64_t number, std::string_view headword, std::uint64_t offset, std::uint32_t size);
    // Or whole lines of a line-based source, the first numbered first, each
    // with its LF but perhaps the last line of the source; the threads take
    // them apart (DefinitionSource::Parse). A batch holds lines once.
    void AddLines(std::string_view lines, std::uint64_t first);
    bool Full() const;
    bool Empty() const { return m_jobs.empty() && !m_lines; }
    // The sizes its definitions claim, one after another.
    std::uint64_t Claimed() const { return m_claimed; }
    void Clear();

    bool HoldsLines() const { return m_lines; }
    std::string_view Bytes() const { return m_bytes; }
    std::uint64_t FirstLine() const { return m_firstLine; }

    const std::vector<EntryJob>& Jobs() const { return m_jobs; }
    std::string_view Headword(const EntryJob& job) const { return std::string_view(m_bytes).substr(job.head, job.headLength); }
    std::string_view Raw(const EntryJob& job) const { return std::string_view(m_bytes).substr(job.raw, job.rawLength); }

private:
    std::string m_bytes; // headwords and raw definitions, one after another; or the lines
    std::vector<EntryJob> m_jobs;
    bool m_lines = false;
    std::uint64_t m_firstLine = 0;
    std::uint64_t m_claimed = 0;
};

// The definition of an entry: read, unescaped, its markup made text. Each
// thread fetches with a source of its own.
class DefinitionSource {
public:
    virtual ~DefinitionSource() = default;
    // A line of a line-based source: its headword and its definition (raw)
    // or where that lies (offset, size), as views into line. False, with the
    // message in error, for a line that is no entry; skip for one that is
    // left out. endsWithLf is false only for the last line of a source.
    struct Parsed {
        std::string_view headword, raw;
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        bool skip = false;
    };
    virtual bool Parse(std::string_view line, std::uint64_t number, bool endsWithLf, Parsed& parsed,
                       std::string& error)
    {
        (void)line, (void)number, (void)endsWithLf, (void)parsed;
        error = "not a line-based source";
        return false;
    }
    // False, with the message in error, when the source is damaged there.
    virtual bool Fetch(const EntryBatch& batch, const EntryJob& job, std::string& definition, std::string& error) = 0;
    // Definitions that lie in a file, by offset and size, may be read many
    // at once in the order they lie: bytes [offset, offset + size) of it.
    // False when there is no such file or the bytes cannot be had; each
    // entry then fetches its own and says what is wrong.
    virtual bool HasRaw() const { return false; }
    virtual bool ReadRaw(std::uint64_t offset, std::uint32_t size, std::string& out)
    {
        (void)offset, (void)size, (void)out;
        return false;
    }
    // As Fetch, from the bytes of the job's offset and size.
    virtual bool FetchFrom(const EntryBatch& batch, std::string_view raw, const EntryJob& job, std::string& definition,
                           std::string& error)
    {
        (void)batch, (void)raw, (void)job, (void)definition;
        error = "not a source of raw definitions";
        return false;
    }

    // Set with a false from Parse, Fetch or FetchFrom when the fault is the
    // record's alone, in a few words (static text): the writer leaves the
    // entry out and names it, unless the import is strict, when error is
    // the refusal.
    const char* recordFault = nullptr;
};
using DefinitionSourceMaker = std::function<std::unique_ptr<DefinitionSource>()>;

class EntryWriter {
public:
    // The text goes to the file text, to the queue, or to both (either may
    // be null). unit names the source's numbers in messages ("line",
    // "entry"). Stored as UTF-8, the text is the source's characters (a code
    // page 949 source's decoded), and policy never applies.
    EntryWriter(platform::File* text, TextQueue* queue, const std::string& sourcePath, const char* unit,
                UnencodablePolicy policy, std::uint64_t maxTextBytes, DictEncoding stored = DictEncoding::Cp949);
    ~EntryWriter();

    // Before the first batch: how the reader's definitions are fetched, and
    // what their bytes are.
    void Start(SourceEncoding encoding, const DefinitionSourceMaker& makeSource);
    // A record that makes no entry refuses the whole import (else it is
    // left out and named in Warnings()).
    void SetStrict(bool strict) { m_strict = strict; }
    // A record the reader itself finds bad: false when the import is strict
    // (the reader then refuses), else it is counted as left out.
    bool SkipRecord(std::uint64_t number, const char* what);
    // The batch for the reader to fill. Submit sets its entries going (while
    // the reader fills the next batch, which it must ask for again) and
    // writes those of the batch before; Drain writes all that were handed
    // in. False when an entry, or the import, is refused: Error() says why.
    EntryBatch& Batch() { return m_batches[m_filling]; }
    bool Submit();
    bool Drain();
    // After the last batch: false when characters that cannot be held make
    // the import fail, or the text could not be written.
    bool Finish();

    // "Cannot import - FILE: line 3: ..."; empty when memory ran short.
    const std::string& Error() const { return m_error; }
    // Memory ran short on some thread (the refusal is NO_ROOM_FOR_WORDS).
    bool NoRoom() const { return m_noRoom; }
    // The conversion stopped reading the text: the rest is not made.
    bool ReaderGone() const { return m_readerGone; }
    // The places where '?' stands for a character (UnencodablePolicy::Replace),
    // and the records left out.
    std::string Warnings() const;
    // The entries written, and the records left out.
    std::uint64_t Entries() const { return m_entries; }
    const BadRecords& Skipped() const { return m_skipped; }
    // The source number of the entry whose headword is line textLine of the
    // text, for the lines the conversion reports; textLine if none is.
    // Asked on any thread while the writer runs: a line of text already
    // handed out has its number.
    std::uint64_t SourceNumberOfLine(std::uint64_t textLine) const;

private:
    struct Slice;
    struct Pool;
    // The work on one batch: its shares and what each thread made of one.
    // The entries of every share are found first; when their definitions
    // lie scattered, they are read next in the order they lie, and then
    // every share makes its entries.
    struct Round {
        enum class Phase { Find, Read, Make };
        std::vector<Slice> slices;
        bool holdsLines = false;              // shares of lines, else of jobs
        const EntryJob* jobs = nullptr;       // of the batch, or of a pass
        bool inPasses = false;                // found more than is made at once
        std::atomic<bool> failing{false};     // a share ran short: the others stop
        // Under the pool's mutex: tasks of the phase handed out, of how
        // many, and when they were queued (the oldest round goes first).
        std::size_t nextTask = 0, tasks = 0;
        std::uint64_t queued = 0;
        std::vector<std::size_t> starts;  // of each share: jobs, or bytes of the lines
        std::vector<std::uint64_t> lines; // the number of the first line of each share
        const EntryBatch* batch = nullptr;
        std::size_t shares = 0;
        Phase phase = Phase::Find;
        std::size_t pending = 0; // tasks of the phase not yet done, under the pool's mutex
        bool finished = true;    // under the pool's mutex
        bool going = false;
    };
    // The definitions of a round read ahead, in the order they lie.
    struct ReadAhead {
        bool active = false;                    // for the round in hand
        std::vector<std::size_t> base;          // the first job of each share
        std::vector<const EntryJob*> jobs;      // of every share, in order
        std::vector<std::uint64_t> at;          // of each in bytes, or NOT_READ
        std::vector<char> read;                 // whether it was
        std::vector<std::vector<std::pair<std::uint64_t, std::uint32_t>>> parts; // offsets and jobs, by where they lie
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
    };
    void Find(Round& round, std::size_t share);
    void ReadPart(std::size_t part);
    void Make(Round& round, std::size_t share);
    // One entry, its definition fetched or from raw; false when it is
    // refused (the slice's error says why).
    std::string InvalidUtf8(std::uint64_t number) const;
    std::string InvalidCp949(std::uint64_t number) const;
    bool PrepareEntry(const EntryBatch& batch, const EntryJob& job, const std::string_view* raw,
                      DefinitionSource& source, Slice& slice) const;
    void Work(Round& round, std::size_t task);
    // After the last task of a phase: the tasks of the next, or 0 when the
    // round is done.
    std::size_t Advance(Round& round);
    bool PlanReading(Round& round);
    void Begin(int which);
    void BeginPass(int which, const EntryJob* jobs, std::size_t count);
    void Share(Round& round, std::size_t count, std::uint64_t claimed);
    void Join(int which);
    bool Merge(int which);
    // A round of lines whose entries claim more than DEFINITIONS_IN_FLIGHT:
    // made and written a part at a time, in order.
    bool MakeInPasses(int which);
    bool Failed(bool noRoom);
    bool Write(const std::string& text, std::size_t from, std::size_t to);
    std::string CannotWrite() const;

    platform::File* m_text;
    TextQueue* m_queue;
    std::string m_source;
    const char* m_unit;
    UnencodablePolicy m_policy;
    std::uint64_t m_maxTextBytes;
    DictEncoding m_stored;
    SourceEncoding m_encoding = SourceEncoding::Utf8;
    std::vector<std::unique_ptr<DefinitionSource>> m_sources; // one a share of a round
    std::unique_ptr<Pool> m_pool; // started with the first round that is shared out
    ReadAhead m_ahead; // one round at a time reads ahead
    EntryBatch m_batches[2]; // one filled while the other is worked on
    Round m_rounds[2];
    int m_filling = 0;
    bool m_failed = false;
    bool m_noRoom = false;
    bool m_readerGone = false;
    std::vector<EntryJob> m_passJobs; // of a round made in passes
    std::uint64_t m_lines = 0;
    std::uint64_t m_written = 0; // bytes of text
    std::string m_error;
    UnencodableLines m_unencodable; // by the source's numbers
    bool m_strict = false;
    BadRecords m_skipped;
    std::uint64_t m_entries = 0;
    mutable std::mutex m_longLinesMutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_longLines; // text line, source number
};

class LineChunks;

// Hands every chunk of a line-based source to the writer, then waits for all
// of it to be written. tooLong(line) and readFailed() are the source's
// refusals; a refusal of the source comes after those of the entries before
// it. False with the message in error.
bool WriteLinesOf(LineChunks& chunks, EntryWriter& writer, const std::function<std::string(std::uint64_t)>& tooLong,
                  const std::function<std::string()>& readFailed, std::string& error);

// The message of a refusal that concerns the source as a whole.
std::string CannotImport(const std::string& sourcePath, const std::string& what);
