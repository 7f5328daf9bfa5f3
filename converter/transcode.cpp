#include "converter/transcode.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cctype>
#include <cstring>
#include <new>

namespace {

std::string Lower(std::string_view s)
{
    std::string lower(s);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

platform::UnicodeForm FormOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf16LE: return platform::UnicodeForm::Utf16LE;
    case TextEncoding::Utf16BE: return platform::UnicodeForm::Utf16BE;
    default: return platform::UnicodeForm::Utf8;
    }
}

// The character at the start of a UTF-8 or UTF-16 piece of length bytes.
char32_t FirstCharacter(platform::UnicodeForm form, std::string_view piece, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(piece[i]); };
    if (form == platform::UnicodeForm::Utf8) {
        switch (length) {
        case 1: return byte(0);
        case 2: return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        default: return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 | char32_t(byte(2) & 0x3F) << 6 |
                        (byte(3) & 0x3F);
        }
    }
    const bool little = form == platform::UnicodeForm::Utf16LE;
    const auto unit = [&](std::size_t i) {
        return little ? char32_t(byte(i + 1)) << 8 | byte(i) : char32_t(byte(i)) << 8 | byte(i + 1);
    };
    if (length < 4)
        return unit(0);
    return 0x10000 + ((unit(0) - 0xD800) << 10) + (unit(2) - 0xDC00);
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_MARK = "\xFF\xFE";
constexpr std::string_view UTF16BE_MARK = "\xFE\xFF";

std::string LineList(const std::vector<std::uint64_t>& first, const char* separator)
{
    std::string list;
    for (const std::uint64_t line : first) {
        if (!list.empty())
            list += separator;
        list += std::to_string(line);
    }
    return list;
}

// "3, 7, 12" and, when there were more, how many in all; a refusal may stop
// reading before the end, so it says only that there are more.
std::string KoreanLines(const std::vector<std::uint64_t>& first, std::uint64_t count, bool counted)
{
    std::string text = "줄 " + LineList(first, ", ");
    if (count > first.size())
        text += counted ? " 등 모두 " + std::to_string(count) + "줄" : std::string(" 등");
    return text;
}

std::string EnglishLines(const std::vector<std::uint64_t>& first, std::uint64_t count, bool counted)
{
    std::string text = (count == 1 ? "line " : "lines ") + LineList(first, ", ");
    if (count > first.size())
        text += counted ? " (" + std::to_string(count) + " lines in all)" : std::string(" and more");
    return text;
}

} // namespace

bool ParseEncodingChoice(std::string_view name, EncodingChoice& choice)
{
    const std::string n = Lower(name);
    if (n == "auto")
        choice = EncodingChoice::Auto;
    else if (n == "cp949")
        choice = EncodingChoice::Cp949;
    else if (n == "utf-8" || n == "utf8")
        choice = EncodingChoice::Utf8;
    else if (n == "utf-16" || n == "utf16")
        choice = EncodingChoice::Utf16;
    else
        return false;
    return true;
}

bool ParseUnencodablePolicy(std::string_view name, UnencodablePolicy& policy)
{
    const std::string n = Lower(name);
    if (n == "fail")
        policy = UnencodablePolicy::Fail;
    else if (n == "replace")
        policy = UnencodablePolicy::Replace;
    else
        return false;
    return true;
}

bool ParseStoredEncoding(std::string_view name, DictEncoding& stored)
{
    const std::string n = Lower(name);
    if (n == "cp949")
        stored = DictEncoding::Cp949;
    else if (n == "utf-8" || n == "utf8")
        stored = DictEncoding::Utf8;
    else
        return false;
    return true;
}

const char* EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Cp949: return "code page 949";
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return "UTF-16";
    }
    return "code page 949";
}

void EncodingDetector::Decide(TextEncoding encoding)
{
    m_result = encoding;
    m_decided = true;
}

