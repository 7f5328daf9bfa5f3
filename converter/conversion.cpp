#include "converter/conversion.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>
#include <sys/stat.h>

#include "converter/cores.h"
#include "converter/datawriter.h"
#include "converter/piecescan.h"
#include "common/dictformat.h"
#include "common/reader.h"
#include "platform/file.h"
#include "platform/lockfile.h"
#include "platform/path.h"
#include "converter/textscan.h"
#include "converter/textsource.h"
#include "converter/wordentry.h"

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

namespace {

constexpr std::uint32_t READ_BLOCK = 4096;
// The blocks above stay the algorithm's; the system is asked for this much.
constexpr std::size_t READ_AHEAD = 64 * 1024;
// What the user is shown of a failed write lies at most a write buffer
// beyond the bytes on disk: a slot is no larger than one.
static_assert(DataWriter::SLOT_BYTES % READ_BLOCK == 0);
static_assert(DataWriter::SLOT_BYTES <= platform::File::WRITE_BUFFER_BYTES);

std::string CannotOpen(const std::string& path)
{
    return "Cannot open - " + path;
}

// With the reason: ours where we refused (a link of another user, not a
// regular file), else the system's ("Permission denied").
std::string CannotOpen(const std::string& path, const platform::File& file)
{
    return CannotOpen(path) + ": " + file.GetErrorText();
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
        if (error == ENOENT || error == ENOTDIR || error == EROFS || error == EACCES)
            return CannotOpen(path) + ": " + m_locks.back()->GetErrorText();
        return "Cannot lock - " + lockPath + ": " + m_locks.back()->GetErrorText();
    }

private:
    std::vector<std::unique_ptr<platform::LockFile>> m_locks;
};

// The LFs among n bytes, eight at a time: every byte of the text passes here.
std::uint64_t CountLineFeeds(const char* p, std::size_t n)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, low7 = ones * 0x7F, high = ones * 0x80;
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        const std::uint64_t x = word ^ (ones * '\n');
        // The high bit of each byte of x that is not zero, then the others counted.
        const std::uint64_t nonZero = ((x & low7) + low7) | x;
        count += (((~nonZero & high) >> 7) * ones) >> 56;
    }
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

std::string BeginsWithMark(const std::string& path)
{
    return "UTF-8 사전의 표시(EF BB BF 0A)로 시작하는 코드 페이지 949 텍스트입니다 - " + path +
           "\nA code page 949 text that begins with the mark of a UTF-8 dictionary (EF BB BF 0A) - " + path +
           ": its dictionary would read as UTF-8. It begins with a UTF-8 byte-order mark: without"
           " --encoding cp949 it is read as UTF-8";
}

// The data file's bytes: the mark of a UTF-8 dictionary, then the text of a
// file, or of a stream when there is one. A zero byte stops it: a
// dictionary's readers take one for the end of a headword or of an entry's
// text, so that what follows it would be stored but never shown. A code page
// 949 text that begins with the mark's bytes stops it at once: its
// dictionary would pass for a UTF-8 one.
class SourceInput : public TextInput {
public:
    SourceInput(TextSource& source, TextStream* stream, DictEncoding stored)
        : m_source(source), m_stream(stream), m_stored(stored),
          m_mark(stored == DictEncoding::Utf8 ? UTF8_MARK : std::string_view())
    {
    }
    std::uint32_t Read(char* buffer, std::uint32_t count) override
    {
        if (m_zeroLine != 0 || m_beginsWithMark)
            return 0;
        std::uint32_t marked = 0;
        if (!m_mark.empty()) {
            marked = static_cast<std::uint32_t>(std::min<std::size_t>(count, m_mark.size()));
            std::memcpy(buffer, m_mark.data(), marked);
            m_mark.remove_prefix(marked);
            buffer += marked;
            count -= marked;
        }
        const std::uint32_t got = ReadText(buffer, count);
        if (m_stored == DictEncoding::Cp949 && !m_startSeen) {
            m_startSeen = true;
            if (BeginsWithUtf8Mark(std::string_view(buffer, got))) {
                m_beginsWithMark = true;
                return 0;
            }
        }
        return marked + got;
    }
    bool HasFailed() const override
    {
        return m_beginsWithMark || m_zeroLine != 0 || (m_stream ? m_stream->HasFailed() : m_source.HasFailed());
    }
    // The line of the first zero byte, 0 for none so far.
    std::uint64_t ZeroByteLine() const { return m_zeroLine; }
    bool BeganWithMark() const { return m_beginsWithMark; }

private:
    std::uint32_t ReadText(char* buffer, std::uint32_t count)
    {
        const std::uint32_t got = m_stream ? m_stream->Read(buffer, count) : m_source.Read(buffer, count);
        const void* zero = std::memchr(buffer, '\0', got);
        const auto before = zero ? static_cast<std::uint32_t>(static_cast<const char*>(zero) - buffer) : got;
        m_lines += CountLineFeeds(buffer, before);
        if (!zero)
            return got;
        m_zeroLine = m_lines + 1;
        return before;
    }

