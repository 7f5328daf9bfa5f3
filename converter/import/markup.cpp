/*
 * Turns markup into plain text in one pass from left to right. MarkupToText drops each tag,
 * putting a line feed where BreaksLine asks for one, and has Reference decode what stands between
 * '&' and ';', with AppendUtf8 writing the numeric ones. Decoded text is not looked at again, so
 * "&amp;lt;" comes out as "&lt;".
 */
#include <algorithm>
#include <cctype>
#include <string>

#include "converter/import/readers.h"

namespace {

// Tags that begin a new line: a line break, and the opening tags of blocks
// (their closing tags would break the line once more).
bool BreaksLine(std::string_view tag)
{
    std::string name;
    const bool closing = !tag.empty() && tag.front() == '/';
    // The bool serves as an offset of 0 or 1, past the slash. The name ends at the first character
    // that is no letter or digit, so "br/" and "P class=x" give "br" and "p".
    for (const char c : tag.substr(closing)) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            break;
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (name == "br")
        return true;
    return !closing && (name == "p" || name == "div" || name == "li" || name == "hr" ||
           (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'));
}

// Takes a value Reference has already checked. U+AC00, for one, gives EA B0 80: the top four bits,
// then six and six.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The character a reference stands for, or false for one we do not know
// (it then stays as written).
bool Reference(std::string_view name, std::string& out)
{
    static constexpr std::pair<std::string_view, std::string_view> NAMED[] = {
        {"lt", "<"}, {"gt", ">"}, {"amp", "&"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", " "},
    };
    for (const auto& [known, text] : NAMED)
        if (name == known) {
            out += text;
            return true;
        }
    if (name.size() < 2 || name[0] != '#')
        return false;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    // Eight digits at most keep cp within 32 bits, even for FFFFFFFF.
    if (digits.empty() || digits.size() > 8)
        return false;
    char32_t cp = 0;
    for (const char c : digits) {
        const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : hex && std::isxdigit(static_cast<unsigned char>(c)) ? std::tolower(c) - 'a' + 10
                                                                            : -1;
        if (d < 0)
            return false;
        cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    // No zero byte, no surrogate halves, nothing beyond the code space.
    if (cp == 0 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF)
        return false;
    AppendUtf8(out, cp);
    return true;
}

} // namespace

std::string MarkupToText(std::string_view markup)
{
    std::string out;
    // No tag or reference yields more bytes than it takes up, so this room is enough.
    out.reserve(markup.size());
    for (std::size_t i = 0; i < markup.size();) {
        const char c = markup[i];
        if (c == '<') {
            const std::size_t end = markup.find('>', i + 1);
            // With no '>' left, the rest is copied as written, references in it included.
            if (end == std::string_view::npos) {
                out.append(markup.substr(i));
                break;
            }
            if (BreaksLine(markup.substr(i + 1, end - i - 1)))
                out += '\n';
            i = end + 1;
        } else if (c == '&') {
            const std::size_t end = markup.find(';', i + 1);
            // The longest numeric form, "#x" and eight digits, has its ';' 11 places after the
            // '&', within the bound. On refusal Reference has added nothing, so only the '&' is
            // copied and the pass goes on right behind it.
            if (end != std::string_view::npos && end - i <= 12 && Reference(markup.substr(i + 1, end - i - 1), out)) {
                i = end + 1;
            } else {
                out += c;
                ++i;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}