void EncodingDetector::CheckStart()
{
    m_markChecked = true;
    if (StartsWith(m_start, UTF8_BOM))
        return Decide(TextEncoding::Utf8);
    if (StartsWith(m_start, UTF16LE_MARK))
        return Decide(TextEncoding::Utf16LE);
    if (StartsWith(m_start, UTF16BE_MARK))
        return Decide(TextEncoding::Utf16BE);
    Take(m_start.data(), m_start.size());
}

namespace {

// A lead byte's character length and the range of its second byte; 0 for a
// byte that begins no character.
int LeadLength(unsigned char b, unsigned char& low, unsigned char& high)
{
    low = 0x80;
    high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF)
        return 2;
    if (b >= 0xE0 && b <= 0xEF) {
        low = b == 0xE0 ? 0xA0 : 0x80;
        high = b == 0xED ? 0x9F : 0xBF; // no surrogates
        return 3;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        low = b == 0xF0 ? 0x90 : 0x80;
        high = b == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
        return 4;
    }
    return 0;
}

} // namespace

// One byte at a time, for characters cut between two pieces, counted as the
// whole characters in place are: a lead byte whose character ends early and
// the continuation bytes taken after it begin nothing, and the byte that
// ended it is looked at again as a start.
void EncodingDetector::ValidateByte(unsigned char b)
{
    if (m_pending > 0) {
        const bool continues = b >= m_low && b <= m_high;
        m_low = 0x80;
        m_high = 0xBF;
        if (continues) {
            ++m_taken;
            if (--m_pending == 0) {
                ++m_valid;
                m_taken = 0;
            }
            return;
        }
        m_invalid += 1 + static_cast<std::uint64_t>(m_taken);
        m_pending = 0;
        m_taken = 0;
    }
    if (b < 0x80)
        return;
    m_nonAscii = true;
    const int length = LeadLength(b, m_low, m_high);
    if (length == 0)
        ++m_invalid;
    else
        m_pending = length - 1;
}

void EncodingDetector::Validate(const char* p, std::size_t n)
{
    const auto* c = reinterpret_cast<const unsigned char*>(p);
    const auto* const end = c + n;
    for (; c < end && m_pending > 0; ++c)
        ValidateByte(*c);
    // Whole characters in place: most of a text, and the speed of the rule.
    while (c < end) {
        if (*c < 0x80) {
            // Most of a text is ASCII: eight bytes at a time.
            while (end - c >= 8) {
                std::uint64_t word;
                std::memcpy(&word, c, 8);
                if (word & 0x8080808080808080ull)
                    break;
                c += 8;
            }
            while (c < end && *c < 0x80)
                ++c;
            continue;
        }
        m_nonAscii = true;
        unsigned char low, high;
        const int length = LeadLength(*c, low, high);
        if (end - c < length)
            break;
        bool whole = length > 0 && c[1] >= low && c[1] <= high;
        for (int k = 2; whole && k < length; ++k)
            whole = (c[k] & 0xC0) == 0x80;
        if (!whole) {
            // This byte begins nothing; the next may.
            ++m_invalid;
            ++c;
            continue;
        }
        ++m_valid;
        c += length;
    }
    for (; c < end; ++c)
        ValidateByte(*c);
}

void EncodingDetector::CheckCp949(const char* p, std::size_t n)
{
    if (!m_cp949 || !m_nonAscii)
        return;
    m_cp949Carry.append(p, n);
    std::u16string unused;
    std::size_t replaced = 0;
    const std::size_t used = platform::AppendAnsiToWideLenient(m_cp949Carry, unused, true, &replaced);
    m_cp949 = replaced == 0;
    m_cp949Carry.erase(0, used);
}

void EncodingDetector::Take(const char* p, std::size_t n)
{
    const bool before = m_nonAscii;
    Validate(p, n);
    if (m_nonAscii) {
        // Counted from the first non-ASCII byte on.
        std::size_t first = 0;
        if (!before)
            while (first < n && static_cast<unsigned char>(p[first]) < 0x80)
                ++first;
        m_judged += n - first;
    }
    CheckCp949(p, n);
    if (m_invalid > 0 && m_judged >= JUDGED_BYTES)
        Decide(Judge(false));
}

