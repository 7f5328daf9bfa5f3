#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string>

#include "platform/codepage.h"

namespace {

using platform::AnsiToWide;

// The system converter called directly, as the decoding did before it had a
// table: one call, failure on any error or irreversible replacement.
class Reference {
public:
    // A failed iconv_open leaves (iconv_t)-1 here, which Usable reports and the destructor must
    // not close.
    Reference() : m_cd(iconv_open("UTF-16LE", "CP949")) {}
    ~Reference()
    {
        if (Usable())
            iconv_close(m_cd);
    }
    bool Usable() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    bool Decode(const std::string& ansi, std::u16string& wide)
    {
        wide.clear();
        // A call with null buffers puts the descriptor back in its initial state, so a text that
        // failed earlier cannot affect this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // CP949 yields at most two output bytes per input byte, so the room never runs out and a
        // full buffer cannot pass for a refusal: "abc" needs 6 bytes and gets 28.
        std::string out(ansi.size() * 4 + 16, '\0');
        char* src = const_cast<char*>(ansi.data());
        std::size_t srcLeft = ansi.size();
        char* dst = out.data();
        std::size_t dstLeft = out.size();
        // iconv returns -1 on an error, including a lead byte cut off at the end, and otherwise
        // the count of irreversible replacements, so one test against 0 catches both. On failure
        // wide stays empty.
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != 0 || srcLeft != 0)
            return false;
        const std::size_t bytes = out.size() - dstLeft;
        // Low byte first: 00 AC becomes 0xAC00. The casts keep bytes from 0x80 up from being
        // sign-extended.
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) |
                                                 (static_cast<unsigned char>(out[i + 1]) << 8)));
        return true;
    }

private:
    iconv_t m_cd;
};

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
        hex += ' ';
    }
    return hex;
}

// Compares AnsiToWide with the reference on ansi; false (and a failure
// recorded) when they differ.
bool SameAsReference(Reference& ref, const std::string& ansi)
{
    // The stale text shows up a refusal that leaves its output untouched, since the reference
    // gives an empty string then.
    std::u16string expected, got = u"stale";
    const bool expectedOk = ref.Decode(ansi, expected);
    const bool gotOk = AnsiToWide(ansi, got);
    if (gotOk == expectedOk && got == expected)
        return true;
    ADD_FAILURE() << "bytes " << Hex(ansi) << ": converter " << (expectedOk ? "accepts" : "refuses")
                  << ", AnsiToWide " << (gotOk ? "accepts" : "refuses") << " with " << got.size() << " units";
    return false;
}

TEST(Cp949Decoding, EveryByteAndPairAsTheSystemConverter)
{
    Reference ref;
    ASSERT_TRUE(ref.Usable());
    // The converter exists here, so the table must be in use, or this
    // compares the converter with itself.
    ASSERT_TRUE(platform::AnsiToWideByTable());
    int differing = 0;
    for (int b = 0; b < 256; ++b)
        differing += !SameAsReference(ref, std::string(1, static_cast<char>(b)));
    // The limit is checked between lead bytes only, so a row once begun is compared to its end.
    for (int lead = 0; lead < 256 && differing < 20; ++lead)
        for (int trail = 0; trail < 256; ++trail)
            differing += !SameAsReference(ref, {static_cast<char>(lead), static_cast<char>(trail)});
    EXPECT_EQ(differing, 0);
}

TEST(Cp949Decoding, MixedTextAndItsFaults)
{
    struct Case {
        const char* name;
        // Literals such as "\xc8" "a" are split because a hex escape would otherwise take the
        // following letter as another digit.
        std::string ansi;
        bool ok;
        std::u16string wide;
    } cases[] = {
        {"ascii, Hangul, Hanja, symbols", "ab 1\xb0\xa1\xb3\xaa \xca\xa1\xa1\xd8\xa1\xd9\n\t", true,
         u"ab 1\uAC00\uB098 \u4F3D\u203B\u2606\n\t"},
        {"additional syllables", "\x81\x41\xc6\x52z", true, u"\uAC02\uD7A3z"},
        {"control bytes and NUL", std::string("a\0\x7f\x01", 4), true, std::u16string(u"a\0\x7f\x01", 4)},
        {"lead byte at the end", "abc\xb0\xa1\xb0", false, u""},
        {"lead byte alone", "\x81", false, u""},
        {"ASCII trail in the middle", "\xb0\xa1\xb0 \xb0\xa1", false, u""},
        {"trail that only an extension row takes", "\xc8" "a", false, u""},
        {"trail out of range in the middle", "ab\xa1\xff" "cd", false, u""},
        {"pair the code page lacks", "a\xa2\xe8" "b", false, u""},
        {"byte the code page lacks", "a\x80" "b", false, u""},
        {"lead of an empty row", "a\xc9\xa1", false, u""},
    };
    Reference ref;
    for (const Case& c : cases) {
        std::u16string wide = u"stale";
        EXPECT_EQ(AnsiToWide(c.ansi, wide), c.ok) << c.name;
        EXPECT_EQ(wide, c.wide) << c.name;
        SameAsReference(ref, c.ansi);
    }
}

