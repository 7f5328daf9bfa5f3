/*
 * Converts text between code page 949, UTF-16 and UTF-8. Code page 949 is decoded through a table
 * learnt from iconv once per process and shared by the threads; where no table can be built, a
 * converter kept per thread does the work, and encoding goes through iconv in either case. UTF-8
 * and UTF-16 are converted into each other by hand, without iconv. Strict functions return false
 * on bad input, while the lenient ones put U+FFFD in its place and go on. Cp949Encoder and
 * Cp949Decoder work piece by piece on bytes, moving the caller's view past what they converted and
 * saying why they stopped.
 */
#include "platform/codepage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <iconv.h>
#include <iterator>
#include <mutex>

namespace platform {

namespace {

// One converter per direction and thread, opened on first use: opening is
// far dearer than converting a headword.
class Converter {
public:
    // A failed iconv_open leaves the value -1 in m_cd. The constructor doesn't report it, so each
    // method has to test for it before calling iconv.
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_cd);
    }
    // NoRoom says nothing against the input: the room was too small, and the same text may still
    // convert with Run.
    enum class Result { Done, Invalid, NoRoom };
    // Converts all of in into the room at out, without growing it.
    Result RunInto(const char* in, std::size_t inLen, char* out, std::size_t room, std::size_t& used)
    {
        // Stays 0 unless the result is Done, so a partial conversion is never reported as output.
        used = 0;
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return Result::Invalid;
        // A call with null pointers puts the converter back in its initial state. It is reused
        // from call to call, and an earlier one may have stopped in the middle of bad input.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = inLen;
        char* dst = out;
        std::size_t dstLeft = room;
        while (srcLeft > 0) {
            const std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            // The input is the whole text here, so a character cut at its end (EINVAL) is as
            // invalid as a bad sequence (EILSEQ).
            if (r == static_cast<std::size_t>(-1))
                return errno == E2BIG ? Result::NoRoom : Result::Invalid;
            if (r != 0) // an irreversible replacement
                return Result::Invalid;
        }
        used = room - dstLeft;
        return Result::Done;
    }

    // Converts all of in; false on any invalid or incomplete sequence.
    bool Run(const char* in, std::size_t inLen, std::string& out)
    {
        out.clear();
        if (m_cd == reinterpret_cast<iconv_t>(-1))
            return false;
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // A first guess meant to make growing rare: 6 bytes of input get room for 40. The size is
        // cut to what was used at the end.
        out.resize(inLen * 4 + 16);
        char* src = const_cast<char*>(in);
        std::size_t srcLeft = inLen;
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        while (srcLeft > 0) {
            const std::size_t r = iconv(m_cd, &src, &srcLeft, &dst, &dstLeft);
            if (r == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) {
                    // Growing may move the string, so dst is rebuilt from its offset. iconv has
                    // already advanced src and srcLeft, and the next round resumes where this one
                    // stopped.
                    const std::size_t used = out.size() - dstLeft;
                    out.resize(out.size() * 2);
                    dst = out.data() + used;
                    dstLeft = out.size() - used;
                    continue;
                }
                out.clear();
                return false;
            }
            // Some converters count irreversible replacements: refuse them.
            if (r != 0) {
                out.clear();
                return false;
            }
        }
        out.resize(out.size() - dstLeft);
        return true;
    }

    // Converts in, each byte it refuses as U+FFFD; with more, a character
    // cut at the end is left. Returns the bytes converted.
    std::size_t RunLenient(const char* in, std::size_t inLen, bool more, std::u16string& wide, std::size_t& replaced)
    {
        const char* src = in;
        std::size_t srcLeft = inLen;
        // Without a converter only ASCII can be told for certain: each byte from 0x80 up becomes
        // one U+FFFD. Nothing is held back for a next piece, so the whole length counts as
        // converted.
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            for (; srcLeft > 0; ++src, --srcLeft) {
                const auto b = static_cast<unsigned char>(*src);
                wide += b < 0x80 ? static_cast<char16_t>(b) : REPLACEMENT_CHARACTER;
                replaced += b >= 0x80;
            }
            return inLen;
        }
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Emptied into wide after each call, so a full buffer (E2BIG) merely means another round.
        unsigned char buffer[4096];
        while (srcLeft > 0) {
            char* s = const_cast<char*>(src);
            char* dst = reinterpret_cast<char*>(buffer);
            std::size_t dstLeft = sizeof buffer;
            const std::size_t r = iconv(m_cd, &s, &srcLeft, &dst, &dstLeft);
            // Saved at once, because appending to wide below may allocate and change errno.
            const int error = errno;
            src = s;
            // sizeof buffer - dstLeft is the number of bytes written in this round. They are
            // joined low byte first, whatever the byte order of the host.
            for (std::size_t k = 0; k + 1 < sizeof buffer - dstLeft; k += 2)
                wide += static_cast<char16_t>(buffer[k] | (buffer[k + 1] << 8));
            if (r != static_cast<std::size_t>(-1) || error == E2BIG)
                continue;
            // EINVAL means that the input ends inside a character. If more follows, those bytes
            // stay unconverted and out of the returned count, so that the caller can put them
            // before the next piece.
            if (error == EINVAL && more)
                break;
            // Gives up one byte only and starts afresh at the next, as DecodeByTableLenient does,
            // so both routes resume at the same place.
            wide += REPLACEMENT_CHARACTER;
            ++replaced;
            ++src;
            --srcLeft;
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return inLen - srcLeft;
    }

