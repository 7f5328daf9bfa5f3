#include "platform/file.h"

#include "platform/cleanup.h"
#include "platform/openpath.h"
#include "platform/path.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <new>
#include <fcntl.h>
#include <poll.h>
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

bool File::Opened(int fd, const std::string& path, bool writing)
{
    m_fd = fd;
    m_path = path;
    m_writing = writing;
    m_position = 0;
    m_readTo = 0;
    m_checksEnd = false;
    if (writing)
        StartWriteBuffer();
    return true;
}

// Our own reason when the rule of links refused the path, else the system's.
bool File::FailOpen(const std::string& refusal)
{
    return refusal.empty() ? Fail() : Refuse(EPERM, refusal);
}

// Blocking again, as every read and write of ours expects.
static void SetBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

bool File::Open(const std::string& path)
{
    Close();
    m_errno = 0;
    m_reason.clear();
    // Opened without waiting, so that nothing holds us before the checks.
    std::string refusal;
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK, 0, refusal);
    if (fd < 0)
        return FailOpen(refusal);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return Fail();
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return Fail();
    }
    if (!S_ISREG(st.st_mode) && !IsTrustedOwner(st.st_uid)) {
        ::close(fd); // another user's pipe or device
        return Refuse(EINVAL, "not a regular file");
    }
    if (S_ISFIFO(st.st_mode)) {
        // The user's own pipe is a stream: it waits for its writer, as
        // opening it always has. A pipe opened without waiting reads as
        // ended until a writer comes; the system tells when one has (what
        // it wrote, or its going).
        struct pollfd wait {fd, POLLIN, 0};
        while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
        }
    }
    SetBlocking(fd);
    // A pipe cannot be read at a position: it is read where it stands.
    m_streaming = ::lseek(fd, 0, SEEK_CUR) < 0;
    return Opened(fd, path, false);
}

bool File::OpenRegular(const std::string& path)
{
    Close();
    m_errno = 0;
    m_reason.clear();
    std::string refusal;
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK, 0, refusal);
    if (fd < 0)
        return FailOpen(refusal);
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return known ? Refuse(EINVAL, "not a regular file") : Fail();
    }
    SetBlocking(fd);
    m_streaming = false;
    return Opened(fd, path, false);
}

bool File::Refuse(int error, const std::string& reason)
{
    m_errno = error;
    m_reason = reason;
    m_writeRoom = 0;
    return false;
}

bool File::Create(const std::string& path)
{
    Close();
    m_errno = 0;
    m_reason.clear();
    ResolvedPath resolved;
    std::string refusal;
    if (!ResolvePath(path, resolved, refusal))
        return FailOpen(refusal);
    return CreateInPlace(resolved, path, PipeOutput::ReaderPresent);
}

// Writes the file that resolved names where it stands, emptied: a regular
// file, or a pipe or device of the user's or root's (another user's would
// take what we write, or hold us for ever).
bool File::CreateInPlace(const ResolvedPath& resolved, const std::string& path, PipeOutput pipe)
{
    const int folder = resolved.Folder();
    const char* name = resolved.Name().c_str();
    const int follow = resolved.IsMagicLink() ? 0 : AT_SYMLINK_NOFOLLOW;
    struct stat st {};
    const bool exists = ::fstatat(folder, name, &st, follow) == 0;
    const bool stream = exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    if (stream && !IsTrustedOwner(st.st_uid))
        return Refuse(EINVAL, "not a regular file");
    const int wait = stream && S_ISFIFO(st.st_mode) && pipe == PipeOutput::WaitForReader ? 0 : O_NONBLOCK;
    const int flags = O_WRONLY | O_CREAT | (stream ? 0 : O_TRUNC) | wait | O_CLOEXEC |
                      (resolved.IsMagicLink() ? 0 : O_NOFOLLOW);
    const int fd = ::openat(folder, name, flags, 0644);
    if (fd < 0) {
        // A pipe that nobody reads yet would hold us until somebody does.
        if (errno == ENXIO && stream && S_ISFIFO(st.st_mode))
            return Refuse(ENXIO, "a pipe that nobody reads");
        return Fail();
    }
    SetBlocking(fd);
    return Opened(fd, path, true);
}

std::string ResolveOutputPath(const std::string& path, std::string& reason)
{
    ResolvedPath resolved;
    if (ResolvePath(path, resolved, reason))
        return resolved.Path();
    // A failure of the system's is met again, with its reason, by the open.
    return reason.empty() ? path : std::string();
}

