#include "singleinstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

SingleInstance::~SingleInstance()
{
    Release();
}

std::string SingleInstance::LockFolder()
{
    for (const char* var : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(var);
        if (value && *value)
            return value;
    }
    return "/tmp";
}

SingleInstance::Result SingleInstance::Acquire(const std::string& name, const std::string& folder)
{
    Release();
    std::string path = folder.empty() ? LockFolder() : folder;
    path += '/';
    path += name;
    // The file is never removed: unlinking a lock another process may be
    // about to take would let two copies run.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::AlreadyRunning : Result::Failed;
    }
    m_fd = fd;
    m_path = path;
    return Result::Acquired;
}

void SingleInstance::Release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace platform
