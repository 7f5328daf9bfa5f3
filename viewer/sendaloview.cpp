#include "viewer/sendaloview.h"

#include <QContextMenuEvent>
#include <QTextCursor>

#include <new>

#include "platform/ui/inputpanel.h"
#include "platform/ui/prompts.h"
#include "platform/ui/touch.h"
#include "viewer/apppaths.h"
#include "viewer/dialogs/savesettings.h"
#include "viewer/search/wordsearchdlg.h"
#include "viewer/settings/settingsinuse.h"
#include "viewer/settings/settingskeys.h"
#include "platform/wstr.h"

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Looking for word boundaries first, Qt lays out a word of many thousand
// characters in time that grows with the square of its length (a minute for
// 256 KB). A text with such a word, from a damaged file mostly, wraps
// anywhere instead; any other keeps wrapping at word boundaries.
constexpr std::size_t LONGEST_WORD_WRAPPED_AT_BOUNDARIES = 1024;

bool HasOverlongWord(std::u16string_view text)
{
    std::size_t run = 0;
    for (const char16_t c : text) {
        if (platform::IsWideSpace(c))
            run = 0;
        else if (++run > LONGEST_WORD_WRAPPED_AT_BOUNDARIES)
            return true;
    }
    return false;
}

} // namespace

CSendaloView::CSendaloView(QWidget* parent) : QPlainTextEdit(parent)
{
    PreCreateWindow();
    // The text follows a finger; a finger held still asks for the menu (copy).
    platform::ui::EnableFlickScrolling(viewport());
    platform::ui::OpenContextMenuOnLongPress(this);
    // A word for the search, as a double click selects it.
    platform::ui::OnDoubleTap(viewport(), [this](QPoint at) {
        QTextCursor word = cursorForPosition(at);
        word.select(QTextCursor::WordUnderCursor);
        setTextCursor(word);
    });
}

bool CSendaloView::event(QEvent* event)
{
    // Back from a terminal where a dictionary was registered: the hint of
    // the empty view (and the menu) follow the settings file.
    if (event->type() == QEvent::WindowActivate && !m_session.IsOpen())
        RefreshDictionaryMenu();
    return QPlainTextEdit::event(event);
}

void CSendaloView::contextMenuEvent(QContextMenuEvent* event)
{
    // Not run modally: a tap elsewhere closes it, and nothing waits on it.
    QMenu* menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    platform::ui::FingerSizeControls(menu);
    menu->popup(event->globalPos());
}

CSendaloView::~CSendaloView() = default; // the session closes the files

void CSendaloView::PreCreateWindow()
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CSendaloView::OnInitialUpdate()
{
    BuildDictionaryMenu();
    setReadOnly(true);
    // Read-only text still takes a keyboard cursor, so that a word can be
    // selected for the search without a pen.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    LoadStoredFont();
    ShowWhatToDo();
}

void CSendaloView::ShowWhatToDo()
{
    // Painted while the text is empty; it never enters the document, so a
    // copy or the history never holds it. Each state says the next step.
    QString hint;
    if (m_session.IsOpen())
        hint = Q("단어찾기로 단어를 찾으세요.");
    else if (CountMenuDictionaries() > 0)
        hint = Q("센달로 > 사전선택에서 사전을 고르세요.");
    else
        hint = Q("사전이 없습니다. 센달로 > 사전관리 > 추가로 사전을 등록하세요. "
                 "사전은 sendaki로 텍스트에서 만듭니다.");
    if (hint != placeholderText()) {
        setPlaceholderText(hint);
        viewport()->update(); // not repainted by itself while the window stays as it was
    }
}

std::u16string CSendaloView::GetWindowText() const
{
    return toPlainText().toStdU16String();
}

void CSendaloView::SetWindowText(const std::u16string& text)
{
    setWordWrapMode(HasOverlongWord(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    setPlainText(QString::fromStdU16String(text));
}

void CSendaloView::ShowEntry(std::int32_t i, bool addToHistory)
{
    std::u16string text;
    bool cut = false;
    switch (m_session.ReadEntry(i, text, cut)) {
    case DictionarySession::ReadOutcome::Read:
        break;
    case DictionarySession::ReadOutcome::NoSuchEntry:
        return;
    case DictionarySession::ReadOutcome::OutOfMemory:
        platform::ui::AfxMessageBox(Q("메모리가 부족하여 설명을 보여 줄 수 없습니다."));
        return;
    }
    try {
        SetWindowText(text);
    } catch (const std::bad_alloc&) {
        platform::ui::AfxMessageBox(Q("메모리가 부족하여 설명을 보여 줄 수 없습니다."));
        return;
    }
    m_session.Shown(i, addToHistory);
    if (cut)
        platform::ui::AfxMessageBox(Q("설명이 너무 길어 앞부분만 보여 줍니다."));
}

void CSendaloView::ResetDictionary()
{
    m_strDicName.clear();
    m_strDicPath.clear();
    m_strIndexFile.clear();
    m_strDataFile.clear();
    m_nCheckedDic = -1;
    m_session.Close();
    SetWindowText(u"");
    ShowWhatToDo();
    emit CaptionChanged(Q("센달로"));
}

void CSendaloView::OnGoBack()
{
    if (const std::int32_t entry = m_session.StepBack(); entry >= 0)
        ShowEntry(entry, false);
}

void CSendaloView::OnGoForward()
{
    if (const std::int32_t entry = m_session.StepForward(); entry >= 0)
        ShowEntry(entry, false);
}

void CSendaloView::OnPrevEntry()
{
    if (m_session.GetCurEntry() >= 0)
        ShowEntry(m_session.PrevEntry(), true);
}

void CSendaloView::OnNextEntry()
{
    if (m_session.GetCurEntry() >= 0)
        ShowEntry(m_session.NextEntry(), true);
}

void CSendaloView::OnWordSearch()
{
    // Owned by the main window, as the class library does for a dialog
    // without a parent, so that it opens over it and stays in front.
    CWordSearchDlg dlg(window());
    std::u16string word;
    if (!m_session.IsOpen())
        return;
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (start < end)
        word = platform::Trim(toPlainText().mid(start, end - start).toStdU16String());
    dlg.SetIndexFile(&m_session.IndexFile());
    dlg.SetDataFile(&m_session.DataFile());
    dlg.SetSearchCache(&m_session.SearchCache());
    if (!word.empty())
        dlg.SetWord(word);
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    const bool ignoreAccents = ReadSearchIgnoresAccents(ini);
    dlg.SetIgnoreAccents(ignoreAccents);
    platform::ui::ShowInputPanel(true);
    const int result = dlg.DoModal();
    // An option of the search, kept however the search ended.
    if (dlg.GetIgnoreAccents() != ignoreAccents) {
        const bool ignore = dlg.GetIgnoreAccents();
        SaveSettingsChange(g_strIniPath, [ignore](CIniFile& store) { return WriteSearchIgnoresAccents(store, ignore); });
    }
    if (result == platform::ui::IDOK)
        ShowEntry(dlg.GetChosenEntry(), true);
    platform::ui::ShowInputPanel(false);
}