    TextSource& m_source;
    TextStream* m_stream;
    DictEncoding m_stored;
    std::string_view m_mark; // still to give
    bool m_startSeen = false;
    bool m_beginsWithMark = false;
    std::uint64_t m_lines = 0; // LFs before what Read gives next
    std::uint64_t m_zeroLine = 0;
};

// A text smaller than this is scanned by one thread: more would cost more
// to start than they save.
constexpr std::uint64_t SMALL_TEXT = 2 * SCAN_GROUP_BYTES;
constexpr unsigned MAX_SCAN_THREADS = 8;

unsigned ScanThreads(const std::string& textPath, const TextStream* stream, const ConvertLimits& limits)
{
    if (limits.scanThreads != 0)
        return limits.scanThreads;
    // A pipe, a device or a stream says nothing of its length: it may be long.
    struct stat st {};
    if (!stream && ::stat(textPath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) < SMALL_TEXT)
        return 1;
    return std::min(UsableCores(), MAX_SCAN_THREADS);
}

// Drops the cached pages of the files at paths (an output's links
// followed) on a thread of its own, joined at the latest when it goes; with
// no thread to be had, not at all.
class DropPagesMeanwhile {
public:
    explicit DropPagesMeanwhile(std::vector<std::string> paths)
    {
        for (std::string& path : paths) {
            std::string reason;
            path = platform::ResolveOutputPath(path, reason);
        }
        try {
            m_thread = std::thread([paths = std::move(paths)] {
                for (const std::string& path : paths)
                    if (!path.empty())
                        platform::DropCachedPages(path);
            });
        } catch (const std::exception&) {
        }
    }
    ~DropPagesMeanwhile()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    DropPagesMeanwhile(const DropPagesMeanwhile&) = delete;
    DropPagesMeanwhile& operator=(const DropPagesMeanwhile&) = delete;

private:
    std::thread m_thread;
};

ConvertOutcome Refuse(ConversionObserver& observer, const std::string& message)
{
    if (!message.empty())
        observer.Message(message);
    return ConvertOutcome::Failed;
}

