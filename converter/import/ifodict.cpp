/*
 * Imports a dictionary made of a settings file, an index and a definitions file, handing its
 * entries to an EntryWriter in batches. The settings are read first, because they give the index's
 * expected length, the width of its offsets and the layout of the definitions. The index is then
 * streamed in order, and a word goes into a batch with the place and size of its definition. The
 * definitions themselves are fetched and turned into text by the source objects that the writer
 * obtains from the factory given to Start. Errors found in the index wait for Drain, so that a
 * failure among earlier entries is reported first.
 */
#include <vector>

#include "converter/import/definitions.h"
#include "converter/import/readers.h"

namespace {

// The .ifo is a few lines of settings; more is no .ifo.
constexpr std::uint32_t MAX_IFO_BYTES = 1 << 20;
// Words are shorter than 256 bytes; a longer run without its end is damage.
constexpr std::size_t MAX_WORD_BYTES = 4096;

// The two flags tell a count that was given as 0 from one that was never given. Offsets are 32
// bits wide unless the settings say otherwise.
struct IfoSettings {
    std::string version;
    std::uint64_t wordCount = 0, idxFileSize = 0;
    bool hasWordCount = false, hasIdxFileSize = false;
    unsigned offsetBits = 32;
    std::string typeSequence; // empty: every field names its kind
};

bool ParseCount(const std::string& value, std::uint64_t& number)
{
    // Nineteen digits are at most 9999999999999999999, below the 64-bit limit of
    // 18446744073709551615, so stoull can neither overflow nor throw here. A sign, a space or an
    // empty value is refused, and number is then left untouched.
    if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos)
        return false;
    number = std::stoull(value);
    return true;
}

bool ReadIfo(const std::string& path, IfoSettings& settings, std::string& error)
{
    platform::File file;
    if (!file.OpenRegular(path)) {
        error = "Cannot open - " + path + ": " + file.GetErrorText();
        return false;
    }
    // One byte more than the limit is asked for, so that a file of exactly 1048576 bytes passes
    // and a longer one shows itself by the extra byte, without being read whole.
    std::string text(MAX_IFO_BYTES + 1, '\0');
    text.resize(file.Read(text.data(), MAX_IFO_BYTES + 1));
    if (file.HasFailed()) {
        error = "Cannot read - " + path + ": " + file.GetErrorText();
        return false;
    }
    if (text.size() > MAX_IFO_BYTES) {
        error = CannotImport(path, "too large for an .ifo file");
        return false;
    }
    // The first line is the format's signature; the settings below decide.
    std::size_t at = text.find('\n');
    // Here at is the newline before the line to be read, which is how the first line gets skipped.
    // A last line without a newline is still read: end is then npos, and so is at, which stops the
    // loop.
    while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = text.find('\n', at + 1);
        std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        // With CRLF line ends the value would otherwise keep the '\r', and "2.4.2" or a count
        // would be refused.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The split is at the first '=', so a value may hold more of them. Lines without one and
        // keys not known below are passed over; when a key is repeated, the later value replaces
        // the earlier.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        bool good = true;
        if (key == "version")
            settings.version = value;
        else if (key == "wordcount")
            good = settings.hasWordCount = ParseCount(value, settings.wordCount);
        else if (key == "idxfilesize")
            good = settings.hasIdxFileSize = ParseCount(value, settings.idxFileSize);
        else if (key == "idxoffsetbits") {
            good = value == "32" || value == "64";
            settings.offsetBits = value == "64" ? 64 : 32;
        } else if (key == "sametypesequence")
            settings.typeSequence = value;
        if (!good) {
            error = CannotImport(path, "a bad value of " + key + ": " + value);
            return false;
        }
    }
    if (settings.version != "2.4.2" && settings.version != "3.0.0") {
        error = CannotImport(path, settings.version.empty() ? std::string("no version")
                                                            : "version " + settings.version + " is not read (2.4.2 and 3.0.0 are)");
        return false;
    }
    if (!settings.hasWordCount || !settings.hasIdxFileSize) {
        error = CannotImport(path, settings.hasWordCount ? "no idxfilesize" : "no wordcount");
        return false;
    }
    return true;
}

bool IsPlainKind(char kind)
{
    return kind == 'm' || kind == 't' || kind == 'y' || kind == 'l' || kind == 'w';
}

