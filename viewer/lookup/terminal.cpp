/*
 * Makes text fit to send to a terminal, writing controls and stray bytes as \xHH and passing the
 * rest on as it came. EscapeControls walks the text once: it settles bytes below 0x80 itself and
 * asks SequenceLength about the others. A length of 0 escapes one byte and resumes at the next, so
 * a broken sequence never swallows good text after it.
 */
#include "viewer/lookup/terminal.h"

#include <cstdint>

namespace {

// The length of the valid UTF-8 sequence at text[at], or 0.
std::size_t SequenceLength(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t low = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        low = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    // The shift keeps the lead byte's payload bits: for length 3 the mask is 0x0F, so E2 82 AC
    // starts as 2 and grows to 0x20AC.
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms fall below low: E0 80 80 decodes to 0, under 0x800.
    if (code < low || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void AppendEscaped(std::string& out, unsigned int code)
{
    static const char HEX[] = "0123456789abcdef";
    out += "\\x";
    out += HEX[(code >> 4) & 0xF];
    out += HEX[code & 0xF];
}

} // namespace

std::string EscapeControls(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[at]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F)
                AppendEscaped(out, c);
            else
                out += static_cast<char>(c);
            ++at;
            continue;
        }
        const std::size_t length = SequenceLength(utf8, at);
        if (length == 0) {
            AppendEscaped(out, c);
            ++at;
        } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[at + 1]) < 0xA0) {
            AppendEscaped(out, static_cast<unsigned char>(utf8[at + 1])); // U+0080..U+009F
            at += 2;
        } else {
            out.append(utf8.substr(at, length));
            at += length;
        }
    }
    return out;
}
