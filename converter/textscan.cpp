#include "converter/textscan.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "common/dictformat.h"

bool TextScan::Feed(const char* p, std::size_t n)
{
    const char* const end = p + n;
    while (p < end) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
        const char* segmentEnd = lf ? lf + 1 : end;
        const std::size_t length = segmentEnd - p;
        if (!m_content)
            m_content = std::any_of(p, segmentEnd, [](char c) { return !IsTextSpace(static_cast<std::uint8_t>(c)); });
        m_lineBytes += length;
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
    if (m_stopped && m_longLines.empty() && !m_stopShown && m_stopStart < bound) {
        m_observer.Message(NO_ROOM_FOR_WORDS);
        m_stopShown = true;
    }
}

bool TextScan::Append(const char* p, std::size_t length)
{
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
    m_stopStart = LineStart();
    m_written += length;
    m_length = 0;
    return false;
}

bool TextScan::EndLine(const char* line, std::size_t length)
{
    ++m_lineNumber;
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
        std::string().swap(m_longLine);
    }
    return true;
}

void TextScan::WriteLineBuffer()
{
    m_written += m_length;
    m_length = 0;
}
