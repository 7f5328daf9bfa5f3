#include "converter/import/entrywriter.h"

#include <algorithm>

#include "common/dictformat.h"
#include "converter/import/tocodepage.h"

namespace {

// Places named in a failure or in the warnings.
constexpr std::size_t LISTED_PLACES = 10;

// A line of a definition with nothing but whitespace would end the entry in
// the text; an ideographic space keeps the break and shows as one.
constexpr std::string_view KEPT_BLANK_LINE = "\xA1\xA1";

bool HasContent(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return !IsTextSpace(static_cast<std::uint8_t>(c)); });
}

} // namespace

std::string CannotImport(const std::string& sourcePath, const std::string& what)
{
    return "Cannot import - " + sourcePath + ": " + what;
}

EntryWriter::EntryWriter(platform::File& text, const std::string& sourcePath, const char* unit, ::Unencodable policy,
                         std::uint64_t maxTextBytes)
    : m_text(text), m_source(sourcePath), m_unit(unit), m_policy(policy), m_maxTextBytes(maxTextBytes)
{
}

bool EntryWriter::Refuse(std::uint64_t number, const std::string& what)
{
    m_error = CannotImport(m_source, std::string(m_unit) + " " + std::to_string(number) + ": " + what);
    return false;
}

void EntryWriter::Unencodable(std::uint64_t number)
{
    if (!m_unencodable.empty() && m_unencodable.back() == number)
        return;
    ++m_unencodableCount;
    if (m_unencodable.size() < LISTED_PLACES)
        m_unencodable.push_back(number);
}

bool EntryWriter::Encode(std::string_view in, SourceEncoding encoding, std::string& out, std::uint64_t number)
{
    if (encoding == SourceEncoding::Cp949) {
        out.assign(in);
        return true;
    }
    switch (Utf8ToCodePage949(in, out)) {
    case Transcoded::Done: return true;
    case Transcoded::Invalid: return Refuse(number, "not UTF-8 text");
    case Transcoded::Replaced: break;
    }
    Unencodable(number);
    return true;
}

bool EntryWriter::Add(std::string_view headword, std::string_view definition, SourceEncoding encoding,
                      std::uint64_t number)
{
    if (headword.find_first_of("\r\n") != std::string_view::npos)
        return Refuse(number, "the headword holds a line break");
    if (headword.size() + definition.size() > MAX_ENTRY_BYTES)
        return Refuse(number, "an entry larger than " + std::to_string(MAX_ENTRY_BYTES >> 20) + " MiB");
    if (!Encode(headword, encoding, m_headword, number) || !Encode(definition, encoding, m_definition, number))
        return false;
    if (!HasContent(m_headword))
        return Refuse(number, "an empty headword");
    // Under Fail the text goes on only to find the places to name.
    if (m_policy == ::Unencodable::Fail && m_unencodableCount > 0) {
        if (m_unencodable.size() >= LISTED_PLACES)
            return Finish();
        return true;
    }

    m_entry.assign(m_headword);
    m_entry += '\n';
    const std::uint64_t headLine = m_lines + 1;
    std::uint64_t lines = 1;
    // The definition's lines without a CR before their LF; blank lines at
    // either end dropped, those inside kept visible.
    std::string_view rest = m_definition;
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
            (m_entry += KEPT_BLANK_LINE) += '\n';
        (m_entry += line) += '\n';
        ++lines;
        any = true;
    }
    m_entry += '\n';
    ++lines;
    if (m_text.GetPosition() + m_entry.size() > m_maxTextBytes) {
        m_error = "Too large for a dictionary (4 GiB or more) - " + m_source;
        return false;
    }
    if (!m_text.Write(m_entry.data(), m_entry.size())) {
        m_error = "Cannot write - " + m_text.GetBytesPath() + ": " + m_text.GetErrorText();
        return false;
    }
    if (m_headword.size() + 1 > LONG_HEADWORD_BYTES)
        m_longLines.emplace_back(headLine, number);
    m_lines += lines;
    ++m_entries;
    return true;
}

bool EntryWriter::Finish()
{
    if (m_policy == ::Unencodable::Fail && m_unencodableCount > 0) {
        std::string places;
        for (const std::uint64_t number : m_unencodable)
            places += (places.empty() ? "" : ", ") + std::to_string(number);
        m_error = CannotImport(m_source, std::string("characters that code page 949 cannot hold, ") + m_unit +
                                             (m_unencodable.size() > 1 ? "s " : " ") + places +
                                             (m_unencodable.size() == LISTED_PLACES ? " and maybe more" : "") +
                                             " (--unencodable replace writes ? for them)");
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
    if (m_unencodableCount == 0)
        return {};
    std::string places;
    for (const std::uint64_t number : m_unencodable)
        places += (places.empty() ? "" : ", ") + std::to_string(number);
    if (m_unencodableCount > m_unencodable.size())
        places += " and " + std::to_string(m_unencodableCount - m_unencodable.size()) + " more";
    return "Warning - " + m_source + ": ? stands for characters that code page 949 cannot hold, " + m_unit +
           (m_unencodableCount > 1 ? "s " : " ") + places;
}

std::uint64_t EntryWriter::SourceNumberOfLine(std::uint64_t textLine) const
{
    const auto at = std::lower_bound(m_longLines.begin(), m_longLines.end(), std::make_pair(textLine, std::uint64_t{0}));
    return at != m_longLines.end() && at->first == textLine ? at->second : textLine;
}