namespace {

// "NAME.<pid>-<n>.tmp": a replacing file of process pid for NAME;
// "NAME.<pid>-k<n>.tmp" (kept) what stood at NAME while it was replaced.
bool IsTemporaryOf(const std::string& entry, const std::string& name, pid_t& pid, bool& kept)
{
    if (entry.size() <= name.size() + 1 || entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '.')
        return false;
    const char* p = entry.c_str() + name.size() + 1;
    long long value = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && value < 1LL << 32)
        value = value * 10 + (*p++ - '0');
    if (p == digits || *p++ != '-')
        return false;
    kept = *p == 'k';
    if (kept)
        ++p;
    const char* number = p;
    while (*p >= '0' && *p <= '9')
        ++p;
    if (p == number || std::strcmp(p, ".tmp") != 0)
        return false;
    pid = static_cast<pid_t>(value);
    return value > 0 && value < 1LL << 31;
}

bool IsAlive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Whether process pid started after the time given: then it is not the
// process that wrote a file at that time (its number was used again, after
// a power loss, say). False when that cannot be told.
bool StartedAfter(pid_t pid, time_t written)
{
    FILE* stat = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!stat)
        return false;
    char line[1024];
    const bool got = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // The start time is field 22, counted after the name in parentheses.
    const char* p = got ? std::strrchr(line, ')') : nullptr;
    if (!p)
        return false;
    unsigned long long start = 0;
    int field = 2;
    for (++p; *p && field < 22; ++p)
        if (*p == ' ' && ++field == 22)
            start = std::strtoull(p + 1, nullptr, 10);
    if (field < 22)
        return false;
    FILE* boot = std::fopen("/proc/stat", "r");
    if (!boot)
        return false;
    long long bootTime = -1;
    while (std::fgets(line, sizeof line, boot))
        if (std::sscanf(line, "btime %lld", &bootTime) == 1)
            break;
    std::fclose(boot);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (bootTime < 0 || ticks <= 0)
        return false;
    // A second's grace for the rounding of both clocks.
    return bootTime + static_cast<long long>(start / static_cast<unsigned long long>(ticks)) > written + 1;
}

// Replacing files for target that a killed run of the user's left behind:
// their process is gone, so nobody will commit them.
void RemoveLeftTemporaries(int folder, const std::string& name)
{
    const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return;
    }
    const uid_t user = ::geteuid();
    struct stat present {};
    const bool targetStands = ::fstatat(folder, name.c_str(), &present, AT_SYMLINK_NOFOLLOW) == 0;
    while (const dirent* entry = ::readdir(dir)) {
        pid_t pid = 0;
        bool kept = false;
        if (!IsTemporaryOf(entry->d_name, name, pid, kept) || pid == ::getpid())
            continue;
        // A kept file may be all that is left of the target if the run died
        // between moving it aside and putting the new one in its place.
        if (kept && !targetStands)
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != user)
            continue;
        if (IsAlive(pid) && !StartedAfter(pid, st.st_mtime))
            continue; // its process may still commit it
        ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new file "stem<n>.tmp", created exclusively with the given mode; -1 on failure.
