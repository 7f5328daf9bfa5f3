// The display font and the dictionary management command of the entry view.
// Placeholders until the font and management dialogs exist: the view keeps
// Qt's default font and the two commands do nothing.
#include "sendaloview.h"

void CSendaloView::ApplyFont(std::u16string face, int size, int bold, int italic)
{
    (void)face;
    (void)size;
    (void)bold;
    (void)italic;
}

void CSendaloView::LoadStoredFont()
{
}

void CSendaloView::OnFontSetting()
{
}

void CSendaloView::OnDicManage()
{
}
