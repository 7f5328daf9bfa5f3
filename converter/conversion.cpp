#include "conversion.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#include "dictformat.h"
#include "file.h"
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

// One pass over the text: every line is scrambled into the data file as soon
// as its LF has been read, and every headword line becomes an entry. A line
// that lies whole in the read block is scrambled and written in place; only a
// line that goes on into the next block is gathered in the line buffer. A
// line longer than that buffer is written in pieces; while it may still turn
// out to be a headword line its bytes are kept for its key.
class TextScan {
public:
    TextScan(platform::File& data, WordList& list, ISendakiUi& ui)
        : m_data(data), m_list(list), m_ui(ui)
    {
    }

    // Scrambles the block in place. False when the scan stops here: no room
    // for an entry, or a write failed.
    bool Feed(char* p, std::size_t n)
    {
        char* const end = p + n;
        while (p < end) {
            char* lf = static_cast<char*>(std::memchr(p, '\n', end - p));
            char* segmentEnd = lf ? lf + 1 : end;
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
    bool WriteRest() { return WriteLineBuffer(); }

    bool WriteFailed() const { return m_bWriteFailed; }
    bool Stopped() const { return m_bStop; }

private:
    bool Append(const char* p, std::size_t length)
    {
        while (m_nLength + length > LINE_BUFFER) {
            const std::size_t room = LINE_BUFFER - m_nLength;
            std::memcpy(m_line + m_nLength, p, room);
            m_nLength += room;
            p += room;
            length -= room;
            if (!Spill())
                return false;
        }
        std::memcpy(m_line + m_nLength, p, length);
        m_nLength += length;
        return true;
    }

    // The line buffer is full and the line goes on.
    bool Spill()
    {
        if (!m_bSpilled) {
            m_nLineStart = m_data.GetPosition();
            m_bSpilled = true;
        }
        if (m_bHeadwordExpected && !KeepForKey(m_line, m_nLength))
            return StopAt(m_line, m_nLength);
        return WriteLineBuffer();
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
    bool StopAt(char* line, std::size_t length)
    {
        m_ui.MessageBox(MSG_NO_ROOM);
        m_bStop = true;
        Write(line, length);
        if (line == m_line)
            m_nLength = 0;
        return false;
    }

    bool EndLine(char* line, std::size_t length)
    {
        ++m_nLineNumber;
        if (!m_bContent) {
            m_bHeadwordExpected = true;
        } else if (m_bHeadwordExpected) {
            const std::uint64_t offset = m_bSpilled ? m_nLineStart : m_data.GetPosition();
            std::string_view whole(line, length);
            if (m_bSpilled) {
                if (!KeepForKey(line, length))
                    return StopAt(line, length);
                whole = m_longLine;
            }
            if (!m_list.Add(TrimHeadwordKey(whole), static_cast<std::uint32_t>(offset)))
                return StopAt(line, length);
            m_bHeadwordExpected = false;
            if (m_nLineBytes > SENDAKI_LONG_WORD_BYTES)
                m_ui.InsertLongWord(m_ui.GetLongWordCount(), std::to_string(m_nLineNumber));
        }
        m_bContent = false;
        if (!Write(line, length))
            return false;
        if (line == m_line)
            m_nLength = 0;
        m_nLineBytes = 0;
        if (m_bSpilled) {
            m_bSpilled = false;
            std::string().swap(m_longLine);
        }
        return true;
    }

    bool Write(char* p, std::size_t length)
    {
        ScrambleBuffer(p, length);
        if (!m_data.Write(p, length)) {
            m_bWriteFailed = true;
            return false;
        }
        return true;
    }

    bool WriteLineBuffer()
    {
        if (m_nLength == 0)
            return true;
        if (!Write(m_line, m_nLength))
            return false;
        m_nLength = 0;
        return true;
    }

    platform::File& m_data;
    WordList& m_list;
    ISendakiUi& m_ui;
    char m_line[LINE_BUFFER];
    std::size_t m_nLength = 0;      // bytes in m_line
    std::uint64_t m_nLineBytes = 0; // bytes of the whole line so far
    std::uint64_t m_nLineNumber = 0;
    std::uint64_t m_nLineStart = 0; // data position of a line written in pieces
    bool m_bContent = false;
    bool m_bHeadwordExpected = true;
    bool m_bSpilled = false;
    bool m_bStop = false;
    bool m_bWriteFailed = false;
    std::string m_longLine; // the pieces of a long line that may be a headword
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

int OnConvertToDictionary(SendakiFields& fields, ISendakiUi& ui, const ConvertLimits& limits)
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
        ui.MessageBox(message);
        ShowStatus(fields, ui, SENDAKI_STATUS_READY);
        return -1;
    };
    platform::File text;
    if (!text.Open(textPath))
        return refuse(CannotOpen(textPath));
    text.SetReadBuffer(READ_AHEAD);
    if (text.GetLength() > maxTextSize)
        return refuse(TooLarge(textPath));
    if (SameFile(textPath, dataPath))
        return refuse(SourceOverwritten(dataPath));
    if (SameFile(textPath, indexPath))
        return refuse(SourceOverwritten(indexPath));

    // The new files take the place of the old ones only once complete, so a
    // failure part way leaves an earlier dictionary of these names as it was.
    platform::File data;
    if (!data.CreateReplacing(dataPath))
        return refuse(CannotOpen(dataPath));
    if (SameFile(dataPath, indexPath))
        return refuse(CannotOpen(indexPath) + ": the same file as the data file");
    platform::File index;
    if (!index.CreateReplacing(indexPath))
        return refuse(CannotOpen(indexPath));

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

    auto scan = std::make_unique<TextScan>(data, list, ui);
    char block[READ_BLOCK];
    std::uint64_t total = 0;
    for (;;) {
        const std::uint32_t got = text.Read(block, READ_BLOCK);
        if (text.HasFailed())
            return fail(CannotRead(text));
        total += got;
        // Checked before the bytes are looked at, so no offset can overflow.
        if (total > maxTextSize)
            return fail(TooLarge(textPath));
        if (!scan->Feed(block, got) || got < READ_BLOCK)
            break;
    }
    if (scan->WriteFailed() || !scan->WriteRest())
        return fail(CannotWrite(data));
    const bool complete = !scan->Stopped();
    scan.reset();

    // Every byte is written before either file takes its place, so that a
    // new index never stands beside an old data file.
    if (!data.Flush())
        return fail(CannotWrite(data));
    if (!WriteIndex(index, list) || !index.Flush())
        return fail(CannotWrite(index));
    if (!index.Commit())
        return fail(CannotWrite(index));
    if (!data.Commit())
        return fail(CannotWrite(data));
    text.Close();
    list.RemoveAll();
    ShowStatus(fields, ui, SENDAKI_STATUS_DONE);
    return complete ? 0 : -1;
}

int OnConvertToText(SendakiFields& fields, ISendakiUi& ui)
{
    if (fields.m_strReversePath.empty()) {
        ui.MessageBox(MSG_NO_DATA);
        return -1;
    }
    return ConvertToTextFile(fields, ui, Beside(fields.m_strReversePath, fields.m_strTextName));
}

int ConvertToTextFile(SendakiFields& fields, ISendakiUi& ui, const std::string& textPath)
{
    if (fields.m_strReversePath.empty()) {
        ui.MessageBox(MSG_NO_DATA);
        return -1;
    }
    const std::string& dataPath = fields.m_strReversePath;
    ui.DeleteAllLongWords();
    ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_STARTED);

    auto refuse = [&](const std::string& message) {
        ui.MessageBox(message);
        ShowStatus(fields, ui, SENDAKI_STATUS_TEXT_READY);
        return -1;
    };
    platform::File data;
    if (!data.Open(dataPath))
        return refuse(CannotOpen(dataPath));
    data.SetReadBuffer(READ_AHEAD);
    if (SameFile(dataPath, textPath))
        return refuse(SourceOverwritten(textPath));
    platform::File text;
    if (!text.CreateReplacing(textPath))
        return refuse(CannotOpen(textPath));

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
