/*
 * Text comes in either as raw blocks through Feed or as lines already looked through by ScanLines
 * and handed to FeedLines; both end in the same list additions and counters. Feed gives complete
 * lines to EndLine, and passes through Append and Spill those that a block's end cuts. A headword
 * line is a non-blank line that follows a blank one or starts the text, so one flag,
 * m_headwordExpected, carries the state from line to line and between the two ways in. m_written
 * serves as both the count of finished bytes and the text position of the next line, so it must
 * move only after a line's start has been taken. ShowUpTo later reports what was queued, up to the
 * bound its caller gives.
 */
#include "converter/textscan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "common/dictformat.h"
#include "common/unicodekey.h"

bool TextScan::Feed(const char* p, std::size_t n)
{
    // A block may end inside the mark: with 3 bytes left and n of 2, one stays for the next call.
    // These bytes count as written but reach no line.
    if (m_markLeft > 0) {
        const std::size_t mark = std::min(n, m_markLeft);
        m_markLeft -= mark;
        m_written += mark;
        p += mark;
        n -= mark;
    }
    const char* const end = p + n;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* segmentEnd = lf ? lf + 1 : end;
        const std::size_t length = segmentEnd - p;
        if (!m_content)
            m_content = std::any_of(p, segmentEnd, [](char c) { return !IsTextSpace(static_cast<std::uint8_t>(c)); });
        m_lineBytes += length;
        // m_length alone would not do: it is 0 again right after a spill, while the line is still
        // open.
        if (lf && m_length == 0 && !m_spilled) {
            if (!EndLine(p, length))
                return false;
        } else {
            if (!Append(p, length))
                return false;
            if (lf && !EndLine(m_line, m_length))
                return false;
        }
        p = segmentEnd;
    }
    return true;
}

bool TextScan::FeedLines(const PieceLines& lines)
{
    const std::uint64_t before = m_lineNumber;
    for (const PieceLines::Headword& headword : lines.headwords) {
        if (headword.number == 1 && !m_headwordExpected)
            continue; // the line before is the body of an entry
        if (!m_list.Add(headword.key, static_cast<std::uint32_t>(headword.offset), headword.prefix)) {
            m_lineNumber = before + headword.number;
            m_stopped = true;
            m_stopStart = headword.offset;
            m_written = headword.end;
            return false;
        }
        if (headword.isLong)
            m_longLines.push_back(LongLine{before + headword.number, headword.offset});
    }
    // A piece without whole lines reports lastBlank as true, which says nothing about the text, so
    // the state must stay as it was.
    if (lines.lines > 0) {
        m_lineNumber = before + lines.lines;
        m_written = lines.end;
        m_headwordExpected = lines.lastBlank;
    }
    return true;
}

// For "ab\ncd\n\nef\ngh" at start 0, begin is 3, end is 10 and lines is 3; "cd" (number 1) and
// "ef" (number 3) are recorded. The caller has to feed "ab\n" and "gh" itself. Without an LF, only
// found, lines and the two cleared containers are meaningful.
void ScanLines(const char* bytes, std::size_t size, std::uint64_t start, PieceLines& out, DictEncoding encoding)
{
    out.headwords.clear();
    out.sortKeys.clear();
    const bool utf8 = encoding == DictEncoding::Utf8;
    out.lines = 0;
    const char* const end = bytes + size;
    const char* first = static_cast<const char*>(std::memchr(bytes, '\n', size));
    out.found = first != nullptr;
    if (!first)
        return;
    const char* const last = static_cast<const char*>(::memrchr(first, '\n', static_cast<std::size_t>(end - first)));
    const char* line = first + 1;
    const char* const stop = last + 1;
    out.begin = start + static_cast<std::uint64_t>(line - bytes);
    out.end = start + static_cast<std::uint64_t>(stop - bytes);
    bool afterBlank = true; // line 1 as if; FeedLines decides
    std::uint64_t number = 0;
    while (line < stop) {
        const char* const lf = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(stop - line)));
        const char* const next = lf + 1;
        ++number;
        const char* c = line;
        while (c < lf && IsTextSpace(static_cast<std::uint8_t>(*c)))
            ++c;
        const bool blank = c == lf;
        if (!blank && afterBlank) {
            const auto length = static_cast<std::size_t>(next - line);
            const std::uint64_t offset = start + static_cast<std::uint64_t>(line - bytes);
            std::string_view key = TrimHeadwordKey(encoding, std::string_view(line, length));
            std::uint64_t prefix;
            if (utf8) {
                // Its place in sortKeys for now: the string may still move.
                const std::size_t at = out.sortKeys.size();
                out.sortKeys += Utf8SortKey(key);
                key = std::string_view(nullptr, 0);
                prefix = at;
            } else {
                prefix = HeadwordOrderPrefix(key);
            }
            out.headwords.push_back(PieceLines::Headword{offset, offset + length, number, key, prefix,
                                                         length > LONG_HEADWORD_BYTES});
        }
        afterBlank = blank;
        line = next;
    }
    out.lines = number;
    out.lastBlank = afterBlank;
    // sortKeys no longer grows, so views into it hold from here on. Going forward matters: the
    // next headword's prefix must still be its offset, which marks where this key ends.
    if (utf8) {
        const std::string_view keys = out.sortKeys;
        for (std::size_t i = 0; i < out.headwords.size(); ++i) {
            PieceLines::Headword& headword = out.headwords[i];
            const std::size_t at = headword.prefix;
            const std::size_t next = i + 1 < out.headwords.size() ? out.headwords[i + 1].prefix : keys.size();
            headword.key = keys.substr(at, next - at);
            headword.prefix = SortKeyOrderPrefix(headword.key);
        }
    }
}

