/*
 * Imports a text list with one entry a line, the headword and the definition parted by a tab. The
 * file is opened anew for the lines: DetectEncoding may first read it to settle the encoding,
 * which the writer needs at its start, and the second pass goes from the first byte again. Parse
 * only cuts a line in two and leaves the escapes alone; Fetch resolves them later from the raw
 * text that the batch gives back.
 */
#include <algorithm>

#include "converter/import/linereader.h"
#include "converter/import/readers.h"
#include "converter/transcode.h"

namespace {

// The definition with its escapes resolved; other backslashes stay.
void Unescape(std::string_view in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept; the test also keeps
        // in[i + 1] within the text.
        if (in[i] != '\\' || i + 1 == in.size()) {
            out += in[i];
            continue;
        }
        switch (in[i + 1]) {
        case 'n': out += '\n'; ++i; break;
        case 't': out += '\t'; ++i; break;
        // The pair is consumed together, so two backslashes and an n give one backslash and an n,
        // not a backslash and a line break.
        case '\\': out += '\\'; ++i; break;
        // Only the backslash is written and i stays on it, so the character after it is copied on
        // the next turn as ordinary text.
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

// A first pass: the rule of every source text (a byte-order mark, else
// valid UTF-8 with non-ASCII bytes, else code page 949, but UTF-8 with
// damage for UTF-8), read until it is decided; a list with no byte that
// begins no UTF-8 character is read to its end. Or the encoding asked for.
bool DetectEncoding(const std::string& path, EncodingChoice choice, SourceEncoding& encoding, std::string& error)
{
    // A named encoding is taken without opening the file, so a missing file then shows only when
    // ReadTabList opens it.
    switch (choice) {
    case EncodingChoice::Cp949: encoding = SourceEncoding::Cp949; return true;
    case EncodingChoice::Utf8: encoding = SourceEncoding::Utf8; return true;
    case EncodingChoice::Utf16: error = CannotImport(path, "a UTF-16 list; save it as UTF-8"); return false;
    case EncodingChoice::Auto: break;
    }
    platform::File file;
    if (!file.OpenRegular(path)) {
        error = OpenFailure(path, file);
        return false;
    }
    file.SetReadBuffer(256 * 1024);
    EncodingDetector detector;
    char block[64 * 1024];
    // got starts as a full block to let the first read happen; after that a short read means the
    // end of the file.
    for (std::uint32_t got = sizeof block; got == sizeof block && !detector.Decided();) {
        got = file.Read(block, sizeof block);
        if (file.HasFailed()) {
            error = ReadFailure(file);
            return false;
        }
        detector.Feed(block, got);
    }
    switch (detector.Result()) {
    case TextEncoding::Utf8: encoding = SourceEncoding::Utf8; return true;
    case TextEncoding::Cp949: encoding = SourceEncoding::Cp949; return true;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: break;
    }
    error = CannotImport(path, "a UTF-16 list; save it as UTF-8");
    return false;
}

} // namespace

bool ReadTabList(const std::string& path, EncodingChoice choice, EntryWriter& writer, std::string& error)
{
    SourceEncoding encoding;
    if (!DetectEncoding(path, choice, encoding, error))
        return false;
    platform::File file;
    if (!file.OpenRegular(path)) {
        error = OpenFailure(path, file);
        return false;
    }
    class Lines : public DefinitionSource {
    public:
        explicit Lines(const std::string& path) : m_path(path) {}
        // The unnamed flag tells whether the line ended in an LF; it is ignored, so a last line
        // without one still makes an entry.
        bool Parse(std::string_view line, std::uint64_t number, bool, Parsed& parsed, std::string& error) override
        {
            if (number == 1 && line.starts_with("\xEF\xBB\xBF"))
                line.remove_prefix(3);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (line.empty()) {
                parsed.skip = true;
                return true;
            }
            const auto bad = [&](const char* what) {
                error = CannotImport(m_path, "line " + std::to_string(number) + ": " + what);
                recordFault = what;
                return false;
            };
            // The first tab divides the line and later ones belong to the definition: a, tab, b,
            // tab, c gives the headword a and keeps the second tab.
            const std::size_t tab = line.find('\t');
            if (tab == std::string_view::npos)
                return bad("no tab between the headword and the definition");
            parsed.headword = line.substr(0, tab);
            parsed.raw = line.substr(tab + 1);
            // One search covers both parts; the headword is searched again only after a hit, to
            // name the right one.
            if (HoldsZeroByte(line))
                return bad(HoldsZeroByte(parsed.headword) ? ZERO_IN_HEADWORD : ZERO_IN_DEFINITION);
            return true;
        }
        bool Fetch(const EntryBatch& batch, const EntryJob& job, std::string& definition, std::string&) override
        {
            Unescape(batch.Raw(job), definition);
            return true;
        }

    private:
        const std::string& m_path;
    };
    writer.Start(encoding, [&] { return std::make_unique<Lines>(path); });
    LineChunks chunks(file, MAX_ENTRY_BYTES);
    const bool written = WriteLinesOf(
        chunks, writer,
        [&](std::uint64_t line) {
            return CannotImport(path, "line " + std::to_string(line) + ": a line longer than " +
                                          std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
        },
        [&] { return ReadFailure(file); }, error);
    // UTF-8 by the rule, and damaged after all: the user may mean otherwise.
    if (!written && choice == EncodingChoice::Auto && encoding == SourceEncoding::Utf8 &&
        IsInvalidTextMessage(error, path, TextEncoding::Utf8))
        error += TAKE_AS_CP949_HINT;
    return written;
}
