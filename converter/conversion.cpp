#include "conversion.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/stat.h>

#include "dictformat.h"
#include "file.h"
#include "lockfile.h"
#include "path.h"
#include "wordentry.h"

namespace {

constexpr std::uint32_t READ_BLOCK = 4096;
// The blocks above stay the algorithm's; the system is asked for this much.
constexpr std::size_t READ_AHEAD = 64 * 1024;
constexpr std::size_t LINE_BUFFER = 30000;

const char* const MSG_NO_TEXT = "변환할 파일을 선택하지 않았습니다.";
const char* const MSG_NO_DATA = "텍스트로 변환할 파일을 선택하지 않았습니다.";
const char* const MSG_NO_ROOM = "단어 저장공간 부족";

std::string CannotOpen(const std::string& path)
{
    return "Cannot open - " + path;
}

// With our own reason where we refused (a link of another user, not a
// regular file); the system's failures keep the plain message.
std::string CannotOpen(const std::string& path, const platform::File& file)
{
    const std::string& refusal = file.GetRefusal();
    return refusal.empty() ? CannotOpen(path) : CannotOpen(path) + ": " + refusal;
}

std::string CannotRead(const platform::File& file)
{
    return "Cannot read - " + file.GetPath() + ": " + file.GetErrorText();
}

std::string CannotWrite(const platform::File& file)
{
    return "Cannot write - " + file.GetPath() + ": " + file.GetErrorText();
}

std::string TooLarge(const std::string& path)
{
    return "Too large for a dictionary (4 GiB or more) - " + path;
}

std::string SourceOverwritten(const std::string& path)
{
    return "Cannot write over the file being converted - " + path;
}

std::string Busy(const std::string& path)
{
    return "Another conversion is writing this file - " + path;
}

// Locks for the outputs of one conversion: the file each path writes (its
// links followed as File::CreateReplacing follows them), so that two names
// of one file share one lock. An empty result is the message of a refusal.
class OutputLocks {
public:
    std::string Take(const std::string& path)
    {
        std::string reason;
        const std::string target = platform::ResolveOutputPath(path, reason);
        if (target.empty())
            return CannotOpen(path) + ": " + reason;
        // A device or a pipe is written in place: nothing to replace.
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return {};
        m_locks.emplace_back(std::make_unique<platform::LockFile>());
        const std::string lockPath = platform::LockPathFor(target);
        switch (m_locks.back()->Acquire(lockPath)) {
        case platform::LockFile::Result::Acquired: return {};
        case platform::LockFile::Result::Busy: return Busy(path);
        case platform::LockFile::Result::Failed: break;
        }
        // A folder that takes no lock file takes no output either.
        const int error = m_locks.back()->GetError();
        if (error == ENOENT || error == ENOTDIR || error == EROFS)
            return CannotOpen(path);
        return "Cannot lock - " + lockPath + ": " + m_locks.back()->GetErrorText();
    }

private:
    std::vector<std::unique_ptr<platform::LockFile>> m_locks;
};

// Writing b would replace a: both name one file, existing or not.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec) && !ec)
        return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec)
        return false;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

// The paths of files beside the chosen one; a bare name stays a bare name.
std::string Beside(const std::string& chosen, const std::string& name)
{
    if (platform::LastSeparator(chosen) == std::string::npos)
        return name;
    return platform::JoinPath(platform::FolderOf(chosen), name);
}

// The data file is the text scrambled, byte for byte: a second thread
// scrambles and writes it from the blocks the scan has read, while the scan
// looks for headwords. It asks the system to write exactly the byte ranges
// that one thread's data.Write calls would have (the scan works them out, see
// TextScan::Write), so that a failing write shows up at the same point of the
// conversion as it always did.
constexpr std::size_t FILE_WRITE_BUFFER = platform::File::WRITE_BUFFER_BYTES;
constexpr std::size_t SLOT_BYTES = 16 * READ_BLOCK;
constexpr std::size_t SLOTS = 16;
constexpr std::uint64_t NO_FAILURE = std::numeric_limits<std::uint64_t>::max();