// The text of paths.text, or of stream when there is one.
ConvertOutcome WriteDictionary(const ConvertPaths& paths, const SourceReading& reading, TextStream* stream,
                               ConversionObserver& observer, const ConvertLimits& limits)
{
    const std::string& textPath = paths.text;
    const std::string& dataPath = paths.data;
    const std::string& indexPath = paths.index;
    const std::uint64_t maxTextSize = std::min<std::uint64_t>(limits.maxTextSize, MAX_TEXT_SIZE);

    // Refusals before anything is created leave every file as it was.
    auto refuse = [&](const std::string& message) { return Refuse(observer, message); };
    platform::File text;
    if (!stream) {
        if (!text.Open(textPath))
            return refuse(CannotOpen(textPath, text));
        text.SetReadBuffer(READ_AHEAD);
        text.CheckEndAgainstWhatWasRead();
        // A converted text may be longer than its source; the bytes read tell.
        if (reading.encoding == EncodingChoice::Cp949 && reading.stored == DictEncoding::Cp949 &&
            text.GetLength() > maxTextSize)
            return refuse(TooLarge(textPath));
        if (SameFile(textPath, dataPath))
            return refuse(SourceOverwritten(dataPath));
        if (SameFile(textPath, indexPath))
            return refuse(SourceOverwritten(indexPath));
    }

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

    // The old files' cached pages go while the text is read, on a core of
    // their own, instead of all at once when the new files take their place.
    DropPagesMeanwhile dropOld({dataPath, indexPath});

    WordList list(limits.maxWordMemory, reading.stored);
    // A failure in the middle closes everything; closing uncommitted files
    // discards them.
    auto fail = [&](const std::string& message) {
        index.Close();
        data.Close();
        text.Close();
        list.RemoveAll();
        return refuse(message);
    };
    // Reads the start of the text, which a pipe may be slow to give.
    TextSource source(text, reading);
    if (!stream && !source.Start())
        return fail(source.Refusal().empty() ? CannotRead(text) : source.Refusal());
    if (!stream && reading.encoding != EncodingChoice::Cp949 && source.Encoding() == TextEncoding::Cp949 &&
        reading.stored == DictEncoding::Cp949 && text.GetLength() > maxTextSize)
        return fail(TooLarge(textPath));

    ScanEnd end;
    bool complete;
    SourceInput input(source, stream, reading.stored);
    {
        auto scan = std::make_unique<TextScan>(list, observer);
        const unsigned threads = ScanThreads(textPath, stream, limits);
        DataWriter writer(data, threads > 1 ? PieceScanSlots(threads) : DataWriter::DEFAULT_SLOTS);
        end = threads > 1 ? ScanInPieces(input, *scan, writer, maxTextSize, threads, limits.scanPieceBytes)
                          : ScanInBlocks(input, *scan, writer, maxTextSize);
        if (end == ScanEnd::Text) {
            scan->WriteRest();
            writer.Commit(scan->Written());
        }
        writer.Finish();
        scan->ShowUpTo(writer.FailedAt());
        if (writer.FailedAt() != DataWriter::NO_FAILURE)
            return fail(CannotWrite(data));
        complete = !scan->Stopped();
    }
    if (end == ScanEnd::NoRoom)
        return fail(NO_ROOM_FOR_WORDS);
    if (end == ScanEnd::ReadFailed && input.BeganWithMark())
        return fail(BeginsWithMark(textPath));
    if (end == ScanEnd::ReadFailed && input.ZeroByteLine() != 0)
        return fail(ZeroByteMessage(textPath, input.ZeroByteLine()));
    if (end == ScanEnd::ReadFailed && stream)
        return fail({}); // the stream's maker says why
    if (end == ScanEnd::ReadFailed)
        return fail(source.Refusal().empty() ? CannotRead(text) : source.Refusal());
    if (end == ScanEnd::TooLarge)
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
    if (const std::string warning = source.Warning(); !warning.empty())
        observer.Message(warning);
    return ConvertOutcome::Done;
}

// How the text of a data file is written: its bytes as they stand, or
// converted from one encoding into the other.
enum class TextWriting { AsStored, Cp949ToUtf8, Utf8ToCp949 };

// The encoding of the data file, read from its start; the file is left at
// its start. False on a read failure.
bool ReadStoredEncoding(platform::File& data, DictEncoding& encoding)
{
    encoding = ReadDictEncoding(data);
    return !data.HasFailed() && data.Seek(0);
}

TextWriting WritingOf(DictEncoding stored, std::optional<TextEncoding> written)
{
    if (stored == DictEncoding::Cp949)
        return written == TextEncoding::Utf8 ? TextWriting::Cp949ToUtf8 : TextWriting::AsStored;
    return written == TextEncoding::Cp949 ? TextWriting::Utf8ToCp949 : TextWriting::AsStored;
}

// The text of a data file in blocks: its bytes unscrambled after the mark of
// a UTF-8 one, as they stand or converted.
class TextBlocks {
public:
    // data is open at its start.
    TextBlocks(platform::File& data, DictEncoding stored, TextWriting writing)
        : m_data(data), m_writing(writing), m_skip(TextStartOf(stored))
    {
        if (writing == TextWriting::Cp949ToUtf8)
            m_decoder = OpenCp949Decoder();
        else if (writing == TextWriting::Utf8ToCp949)
            m_encoder = std::make_unique<platform::Cp949Encoder>(platform::UnicodeForm::Utf8);
    }

