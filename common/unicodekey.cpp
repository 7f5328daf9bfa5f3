/*
 * Turns UTF-8 keys into byte strings that can be compared as they are. A key is cut at its first
 * zero byte, then takes one of two paths: ASCII and Hangul syllables are answered byte for byte,
 * anything else goes through ICU as UTF-16, is decomposed, folded, stripped of marks for the base
 * form, composed and written back as UTF-8. Both paths must agree on the keys the short one
 * accepts, or equal words would sort apart. No state is kept between calls.
 */
#include "common/unicodekey.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

namespace {

// A precomposed Hangul syllable (U+AC00 to U+D7A3) at s[i]: it has no case,
// no mark and no other normal form.
bool IsHangulSyllableAt(std::string_view s, std::size_t i)
{
    // With fewer than three bytes left, s[i + 2] would lie past the end.
    if (i + 3 > s.size())
        return false;
    const auto a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]),
               c = static_cast<unsigned char>(s[i + 2]);
    if ((b & 0xC0) != 0x80 || (c & 0xC0) != 0x80)
        return false;
    // U+AC00 is EA B0 80, so after EA the second byte starts at B0; EB and EC lie wholly inside
    // the range.
    if (a == 0xEA)
        return b >= 0xB0;
    if (a == 0xEB || a == 0xEC)
        return true;
    // U+D7A3, the last syllable, is ED 9E A3: ED 9E A4 is refused.
    if (a == 0xED)
        return b < 0x9E || (b == 0x9E && c <= 0xA3);
    return false;
}

// Keys of ASCII and Hangul syllables only, most keys of most dictionaries
// here: their forms are the key with A-Z folded, without ICU.
bool IsPlain(std::string_view s)
{
    // An empty key is plain. A zero byte is ASCII here, which matters to Utf8Nfc alone, as the key
    // forms cut it off first.
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80)
            ++i;
        else if (IsHangulSyllableAt(s, i))
            i += 3;
        else
            return false;
    }
    return true;
}

std::string AsciiLower(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

// ICU's calls that fill a buffer: tried once with a guess, again with the
// length they asked for.
template <typename Call>
std::u16string Fill(std::int32_t guess, Call call)
{
    std::u16string out(static_cast<std::size_t>(std::max(guess, 16)), u'\0');
    UErrorCode error = U_ZERO_ERROR;
    std::int32_t length = call(out, error);
    // On overflow length is the size needed, so the second call fits exactly. ICU then merely
    // warns of the missing terminator, which U_FAILURE does not count as a failure.
    if (error == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), u'\0');
        error = U_ZERO_ERROR;
        length = call(out, error);
    }
    if (U_FAILURE(error))
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::u16string FromUtf8(std::string_view utf8)
{
    return Fill(static_cast<std::int32_t>(utf8.size()), [&](std::u16string& out, UErrorCode& error) {
        std::int32_t length = 0;
        // The call returns its buffer, not a length, so the length comes back through the pointer.
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()), &length,
                             utf8.data(), static_cast<std::int32_t>(utf8.size()), 0xFFFD, nullptr, &error);
        return length;
    });
}

std::string ToUtf8(const std::u16string& wide)
{
    // Three bytes a unit is the most UTF-8 needs: a surrogate pair takes four for its two units.
    // So one call is enough, without Fill.
    std::string out(wide.size() * 3, '\0');
    std::int32_t length = 0;
    UErrorCode error = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<std::int32_t>(out.size()), &length,
                       reinterpret_cast<const UChar*>(wide.data()), static_cast<std::int32_t>(wide.size()), 0xFFFD,
                       nullptr, &error);
    if (U_FAILURE(error))
        return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

enum class Form { Nfc, Nfd };

std::u16string Normalize(const std::u16string& text, Form form)
{
    UErrorCode error = U_ZERO_ERROR;
    // ICU owns these shared instances: they must not be closed.
    const UNormalizer2* n = form == Form::Nfc ? unorm2_getNFCInstance(&error) : unorm2_getNFDInstance(&error);
    if (U_FAILURE(error))
        return text;
    return Fill(static_cast<std::int32_t>(text.size() + text.size() / 2), [&](std::u16string& out, UErrorCode& e) {
        return unorm2_normalize(n, reinterpret_cast<const UChar*>(text.data()), static_cast<std::int32_t>(text.size()),
                                reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()), &e);
    });
}