void EncodingDetector::Feed(const char* p, std::size_t n)
{
    if (m_decided)
        return;
    if (!m_markChecked) {
        // A mark needs the first three bytes, which may come in pieces.
        const std::size_t take = std::min(n, 3 - m_start.size());
        m_start.append(p, take);
        p += take;
        n -= take;
        if (m_start.size() < 3)
            return;
        CheckStart();
    }
    if (!m_decided)
        Take(p, n);
}

TextEncoding EncodingDetector::Judge(bool atEnd) const
{
    // A character cut at the end begins nothing either.
    const std::uint64_t invalid = m_invalid + (atEnd && m_pending > 0 ? 1 + static_cast<std::uint64_t>(m_taken) : 0);
    if (invalid == 0)
        return m_nonAscii ? TextEncoding::Utf8 : TextEncoding::Cp949;
    const bool cp949 = m_cp949 && (!atEnd || m_cp949Carry.empty());
    return m_valid > invalid && !cp949 ? TextEncoding::Utf8 : TextEncoding::Cp949;
}

TextEncoding EncodingDetector::Result() const
{
    if (!m_markChecked) {
        // A text of fewer than three bytes.
        EncodingDetector whole = *this;
        whole.CheckStart();
        return whole.Result();
    }
    if (m_decided)
        return m_result;
    return Judge(true);
}

TextEncoding EncodingDetector::ResultSoFar() const
{
    if (m_decided || !m_markChecked)
        return Result();
    return Judge(false);
}

TextEncoding DetectEncoding(std::string_view text)
{
    EncodingDetector detector;
    detector.Feed(text.data(), text.size());
    return detector.Result();
}

namespace {

// Zero bytes on the even and on the odd positions of start.
std::pair<std::size_t, std::size_t> ZeroBytes(std::string_view start)
{
    std::size_t even = 0, odd = 0;
    for (std::size_t i = 0; i < start.size(); ++i)
        if (start[i] == '\0')
            ++(i % 2 == 0 ? even : odd);
    return {even, odd};
}

} // namespace

TextEncoding ResolveEncoding(EncodingChoice choice, std::string_view start)
{
    switch (choice) {
    case EncodingChoice::Auto: return DetectEncoding(start);
    case EncodingChoice::Cp949: return TextEncoding::Cp949;
    case EncodingChoice::Utf8: return TextEncoding::Utf8;
    case EncodingChoice::Utf16: break;
    }
    if (StartsWith(start, UTF16LE_MARK))
        return TextEncoding::Utf16LE;
    if (StartsWith(start, UTF16BE_MARK))
        return TextEncoding::Utf16BE;
    // The zero high bytes of ASCII characters come first in big-endian.
    const auto [even, odd] = ZeroBytes(start);
    return even > odd ? TextEncoding::Utf16BE : TextEncoding::Utf16LE;
}

std::size_t ByteOrderMarkLength(TextEncoding encoding, std::string_view start)
{
    switch (encoding) {
    case TextEncoding::Cp949: return 0;
    case TextEncoding::Utf8: return StartsWith(start, UTF8_BOM) ? UTF8_BOM.size() : 0;
    case TextEncoding::Utf16LE: return StartsWith(start, UTF16LE_MARK) ? 2 : 0;
    case TextEncoding::Utf16BE: return StartsWith(start, UTF16BE_MARK) ? 2 : 0;
    }
    return 0;
}

bool LooksLikeUtf16WithoutMark(std::string_view start)
{
    if (start.size() < 4)
        return false;
    const auto [even, odd] = ZeroBytes(start);
    const std::size_t most = std::max(even, odd), least = std::min(even, odd);
    // A code page 949 text holds a zero byte rarely; a UTF-16 one of Latin
    // letters, digits, spaces and line ends in every other byte.
    return most * 8 >= start.size() && least * 8 <= most;
}

void UnencodableLines::Lines::Add(std::uint64_t line)
{
    if (count > 0 && line == last)
        return;
    last = line;
    ++count;
    if (first.size() < UNENCODABLE_LINES_SHOWN)
        first.push_back(line);
}

