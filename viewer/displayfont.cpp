#include "viewer/displayfont.h"

#include <QFontDatabase>
#include <QRawFont>
#include <QString>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

int DisplayFontHeight(int points, int dpiY)
{
    // C++ division truncates toward zero, as the recipe asks.
    return (points * dpiY) / -72;
}

namespace {

void SortByName(QStringList& names)
{
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
}

// What the system's font matching would show Hangul in, if it is a family
// that is listed: fontconfig's answer for Korean, not a guess of ours.
QString PreferredHangulFace(const QStringList& hangul)
{
    const QRawFont raw = QRawFont::fromFont(QFont(u"sans-serif"_s), QFontDatabase::Korean);
    if (raw.isValid() && hangul.contains(raw.familyName()))
        return raw.familyName();
    return hangul.value(0);
}

} // namespace

QStringList FaceNamesHangulFirst()
{
    QStringList hangul = QFontDatabase::families(QFontDatabase::Korean);
    QStringList others;
    for (const QString& family : QFontDatabase::families())
        if (!hangul.contains(family))
            others << family;
    SortByName(hangul);
    SortByName(others);
    return hangul + others;
}

QString InstalledFace(const QString& face)
{
    const QStringList faces = FaceNamesHangulFirst();
    for (const QString& family : faces)
        if (family.startsWith(face, Qt::CaseInsensitive))
            return family;
    const QString hangul = PreferredHangulFace(QFontDatabase::families(QFontDatabase::Korean));
    return hangul.isEmpty() ? face : hangul;
}

QFont MakeDisplayFont(const std::u16string& face, int points, bool bold, bool italic, int dpiY)
{
    QFont font(InstalledFace(QString::fromStdU16String(face)));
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
