// The entry view: the text of one dictionary entry in a read-only,
// word-wrapping text view. It owns the open dictionary, the history of the
// entries shown and the display font, and handles the viewer's commands.
#pragma once

#include <QFont>
#include <QPlainTextEdit>

#include <cstdint>
#include <string>
#include <vector>

#include "file.h"
#include "reader.h"

class QMenu;

inline constexpr int MAX_HISTORY = 50;
inline constexpr int HISTORY_AT_NEWEST = -100;
// ENTRY_CHUNK (bytes read per step) comes from the reading rules.

class CSendaloView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CSendaloView(QWidget* parent = nullptr);
    ~CSendaloView() override;

    // Sets the window up as the view wants it: lines wrap, no horizontal bar.
    void PreCreateWindow();
    void OnInitialUpdate();

    // The command map; false for a command the view does not handle.
    bool OnCmdMsg(int nID);

    void ShowEntry(std::int32_t i, bool addToHistory);
    void ResetDictionary();

    void OnGoBack();
    void OnGoForward();
    void OnPrevEntry();
    void OnNextEntry();
    void OnWordSearch();

    // The dictionary menu and opening.
    QMenu* GetDictionaryMenu() const;
    int ClearDictionaryMenu();
    void AddNoDictionaryItem();
    void BuildDictionaryMenu();
    void OnSelectDictionary(int nID);
    int OpenDictionaryFiles();

    // The display font and the management command (sendaloview_font.cpp).
    void ApplyFont(std::u16string face, int size, int bold, int italic);
    void LoadStoredFont();
    void OnFontSetting();
    void OnDicManage();

    // The edit control's text, as the view's text functions see it.
    std::u16string GetWindowText() const;
    void SetWindowText(const std::u16string& text);

    // For inspection: the state a user sees through the commands.
    std::int32_t GetCurEntry() const { return m_nCurEntry; }
    const std::vector<std::uint32_t>& GetHistory() const { return m_arHistory; }
    std::int32_t GetHistoryPos() const { return m_nHistoryPos; }
    bool IsDicOpen() const { return m_bDicOpen != 0; }
    std::int32_t GetCheckedDicCmd() const { return m_nCheckedDicCmd; }

protected:
    std::u16string m_strDicName;
    std::u16string m_strDicPath;
    std::u16string m_strIndexFile;
    std::u16string m_strDataFile;
    platform::File m_fileData;
    platform::File m_fileIndex;
    std::int32_t m_nCheckedDicCmd = -1;
    std::int32_t m_bDicOpen = 0;
    std::int32_t m_nCurEntry = -1;
    std::vector<std::uint32_t> m_arHistory;
    std::int32_t m_nHistoryPos = HISTORY_AT_NEWEST;
    QFont m_font;
    std::int32_t m_bFontCreated = 0;

private:
    void CheckDictionaryItem(int nID, bool checked);
};
