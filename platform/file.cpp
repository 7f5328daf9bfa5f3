#include "file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr std::size_t WRITE_BUFFER = 64 * 1024;
}

File::~File()
{
    Close();
}

bool File::Open(const std::string& path)
{
    Close();
    m_errno = 0;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return Fail();
    struct stat st {};
    if (::fstat(m_fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        m_errno = EISDIR;
        return false;
    }
    m_path = path;
    m_writing = false;
    m_position = 0;
    return true;
}

bool File::Create(const std::string& path)
{
    Close();
    m_errno = 0;
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return Fail();
    m_path = path;
    m_writing = true;
    m_position = 0;
    m_buffer.clear();
    m_buffer.reserve(WRITE_BUFFER);
    return true;
}

bool File::Fail()
{
    m_errno = errno ? errno : EIO;
    return false;
}

std::uint32_t File::Read(void* buffer, std::uint32_t count)
{
    if (m_fd < 0 || m_writing)
        return 0;
    auto* p = static_cast<char*>(buffer);
    std::uint32_t total = 0;
    while (total < count) {
        const ssize_t got = ::read(m_fd, p + total, count - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            Fail();
            break;
        }
        if (got == 0)
            break;
        total += static_cast<std::uint32_t>(got);
    }
    m_position += total;
    return total;
}

static bool WriteAll(int fd, const char* p, std::size_t count)
{
    while (count > 0) {
        const ssize_t put = ::write(fd, p, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        p += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::Write(const void* buffer, std::size_t count)
{
    if (m_fd < 0 || !m_writing) {
        if (m_errno == 0)
            m_errno = EBADF;
        return false;
    }
    if (m_errno != 0)
        return false;
    const auto* p = static_cast<const char*>(buffer);
    if (m_buffer.size() + count > WRITE_BUFFER && !Flush())
        return false;
    if (count >= WRITE_BUFFER) {
        if (!WriteAll(m_fd, p, count))
            return Fail();
    } else {
        m_buffer.insert(m_buffer.end(), p, p + count);
    }
    m_position += count;
    return true;
}

bool File::Flush()
{
    if (m_fd < 0 || !m_writing)
        return m_errno == 0;
    if (m_errno != 0)
        return false;
    if (!m_buffer.empty()) {
        if (!WriteAll(m_fd, m_buffer.data(), m_buffer.size()))
            return Fail();
        m_buffer.clear();
    }
    return true;
}

bool File::Seek(std::uint64_t position)
{
    if (m_fd < 0 || !Flush())
        return false;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET);
    if (at < 0)
        return Fail();
    m_position = static_cast<std::uint64_t>(at);
    return true;
}

bool File::SeekRelative(std::int64_t delta)
{
    if (m_fd < 0 || !Flush())
        return false;
    const off_t at = ::lseek(m_fd, static_cast<off_t>(delta), SEEK_CUR);
    if (at < 0)
        return Fail();
    m_position = static_cast<std::uint64_t>(at);
    return true;
}

std::uint64_t File::GetLength()
{
    if (m_fd < 0)
        return 0;
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        return 0;
    std::uint64_t length = static_cast<std::uint64_t>(st.st_size);
    if (m_writing) {
        // Bytes still in the buffer belong to the file already.
        const std::uint64_t end = m_position;
        if (end > length)
            length = end;
    }
    return length;
}

bool File::Close()
{
    if (m_fd < 0)
        return true;
    bool ok = Flush();
    if (::close(m_fd) != 0 && ok)
        ok = Fail();
    m_fd = -1;
    m_writing = false;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return ok;
}

std::string File::GetErrorText() const
{
    return std::strerror(m_errno ? m_errno : EIO);
}

std::int64_t FileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

} // namespace platform
