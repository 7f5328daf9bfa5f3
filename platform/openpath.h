// Every path the programs open goes through here: resolved one component at
// a time, each held open without following it, so that a symbolic link is
// followed only when it is owned by the user running the program (the
// effective user) or by root. Another user's link, in a shared folder say,
// could otherwise aim a read or a write of ours at a file of the user's.
#pragma once

#include <string>
#include <sys/types.h>

namespace platform {

// Whether a link in the last component is followed (by the same rule), or
// kept as the name resolved (which the open then refuses).
enum class LastLink { Followed, Kept };

// Where a path leads once its allowed links are followed: a folder held
// open and a name in it ("." when the path names a folder).
class ResolvedPath {
public:
    ResolvedPath() = default;
    ~ResolvedPath();
    ResolvedPath(const ResolvedPath&) = delete;
    ResolvedPath& operator=(const ResolvedPath&) = delete;
    ResolvedPath(ResolvedPath&& other) noexcept;
    ResolvedPath& operator=(ResolvedPath&& other) noexcept;

    int Folder() const { return m_folder; }
    const std::string& Name() const { return m_name; }
    // The path of the name, with no link left in it (relative when the path
    // given was): for messages, locks and files named after it.
    const std::string& Path() const { return m_path; }
    // A link of the system's own (under /proc) that names no path: opened
    // as the kernel follows it, never created or replaced.
    bool IsMagicLink() const { return m_magic; }
    // The folder, now the caller's to close.
    int ReleaseFolder()
    {
        const int folder = m_folder;
        m_folder = -1;
        return folder;
    }

private:
    friend bool ResolvePath(const std::string& path, ResolvedPath& resolved, std::string& refusal,
                            LastLink lastLink);
    void Reset();

    int m_folder = -1;
    std::string m_name;
    std::string m_path;
    bool m_magic = false;
};

// Resolves path, links in its last component included; the last component
// need not exist. False with errno set on a failure of the system's, or
// with our own reason in refusal ("a symbolic link owned by another user",
// naming the link when it is not the path itself).
bool ResolvePath(const std::string& path, ResolvedPath& resolved, std::string& refusal,
                 LastLink lastLink = LastLink::Followed);

// open(2) of path under the rule above (O_CLOEXEC added): the descriptor, or
// -1 with errno set and refusal as for ResolvePath.
int OpenPath(const std::string& path, int flags, mode_t mode, std::string& refusal,
             LastLink lastLink = LastLink::Followed);

// The user running the program or root: whose links are followed, and
// whose pipes and devices are used.
bool IsTrustedOwner(uid_t owner);

} // namespace platform
