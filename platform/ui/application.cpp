#include "platform/ui/application.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/ui/screen.h"

namespace platform::ui {

namespace {
QString& Title()
{
    static QString title;
    return title;
}
} // namespace

std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const QString& title)
{
    auto app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(title);
    SetAppTitle(title);
    InstallFontSubstitutes();
    // Under a phone shell no window has Qt's title bar. Said before the first
    // window shows, it spares Qt's Wayland platform loading its GL buffer
    // integration only to learn whether it could draw one: a third of the
    // time to the first frame.
    if (LeavesTitleBarsToShell() && !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION"))
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    // Qt's own dialogs (file, print) in Korean, like the programs, when the
    // translations are installed; otherwise they stay in English.
    auto* translator = new QTranslator(app.get());
    if (translator->load(QStringLiteral("qtbase_ko"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    return app;
}

// Only the programs' message boxes take the title as caption. It is not
// Qt's display name, which some desktops would add to every caption, and the
// programs set their captions themselves.
void SetAppTitle(const QString& title)
{
    Title() = title;
}

QString AppTitle()
{
    return Title();
}

void InstallFontSubstitutes()
{
    const QStringList korean = {"NanumGothic", "Noto Sans CJK KR", "Noto Sans KR", "UnDotum",
                                "Baekmuk Gulim", "Gulim"};
    for (const char* face : {"굴림", "굴림체", "돋움", "돋움체", "Gulim", "GulimChe", "Dotum"})
        QFont::insertSubstitutions(QString::fromUtf8(face), korean);
}

} // namespace platform::ui
