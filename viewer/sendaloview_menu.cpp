// The dictionary-selection submenu and the opening of a dictionary.
#include <QAction>
#include <QMenu>

#include "platform/codepage.h"
#include "viewer/settings/inifile.h"
#include "platform/path.h"
#include "viewer/resource.h"
#include "viewer/apppaths.h"
#include "viewer/sendaloview.h"
#include "viewer/settings/settingsinuse.h"
#include "viewer/settings/settingskeys.h"
#include "platform/ui/prompts.h"
#include "platform/wstr.h"

// Every menu dictionary has a command.
static_assert(MAX_DICTIONARIES == ID_DIC_LAST - ID_DIC_FIRST + 1);

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// An item that carries its command; the menu sends it to the main window.
void AppendItem(QMenu* menu, const QString& text, int nID)
{
    auto* action = new QAction(text, menu);
    action->setData(nID);
    menu->addAction(action);
}

} // namespace

void CSendaloView::SetDictionaryMenu(QMenu* menu)
{
    if (m_pDictionaryMenu)
        disconnect(m_pDictionaryMenu, &QMenu::aboutToShow, this, nullptr);
    m_pDictionaryMenu = menu;
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, &CSendaloView::RefreshDictionaryMenu);
}

QMenu* CSendaloView::GetDictionaryMenu() const
{
    return m_pDictionaryMenu.data();
}

int CSendaloView::ClearDictionaryMenu()
{
    QMenu* menu = GetDictionaryMenu();
    if (!menu)
        return -1;
    const auto count = menu->actions().size();
    for (qsizetype i = 0; i < count; ++i) {
        QAction* first = menu->actions().front();
        menu->removeAction(first);
        if (first->parent() == menu)
            delete first;
    }
    return 0;
}

void CSendaloView::AddNoDictionaryItem()
{
    if (QMenu* menu = GetDictionaryMenu())
        AppendItem(menu, Q("사전없음"), ID_DIC_NONE);
}

void CSendaloView::BuildDictionaryMenu()
{
    if (ClearDictionaryMenu() == -1)
        return;
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    const std::int32_t count = ReadDicCount(ini);
    if (count == 0) {
        AddNoDictionaryItem();
        return;
    }
    QMenu* menu = GetDictionaryMenu();
    if (!menu) {
        platform::ui::AfxMessageBox(Q("사전선택 메뉴를 초기화 할 수 없습니다."));
        return;
    }
    for (const NumberedDicInfo& dic : ReadMenuDictionaries(ini))
        AppendItem(menu, QString::fromStdU16String(dic.info.strName), ID_DIC_FIRST + dic.nNumber);
}

int CSendaloView::CountMenuDictionaries() const
{
    const QMenu* menu = GetDictionaryMenu();
    if (!menu)
        return 0;
    int count = 0;
    for (const QAction* action : menu->actions())
        count += action->data().toInt() >= ID_DIC_FIRST && action->data().toInt() <= ID_DIC_LAST;
    return count;
}

void CSendaloView::RefreshDictionaryMenu()
{
    BuildDictionaryMenu();
    // The numbers may have moved with the registry: the open dictionary is
    // checked where it stands now, or nowhere once it is unregistered.
    m_nCheckedDicCmd = -1;
    if (m_session.IsOpen()) {
        CIniFile ini;
        LoadSettingsInUse(ini, g_strIniPath);
        const DicInfo open{m_strDicName, m_strDicPath, m_strIndexFile, m_strDataFile};
        const std::int32_t n = FindDicNumber(ini, open);
        if (n >= 0 && ID_DIC_FIRST + static_cast<std::int64_t>(n) <= ID_DIC_LAST) {
            m_nCheckedDicCmd = ID_DIC_FIRST + n;
            CheckDictionaryItem(m_nCheckedDicCmd, true);
        }
    }
    ShowWhatToDo();
}

void CSendaloView::CheckDictionaryItem(int nID, bool checked)
{
    QMenu* menu = GetDictionaryMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == nID && !action->isSeparator()) {
            action->setCheckable(true);
            action->setChecked(checked);
        }
    }
}

void CSendaloView::OnSelectDictionary(int nID)
{
    if (!OpenDictionary(nID, Quiet::No))
        return;
    OnWordSearch();
}

bool CSendaloView::OpenDictionary(int nID, Quiet quiet)
{
    if (!GetDictionaryMenu())
        return false;
    if (m_nCheckedDicCmd > 0)
        CheckDictionaryItem(m_nCheckedDicCmd, false);
    ResetDictionary();

    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    const std::int32_t n = nID - ID_DIC_FIRST;
    const DicInfo info = ReadDicInfo(ini, n);
    m_strDicName = info.strName;
    m_strDicPath = info.strPath;
    m_strIndexFile = info.strIndexFile;
    m_strDataFile = info.strDataFile;

    if (OpenDictionaryFiles(quiet) != 0)
        return false;
    ShowWhatToDo();
    CheckDictionaryItem(nID, true);
    m_nCheckedDicCmd = nID;
    emit CaptionChanged(QString::fromStdU16String(platform::Format(u"센달로-%s", m_strDicName)));
    if (quiet == Quiet::No)
        RememberLastDictionary(info);
    return true;
}

