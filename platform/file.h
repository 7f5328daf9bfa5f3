// A raw byte file: open for reading or create for writing (emptied), with
// writes gathered in a buffer of ours so that a system call is made per
// buffer, not per write. Reads go straight to the system, at our own
// position, unless a read buffer is asked for. It closes itself when destroyed.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

#include "common/reader.h"

namespace platform {

class ResolvedPath;

// How an output that is a pipe of the user's is opened: only when its reader
// is there already (a file the user did not name, beside a source, which
// must never hold the program), or waiting for its reader (a stream the
// user named).
enum class PipeOutput { ReaderPresent, WaitForReader };

// Every path is opened by the rule of platform/openpath.h: a symbolic link,
// in any component, is followed only when it is the user's or root's. A
// pipe or device of another user is refused as "not a regular file".
class File : public IReadSeek {
public:
    // Writes gather in a buffer of this size; a write that does not fit
    // flushes it, and one of this size or more goes straight to the system.
    static constexpr std::size_t WRITE_BUFFER_BYTES = 64 * 1024;

    File() = default;
    ~File() override;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Read only; a pipe of the user's is read where it stands, waiting for
    // its writer.
    bool Open(const std::string& path);
    // Read only, and only a regular file: opened without blocking (a FIFO
    // with no writer would hold the caller for ever), then checked; anything
    // else fails with "not a regular file".
    bool OpenRegular(const std::string& path);
    // Write only, an existing file emptied; a pipe only when it has a reader.
    bool Create(const std::string& path);
    // Write only, into a new file beside path that takes its place on Commit;
    // until then, and after any failure, path keeps what it held. A path that
    // names no regular file (a device, a pipe of the user's or root's) is
    // written in place, a pipe as pipe says. The new file is created
    // exclusively, in the folder resolved once and held open, without
    // following links, with its final mode, and is removed if a termination
    // signal ends the program (see RemoveFilesOnSignals); files of this kind
    // left behind by a killed run of the user's are removed first.
    bool CreateReplacing(const std::string& path, PipeOutput pipe = PipeOutput::ReaderPresent);
    // Write only, a private file (mode 0600) "stem.<pid>-<n>.tmp" for a
    // step's own bytes: created as a replacing file is, removed on Close and
    // if a termination signal ends the program; what a killed run of the
    // user's left under the same stem is removed first. It takes no
    // file's place: Commit discards it too.
    bool CreateScratch(const std::string& stem);
    // What CreateScratch removes first, without making a file.
    static void RemoveLeftScratch(const std::string& stem);
    // Where the bytes are until Commit (a replacing or scratch file), else
    // the path opened.
    const std::string& GetBytesPath() const { return m_tempPath.empty() ? m_path : m_tempPath; }
    // Flushes and closes; a replacing file then takes the place of its path
    // (durable: synced to disk first). Close without Commit discards it.
    bool Commit(bool durable = false);
    // Both replacing files take their places, or neither: if the second
    // cannot, the first path gets back what it held. A termination signal
    // meanwhile waits until both are in place or both rolled back.
    friend bool CommitTogether(File& first, File& second);
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

    // For a file read from start to end: reads of the system are made
    // bytes at a time and handed out in the sizes asked for. Positions stay
    // exact, and a seek drops what was read ahead. For the file now open
    // for reading; Close ends it. 0 turns it off.
    bool SetReadBuffer(std::size_t bytes);
    // For a file read once from its start to its end (a conversion's source):
    // at the end, a file now shorter than what was read of it fails the
    // reading, for a read that raced the cut may have given zeros for what
    // was cut. Other readers take the end as it stands. Until Close.
    void CheckEndAgainstWhatWasRead() { m_checksEnd = true; }

