// The entry view: the text of one dictionary entry in a read-only,
// word-wrapping text view. It owns the open dictionary, the history of the
// entries shown and the display font, and handles the viewer's commands.
#pragma once

#include <QFont>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/filestamp.h"
#include "viewer/session.h"
#include "viewer/settings/settingskeys.h"


class CSendaloView : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CSendaloView(QWidget* parent = nullptr);
    ~CSendaloView() override;

    // Sets the window up as the view wants it: lines wrap, no horizontal bar.
    void PreCreateWindow();
    void OnInitialUpdate();

    // The dictionary-selection submenu, which the view fills; it belongs to
    // the main window.
    void SetDictionaryMenu(QMenu* menu);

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
    // Reads the registry from the settings file and fills the menu from it.
    void BuildDictionaryMenu();
    // The dictionary of that number in the registry, as its item was chosen.
    void OnSelectDictionary(std::int32_t number);
    // The registry number an item of the menu carries, -1 for one that
    // carries none (사전없음).
    static std::int32_t DictionaryNumberOf(const QAction* item);
    // Quiet: files that are gone, or do not fit each other, are not said
    // (the dictionary of last time, opened at start).
    enum class Quiet { No, Yes };
    int OpenDictionaryFiles(Quiet quiet = Quiet::No);
    // The dictionary chosen last, opened as a choice would (caption, check
    // mark) but without the search; nothing when it is gone.
    void OpenLastDictionary();
    // The registered dictionary of that name, opened as a choice would but
    // without the search, and the entry of the first headword at or after
    // word shown when a word is given. False, after a message, when there
    // is no such dictionary or it does not open.
    bool OpenNamedDictionary(const std::u16string& name, const std::u16string& word);

    // The display font and the management command (sendaloview_font.cpp).
    void ApplyFont(std::u16string face, int size, bool bold, bool italic);
    void LoadStoredFont();
    void OnFontSetting();
    void OnDicManage();

    // The edit control's text, as the view's text functions see it.
    std::u16string GetWindowText() const;
    void SetWindowText(const std::u16string& text);

    // For inspection: the state a user sees through the commands.
    std::int32_t GetCurEntry() const { return m_session.GetCurEntry(); }
    const std::vector<std::uint32_t>& GetHistory() const { return m_session.GetHistory(); }
    std::int32_t GetHistoryPos() const { return m_session.GetHistoryPos(); }
    bool IsDicOpen() const { return m_session.IsOpen(); }
    // The number of the dictionary whose item is checked, -1 for none.
    std::int32_t GetCheckedDic() const { return m_nCheckedDic; }

signals:
    // The main window's caption: "센달로", or "센달로-" and the open dictionary.
    void CaptionChanged(const QString& caption);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;

    std::u16string m_strDicName;
    std::u16string m_strDicPath;
    std::u16string m_strIndexFile;
    std::u16string m_strDataFile;
    // The two files, the entry shown and the history.
    DictionarySession m_session;
    std::int32_t m_nCheckedDic = -1;
    QFont m_font;
    bool m_bFontCreated = false;

private:
    void CheckDictionaryItem(std::int32_t number, bool checked);
    void AppendDictionaryItem(QMenu* menu, const NumberedDicInfo& dic);
    // Steps 1 to 7 of a choice; false when the files did not open.
    bool OpenDictionary(const NumberedDicInfo& dic, Quiet quiet);
    // The registry as the settings file holds it now, read again only when
    // the file changed since it was read last.
    void ReadRegistry();
    bool RegistryChanged() const;
    const NumberedDicInfo* FindInRegistry(const DicInfo& info) const;
    // The file of the dictionary chosen last names info.
    void RememberLastDictionary(const DicInfo& info);
    // The empty view says what to do next: add a dictionary, choose one, or
    // search a word in the one open.
    void ShowWhatToDo();
    // The dictionaries the menu offers now.
    int CountMenuDictionaries() const;
    // The menu is built anew when it opens and the settings file changed, so
    // that a registration made meanwhile (from the command line) is there.
    void RefreshDictionaryMenu();

    QPointer<QMenu> m_pDictionaryMenu;
    // The registry the menu shows: the stored count, the complete records,
    // and the stamp of the file they were read from.
    std::int32_t m_nDicCount = 0;
    std::vector<NumberedDicInfo> m_registry;
    platform::FileStamp m_registryStamp;
    bool m_bRegistryRead = false;
};
