/*
 * Checks how dialog units become pixels. The first tests pass the base width and height directly,
 * so each expected pixel can be worked out by hand. The later ones measure a real font and compare
 * with its metrics, because the actual sizes differ between machines; they install the font
 * substitutes before asking for the template's face.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "platform/ui/application.h"
#include "platform/ui/dialog_units.h"

using namespace platform::ui;

namespace {

TEST(DialogUnits, ScaleByAQuarterOfTheWidthAndAnEighthOfTheHeight)
{
    const DialogUnits units(7, 15);
    EXPECT_EQ(units.X(4), 7);
    EXPECT_EQ(units.Y(8), 15);
    EXPECT_EQ(units.X(320), 560);
    EXPECT_EQ(units.Y(200), 375);
    // Rounded, half away from zero: 10 × 7 / 4 = 17.5, 1 × 15 / 8 = 1.875.
    EXPECT_EQ(units.X(10), 18);
    EXPECT_EQ(units.Y(1), 2);
    EXPECT_EQ(units.X(-10), -18);
}

TEST(DialogUnits, RectanglesMapTheirCornersSoNeighboursStayAdjacent)
{
    // The left rectangle ends at unit 185, where the right one starts: 185 × 7 / 4 = 323.75,
    // rounded to 324 for both. With its left edge at 18, the width comes out as 306.
    const DialogUnits units(7, 15);
    const QRect left = units.ToPixels(QRect(10, 25, 175, 15));
    const QRect right = units.ToPixels(QRect(185, 25, 5, 15));
    EXPECT_EQ(left.topLeft(), QPoint(18, 47));
    EXPECT_EQ(left.x() + left.width(), right.x());
    EXPECT_EQ(left.y() + left.height(), units.Y(40));
}

TEST(DialogUnits, ComeFromTheAverageLetterWidthAndHeightOfTheFont)
{
    InstallFontSubstitutes();
    const QFont font = DialogFont(QString::fromUtf8("굴림"), 9);
    const QFontMetrics metrics(font);
    const DialogUnits units = DialogUnits::FromFont(font);
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Dividing 52 letters by 26 gives twice the average width; adding one and halving rounds it. A
    // total of 338 gives 13, then 14 / 2 = 7 for an average of 6.5.
    EXPECT_EQ(units.BaseX(), (letters / 26 + 1) / 2);
    EXPECT_EQ(units.BaseY(), metrics.height());
    EXPECT_GT(units.BaseX(), 2);
    // A larger font gives larger units.
    const DialogUnits larger = DialogUnits::FromFont(DialogFont(QString::fromUtf8("굴림"), 18));
    EXPECT_GT(larger.BaseX(), units.BaseX());
    EXPECT_GT(larger.BaseY(), units.BaseY());
}

TEST(DialogFont, TheTemplateFaceFallsBackToAFaceWithHangul)
{
    InstallFontSubstitutes();
    const QFont font = DialogFont(QString::fromUtf8("굴림"), 9);
    const QFontMetrics metrics(font);
    EXPECT_TRUE(metrics.inFont(QChar(0xD55C))) << QFontInfo(font).family().toStdString(); // 한
}

} // namespace
