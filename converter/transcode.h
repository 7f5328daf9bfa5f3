// Source texts in UTF-8 or UTF-16 become code page 949 text as they are read:
// a dictionary holds code page 949 only. Which encoding a text is in, the
// conversion itself, and what happens to characters code page 949 lacks are
// decided here, for every reader of source texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/dictformat.h"
#include "platform/codepage.h"

enum class TextEncoding { Cp949, Utf8, Utf16LE, Utf16BE };
// What the user may ask for: one of the encodings, or the rule below.
enum class EncodingChoice { Auto, Cp949, Utf8, Utf16 };
// A character code page 949 lacks fails the conversion, or becomes '?'.
enum class UnencodablePolicy { Fail, Replace };

// How a source text is read, and what the dictionary made of it holds: code
// page 949 (the text converted into it where it is Unicode) or UTF-8 (the
// text's own characters, a code page 949 text decoded).
struct SourceReading {
    EncodingChoice encoding = EncodingChoice::Cp949;
    UnencodablePolicy unencodable = UnencodablePolicy::Fail;
    DictEncoding stored = DictEncoding::Cp949;
};

// "cp949", "utf-8" (also "utf8", any case): what --store names.
bool ParseStoredEncoding(std::string_view name, DictEncoding& stored);

// "auto", "cp949", "utf-8", "utf-16" (also "utf8", "utf16", any case); false
// for anything else.
bool ParseEncodingChoice(std::string_view name, EncodingChoice& choice);
bool ParseUnencodablePolicy(std::string_view name, UnencodablePolicy& policy);
// "UTF-8", "UTF-16", "code page 949": as messages and questions name them.
const char* EncodingName(TextEncoding encoding);

// The rule for a text of no given encoding: a byte-order mark decides; else
// a text that is valid UTF-8 and holds a byte above 0x7F is UTF-8; else it is
// code page 949 -- except a text that holds more valid UTF-8 sequences of
// several bytes than bytes that begin none, and is no valid code page 949
// text either: that is UTF-8 with damage, taken as UTF-8 so that its reading
// fails at the damaged line instead of making a dictionary of its UTF-8
// bytes. (Code page 949 Hangul is seldom valid UTF-8: most of its lead bytes
// and trail bytes begin no UTF-8 character, so such a text has far more
// bytes that begin none than valid sequences; and a valid one is never
// taken for UTF-8.) Fed the text from its start until Decided().
class EncodingDetector {
public:
    // A text with bytes that begin no UTF-8 character is judged by this
    // much of it from its first non-ASCII byte on.
    static constexpr std::size_t JUDGED_BYTES = 64 * 1024;

    void Feed(const char* p, std::size_t n);
    // No more bytes can change the result.
    bool Decided() const { return m_decided; }
    // At the end of the text, or once decided.
    TextEncoding Result() const;
    // Before the end: UTF-8 once its first non-ASCII bytes were valid UTF-8,
    // or by the counts so far when some were not.
    TextEncoding ResultSoFar() const;
    bool SawNonAscii() const { return m_nonAscii; }
    // Whether the rule would judge more of the text than it was fed: before
    // its first non-ASCII byte, and while bytes that begin no UTF-8 character
    // were seen within less than JUDGED_BYTES of it.
    bool WantsMore() const { return !m_decided && (!m_nonAscii || m_invalid > 0); }

private:
    void Decide(TextEncoding encoding);
    void CheckStart();
    void Take(const char* p, std::size_t n);
    void Validate(const char* p, std::size_t n);
    void ValidateByte(unsigned char b);
    void CheckCp949(const char* p, std::size_t n);
    TextEncoding Judge(bool atEnd) const;

    std::string m_start; // up to the three bytes of a byte-order mark
    bool m_markChecked = false;
    bool m_decided = false;
    bool m_nonAscii = false;
    TextEncoding m_result = TextEncoding::Cp949;
    int m_pending = 0;            // continuation bytes still to come
    int m_taken = 0;              // and those taken of the same character
    unsigned char m_low = 0x80;   // range of the next continuation byte
    unsigned char m_high = 0xBF;
    std::uint64_t m_valid = 0;    // UTF-8 characters of several bytes
    std::uint64_t m_invalid = 0;  // bytes that begin no UTF-8 character
    std::uint64_t m_judged = 0;   // bytes fed from the first non-ASCII one on
    bool m_cp949 = true;          // valid code page 949 text so far
    std::string m_cp949Carry;     // a lead byte whose trail is still to come
};

TextEncoding DetectEncoding(std::string_view text);

// The encoding a choice means for a text that starts with start: the rule for
// Auto; for UTF-16 the byte-order mark, or without one the side its zero
// bytes stand on (little-endian when that tells nothing).
TextEncoding ResolveEncoding(EncodingChoice choice, std::string_view start);

// Bytes of the byte-order mark at the start of a text of that encoding.
std::size_t ByteOrderMarkLength(TextEncoding encoding, std::string_view start);

// A code page 949 text whose start looks like UTF-16 written without a
// byte-order mark: many zero bytes, nearly all on one side.
bool LooksLikeUtf16WithoutMark(std::string_view start);

// The lines that held characters code page 949 lacks: the first
// UNENCODABLE_LINES_SHOWN of them, and how many there were.
inline constexpr std::size_t UNENCODABLE_LINES_SHOWN = 10;

