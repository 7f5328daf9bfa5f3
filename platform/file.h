// A raw byte file: open for reading or create for writing (emptied), with
// writes gathered in a buffer of ours so that a system call is made per
// buffer, not per write. It closes itself when destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reader.h"

namespace platform {

class File : public IReadSeek {
public:
    File() = default;
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool Open(const std::string& path);   // read only
    bool Create(const std::string& path); // write only, an existing file emptied
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    // All bytes or false; after a failure the file keeps failing until closed.
    bool Write(const void* buffer, std::size_t count);
    bool Flush();
    bool Seek(std::uint64_t position) override;
    bool SeekRelative(std::int64_t delta) override;
    std::uint64_t GetLength() override;
    // Bytes before the next write, counting those still in the buffer.
    std::uint64_t GetPosition() const { return m_position; }
    // Flushes and closes; harmless when not open. False if the flush or the
    // close failed.
    bool Close();

    // The system's reason for the last failure ("No space left on device").
    std::string GetErrorText() const;
    bool HasFailed() const { return m_errno != 0; }

private:
    bool Fail();

    int m_fd = -1;
    bool m_writing = false;
    int m_errno = 0;
    std::uint64_t m_position = 0;
    std::string m_path;
    std::vector<char> m_buffer;
};

// The size of a file, or -1 if it cannot be read.
std::int64_t FileSize(const std::string& path);

} // namespace platform