    std::uint32_t Read(void* buffer, std::uint32_t count) override;
    // count bytes at position, for readers on several threads at once: the
    // file's own position, buffer and failure are left alone. False, with
    // the system's reason in error (or "unexpected end of file"), unless
    // all of them came.
    bool ReadAt(std::uint64_t position, void* buffer, std::uint32_t count, std::string& error) const;
    // All bytes or false; after a failure the file keeps failing until closed.
    bool Write(const void* buffer, std::size_t count)
    {
        // Most writes are a line or a record: straight into the buffer.
        if (count < m_writeRoom) {
            std::memcpy(m_writeAt, buffer, count);
            m_writeAt += count;
            m_writeRoom -= count;
            m_position += count;
            return true;
        }
        return WriteMore(buffer, count);
    }
    bool Flush();
    // Asks the system to start writing to disk what it was handed so far,
    // without waiting: a file renamed over another is then not written out
    // all at once by the rename.
    void StartWriteback();
    bool Seek(std::uint64_t position) override;
    bool SeekRelative(std::int64_t delta) override;
    std::uint64_t GetLength() override;
    // Bytes before the next write, counting those still in the buffer.
    std::uint64_t GetPosition() const { return m_position; }
    // Flushes and closes; harmless when not open. False if the flush or the
    // close failed.
    bool Close();

    // The system's reason for the last failure ("No space left on device").
    std::string GetErrorText() const;
    bool HasFailed() const { return m_errno != 0; }
    // The reason when we refused a file ourselves (a link of another user,
    // not a regular file); empty after a failure of the system's.
    const std::string& GetRefusal() const { return m_reason; }

private:
    bool Fail();
    bool FailOpen(const std::string& refusal);
    bool Opened(int fd, const std::string& path, bool writing);
    bool CreateInPlace(const ResolvedPath& resolved, const std::string& path, PipeOutput pipe);
    bool CreateBeside(ResolvedPath& resolved, const std::string& name, mode_t mode);
    bool RenameInto();
    void CheckEnd();
    bool Refuse(int error, const std::string& reason);
    bool FlushAndCloseForCommit(bool durable);
    void Forget(bool remove);
    bool WriteMore(const void* buffer, std::size_t count);
    void StartWriteBuffer();
    void EndWriteBuffer();
    ssize_t ReadOnce(char* p, std::size_t count, std::uint64_t at);
    std::uint32_t ReadDirect(char* p, std::uint32_t count, std::uint64_t at);
    void DropReadAhead() { m_readAt = m_readEnd = 0; }

    int m_fd = -1;
    bool m_writing = false;
    std::uint64_t m_readTo = 0; // the end of the furthest bytes read
    bool m_checksEnd = false;
    bool m_streaming = false; // read where the system stands (a pipe), not at m_position
    int m_errno = 0;
    std::string m_reason;   // our own reason for m_errno, when the system has none
    int m_cleanupSlot = -1; // the temporary file's place among those removed on a signal
    std::uint64_t m_position = 0;
    std::string m_path;
    std::string m_tempPath; // a replacing file's bytes, until Commit
    std::string m_target;   // the file it replaces (its links resolved)
    int m_folder = -1;      // the folder of both, held from the start
    std::string m_tempName;   // their names in it
    std::string m_targetName;
    std::unique_ptr<char[]> m_writeBuffer;
    char* m_writeAt = nullptr;   // end of the bytes not yet written
    std::size_t m_writeRoom = 0; // left in the buffer; 0 unless writing without failure
    std::unique_ptr<char[]> m_readBuffer;
    std::size_t m_readBufferSize = 0; // its size; 0 when reads go straight through
    std::size_t m_readAt = 0;     // next byte to hand out
    std::size_t m_readEnd = 0;    // end of the bytes read ahead
    std::uint64_t m_writebackFrom = 0; // where StartWriteback goes on
};

bool CommitTogether(File& first, File& second);

// Drops the cached pages of the regular file at path (it keeps its bytes):
// a file about to be replaced then frees no memory all at once when the
// rename takes it away.
void DropCachedPages(const std::string& path);

// The size of a file, or -1 if it cannot be read.
std::int64_t FileSize(const std::string& path);

// The file an output path writes: its links followed, each only when it is
// owned by the user running the program or by root (the rule the kernel
// applies to links in sticky folders, here for every folder and every
// component). Empty, with the reason in reason, when a link is someone
// else's; the path as given when the system cannot resolve it.
std::string ResolveOutputPath(const std::string& path, std::string& reason);

} // namespace platform