void UnencodableLines::Add(std::uint64_t line, std::uint64_t mapped, std::uint64_t replaced)
{
    m_all.Add(line);
    if (replaced > 0)
        m_replaced.Add(line);
    m_mappedCharacters += mapped;
    m_replacedCharacters += replaced;
}

const char* const UNENCODABLE_REFUSAL_HEAD = "코드 페이지 949에 없는 문자가 있습니다 - ";

std::string UnencodableRefusal(const std::string& path, const UnencodableLines& lines)
{
    return UNENCODABLE_REFUSAL_HEAD + path + ": " + KoreanLines(lines.First(), lines.Count(), false) +
           "\nCharacters that code page 949 cannot hold - " + path + ": " +
           EnglishLines(lines.First(), lines.Count(), false);
}

bool IsUnencodableRefusal(const std::string& message)
{
    return message.starts_with(UNENCODABLE_REFUSAL_HEAD);
}

std::string UnencodableWarning(const std::string& path, const UnencodableLines& lines)
{
    std::string warning;
    if (lines.CountReplaced() > 0)
        warning = "경고: 코드 페이지 949에 없는 문자를 ?로 바꾸었습니다 - " + path + ": " +
                  KoreanLines(lines.FirstReplaced(), lines.CountReplaced(), true) +
                  "\nWarning: characters that code page 949 cannot hold were written as ? - " + path + ": " +
                  EnglishLines(lines.FirstReplaced(), lines.CountReplaced(), true) + "\n";
    const std::string mapped = std::to_string(lines.MappedCharacters());
    const std::string replaced = std::to_string(lines.ReplacedCharacters());
    return warning + "경고: 코드 페이지 949에 없는 문자 " + mapped + "자는 같은 뜻의 문자로, " + replaced + "자는 ?로 썼습니다 - " +
           path + "\nWarning: of the characters that code page 949 cannot hold, " + mapped +
           " were written as their equivalents there and " + replaced + " as ? - " + path;
}

std::string InvalidTextMessage(const std::string& path, TextEncoding encoding, std::uint64_t line)
{
    const std::string name = EncodingName(encoding);
    return name + " 텍스트가 아닙니다 - " + path + ": 줄 " + std::to_string(line) + "\nNot " + name +
           " text - " + path + ": line " + std::to_string(line);
}

bool IsInvalidTextMessage(const std::string& message, const std::string& path, TextEncoding encoding)
{
    const std::string head = InvalidTextMessage(path, encoding, 0);
    return message.starts_with(head.substr(0, head.find(": 줄 ") + 2));
}

std::string ZeroByteMessage(const std::string& path, std::uint64_t line)
{
    return "NUL 문자가 있습니다 - " + path + ": 줄 " + std::to_string(line) + "\nA zero (NUL) character - " + path +
           ": line " + std::to_string(line) + ": a dictionary holds none";
}

TextTranscoder::TextTranscoder(TextEncoding from, DictEncoding to) : m_from(from), m_to(to)
{
    if (to == DictEncoding::Cp949)
        m_encoder = std::make_unique<platform::Cp949Encoder>(FormOf(from));
    else if (from == TextEncoding::Cp949)
        m_decoder = OpenCp949Decoder();
}

std::unique_ptr<platform::Cp949Decoder> OpenCp949Decoder()
{
    auto decoder = std::make_unique<platform::Cp949Decoder>();
    if (!decoder->IsOpen())
        throw std::bad_alloc();
    return decoder;
}

TextTranscoder::~TextTranscoder() = default;

