#include "common/dictformat.h"

#include <algorithm>
#include <cstring>

#include "common/unicodekey.h"

void ScrambleBuffer(void* buffer, std::size_t count)
{
    auto* p = static_cast<std::uint8_t*>(buffer);
    // Whole dictionaries pass through here: 32 bytes a step in two vector
    // registers, then eight at a time, then single bytes.
    typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
    const Bytes16 mask16 = Bytes16{} + DATA_MASK;
    constexpr std::uint64_t wideMask = 0x0101010101010101ull * DATA_MASK;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        Bytes16 a, b;
        std::memcpy(&a, p + i, 16);
        std::memcpy(&b, p + i + 16, 16);
        a ^= mask16;
        b ^= mask16;
        std::memcpy(p + i, &a, 16);
        std::memcpy(p + i + 16, &b, 16);
    }
    for (; i + 8 <= count; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        word ^= wideMask;
        std::memcpy(p + i, &word, 8);
    }
    for (; i < count; ++i)
        p[i] ^= DATA_MASK;
}

bool IsTextSpace(std::uint8_t byte)
{
    return byte == 0x20 || (byte >= 0x09 && byte <= 0x0D);
}

bool IsLeadByte(std::uint8_t byte)
{
    return byte >= 0x81 && byte <= 0xFE;
}

static inline bool IsTrailByte(std::uint8_t byte)
{
    return (byte >= 0x41 && byte <= 0x5A) || (byte >= 0x61 && byte <= 0x7A) ||
           (byte >= 0x81 && byte <= 0xFE);
}

// Inlined into the comparison, which the sort calls tens of millions of times.
static inline std::size_t CharLengthAt(std::string_view key, std::size_t i)
{
    const auto b = static_cast<std::uint8_t>(key[i]);
    if (IsLeadByte(b) && i + 1 < key.size() && IsTrailByte(static_cast<std::uint8_t>(key[i + 1])))
        return 2;
    return 1;
}

std::size_t CharLength(std::string_view key, std::size_t i)
{
    return CharLengthAt(key, i);
}

std::size_t DanglingLeadByte(std::string_view bytes)
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < bytes.size(); i += CharLengthAt(bytes, i))
        last = i;
    return !bytes.empty() && last + 1 == bytes.size() && IsLeadByte(static_cast<std::uint8_t>(bytes[last])) ? 1 : 0;
}

// Value of the character at key[i]; advances i. Zero means the key ended.
static inline std::uint32_t NextCharValue(std::string_view key, std::size_t& i)
{
    if (i >= key.size())
        return 0;
    const auto b = static_cast<std::uint8_t>(key[i]);
    if (b == 0)
        return 0;
    if (CharLengthAt(key, i) == 2) {
        const auto t = static_cast<std::uint8_t>(key[i + 1]);
        i += 2;
        return b * 256u + t;
    }
    ++i;
    if (b >= 'A' && b <= 'Z')
        return b + ('a' - 'A');
    return b;
}

int CompareHeadwordKeys(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const std::uint32_t ca = NextCharValue(a, i);
        const std::uint32_t cb = NextCharValue(b, j);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

bool HeadwordKeyStartsWith(std::string_view key, std::string_view prefix)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const std::uint32_t cp = NextCharValue(prefix, j);
        if (cp == 0)
            return true;
        if (NextCharValue(key, i) != cp)
            return false;
    }
}

std::uint64_t HeadwordOrderPrefix(std::string_view key)
{
    // No unit contains a zero byte, and units that share a first byte have
    // one length, so the byte string orders like the character values.
    std::uint64_t prefix = 0;
    int room = 8;
    auto put = [&](std::uint32_t byte) {
        if (room > 0) {
            prefix = (prefix << 8) | byte;
            --room;
        }
    };
    std::size_t i = 0;
    while (room > 0) {
        const std::uint32_t c = NextCharValue(key, i);
        if (c == 0)
            break;
        if (c < 0x80) {
            put(c);
        } else if (c < 0x100) {
            put(0x80);
            put(c);
        } else {
            put(c >> 8);
            put(c & 0xFF);
        }
    }
    return room == 8 ? 0 : prefix << (8 * room);
}