void CSendaloView::RememberLastDictionary(const DicInfo& info)
{
    // Not asked for by the user, so a failed save says nothing: the change
    // is kept and goes into the file with the next save that succeeds.
    const std::u16string path = LastDicPath(g_strIniPath);
    CIniFile last;
    LoadSettingsInUse(last, path);
    if (ReadLastDic(last) != info)
        ChangeSettings(path, [info](CIniFile& store) { return WriteLastDic(store, info); }, KeepUnsaved::Yes);
}

bool CSendaloView::OpenNamedDictionary(const std::u16string& name, const std::u16string& word)
{
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    std::int32_t number = -1;
    for (const NumberedDicInfo& dic : ReadMenuDictionaries(ini))
        if (dic.info.strName == name) {
            number = dic.nNumber;
            break;
        }
    if (number < 0) {
        platform::ui::AfxMessageBox(
            QString::fromStdU16String(platform::Format(u"등록된 사전이 아닙니다 - %s", name)));
        return false;
    }
    if (!OpenDictionary(ID_DIC_FIRST + number, Quiet::No))
        return false;
    if (!word.empty()) {
        const std::int64_t entry = m_session.FindFirstAtOrAfter(word);
        if (entry >= 0 && entry < m_session.GetEntryCount())
            ShowEntry(static_cast<std::int32_t>(entry), true);
    }
    return true;
}

void CSendaloView::OpenLastDictionary()
{
    CIniFile last;
    LoadSettingsInUse(last, LastDicPath(g_strIniPath));
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    // A record that is gone, or never was, opens nothing and says nothing.
    const std::int32_t n = FindDicNumber(ini, ReadLastDic(last));
    if (n < 0 || ID_DIC_FIRST + static_cast<std::int64_t>(n) > ID_DIC_LAST)
        return;
    if (!OpenDictionary(ID_DIC_FIRST + n, Quiet::Yes))
        ResetDictionary();
}

namespace {

// "Cannot open - PATH: REASON", ours ("not a regular file": a pipe would
// hold the viewer for ever, a device never end) or the system's.
void CannotOpen(const std::u16string& path, const platform::File& file)
{
    std::u16string text = platform::Format(u"Cannot open - %s", path);
    text += u": " + platform::FromUtf8(file.GetErrorText());
    platform::ui::AfxMessageBox(QString::fromStdU16String(text));
}

// What a user reads when the index does not fit the data file: the list
// would show blank or cut headwords for the records concerned.
std::u16string IndexFitMessage(const IndexFit& fit, const std::u16string& indexPath, const std::u16string& dataPath)
{
    std::u16string text = platform::Format(u"사전 파일이 서로 맞지 않습니다 - %s", indexPath);
    if (!IsWholeRecords(fit.indexLength))
        text += platform::Format(u"\n색인 파일의 크기(%d바이트)가 4의 배수가 아닙니다.",
                                 static_cast<long long>(fit.indexLength));
    if (fit.pastEnd > 0)
        text += platform::Format(u"\n항목 %d개가 자료 파일의 끝(%d바이트) 너머를 가리킵니다 - %s\n"
                                 u"첫째는 %d번 항목(위치 %d)입니다.",
                                 static_cast<long long>(fit.pastEnd), static_cast<long long>(fit.dataLength),
                                 dataPath, static_cast<long long>(fit.firstPastEnd),
                                 static_cast<long long>(fit.firstPastEndOffset));
    return text;
}

} // namespace

int CSendaloView::OpenDictionaryFiles(Quiet quiet)
{
    // Only regular files: opened without blocking, then checked.
    const std::u16string dataPath = platform::JoinPath(m_strDicPath, m_strDataFile);
    const std::u16string indexPath = platform::JoinPath(m_strDicPath, m_strIndexFile);
    switch (m_session.Open(platform::ToUtf8(dataPath), platform::ToUtf8(indexPath))) {
    case DictionarySession::OpenOutcome::Opened:
        break;
    case DictionarySession::OpenOutcome::DataNotOpened:
        if (quiet == Quiet::No)
            CannotOpen(dataPath, m_session.DataFile());
        return -1;
    case DictionarySession::OpenOutcome::IndexNotOpened:
        if (quiet == Quiet::No)
            CannotOpen(indexPath, m_session.IndexFile());
        return -1;
    }
    // Said once, here, when the user chooses the dictionary (not each time
    // it opens again at start); it stays open and shows what it can.
    const IndexFit fit = m_session.CheckFit();
    if (!fit.Fits() && quiet == Quiet::No)
        platform::ui::AfxMessageBox(QString::fromStdU16String(IndexFitMessage(fit, indexPath, dataPath)));
    return 0;
}