class UnencodableLines {
public:
    // One character code page 949 lacks, or several of one line (count the
    // replaced ones), at line (1-based): written as its code page 949
    // equivalent (mapped) or as '?'. A line added again counts once.
    void Add(std::uint64_t line, std::uint64_t mapped = 0, std::uint64_t replaced = 1);
    bool Empty() const { return m_all.count == 0; }
    // As many as are shown: more would not change a refusal.
    bool Full() const { return m_all.first.size() == UNENCODABLE_LINES_SHOWN; }
    // The lines that hold such characters, mapped or not.
    const std::vector<std::uint64_t>& First() const { return m_all.first; }
    std::uint64_t Count() const { return m_all.count; }
    // The lines that hold a '?'.
    const std::vector<std::uint64_t>& FirstReplaced() const { return m_replaced.first; }
    std::uint64_t CountReplaced() const { return m_replaced.count; }
    // Characters, by what became of them.
    std::uint64_t MappedCharacters() const { return m_mappedCharacters; }
    std::uint64_t ReplacedCharacters() const { return m_replacedCharacters; }

private:
    struct Lines {
        std::vector<std::uint64_t> first;
        std::uint64_t count = 0;
        std::uint64_t last = 0;
        void Add(std::uint64_t line);
    };
    Lines m_all, m_replaced;
    std::uint64_t m_mappedCharacters = 0;
    std::uint64_t m_replacedCharacters = 0;
};

// The messages that name the file and the lines: the refusal (Fail), which
// names the lines of every such character and says only that there were
// more than it lists, and the warning (Replace), which names the lines where
// '?' was written, counts them all, and says how many characters were
// mapped and how many became '?'.
std::string UnencodableRefusal(const std::string& path, const UnencodableLines& lines);
std::string UnencodableWarning(const std::string& path, const UnencodableLines& lines);
// Whether a conversion's message is such a refusal: the window then offers
// to write '?' instead.
bool IsUnencodableRefusal(const std::string& message);
// Bytes that are no text of the encoding, at a line of the source.
std::string InvalidTextMessage(const std::string& path, TextEncoding encoding, std::uint64_t line);
bool IsInvalidTextMessage(const std::string& message, const std::string& path, TextEncoding encoding);
// After that message, where the encoding came from the rule.
inline constexpr const char* TAKE_AS_CP949_HINT = " (--encoding cp949 takes its bytes as they stand)";
// A zero byte (a NUL character of any encoding), at a line of the source:
// no dictionary text holds one.
std::string ZeroByteMessage(const std::string& path, std::uint64_t line);

// A text in pieces of any size into code page 949, or into UTF-8; a
// character cut between two pieces waits for the next. Its byte-order mark is
// dropped; into code page 949 every character it lacks becomes its
// equivalent or '?' and its line is noted, so that the caller applies its
// policy (into UTF-8 every character has its form). Lines are those of the
// source: an LF stays an LF.
class TextTranscoder {
public:
    explicit TextTranscoder(TextEncoding from, DictEncoding to = DictEncoding::Cp949);
    ~TextTranscoder();

    // Appends to out; false, from then on, at bytes that are no text of the
    // encoding (InvalidLine says where).
    bool Feed(std::string_view in, std::string& out);
    // The end of the text: a character left incomplete is invalid.
    bool Finish(std::string& out);

    const UnencodableLines& Unencodable() const { return m_unencodable; }
    std::uint64_t InvalidLine() const { return m_invalidLine; }

private:
    void CountLines(const std::string& out, std::size_t from);
    // Into UTF-8: what of in is done, the rest left in in.
    platform::Cp949Encoder::Stop ToUtf8(std::string_view& in, std::string& out);

    TextEncoding m_from;
    DictEncoding m_to;
    std::unique_ptr<platform::Cp949Encoder> m_encoder;
    std::unique_ptr<platform::Cp949Decoder> m_decoder;
    std::string m_carry;  // the first bytes of a cut character
    bool m_started = false;
    std::uint64_t m_lines = 0; // LFs written so far
    UnencodableLines m_unencodable;
    std::uint64_t m_invalidLine = 0;
};

// A decoder of code page 949 into UTF-8. The system has the converter, so
// one that cannot be opened means the memory ran short: std::bad_alloc.
std::unique_ptr<platform::Cp949Decoder> OpenCp949Decoder();

// Appends utf8 to out when it is UTF-8 throughout; false, out as it was,
// when it is not.
bool AppendValidUtf8(std::string_view utf8, std::string& out);

// One piece of UTF-8 (a headword, a definition) into code page 949, each
// character it lacks as its equivalent or as '?'. False for bytes that are
// not UTF-8; unencodable counts the characters written as '?', mapped
// (when given) those written as their equivalent.
bool Utf8ToCp949(std::string_view utf8, std::string& out, std::size_t& unencodable, std::size_t* mapped = nullptr);
// The same after what out holds; on false out is left as it was.
bool AppendUtf8AsCp949(std::string_view utf8, std::string& out, std::size_t& unencodable,
                       std::size_t* mapped = nullptr);

// Characters that code page 949 lacks but holds a clear equivalent of: a
// no-break space is a space, an em dash the horizontal bar, a ligature its
// letters, a zero-width space nothing. The equivalent's code page 949 bytes
// (never more than the character's UTF-8 bytes), or null for a character
// without one. Written in place of the character wherever a text becomes
// code page 949; only the others become '?'.
const std::string* Cp949EquivalentOf(char32_t c);
