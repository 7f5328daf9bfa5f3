// One running copy per user: a lock file named after the instance name,
// held with flock for the life of the process, so that the kernel lets it go
// whenever the process ends, also when it is killed.
#pragma once

#include <string>

namespace platform {

class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Result { Acquired, AlreadyRunning, Failed };

    // Takes the lock file `name` in folder, or in LockFolder() when folder is
    // empty. Failed means the lock file could not be made at all.
    Result Acquire(const std::string& name, const std::string& folder = {});
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

    // $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
    static std::string LockFolder();

private:
    int m_fd = -1;
    std::string m_path;
};

} // namespace platform
