// The display font and the dictionary management command of the entry view.
#include "sendaloview.h"

#include "dicmanagedlg.h"
#include "displayfont.h"
#include "fontselectdlg.h"
#include "savesettings.h"
#include "apppaths.h"
#include "settingsinuse.h"
#include "settingskeys.h"

void CSendaloView::ApplyFont(std::u16string face, int size, int bold, int italic)
{
    // The same recipe as the font dialog's preview, on this view's device.
    m_font = MakeDisplayFont(face, size, bold, italic, logicalDpiY());
    m_bFontCreated = 1;
    setFont(m_font);
}

void CSendaloView::LoadStoredFont()
{
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    const FontInfo font = ReadFontInfo(ini);
    ApplyFont(font.strFace, font.nSize, font.bBold ? 1 : 0, font.bItalic ? 1 : 0);
}

void CSendaloView::OnFontSetting()
{
    CFontSelectDlg dlg;
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    FontInfo font = ReadFontInfo(ini);
    dlg.SetFontFace(font.strFace);
    dlg.SetFontSize(font.nSize);
    dlg.SetFontBold(font.bBold ? 1 : 0);
    dlg.SetFontItalic(font.bItalic ? 1 : 0);
    if (dlg.DoModal() == platform::ui::IDOK) {
        font.strFace = dlg.GetFontFace();
        font.nSize = dlg.GetFontSize();
        font.bBold = dlg.GetFontBold() != 0;
        font.bItalic = dlg.GetFontItalic() != 0;
        ApplyFont(font.strFace, font.nSize, font.bBold ? 1 : 0, font.bItalic ? 1 : 0);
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
    // if it is still registered, and the user chooses again.
    BuildDictionaryMenu();
    ResetDictionary();
}