    // The next block; false after the last one, or on a failure.
    bool Next(std::string_view& block)
    {
        if (m_end || Failed())
            return false;
        const std::uint32_t got = m_data.Read(m_block, READ_BLOCK);
        if (m_data.HasFailed())
            return false;
        ScrambleBuffer(m_block, got);
        m_end = got < READ_BLOCK;
        std::string_view bytes(m_block, got);
        const std::size_t skip = std::min<std::size_t>(m_skip, bytes.size());
        bytes.remove_prefix(skip);
        m_skip -= skip;
        if (m_writing == TextWriting::AsStored) {
            block = bytes;
            return true;
        }
        m_converted.clear();
        if (!Convert(bytes))
            return false;
        block = m_converted;
        return true;
    }
    bool Failed() const { return m_data.HasFailed() || m_failedLine != 0; }
    // Where the data file holds no text of its encoding, or a character the
    // text written lacks; 0 for neither.
    std::uint64_t FailedLine() const { return m_failedLine; }
    bool Unencodable() const { return m_unencodable; }

private:
    bool Convert(std::string_view in)
    {
        std::string joined;
        if (!m_carry.empty()) {
            joined = m_carry + std::string(in);
            m_carry.clear();
            in = joined;
        }
        const std::size_t from = m_converted.size();
        std::size_t length = 0;
        const auto stop = m_decoder ? m_decoder->Convert(in, m_converted) : m_encoder->Convert(in, m_converted, length);
        m_lines += static_cast<std::uint64_t>(std::count(m_converted.begin() + static_cast<std::ptrdiff_t>(from), m_converted.end(), '\n'));
        if (stop == platform::Cp949Encoder::Stop::Cut && !m_end) {
            m_carry.assign(in);
        } else if (stop != platform::Cp949Encoder::Stop::End) {
            m_failedLine = m_lines + 1;
            m_unencodable = stop == platform::Cp949Encoder::Stop::Unencodable;
        }
        return m_failedLine == 0;
    }

    platform::File& m_data;
    TextWriting m_writing;
    std::size_t m_skip; // of the mark, still to come
    bool m_end = false;
    char m_block[READ_BLOCK];
    std::unique_ptr<platform::Cp949Decoder> m_decoder;
    std::unique_ptr<platform::Cp949Encoder> m_encoder;
    std::string m_converted;
    std::string m_carry; // the first bytes of a character cut between blocks
    std::uint64_t m_lines = 0;
    std::uint64_t m_failedLine = 0;
    bool m_unencodable = false;
};

std::string NotTextOf(const std::string& dataPath, DictEncoding stored, std::uint64_t line)
{
    if (stored == DictEncoding::Utf8)
        return InvalidTextMessage(dataPath, TextEncoding::Utf8, line);
    return "코드 페이지 949 텍스트가 아닙니다 - " + dataPath + ": 줄 " + std::to_string(line) +
           "\nNot code page 949 text - " + dataPath + ": line " + std::to_string(line);
}

// Whether the file at path holds exactly the text of the data file; the data
// file is read from its start and left there.
bool HoldsTextOf(const std::string& path, platform::File& data, DictEncoding stored, TextWriting writing)
{
    platform::File existing;
    if (!existing.OpenRegular(path) ||
        (writing == TextWriting::AsStored && existing.GetLength() + TextStartOf(stored) != data.GetLength()))
        return false;
    existing.SetReadBuffer(READ_AHEAD);
    std::string other;
    bool same = true;
    {
        TextBlocks blocks(data, stored, writing);
        for (std::string_view block; same && blocks.Next(block);) {
            other.resize(block.size());
            same = existing.Read(other.data(), static_cast<std::uint32_t>(block.size())) == block.size() &&
                   block == other && !existing.HasFailed();
        }
        char end;
        same = same && !blocks.Failed() && existing.Read(&end, 1) == 0 && !existing.HasFailed();
    }
    return data.Seek(0) && same;
}