private:
    iconv_t m_cd;
};

// Thread-local because an iconv descriptor must not be used by two threads at once. Naming the
// byte order (UTF-16LE) keeps a byte order mark out of the output.
Converter& AnsiToUtf16() { thread_local Converter c("UTF-16LE", "CP949"); return c; }
Converter& Utf16ToAnsi() { thread_local Converter c("CP949", "UTF-16LE"); return c; }

// Joins the bytes by value, not by copying memory, so the result is the same on a big-endian host.
// An odd last byte would be dropped.
std::u16string FromUtf16Bytes(const std::string& bytes)
{
    std::u16string wide(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < wide.size(); ++i)
        wide[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return wide;
}

// The reverse of FromUtf16Bytes: low byte first, as the UTF-16LE converter expects.
std::string ToUtf16Bytes(std::u16string_view wide)
{
    std::string bytes(wide.size() * 2, '\0');
    for (std::size_t i = 0; i < wide.size(); ++i) {
        bytes[2 * i] = static_cast<char>(wide[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(wide[i] >> 8);
    }
    return bytes;
}

// Code page 949 decoding by table, learnt from the system converter on first
// use so that it accepts, refuses and yields exactly what the converter does;
// iconv's call costs more than the whole table decoding of a headword.
struct DecodeTable {
    // Single is a byte that is a character by itself, Lead one that needs a second byte, Refused
    // one that can't begin a character.
    enum Kind : unsigned char { Refused, Single, Lead };
    // The range of lead bytes that have a row in pair. LearnTable rejects a converter with a lead
    // outside it, so decoding may subtract kFirstLead without a check.
    static constexpr unsigned kFirstLead = 0x81, kLastLead = 0xFE;
    Kind kind[256];
    // Meaningful only where kind is Single: 0 is stored for the other kinds too, but is also the
    // proper result for byte 0.
    char16_t single[256];
    // 0 for a pair the converter refuses: it gives U+0000 for no pair (checked).
    char16_t pair[kLastLead - kFirstLead + 1][256];
};

// What one iconv call did. If ok is false while error is 0, the call succeeded but counted
// irreversible replacements. consumed is in bytes, units in UTF-16 code units.
struct Probe {
    bool ok;                 // converted all, no irreversible replacement
    int error;               // errno when the call failed
    std::size_t consumed;
    std::size_t units;
};

// Converts in with one call, from the initial state; out receives the units.
Probe ProbeConvert(iconv_t cd, const unsigned char* in, std::size_t inLen, char16_t* out, std::size_t room)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* src = reinterpret_cast<char*>(const_cast<unsigned char*>(in));
    std::size_t srcLeft = inLen;
    char* dst = reinterpret_cast<char*>(out);
    std::size_t dstLeft = room * sizeof(char16_t);
    const std::size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    Probe p{};
    p.error = r == static_cast<std::size_t>(-1) ? errno : 0;
    p.ok = r == 0 && srcLeft == 0;
    p.consumed = inLen - srcLeft;
    p.units = (room * sizeof(char16_t) - dstLeft) / sizeof(char16_t);
    // The converter writes little-endian bytes straight into out, so a big-endian host has to swap
    // each unit.
    if constexpr (std::endian::native == std::endian::big)
        for (std::size_t k = 0; k < p.units; ++k)
            out[k] = static_cast<char16_t>((out[k] >> 8) | (out[k] << 8));
    return p;
}

// One pair on its own: false when the converter does what a table of pairs
// cannot say (a lead decoded alone, more than one unit, a third byte wanted).
bool LearnPair(iconv_t cd, const unsigned char* in, char16_t& unit)
{
    char16_t out[2];
    const Probe p = ProbeConvert(cd, in, 2, out, 2);
    unit = 0;
    // The assignment inside the condition stores the unit only if there is exactly one. U+0000
    // counts as a failure, since 0 marks a refused pair in the table.
    if (p.ok)
        return p.units == 1 && (unit = out[0]) != 0;
    // Refused, or converted with an irreversible replacement, which the
    // decoding refuses too.
    return (p.error == EILSEQ && p.units == 0) || (p.error == 0 && p.consumed == 2);
}

// The trails of one lead byte, converted as one row of pairs and resumed
// after each refused pair (a call per pair would make the build slow), then
// the accepted pairs once more together, which must give no irreversible
// replacement (a failed call does not count them); else pair by pair.
bool LearnRow(iconv_t cd, unsigned lead, char16_t (&row)[256])
{
    // The 256 pairs of this lead with each possible second byte, in order: lead 0, lead 1, up to
    // lead 255.
    unsigned char in[512];
    char16_t out[256];
    for (unsigned t = 0; t < 256; ++t) {
        in[2 * t] = static_cast<unsigned char>(lead);
        in[2 * t + 1] = static_cast<unsigned char>(t);
    }
    // The slow way, with one call per pair. LearnPair sets its entry in either case, so this may
    // start over a row that is already partly filled.
    auto pairByPair = [&] {
        for (unsigned t = 0; t < 256; ++t)
            if (!LearnPair(cd, in + 2 * t, row[t]))
                return false;
        return true;
    };
    // t moves only at the end of the body, past the refused pair. Say a call at t = 0x41 converts
    // 26 pairs and stops: entries 0x41 to 0x5A are filled, 0x5B becomes 0, and the next call
    // starts at 0x41 + 26 + 1 = 0x5C.
    for (unsigned t = 0; t < 256;) {
        const std::size_t pairs = 256 - t;
        const Probe p = ProbeConvert(cd, in + 2 * t, 2 * pairs, out, pairs);
        // Each pair converted gave one unit; the converter stops at a
        // refused pair or, as glibc does for some, just after it.
        if ((p.error != 0 && p.error != EILSEQ) || (p.error == 0 && !p.ok) ||
            (p.consumed != 2 * p.units && p.consumed != 2 * p.units + 2))
            return pairByPair();
        // Going pair by pair would not help here, as LearnPair fails on U+0000 as well, so the
        // whole table is given up.
        if (std::find(out, out + p.units, u'\0') != out + p.units)
            return false; // U+0000 from a pair: 0 means refused here
        for (std::size_t k = 0; k < p.units; ++k)
            row[t + k] = out[k];
        if (p.ok)
            break;
        row[t + p.units] = 0;
        t += static_cast<unsigned>(p.units) + 1;
    }
    unsigned char accepted[512];
    std::size_t count = 0;
    for (unsigned t = 0; t < 256; ++t)
        if (row[t] != 0) {
            accepted[2 * count] = static_cast<unsigned char>(lead);
            accepted[2 * count + 1] = static_cast<unsigned char>(t);
            ++count;
        }
    // The lead byte accepts no second byte at all: the row is all zeros and there is nothing to
    // convert again.
    if (count == 0)
        return true;
    const Probe all = ProbeConvert(cd, accepted, 2 * count, out, count);
    if (!all.ok || all.units != count)
        return pairByPair();
    // k advances only for accepted entries, because the && skips the second test where the row
    // holds 0. Thus out[k] is compared with the entry it came from.
    for (unsigned t = 0, k = 0; t < 256; ++t)
        if (row[t] != 0 && row[t] != out[k++])
            return pairByPair();
    return true;
}

// Fills the table by asking the converter about each byte alone, then about the pairs of each
// lead. False means that its behaviour does not fit the table, whose contents must then not be
// used.
bool LearnTable(DecodeTable& table)
{
    const iconv_t cd = iconv_open("UTF-16LE", "CP949");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    bool sound = true;
    for (unsigned b = 0; b < 256 && sound; ++b) {
        const unsigned char in = static_cast<unsigned char>(b);
        // Room for two units, so that a byte giving more than one shows up as units == 2 and ends
        // in the last branch, which rejects the table.
        char16_t out[2];
        const Probe p = ProbeConvert(cd, &in, 1, out, 2);
        table.single[b] = 0;
        if (p.ok && p.units == 1) {
            table.kind[b] = DecodeTable::Single;
            table.single[b] = out[0];
        } else if (p.error == EINVAL && p.units == 0) {
            // EINVAL on a single byte with no output means that the converter waits for a second
            // one.
            table.kind[b] = DecodeTable::Lead;
            sound = b >= DecodeTable::kFirstLead && b <= DecodeTable::kLastLead;
        } else if ((p.error == EILSEQ && p.units == 0) || (p.error == 0 && !p.ok)) {
            table.kind[b] = DecodeTable::Refused; // also for an irreversible replacement
        } else {
            sound = false;
        }
    }
    for (unsigned lead = DecodeTable::kFirstLead; lead <= DecodeTable::kLastLead && sound; ++lead) {
        auto& row = table.pair[lead - DecodeTable::kFirstLead];
        // Rows of bytes that are not leads stay all zero, and decoding doesn't consult them.
        std::fill(std::begin(row), std::end(row), u'\0');
        if (table.kind[lead] == DecodeTable::Lead)
            sound = LearnRow(cd, lead, row);
    }
    iconv_close(cd);
    return sound;
}

// Null when there is no converter, or one the table cannot mirror.
const DecodeTable* Cp949DecodeTable()
{
    // call_once makes other threads wait until the table is complete, and after that it is only
    // read. A failure is remembered as well: learning is not tried again, and callers keep using
    // iconv.
    static DecodeTable table;
    static bool built = false;
    static std::once_flag once;
    std::call_once(once, [] { built = LearnTable(table); });
    return built ? &table : nullptr;
}

// Strict decoding: the first byte or pair that is refused empties wide and returns false, whatever
// was decoded before it.
bool DecodeByTable(const DecodeTable& table, std::string_view ansi, std::u16string& wide)
{
    // A byte never gives more than one unit.
    wide.resize(ansi.size());
    const auto* in = reinterpret_cast<const unsigned char*>(ansi.data());
    const std::size_t n = ansi.size();
    char16_t* out = wide.data();
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = in[i];
        // In this switch, continue goes on to the next character, while break leads to the refusal
        // below it.
        switch (table.kind[b]) {
        case DecodeTable::Single:
            *out++ = table.single[b];
            ++i;
            continue;
        case DecodeTable::Lead:
            // A lead as the very last byte has no pair to look up, and fails like a pair the table
            // refuses.
            if (i + 1 < n) {
                const char16_t u = table.pair[b - DecodeTable::kFirstLead][in[i + 1]];
                if (u != 0) {
                    *out++ = u;
                    i += 2;
                    continue;
                }
            }
            break;
        case DecodeTable::Refused:
            break;
        }
        wide.clear();
        return false;
    }
    wide.resize(static_cast<std::size_t>(out - wide.data()));
    return true;
}

// Appends to wide and returns the number of bytes consumed, which is less than the size only when
// more is set and the input ends with a lead byte.
std::size_t DecodeByTableLenient(const DecodeTable& table, std::string_view ansi, std::u16string& wide, bool more,
                                 std::size_t& replaced)
{
    // Room for one unit per byte is enough, as a replacement also uses up a byte. wide is not
    // resized again inside the loop, so first and out stay valid.
    const std::size_t start = wide.size();
    wide.resize(start + ansi.size());
    const auto* in = reinterpret_cast<const unsigned char*>(ansi.data());
    const std::size_t n = ansi.size();
    char16_t* const first = wide.data() + start;
    char16_t* out = first;
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = in[i];
        if (table.kind[b] == DecodeTable::Single) {
            *out++ = table.single[b];
            ++i;
            continue;
        }
        if (table.kind[b] == DecodeTable::Lead) {
            // With 5 bytes of which the last is a lead, 4 is returned, and the caller has to put
            // that byte before the next piece.
            if (i + 1 == n && more)
                break;
            if (i + 1 < n) {
                const char16_t u = table.pair[b - DecodeTable::kFirstLead][in[i + 1]];
                if (u != 0) {
                    *out++ = u;
                    i += 2;
                    continue;
                }
            }
        }
        // Only this byte is given up: the next may begin a character.
        *out++ = REPLACEMENT_CHARACTER;
        ++replaced;
        ++i;
    }
    // Cuts off the room not used: a pair takes two bytes but gives one unit.
    wide.resize(start + static_cast<std::size_t>(out - first));
    return i;
}

} // namespace