bool IsMarkupKind(char kind)
{
    return kind == 'g' || kind == 'x' || kind == 'h' || kind == 'k';
}

// Needs four readable bytes at p. They are widened before the shift, since a first byte of 128 or
// more shifted by 24 would not fit a signed int. The bytes 0, 0, 1, 2 give 258.
std::uint32_t Be32(const unsigned char* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The text of one entry's fields: plain kinds as they stand, markup kinds
// as plain text, others (sounds, pictures, resource lists) left out. False
// when a field runs beyond the entry.
bool EntryText(std::string_view data, const std::string& sequence, std::string& text)
{
    text.clear();
    auto add = [&](char kind, std::string_view field) {
        // A kind that yields no text has already been stepped over by take, so the fields after it
        // are still found.
        if (!IsPlainKind(kind) && !IsMarkupKind(kind))
            return;
        // The newline goes between fields, not before the first text: an empty field at the start
        // leaves no blank line.
        if (!text.empty())
            text += '\n';
        if (IsMarkupKind(kind))
            text += MarkupToText(field);
        else
            text += field;
    };
    // A field: a string up to its zero byte (small kinds) or a size and the
    // bytes (capital kinds); with a fixed sequence the last field runs to
    // the end of the entry and the kinds are not stored.
    auto take = [&](char kind, bool last, std::string_view& field) {
        const bool sized = kind >= 'A' && kind <= 'Z';
        if (last) {
            field = data;
            data = {};
            return true;
        }
        if (!sized) {
            // A string without its zero byte is no error: the rest of the entry becomes the field
            // and data is left empty, which ends the loop over stored kinds.
            const std::size_t zero = data.find('\0');
            field = data.substr(0, zero);
            data = zero == std::string_view::npos ? std::string_view() : data.substr(zero + 1);
            return true;
        }
        if (data.size() < 4)
            return false;
        const std::uint32_t size = Be32(reinterpret_cast<const unsigned char*>(data.data()));
        // The four size bytes are known to be there, so the subtraction cannot wrap. With 7 bytes
        // left and a size of 3 the field just fits (3 is not above 7 - 4); a size of 4 is refused.
        if (size > data.size() - 4)
            return false;
        field = data.substr(4, size);
        data.remove_prefix(4 + size);
        return true;
    };
    std::string_view field;
    if (!sequence.empty()) {
        // With the sequence "tm" and the bytes "abc", zero, "def", the first field ends at the
        // zero and the last takes the rest, giving "abc", a newline and "def". An empty entry
        // gives empty fields and succeeds.
        for (std::size_t i = 0; i < sequence.size(); ++i) {
            if (!take(sequence[i], i + 1 == sequence.size(), field))
                return false;
            add(sequence[i], field);
        }
        return true;
    }
    // Without a sequence a kind byte stands before its field, and no field is treated as the last,
    // so a sized one must carry its size even at the end of the entry.
    while (!data.empty()) {
        const char kind = data.front();
        data.remove_prefix(1);
        if (!take(kind, false, field))
            return false;
        add(kind, field);
    }
    return true;
}

// The .idx read from start to end: words ending with a zero byte, each
// followed by its offset and size, big-endian.
class IdxReader {
public:
    // The file is borrowed: it must be open and outlive the reader, and its position belongs to
    // the reader meanwhile.
    explicit IdxReader(platform::File& file) : m_file(file) {}

    enum class Result { Entry, End, Truncated, WordTooLong, ReadFailed };
    Result Next(unsigned offsetBytes, std::string_view& word, std::uint64_t& offset, std::uint32_t& size)
    {
        // End is returned only when no byte is left where an entry would begin; running out later,
        // inside an entry, is Truncated. A failed read also stops the filling, so m_failed is
        // asked first to keep it from passing for either.
        if (!Have(1))
            return m_failed ? Result::ReadFailed : Result::End;
        const std::size_t zero = FindZero();
        if (zero == std::string::npos)
            return m_failed ? Result::ReadFailed : m_buffer.size() - m_at > MAX_WORD_BYTES ? Result::WordTooLong : Result::Truncated;
        const std::size_t wordLength = zero - m_at;
        // The word "ab" with 4-byte offsets needs 2 + 1 + 4 + 4 = 11 bytes, with 8-byte offsets
        // 15. The length was taken relative to m_at because this call may shift the buffer and
        // make zero stale.
        if (!Have(wordLength + 1 + offsetBytes + 4))
            return m_failed ? Result::ReadFailed : Result::Truncated;
        // Pointer and view are taken after the last Have, which may move the bytes. The word stays
        // valid only until Next is called again.
        const auto* p = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_at);
        word = std::string_view(m_buffer).substr(m_at, wordLength);
        p += wordLength + 1;
        // An 8-byte offset is two big-endian halves, the high one first: halves of 1 and 2 give
        // 4294967298.
        offset = offsetBytes == 8 ? std::uint64_t{Be32(p)} << 32 | Be32(p + 4) : Be32(p);
        size = Be32(p + offsetBytes);
        m_at += wordLength + 1 + offsetBytes + 4;
        return Result::Entry;
    }

private:
    // At least n bytes from m_at in the buffer, unless the file ends first.
    bool Have(std::size_t n)
    {
        // Consumed bytes are dropped before more are read, so the buffer does not grow with the
        // file. This sets m_at to 0 and may reallocate, so earlier positions and pointers into the
        // buffer no longer hold. A short read is taken as the end of the file.
        while (m_buffer.size() - m_at < n && !m_eof) {
            m_buffer.erase(0, m_at);
            m_at = 0;
            const std::size_t had = m_buffer.size();
            m_buffer.resize(had + BLOCK);
            const std::uint32_t got = m_file.Read(m_buffer.data() + had, BLOCK);
            m_buffer.resize(had + got);
            m_failed = m_file.HasFailed();
            m_eof = got < BLOCK || m_failed;
        }
        return m_buffer.size() - m_at >= n;
    }
    std::size_t FindZero()
    {
        for (;;) {
            const std::size_t zero = m_buffer.find('\0', m_at);
            if (zero != std::string::npos)
                return zero;
            if (m_eof || m_buffer.size() - m_at > MAX_WORD_BYTES)
                return std::string::npos;
            // Asking for one byte more than is held forces a read. The search then starts again
            // from m_at, as the bytes may have moved.
            Have(m_buffer.size() - m_at + 1);
        }
    }

    static constexpr std::uint32_t BLOCK = 256 * 1024;
    platform::File& m_file;
    std::string m_buffer;
    // Start of the bytes not yet consumed; it never passes the buffer's end, which keeps the
    // unsigned differences above from wrapping.
    std::size_t m_at = 0;
    bool m_eof = false, m_failed = false;
};

} // namespace