ConvertOutcome WriteText(const std::string& dataPath, const std::string& textPath, ConversionObserver& observer,
                         std::optional<TextEncoding> written)
{
    auto refuse = [&](const std::string& message) { return Refuse(observer, message); };
    platform::File data;
    if (!data.OpenRegular(dataPath))
        return refuse(CannotOpen(dataPath, data));
    data.SetReadBuffer(READ_AHEAD);
    data.CheckEndAgainstWhatWasRead();
    DictEncoding stored;
    if (!ReadStoredEncoding(data, stored))
        return refuse(CannotRead(data));
    const TextWriting writing = WritingOf(stored, written);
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
    if (!observer.ReplacesWithoutAsking() && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (HoldsTextOf(target, data, stored, writing))
            return ConvertOutcome::Done; // already the text: nothing to write
        if (data.HasFailed())
            return refuse(CannotRead(data));
        if (!observer.ConfirmReplace(textPath))
            return refuse({});
    }
    platform::File text;
    const auto pipe = observer.NamedTheText() ? platform::PipeOutput::WaitForReader : platform::PipeOutput::ReaderPresent;
    if (!text.CreateReplacing(textPath, pipe))
        return refuse(CannotOpen(textPath, text));

    auto fail = [&](const std::string& message) {
        text.Close();
        data.Close();
        return refuse(message);
    };
    TextBlocks blocks(data, stored, writing);
    for (std::string_view block; blocks.Next(block);)
        if (!text.Write(block.data(), block.size()))
            return fail(CannotWrite(text));
    if (blocks.Unencodable()) {
        UnencodableLines lines;
        lines.Add(blocks.FailedLine());
        return fail(UnencodableRefusal(dataPath, lines));
    }
    if (blocks.FailedLine() != 0)
        return fail(NotTextOf(dataPath, stored, blocks.FailedLine()));
    if (data.HasFailed())
        return fail(CannotRead(data));
    if (!text.Commit())
        return fail(CannotWrite(text));
    data.Close();
    return ConvertOutcome::Done;
}

} // namespace

ConvertOutcome ConvertToDictionary(const ConvertPaths& paths, ConversionObserver& observer, const ConvertLimits& limits)
{
    return ConvertToDictionary(paths, SourceReading{}, observer, limits);
}

ConvertOutcome ConvertToDictionary(const ConvertPaths& paths, const SourceReading& reading, ConversionObserver& observer,
                                   const ConvertLimits& limits)
{
    try {
        return WriteDictionary(paths, reading, nullptr, observer, limits);
    } catch (const std::bad_alloc&) {
        // Every file of ours was closed, and so discarded, on the way here.
        return Refuse(observer, NO_ROOM_FOR_WORDS);
    }
}

ConvertOutcome ConvertToDictionary(const ConvertPaths& paths, TextStream& text, ConversionObserver& observer,
                                   const ConvertLimits& limits, DictEncoding stored)
{
    try {
        return WriteDictionary(paths, SourceReading{EncodingChoice::Cp949, UnencodablePolicy::Fail, stored}, &text,
                               observer, limits);
    } catch (const std::bad_alloc&) {
        return Refuse(observer, NO_ROOM_FOR_WORDS);
    }
}

ConvertOutcome ConvertToText(const std::string& dataPath, const std::string& textPath, ConversionObserver& observer,
                             std::optional<TextEncoding> written)
{
    try {
        return WriteText(dataPath, textPath, observer, written);
    } catch (const std::bad_alloc&) {
        return Refuse(observer, NO_ROOM_FOR_WORDS);
    }
}

ConvertPaths DictionaryPathsBeside(const std::string& textPath)
{
    const std::string title = platform::TitleOf(textPath);
    return {textPath, platform::PathBeside(textPath, title + ".sdd"), platform::IndexPathBeside(textPath)};
}

std::string TextPathBeside(const std::string& dataPath)
{
    return platform::PathBeside(dataPath, platform::TitleOf(dataPath) + ".txt");
}
