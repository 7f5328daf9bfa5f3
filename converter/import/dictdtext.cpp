// Dictionary-server definitions begin with their headword and are broken
// into lines at a width of the source's: as the viewer wraps a definition
// to its own width, both are undone here.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "converter/import/readers.h"

namespace {

struct Line {
    std::string_view text;  // without the line end and the spaces after it
    std::size_t indent = 0;
    std::size_t length = 0; // in characters, with the indentation
};

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t Characters(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuationByte(c); }));
}

// The line that begins at start, and where the next one begins (npos
// after the last).
Line LineAt(std::string_view definition, std::size_t start, std::size_t& next)
{
    const std::size_t lf = definition.find('\n', start);
    next = lf == std::string_view::npos ? std::string_view::npos : lf + 1;
    std::string_view text = definition.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    Line line;
    line.text = text;
    line.indent = std::min(text.find_first_not_of(" \t"), text.size());
    line.length = Characters(text);
    return line;
}

bool IsBlank(const Line& line)
{
    return line.indent == line.text.size();
}

// 1. 12) (a) (iv) [2] - * • #: the line begins an item of its own.
bool BeginsWithListMarker(std::string_view text)
{
    if (text.starts_with("\xE2\x80\xA2")) // •
        return true;
    if (!text.empty() && (text[0] == '-' || text[0] == '*' || text[0] == '#'))
        return text.size() == 1 || text[1] == ' ';
    const auto isAlnum = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    if (!text.empty() && (text[0] == '(' || text[0] == '[')) {
        const char close = text[0] == '(' ? ')' : ']';
        const std::size_t end = text.find(close);
        return end != std::string_view::npos && end > 1 && end <= 4 &&
               std::all_of(text.begin() + 1, text.begin() + static_cast<std::ptrdiff_t>(end), isAlnum);
    }
    std::size_t digits = 0;
    while (digits < text.size() && digits < 4 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    return digits > 0 && digits < text.size() && (text[digits] == '.' || text[digits] == ')') &&
           (digits + 1 == text.size() || text[digits + 1] == ' ');
}

// Spaces in a run inside a line set things in columns (a table, a
// diagram): no wrapping made them. A run before a closing attribution
// ("...her.        --Shak.") is only the quotation's way of ending.
bool IsLaidOut(std::string_view words)
{
    for (std::size_t run = words.find("   "); run != std::string_view::npos; run = words.find("   ", run)) {
        const std::size_t after = words.find_first_not_of(' ', run);
        if (after == std::string_view::npos)
            return false;
        if (!words.substr(after).starts_with("--"))
            return true;
        run = after;
    }
    return false;
}

std::size_t FirstWordCharacters(const Line& line)
{
    const std::string_view text = line.text.substr(line.indent);
    return Characters(text.substr(0, text.find_first_of(" \t")));
}

// The small letter of the capitals of the Latin, Greek and Cyrillic blocks
// that dictionaries use; other characters as they are.
char32_t Lower(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177))
        return c | 1;
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? c + 1 : c;
    return c;
}

// Punctuation and symbols of ASCII, Latin-1 and General Punctuation, which
// dictionaries leave out of their index words.
bool IsPunctuation(char32_t c)
{
    return (c < 0x80 && !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) ||
           (c >= 0xA1 && c <= 0xBF) || c == 0xD7 || c == 0xF7 || (c >= 0x2010 && c <= 0x205E);
}

bool IsSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == 0xA0 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x3000;
}

// The letters and digits of a text, small, its words one space apart: the
// headword as the source's index holds it (which drops punctuation and
// lowers capitals) and as its definition writes it compare so. Made up to
// a little more than most bytes.
std::string Key(std::string_view text, std::size_t most = std::string::npos)
{
    std::string key;
    bool space = false;
    for (std::size_t i = 0; i < text.size() && key.size() <= most;) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        const std::string_view bytes = text.substr(i, length);
        i += length;
        if (IsSpace(c)) {
            space = !key.empty();
            continue;
        }
        if (IsPunctuation(c))
            continue;
        if (space)
            key += ' ';
        space = false;
        c = Lower(c);
        if (c < 0x80)
            key += static_cast<char>(c);
        else if (c < 0x800 && length == 2)
            key += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        else
            key += bytes;
    }
    return key;
}