bool ReadIfoDict(const IfoFiles& files, EntryWriter& writer, std::string& error)
{
    IfoSettings settings;
    if (!ReadIfo(files.ifo, settings, error))
        return false;
    platform::File idx;
    if (!idx.OpenRegular(files.idx)) {
        error = "Cannot open - " + files.idx + ": " + idx.GetErrorText();
        return false;
    }
    // Compared before the writer starts, so an index that does not belong to these settings is
    // refused before any entry is handed on.
    const std::uint64_t idxLength = idx.GetLength();
    if (idxLength != settings.idxFileSize) {
        error = CannotImport(files.idx, std::to_string(idxLength) + " bytes where " + files.ifo + " says " +
                                            std::to_string(settings.idxFileSize) + ": truncated, or not its index");
        return false;
    }
    const std::shared_ptr<DefinitionFile> dict = OpenDefinitionFile(files.dict, error);
    if (!dict)
        return false;

    // The opened definitions are shared between readers, while the cursor and the buffer belong to
    // one reader.
    class Reader : public DefinitionSource {
    public:
        Reader(const std::shared_ptr<DefinitionFile>& dict, const IfoFiles& files, const std::string& sequence)
            : m_dict(dict), m_cursor(dict->NewCursor()), m_files(files), m_sequence(sequence)
        {
        }
        bool Fetch(const EntryBatch& batch, const EntryJob& job, std::string& definition, std::string& error) override
        {
            if (!m_dict->Read(job.offset, job.size, m_data, error, *m_cursor)) {
                error += " (" + m_files.idx + " entry " + std::to_string(job.number) + ")";
                // A definition beyond the file is marked as a fault of this record; another read
                // failure sets no such mark here.
                if (m_cursor->beyondEnd)
                    recordFault = DEFINITION_BEYOND_END;
                return false;
            }
            const bool fetched = FetchFrom(batch, m_data, job, definition, error);
            // Only after FetchFrom, whose raw argument is a view of this buffer.
            ReleaseIfLarge(m_data);
            return fetched;
        }
        bool HasRaw() const override { return true; }
        // Gives the stored bytes without taking the fields apart, which is left to FetchFrom. The
        // reason of a failure is dropped; the caller gets just false.
        bool ReadRaw(std::uint64_t offset, std::uint32_t size, std::string& out) override
        {
            std::string unused;
            return m_dict->Read(offset, size, out, unused, *m_cursor);
        }
        bool FetchFrom(const EntryBatch&, std::string_view raw, const EntryJob& job, std::string& definition,
                       std::string& error) override
        {
            if (!EntryText(raw, m_sequence, definition)) {
                error = CannotImport(m_files.dict, "the fields of " + m_files.idx + " entry " +
                                                       std::to_string(job.number) + " run beyond its size");
                recordFault = "its fields run beyond its size";
                return false;
            }
            // The zero bytes that end fields are gone; one inside a field is
            // no text.
            if (!HoldsZeroByte(definition))
                return true;
            error = CannotImport(m_files.dict, m_files.idx + " entry " + std::to_string(job.number) + ": " +
                                                   ZERO_IN_DEFINITION);
            recordFault = ZERO_IN_DEFINITION;
            return false;
        }

    private:
        std::shared_ptr<DefinitionFile> m_dict;
        std::unique_ptr<DefinitionFile::Cursor> m_cursor;
        // The writer's threads may outlive this function when it throws.
        const IfoFiles m_files;
        const std::string m_sequence;
        std::string m_data;
    };
    writer.Start(SourceEncoding::Utf8, [&] { return std::make_unique<Reader>(dict, files, settings.typeSequence); });

    IdxReader reader(idx);
    const unsigned offsetBytes = settings.offsetBits / 8;
    EntryBatch* batch = &writer.Batch();
    // A refusal of the source comes after those of the entries before it.
    auto fail = [&](const std::string& message) {
        // When Drain fails, an entry before this point was at fault, and its error replaces the
        // message.
        error = writer.Drain() ? message : writer.Error();
        return false;
    };
    // Counts the index's entries from 1, including those left out for their size, so that numbers
    // in messages and the final comparison match the source.
    std::uint64_t number = 0;
    for (;;) {
        std::string_view word;
        std::uint64_t offset = 0;
        std::uint32_t size = 0;
        const IdxReader::Result result = reader.Next(offsetBytes, word, offset, size);
        if (result == IdxReader::Result::End)
            break;
        const std::string where = "entry " + std::to_string(number + 1) + ": ";
        switch (result) {
        case IdxReader::Result::Entry: break;
        case IdxReader::Result::End: break;
        case IdxReader::Result::Truncated: return fail(CannotImport(files.idx, where + "cut off: the file is truncated"));
        case IdxReader::Result::WordTooLong: return fail(CannotImport(files.idx, where + "a word without its end"));
        case IdxReader::Result::ReadFailed: return fail("Cannot read - " + files.idx + ": " + idx.GetErrorText());
        }
        ++number;
        if (number > settings.wordCount)
            return fail(CannotImport(files.idx, "more entries than the " + std::to_string(settings.wordCount) + " " +
                                                    files.ifo + " says"));
        // Tested before the entry joins a batch, so no definition of such a size is asked for. If
        // the writer agrees to skip the record the loop goes on; otherwise the import is refused.
        if (size > MAX_ENTRY_BYTES) {
            if (writer.SkipRecord(number, ENTRY_TOO_LARGE))
                continue;
            return fail(CannotImport(files.idx, where + "an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB"));
        }
        batch->AddAt(number, word, offset, size);
        if (batch->Full()) {
            if (!writer.Submit()) {
                error = writer.Error();
                return false;
            }
            // After a Submit the old pointer is not used again; the next batch is fetched from the
            // writer.
            batch = &writer.Batch();
        }
    }
    // The last batch may be only partly filled and has not been submitted in the loop. Draining
    // before the count is compared also lets an entry's own error come before a wrong count.
    if (!writer.Drain()) {
        error = writer.Error();
        return false;
    }
    // Only too few entries can get here, since one too many was refused in the loop: with a count
    // of 10, an eleventh entry stops there and a total of 9 stops here.
    if (number != settings.wordCount) {
        error = CannotImport(files.idx, std::to_string(number) + " entries where " + files.ifo + " says " +
                                            std::to_string(settings.wordCount));
        return false;
    }
    return true;
}
