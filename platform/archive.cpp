#include "platform/archive.h"

#include <cstring>

namespace platform {

LineReader::LineReader(File& file, std::size_t bufferSize)
    : m_file(file), m_buffer(bufferSize < 2 ? 2 : bufferSize)
{
}

// Keeps an odd byte left over from the last fill in front of the new bytes,
// so that a code unit split across two reads is joined again.
bool LineReader::Fill()
{
    if (m_atEnd)
        return false;
    const std::size_t left = m_end - m_pos;
    if (left > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + m_pos, left);
    m_pos = 0;
    m_end = left;
    const auto room = static_cast<std::uint32_t>(m_buffer.size() - left);
    const std::uint32_t got = m_file.Read(m_buffer.data() + left, room);
    m_end += got;
    // A short read is the end of the file or an error; either way no more.
    if (got < room)
        m_atEnd = true;
    return m_end - m_pos >= 2;
}

bool LineReader::ReadLine(std::u16string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        if (m_end - m_pos < 2 && !Fill())
            return any;
        while (m_end - m_pos >= 2) {
            const auto c = static_cast<char16_t>(m_buffer[m_pos] | (m_buffer[m_pos + 1] << 8));
            m_pos += 2;
            if (c == u'\n') {
                if (!line.empty() && line.back() == u'\r')
                    line.pop_back();
                return true;
            }
            line.push_back(c);
            any = true;
        }
    }
}

LineWriter::LineWriter(File& file, std::size_t bufferSize) : m_file(file)
{
    m_buffer.reserve(bufferSize < 2 ? 2 : bufferSize & ~std::size_t(1));
}

LineWriter::~LineWriter()
{
    Drain();
}

bool LineWriter::Drain()
{
    if (m_failed)
        return false;
    if (!m_buffer.empty() && !m_file.Write(m_buffer.data(), m_buffer.size()))
        m_failed = true;
    m_buffer.clear();
    return !m_failed;
}

bool LineWriter::Write(std::u16string_view text)
{
    if (m_failed)
        return false;
    for (const char16_t c : text) {
        if (m_buffer.size() + 2 > m_buffer.capacity() && !Drain())
            return false;
        m_buffer.push_back(static_cast<unsigned char>(c & 0xFF));
        m_buffer.push_back(static_cast<unsigned char>(c >> 8));
    }
    return true;
}

bool LineWriter::Close()
{
    if (!Drain())
        return false;
    if (!m_file.Flush())
        m_failed = true;
    return !m_failed;
}

} // namespace platform