std::size_t AppendAnsiToWideLenient(std::string_view ansi, std::u16string& wide, bool more, std::size_t* replaced)
{
    // Counted here first, so that replaced may be null. The caller's number is added to, not
    // overwritten, and can run over many pieces.
    std::size_t count = 0;
    const std::size_t used = [&] {
        if (const DecodeTable* table = Cp949DecodeTable())
            return DecodeByTableLenient(*table, ansi, wide, more, count);
        return AnsiToUtf16().RunLenient(ansi.data(), ansi.size(), more, wide, count);
    }();
    if (replaced)
        *replaced += count;
    return used;
}

std::u16string AnsiToWideLenient(std::string_view ansi)
{
    std::u16string wide;
    AppendAnsiToWideLenient(ansi, wide);
    return wide;
}

// Strict: on false, wide is empty. The table is tried first, then iconv writing straight into the
// result, then iconv with a buffer that grows.
bool AnsiToWide(std::string_view ansi, std::u16string& wide)
{
    std::string bytes;
    wide.clear();
    if (ansi.empty())
        return true;
    if (const DecodeTable* table = Cp949DecodeTable())
        return DecodeByTable(*table, ansi, wide);
    // Only on a little-endian host are the bytes of UTF-16LE also the memory layout of char16_t.
    // Others take the route over bytes below.
    if constexpr (std::endian::native == std::endian::little) {
        // Headwords are decoded by the screenful: straight into the result,
        // which a byte never gives more than one unit of.
        wide.resize(ansi.size());
        std::size_t used = 0;
        switch (AnsiToUtf16().RunInto(ansi.data(), ansi.size(), reinterpret_cast<char*>(wide.data()),
                                      wide.size() * sizeof(char16_t), used)) {
        case Converter::Result::Done:
            // used is in bytes, the string's size in units.
            wide.resize(used / sizeof(char16_t));
            return true;
        case Converter::Result::Invalid:
            wide.clear();
            return false;
        case Converter::Result::NoRoom:
            wide.clear();
            break; // the growing conversion below
        }
    }
    if (!AnsiToUtf16().Run(ansi.data(), ansi.size(), bytes))
        return false;
    wide = FromUtf16Bytes(bytes);
    return true;
}

