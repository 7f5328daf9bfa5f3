// Dialog units: a template's coordinates scale with its font. One horizontal
// unit is a quarter of the font's average character width, one vertical unit
// an eighth of its height.
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform::ui {

class DialogUnits {
public:
    DialogUnits() = default;
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}
    // Average width of the 52 Latin letters (rounded) and the line height.
    static DialogUnits FromFont(const QFont& font);

    int BaseX() const { return m_baseX; }
    int BaseY() const { return m_baseY; }

    int X(int units) const { return MulDiv(units, m_baseX, 4); }
    int Y(int units) const { return MulDiv(units, m_baseY, 8); }
    QPoint ToPixels(QPoint units) const { return {X(units.x()), Y(units.y())}; }
    QSize ToPixels(QSize units) const { return {X(units.width()), Y(units.height())}; }
    // Corners are mapped, so adjacent controls stay adjacent.
    QRect ToPixels(QRect units) const;

private:
    // a * b / c rounded half away from zero, as the system's MulDiv.
    static int MulDiv(int a, int b, int c);

    int m_baseX = 8;
    int m_baseY = 16;
};

// The template font: face and size in points.
QFont DialogFont(const QString& face, int points);

} // namespace platform::ui
