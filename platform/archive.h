// Buffered reading and writing of UTF-16 little-endian text over a File: one
// line at a time in, strings of code units out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

inline constexpr std::size_t ARCHIVE_BUFFER = 4096;

class LineReader {
public:
    // The file must be open for reading and outlive the reader.
    explicit LineReader(File& file, std::size_t bufferSize = ARCHIVE_BUFFER);

    // The next line of code units; LF or CR LF ends it and is not returned.
    // A last line without an end counts; a trailing odd byte does not.
    // False at the end of the file, or when the file fails to read.
    bool ReadLine(std::u16string& line);

    // The file reported an error (rather than its end).
    bool HasFailed() const { return m_file.HasFailed(); }

private:
    bool Fill();

    File& m_file;
    std::vector<unsigned char> m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    bool m_atEnd = false;
};

class LineWriter {
public:
    // The file must be open for writing and outlive the writer.
    explicit LineWriter(File& file, std::size_t bufferSize = ARCHIVE_BUFFER);
    // Flushes what is left; call Close to learn whether that worked.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // The code units of text, little-endian. False once anything has failed.
    bool Write(std::u16string_view text);
    // Hands the buffer to the file and flushes it; the file stays open.
    bool Close();

private:
    bool Drain();

    File& m_file;
    std::vector<unsigned char> m_buffer;
    bool m_failed = false;
};

} // namespace platform