// Tells which route AnsiToWide takes. The first call may itself build the table.
bool AnsiToWideByTable()
{
    return Cp949DecodeTable() != nullptr;
}

// False if some character has no form in code page 949 or a surrogate stands alone; ansi is then
// empty, not cut at that character.
bool WideToAnsi(std::u16string_view wide, std::string& ansi)
{
    ansi.clear();
    if (wide.empty())
        return true;
    const std::string bytes = ToUtf16Bytes(wide);
    return Utf16ToAnsi().Run(bytes.data(), bytes.size(), ansi);
}

// The longest beginning that can be encoded. The text "ab" + U+1F600 + "c" gives "ab": the "c" is
// not reached, although it could be written.
std::string WideToAnsiPrefix(std::u16string_view wide)
{
    std::string ansi;
    if (WideToAnsi(wide, ansi))
        return ansi;
    // Encode character by character up to the first that will not go.
    std::string result, piece;
    for (std::size_t i = 0; i < wide.size();) {
        std::size_t len = 1;
        // A high surrogate goes together with the unit after it, since half a pair can't be
        // encoded.
        if (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size())
            len = 2;
        if (!WideToAnsi(wide.substr(i, len), piece))
            break;
        result += piece;
        i += len;
    }
    return result;
}

namespace {

// One scalar value, as a surrogate pair past the basic plane.
void AppendUtf16(std::u16string& wide, char32_t cp)
{
    // For U+1F600 the remainder is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower
    // ten, 0x200, give 0xDE00. Callers pass only valid scalar values, so no range is checked here.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        wide.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        wide.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        wide.push_back(static_cast<char16_t>(cp));
    }
}

} // namespace

