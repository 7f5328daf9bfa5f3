// The display font recipe, shared by the entry view and the font dialog's
// preview so that the preview shows the text exactly as the view will.
#pragma once

#include <QFont>

#include <string>

// Character height requested for a size in points on a device with dpiY
// pixels per logical inch: negative, truncated toward zero (9 pt at 96 -> -12).
int DisplayFontHeight(int points, int dpiY);

// The font for face, size in points, bold and italic, on a device
// with dpiY pixels per logical inch. A face that is not installed is left to
// Qt's font matching, with the sans-serif hint; Hangul comes from fallback.
QFont MakeDisplayFont(const std::u16string& face, int points, bool bold, bool italic, int dpiY);