// Text position p lies in slot p / SLOT_BYTES of the ring: every slot but the
// last is filled whole. The scan fills a slot, then commits the bytes whose
// data.Write calls it has made and the positions where those calls flush;
// the writer then owns those bytes until it releases their slot.
class DataWriter {
public:
    explicit DataWriter(platform::File& data) : m_data(data), m_ring(new char[SLOTS * SLOT_BYTES])
    {
        try {
            m_thread = std::thread(&DataWriter::Run, this);
        } catch (const std::system_error&) {
            // No thread to be had: the scan writes as it commits.
        }
    }

    ~DataWriter() { Finish(); }
    DataWriter(const DataWriter&) = delete;
    DataWriter& operator=(const DataWriter&) = delete;

    // The next slot to fill, or nullptr once a write has failed.
    char* NextSlot()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_freed.wait(lock, [&] { return m_nTaken - m_nReleased < SLOTS || m_bFailed; });
        if (m_bFailed)
            return nullptr;
        return m_ring.get() + (m_nTaken++ % SLOTS) * SLOT_BYTES;
    }

    // The bytes before committed are to be written; flushes holds the
    // positions, in order, before which data.Write would have flushed.
    void Commit(std::uint64_t committed, std::vector<std::uint64_t>& flushes)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nCommitted = committed;
            m_sharedFlushes.insert(m_sharedFlushes.end(), flushes.begin(), flushes.end());
        }
        flushes.clear();
        if (m_thread.joinable())
            m_work.notify_one();
        else
            Drain();
    }

    // Writes what was committed and ends the thread; data is the scan's again.
    void Finish()
    {
        if (!m_thread.joinable())
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bDone = true;
        }
        m_work.notify_one();
        m_thread.join();
    }

    // Flushes made without failure so far: the scan's events before the
    // next one are sure to be the user's.
    std::uint64_t FlushesDone() const { return m_nFlushesDone.load(std::memory_order_acquire); }
    // After Finish: the number of the flush that failed (a failed write
    // counts as the flush of its bytes), or NO_FAILURE.
    std::uint64_t FailedAt() const { return m_nFailedAt; }

private:
    void Run()
    {
        for (;;) {
            bool done;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_work.wait(lock, [&] { return m_bDone || m_nCommitted > m_nWritten; });
                done = m_bDone;
            }
            if (!Drain() || done)
                return;
        }
    }

    // Scrambles and writes the committed bytes. False once a write failed.
    bool Drain()
    {
        std::uint64_t committed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            committed = m_nCommitted;
            m_flushes.insert(m_flushes.end(), m_sharedFlushes.begin(), m_sharedFlushes.end());
            m_sharedFlushes.clear();
        }
        std::size_t next = 0;
        while (m_nWritten < committed && m_nFailedAt == NO_FAILURE) {
            if (next < m_flushes.size() && m_flushes[next] == m_nWritten) {
                if (m_data.Flush())
                    m_nFlushesDone.store(++m_nFlushes, std::memory_order_release);
                else
                    Fail();
                ++next;
                continue;
            }
            const std::uint64_t slot = m_nWritten / SLOT_BYTES;
            std::uint64_t stop = std::min<std::uint64_t>(committed, (slot + 1) * SLOT_BYTES);
            if (next < m_flushes.size())
                stop = std::min(stop, m_flushes[next]);
            char* p = m_ring.get() + (slot % SLOTS) * SLOT_BYTES + m_nWritten % SLOT_BYTES;
            const auto length = static_cast<std::size_t>(stop - m_nWritten);
            ScrambleBuffer(p, length);
            if (!m_data.Write(p, length))
                Fail();
            m_nWritten = stop;
            if (stop % SLOT_BYTES == 0) {
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    ++m_nReleased;
                }
                m_freed.notify_one();
            }
        }
        m_flushes.erase(m_flushes.begin(), m_flushes.begin() + static_cast<std::ptrdiff_t>(next));
        return m_nFailedAt == NO_FAILURE;
    }

    void Fail()
    {
        m_nFailedAt = m_nFlushes;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bFailed = true;
        }
        m_freed.notify_one();
    }

    platform::File& m_data;
    std::unique_ptr<char[]> m_ring;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_work;  // commits, and the end
    std::condition_variable m_freed; // released slots, and a failure
    // Under the mutex:
    std::uint64_t m_nTaken = 0;    // slots handed to the scan
    std::uint64_t m_nReleased = 0; // slots written whole
    std::uint64_t m_nCommitted = 0;
    std::vector<std::uint64_t> m_sharedFlushes;
    bool m_bDone = false;
    bool m_bFailed = false;
    // The writer's own:
    std::uint64_t m_nWritten = 0;
    std::uint64_t m_nFlushes = 0;
    std::vector<std::uint64_t> m_flushes; // committed, not yet reached
    std::uint64_t m_nFailedAt = NO_FAILURE;
    std::atomic<std::uint64_t> m_nFlushesDone{0};
};

