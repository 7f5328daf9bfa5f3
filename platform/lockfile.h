// An exclusive lock between processes: a lock file held with flock. The
// file is created when missing (mode 0600; links followed only by the rule
// of platform/openpath.h, the last never) and
// removed when the lock is let go, so none is left beside the user's files;
// the kernel lets the lock go when a process dies, whatever the way.
#pragma once

#include <string>

namespace platform {

class LockFile {
public:
    LockFile() = default;
    ~LockFile();
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    enum class Result { Acquired, Busy, Failed };

    // Takes the lock of path, waiting up to waitMilliseconds for another
    // holder to let go (0: one try). Failed: the lock file cannot be made
    // or locked (GetErrorText says why).
    Result Acquire(const std::string& path, int waitMilliseconds = 0);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }
    std::string GetErrorText() const;
    int GetError() const { return m_errno; }

private:
    int m_fd = -1;
    int m_errno = 0;
    std::string m_reason; // our own, when a link was refused
    int m_cleanupSlot = -1;
    std::string m_path;
};

// An exclusive flock of fd without waiting, again after a signal: 0, or the
// system's error (EWOULDBLOCK while another holds it).
int TryLockExclusive(int fd);

// The lock file that guards writes of path: "path.lock" beside it.
std::string LockPathFor(const std::string& path);

} // namespace platform
