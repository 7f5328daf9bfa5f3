#include "platform/singleinstance.h"

#include "platform/lockfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// A directory that only the user can change: not a link, the user's, and
// without write permission for group or others.
bool IsOwnFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Made private when missing; good only if it then is the user's own.
bool MakeOwnFolder(const std::string& path)
{
    ::mkdir(path.c_str(), 0700);
    return IsOwnFolder(path);
}

std::string HomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
            home = pw->pw_dir;
    }
    return home;
}

} // namespace

SingleInstance::~SingleInstance()
{
    Release();
}

std::string SingleInstance::LockFolder()
{
    if (std::string runtime = AbsoluteEnv("XDG_RUNTIME_DIR"); !runtime.empty() && IsOwnFolder(runtime))
        return runtime;

    std::string temp = AbsoluteEnv("TMPDIR");
    if (temp.empty())
        temp = "/tmp";
    const std::string own = temp + "/sendalo-" + std::to_string(::geteuid());
    if (MakeOwnFolder(own))
        return own;

    // Someone else has the name in the shared folder: a folder in the
    // user's home, which nobody else can take.
    std::string cache = AbsoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        cache = home + "/.cache";
    }
    for (std::size_t at = cache.find('/', 1); at != std::string::npos; at = cache.find('/', at + 1))
        ::mkdir(cache.substr(0, at).c_str(), 0700);
    ::mkdir(cache.c_str(), 0700);
    const std::string folder = cache + "/sendalo";
    return MakeOwnFolder(folder) ? folder : std::string();
}

SingleInstance::Result SingleInstance::Acquire(const std::string& name, const std::string& folder)
{
    Release();
    m_error.clear();
    m_path.clear();
    const std::string dir = folder.empty() ? LockFolder() : folder;
    if (dir.empty()) {
        m_error = "no folder of the user's own for the lock";
        return Result::Failed;
    }
    const std::string path = dir + '/' + name;
    m_path = path;
    // The file is never removed: unlinking a lock another process may be
    // about to take would let two copies run. A link is not followed, and a
    // FIFO put in its place does not hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        m_error = path + ": not a regular file of the user's";
        return Result::Failed;
    }
    if (const int error = TryLockExclusive(fd)) {
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::AlreadyRunning;
        m_error = path + ": " + std::strerror(error);
        return Result::Failed;
    }
    m_fd = fd;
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