// Where the definition begins once the lines at its start (up to a blank
// one) that only repeat the headword are left out, perhaps broken over a
// few lines as a long one is; from, when they are none.
std::size_t AfterRepeatedHeadword(std::string_view definition, std::size_t from, std::string_view headword)
{
    const std::string wanted = Key(headword);
    if (wanted.empty())
        return from;
    std::string key;
    std::size_t at = from;
    for (int lines = 0; lines < 4 && at != std::string_view::npos; ++lines) {
        std::size_t next = 0;
        const Line line = LineAt(definition, at, next);
        if (IsBlank(line))
            return from;
        const std::string part = Key(line.text, wanted.size());
        key += (key.empty() || part.empty() ? "" : " ") + part;
        if (key == wanted)
            return next == std::string_view::npos ? definition.size() : next;
        if (!wanted.starts_with(key))
            return from;
        at = next;
    }
    return from;
}

// Whether a line begins with the headword, as a word of its own: the head
// line of many sources (the headword, its pronunciation, its part of
// speech), which the lines after it continue only when indented under it.
bool BeginsWithHeadword(std::string_view text, std::string_view headword)
{
    const std::string wanted = Key(headword);
    if (wanted.empty())
        return false;
    const std::string key = Key(text, wanted.size() + 1);
    return key.starts_with(wanted) && (key.size() == wanted.size() || key[wanted.size()] == ' ');
}

// A definition none of whose lines is this long was not broken at a width.
constexpr std::size_t LEAST_WRAPPED_WIDTH = 60;
// The first line of a paragraph or item may stand out of the lines that
// continue it (a hanging indent) by this much at most; a line further in or
// out is something else (an attribution set to the right).
constexpr std::size_t MOST_INDENT_CHANGE = 8;

} // namespace

void TidyDictdDefinition(std::string_view headword, std::string& definition)
{
    // Nothing is held line by line: a definition of many short lines takes
    // no more memory than its bytes. The tidy text, never longer, is
    // written over it as it is read.
    std::size_t first = 0, next = 0;
    while (first < definition.size() && IsBlank(LineAt(definition, first, next)) && next != std::string_view::npos)
        first = next;
    first = AfterRepeatedHeadword(definition, first, headword);

    std::size_t width = 0;
    for (std::size_t at = first;; at = next) {
        width = std::max(width, LineAt(definition, at, next).length);
        if (next == std::string_view::npos)
            break;
    }
    const bool wrapped = width >= LEAST_WRAPPED_WIDTH;

    // The line before as the source has it, whether it began a block (a
    // paragraph, an item, or lines indented otherwise than those before:
    // its next line may be indented otherwise), and whether it is laid out
    // in columns.
    bool any = false, beforeBlank = true, beforeBegins = true, beforeLaidOut = false;
    bool beforeIsHead = false; // the line before is the first, and begins with the headword
    std::size_t beforeLength = 0, beforeIndent = 0;
    std::size_t written = 0;
    for (std::size_t at = first;; at = next) {
        const Line line = LineAt(definition, at, next);
        const std::string_view words = line.text.substr(line.indent);
        const bool item = BeginsWithListMarker(words);
        const bool laidOut = IsLaidOut(words);
        // Broken there by the source: its first word would have gone on
        // the line before within the width, and that line is long enough
        // to have been filled (a short one and a word as long as the width
        // are no wrapped paragraph).
        const bool joined =
            wrapped && any && !beforeBlank && !IsBlank(line) && !item && !laidOut && !beforeLaidOut &&
            beforeLength * 2 > width && beforeLength + 1 + FirstWordCharacters(line) > width &&
            (line.indent == beforeIndent || beforeBegins) && (!beforeIsHead || line.indent > beforeIndent) &&
            std::max(line.indent, beforeIndent) - std::min(line.indent, beforeIndent) <= MOST_INDENT_CHANGE;
        // Behind what is read: the bytes moved are this line's own, which
        // are not looked at again.
        const std::string_view kept = joined ? words : line.text;
        if (joined || any)
            definition[written++] = joined ? ' ' : '\n';
        std::memmove(definition.data() + written, kept.data(), kept.size());
        written += kept.size();
        beforeBegins = !joined && (!any || beforeBlank || item || line.indent != beforeIndent);
        beforeLaidOut = laidOut;
        beforeIsHead = !any && BeginsWithHeadword(words, headword);
        any = true;
        beforeBlank = IsBlank(line);
        beforeLength = line.length;
        beforeIndent = line.indent;
        if (next == std::string_view::npos)
            break;
    }
    definition.resize(written);
}