// One pass over the text: every line goes to the data file once its LF has
// been read, and every headword line becomes an entry. A line that lies
// whole in the read block is looked at in place; only a line that goes on
// into the next block is gathered in the line buffer (its bytes only when it
// may be a headword line). A line longer than that buffer is written in
// pieces; while it may still turn out to be a headword line its bytes are
// kept for its key.
//
// The scan makes the data.Write calls of the conversion, in the sizes it
// always made them, but only counts them: the writer does the writing. What
// the user is to see (the long headword lines, the lack of room) waits until
// the writes made before it are known to have succeeded.
class TextScan {
public:
    TextScan(WordList& list, ISendakiUi& ui) : m_list(list), m_ui(ui) {}

    // False when the scan stops here for lack of room for an entry.
    bool Feed(const char* p, std::size_t n)
    {
        const char* const end = p + n;
        while (p < end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', end - p));
            const char* segmentEnd = lf ? lf + 1 : end;
            const std::size_t length = segmentEnd - p;
            if (!m_bContent)
                m_bContent = std::any_of(p, segmentEnd, [](char c) {
                    return !IsTextSpace(static_cast<std::uint8_t>(c));
                });
            m_nLineBytes += length;
            if (lf && m_nLength == 0 && !m_bSpilled) {
                if (!EndLine(p, length))
                    return false;
            } else {
                if (!Append(p, length))
                    return false;
                if (lf && !EndLine(m_line, m_nLength))
                    return false;
            }
            p = segmentEnd;
        }
        return true;
    }

    // The bytes after the last LF.
    void WriteRest() { WriteLineBuffer(); }

    void Commit(DataWriter& writer) { writer.Commit(m_nWritten, m_flushes); }

    // Shows what the user is to see before the flush after the given number
    // of flushes: all of it that is known to be shown.
    void ShowUpTo(std::uint64_t flushes)
    {
        std::size_t i = m_nShown;
        for (; i < m_longWords.size() && m_longWords[i].nFlushes <= flushes; ++i)
            m_ui.InsertLongWord(m_ui.GetLongWordCount(), std::to_string(m_longWords[i].nLine));
        // What was shown goes, lest the list grow with the text.
        if (i == m_longWords.size() || i >= 4096) {
            m_longWords.erase(m_longWords.begin(), m_longWords.begin() + static_cast<std::ptrdiff_t>(i));
            i = 0;
        }
        m_nShown = i;
        if (m_bStop && m_longWords.empty() && !m_bStopShown && m_nStopFlushes <= flushes) {
            m_ui.MessageBox(MSG_NO_ROOM);
            m_bStopShown = true;
        }
    }

    bool Stopped() const { return m_bStop; }

private:
    bool Append(const char* p, std::size_t length)
    {
        while (m_nLength + length > LINE_BUFFER) {
            const std::size_t room = LINE_BUFFER - m_nLength;
            if (m_bHeadwordExpected)
                std::memcpy(m_line + m_nLength, p, room);
            m_nLength += room;
            p += room;
            length -= room;
            if (!Spill())
                return false;
        }
        if (m_bHeadwordExpected)
            std::memcpy(m_line + m_nLength, p, length);
        m_nLength += length;
        return true;
    }

    // The line buffer is full and the line goes on.
    bool Spill()
    {
        if (!m_bSpilled) {
            m_nLineStart = m_nWritten;
            m_bSpilled = true;
        }
        if (m_bHeadwordExpected && !KeepForKey(m_line, m_nLength))
            return StopAt(m_nLength);
        WriteLineBuffer();
        return true;
    }

