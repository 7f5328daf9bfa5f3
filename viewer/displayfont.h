// The display font recipe, shared by the entry view and the font dialog's
// preview so that the preview shows the text exactly as the view will.
#pragma once

#include <QFont>
#include <QStringList>

#include <string>

// Character height requested for a size in points on a device with dpiY
// pixels per logical inch: negative, truncated toward zero (9 pt at 96 -> -12).
int DisplayFontHeight(int points, int dpiY);

// The installed font families as the font dialog lists them: those that
// hold Hangul first, then the others, each group in alphabetical order.
QStringList FaceNamesHangulFirst();

// The installed family that a face stands for: the first of that list whose
// name begins with face, letter case aside (as the dialog selects it); where
// none does (a face of another system, such as the stored default "Tahoma"),
// the family the system prefers for Hangul, so that the text and the dialog
// show a face that exists. The face itself when no family holds Hangul.
QString InstalledFace(const QString& face);

// The font for face (as InstalledFace finds it), size in points, bold and
// italic, on a device with dpiY pixels per logical inch.
QFont MakeDisplayFont(const std::u16string& face, int points, bool bold, bool italic, int dpiY);
