#include "sendaloview.h"

#include <QTextCursor>

#include <new>

#include "codepage.h"
#include "dictformat.h"
#include "ui/inputpanel.h"
#include "mainfrm.h"
#include "ui/prompts.h"
#include "resource.h"
#include "sendalo.h"
#include "wordsearchdlg.h"
#include "wstr.h"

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
}

CSendaloView::~CSendaloView()
{
    m_fileData.Close();
    m_fileIndex.Close();
}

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
}

bool CSendaloView::OnCmdMsg(int nID)
{
    switch (nID) {
    case ID_WORD_SEARCH: OnWordSearch(); return true;
    case ID_DIC_MANAGE: OnDicManage(); return true;
    case ID_PREV_ENTRY: OnPrevEntry(); return true;
    case ID_NEXT_ENTRY: OnNextEntry(); return true;
    case ID_GO_BACK: OnGoBack(); return true;
    case ID_GO_FORWARD: OnGoForward(); return true;
    case ID_FONT_SETTING: OnFontSetting(); return true;
    default:
        if (nID >= ID_DIC_FIRST && nID <= ID_DIC_LAST) {
            OnSelectDictionary(nID);
            return true;
        }
        return false;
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
    if (i < 0 || !m_bDicOpen)
        return;
    const std::int64_t count = ReadEntryCount(m_fileIndex);
    if (i > count - 1)
        return;
    std::uint32_t offset = 0;
    if (!ReadEntryOffset(m_fileIndex, i, offset))
        return;

    // A chunk may end in the first byte of a double-byte character even after
    // the reading rules gave a byte back; such a byte is held back and decoded
    // with the next chunk. The text is bounded, so that a data file without
    // end marks is not followed to its end.
    bool cut = false;
    try {
        std::u16string text;
        std::string pending;
        bool decoded = ReadEntryText(
            m_fileData, offset,
            [&](std::string_view chunk) {
                std::string bytes = std::move(pending);
                bytes.append(chunk);
                pending.clear();
                if (DanglingLeadByte(bytes)) {
                    pending.assign(1, bytes.back());
                    bytes.pop_back();
                }
                std::u16string wide;
                if (!platform::AnsiToWide(bytes, wide))
                    return false;
                text += wide;
                return true;
            },
            ENTRY_TEXT_LIMIT, &cut);
        // Where the text was cut, a held-back lead byte lost its trail to the
        // cut, not to damage.
        if (decoded && !pending.empty() && !cut) {
            std::u16string wide;
            decoded = platform::AnsiToWide(pending, wide);
        }
        if (!decoded) {
            platform::ui::AfxMessageBox(Q("설명 변환중 오류발생"));
            return;
        }
        SetWindowText(text);
    } catch (const std::bad_alloc&) {
        platform::ui::AfxMessageBox(Q("메모리가 부족하여 설명을 보여 줄 수 없습니다."));
        return;
    }

    if (addToHistory && i != m_nCurEntry) {
        m_arHistory.push_back(static_cast<std::uint32_t>(i));
        if (m_arHistory.size() > static_cast<std::size_t>(MAX_HISTORY))
            m_arHistory.erase(m_arHistory.begin());
        m_nHistoryPos = HISTORY_AT_NEWEST;
    }
    m_nCurEntry = i;
    if (cut)
        platform::ui::AfxMessageBox(Q("설명이 너무 길어 앞부분만 보여 줍니다."));
}

void CSendaloView::ResetDictionary()
{
    m_strDicName.clear();
    m_strDicPath.clear();
    m_strIndexFile.clear();
    m_strDataFile.clear();
    m_bDicOpen = 0;
    m_nCheckedDicCmd = -1;
    m_nCurEntry = -1;
    m_nHistoryPos = HISTORY_AT_NEWEST;
    m_fileData.Close();
    m_fileIndex.Close();
    SetWindowText(u"");
    m_arHistory.clear();
    if (CMainFrame* frame = AfxGetMainWnd())
        frame->SetWindowText(Q("센달로"));
}

void CSendaloView::OnGoBack()
{
    if (m_arHistory.size() <= 1)
        return;
    if (m_nHistoryPos == 0)
        return;
    if (m_nHistoryPos == HISTORY_AT_NEWEST)
        m_nHistoryPos = static_cast<std::int32_t>(m_arHistory.size()) - 1;
    --m_nHistoryPos;
    ShowEntry(static_cast<std::int32_t>(m_arHistory[m_nHistoryPos]), false);
}

void CSendaloView::OnGoForward()
{
    if (m_arHistory.empty())
        return;
    const auto last = static_cast<std::int32_t>(m_arHistory.size()) - 1;
    if (m_nHistoryPos == HISTORY_AT_NEWEST || m_nHistoryPos >= last)
        return;
    ++m_nHistoryPos;
    ShowEntry(static_cast<std::int32_t>(m_arHistory[m_nHistoryPos]), false);
}

void CSendaloView::OnPrevEntry()
{
    if (m_nCurEntry >= 0)
        ShowEntry(m_nCurEntry - 1, true);
}

void CSendaloView::OnNextEntry()
{
    if (m_nCurEntry >= 0)
        ShowEntry(m_nCurEntry + 1, true);
}

void CSendaloView::OnWordSearch()
{
    // Owned by the main window, as the class library does for a dialog
    // without a parent, so that it opens over it and stays in front.
    CWordSearchDlg dlg(AfxGetMainWnd());
    std::u16string word;
    if (!m_bDicOpen)
        return;
    const QTextCursor cursor = textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    if (start < end)
        word = platform::Trim(toPlainText().mid(start, end - start).toStdU16String());
    dlg.SetIndexFile(&m_fileIndex);
    dlg.SetDataFile(&m_fileData);
    if (!word.empty())
        dlg.SetWord(word);
    platform::ui::ShowInputPanel(true);
    if (dlg.DoModal() == platform::ui::IDOK)
        ShowEntry(dlg.GetChosenEntry(), true);
    platform::ui::ShowInputPanel(false);
}