    bool KeepForKey(const char* p, std::size_t length)
    {
        try {
            m_longLine.append(p, length);
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    // No room for the entry of this line: the line still goes to the data
    // file, and the scan ends.
    bool StopAt(std::size_t length)
    {
        m_bStop = true;
        m_nStopFlushes = m_nFlushes;
        Write(length);
        m_nLength = 0;
        return false;
    }

    bool EndLine(const char* line, std::size_t length)
    {
        ++m_nLineNumber;
        if (!m_bContent) {
            m_bHeadwordExpected = true;
        } else if (m_bHeadwordExpected) {
            const std::uint64_t offset = m_bSpilled ? m_nLineStart : m_nWritten;
            std::string_view whole(line, length);
            if (m_bSpilled) {
                if (!KeepForKey(line, length))
                    return StopAt(length);
                whole = m_longLine;
            }
            if (!m_list.Add(TrimHeadwordKey(whole), static_cast<std::uint32_t>(offset)))
                return StopAt(length);
            m_bHeadwordExpected = false;
            if (m_nLineBytes > SENDAKI_LONG_WORD_BYTES)
                m_longWords.push_back(LongWord{m_nLineNumber, m_nFlushes});
        }
        m_bContent = false;
        Write(length);
        m_nLength = 0;
        m_nLineBytes = 0;
        if (m_bSpilled) {
            m_bSpilled = false;
            std::string().swap(m_longLine);
        }
        return true;
    }

    // A data.Write of length bytes, as platform::File would buffer it: one
    // that does not fit the room left flushes the buffer first.
    void Write(std::size_t length)
    {
        if (length > m_nWriteRoom) {
            m_flushes.push_back(m_nWritten);
            ++m_nFlushes;
            m_nWriteRoom = FILE_WRITE_BUFFER;
        }
        m_nWriteRoom -= length;
        m_nWritten += length;
    }

    void WriteLineBuffer()
    {
        if (m_nLength == 0)
            return;
        Write(m_nLength);
        m_nLength = 0;
    }

    struct LongWord {
        std::uint64_t nLine;
        std::uint64_t nFlushes; // flushes before the line was written
    };

    WordList& m_list;
    ISendakiUi& m_ui;
    char m_line[LINE_BUFFER];
    std::size_t m_nLength = 0;      // bytes of the line in m_line
    std::uint64_t m_nLineBytes = 0; // bytes of the whole line so far
    std::uint64_t m_nLineNumber = 0;
    std::uint64_t m_nLineStart = 0; // data position of a line written in pieces
    bool m_bContent = false;
    bool m_bHeadwordExpected = true;
    bool m_bSpilled = false;
    bool m_bStop = false;
    bool m_bStopShown = false;
    std::uint64_t m_nStopFlushes = 0;
    std::string m_longLine; // the pieces of a long line that may be a headword
    // The data file's side: bytes written, the room left in the write
    // buffer, and the flushes made (their positions, until committed).
    std::uint64_t m_nWritten = 0;
    std::size_t m_nWriteRoom = FILE_WRITE_BUFFER;
    std::uint64_t m_nFlushes = 0;
    std::vector<std::uint64_t> m_flushes;
    std::vector<LongWord> m_longWords; // not yet shown, from m_nShown on
    std::size_t m_nShown = 0;
};

void ShowStatus(SendakiFields& fields, ISendakiUi& ui, const char* status)
{
    fields.m_strStatus = status;
    ui.ShowMembers(fields);
}

} // namespace

void SelectTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath)
{
    const std::string title = platform::TitleOf(chosenPath);
    fields.m_strTextPath = chosenPath;
    fields.m_strDataPath = Beside(chosenPath, title + ".sdd");
    fields.m_strIndexPath = Beside(chosenPath, title + ".sdx");
    ui.DeleteAllLongWords();
    fields.m_strReversePath.clear();
    ShowStatus(fields, ui, SENDAKI_STATUS_READY);
}

void SelectDataFile(SendakiFields& fields, ISendakiUi& ui, const std::string& chosenPath)
{
    fields.m_strReversePath = chosenPath;
    fields.m_strTextName = platform::TitleOf(chosenPath) + ".txt";
    ui.DeleteAllLongWords();
    fields.m_strTextPath.clear();
    fields.m_strDataPath.clear();
    fields.m_strIndexPath.clear();
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_READY);
}

