/*
 * Walks a path by hand, so that each link met is checked before it is followed. ResolvePath keeps
 * three things in step: a descriptor of the folder reached, that folder's text, and a stack of
 * components still to visit, onto which a link's target is pushed. What remains is an open folder
 * and one name in it, handed over in a ResolvedPath that owns the descriptor. OpenPath then opens
 * the name relative to that folder, and resolves again if a link has turned up there meanwhile.
 */
#include "platform/openpath.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

namespace {

// As many links as the kernel follows in one path.
constexpr int MAX_LINKS = 40;

// Owns one descriptor, -1 meaning none, so that every early return in ResolvePath closes what the
// walk had open.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { Reset(-1); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // The old descriptor is closed only here, after the new one has been opened relative to it.
    void Take(Descriptor& other) { Reset(std::exchange(other.m_fd, -1)); }
    int Release() { return std::exchange(m_fd, -1); }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// The components of path, the first at the back; a path ending in '/'
// names a folder, which "." at its end keeps.
void PushComponents(const std::string& path, std::vector<std::string>& pending)
{
    std::vector<std::string> parts;
    // Empty parts are dropped: "a//b/" gives "a", "b" and then ".", while "/" gives nothing.
    for (std::size_t at = 0; at < path.size();) {
        const std::size_t end = std::min(path.find('/', at), path.size());
        if (end > at)
            parts.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    // With "." behind it, the component before is no longer the last one: a link there is followed
    // even under LastLink::Kept, and a plain file fails with ENOTDIR.
    if (!parts.empty() && path.back() == '/')
        parts.emplace_back(".");
    // Added on top of what is pending, so a link's target is walked before the rest of the path:
    // with "c" left and a target "x/y", the order becomes x, y, c.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

std::string Join(const std::string& folder, const std::string& name)
{
    if (folder.empty())
        return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder above folder, in the text of a path with no link in it.
std::string Parent(const std::string& folder)
{
    // A relative path may climb above its start, where no name is left to cut off: "" gives "..",
    // and ".." gives "../..". Otherwise "a/b" gives "a", "a" gives "", and both "/a" and "/" give
    // "/".
    if (folder.empty() || folder == ".." || (folder.size() > 3 && folder.compare(folder.size() - 3, 3, "/..") == 0))
        return Join(folder, "..");
    const auto at = folder.rfind('/');
    if (at == std::string::npos)
        return {};
    return at == 0 ? std::string("/") : folder.substr(0, at);
}

bool OnProcFs(int folder)
{
    struct statfs fs {};
    return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The text of the link that fd holds (opened with O_PATH | O_NOFOLLOW): read
// from the very link whose owner was checked.
bool ReadLink(int fd, std::string& target)
{
    target.assign(PATH_MAX, '\0');
    // The empty name makes readlinkat read the link behind fd itself. It adds no terminator and
    // cuts a long target silently, so a completely filled buffer counts as too long.
    const ssize_t got = ::readlinkat(fd, "", target.data(), target.size());
    if (got < 0)
        return false;
    if (static_cast<std::size_t>(got) >= target.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    target.resize(static_cast<std::size_t>(got));
    // ResolvePath looks at the target's first character, so an empty one must not get through.
    if (target.empty()) {
        errno = ENOENT;
        return false;
    }
    return true;
}

} // namespace

bool IsTrustedOwner(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

ResolvedPath::~ResolvedPath()
{
    Reset();
}

ResolvedPath::ResolvedPath(ResolvedPath&& other) noexcept
    : m_folder(std::exchange(other.m_folder, -1)), m_name(std::move(other.m_name)), m_path(std::move(other.m_path)),
      m_magic(other.m_magic)
{
}

ResolvedPath& ResolvedPath::operator=(ResolvedPath&& other) noexcept
{
    // Without this check a self-assignment would close the folder and clear the strings it is
    // about to copy.
    if (this != &other) {
        Reset();
        m_folder = std::exchange(other.m_folder, -1);
        m_name = std::move(other.m_name);
        m_path = std::move(other.m_path);
        m_magic = other.m_magic;
    }
    return *this;
}

void ResolvedPath::Reset()
{
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_name.clear();
    m_path.clear();
    m_magic = false;
}

bool ResolvePath(const std::string& path, ResolvedPath& resolved, std::string& refusal, LastLink lastLink)
{
    // Emptied first and filled only at the very end, so a failed call leaves no folder or name
    // behind.
    resolved.Reset();
    refusal.clear();
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    const bool absolute = path.front() == '/';
    Descriptor folder(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0)
        return false;
    std::string text = absolute ? "/" : "";
    std::vector<std::string> pending;
    PushComponents(path, pending);
    std::string name;
    bool magic = false;
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.back());
        pending.pop_back();
        // Judged anew each round: once a final link's target is pushed, the target's own last
        // component becomes the last.
        const bool last = pending.empty();
        if (part == ".") {
            if (last)
                name = ".";
            continue;
        }
        if (part == "..") {
            // Climbs from the folder really reached: after a link "a" to "/x/y", "a/.." is "/x",
            // not the folder that holds "a".
            Descriptor up(::openat(folder.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.Get() < 0)
                return false;
            folder.Take(up);
            text = Parent(text);
            if (last)
                name = ".";
            continue;
        }
        Descriptor entry(::openat(folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (entry.Get() < 0) {
            // Only the final name may be missing; a missing folder on the way is an error. Through
            // a dangling link, the name to create is the target's.
            if (last && errno == ENOENT) {
                name = part; // to be created
                break;
            }
            return false;
        }
        struct stat st {};
        if (::fstat(entry.Get(), &st) != 0)
            return false;
        const std::string here = Join(text, part);
        // A last link that is to be kept falls through to the end of the loop and is returned as
        // the name, whoever owns it.
        if (S_ISLNK(st.st_mode) && !(last && lastLink == LastLink::Kept)) {
            if (!IsTrustedOwner(st.st_uid)) {
                refusal = "a symbolic link owned by another user";
                if (here != path)
                    refusal += " (" + here + ")";
                errno = EPERM;
                return false;
            }
            // Counted over the whole walk, so links that lead to each other end here: the 40th is
            // still followed, the 41st fails.
            if (++links > MAX_LINKS) {
                errno = ELOOP;
                return false;
            }
            if (OnProcFs(folder.Get())) {
                // The system's own ("pipe:[…]", a deleted file's): only the
                // kernel knows where it leads.
                if (last) {
                    name = part;
                    magic = true;
                    break;
                }
                // Opened without O_NOFOLLOW, so the kernel follows it, and the text keeps the
                // link's own name. In "/proc/self/fd/3", "self" is passed this way and the text
                // becomes "/proc/self"; "3", being last, is returned as a magic link.
                Descriptor in(::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (in.Get() < 0)
                    return false;
                folder.Take(in);
                text = here;
                continue;
            }
            std::string target;
            if (!ReadLink(entry.Get(), target))
                return false;
            // An absolute target starts again from the root; a relative one goes on from the
            // folder that holds the link, which is still open.
            if (target.front() == '/') {
                Descriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                if (root.Get() < 0)
                    return false;
                folder.Take(root);
                text = "/";
            }
            PushComponents(target, pending);
            continue;
        }
        if (last) {
            name = part;
            break;
        }
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
        folder.Take(entry);
        text = here;
    }
    if (name.empty())
        name = "."; // "/" itself
    // Built before name is moved away. A "." is left out of the text unless nothing else remains:
    // "/" stays "/", and "." stays ".".
    resolved.m_path = name == "." ? (text.empty() ? std::string(".") : text) : Join(text, name);
    resolved.m_name = std::move(name);
    resolved.m_magic = magic;
    resolved.m_folder = folder.Release();
    return true;
}

int OpenPath(const std::string& path, int flags, mode_t mode, std::string& refusal, LastLink lastLink)
{
    // Three attempts at most; the third returns its ELOOP to the caller.
    for (int tries = 0;; ++tries) {
        ResolvedPath resolved;
        if (!ResolvePath(path, resolved, refusal, lastLink))
            return -1;
        // A magic link can only be opened by letting the kernel follow it; any other name must not
        // be a link by now.
        const int follow = resolved.IsMagicLink() ? 0 : O_NOFOLLOW;
        const int fd = ::openat(resolved.Folder(), resolved.Name().c_str(), flags | follow | O_CLOEXEC, mode);
        // A link put in the name's place since it was resolved is resolved
        // in its turn.
        if (fd >= 0 || errno != ELOOP || lastLink == LastLink::Kept || tries == 2)
            return fd;
    }
}

} // namespace platform
