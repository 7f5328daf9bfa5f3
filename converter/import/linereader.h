// The lines of a file read from start to end through a buffer, each without
// its LF; a line is never longer than the bound given.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

class LineReader {
public:
    LineReader(platform::File& file, std::size_t maxLine) : m_file(file), m_maxLine(maxLine) {}

    enum class Result { Line, End, TooLong, ReadFailed };
    // The next line in line (valid until the next call); the last may lack
    // its LF, which EndsWithLf tells.
    Result Next(std::string_view& line);
    bool EndsWithLf() const { return m_lf; }
    std::uint64_t Number() const { return m_number; }

private:
    bool Fill();

    platform::File& m_file;
    std::size_t m_maxLine;
    std::string m_buffer;
    std::size_t m_start = 0; // first byte not handed out
    bool m_eof = false;
    bool m_lf = true;
    std::uint64_t m_number = 0;
};
