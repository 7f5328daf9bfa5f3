#include "file.h"

#include "path.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
constexpr std::size_t WRITE_BUFFER = File::WRITE_BUFFER_BYTES;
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
    // A pipe cannot be read at a position: it is read where it stands.
    m_streaming = ::lseek(m_fd, 0, SEEK_CUR) < 0;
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
    StartWriteBuffer();
    return true;
}

// A link is followed, so that a file kept elsewhere and linked stays linked.
static std::string ResolveLink(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

bool File::CreateReplacing(const std::string& path)
{
    Close();
    m_errno = 0;
    const std::string target = ResolveLink(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return Create(path);
    if (exists) {
        // A file the user may not write stays refused, as with Create.
        const int probe = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            return Fail();
        ::close(probe);
    }
    const std::string stem = target + "." + std::to_string(::getpid()) + "-";
    for (int n = 0; n < 100 && m_fd < 0; ++n) {
        std::string name = stem + std::to_string(n) + ".tmp";
        m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_fd >= 0)
            m_tempPath = std::move(name);
        else if (errno != EEXIST)
            return Fail();
    }
    if (m_fd < 0)
        return Fail();
    if (exists)
        ::fchmod(m_fd, st.st_mode & 07777);
    m_path = path;
    m_target = target;
    m_writing = true;
    m_position = 0;
    StartWriteBuffer();
    return true;
}

bool File::Commit(bool durable)
{
    if (m_tempPath.empty())
        return Close();
    bool ok = Flush();
    if (ok && durable && ::fsync(m_fd) != 0)
        ok = Fail();
    if (::close(m_fd) != 0 && ok)
        ok = Fail();
    m_fd = -1;
    if (ok && ::rename(m_tempPath.c_str(), m_target.c_str()) != 0)
        ok = Fail();
    if (!ok)
        ::unlink(m_tempPath.c_str());
    else if (durable) {
        // The new name reaches the disk with its folder.
        const std::string parent = FolderOf(m_target);
        const char* folder = !parent.empty() ? parent.c_str() : m_target.front() == '/' ? "/" : ".";
        const int dir = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    m_tempPath.clear();
    m_target.clear();
    m_writing = false;
    EndWriteBuffer();
    return ok;
}

bool File::Fail()
{
    m_errno = errno ? errno : EIO;
    m_nWriteRoom = 0; // no more writes into the buffer either
    return false;
}

// One system read at a position, again after a signal.
ssize_t File::ReadOnce(char* p, std::size_t count, std::uint64_t at)
{
    for (;;) {
        const ssize_t got = m_streaming ? ::read(m_fd, p, count) : ::pread(m_fd, p, count, static_cast<off_t>(at));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

// Up to count bytes from at, fewer only at the end or on a failure.
std::uint32_t File::ReadDirect(char* p, std::uint32_t count, std::uint64_t at)
{
    std::uint32_t total = 0;
    while (total < count) {
        const ssize_t got = ReadOnce(p + total, count - total, at + total);
        if (got < 0) {
            Fail();
            break;
        }
        if (got == 0)
            break;
        total += static_cast<std::uint32_t>(got);
    }
    return total;
}

// Reads are made at our own position, so that a seek costs no system call:
// a binary search over two files makes one call per probe, not two.
std::uint32_t File::Read(void* buffer, std::uint32_t count)
{
    if (m_fd < 0 || m_writing)
        return 0;
    auto* p = static_cast<char*>(buffer);
    std::uint32_t total = 0;
    if (m_nReadBuffer == 0) {
        total = ReadDirect(p, count, m_position);
    } else {
        while (total < count) {
            if (m_nReadAt == m_nReadEnd) {
                // A read as large as the buffer gains nothing from it.
                if (count - total >= m_nReadBuffer) {
                    total += ReadDirect(p + total, count - total, m_position + total);
                    break;
                }
                const ssize_t got = ReadOnce(m_pReadBuffer.get(), m_nReadBuffer, m_position + total);
                if (got < 0) {
                    Fail();
                    break;
                }
                if (got == 0)
                    break;
                m_nReadAt = 0;
                m_nReadEnd = static_cast<std::size_t>(got);
            }
            const std::size_t n = std::min<std::size_t>(count - total, m_nReadEnd - m_nReadAt);
            std::memcpy(p + total, m_pReadBuffer.get() + m_nReadAt, n);
            m_nReadAt += n;
            total += static_cast<std::uint32_t>(n);
        }
    }
    m_position += total;
    return total;
}

bool File::SetReadBuffer(std::size_t bytes)
{
    if (m_fd < 0 || m_writing)
        return false;
    // What was read ahead is dropped; reads go on from our position.
    if (m_nReadAt != m_nReadEnd) {
        if (m_streaming) {
            const auto ahead = static_cast<off_t>(m_nReadEnd - m_nReadAt);
            if (::lseek(m_fd, -ahead, SEEK_CUR) < 0)
                return Fail();
        }
        DropReadAhead();
    }
    if (bytes == 0) {
        m_pReadBuffer.reset();
        m_nReadBuffer = 0;
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_NORMAL);
        return true;
    }
    if (bytes != m_nReadBuffer) {
        m_pReadBuffer.reset(new (std::nothrow) char[bytes]);
        m_nReadBuffer = m_pReadBuffer ? bytes : 0;
        if (!m_pReadBuffer)
            return false; // reads go on straight through
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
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

void File::StartWriteBuffer()
{
    if (!m_pWriteBuffer)
        m_pWriteBuffer.reset(new char[WRITE_BUFFER]);
    m_pWriteAt = m_pWriteBuffer.get();
    m_nWriteRoom = WRITE_BUFFER;
}

void File::EndWriteBuffer()
{
    m_pWriteBuffer.reset();
    m_pWriteAt = nullptr;
    m_nWriteRoom = 0;
}

bool File::WriteMore(const void* buffer, std::size_t count)
{
    if (m_fd < 0 || !m_writing) {
        if (m_errno == 0)
            m_errno = EBADF;
        return false;
    }
    if (m_errno != 0)
        return false;
    const auto* p = static_cast<const char*>(buffer);
    if (count > m_nWriteRoom && !Flush())
        return false;
    if (count >= WRITE_BUFFER) {
        if (!WriteAll(m_fd, p, count))
            return Fail();
    } else {
        std::memcpy(m_pWriteAt, p, count);
        m_pWriteAt += count;
        m_nWriteRoom -= count;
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
    const auto buffered = static_cast<std::size_t>(m_pWriteAt - m_pWriteBuffer.get());
    if (buffered > 0) {
        if (!WriteAll(m_fd, m_pWriteBuffer.get(), buffered))
            return Fail();
        m_pWriteAt = m_pWriteBuffer.get();
        m_nWriteRoom = WRITE_BUFFER;
    }
    return true;
}

bool File::Seek(std::uint64_t position)
{
    if (m_fd < 0 || !Flush())
        return false;
    if (!m_writing && !m_streaming) {
        // Only remembered: the next read is made there.
        if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
            errno = EINVAL;
            return Fail();
        }
        DropReadAhead();
        m_position = position;
        return true;
    }
    const off_t at = ::lseek(m_fd, static_cast<off_t>(position), SEEK_SET);
    if (at < 0)
        return Fail();
    DropReadAhead();
    m_position = static_cast<std::uint64_t>(at);
    return true;
}

bool File::SeekRelative(std::int64_t delta)
{
    if (m_fd < 0 || !Flush())
        return false;
    if (!m_writing && !m_streaming) {
        const auto at = static_cast<std::int64_t>(m_position);
        if ((delta < 0 && at + delta < 0) || (delta > 0 && delta > std::numeric_limits<off_t>::max() - at)) {
            errno = EINVAL;
            return Fail();
        }
        return Seek(static_cast<std::uint64_t>(at + delta));
    }
    // The system's position is ahead of ours by the bytes read ahead.
    const auto ahead = static_cast<std::int64_t>(m_nReadEnd - m_nReadAt);
    if (delta < std::numeric_limits<std::int64_t>::min() + ahead) {
        errno = EINVAL;
        return Fail();
    }
    const off_t at = ::lseek(m_fd, static_cast<off_t>(delta - ahead), SEEK_CUR);
    if (at < 0)
        return Fail();
    DropReadAhead();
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
    if (!m_tempPath.empty()) {
        // Never committed: the file it would have replaced stays as it was.
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        m_target.clear();
    }
    m_writing = false;
    EndWriteBuffer();
    m_pReadBuffer.reset();
    m_nReadBuffer = 0;
    DropReadAhead();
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
