/*
 * Reads a tab-separated index of headwords, offsets and lengths and makes an entry of each usable
 * line, with the text taken from a second file. Parse only cuts up a line and notes the byte
 * range, so the definition file is not read until an entry is fetched. The text then comes through
 * Fetch, or through ReadRaw and FetchFrom, and both ways end in Checked and give the same result.
 * The Readers share the one open definition file, but each reads it through a cursor of its own.
 */
#include "converter/import/definitions.h"
#include "converter/import/linereader.h"
#include "converter/import/readers.h"

namespace {

// Numbers of the index: base 64, the most significant digit first.
bool DecodeNumber(std::string_view digits, std::uint64_t& value)
{
    if (digits.empty())
        return false;
    value = 0;
    for (const char c : digits) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else return false;
        // The top six bits must be clear before the shift pushes them out. Eleven digits can still
        // fit: a leading P (15) followed by ten slashes is the largest 64-bit value, while a
        // leading Q (16) leaves bit 58 set before the last digit and is refused.
        if (value >> 58)
            return false; // would not fit 64 bits
        value = value << 6 | static_cast<std::uint64_t>(d);
    }
    return true;
}

// A line is a headword and two numbers: far below this.
constexpr std::size_t MAX_INDEX_LINE = 64 * 1024;

// The entries that describe the dictionary itself.
bool IsHeaderEntry(std::string_view headword)
{
    return headword.starts_with("00-database-") || headword.starts_with("00database");
}

} // namespace

bool ReadIndexDict(const IndexFiles& files, EntryWriter& writer, std::string& error)
{
    platform::File index;
    if (!index.OpenRegular(files.index)) {
        error = "Cannot open - " + files.index + ": " + index.GetErrorText();
        return false;
    }
    const std::shared_ptr<DefinitionFile> dict = OpenDefinitionFile(files.dict, error);
    if (!dict)
        return false;
    class Reader : public DefinitionSource {
    public:
        Reader(const std::shared_ptr<DefinitionFile>& dict, const std::string& index)
            : m_dict(dict), m_cursor(dict->NewCursor()), m_index(index)
        {
        }
        bool Parse(std::string_view line, std::uint64_t number, bool endsWithLf, Parsed& parsed,
                   std::string& error) override
        {
            const auto refuse = [&](const std::string& what) {
                error = CannotImport(m_index, "line " + std::to_string(number) + ": " + what);
                return false;
            };
            // A line that makes no entry, though the index goes on.
            const auto bad = [&](const char* what) {
                recordFault = what;
                return refuse(what);
            };
            // Tested before anything else, since a number cut short still decodes: a length BAA
            // (4096) that lost its last digit would pass as BA (64) and give a clipped definition.
            if (!endsWithLf)
                return refuse("no line end: the file is truncated");
            // Left on, the CR would be part of the last field, where DecodeNumber refuses it, and
            // a blank CRLF line would not count as empty.
            if (line.ends_with('\r'))
                line.remove_suffix(1); // a CRLF line, as an LF one
            if (line.size() > MAX_INDEX_LINE)
                return refuse("too long for an index line");
            parsed.skip = line.empty();
            if (parsed.skip)
                return true;
            // headword, offset, length, and (in some) the headword as written
            std::string_view fields[4];
            std::size_t count = 0;
            for (std::string_view rest = line; count < 4;) {
                const std::size_t tab = rest.find('\t');
                // Without a further tab, substr takes the whole rest. The loop stops at four
                // fields, so text after a fourth tab is ignored.
                fields[count++] = rest.substr(0, tab);
                if (tab == std::string_view::npos)
                    break;
                rest.remove_prefix(tab + 1);
            }
            std::uint64_t size = 0;
            if (count < 3 || !DecodeNumber(fields[1], parsed.offset) || !DecodeNumber(fields[2], size))
                return bad("not a headword, an offset and a length");
            // Comes after the numbers are decoded but before the size limit: such an entry needs
            // valid numbers, yet may be of any length.
            parsed.skip = IsHeaderEntry(fields[0]);
            if (parsed.skip)
                return true;
            // Compared while still 64 bits wide; a length of 4294967297 would turn into 1 in the
            // cast below.
            if (size > MAX_ENTRY_BYTES) {
                recordFault = ENTRY_TOO_LARGE;
                return refuse("an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
            }
            parsed.size = static_cast<std::uint32_t>(size);
            parsed.headword = count == 4 && !fields[3].empty() ? fields[3] : fields[0];
            if (HoldsZeroByte(parsed.headword))
                return bad(ZERO_IN_HEADWORD);
            return true;
        }
        bool Fetch(const EntryBatch& batch, const EntryJob& job, std::string& definition, std::string& error) override
        {
            if (!m_dict->Read(job.offset, job.size, definition, error, *m_cursor)) {
                error += " (" + m_index + " line " + std::to_string(job.number) + ")";
                // A range past the end is the fault of this one record; for another read failure
                // recordFault is left as it was.
                if (m_cursor->beyondEnd)
                    recordFault = DEFINITION_BEYOND_END;
                return false;
            }
            return Checked(batch, definition, job, error);
        }
        bool HasRaw() const override { return true; }
        bool ReadRaw(std::uint64_t offset, std::uint32_t size, std::string& out) override
        {
            std::string unused;
            return m_dict->Read(offset, size, out, unused, *m_cursor);
        }
        bool FetchFrom(const EntryBatch& batch, std::string_view raw, const EntryJob& job, std::string& definition,
                       std::string& error) override
        {
            // A copy, because Checked may rewrite the text in place.
            definition.assign(raw);
            return Checked(batch, definition, job, error);
        }

    private:
        bool Checked(const EntryBatch& batch, std::string& definition, const EntryJob& job, std::string& error)
        {
            if (HoldsZeroByte(definition)) {
                error = CannotImport(m_index, "line " + std::to_string(job.number) + ": " + ZERO_IN_DEFINITION);
                recordFault = ZERO_IN_DEFINITION;
                return false;
            }
            TidyDictdDefinition(batch.Headword(job), definition);
            return true;
        }

        std::shared_ptr<DefinitionFile> m_dict;
        std::unique_ptr<DefinitionFile::Cursor> m_cursor;
        const std::string m_index; // the writer's threads may outlive this function
    };
    writer.Start(SourceEncoding::Utf8, [&] { return std::make_unique<Reader>(dict, files.index); });

    LineChunks chunks(index, MAX_INDEX_LINE);
    return WriteLinesOf(
        chunks, writer,
        [&](std::uint64_t line) {
            return CannotImport(files.index, "line " + std::to_string(line) + ": too long for an index line");
        },
        [&] { return "Cannot read - " + files.index + ": " + index.GetErrorText(); }, error);
}
