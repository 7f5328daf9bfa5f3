#include "viewer/session.h"

#include <new>

#include "platform/codepage.h"
#include "common/dictformat.h"

DictionarySession::OpenOutcome DictionarySession::Open(const std::string& dataPath, const std::string& indexPath)
{
    // The history stays: a reset forgets it, where the caller wants that.
    CloseFiles();
    if (!m_fileData.OpenRegular(dataPath))
        return OpenOutcome::DataNotOpened;
    if (!m_fileIndex.OpenRegular(indexPath)) {
        m_fileData.Close();
        return OpenOutcome::IndexNotOpened;
    }
    m_bDicOpen = true;
    return OpenOutcome::Opened;
}

void DictionarySession::CloseFiles()
{
    m_bDicOpen = false;
    m_fileData.Close();
    m_fileIndex.Close();
    m_searchCache.Clear();
}

void DictionarySession::Close()
{
    CloseFiles();
    m_nCurEntry = -1;
    m_nHistoryPos = HISTORY_AT_NEWEST;
    m_arHistory.clear();
}

std::int64_t DictionarySession::GetEntryCount()
{
    return m_bDicOpen ? ReadEntryCount(m_fileIndex) : 0;
}

std::int64_t DictionarySession::FindFirstAtOrAfter(const std::u16string& word)
{
    if (!m_bDicOpen)
        return -1;
    // The index is in code page 949 order; a word the code page cannot hold
    // stands where its encodable start does.
    std::string ansi;
    if (!platform::WideToAnsi(word, ansi))
        ansi = platform::WideToAnsiPrefix(word);
    return FindFirstHeadword(m_fileIndex, m_fileData, ansi);
}

IndexFit DictionarySession::CheckFit()
{
    return CheckIndexFit(m_fileIndex, m_fileData.GetLength());
}

DictionarySession::ReadOutcome DictionarySession::ReadEntry(std::int32_t i, std::u16string& text, bool& cut)
{
    cut = false;
    if (i < 0 || !m_bDicOpen)
        return ReadOutcome::NoSuchEntry;
    if (i > ReadEntryCount(m_fileIndex) - 1)
        return ReadOutcome::NoSuchEntry;
    std::uint32_t offset = 0;
    if (!ReadEntryOffset(m_fileIndex, i, offset))
        return ReadOutcome::NoSuchEntry;

    // A chunk may end in the first byte of a double-byte character even after
    // the reading rules gave a byte back (or a byte that is no character made
    // their count odd); the decoding leaves such a byte for the next chunk, so
    // that the text decodes as it would in one piece. Bytes that are no text
    // show as U+FFFD. The text is bounded, so that a data file without end
    // marks is not followed to its end.
    try {
        std::u16string whole;
        std::string pending;
        ReadEntryText(
            m_fileData, offset,
            [&](std::string_view chunk) {
                std::string_view bytes = chunk;
                if (!pending.empty()) {
                    pending.append(chunk);
                    bytes = pending;
                }
                const std::size_t used = platform::AppendAnsiToWideLenient(bytes, whole, true);
                std::string rest(bytes.substr(used));
                pending = std::move(rest);
                return true;
            },
            ENTRY_TEXT_LIMIT, &cut);
        // Where the text was cut, a held-back lead byte lost its trail to the
        // cut, not to damage.
        if (!pending.empty() && !cut)
            platform::AppendAnsiToWideLenient(pending, whole);
        text = std::move(whole);
    } catch (const std::bad_alloc&) {
        return ReadOutcome::OutOfMemory;
    }
    return ReadOutcome::Read;
}

void DictionarySession::Shown(std::int32_t i, bool addToHistory)
{
    if (addToHistory && i != m_nCurEntry) {
        m_arHistory.push_back(static_cast<std::uint32_t>(i));
        if (m_arHistory.size() > static_cast<std::size_t>(MAX_HISTORY))
            m_arHistory.erase(m_arHistory.begin());
        m_nHistoryPos = HISTORY_AT_NEWEST;
    }
    m_nCurEntry = i;
}

std::int32_t DictionarySession::StepBack()
{
    if (m_arHistory.size() <= 1)
        return -1;
    if (m_nHistoryPos == 0)
        return -1;
    if (m_nHistoryPos == HISTORY_AT_NEWEST)
        m_nHistoryPos = static_cast<std::int32_t>(m_arHistory.size()) - 1;
    --m_nHistoryPos;
    return static_cast<std::int32_t>(m_arHistory[m_nHistoryPos]);
}

std::int32_t DictionarySession::StepForward()
{
    if (m_arHistory.empty())
        return -1;
    const auto last = static_cast<std::int32_t>(m_arHistory.size()) - 1;
    if (m_nHistoryPos == HISTORY_AT_NEWEST || m_nHistoryPos >= last)
        return -1;
    ++m_nHistoryPos;
    return static_cast<std::int32_t>(m_arHistory[m_nHistoryPos]);
}
