#include "converter/import/tocodepage.h"

#include <array>
#include <cstdint>

#include "platform/codepage.h"

namespace {

// What the system's converter makes of each character, asked once per
// character and thread: a dictionary uses a few thousand of them, and
// asking per entry would cost more than the rest of an import.
constexpr std::uint16_t UNKNOWN = 0xFFFF, UNENCODABLE = 0xFFFE;

class CodePageCache {
public:
    CodePageCache() { m_bytes.fill(UNKNOWN); }

    // The character's one or two bytes (lead << 8 | trail), or UNENCODABLE.
    std::uint16_t Lookup(char16_t c)
    {
        std::uint16_t& bytes = m_bytes[c];
        if (bytes == UNKNOWN) {
            std::string ansi;
            if (!platform::WideToAnsi(std::u16string_view(&c, 1), ansi) || ansi.empty() || ansi.size() > 2)
                bytes = UNENCODABLE;
            else if (ansi.size() == 1)
                bytes = static_cast<unsigned char>(ansi[0]);
            else
                bytes = static_cast<std::uint16_t>(static_cast<unsigned char>(ansi[0]) << 8 | static_cast<unsigned char>(ansi[1]));
        }
        return bytes;
    }

private:
    std::array<std::uint16_t, 0x10000> m_bytes;
};

} // namespace

Transcoded Utf8ToCodePage949(std::string_view utf8, std::string& out)
{
    thread_local CodePageCache cache;
    out.clear();
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    bool replaced = false;
    while (p < end) {
        // ASCII is itself in the code page: most of most texts.
        const auto* run = p;
        while (p < end && *p < 0x80)
            ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == end)
            break;
        // One character of two to four bytes, checked as UTF-8 is.
        std::size_t len;
        unsigned char lo = 0x80, hi = 0xBF;
        char32_t cp;
        if (*p >= 0xC2 && *p <= 0xDF) { len = 2; cp = *p & 0x1F; }
        else if (*p == 0xE0) { len = 3; lo = 0xA0; cp = 0; }
        else if (*p == 0xED) { len = 3; hi = 0x9F; cp = 0xD; }
        else if (*p >= 0xE1 && *p <= 0xEF) { len = 3; cp = *p & 0x0F; }
        else if (*p == 0xF0) { len = 4; lo = 0x90; cp = 0; }
        else if (*p == 0xF4) { len = 4; hi = 0x8F; cp = 4; }
        else if (*p >= 0xF1 && *p <= 0xF3) { len = 4; cp = *p & 0x07; }
        else { out.clear(); return Transcoded::Invalid; }
        if (static_cast<std::size_t>(end - p) < len || p[1] < lo || p[1] > hi) {
            out.clear();
            return Transcoded::Invalid;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[k] & 0xC0) != 0x80) {
                out.clear();
                return Transcoded::Invalid;
            }
            cp = cp << 6 | (p[k] & 0x3F);
        }
        p += len;
        // The code page holds nothing beyond the first plane.
        const std::uint16_t bytes = cp < 0x10000 ? cache.Lookup(static_cast<char16_t>(cp)) : UNENCODABLE;
        if (bytes == UNENCODABLE) {
            out += '?';
            replaced = true;
        } else if (bytes < 0x100) {
            out += static_cast<char>(bytes);
        } else {
            out += static_cast<char>(bytes >> 8);
            out += static_cast<char>(bytes & 0xFF);
        }
    }
    return replaced ? Transcoded::Replaced : Transcoded::Done;
}
