#include <algorithm>

#include "converter/import/linereader.h"
#include "converter/import/readers.h"

namespace {

// The definition with its escapes resolved; other backslashes stay.
void Unescape(std::string_view in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        switch (in[i + 1]) {
        case 'n': out += '\n'; ++i; break;
        case 't': out += '\t'; ++i; break;
        case '\\': out += '\\'; ++i; break;
        default: out += '\\'; break;
        }
    }
}

std::string ReadFailure(const platform::File& file)
{
    return "Cannot read - " + file.GetPath() + ": " + file.GetErrorText();
}

std::string OpenFailure(const std::string& path, const platform::File& file)
{
    return "Cannot open - " + path + ": " + file.GetErrorText();
}

// A first pass: UTF-8 when a byte-order mark says so, or when every line is
// UTF-8 and some byte is not ASCII; code page 949 otherwise.
bool DetectEncoding(const std::string& path, SourceEncoding& encoding, std::string& error)
{
    platform::File file;
    if (!file.OpenRegular(path)) {
        error = OpenFailure(path, file);
        return false;
    }
    char mark[3] = {};
    const std::uint32_t got = file.Read(mark, sizeof mark);
    if (got >= 2 && ((mark[0] == '\xFF' && mark[1] == '\xFE') || (mark[0] == '\xFE' && mark[1] == '\xFF'))) {
        error = CannotImport(path, "a UTF-16 list; save it as UTF-8");
        return false;
    }
    if (got == 3 && std::string_view(mark, 3) == "\xEF\xBB\xBF") {
        encoding = SourceEncoding::Utf8;
        return true;
    }
    file.Seek(0);
    LineReader lines(file, MAX_ENTRY_BYTES);
    bool nonAscii = false;
    std::string_view line;
    for (;;) {
        switch (lines.Next(line)) {
        case LineReader::Result::Line:
            if (!IsUtf8(line)) {
                encoding = SourceEncoding::Cp949;
                return true;
            }
            nonAscii = nonAscii || std::any_of(line.begin(), line.end(), [](char c) { return c & 0x80; });
            continue;
        case LineReader::Result::TooLong:
            error = CannotImport(path, "line " + std::to_string(lines.Number()) + ": a line longer than " +
                                           std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
            return false;
        case LineReader::Result::ReadFailed:
            error = ReadFailure(file);
            return false;
        case LineReader::Result::End:
            break;
        }
        break;
    }
    encoding = nonAscii ? SourceEncoding::Utf8 : SourceEncoding::Cp949;
    return true;
}

} // namespace

bool ReadTabList(const std::string& path, EntryWriter& writer, std::string& error)
{
    SourceEncoding encoding;
    if (!DetectEncoding(path, encoding, error))
        return false;
    platform::File file;
    if (!file.OpenRegular(path)) {
        error = OpenFailure(path, file);
        return false;
    }
    class Unescaper : public DefinitionSource {
    public:
        bool Fetch(const EntryBatch& batch, const EntryJob& job, std::string& definition, std::string&) override
        {
            Unescape(batch.Raw(job), definition);
            return true;
        }
    };
    writer.Start(encoding, [] { return std::make_unique<Unescaper>(); });
    LineReader lines(file, MAX_ENTRY_BYTES);
    EntryBatch* batch = &writer.Batch();
    // A refusal of the source comes after those of the entries before it.
    auto fail = [&](const std::string& message) {
        error = writer.Drain() ? message : writer.Error();
        return false;
    };
    std::string_view line;
    for (;;) {
        switch (lines.Next(line)) {
        case LineReader::Result::Line: break;
        case LineReader::Result::End:
            if (!writer.Drain()) {
                error = writer.Error();
                return false;
            }
            return true;
        case LineReader::Result::TooLong:
            return fail(CannotImport(path, "line " + std::to_string(lines.Number()) + ": a line longer than " +
                                               std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB"));
        case LineReader::Result::ReadFailed: return fail(ReadFailure(file));
        }
        if (lines.Number() == 1 && line.starts_with("\xEF\xBB\xBF"))
            line.remove_prefix(3);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return fail(CannotImport(path, "line " + std::to_string(lines.Number()) +
                                               ": no tab between the headword and the definition"));
        batch->Add(lines.Number(), line.substr(0, tab), line.substr(tab + 1));
        if (batch->Full()) {
            if (!writer.Submit()) {
                error = writer.Error();
                return false;
            }
            batch = &writer.Batch();
        }
    }
}

bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF; // the second byte's range
        if (*p >= 0xC2 && *p <= 0xDF) len = 2;
        else if (*p == 0xE0) { len = 3; lo = 0xA0; }
        else if (*p == 0xED) { len = 3; hi = 0x9F; } // no surrogates
        else if (*p >= 0xE1 && *p <= 0xEF) len = 3;
        else if (*p == 0xF0) { len = 4; lo = 0x90; }
        else if (*p == 0xF4) { len = 4; hi = 0x8F; }
        else if (*p >= 0xF1 && *p <= 0xF3) len = 4;
        else return false;
        if (static_cast<std::size_t>(end - p) < len || p[1] < lo || p[1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if ((p[k] & 0xC0) != 0x80)
                return false;
        p += len;
    }
    return true;
}
