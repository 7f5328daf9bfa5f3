#include "viewer/displayfont.h"

#include <QString>

int DisplayFontHeight(int points, int dpiY)
{
    // C++ division truncates toward zero, as the recipe asks.
    return (points * dpiY) / -72;
}

QFont MakeDisplayFont(const std::u16string& face, int points, bool bold, bool italic, int dpiY)
{
    QFont font(QString::fromStdU16String(face));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setItalic(italic);
    const int pixels = -DisplayFontHeight(points, dpiY);
    // A height of 0 asks for the default height, so the default pixel size
    // stays (Qt refuses a pixel size of 0).
    if (pixels > 0)
        font.setPixelSize(pixels);
    return font;
}