void TextScan::WriteRest()
{
    WriteLineBuffer();
}

void TextScan::ShowUpTo(std::uint64_t bound)
{
    std::size_t i = m_shown;
    for (; i < m_longLines.size() && m_longLines[i].start < bound; ++i)
        m_observer.LongHeadwordLine(m_longLines[i].number);
    // What was shown goes, lest the list grow with the text.
    if (i == m_longLines.size() || i >= 4096) {
        m_longLines.erase(m_longLines.begin(), m_longLines.begin() + static_cast<std::ptrdiff_t>(i));
        i = 0;
    }
    m_shown = i;
    // The stop waits until the queue of long lines is empty, so it is reported after them, and
    // once only.
    if (m_stopped && m_longLines.empty() && !m_stopShown && m_stopStart < bound) {
        m_observer.Message(NO_ROOM_FOR_WORDS);
        m_stopShown = true;
    }
}

bool TextScan::Append(const char* p, std::size_t length)
{
    // A line of exactly LINE_BUFFER bytes still fits. With 29990 held and 20 more, 10 fill the
    // buffer, it spills, and 10 remain. Bytes of a body line are counted but not copied, so m_line
    // then holds nothing usable.
    while (m_length + length > LINE_BUFFER) {
        const std::size_t room = LINE_BUFFER - m_length;
        if (m_headwordExpected)
            std::memcpy(m_line + m_length, p, room);
        m_length += room;
        p += room;
        length -= room;
        if (!Spill())
            return false;
    }
    if (m_headwordExpected)
        std::memcpy(m_line + m_length, p, length);
    m_length += length;
    return true;
}

// The line buffer is full and the line goes on.
bool TextScan::Spill()
{
    // The start is saved at the first spill only, before WriteLineBuffer moves m_written past it.
    if (!m_spilled) {
        m_lineStart = m_written;
        m_spilled = true;
    }
    if (m_headwordExpected && !KeepForKey(m_line, m_length))
        return StopAt(m_length);
    WriteLineBuffer();
    return true;
}

bool TextScan::KeepForKey(const char* p, std::size_t length)
{
    try {
        m_longLine.append(p, length);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// No room for the entry of this line: the line still goes to the data
// file, and the scan ends.
bool TextScan::StopAt(std::size_t length)
{
    m_stopped = true;
    // LineStart may return m_written itself, so it is read before the length is added.
    m_stopStart = LineStart();
    m_written += length;
    m_length = 0;
    return false;
}

bool TextScan::EndLine(const char* line, std::size_t length)
{
    ++m_lineNumber;
    // A blank line arms the flag and a headword line clears it; body lines leave it cleared, so
    // further lines add no entry until the next blank one.
    if (!m_content) {
        m_headwordExpected = true;
    } else if (m_headwordExpected) {
        const std::uint64_t offset = LineStart();
        std::string_view whole(line, length);
        if (m_spilled) {
            if (!KeepForKey(line, length))
                return StopAt(length);
            whole = m_longLine;
        }
        if (!m_list.Add(TrimHeadwordKey(whole), static_cast<std::uint32_t>(offset)))
            return StopAt(length);
        m_headwordExpected = false;
        if (m_lineBytes > LONG_HEADWORD_BYTES)
            m_longLines.push_back(LongLine{m_lineNumber, offset});
    }
    m_content = false;
    m_written += length;
    m_length = 0;
    m_lineBytes = 0;
    if (m_spilled) {
        m_spilled = false;
        // Swapping with an empty string gives the memory back, where clear() would usually keep
        // the capacity of a very long line.
        std::string().swap(m_longLine);
    }
    return true;
}

void TextScan::WriteLineBuffer()
{
    m_written += m_length;
    m_length = 0;
}
