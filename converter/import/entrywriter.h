// The one end of every import: entries become the code page 949 text the
// conversion reads. Each entry is its headword line, its definition's lines
// and a blank line, in the order given. Readers hand in entries by the
// batch (or the lines that hold them, to be taken apart there too); their
// definitions are fetched and encoded on several threads, and written in
// order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "converter/import/import.h"
#include "platform/file.h"

class TextQueue;

enum class SourceEncoding { Utf8, Cp949 };

// Entries larger than this are refused: no entry is held in memory unbounded.
inline constexpr std::size_t MAX_ENTRY_BYTES = 64u << 20;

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
};
using DefinitionSourceMaker = std::function<std::unique_ptr<DefinitionSource>()>;

class EntryWriter {
public:
    // The text goes to the file text, to the queue, or to both (either may
    // be null). unit names the source's numbers in messages ("line",
    // "entry").
    EntryWriter(platform::File* text, TextQueue* queue, const std::string& sourcePath, const char* unit,
                UnencodablePolicy policy, std::uint64_t maxTextBytes);
    ~EntryWriter();

    // Before the first batch: how the reader's definitions are fetched, and
    // what their bytes are.
    void Start(SourceEncoding encoding, const DefinitionSourceMaker& makeSource);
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

    // "Cannot import - FILE: line 3: ..."
    const std::string& Error() const { return m_error; }
    // The places where '?' stands for a character (UnencodablePolicy::Replace).
    std::string Warnings() const;
    // The source number of the entry whose headword is line textLine of the
    // text, for the lines the conversion reports; textLine if none is.
    // Asked on any thread while the writer runs: a line of text already
    // handed out has its number.
    std::uint64_t SourceNumberOfLine(std::uint64_t textLine) const;

private:
    struct Slice;
    struct Pool;
    // The work on one batch: its shares and what each thread made of one.
    struct Round {
        std::vector<Slice> slices;
        std::vector<std::size_t> starts;  // of each share: jobs, or bytes of the lines
        std::vector<std::uint64_t> lines; // the number of the first line of each share
        const EntryBatch* batch = nullptr;
        std::size_t pending = 0; // shares not yet done, under the pool's mutex
        bool going = false;
    };
    void Prepare(const EntryBatch& batch, std::size_t from, std::size_t to, DefinitionSource& source, Slice& slice) const;
    void PrepareLines(const EntryBatch& batch, std::size_t from, std::size_t to, std::uint64_t number,
                      DefinitionSource& source, Slice& slice) const;
    // One entry; false when it is refused (the slice's error says why).
    bool PrepareEntry(const EntryBatch& batch, const EntryJob& job, DefinitionSource& source, Slice& slice) const;
    void Work(Round& round, std::size_t share);
    void Begin(int which);
    void Join(int which);
    bool Merge(int which);
    bool Write(std::string& text, std::size_t from, std::size_t to);
    std::string CannotWrite() const;

    platform::File* m_text;
    TextQueue* m_queue;
    std::string m_source;
    const char* m_unit;
    UnencodablePolicy m_policy;
    std::uint64_t m_maxTextBytes;
    SourceEncoding m_encoding = SourceEncoding::Utf8;
    std::vector<std::unique_ptr<DefinitionSource>> m_sources; // one a share of a round
    std::unique_ptr<Pool> m_pool; // started with the first round that is shared out
    EntryBatch m_batches[2]; // one filled while the other is worked on
    Round m_rounds[2];
    int m_filling = 0;
    bool m_failed = false;
    std::uint64_t m_lines = 0;
    std::uint64_t m_written = 0; // bytes of text
    std::string m_error;
    UnencodableLines m_unencodable; // by the source's numbers
    mutable std::mutex m_longLinesMutex;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_longLines; // text line, source number
};

// The message of a refusal that concerns the source as a whole.
std::string CannotImport(const std::string& sourcePath, const std::string& what);
