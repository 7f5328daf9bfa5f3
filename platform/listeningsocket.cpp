/*
 * Keeps a Unix stream socket listening at a path and accepts callers without blocking. Listen and
 * KeepInPlace both go through Bind, which prepares the socket in a scratch folder and renames it
 * into place. The device and inode noted there later tell whether the path still names our socket.
 * A spare descriptor is held so that Accept can still turn callers away when descriptors run out.
 */
#include "platform/listeningsocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/path.h"

namespace platform {

namespace {

constexpr int BACKLOG = 16;

} // namespace

ListeningSocket::~ListeningSocket()
{
    Close();
}

// Changes no member but m_error, and leaves fd at -1 on a failure after the scratch folder is
// made, so KeepInPlace can fail without losing the socket it has.
bool ListeningSocket::Bind(const std::string& path, int& fd, dev_t& device, ino_t& inode)
{
    const std::string folder = FolderOf(path);
    // Beside path, so that the rename stays within one file system; mkdtemp opens the folder to
    // its owner alone.
    std::string scratch = (folder.empty() ? std::string(".") : folder) + "/.socket-XXXXXX";
    if (!::mkdtemp(scratch.data())) {
        m_error = path + ": " + std::strerror(errno);
        return false;
    }
    const std::string bound = scratch + "/s";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The scratch name must fit, not path itself: it is 17 bytes longer than the folder, and the
    // strict comparison leaves room for the closing zero.
    bool ok = bound.size() < sizeof address.sun_path;
    if (!ok)
        m_error = path + ": the path is too long for a socket";
    fd = ok ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0) : -1;
    if (ok && fd < 0) {
        m_error = path + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok) {
        std::memcpy(address.sun_path, bound.c_str(), bound.size() + 1);
        struct stat st {};
        // The rename comes last, so whoever finds the socket at path meets its final mode and a
        // listening queue. It keeps the inode, so the numbers taken before it stay true.
        ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
             ::chmod(bound.c_str(), 0600) == 0 && ::listen(fd, BACKLOG) == 0 && ::lstat(bound.c_str(), &st) == 0 &&
             ::rename(bound.c_str(), path.c_str()) == 0;
        if (ok) {
            device = st.st_dev;
            inode = st.st_ino;
        } else {
            m_error = path + ": " + std::strerror(errno);
        }
    }
    ::unlink(bound.c_str()); // when the rename did not take it
    ::rmdir(scratch.c_str());
    if (!ok && fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    return ok;
}

bool ListeningSocket::Listen(const std::string& path)
{
    Close();
    m_error.clear();
    if (!Bind(path, m_fd, m_device, m_inode))
        return false;
    m_path = path;
    ReserveSpare();
    return true;
}

void ListeningSocket::ReserveSpare()
{
    if (m_spare < 0)
        m_spare = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void ListeningSocket::Close()
{
    if (m_fd >= 0) {
        struct stat st {};
        // Another program may have put its own socket at the path since; that one must stay.
        if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_device && st.st_ino == m_inode)
            ::unlink(m_path.c_str());
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_spare >= 0) {
        ::close(m_spare);
        m_spare = -1;
    }
}

ListeningSocket::Accepted ListeningSocket::Accept(int& client)
{
    client = -1;
    if (m_fd < 0)
        return Accepted::None;
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            client = fd;
            return Accepted::Client;
        }
        switch (errno) {
        // These end one attempt, not the listening, so the next caller is tried at once.
        case EINTR:
        case ECONNABORTED:
        case EPROTO:
            continue;
        case EMFILE:
        case ENFILE:
        case ENOBUFS:
        case ENOMEM:
            break;
        default: // EAGAIN, and nothing else that waiting would mend
            return Accepted::None;
        }
        // The caller would stay queued and the socket readable for ever: the
        // spare descriptor makes room to take it and hang up.
        if (m_spare < 0)
            return Accepted::Stalled;
        ::close(m_spare);
        m_spare = -1;
        const int shed = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        // Saved before close and ReserveSpare can overwrite errno.
        const int error = errno;
        if (shed >= 0)
            ::close(shed);
        ReserveSpare();
        if (shed >= 0)
            return Accepted::Shed;
        // The system asks for a descriptor before it looks for a caller.
        return error == EAGAIN || error == EWOULDBLOCK ? Accepted::None : Accepted::Stalled;
    }
}

// Binds again when the path no longer names our socket, or after Close, which leaves m_path set.
// The old descriptor is closed only once the new socket is in place.
ListeningSocket::Place ListeningSocket::KeepInPlace()
{
    if (m_path.empty())
        return Place::Failed;
    struct stat st {};
    if (m_fd >= 0 && ::lstat(m_path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == m_device &&
        st.st_ino == m_inode)
        return Place::Kept;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    if (!Bind(m_path, fd, device, inode))
        return Place::Failed;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    m_device = device;
    m_inode = inode;
    ReserveSpare();
    return Place::Renewed;
}

} // namespace platform