int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui)
{
    return OnConvertToDictionary(fields, ui, ConvertLimits());
}

namespace {

int ConvertToDictionary(SendakiFields& fields, ISendakiUi& ui, const ConvertLimits& limits)
{
    ui.DeleteAllLongWords();
    if (fields.m_strTextPath.empty()) {
        ui.MessageBox(MSG_NO_TEXT);
        return -1;
    }
    ShowStatus(fields, ui, SENDAKI_STATUS_STARTED);

    const std::string& textPath = fields.m_strTextPath;
    const std::string& dataPath = fields.m_strDataPath;
    const std::string& indexPath = fields.m_strIndexPath;
    const std::uint64_t maxTextSize = std::min<std::uint64_t>(limits.maxTextSize, MAX_TEXT_SIZE);

    // Refusals before anything is created leave every file as it was.
    auto refuse = [&](const std::string& message) {
        if (!message.empty())
            ui.MessageBox(message);
        ShowStatus(fields, ui, SENDAKI_STATUS_READY);
        return -1;
    };
    platform::File text;
    if (!text.Open(textPath))
        return refuse(CannotOpen(textPath, text));
    text.SetReadBuffer(READ_AHEAD);
    if (text.GetLength() > maxTextSize)
        return refuse(TooLarge(textPath));
    if (SameFile(textPath, dataPath))
        return refuse(SourceOverwritten(dataPath));
    if (SameFile(textPath, indexPath))
        return refuse(SourceOverwritten(indexPath));

    if (SameFile(dataPath, indexPath))
        return refuse(CannotOpen(indexPath) + ": the same file as the data file");
    OutputLocks locks;
    for (const std::string* path : {&dataPath, &indexPath})
        if (const std::string refusal = locks.Take(*path); !refusal.empty())
            return refuse(refusal);

    // The new files take the place of the old ones only once complete, so a
    // failure part way leaves an earlier dictionary of these names as it was.
    platform::File data;
    if (!data.CreateReplacing(dataPath))
        return refuse(CannotOpen(dataPath, data));
    platform::File index;
    if (!index.CreateReplacing(indexPath))
        return refuse(CannotOpen(indexPath, index));

    WordList list(limits.maxWordMemory);
    // A failure in the middle closes everything; closing uncommitted files
    // discards them.
    auto fail = [&](const std::string& message) {
        index.Close();
        data.Close();
        text.Close();
        list.RemoveAll();
        return refuse(message);
    };

    enum class End { Text, ReadFailed, TooLarge };
    End end = End::Text;
    bool complete;
    {
        auto scan = std::make_unique<TextScan>(list, ui);
        DataWriter writer(data);
        std::uint64_t total = 0;
        for (bool more = true; more;) {
            char* const slot = writer.NextSlot();
            if (!slot)
                break; // a write failed
            for (std::size_t filled = 0; filled < SLOT_BYTES;) {
                char* const block = slot + filled;
                const std::uint32_t got = text.Read(block, READ_BLOCK);
                more = false;
                if (text.HasFailed()) {
                    end = End::ReadFailed;
                    break;
                }
                total += got;
                // Checked before the bytes are looked at, so no offset can overflow.
                if (total > maxTextSize) {
                    end = End::TooLarge;
                    break;
                }
                if (!scan->Feed(block, got) || got < READ_BLOCK)
                    break;
                filled += got;
                more = true;
            }
            scan->Commit(writer);
            scan->ShowUpTo(writer.FlushesDone());
        }
        if (end == End::Text) {
            scan->WriteRest();
            scan->Commit(writer);
        }
        writer.Finish();
        scan->ShowUpTo(writer.FailedAt());
        if (writer.FailedAt() != NO_FAILURE)
            return fail(CannotWrite(data));
        complete = !scan->Stopped();
    }
    if (end == End::ReadFailed)
        return fail(CannotRead(text));
    if (end == End::TooLarge)
        return fail(TooLarge(textPath));
    // The stop for lack of room has said so; a dictionary of part of the
    // text would pass for the whole one.
    if (!complete)
        return fail({});

    // Every byte is written before either file takes its place, and both
    // take it or neither, so that an index never stands beside a data file
    // it was not made from.
    if (!data.Flush())
        return fail(CannotWrite(data));
    if (!WriteIndex(index, list) || !index.Flush())
        return fail(CannotWrite(index));
    if (!CommitTogether(index, data))
        return fail(CannotWrite(index.HasFailed() ? index : data));
    text.Close();
    list.RemoveAll();
    ShowStatus(fields, ui, SENDAKI_STATUS_DONE);
    return 0;
}

// Whether the file at path holds exactly the text of the data file; the data
// file is read from its start and left there.
bool HoldsTextOf(const std::string& path, platform::File& data)
{
    platform::File existing;
    if (!existing.OpenRegular(path) || existing.GetLength() != data.GetLength())
        return false;
    existing.SetReadBuffer(READ_AHEAD);
    char block[READ_BLOCK], other[READ_BLOCK];
    bool same = true;
    for (std::uint32_t got = READ_BLOCK; same && got == READ_BLOCK;) {
        got = data.Read(block, READ_BLOCK);
        ScrambleBuffer(block, got);
        same = existing.Read(other, READ_BLOCK) == got && std::memcmp(block, other, got) == 0 &&
               !data.HasFailed() && !existing.HasFailed();
    }
    return data.Seek(0) && same;
}

} // namespace

