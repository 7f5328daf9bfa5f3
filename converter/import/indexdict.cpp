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
        if (value >> 58)
            return false; // would not fit 64 bits
        value = value << 6 | static_cast<std::uint64_t>(d);
    }
    return true;
}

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
    const std::unique_ptr<DefinitionFile> dict = OpenDefinitionFile(files.dict, error);
    if (!dict)
        return false;
    // A line is a headword and two numbers: far below this.
    LineReader lines(index, 64 * 1024);
    std::string definition;
    std::string_view line;
    for (;;) {
        switch (lines.Next(line)) {
        case LineReader::Result::Line: break;
        case LineReader::Result::End: return true;
        case LineReader::Result::TooLong:
            error = CannotImport(files.index, "line " + std::to_string(lines.Number()) + ": too long for an index line");
            return false;
        case LineReader::Result::ReadFailed:
            error = "Cannot read - " + files.index + ": " + index.GetErrorText();
            return false;
        }
        const std::string where = "line " + std::to_string(lines.Number()) + ": ";
        if (!lines.EndsWithLf()) {
            error = CannotImport(files.index, where + "no line end: the file is truncated");
            return false;
        }
        if (line.empty())
            continue;
        // headword, offset, length, and (in some) the headword as written
        std::string_view fields[4];
        std::size_t count = 0;
        for (std::string_view rest = line; count < 4;) {
            const std::size_t tab = rest.find('\t');
            fields[count++] = rest.substr(0, tab);
            if (tab == std::string_view::npos)
                break;
            rest.remove_prefix(tab + 1);
        }
        std::uint64_t offset = 0, size = 0;
        if (count < 3 || !DecodeNumber(fields[1], offset) || !DecodeNumber(fields[2], size)) {
            error = CannotImport(files.index, where + "not a headword, an offset and a length");
            return false;
        }
        if (IsHeaderEntry(fields[0]))
            continue;
        if (size > MAX_ENTRY_BYTES) {
            error = CannotImport(files.index, where + "an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
            return false;
        }
        if (!dict->Read(offset, static_cast<std::uint32_t>(size), definition, error)) {
            error += " (" + files.index + " " + where.substr(0, where.size() - 2) + ")";
            return false;
        }
        const std::string_view headword = count == 4 && !fields[3].empty() ? fields[3] : fields[0];
        if (!writer.Add(headword, definition, SourceEncoding::Utf8, lines.Number())) {
            error = writer.Error();
            return false;
        }
    }
}
