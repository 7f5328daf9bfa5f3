#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

// A file read in chunks of whole lines, for sources whose lines are taken
// apart elsewhere; the last chunk may end without an LF. A line is never
// longer than the bound given.
class LineChunks {
public:
    LineChunks(platform::File& file, std::size_t maxLine) : m_file(file), m_maxLine(maxLine) {}

    enum class Result { Chunk, End, TooLong, ReadFailed };
    // The next chunk (valid until the next call) and the number of its first
    // line. TooLong: line first is longer than the bound.
    Result Next(std::string_view& chunk, std::uint64_t& first);

private:
    bool Fill(std::size_t bytes);

    platform::File& m_file;
    std::size_t m_maxLine;
    std::string m_buffer;
    std::size_t m_start = 0;
    bool m_eof = false;
    std::uint64_t m_lines = 0; // lines handed out
};