int CreateTemporary(int folder, const std::string& target, mode_t mode, std::string& name)
{
    const std::string stem = target + "." + std::to_string(::getpid()) + "-";
    static unsigned counter = 0;
    for (int tries = 0; tries < 100; ++tries) {
        name = stem + std::to_string(counter++) + ".tmp";
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

bool File::CreateReplacing(const std::string& path, PipeOutput pipe)
{
    Close();
    m_errno = 0;
    m_reason.clear();
    m_path = path;
    ResolvedPath resolved;
    std::string refusal;
    if (!ResolvePath(path, resolved, refusal))
        return FailOpen(refusal);
    struct stat st {};
    const bool exists = ::fstatat(resolved.Folder(), resolved.Name().c_str(), &st,
                                  resolved.IsMagicLink() ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    // A device or a pipe is written in place: nothing to replace.
    if (resolved.IsMagicLink() || (exists && !S_ISREG(st.st_mode)))
        return CreateInPlace(resolved, path, pipe);
    if (exists) {
        // A file the user may not write stays refused, as with Create.
        const int probe = ::openat(resolved.Folder(), resolved.Name().c_str(),
                                   O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (probe < 0)
            return Fail();
        ::close(probe);
    }
    // The final mode from the start: a private file is never readable by
    // others, not even for a moment.
    if (!CreateBeside(resolved, resolved.Name(), exists ? (st.st_mode & 0777) : 0666))
        return false;
    if (exists)
        ::fchmod(m_fd, st.st_mode & 07777); // what the umask took away
    m_target = resolved.Path();
    m_targetName = resolved.Name();
    return true;
}

// The temporary file for name in the folder resolved holds, that folder
// kept open for the renames; noted for removal on a signal.
bool File::CreateBeside(ResolvedPath& resolved, const std::string& name, mode_t mode)
{
    RemoveLeftTemporaries(resolved.Folder(), name);
    {
        // A signal between making the file and noting it would leave it.
        const DeferSignals held;
        m_fd = CreateTemporary(resolved.Folder(), name, mode, m_tempName);
        if (m_fd < 0) {
            m_tempName.clear();
            return Fail();
        }
        const std::string& at = resolved.Path();
        if (resolved.Name() != ".")
            m_tempPath = PathBeside(at, m_tempName);
        else
            m_tempPath = at == "." ? m_tempName : at == "/" ? "/" + m_tempName : JoinPath(at, m_tempName);
        m_cleanupSlot = AddFileToRemoveOnSignal(m_tempPath);
    }
    m_folder = resolved.ReleaseFolder();
    m_writing = true;
    m_position = 0;
    m_readTo = 0;
    m_checksEnd = false;
    StartWriteBuffer();
    return true;
}

namespace {

// The folder of a scratch file's stem, resolved as every path is: the stem
// itself names no file.
bool ResolveScratchFolder(const std::string& stem, ResolvedPath& resolved, std::string& refusal)
{
    const std::string folder = FolderOf(stem);
    const bool bare = LastSeparator(stem) == std::string::npos;
    return ResolvePath(bare ? std::string(".") : folder.empty() ? std::string("/") : folder + "/", resolved, refusal);
}

} // namespace

void File::RemoveLeftScratch(const std::string& stem)
{
    ResolvedPath resolved;
    std::string refusal;
    if (ResolveScratchFolder(stem, resolved, refusal))
        RemoveLeftTemporaries(resolved.Folder(), NameOf(stem));
}

bool File::CreateScratch(const std::string& stem)
{
    Close();
    m_errno = 0;
    m_reason.clear();
    m_path = stem;
    ResolvedPath resolved;
    std::string refusal;
    if (!ResolveScratchFolder(stem, resolved, refusal))
        return FailOpen(refusal);
    if (!CreateBeside(resolved, NameOf(stem), 0600))
        return false;
    m_path = m_tempPath;
    m_target.clear(); // nothing to replace: Commit fails and discards it
    return true;
}

// The bytes of a replacing file on disk and its descriptor closed, ready
// for the rename; false (the file discarded) when that failed.
bool File::FlushAndCloseForCommit(bool durable)
{
    bool ok = Flush();
    if (ok && durable && ::fsync(m_fd) != 0)
        ok = Fail();
    if (::close(m_fd) != 0 && ok)
        ok = Fail();
    m_fd = -1;
    if (!ok)
        Forget(true);
    return ok;
}

// Done with the replacing file, removing it first if asked.
void File::Forget(bool remove)
{
    if (!m_tempPath.empty()) {
        if (remove)
            ::unlinkat(m_folder, m_tempName.c_str(), 0);
        ForgetFileToRemoveOnSignal(m_cleanupSlot);
        m_cleanupSlot = -1;
    }
    if (m_folder >= 0)
        ::close(m_folder);
    m_folder = -1;
    m_tempPath.clear();
    m_tempName.clear();
    m_target.clear();
    m_targetName.clear();
    m_writing = false;
    EndWriteBuffer();
}

static void SyncFolder(int folder)
{
    // The new name reaches the disk with its folder.
    const int dir = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool File::Commit(bool durable)
{
    if (m_tempPath.empty())
        return Close();
    if (m_target.empty()) {
        Close();
        errno = EINVAL;
        return Fail();
    }
    if (!FlushAndCloseForCommit(durable))
        return false;
    const bool ok = RenameInto() || Fail();
    if (ok && durable)
        SyncFolder(m_folder);
    Forget(!ok);
    return ok;
}

namespace {

// What stood at a target before its replacement: kept under a name of the
// replacing kind (removed by a later run if this one is killed) until both
// replacements stand.
struct Previous {
    std::string kept; // empty when there was nothing to keep
    bool existed = false;
};

bool KeepPrevious(int folder, const std::string& target, Previous& previous)
{
    struct stat st {};
    previous.existed = ::fstatat(folder, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!previous.existed)
        return errno == ENOENT;
    for (int tries = 0; tries < 100; ++tries) {
        static unsigned counter = 0;
        std::string name = target + "." + std::to_string(::getpid()) + "-k" + std::to_string(counter++) + ".tmp";
        // A hard link keeps the old file in place meanwhile; where the file
        // system has none, the old file moves aside for the moment.
        if (::linkat(folder, target.c_str(), folder, name.c_str(), 0) == 0 ||
            (errno != EEXIST && ::renameat(folder, target.c_str(), folder, name.c_str()) == 0)) {
            previous.kept = std::move(name);
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void PutBack(int folder, const std::string& target, const Previous& previous)
{
    if (!previous.kept.empty())
        ::renameat(folder, previous.kept.c_str(), folder, target.c_str());
    else if (!previous.existed)
        ::unlinkat(folder, target.c_str(), 0);
}

} // namespace

bool CommitTogether(File& first, File& second)
{
    if (first.m_tempPath.empty() || second.m_tempPath.empty()) {
        const bool a = first.Commit();
        return second.Commit() && a;
    }
    const bool flushed = first.FlushAndCloseForCommit(false);
    if (!second.FlushAndCloseForCommit(false) || !flushed) {
        first.Forget(true);
        return false;
    }
    DeferSignals defer;
    Previous previous;
    if (!KeepPrevious(first.m_folder, first.m_targetName, previous)) {
        first.Fail();
        first.Forget(true);
        second.Forget(true);
        return false;
    }
    if (!first.RenameInto()) {
        first.Fail();
        PutBack(first.m_folder, first.m_targetName, Previous{previous.kept, true});
        first.Forget(true);
        second.Forget(true);
        return false;
    }
    if (!second.RenameInto()) {
        second.Fail();
        PutBack(first.m_folder, first.m_targetName, previous);
        first.Forget(false);
        second.Forget(true);
        return false;
    }
    if (!previous.kept.empty())
        ::unlinkat(first.m_folder, previous.kept.c_str(), 0);
    first.Forget(false);
    second.Forget(false);
    return true;
}

bool File::RenameInto()
{
    return ::renameat(m_folder, m_tempName.c_str(), m_folder, m_targetName.c_str()) == 0;
}

bool File::Fail()
{
    m_errno = errno ? errno : EIO;
    m_reason.clear();
    m_writeRoom = 0; // no more writes into the buffer either
    return false;
}

// One system read at a position, again after a signal.
ssize_t File::ReadOnce(char* p, std::size_t count, std::uint64_t at)
{
    for (;;) {
        const ssize_t got = m_streaming ? ::read(m_fd, p, count) : ::pread(m_fd, p, count, static_cast<off_t>(at));
        if (got > 0)
            m_readTo = std::max(m_readTo, at + static_cast<std::uint64_t>(got));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

void File::CheckEnd()
{
    struct stat st {};
    if (m_checksEnd && !m_streaming && ::fstat(m_fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) < m_readTo)
        Refuse(EIO, "the file got shorter while it was read");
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
        if (got == 0) {
            CheckEnd();
            break;
        }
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
    if (m_readBufferSize == 0) {
        total = ReadDirect(p, count, m_position);
    } else {
        while (total < count) {
            if (m_readAt == m_readEnd) {
                // A read as large as the buffer gains nothing from it.
                if (count - total >= m_readBufferSize) {
                    total += ReadDirect(p + total, count - total, m_position + total);
                    break;
                }
                const ssize_t got = ReadOnce(m_readBuffer.get(), m_readBufferSize, m_position + total);
                if (got < 0) {
                    Fail();
                    break;
                }
                if (got == 0) {
                    CheckEnd();
                    break;
                }
                m_readAt = 0;
                m_readEnd = static_cast<std::size_t>(got);
            }
            const std::size_t n = std::min<std::size_t>(count - total, m_readEnd - m_readAt);
            std::memcpy(p + total, m_readBuffer.get() + m_readAt, n);
            m_readAt += n;
            total += static_cast<std::uint32_t>(n);
        }
    }
    m_position += total;
    return total;
}

bool File::ReadAt(std::uint64_t position, void* buffer, std::uint32_t count, std::string& error) const
{
    if (m_fd < 0 || m_writing || m_streaming) {
        error = std::strerror(EBADF);
        return false;
    }
    if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()) - count) {
        error = std::strerror(EINVAL);
        return false;
    }
    auto* p = static_cast<char*>(buffer);
    for (std::uint32_t total = 0; total < count;) {
        const ssize_t got = ::pread(m_fd, p + total, count - total, static_cast<off_t>(position + total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? std::strerror(errno) : "unexpected end of file";
            return false;
        }
        total += static_cast<std::uint32_t>(got);
    }
    return true;
}

bool File::SetReadBuffer(std::size_t bytes)
{
    if (m_fd < 0 || m_writing)
        return false;
    // What was read ahead is dropped; reads go on from our position.
    if (m_readAt != m_readEnd) {
        if (m_streaming) {
            const auto ahead = static_cast<off_t>(m_readEnd - m_readAt);
            if (::lseek(m_fd, -ahead, SEEK_CUR) < 0)
                return Fail();
        }
        DropReadAhead();
    }
    if (bytes == 0) {
        m_readBuffer.reset();
        m_readBufferSize = 0;
        ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_NORMAL);
        return true;
    }
    if (bytes != m_readBufferSize) {
        m_readBuffer.reset(new (std::nothrow) char[bytes]);
        m_readBufferSize = m_readBuffer ? bytes : 0;
        if (!m_readBuffer)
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
    if (!m_writeBuffer)
        m_writeBuffer.reset(new char[WRITE_BUFFER]);
    m_writeAt = m_writeBuffer.get();
    m_writeRoom = WRITE_BUFFER;
    m_writebackFrom = 0;
}

void File::EndWriteBuffer()
{
    m_writeBuffer.reset();
    m_writeAt = nullptr;
    m_writeRoom = 0;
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
    if (count > m_writeRoom && !Flush())
        return false;
    if (count >= WRITE_BUFFER) {
        if (!WriteAll(m_fd, p, count))
            return Fail();
    } else {
        std::memcpy(m_writeAt, p, count);
        m_writeAt += count;
        m_writeRoom -= count;
    }
    m_position += count;
    return true;
}

void File::StartWriteback()
{
    if (m_fd < 0 || !m_writing || m_errno != 0)
        return;
    const std::uint64_t handed = m_position - static_cast<std::uint64_t>(m_writeAt - m_writeBuffer.get());
    if (handed > m_writebackFrom &&
        ::sync_file_range(m_fd, static_cast<off_t>(m_writebackFrom), static_cast<off_t>(handed - m_writebackFrom),
                          SYNC_FILE_RANGE_WRITE) == 0)
        m_writebackFrom = handed;
}

void DropCachedPages(const std::string& path)
{
    std::string refusal;
    const int fd = OpenPath(path, O_RDONLY | O_NONBLOCK, 0, refusal);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

bool File::Flush()
{
    if (m_fd < 0 || !m_writing)
        return m_errno == 0;
    if (m_errno != 0)
        return false;
    const auto buffered = static_cast<std::size_t>(m_writeAt - m_writeBuffer.get());
    if (buffered > 0) {
        if (!WriteAll(m_fd, m_writeBuffer.get(), buffered))
            return Fail();
        m_writeAt = m_writeBuffer.get();
        m_writeRoom = WRITE_BUFFER;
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
    const auto ahead = static_cast<std::int64_t>(m_readEnd - m_readAt);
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
    // Never committed: the file it would have replaced stays as it was.
    Forget(true);
    m_readBuffer.reset();
    m_readBufferSize = 0;
    DropReadAhead();
    return ok;
}

std::string File::GetErrorText() const
{
    if (!m_reason.empty())
        return m_reason;
    return std::strerror(m_errno ? m_errno : EIO);
}

std::int64_t FileSize(const std::string& path)
{
    std::string refusal;
    const int fd = OpenPath(path, O_PATH, 0, refusal);
    struct stat st {};
    const bool known = fd >= 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0)
        ::close(fd);
    return known ? static_cast<std::int64_t>(st.st_size) : -1;
}

} // namespace platform