std::string_view TrimHeadwordKey(std::string_view line)
{
    // The character walk ends the key after its last character that is not
    // a whitespace byte. No whitespace byte is a lead or a trail byte, so no
    // double-byte character holds one, and that character ends where the
    // last non-whitespace byte does: found from the end, without the walk.
    std::size_t keyEnd = line.size();
    while (keyEnd > 0 && IsTextSpace(static_cast<std::uint8_t>(line[keyEnd - 1])))
        --keyEnd;
    return line.substr(0, keyEnd);
}

void WriteIndexRecord(std::uint8_t out[4], std::uint32_t offset)
{
    out[0] = static_cast<std::uint8_t>(offset);
    out[1] = static_cast<std::uint8_t>(offset >> 8);
    out[2] = static_cast<std::uint8_t>(offset >> 16);
    out[3] = static_cast<std::uint8_t>(offset >> 24);
}

std::uint32_t ReadIndexRecord(const std::uint8_t in[4])
{
    return std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) |
           (std::uint32_t(in[3]) << 24);
}

DictEncoding EncodingOfDataStart(std::string_view firstBytes)
{
    return BeginsWithUtf8Mark(firstBytes) ? DictEncoding::Utf8 : DictEncoding::Cp949;
}

bool BeginsWithUtf8Mark(std::string_view text)
{
    return text.substr(0, UTF8_MARK.size()) == UTF8_MARK;
}

std::uint32_t TextStartOf(DictEncoding encoding)
{
    return encoding == DictEncoding::Utf8 ? static_cast<std::uint32_t>(UTF8_MARK.size()) : 0;
}

const char* DictEncodingName(DictEncoding encoding)
{
    return encoding == DictEncoding::Utf8 ? "UTF-8" : "code page 949";
}

namespace {

// The plain keys of a UTF-8 dictionary compare without ICU: their sort key
// is the folded key twice, which orders as the folded key once.
bool BothPlain(std::string_view a, std::string_view b)
{
    return IsPlainUtf8Key(a) && IsPlainUtf8Key(b);
}

int CompareAsciiFolded(std::string_view a, std::string_view b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto fold = [](char c) {
            const auto u = static_cast<unsigned char>(c);
            return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : u;
        };
        const unsigned x = fold(a[i]), y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

int Sign(int n)
{
    return (n > 0) - (n < 0);
}

} // namespace

int CompareHeadwordKeys(DictEncoding encoding, std::string_view a, std::string_view b, AccentRule accents)
{
    if (encoding == DictEncoding::Cp949)
        return CompareHeadwordKeys(a, b);
    a = Utf8KeyBytes(a);
    b = Utf8KeyBytes(b);
    if (BothPlain(a, b))
        return CompareAsciiFolded(a, b);
    if (accents == AccentRule::Ignore)
        return Sign(Utf8BaseForm(a).compare(Utf8BaseForm(b)));
    return Sign(Utf8SortKey(a).compare(Utf8SortKey(b)));
}

bool HeadwordKeyStartsWith(DictEncoding encoding, std::string_view key, std::string_view prefix, AccentRule accents)
{
    if (encoding == DictEncoding::Cp949)
        return HeadwordKeyStartsWith(key, prefix);
    key = Utf8KeyBytes(key);
    prefix = Utf8KeyBytes(prefix);
    if (BothPlain(key, prefix))
        return prefix.size() <= key.size() && CompareAsciiFolded(key.substr(0, prefix.size()), prefix) == 0;
    const std::string k = accents == AccentRule::Ignore ? Utf8BaseForm(key) : Utf8FoldedForm(key);
    const std::string p = accents == AccentRule::Ignore ? Utf8BaseForm(prefix) : Utf8FoldedForm(prefix);
    return k.starts_with(p);
}

std::string_view TrimHeadwordKey(DictEncoding encoding, std::string_view line)
{
    if (encoding == DictEncoding::Cp949)
        return TrimHeadwordKey(line);
    std::size_t end = line.size();
    while (end > 0 && IsTextSpace(static_cast<std::uint8_t>(line[end - 1])))
        --end;
    return line.substr(0, end);
}

std::string_view KeptBlankLine(DictEncoding encoding)
{
    return encoding == DictEncoding::Utf8 ? std::string_view("\xE3\x80\x80") : std::string_view("\xA1\xA1");
}

bool IsKeptBlankLine(DictEncoding encoding, std::string_view line)
{
    while (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line == KeptBlankLine(encoding);
}
