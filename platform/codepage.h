// Code page 949 <-> UTF-16 through the system's converter, and UTF-8 for
// file names and terminals. Every conversion reports failure: an invalid or
// incomplete sequence is never silently replaced, except by the lenient
// decoding below, which says so in its name.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool AnsiToWide(std::string_view ansi, std::u16string& wide);
// True when AnsiToWide decodes by a table learnt from the converter, false
// when it calls the converter (none for the code page, or one the table
// cannot mirror).
bool AnsiToWideByTable();
bool WideToAnsi(std::u16string_view wide, std::string& ansi);

inline constexpr char16_t REPLACEMENT_CHARACTER = u'\xFFFD';

// The decoding of a dictionary's text for showing it: a byte that begins no
// character of the code page becomes U+FFFD, and the bytes after it decode
// as if it were not there (a lead byte whose trail is refused gives U+FFFD,
// then its would-be trail on its own). Appends to wide and returns the bytes
// decoded: all of them unless more is set and ansi ends in a lead byte whose
// trail may still come, which is then left for the next piece. replaced,
// when given, is raised by the number of U+FFFD written.
std::size_t AppendAnsiToWideLenient(std::string_view ansi, std::u16string& wide, bool more = false,
                                    std::size_t* replaced = nullptr);
std::u16string AnsiToWideLenient(std::string_view ansi);

// The longest prefix of wide that the code page can encode, encoded.
std::string WideToAnsiPrefix(std::u16string_view wide);

// UTF-8 conversions; invalid input fails.
bool Utf8ToWide(std::string_view utf8, std::u16string& wide);

// The decoding of a UTF-8 dictionary's text for showing it, as the lenient
// code page decoding does: each maximal part of a sequence that is no
// character (a stray continuation byte, a lead byte cut short, an overlong
// form, a surrogate, a value past U+10FFFF) becomes one U+FFFD, and the
// bytes after it decode on their own. Appends to wide and returns the bytes
// decoded: all of them unless more is set and utf8 ends in the first bytes
// of a character that may still come whole. replaced, when given, is raised
// by the number of U+FFFD written.
std::size_t AppendUtf8ToWideLenient(std::string_view utf8, std::u16string& wide, bool more = false,
                                    std::size_t* replaced = nullptr);
std::u16string Utf8ToWideLenient(std::string_view utf8);
bool WideToUtf8(std::u16string_view wide, std::string& utf8);

// UTF-8 or UTF-16 bytes into code page 949, in pieces of any size. It stops
// at whatever it cannot convert, so that the caller chooses what to do.
enum class UnicodeForm { Utf8, Utf16LE, Utf16BE };

class Cp949Encoder {
public:
    explicit Cp949Encoder(UnicodeForm from);
    ~Cp949Encoder();
    Cp949Encoder(const Cp949Encoder&) = delete;
    Cp949Encoder& operator=(const Cp949Encoder&) = delete;

    enum class Stop {
        End,         // all of in converted
        Cut,         // in holds only the first bytes of a character
        Unencodable, // in starts with a character, length bytes, that code page 949 lacks
        Invalid,     // in starts with bytes that are no character of the form
    };
    // Appends the conversion of in to out and advances in up to the stop.
    Stop Convert(std::string_view& in, std::string& out, std::size_t& length);

private:
    void* m_cd;
    UnicodeForm m_from;
};

// Code page 949 bytes into UTF-8, in pieces of any size; stops as the
// encoder does (never at Unencodable: every character has a UTF-8 form).
class Cp949Decoder {
public:
    Cp949Decoder();
    ~Cp949Decoder();
    Cp949Decoder(const Cp949Decoder&) = delete;
    Cp949Decoder& operator=(const Cp949Decoder&) = delete;

    Cp949Encoder::Stop Convert(std::string_view& in, std::string& out);
    // False when the system's converter could not be had (short of memory),
    // and every Convert stops at Invalid.
    bool IsOpen() const { return m_cd != reinterpret_cast<void*>(-1); }

private:
    void* m_cd;
};

// Convenience forms for texts known to be valid (our own literals, paths we
// built): invalid parts are dropped.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view wide);

} // namespace platform
