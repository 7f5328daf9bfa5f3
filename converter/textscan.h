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
#include <vector>

#include "converter/conversion.h"
#include "converter/wordentry.h"

inline constexpr const char* NO_ROOM_FOR_WORDS = "단어 저장공간 부족";

class TextScan {
public:
    static constexpr std::size_t LINE_BUFFER = 30000;

    TextScan(WordList& list, ConversionObserver& observer) : m_list(list), m_observer(observer) {}

    // False when the scan stops here for lack of room for an entry.
    bool Feed(const char* p, std::size_t n);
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