namespace {

// The length of the UTF-8 character at p, 0 for bytes that begin none; cut
// when they begin one whose other bytes are not among the n.
std::size_t Utf8Length(const unsigned char* p, std::size_t n, bool& cut)
{
    cut = false;
    unsigned char low, high;
    const int length = LeadLength(*p, low, high);
    if (length == 0)
        return 0;
    for (int k = 1; k < length; ++k) {
        if (static_cast<std::size_t>(k) == n) {
            cut = true;
            return 0;
        }
        if (k == 1 ? p[1] < low || p[1] > high : (p[k] & 0xC0) != 0x80)
            return 0;
    }
    return static_cast<std::size_t>(length);
}

// The valid UTF-8 at the start of in, and how it ends.
platform::Cp949Encoder::Stop ValidUtf8Prefix(std::string_view in, std::size_t& valid)
{
    const auto* const start = reinterpret_cast<const unsigned char*>(in.data());
    const auto* p = start;
    const auto* const end = p + in.size();
    while (p < end) {
        // Most of a text is ASCII: eight bytes at a time.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull)
                break;
            p += 8;
        }
        if (*p < 0x80) {
            ++p;
            continue;
        }
        // Three bytes whose lead has no range of its own to check (Hangul,
        // Hanja): one test each, as a text of them runs.
        while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && p[0] != 0xE0 && p[0] != 0xED &&
               ((p[1] ^ 0x80) | (p[2] ^ 0x80)) < 0x40)
            p += 3;
        if (p == end || *p < 0x80)
            continue;
        bool cut;
        const std::size_t length = Utf8Length(p, static_cast<std::size_t>(end - p), cut);
        if (length == 0) {
            valid = static_cast<std::size_t>(p - start);
            return cut ? platform::Cp949Encoder::Stop::Cut : platform::Cp949Encoder::Stop::Invalid;
        }
        p += length;
    }
    valid = in.size();
    return platform::Cp949Encoder::Stop::End;
}

// UTF-16 of either byte order into UTF-8; a surrogate without its other
// half is no character.
platform::Cp949Encoder::Stop Utf16ToUtf8(std::string_view& in, std::string& out, bool bigEndian)
{
    const auto unit = [&](std::size_t at) {
        const auto a = static_cast<unsigned char>(in[at]), b = static_cast<unsigned char>(in[at + 1]);
        return static_cast<char16_t>(bigEndian ? a << 8 | b : b << 8 | a);
    };
    auto stop = platform::Cp949Encoder::Stop::End;
    std::u16string units;
    std::size_t at = 0;
    while (in.size() - at >= 2) {
        const char16_t u = unit(at);
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (in.size() - at < 4)
                break;
            const char16_t low = unit(at + 2);
            if (low < 0xDC00 || low > 0xDFFF) {
                stop = platform::Cp949Encoder::Stop::Invalid;
                break;
            }
            units += u;
            units += low;
            at += 4;
            continue;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            stop = platform::Cp949Encoder::Stop::Invalid;
            break;
        }
        units += u;
        at += 2;
    }
    // Whole characters only: the system's conversion of them cannot fail.
    std::string utf8;
    platform::WideToUtf8(units, utf8);
    out += utf8;
    in.remove_prefix(at);
    if (stop == platform::Cp949Encoder::Stop::End && !in.empty())
        stop = platform::Cp949Encoder::Stop::Cut;
    return stop;
}

} // namespace

platform::Cp949Encoder::Stop TextTranscoder::ToUtf8(std::string_view& in, std::string& out)
{
    switch (m_from) {
    case TextEncoding::Cp949: return m_decoder->Convert(in, out);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return Utf16ToUtf8(in, out, m_from == TextEncoding::Utf16BE);
    case TextEncoding::Utf8: break;
    }
    std::size_t valid = 0;
    const auto stop = ValidUtf8Prefix(in, valid);
    out.append(in.substr(0, valid));
    in.remove_prefix(valid);
    return stop;
}

bool AppendValidUtf8(std::string_view utf8, std::string& out)
{
    std::size_t valid = 0;
    if (ValidUtf8Prefix(utf8, valid) != platform::Cp949Encoder::Stop::End)
        return false;
    out += utf8;
    return true;
}

void TextTranscoder::CountLines(const std::string& out, std::size_t from)
{
    m_lines += static_cast<std::uint64_t>(std::count(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), '\n'));
}