std::u16string Fold(const std::u16string& text)
{
    return Fill(static_cast<std::int32_t>(text.size() + 8), [&](std::u16string& out, UErrorCode& error) {
        return u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<std::int32_t>(out.size()),
                             reinterpret_cast<const UChar*>(text.data()), static_cast<std::int32_t>(text.size()),
                             U_FOLD_CASE_DEFAULT, &error);
    });
}

// Decomposed, folded and decomposed again: folding can undo a decomposition.
std::u16string FoldedNfd(std::string_view key)
{
    return Normalize(Fold(Normalize(FromUtf8(key), Form::Nfd)), Form::Nfd);
}

std::u16string WithoutMarks(const std::u16string& nfd)
{
    std::u16string out;
    out.reserve(nfd.size());
    for (std::size_t i = 0; i < nfd.size();) {
        UChar32 c = 0;
        U16_NEXT(nfd.data(), i, nfd.size(), c);
        // Hangul arrives here as jamo, which are letters and stay; NFC joins them again. Of a
        // decomposed "é" the e stays and U+0301 goes.
        if (u_charType(c) == U_NON_SPACING_MARK)
            continue;
        if (U_IS_BMP(c)) {
            out += static_cast<char16_t>(c);
        } else {
            out += static_cast<char16_t>(U16_LEAD(c));
            out += static_cast<char16_t>(U16_TRAIL(c));
        }
    }
    return out;
}

} // namespace

std::string_view Utf8KeyBytes(std::string_view key)
{
    const std::size_t zero = key.find('\0');
    return zero == std::string_view::npos ? key : key.substr(0, zero);
}

std::string Utf8FoldedForm(std::string_view key)
{
    key = Utf8KeyBytes(key);
    if (IsPlain(key))
        return AsciiLower(key);
    return ToUtf8(Normalize(FoldedNfd(key), Form::Nfc));
}

std::string Utf8BaseForm(std::string_view key)
{
    key = Utf8KeyBytes(key);
    if (IsPlain(key))
        return AsciiLower(key);
    return ToUtf8(Normalize(WithoutMarks(FoldedNfd(key)), Form::Nfc));
}

std::string Utf8SortKey(std::string_view key)
{
    key = Utf8KeyBytes(key);
    if (IsPlain(key)) {
        std::string lower = AsciiLower(key);
        std::string sortKey;
        // Base and folded form are the same here: "Cat" gives "cat", zero, "cat", 2 * 3 + 1 = 7
        // bytes.
        sortKey.reserve(2 * lower.size() + 1);
        sortKey.append(lower).append(1, '\0').append(lower);
        return sortKey;
    }
    const std::u16string nfd = FoldedNfd(key);
    std::string sortKey = ToUtf8(Normalize(WithoutMarks(nfd), Form::Nfc));
    // The zero sorts below the bytes of a key, which holds none itself, so "sal" precedes "sale".
    // With equal bases the second half decides: "sale" precedes "salé", 65 against C3.
    sortKey += '\0';
    sortKey += ToUtf8(Normalize(nfd, Form::Nfc));
    return sortKey;
}

bool IsPlainUtf8Key(std::string_view key)
{
    return IsPlain(Utf8KeyBytes(key));
}

std::string Utf8Nfc(std::string_view text)
{
    // Plain text is already NFC. Unlike the key forms, the text is not cut at a zero byte.
    if (IsPlain(text))
        return std::string(text);
    return ToUtf8(Normalize(FromUtf8(text), Form::Nfc));
}

std::size_t CutUtf8Tail(std::string_view bytes)
{
    // The last byte that is no continuation byte, within a character's reach.
    const std::size_t reach = std::min<std::size_t>(bytes.size(), 4);
    // A piece ending in EA B0: back 1 is a continuation byte, back 2 is EA with length 3, more
    // than 2, so 2 is returned. A complete character has length equal to back and gives 0.
    for (std::size_t back = 1; back <= reach; ++back) {
        const auto b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80)
            continue;
        // C0 and C1 count as length 1, as they begin no character. Bytes from F5 up get 3 here and
        // are sorted out by the return.
        const std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        return length > back && b < 0xF5 ? back : 0;
    }
    return 0;
}