// Strict decoding by hand. On false, wide still holds the characters before the bad one, so
// callers must not take it for a result; FromUtf8 clears it for this reason.
bool Utf8ToWide(std::string_view utf8, std::u16string& wide)
{
    wide.clear();
    wide.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        char32_t cp;
        std::size_t len;
        // 0x80 to 0xBF can't begin a character, 0xC0 and 0xC1 could only begin overlong forms, and
        // from 0xF5 up the value would pass U+10FFFF.
        if (b < 0x80) { cp = b; len = 1; }
        else if (b >= 0xC2 && b < 0xE0) { cp = b & 0x1F; len = 2; }
        else if (b >= 0xE0 && b < 0xF0) { cp = b & 0x0F; len = 3; }
        else if (b >= 0xF0 && b < 0xF5) { cp = b & 0x07; len = 4; }
        else return false;
        // Must come before the loop, which reads up to len - 1 bytes further without looking at
        // the size.
        if (i + len > utf8.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms, surrogates and values that are too large: E0 80 80 gives 0, ED
        // A0 80 gives 0xD800, and F4 90 80 80 gives 0x110000. For two bytes the lead's range is
        // enough.
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        AppendUtf16(wide, cp);
        i += len;
    }
    return true;
}

std::size_t AppendUtf8ToWideLenient(std::string_view utf8, std::u16string& wide, bool more, std::size_t* replaced)
{
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t count = 0;
    std::size_t i = 0;
    wide.reserve(wide.size() + n);
    while (i < n) {
        const unsigned b = in[i];
        if (b < 0x80) {
            wide.push_back(static_cast<char16_t>(b));
            ++i;
            continue;
        }
        // The length, and the range of the second byte, that keep the
        // sequence the shortest form of a scalar value.
        std::size_t len = 0;
        // E0 from A0 up keeps the value at 0x800 or more, ED up to 9F keeps surrogates out, F0
        // from 90 up means at least 0x10000, and F4 up to 8F at most 0x10FFFF. So cp needs no
        // check after the loop.
        unsigned low = 0x80, high = 0xBF;
        char32_t cp = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            len = 2;
            cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            len = 3;
            cp = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            len = 4;
            cp = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        // k is the number of bytes that fit so far, and all of them share one U+FFFD. In E2 82 41
        // the 82 fits and the 41 doesn't, so k is 2 and decoding resumes at the "A". As k starts
        // at 1, even a byte with len 0 moves i on.
        std::size_t k = 1;
        bool cutShort = false;
        for (; len > 0 && k < len; ++k) {
            if (i + k == n) {
                cutShort = true;
                break;
            }
            const unsigned c = in[i + k];
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF))
                break;
            cp = (cp << 6) | (c & 0x3F);
        }
        // i still points at the lead byte, so the return value excludes the whole unfinished
        // character. Without more, it becomes a single U+FFFD below.
        if (cutShort && more)
            break; // the rest of the character comes with the next piece
        if (len == 0 || k < len) {
            wide.push_back(REPLACEMENT_CHARACTER);
            ++count;
            i += k;
            continue;
        }
        AppendUtf16(wide, cp);
        i += len;
    }
    if (replaced)
        *replaced += count;
    return i;
}

