/*
 * Cuts a file into views of whole lines and numbers them. Next has Fill top up one buffer until
 * CHUNK bytes wait or the file ends, then hands out all up to the last LF; what follows that LF
 * waits for the next call. Fill moves this rest to the front of the buffer, which ends the life of
 * the view given before.
 */
#include "converter/import/linereader.h"

#include <algorithm>

namespace {
constexpr std::size_t CHUNK = 1 << 20;
}

bool LineChunks::Fill(std::size_t bytes)
{
    m_buffer.erase(0, m_start);
    m_start = 0;
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + bytes);
    const std::uint32_t got = m_file.Read(m_buffer.data() + had, static_cast<std::uint32_t>(bytes));
    m_buffer.resize(had + got);
    if (m_file.HasFailed())
        return false;
    m_eof = got < bytes;
    return true;
}

LineChunks::Result LineChunks::Next(std::string_view& chunk, std::uint64_t& first)
{
    for (;;) {
        const std::size_t pending = m_buffer.size() - m_start;
        if (!m_eof && pending < CHUNK) {
            if (!Fill(CHUNK))
                return Result::ReadFailed;
            continue;
        }
        if (pending == 0)
            return Result::End;
        const std::size_t last = m_buffer.rfind('\n');
        // The search covers the whole buffer, so an LF before m_start belongs to a chunk already
        // handed out.
        const bool hasLf = last != std::string::npos && last >= m_start;
        if (!hasLf && !m_eof) {
            if (pending > m_maxLine) {
                first = m_lines + 1;
                return Result::TooLong;
            }
            if (!Fill(CHUNK))
                return Result::ReadFailed;
            continue;
        }
        // At the end the line without its LF goes with the rest.
        const std::size_t end = m_eof ? m_buffer.size() : last + 1;
        chunk = std::string_view(m_buffer).substr(m_start, end - m_start);
        first = m_lines + 1;
        // An unfinished last line counts too: "a\nb" gives 1 + 1 = 2.
        m_lines += static_cast<std::uint64_t>(std::count(chunk.begin(), chunk.end(), '\n')) + (chunk.back() != '\n');
        m_start = end;
        return Result::Chunk;
    }
}
