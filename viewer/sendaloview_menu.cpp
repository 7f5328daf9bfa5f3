// The dictionary-selection submenu and the opening of a dictionary.
#include <QAction>
#include <QMenu>
#include <QTimer>

#include <algorithm>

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

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The property that holds an item's registry number. Not its data, which
// the main window reads as a command.
constexpr const char* DICTIONARY_NUMBER = "dictionaryNumber";

} // namespace

void CSendaloView::SetDictionaryMenu(QMenu* menu)
{
    if (m_pDictionaryMenu)
        disconnect(m_pDictionaryMenu, &QMenu::aboutToShow, this, nullptr);
    m_pDictionaryMenu = menu;
    if (menu)
        connect(menu, &QMenu::aboutToShow, this, [this] {
            RefreshDictionaryMenu();
            // A long list opens scrolled to the dictionary that is open, once
            // it shows (Qt scrolls a menu back to its top as it shows it).
            QTimer::singleShot(0, m_pDictionaryMenu, [menu = m_pDictionaryMenu] {
                if (!menu || !menu->isVisible() || menu->activeAction())
                    return;
                for (QAction* action : menu->actions())
                    if (action->isChecked())
                        menu->setActiveAction(action);
            });
        });
}

QMenu* CSendaloView::GetDictionaryMenu() const
{
    return m_pDictionaryMenu.data();
}

std::int32_t CSendaloView::DictionaryNumberOf(const QAction* item)
{
    const QVariant number = item ? item->property(DICTIONARY_NUMBER) : QVariant();
    return number.isValid() ? number.toInt() : -1;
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
        // Later: the item may be the one whose choice runs now.
        if (first->parent() == menu) {
            first->setParent(nullptr);
            first->deleteLater();
        }
    }
    return 0;
}

void CSendaloView::AddNoDictionaryItem()
{
    if (QMenu* menu = GetDictionaryMenu()) {
        auto* action = new QAction(Q("사전없음"), menu);
        action->setData(ID_DIC_NONE); // a command without a handler
        menu->addAction(action);
    }
}

void CSendaloView::AppendDictionaryItem(QMenu* menu, const NumberedDicInfo& dic)
{
    auto* action = new QAction(QString::fromStdU16String(dic.info.strName), menu);
    action->setProperty(DICTIONARY_NUMBER, dic.nNumber);
    connect(action, &QAction::triggered, this, [this, number = dic.nNumber] { OnSelectDictionary(number); });
    menu->addAction(action);
}

void CSendaloView::ReadRegistry()
{
    // Stamped before reading, so that a change made while it is read is
    // seen the next time.
    m_registryStamp = platform::StampOf(platform::ToUtf8(g_strIniPath));
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    m_nDicCount = ReadDicCount(ini);
    m_registry = ReadMenuDictionaries(ini);
    m_bRegistryRead = true;
}

bool CSendaloView::RegistryChanged() const
{
    return !m_bRegistryRead || platform::StampOf(platform::ToUtf8(g_strIniPath)) != m_registryStamp;
}

const NumberedDicInfo* CSendaloView::FindInRegistry(const DicInfo& info) const
{
    for (const NumberedDicInfo& dic : m_registry)
        if (dic.info == info)
            return &dic;
    return nullptr;
}

void CSendaloView::BuildDictionaryMenu()
{
    if (ClearDictionaryMenu() == -1)
        return;
    ReadRegistry();
    if (m_nDicCount == 0) {
        AddNoDictionaryItem();
        return;
    }
    QMenu* menu = GetDictionaryMenu();
    if (!menu) {
        platform::ui::AfxMessageBox(Q("사전선택 메뉴를 초기화 할 수 없습니다."));
        return;
    }
    for (const NumberedDicInfo& dic : m_registry)
        AppendDictionaryItem(menu, dic);
}

int CSendaloView::CountMenuDictionaries() const
{
    const QMenu* menu = GetDictionaryMenu();
    if (!menu)
        return 0;
    int count = 0;
    for (const QAction* action : menu->actions())
        count += DictionaryNumberOf(action) >= 0;
    return count;
}

void CSendaloView::RefreshDictionaryMenu()
{
    if (!RegistryChanged())
        return;
    BuildDictionaryMenu();
    // The numbers may have moved with the registry: the open dictionary is
    // checked where it stands now, or nowhere once it is unregistered.
    m_nCheckedDic = -1;
    if (m_session.IsOpen()) {
        const DicInfo open{m_strDicName, m_strDicPath, m_strIndexFile, m_strDataFile};
        if (const NumberedDicInfo* dic = FindInRegistry(open)) {
            m_nCheckedDic = dic->nNumber;
            CheckDictionaryItem(m_nCheckedDic, true);
        }
    }
    ShowWhatToDo();
}

void CSendaloView::CheckDictionaryItem(std::int32_t number, bool checked)
{
    QMenu* menu = GetDictionaryMenu();
    if (!menu)
        return;
    for (QAction* action : menu->actions()) {
        if (DictionaryNumberOf(action) == number) {
            action->setCheckable(true);
            action->setChecked(checked);
        }
    }
}

void CSendaloView::OnSelectDictionary(std::int32_t number)
{
    // The record the item was made from: the one the user saw.
    const auto chosen = std::find_if(m_registry.begin(), m_registry.end(),
                                     [number](const NumberedDicInfo& dic) { return dic.nNumber == number; });
    if (chosen == m_registry.end())
        return;
    const NumberedDicInfo dic = *chosen; // the registry may be read again below
    if (!OpenDictionary(dic, Quiet::No))
        return;
    OnWordSearch();
}

bool CSendaloView::OpenDictionary(const NumberedDicInfo& dic, Quiet quiet)
{
    if (!GetDictionaryMenu())
        return false;
    if (m_nCheckedDic >= 0)
        CheckDictionaryItem(m_nCheckedDic, false);
    ResetDictionary();

    m_strDicName = dic.info.strName;
    m_strDicPath = dic.info.strPath;
    m_strIndexFile = dic.info.strIndexFile;
    m_strDataFile = dic.info.strDataFile;

    if (OpenDictionaryFiles(quiet) != 0)
        return false;
    ShowWhatToDo();
    CheckDictionaryItem(dic.nNumber, true);
    m_nCheckedDic = dic.nNumber;
    emit CaptionChanged(QString::fromStdU16String(platform::Format(u"센달로-%s", m_strDicName)));
    if (quiet == Quiet::No)
        RememberLastDictionary(dic.info);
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
    RefreshDictionaryMenu();
    const auto named = std::find_if(m_registry.begin(), m_registry.end(),
                                    [&name](const NumberedDicInfo& dic) { return dic.info.strName == name; });
    if (named == m_registry.end()) {
        platform::ui::AfxMessageBox(
            QString::fromStdU16String(platform::Format(u"등록된 사전이 아닙니다 - %s", name)));
        return false;
    }
    const NumberedDicInfo dic = *named;
    if (!OpenDictionary(dic, Quiet::No))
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
    RefreshDictionaryMenu();
    // A record that is gone, or never was, opens nothing and says nothing.
    const NumberedDicInfo* found = FindInRegistry(ReadLastDic(last));
    if (!found)
        return;
    const NumberedDicInfo dic = *found;
    if (!OpenDictionary(dic, Quiet::Yes))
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
