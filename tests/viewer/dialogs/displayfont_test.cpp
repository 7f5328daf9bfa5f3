// The display font recipe that the entry view and the preview share.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QTextLayout>

#include "tests/viewer/dialogs/dialogs_fixture.h"
#include "viewer/displayfont.h"

TEST(DisplayFont, HeightsAtCommonResolutions)
{
    struct Case {
        int points, dpi, height;
    };
    const Case cases[] = {{7, 96, -9}, {9, 96, -12}, {20, 96, -26}, {14, 96, -18}, {9, 120, -15},
                          {11, 96, -14}, // 14.67 truncated toward zero, not rounded
                          {0, 96, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        EXPECT_EQ(DisplayFontHeight(c.points, c.dpi), c.height);
        const QFont font = MakeDisplayFont(u"NanumGothic", c.points, 0, 0, c.dpi);
        if (c.height != 0) {
            EXPECT_EQ(font.pixelSize(), -c.height);
        }
    }
}

TEST(DisplayFont, StyleFieldsAndTheFace)
{
    const QFont plain = MakeDisplayFont(u"NanumGothic", 9, 0, 0, 96);
    EXPECT_EQ(plain.family(), "NanumGothic");
    EXPECT_EQ(plain.weight(), QFont::Normal);
    EXPECT_FALSE(plain.italic());
    EXPECT_EQ(plain.styleHint(), QFont::SansSerif);
    const QFont styled = MakeDisplayFont(u"NanumGothic", 9, 1, 1, 96);
    EXPECT_EQ(styled.weight(), QFont::Bold);
    EXPECT_TRUE(styled.italic());
}

// A height of 0 asks for the default height: the default size stays, and
// Qt is not asked for a zero pixel size (which it warns about).
TEST(DisplayFont, SizeZeroKeepsTheDefaultSizeWithoutAWarning)
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    const QFont font = MakeDisplayFont(u"NanumGothic", 0, 0, 0, 96);
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    EXPECT_EQ(font.pixelSize(), -1) << "no pixel size of its own";
    EXPECT_GT(QFontInfo(font).pixelSize(), 0);
}

// Tahoma, the stored default, is not installed here: the font is the face
// the system prefers for Hangul, and shows it.
TEST(DisplayFont, AMissingFaceBecomesTheHangulFaceOfTheSystem)
{
    const QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
    ASSERT_FALSE(korean.isEmpty()) << "fonts-nanum is installed on this machine";
    struct Case {
        const char* face;
        const char* family; // empty: a face that holds Hangul
    } const cases[] = {{"Tahoma", ""}, {"No Such Face", ""}, {"nanumgothic", "NanumGothic"},
                       {"NanumMyeongjo", "NanumMyeongjo"}, {"DejaVu Sans", "DejaVu Sans"}};
    for (const Case& c : cases) {
        const QString family = InstalledFace(Q(c.face));
        if (*c.family) {
            EXPECT_EQ(family, Q(c.family)) << c.face;
        } else {
            EXPECT_TRUE(korean.contains(family)) << c.face << " -> " << family.toStdString();
        }
    }
    const QFont font = MakeDisplayFont(u"Tahoma", 9, 0, 0, 96);
    EXPECT_EQ(font.family(), InstalledFace("Tahoma"));
    QTextLayout layout(Q("동해물과 백두산이"), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool hangulShown = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        if (raw.supportsCharacter(QChar(0xB3D9)) && !run.glyphIndexes().contains(0))
            hangulShown = true;
    }
    EXPECT_TRUE(hangulShown);
    EXPECT_EQ(QFontInfo(font).pixelSize(), 12);
}