bool TextTranscoder::Feed(std::string_view in, std::string& out)
{
    if (m_invalidLine != 0)
        return false;
    std::string joined;
    if (!m_carry.empty()) {
        joined = m_carry + std::string(in);
        m_carry.clear();
        in = joined;
    }
    if (!m_started) {
        // The mark may come in pieces too.
        if (in.size() < 3) {
            m_carry.assign(in);
            return true;
        }
        m_started = true;
        in.remove_prefix(ByteOrderMarkLength(m_from, in));
    }
    std::size_t counted = out.size();
    if (m_to == DictEncoding::Utf8) {
        const auto stop = ToUtf8(in, out);
        CountLines(out, counted);
        if (stop == platform::Cp949Encoder::Stop::Cut) {
            m_carry.assign(in);
        } else if (stop != platform::Cp949Encoder::Stop::End) {
            m_invalidLine = m_lines + 1;
            return false;
        }
        return true;
    }
    for (;;) {
        std::size_t length = 0;
        const auto stop = m_encoder->Convert(in, out, length);
        if (stop == platform::Cp949Encoder::Stop::End)
            break;
        if (stop == platform::Cp949Encoder::Stop::Cut) {
            m_carry.assign(in);
            break;
        }
        CountLines(out, counted);
        counted = out.size();
        if (stop == platform::Cp949Encoder::Stop::Invalid) {
            m_invalidLine = m_lines + 1;
            return false;
        }
        // An equivalent or '?', neither of them an LF.
        if (const std::string* equivalent = Cp949EquivalentOf(FirstCharacter(FormOf(m_from), in, length))) {
            m_unencodable.Add(m_lines + 1, 1, 0);
            out += *equivalent;
        } else {
            m_unencodable.Add(m_lines + 1);
            out += '?';
        }
        counted = out.size();
        in.remove_prefix(length);
    }
    CountLines(out, counted);
    return true;
}

bool TextTranscoder::Finish(std::string& out)
{
    if (m_invalidLine != 0)
        return false;
    if (!m_started) {
        // A text of fewer than three bytes.
        m_started = true;
        std::string start;
        start.swap(m_carry);
        std::string_view in = start;
        in.remove_prefix(ByteOrderMarkLength(m_from, in));
        if (!Feed(in, out))
            return false;
    }
    if (!m_carry.empty()) {
        m_invalidLine = m_lines + 1;
        return false;
    }
    return true;
}

namespace {

// What the converter makes of each character of the first plane, asked once
// for all threads: an import encodes a whole dictionary by the headword and
// definition, and asking the converter for every piece would cost more than
// all the rest of it. Two threads that ask at once store the same answer.
class Cp949Answers {
public:
    static constexpr std::uint16_t UNKNOWN = 0, UNENCODABLE = 0xFFFF;