std::u16string Utf8ToWideLenient(std::string_view utf8)
{
    std::u16string wide;
    AppendUtf8ToWideLenient(utf8, wide);
    return wide;
}

// Strict: false at a surrogate without its partner, with utf8 holding what was encoded up to
// there.
bool WideToUtf8(std::u16string_view wide, std::string& utf8)
{
    utf8.clear();
    // One unit needs at most three bytes; a surrogate pair needs four for its two units.
    utf8.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (cp >= 0xD800 && cp < 0xDC00) {
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] >= 0xE000)
                return false;
            // The ++i also steps over the low surrogate. D83D DE00 gives 0x10000 + 0xF400 + 0x200
            // = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[++i] - 0xDC00);
        } else if (cp >= 0xDC00 && cp < 0xE000) {
            return false;
        }
        if (cp < 0x80) {
            utf8.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // The lead takes the top four bits and each following byte six more: U+AC00 becomes EA
            // B0 80.
            utf8.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return true;
}

namespace {

const char* FormName(UnicodeForm form)
{
    switch (form) {
    case UnicodeForm::Utf8: return "UTF-8";
    case UnicodeForm::Utf16LE: return "UTF-16LE";
    case UnicodeForm::Utf16BE: return "UTF-16BE";
    }
    return "UTF-8";
}

// The length of the whole character at the start of in, 0 when in starts
// with no valid character (or only part of one).
std::size_t CharacterLength(UnicodeForm form, std::string_view in)
{
    std::u16string unused;
    if (form == UnicodeForm::Utf8) {
        // Trying the shortest length first is right because no valid UTF-8 character is the
        // beginning of a longer one.
        for (std::size_t len = 1; len <= 4 && len <= in.size(); ++len)
            if (Utf8ToWide(in.substr(0, len), unused))
                return len;
        return 0;
    }
    // Reads the unit at a byte offset in either byte order; the caller checks the size first.
    auto unit = [&](std::size_t at) -> char16_t {
        const auto lo = static_cast<unsigned char>(in[at + (form == UnicodeForm::Utf16LE ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(in[at + (form == UnicodeForm::Utf16LE ? 1 : 0)]);
        return static_cast<char16_t>(lo | (hi << 8));
    };
    if (in.size() < 2)
        return 0;
    const char16_t first = unit(0);
    // A low surrogate can't come first. A high one needs a low one after it, and the two make 4
    // bytes.
    if (first >= 0xDC00 && first < 0xE000)
        return 0;
    if (first < 0xD800 || first >= 0xE000)
        return 2;
    if (in.size() < 4)
        return 0;
    const char16_t second = unit(2);
    return second >= 0xDC00 && second < 0xE000 ? 4 : 0;
}

} // namespace

// The source form is kept because Convert needs it again to measure a character that iconv
// refused. A failed open shows only later, as Stop::Invalid from Convert.
Cp949Encoder::Cp949Encoder(UnicodeForm from)
    : m_cd(reinterpret_cast<void*>(iconv_open("CP949", FormName(from)))), m_from(from)
{
}

Cp949Encoder::~Cp949Encoder()
{
    if (m_cd != reinterpret_cast<void*>(-1))
        iconv_close(reinterpret_cast<iconv_t>(m_cd));
}

// Appends to out and leaves in at the first byte not converted. After Cut, the caller keeps that
// rest and adds the next piece to it; after Unencodable, length says how many bytes the character
// takes. For the other results length is 0.
Cp949Encoder::Stop Cp949Encoder::Convert(std::string_view& in, std::string& out, std::size_t& length)
{
    length = 0;
    if (m_cd == reinterpret_cast<void*>(-1))
        return Stop::Invalid;
    const auto cd = reinterpret_cast<iconv_t>(m_cd);
    // A code page 949 character is never longer than its UTF-8 or UTF-16 form.
    const std::size_t start = out.size();
    out.resize(start + in.size() + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data() + start;
    std::size_t dstLeft = out.size() - start;
    Stop stop = Stop::End;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            // Counted from the start of out, including the text that was there before the call, so
            // dst lands behind everything written.
            const std::size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        const std::string_view rest(src, srcLeft);
        if (errno == EINVAL) {
            stop = Stop::Cut;
        } else {
            // The converter says the same of a character it cannot write and
            // of bytes that are none: tell them apart.
            length = CharacterLength(m_from, rest);
            // The UTF-8 bytes F0 9F 98 80 form a whole character, so a refusal there gives
            // Unencodable with length 4; a lone 80 has length 0 and gives Invalid.
            stop = length > 0 ? Stop::Unencodable : Stop::Invalid;
        }
        break;
    }
    // Runs for each way out of the loop, so what was converted before a stop is kept.
    out.resize(out.size() - dstLeft);
    in = std::string_view(src, srcLeft);
    return stop;
}

Cp949Decoder::Cp949Decoder() : m_cd(reinterpret_cast<void*>(iconv_open("UTF-8", "CP949"))) {}

Cp949Decoder::~Cp949Decoder()
{
    if (m_cd != reinterpret_cast<void*>(-1))
        iconv_close(reinterpret_cast<iconv_t>(m_cd));
}

// Works like the encoder and shares its Stop type, but never returns Unencodable: a refused
// sequence is reported as Invalid, with in left at it.
Cp949Encoder::Stop Cp949Decoder::Convert(std::string_view& in, std::string& out)
{
    if (m_cd == reinterpret_cast<void*>(-1))
        return Cp949Encoder::Stop::Invalid;
    const auto cd = reinterpret_cast<iconv_t>(m_cd);
    // Two code page 949 bytes become at most three of UTF-8.
    const std::size_t start = out.size();
    // Four bytes of room for each two of input, so growing should hardly ever be needed.
    out.resize(start + in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = out.data() + start;
    std::size_t dstLeft = out.size() - start;
    auto stop = Cp949Encoder::Stop::End;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1))
            continue;
        if (errno == E2BIG) {
            const std::size_t used = out.size() - dstLeft;
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = out.size() - used;
            continue;
        }
        stop = errno == EINVAL ? Cp949Encoder::Stop::Cut : Cp949Encoder::Stop::Invalid;
        break;
    }
    out.resize(out.size() - dstLeft);
    in = std::string_view(src, srcLeft);
    return stop;
}

// Unlike Utf8ToWideLenient, this leaves out bytes that don't decode and puts nothing in their
// place: 41 FF 42 gives "AB".
std::u16string FromUtf8(std::string_view utf8)
{
    std::u16string wide;
    if (Utf8ToWide(utf8, wide))
        return wide;
    // Keep the valid characters, one at a time.
    wide.clear();
    std::u16string piece;
    for (std::size_t i = 0; i < utf8.size(); ++i)
        for (std::size_t len = 1; len <= 4 && i + len <= utf8.size(); ++len)
            if (Utf8ToWide(utf8.substr(i, len), piece)) {
                wide += piece;
                // The loop's own ++i adds the last byte of the character. If no length fits, it
                // alone moves on, which drops one byte.
                i += len - 1;
                break;
            }
    return wide;
}

// Tries the whole text in one go, and only if that fails starts again, collecting the pieces that
// can be encoded.
std::string ToUtf8(std::u16string_view wide)
{
    std::string utf8;
    if (WideToUtf8(wide, utf8))
        return utf8;
    std::string piece;
    utf8.clear();
    for (std::size_t i = 0; i < wide.size(); ++i) {
        const std::size_t len = (wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size()) ? 2 : 1;
        if (WideToUtf8(wide.substr(i, len), piece))
            utf8 += piece;
        i += len - 1;
    }
    return utf8;
}

} // namespace platform
