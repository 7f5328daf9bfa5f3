// One running copy per user: a lock file named after the instance name, in a
// folder that only the user can write, held with flock for the life of the
// process, so that the kernel lets it go whenever the process ends, also
// when it is killed. No other user can hold it, plant it or link it away.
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
    // empty. The file is opened without following a link and must be a
    // regular file of the user's. Failed: it could not be made or taken
    // (GetErrorText says why).
    Result Acquire(const std::string& name, const std::string& folder = {});
    void Release();
    bool IsHeld() const { return m_fd >= 0; }
    // The lock file, also when another process holds it (a second start
    // finds the first one's socket beside it).
    const std::string& GetPath() const { return m_path; }
    const std::string& GetErrorText() const { return m_error; }

    // The folder of the lock, each candidate checked to be a directory of
    // the user's, not a link, that neither group nor others may write:
    // $XDG_RUNTIME_DIR; else ${TMPDIR:-/tmp}/sendalo-UID, made 0700; else,
    // when someone else has taken that name, $XDG_CACHE_HOME/sendalo
    // (default ~/.cache/sendalo), made 0700. Empty when none will do.
    static std::string LockFolder();

private:
    int m_fd = -1;
    std::string m_path;
    std::string m_error;
};

} // namespace platform
