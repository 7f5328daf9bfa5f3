/*
 * Compares, trims, parses and formats UTF-16 strings without consulting a locale. Trimming and
 * number parsing share one white-space test, and comparison folds only ASCII letters. Results are
 * new strings, so they do not depend on the lifetime of the views passed in.
 */
#include "platform/wstr.h"

#include <limits>

namespace platform {

// Folding to lower case matters for order: 'A' becomes 0x61 and so sorts after '_' (0x5F).
static char16_t FoldAscii(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

int _wcsicmp(std::u16string_view a, std::u16string_view b)
{
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = FoldAscii(a[i]), cb = FoldAscii(b[i]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    // With the common part equal, the shorter string sorts first: "ab" before "abc".
    return a.size() < b.size() ? -1 : 1;
}

bool IsWideSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::int32_t _wtol(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    // One above the largest positive value, 2147483648, which is the magnitude of the smallest
    // negative one.
    constexpr long long limit = static_cast<long long>(std::numeric_limits<std::int32_t>::max()) + 1;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Clamping at each digit keeps value from overflowing however many digits follow, as the
        // next step reaches at most ten times limit plus 9.
        if (value > limit)
            value = limit;
    }
    // A clamped value negates to exactly -2147483648, which still fits.
    if (negative)
        return static_cast<std::int32_t>(-value);
    return value >= limit ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(value);
}

std::u16string TrimLeft(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && IsWideSpace(text[i]))
        ++i;
    return std::u16string(text.substr(i));
}

std::u16string TrimRight(std::u16string_view text)
{
    std::size_t n = text.size();
    while (n > 0 && IsWideSpace(text[n - 1]))
        --n;
    return std::u16string(text.substr(0, n));
}

std::u16string Trim(std::u16string_view text)
{
    return TrimLeft(TrimRight(text));
}

namespace detail {

std::u16string FormatArgs(std::u16string_view format, const FormatArg* args, std::size_t count)
{
    std::u16string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A '%' that ends the format has no conversion after it and is copied as it stands.
        if (format[i] != u'%' || i + 1 >= format.size()) {
            out.push_back(format[i]);
            continue;
        }
        const char16_t conversion = format[++i];
        if (conversion == u'%') {
            out.push_back(u'%');
        } else if ((conversion == u'd' || conversion == u's') && next < count) {
            const FormatArg& arg = args[next++];
            // The argument's own kind decides how it is written, not the letter: %s with an
            // integer still gives digits.
            if (arg.isNumber) {
                const std::string digits = std::to_string(arg.number);
                out.append(digits.begin(), digits.end());
            } else {
                out.append(arg.text);
            }
        } else {
            // Unknown conversions, and %d or %s once the arguments run out, stay in the text and
            // use up no argument: "%x %d" with 5 gives "%x 5".
            out.push_back(u'%');
            out.push_back(conversion);
        }
    }
    return out;
}

} // namespace detail

} // namespace platform