    // The character's one or two bytes (lead << 8 | trail), or UNENCODABLE;
    // utf8 is its UTF-8 form.
    std::uint16_t Lookup(char16_t c, std::string_view utf8)
    {
        std::uint16_t bytes = m_bytes[c].load(std::memory_order_relaxed);
        if (bytes != UNKNOWN)
            return bytes;
        thread_local platform::Cp949Encoder encoder(platform::UnicodeForm::Utf8);
        std::string out;
        std::size_t length = 0;
        if (encoder.Convert(utf8, out, length) != platform::Cp949Encoder::Stop::End || out.empty() || out.size() > 2)
            bytes = UNENCODABLE;
        else
            bytes = out.size() == 1 ? static_cast<unsigned char>(out[0])
                                    : static_cast<std::uint16_t>(static_cast<unsigned char>(out[0]) << 8 |
                                                                 static_cast<unsigned char>(out[1]));
        m_bytes[c].store(bytes, std::memory_order_relaxed);
        return bytes;
    }
    // What is known of the character already: its bytes, UNENCODABLE, or UNKNOWN.
    std::uint16_t Known(char16_t c) const { return m_bytes[c].load(std::memory_order_relaxed); }

private:
    std::array<std::atomic<std::uint16_t>, 0x10000> m_bytes{}; // all UNKNOWN
};

Cp949Answers g_cp949;

// What stands for a character code page 949 lacks where its meaning is
// plain: spaces, dashes and hyphens, the quotes and dots it has no form of,
// ligatures. Letters with marks (é), IPA and the like have none: they
// become '?'.
constexpr struct {
    char32_t character;
    const char* utf8;
} EQUIVALENTS[] = {
    {0x00A0, " "},   // no-break space
    {0x00AB, "《"},  // « »
    {0x00BB, "》"},
    {0x00A2, "￠"},  // ¢ £ ¥ as their full-width forms
    {0x00A3, "￡"},
    {0x00A5, "￥"},
    {0x02BC, "’"},   // modifier letter apostrophe
    {0x2000, " "},   // en quad to hair space
    {0x2001, " "},
    {0x2002, " "},
    {0x2003, " "},
    {0x2004, " "},
    {0x2005, " "},
    {0x2006, " "},
    {0x2007, " "},
    {0x2008, " "},
    {0x2009, " "},
    {0x200A, " "},
    {0x200B, ""},    // zero-width space
    {0x2010, "-"},   // hyphen, no-break hyphen, figure dash, en dash
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "―"},   // em dash: the horizontal bar
    {0x2016, "∥"},
    {0x201A, "‘"},   // low and reversed quotes as the opening ones
    {0x201B, "‘"},
    {0x201E, "“"},
    {0x201F, "“"},
    {0x2022, "·"},   // bullet
    {0x2024, "."},   // one dot leader
    {0x2027, "·"},   // hyphenation point
    {0x2039, "〈"},  // ‹ ›
    {0x203A, "〉"},
    {0x2043, "-"},   // hyphen bullet
    {0x2044, "/"},   // fraction slash
    {0x202F, " "},   // narrow no-break space
    {0x205F, " "},   // medium mathematical space
    {0x2060, ""},    // word joiner
    {0x2212, "-"},   // minus sign
    {0x2215, "/"},   // division slash
    {0x2219, "·"},   // bullet operator
    {0x2236, ":"},   // ratio
    {0x22C5, "·"},   // dot operator
    {0x22EF, "…"},   // midline ellipsis
    {0x301C, "～"},  // wave dash
    {0x30FB, "·"},   // katakana middle dot
    {0xFB00, "ff"},  // ligatures
    {0xFB01, "fi"},
    {0xFB02, "fl"},
    {0xFB03, "ffi"},
    {0xFB04, "ffl"},
    {0xFEFF, ""},    // zero-width no-break space
};

std::size_t Utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The table in code page 949, made once: an equivalent the converter cannot
// write, or one longer than its character (a piece is encoded in place), is
// left out, and its character becomes '?'.
class Equivalents {
public:
    Equivalents()
    {
        platform::Cp949Encoder encoder(platform::UnicodeForm::Utf8);
        for (const auto& [character, utf8] : EQUIVALENTS) {
            std::string_view in(utf8);
            std::string bytes;
            std::size_t length = 0;
            if (encoder.Convert(in, bytes, length) == platform::Cp949Encoder::Stop::End &&
                bytes.size() <= Utf8Length(character))
                m_entries.push_back({character, std::move(bytes)});
        }
        std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) { return a.character < b.character; });
    }
    const std::string* Of(char32_t c) const
    {
        const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), c,
                                         [](const Entry& e, char32_t c) { return e.character < c; });
        return at != m_entries.end() && at->character == c ? &at->bytes : nullptr;
    }

private:
    struct Entry {
        char32_t character = 0;
        std::string bytes;
    };
    std::vector<Entry> m_entries;
};

} // namespace

const std::string* Cp949EquivalentOf(char32_t c)
{
    static const Equivalents equivalents;
    return equivalents.Of(c);
}

bool Utf8ToCp949(std::string_view utf8, std::string& out, std::size_t& unencodable, std::size_t* mapped)
{
    out.clear();
    return AppendUtf8AsCp949(utf8, out, unencodable, mapped);
}