// The lenient decoding gives up one byte at a time: the characters after a
// byte that is no text decode as they would without it.
TEST(Cp949Decoding, LenientDecodingReplacesOneByteAndKeepsWhatFollows)
{
    const std::u16string r(1, platform::REPLACEMENT_CHARACTER);
    const struct {
        const char* name;
        std::string ansi;
        std::u16string wide;
    } cases[] = {
        {"valid text as the strict decoding", "a\xb0\xa1\x81\x41", u"a\uAC00\uAC02"},
        {"lead byte at the end", "abc\xb0", u"abc" + r},
        {"lead byte before ASCII", "\xca" "abc", r + u"abc"},
        {"lead byte before a line end", "\xb0\n\xb0\xa1", r + u"\n\uAC00"},
        {"lead byte before a character", "\xc9\xb0\xa1", r + u"\uAC00"},
        {"trail that only an extension row takes", "\xc8" "a", r + u"a"},
        {"bytes the code page lacks", "\x80\xff" "b", r + r + u"b"},
        {"pair the code page lacks", "a\xa2\xe8" "b", u"a" + r + r + u"b"},
        {"lead of an empty row", "\xc9\xa1\n", r + r + u"\n"},
        // What follows a refused lead byte starts afresh: here a pair.
        {"a refused pair's trail as a lead", "\xc9\xa1\xb0", r + u"\u201C"},
    };
    for (const auto& c : cases) {
        std::size_t replaced = 7;
        std::u16string wide = u"before";
        EXPECT_EQ(platform::AppendAnsiToWideLenient(c.ansi, wide, false, &replaced), c.ansi.size()) << c.name;
        EXPECT_EQ(wide, u"before" + c.wide) << c.name;
        EXPECT_EQ(replaced - 7, static_cast<std::size_t>(std::count(c.wide.begin(), c.wide.end(), r[0]))) << c.name;
    }
    // With more to come, a lead byte at the end waits for its trail.
    std::u16string wide;
    EXPECT_EQ(platform::AppendAnsiToWideLenient("a\xb0", wide, true), 1u);
    EXPECT_EQ(wide, u"a");
    EXPECT_EQ(platform::AppendAnsiToWideLenient("a\xb0\xa1\xff", wide, true), 4u);
    EXPECT_EQ(wide, u"aa\uAC00" + r);
}

// Decoded in pieces cut anywhere, each piece's undecoded end carried into the
// next, a text gives what it gives whole; where it is valid, that is what the
// strict decoding gives.
TEST(Cp949Decoding, LenientDecodingInPiecesAsWhole)
{
    const std::string pieces[] = {"a", "\n", "\xb0\xa1", "\x81\x41", "\xca\xa1", "\xb0", "\xff", "\xca", "\x80", "\xc9"};
    std::uint32_t state = 777;
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (int n = 0; n < 500; ++n) {
        std::string text;
        for (std::size_t k = next() % 200; k > 0; --k)
            text += pieces[next() % std::size(pieces)];
        const std::u16string whole = platform::AnsiToWideLenient(text);
        std::u16string strict;
        if (platform::AnsiToWide(text, strict)) {
            EXPECT_EQ(whole, strict);
        }
        std::u16string joined;
        std::string carry;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t take = std::min<std::size_t>(1 + next() % 9, text.size() - at);
            carry += text.substr(at, take);
            at += take;
            carry.erase(0, platform::AppendAnsiToWideLenient(carry, joined, at < text.size()));
        }
        ASSERT_TRUE(carry.empty());
        ASSERT_EQ(joined, whole) << n;
    }
}

// Longer texts, where a pair's neighbours could matter to the converter:
// pieces chosen by a fixed sequence, now and then a faulty one.
TEST(Cp949Decoding, LongTextsAsTheSystemConverter)
{
    const std::string pieces[] = {"a", " ", "\n", "Z9", "\xb0\xa1", "\xc8\xfe", "\x81\x41", "\xa0\xfe",
                                  "\xca\xa1", "\xfd\xfe", "\xa1\xa1", "\xa2\xe6", "\xa8\xa1", std::string(1, '\0')};
    const std::string faults[] = {"\xb0", "\xff", "\xa1\x41", "\x80", "\xc9\xa1", "\xb0\x0a"};
    Reference ref;
    std::uint32_t state = 12345;
    // The state wraps at 32 bits; its weak low 8 bits are dropped.
    auto next = [&] { return state = state * 1103515245u + 12345u, state >> 8; };
    for (int n = 0; n < 2000; ++n) {
        std::string text;
        const std::size_t length = next() % 600;
        for (std::size_t k = 0; k < length; ++k)
            text += pieces[next() % std::size(pieces)];
        // The fault may land inside a pair and shift the pairing after it, so the converter
        // decides whether the text is still valid.
        if (n % 3 == 0)
            text.insert(next() % (text.size() + 1), faults[next() % std::size(faults)]);
        if (!SameAsReference(ref, text))
            break;
    }
}

} // namespace
