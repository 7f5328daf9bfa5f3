#include "converter/import/tocodepage.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/codepage.h"

namespace {

// What the system's converter makes of each character, asked once per
// character for all threads: a dictionary uses thousands of them, and
// asking per entry would cost more than the rest of an import. Two threads
// that ask at once store the same answer.
constexpr std::uint16_t UNKNOWN = 0, UNENCODABLE = 0xFFFF;

class CodePageCache {
public:
    // The character's one or two bytes (lead << 8 | trail), or UNENCODABLE.
    std::uint16_t Lookup(char16_t c)
    {
        std::uint16_t bytes = m_bytes[c].load(std::memory_order_relaxed);
        if (bytes == UNKNOWN) {
            std::string ansi;
            if (!platform::WideToAnsi(std::u16string_view(&c, 1), ansi) || ansi.empty() || ansi.size() > 2)
                bytes = UNENCODABLE;
            else if (ansi.size() == 1)
                bytes = static_cast<unsigned char>(ansi[0]);
            else
                bytes = static_cast<std::uint16_t>(static_cast<unsigned char>(ansi[0]) << 8 | static_cast<unsigned char>(ansi[1]));
            m_bytes[c].store(bytes, std::memory_order_relaxed);
        }
        return bytes;
    }

private:
    // Zero-initialised: UNKNOWN. U+0000 never comes here (ASCII is copied).
    std::array<std::atomic<std::uint16_t>, 0x10000> m_bytes{};
};

CodePageCache g_cache;

} // namespace

Transcoded Utf8ToCodePage949(std::string_view utf8, std::string& out)
{
    CodePageCache& cache = g_cache;
    // Never longer than the UTF-8: written in place, then cut to size.
    out.resize(utf8.size());
    char* to = out.data();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    bool replaced = false;
    while (p < end) {
        // ASCII is itself in the code page: most of most texts, skipped by
        // the word where it can be.
        const auto* run = p;
        for (std::uint64_t word; end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0);)
            p += 8;
        while (p < end && *p < 0x80)
            ++p;
        std::memcpy(to, run, static_cast<std::size_t>(p - run));
        to += p - run;
        if (p == end)
            break;
        // Hangul and Hanja: three bytes, the lead neither E0 nor ED, which
        // take narrower second bytes.
        if (*p >= 0xE1 && *p <= 0xEC && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const auto c = static_cast<char16_t>((*p & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            p += 3;
            const std::uint16_t bytes = cache.Lookup(c);
            if (bytes == UNENCODABLE) {
                *to++ = '?';
                replaced = true;
            } else if (bytes < 0x100) {
                *to++ = static_cast<char>(bytes);
            } else {
                *to++ = static_cast<char>(bytes >> 8);
                *to++ = static_cast<char>(bytes & 0xFF);
            }
            continue;
        }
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
            *to++ = '?';
            replaced = true;
        } else if (bytes < 0x100) {
            *to++ = static_cast<char>(bytes);
        } else {
            *to++ = static_cast<char>(bytes >> 8);
            *to++ = static_cast<char>(bytes & 0xFF);
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    return replaced ? Transcoded::Replaced : Transcoded::Done;
}
