#include "converter/import/linereader.h"

namespace {
constexpr std::uint32_t BLOCK = 256 * 1024;
}

bool LineReader::Fill()
{
    m_buffer.erase(0, m_start);
    m_start = 0;
    const std::size_t had = m_buffer.size();
    m_buffer.resize(had + BLOCK);
    const std::uint32_t got = m_file.Read(m_buffer.data() + had, BLOCK);
    m_buffer.resize(had + got);
    if (m_file.HasFailed())
        return false;
    m_eof = got < BLOCK;
    return true;
}

LineReader::Result LineReader::Next(std::string_view& line)
{
    std::size_t searched = m_start;
    for (;;) {
        const std::size_t lf = m_buffer.find('\n', searched);
        if (lf != std::string::npos && lf - m_start <= m_maxLine) {
            line = std::string_view(m_buffer).substr(m_start, lf - m_start);
            m_start = lf + 1;
            ++m_number;
            return Result::Line;
        }
        if (m_buffer.size() - m_start > m_maxLine) {
            ++m_number;
            return Result::TooLong;
        }
        if (m_eof) {
            if (m_start == m_buffer.size())
                return Result::End;
            line = std::string_view(m_buffer).substr(m_start);
            m_start = m_buffer.size();
            m_lf = false;
            ++m_number;
            return Result::Line;
        }
        searched = m_buffer.size() - m_start;
        if (!Fill())
            return Result::ReadFailed;
        searched += m_start; // m_start is 0 after a fill
    }
}
