/*
 * Measures a font to get the base sizes of dialog units and converts template rectangles to pixels
 * with them.
 */
#include "platform/ui/dialog_units.h"

#include <QFontMetrics>

namespace platform::ui {

DialogUnits DialogUnits::FromFont(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Letters totalling 390 pixels give 390 / 26 = 15, then (15 + 1) / 2 = 8: the average of 7.5,
    // rounded up.
    return DialogUnits((letters / 26 + 1) / 2, metrics.height());
}

QRect DialogUnits::ToPixels(QRect units) const
{
    const QPoint topLeft = ToPixels(units.topLeft());
    // With a horizontal base of 7, x 1 and width 1 map to edges 2 and 4, so the width is 2; the
    // neighbour at x 2 starts at 4.
    const QPoint end = ToPixels(QPoint(units.x() + units.width(), units.y() + units.height()));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

int DialogUnits::MulDiv(int a, int b, int c)
{
    // The wide type keeps the product from overflowing; half follows its sign, so -7 / 4 gives -9
    // / 4 = -2.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

QFont DialogFont(const QString& face, int points)
{
    QFont font(face, points);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace platform::ui
