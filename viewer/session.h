// The open dictionary of the viewer, the entry shown and the history of the
// entries shown: what the entry view's commands work on, without a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file.h"
#include "common/dictformat.h"
#include "common/reader.h"

inline constexpr int MAX_HISTORY = 50;
inline constexpr int HISTORY_AT_NEWEST = -100;
// ENTRY_CHUNK (bytes read per step) comes from the reading rules.

class DictionarySession {
public:
    enum class OpenOutcome { Opened, DataNotOpened, IndexNotOpened };
    enum class ReadOutcome { Read, NoSuchEntry, OutOfMemory };

    // Closes the files open, then opens the data file and the index file, in
    // that order, as regular files only; a failed index closes the data file.
    // The entry shown and the history are kept.
    OpenOutcome Open(const std::string& dataPath, const std::string& indexPath);
    // Closes both files and forgets the entry shown and the history.
    void Close();
    bool IsOpen() const { return m_bDicOpen; }

    std::int64_t GetEntryCount();
    // The first entry whose headword does not sort before word (the entry
    // count when every one does); -1 when nothing is open or the index
    // cannot be read.
    std::int64_t FindFirstAtOrAfter(const std::u16string& word);
    // The encoding of the open data file, by its mark (read when it opened).
    DictEncoding Encoding() const { return m_encoding; }
    // Whether the index fits the data file; only while open.
    IndexFit CheckFit();

    // The text of entry i, decoded by the dictionary's encoding (a byte that
    // is no character as U+FFFD), a kept blank line shown empty; cut tells whether it
    // stopped at the bound of ENTRY_TEXT_LIMIT bytes. NoSuchEntry for a
    // number outside the index, a short index record or no open dictionary.
    ReadOutcome ReadEntry(std::int32_t i, std::u16string& text, bool& cut);
    // Entry i is the one shown now; recorded at the newest end of the history
    // when asked and it differs from the entry shown before.
    void Shown(std::int32_t i, bool addToHistory);

    // The entry that back, forward, previous and next would show, or -1 when
    // the command does not apply. Back and forward move the history position
    // at once; it is not put back when showing fails.
    std::int32_t StepBack();
    std::int32_t StepForward();
    std::int32_t PrevEntry() const { return m_nCurEntry >= 0 ? m_nCurEntry - 1 : -1; }
    std::int32_t NextEntry() const { return m_nCurEntry >= 0 ? m_nCurEntry + 1 : -1; }

    std::int32_t GetCurEntry() const { return m_nCurEntry; }
    const std::vector<std::uint32_t>& GetHistory() const { return m_arHistory; }
    std::int32_t GetHistoryPos() const { return m_nHistoryPos; }

    // The word search reads them; they stay owned here.
    platform::File& DataFile() { return m_fileData; }
    platform::File& IndexFile() { return m_fileIndex; }
    // What the word searches keep of the files open, for every search
    // dialog opened on them; emptied when they close.
    HeadwordSearchCache& SearchCache() { return m_searchCache; }

private:
    void CloseFiles();

    platform::File m_fileData;
    platform::File m_fileIndex;
    HeadwordSearchCache m_searchCache;
    bool m_bDicOpen = false;
    DictEncoding m_encoding = DictEncoding::Cp949;
    std::int32_t m_nCurEntry = -1;
    std::vector<std::uint32_t> m_arHistory;
    std::int32_t m_nHistoryPos = HISTORY_AT_NEWEST;
};
