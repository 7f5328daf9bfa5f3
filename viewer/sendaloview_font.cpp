// The display font and the dictionary management command of the entry view.
#include "viewer/sendaloview.h"

#include <QAction>
#include <QMenu>


#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/displayfont.h"
#include "viewer/resource.h"
#include "viewer/dialogs/fontselectdlg.h"
#include "viewer/dialogs/savesettings.h"
#include "viewer/apppaths.h"
#include "viewer/settings/settingsinuse.h"
#include "viewer/settings/settingskeys.h"

void CSendaloView::ApplyFont(std::u16string face, int size, bool bold, bool italic)
{
    // The same recipe as the font dialog's preview, on this view's device.
    m_font = MakeDisplayFont(face, size, bold, italic, logicalDpiY());
    m_bFontCreated = true;
    setFont(m_font);
}

void CSendaloView::LoadStoredFont()
{
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    const FontInfo font = ReadFontInfo(ini);
    ApplyFont(font.strFace, font.nSize, font.bBold, font.bItalic);
}

void CSendaloView::OnFontSetting()
{
    CFontSelectDlg dlg;
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    FontInfo font = ReadFontInfo(ini);
    dlg.SetFontFace(font.strFace);
    dlg.SetFontSize(font.nSize);
    dlg.SetFontBold(font.bBold);
    dlg.SetFontItalic(font.bItalic);
    if (dlg.DoModal() == platform::ui::IDOK) {
        font.strFace = dlg.GetFontFace();
        font.nSize = dlg.GetFontSize();
        font.bBold = dlg.GetFontBold();
        font.bItalic = dlg.GetFontItalic();
        ApplyFont(font.strFace, font.nSize, font.bBold, font.bItalic);
    }
    // Written whatever the ending: a cancel stores the values read, normalised.
    SaveSettingsChange(g_strIniPath, [font](CIniFile& store) { return WriteFontInfo(store, font); });
}

void CSendaloView::OnDicManage()
{
    CDicManageDlg dlg;
    if (dlg.DoModal() != platform::ui::IDOK)
        return;
    // The dialog has saved the new list; the open dictionary is closed even
    // if it is still registered, and the user chooses again, except that the
    // first dictionary added to an empty list is opened: there is no choice.
    const bool hadNone = CountMenuDictionaries() == 0;
    BuildDictionaryMenu();
    ResetDictionary();
    if (hadNone && !m_registry.empty()) {
        const NumberedDicInfo first = m_registry.front();
        OpenDictionary(first, Quiet::No);
    }
}
