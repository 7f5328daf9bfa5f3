// Dialog 130 "단어찾기": looks a word up by binary search over the open
// dictionary's index and shows a window of neighbouring headwords; a
// separate scroll bar stands for the whole index, one position per entry.
// A double-click on a headword ends the dialog with that entry's number.
#pragma once

#include <QString>
#include <string>

#include "common/dictformat.h"
#include "common/reader.h"
#include "common/unicodekey.h"
#include "platform/ui/dialog.h"

class QKeyEvent;
class QListWidget;
class QScrollBar;
class QScrollEvent;
class QScrollPrepareEvent;
class QTimer;

namespace platform {
class File;
namespace ui {
class Keypad;
}
} // namespace platform

class CWordSearchDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 130,
        IDC_WORD = 1000,
        IDC_FIND = 1001,
        IDC_WORD_LIST = 1002,
        IDC_SCROLL = 1005,
        IDC_IGNORE_ACCENTS = 1006,
    };

    // The scroll codes of OnVScroll.
    enum : int {
        SB_LINEUP = 0,
        SB_LINEDOWN = 1,
        SB_PAGEUP = 2,
        SB_PAGEDOWN = 3,
        SB_THUMBPOSITION = 4,
        SB_THUMBTRACK = 5,
        SB_TOP = 6,
        SB_BOTTOM = 7,
        SB_ENDSCROLL = 8,
    };

    // Search as you type: the list follows the word, the syllable being
    // composed included, once typing pauses this long.
    static constexpr int TYPING_PAUSE_MS = 150;

    explicit CWordSearchDlg(QWidget* parent = nullptr);
    ~CWordSearchDlg() override;

    // The files are borrowed: the dialog only seeks in and reads them. What
    // the searches kept of the files before goes with them.
    void SetIndexFile(platform::File* file)
    {
        m_pIndexFile = file;
        m_pSearchCache->Clear();
    }
    // The encoding of the dictionary is read from the data file here.
    void SetDataFile(platform::File* file);
    // What the searches keep of the files, after they are lent: by default
    // the dialog's own; one that the files' owner keeps (and empties when
    // they change) serves the dialogs opened after this one too.
    void SetSearchCache(HeadwordSearchCache* cache)
    {
        m_pSearchCache = cache ? cache : &m_searchCache;
        m_pSearchCache->Last().Clear(); // another dialog's search is not this one's
    }
    void SetWord(const std::u16string& word) { m_strWord = word; }
    // The entry double-clicked, or -1.
    int GetChosenEntry() const { return m_nChosenEntry; }
    // Whether headwords are found whatever their accents: the check box that
    // a UTF-8 dictionary shows below the list (a code page 949 one has no
    // accents in its order). Read back whatever the ending, as an option.
    void SetIgnoreAccents(bool ignore) { m_bIgnoreAccents = ignore; }
    bool GetIgnoreAccents() const { return m_bIgnoreAccents; }
    DictEncoding GetEncoding() const { return m_encoding; }

protected:
    void DoDataExchange(platform::ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnSize(unsigned type, int cx, int cy) override;

    void FitAboveInputPanel();
    void MeasureListLines();
    void InitScrollRange();
    // The entry of an equal headword, else a neighbour of the word's place
    // (N after the last headword); -1 without files. The first headword at
    // or after the word is kept in m_nFoundFirst.
    int FindWord(const std::u16string& word);
    // Loads m_nListLines headwords from entry first: 0, or -1 on failure.
    int FillList(int first);

    void OnFind();
    void OnListDblClk();
    void OnVScroll(int code, int thumbPos);

    // The list box's put: the text and entry (none when negative) of a row,
    // replacing what it held, or of a new row at the end when row is the
    // count. The row, -1 on a general error, -2 when there is no room.
    virtual int PutString(int row, const QString& text, int entry);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    platform::File* m_pDataFile = nullptr;
    platform::File* m_pIndexFile = nullptr;
    int m_nChosenEntry = -1;
    int m_nListLines = 50;
    int m_nPageStep = 49;
    QScrollBar* m_scrollBar = nullptr;
    QListWidget* m_listWords = nullptr;
    std::u16string m_strWord;
    int m_nFoundFirst = -1; // of the last FindWord; -1 for none
    DictEncoding m_encoding = DictEncoding::Cp949; // of the data file lent
    bool m_bIgnoreAccents = false;
    HeadwordSearchCache m_searchCache; // the dialog's own
    HeadwordSearchCache* m_pSearchCache = &m_searchCache; // of the files lent now

    // Search as you type, once typing has paused.
    void OnTypingPaused();

    // Down and Up from the word field into the list and through it; past
    // either end of the list a line step through the index.
    void StepSelection(int delta);

private:
    void OnScrollAction(int action);
    // The accent rule of the searches now.
    AccentRule SearchRule() const;
    void OnIgnoreAccentsToggled(bool checked);
    // The option's row below the list, for a UTF-8 dictionary.
    bool HasOptionRow() const;
    void LayOutOptionRow();
    // The word as it stands in the field, the pre-edit at the cursor (or
    // the given part of it).
    QString TypedWord() const;
    QString TypedWord(const QString& preedit) const;
    // Searches the word and shows where it stands: the first headword at or
    // after it highlighted, in the window FindWord starts, or in the one
    // that starts at the highlighted row when that would leave it out of
    // view or hide equal headwords above it. False when nothing was shown.
    bool ShowWord(const std::u16string& word);
    bool ShowFound(int probe); // the result of FindWord just before
    // Whether the headword of the entry begins with the word.
    bool EntryStartsWith(int entry, const std::u16string& word);
    void SelectRow(int row);
    void SelectEntry(int entry);
    // Rows the list shows whole by its height (at least 1).
    int RowsInView() const;
    // Rows the list shows whole (at least one).
    int WholeRows() const;
    bool ListKeyPress(QKeyEvent* event);
    bool FieldKeyPress(QKeyEvent* event);
    void PrepareFlick(QScrollPrepareEvent* event);
    void OnFlick(QScrollEvent* event);
    void QueueEndScroll();
    void CommitPreedit();

    QString m_strPreedit;          // the syllable the input method is composing
    bool m_bScrollPressed = false; // a press on the scroll bar not yet released
    bool m_bEndScrollQueued = false;
    bool m_bFitWhenShown = false;
    // Whether the dialog takes the whole (phone) screen.
    bool m_bFillScreen = false;
    QTimer* m_pTypingTimer = nullptr;
    int m_nRowHeight = 0; // of one headword in the list, once measured

    // The keypad of touch screens without a Korean keyboard, its button
    // beside the field; the height the dialog grew by for it.
    void OnKeypadToggled(bool shown);
    void LayOutKeypad(int cx, int cy);
    platform::ui::Keypad* m_pKeypad = nullptr;
    QPushButton* m_pClose = nullptr; // 닫기 without a title bar, in the field's row
    int m_nKeypadGrowth = 0;
};
