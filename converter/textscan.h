// One pass over the text: every line goes to the data file once its LF has
// been read, and every headword line becomes an entry. A line that lies
// whole in the read block is looked at in place; only a line that goes on
// into the next block is gathered in the line buffer (its bytes only when it
// may be a headword line). A line longer than that buffer is written in
// pieces; while it may still turn out to be a headword line its bytes are
// kept for its key.
//
// The scan only counts the bytes it is done with; the data writer writes
// them. What the user is to see (the long headword lines, the lack of room)
// waits until the bytes before it are on disk; when a write fails, what lies
// in that write is still shown and nothing after it, so the user is never
// told of a line the data file did not come to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "converter/conversion.h"
#include "converter/wordentry.h"

inline constexpr const char* NO_ROOM_FOR_WORDS = "단어 저장공간 부족";

// Where a scan reads its text from.
class TextInput {
public:
    virtual ~TextInput() = default;
    // Up to count bytes; fewer only at the end of the text or on a failure.
    virtual std::uint32_t Read(char* buffer, std::uint32_t count) = 0;
    virtual bool HasFailed() const = 0;
};

// How the reading of a text ended.
enum class ScanEnd { Text, ReadFailed, TooLarge, NoRoom };

// What a look through the whole lines of a piece of text found: the lines
// after the piece's first LF, up to and including its last.
struct PieceLines {
    struct Headword {
        std::uint64_t offset; // text position of its first byte
        std::uint64_t end;    // after its LF
        std::uint64_t number; // among these lines, from 1
        std::string_view key; // to keep: in the piece's bytes, or a UTF-8 one's sort key in sortKeys
        std::uint64_t prefix; // its order prefix, worked out while the key is at hand
        bool isLong;          // more than LONG_HEADWORD_BYTES, line end included
    };
    bool found = false;      // an LF in the piece
    std::uint64_t begin = 0; // after the first LF
    std::uint64_t end = 0;   // after the last LF
    std::uint64_t lines = 0;
    bool lastBlank = false;
    // A non-blank line after a blank one. Line 1 is among them when it is
    // not blank: it is a headword line only if the line before it is blank,
    // which the piece before tells.
    std::vector<Headword> headwords;
    std::string sortKeys; // of UTF-8 headwords, one after another
};

// Looks through the whole lines of bytes[0, size), which lie at text
// position start, a text of that encoding. Touches nothing but out, so
// pieces may be looked through at once on several threads.
void ScanLines(const char* bytes, std::size_t size, std::uint64_t start, PieceLines& out,
               DictEncoding encoding = DictEncoding::Cp949);

class TextScan {
public:
    static constexpr std::size_t LINE_BUFFER = 30000;

    // The text of the list's encoding; a UTF-8 one begins with the mark,
    // which is written and is no line.
    TextScan(WordList& list, ConversionObserver& observer)
        : m_list(list), m_observer(observer), m_markLeft(TextStartOf(list.Encoding()))
    {
    }
    DictEncoding Encoding() const { return m_list.Encoding(); }

    // False when the scan stops here for lack of room for an entry.
    bool Feed(const char* p, std::size_t n);
    // The lines ScanLines found, as Feed would take their bytes; the scan
    // stands at the start of the first of them.
    bool FeedLines(const PieceLines& lines);
    // The bytes after the last LF.
    void WriteRest();
    // The bytes of the text the scan is done with, which go to the data file.
    std::uint64_t Written() const { return m_written; }
    // Shows the long headword lines, and the stop, that begin before the
    // data position bound.
    void ShowUpTo(std::uint64_t bound);
    bool Stopped() const { return m_stopped; }

private:
    bool Append(const char* p, std::size_t length);
    bool Spill();
    bool KeepForKey(const char* p, std::size_t length);
    bool StopAt(std::size_t length);
    bool EndLine(const char* line, std::size_t length);
    void WriteLineBuffer();
    std::uint64_t LineStart() const { return m_spilled ? m_lineStart : m_written; }

    struct LongLine {
        std::uint64_t number;
        std::uint64_t start; // data position of its first byte
    };

    WordList& m_list;
    ConversionObserver& m_observer;
    char m_line[LINE_BUFFER];
    std::size_t m_markLeft;        // bytes of the mark still to come
    std::size_t m_length = 0;      // bytes of the line in m_line
    std::uint64_t m_lineBytes = 0; // bytes of the whole line so far
    std::uint64_t m_lineNumber = 0;
    std::uint64_t m_lineStart = 0; // data position of a line written in pieces
    std::uint64_t m_written = 0;
    bool m_content = false;
    bool m_headwordExpected = true;
    bool m_spilled = false;
    bool m_stopped = false;
    bool m_stopShown = false;
    std::uint64_t m_stopStart = 0;
    std::string m_longLine;            // the pieces of a long line that may be a headword
    std::vector<LongLine> m_longLines; // not yet shown, from m_shown on
    std::size_t m_shown = 0;
};
