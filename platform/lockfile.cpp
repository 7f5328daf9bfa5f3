#include "platform/lockfile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/cleanup.h"
#include "platform/openpath.h"

namespace platform {

LockFile::~LockFile()
{
    Release();
}

int TryLockExclusive(int fd)
{
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

std::string LockPathFor(const std::string& path)
{
    return path + ".lock";
}

LockFile::Result LockFile::Acquire(const std::string& path, int waitMilliseconds)
{
    Release();
    m_errno = 0;
    m_reason.clear();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMilliseconds);
    for (;;) {
        // Not through another user's link, in any part of the path.
        const int fd = OpenPath(path, O_RDWR | O_CREAT | O_NONBLOCK, 0600, m_reason, LastLink::Kept);
        if (fd < 0) {
            m_errno = m_reason.empty() ? errno : EPERM;
            return Result::Failed;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            m_errno = errno ? errno : EINVAL;
            ::close(fd);
            return Result::Failed;
        }
        if (const int error = TryLockExclusive(fd)) {
            ::close(fd);
            if (error != EWOULDBLOCK) {
                m_errno = error;
                return Result::Failed;
            }
            if (std::chrono::steady_clock::now() >= deadline)
                return Result::Busy;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        // The holder before us may have removed the file after we opened
        // it: the lock counts only on the file that the name still gives.
        struct stat named {};
        if (::lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            m_fd = fd;
            m_path = path;
            m_cleanupSlot = AddFileToRemoveOnSignal(path);
            return Result::Acquired;
        }
        ::close(fd);
    }
}

void LockFile::Release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that nobody takes a lock on a name
    // about to go.
    ForgetFileToRemoveOnSignal(m_cleanupSlot);
    m_cleanupSlot = -1;
    ::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

std::string LockFile::GetErrorText() const
{
    if (!m_reason.empty())
        return m_reason;
    return std::strerror(m_errno ? m_errno : EIO);
}

} // namespace platform
