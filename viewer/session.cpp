#include "viewer/session.h"

#include <new>

#include "platform/dicttext.h"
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
    m_encoding = ReadDictEncoding(m_fileData);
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
    // In the index's encoding; a word that code page 949 cannot hold stands
    // where its encodable start does.
    return FindFirstHeadword(m_fileIndex, m_fileData, platform::WordInDictEncoding(m_encoding, word), m_encoding);
}

IndexFit DictionarySession::CheckFit()
{
    return CheckIndexFit(m_fileIndex, m_fileData.GetLength(), m_encoding);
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

    // Read whole, then decoded in one piece, so that no character is split
    // between chunks and a kept blank line is seen whole. Bytes that are no
    // text show as U+FFFD. The text is bounded, so that a data file without
    // end marks is not followed to its end; where it was cut, the first bytes
    // of a character at the cut lost the rest to it, not to damage.
    try {
        const std::string bytes = ReadEntryTextBytes(m_fileData, offset, ENTRY_TEXT_LIMIT, &cut, m_encoding);
        text = platform::DecodeEntryText(m_encoding, bytes, cut);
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