bool AppendUtf8AsCp949(std::string_view utf8, std::string& out, std::size_t& unencodable, std::size_t* mapped)
{
    unencodable = 0;
    std::size_t equivalents = 0;
    // Never longer than the UTF-8: written in place, then cut to size.
    const std::size_t had = out.size();
    out.resize(had + utf8.size());
    char* to = out.data() + had;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* const end = p + utf8.size();
    auto put = [&](std::uint16_t bytes, char32_t c) {
        if (bytes == Cp949Answers::UNENCODABLE) {
            const std::string* equivalent = Cp949EquivalentOf(c);
            if (!equivalent) {
                *to++ = '?';
                ++unencodable;
                return;
            }
            // Never longer than the character: it fits in place.
            std::memcpy(to, equivalent->data(), equivalent->size());
            to += equivalent->size();
            ++equivalents;
        } else if (bytes < 0x100) {
            *to++ = static_cast<char>(bytes);
        } else {
            *to++ = static_cast<char>(bytes >> 8);
            *to++ = static_cast<char>(bytes & 0xFF);
        }
    };
    while (p < end) {
        // ASCII is itself in the code page: eight bytes at a time, copied
        // whole and counted up to the first that is not, so that the short
        // runs between Hangul words cost no loop of their own. The output
        // is never ahead of the input, so eight bytes fit.
        while (end - p >= 8) {
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            std::memcpy(to, &word, 8);
            const std::uint64_t high = word & 0x8080808080808080ull;
            if (high != 0) {
                const int ascii = (std::endian::native == std::endian::little ? std::countr_zero(high)
                                                                               : std::countl_zero(high)) / 8;
                p += ascii;
                to += ascii;
                break;
            }
            p += 8;
            to += 8;
        }
        while (p < end && *p < 0x80)
            *to++ = static_cast<char>(*p++);
        // Three-byte characters of two bytes in the code page one after
        // another, Hangul above all, each in one test; anything else (an
        // overlong form, a surrogate, a character not yet asked for) takes
        // the checked way below.
        while (end - p >= 3 && (p[0] & 0xF0) == 0xE0 && ((p[1] ^ 0x80) | (p[2] ^ 0x80)) < 0x40) {
            const auto c = static_cast<char16_t>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (c < 0x800 || (c & 0xF800) == 0xD800)
                break;
            const std::uint16_t bytes = g_cp949.Known(c);
            if (bytes < 0x100 || bytes == Cp949Answers::UNENCODABLE)
                break;
            to[0] = static_cast<char>(bytes >> 8);
            to[1] = static_cast<char>(bytes & 0xFF);
            to += 2;
            p += 3;
        }
        if (p == end)
            break;
        if (*p < 0x80)
            continue;
        // One character of two to four bytes, checked as UTF-8 is.
        std::size_t length;
        unsigned char low = 0x80, high = 0xBF; // the range of the second byte
        if (*p >= 0xC2 && *p <= 0xDF) length = 2;
        else if (*p >= 0xE0 && *p <= 0xEF) {
            length = 3;
            low = *p == 0xE0 ? 0xA0 : 0x80;
            high = *p == 0xED ? 0x9F : 0xBF;
        } else if (*p >= 0xF0 && *p <= 0xF4) {
            length = 4;
            low = *p == 0xF0 ? 0x90 : 0x80;
            high = *p == 0xF4 ? 0x8F : 0xBF;
        } else {
            out.resize(had);
            return false;
        }
        if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high ||
            (length > 2 && (p[2] & 0xC0) != 0x80) || (length > 3 && (p[3] & 0xC0) != 0x80)) {
            out.resize(had);
            return false;
        }
        const std::string_view character(reinterpret_cast<const char*>(p), length);
        if (length == 4) {
            put(Cp949Answers::UNENCODABLE, 0); // nothing beyond the first plane, nor an equivalent
        } else {
            const auto c = static_cast<char16_t>(length == 2 ? (p[0] & 0x1F) << 6 | (p[1] & 0x3F)
                                                             : (p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            put(g_cp949.Lookup(c, character), c);
        }
        p += length;
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
    if (mapped)
        *mapped = equivalents;
    return true;
}