int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui, const ConvertLimits& limits)
{
    try {
        return ConvertToDictionary(fields, ui, limits);
    } catch (const std::bad_alloc&) {
        // Every file of ours was closed, and so discarded, on the way here.
        ui.MessageBox(MSG_NO_ROOM);
        ShowStatus(fields, ui, SENDAKI_STATUS_READY);
        return -1;
    }
}

int OnConvertToText(SendakiFields& fields, ISendakiUi& ui)
{
    if (fields.m_strReversePath.empty()) {
        ui.MessageBox(MSG_NO_DATA);
        return -1;
    }
    return ConvertToTextFile(fields, ui, Beside(fields.m_strReversePath, fields.m_strTextName));
}

namespace {

int ConvertToText(SendakiFields& fields, ISendakiUi& ui, const std::string& textPath)
{
    const std::string& dataPath = fields.m_strReversePath;
    ui.DeleteAllLongWords();
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_STARTED);

    auto refuse = [&](const std::string& message) {
        if (!message.empty())
            ui.MessageBox(message);
        ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_READY);
        return -1;
    };
    platform::File data;
    if (!data.OpenRegular(dataPath))
        return refuse(CannotOpen(dataPath, data));
    data.SetReadBuffer(READ_AHEAD);
    if (SameFile(dataPath, textPath))
        return refuse(SourceOverwritten(textPath));
    OutputLocks locks;
    if (const std::string refusal = locks.Take(textPath); !refusal.empty())
        return refuse(refusal);
    // A text of the user's may have been edited since it was converted: it
    // is replaced only with consent.
    std::string unused;
    const std::string target = platform::ResolveOutputPath(textPath, unused);
    struct stat st {};
    if (!ui.ReplacesWithoutAsking() && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (HoldsTextOf(target, data)) {
            // Already the text: nothing to write.
            ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_DONE);
            return 0;
        }
        if (data.HasFailed())
            return refuse(CannotRead(data));
        if (!ui.ConfirmReplace(textPath))
            return refuse({});
    }
    platform::File text;
    if (!text.CreateReplacing(textPath))
        return refuse(CannotOpen(textPath, text));

    auto fail = [&](const std::string& message) {
        text.Close();
        data.Close();
        return refuse(message);
    };
    char block[READ_BLOCK];
    for (;;) {
        const std::uint32_t got = data.Read(block, READ_BLOCK);
        if (data.HasFailed())
            return fail(CannotRead(data));
        ScrambleBuffer(block, got);
        if (!text.Write(block, got))
            return fail(CannotWrite(text));
        if (got < READ_BLOCK)
            break;
    }
    if (!text.Commit())
        return fail(CannotWrite(text));
    data.Close();
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_DONE);
    return 0;
}

} // namespace

int ConvertToTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& textPath)
{
    if (fields.m_strReversePath.empty()) {
        ui.MessageBox(MSG_NO_DATA);
        return -1;
    }
    try {
        return ConvertToText(fields, ui, textPath);
    } catch (const std::bad_alloc&) {
        ui.MessageBox(MSG_NO_ROOM);
        ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_READY);
        return -1;
    }
}
