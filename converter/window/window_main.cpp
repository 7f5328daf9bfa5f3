#include "converter/window/window_main.h"

#include <QApplication>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/version.h"
#include "platform/cleanup.h"
#include "converter/window/sendaki.h"
#include "platform/ui/application.h"

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

int RunSendakiWindow(int& argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::cout << VersionText("sendaki-window");
        return 0;
    }
    // Without a display Qt would abort; say what to do instead.
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::cerr << "sendaki: 창을 열 화면이 없습니다. 명령줄 사용법: sendaki --help\n"
                     "sendaki: no display to open the window on. Command line: sendaki --help\n";
        return 1;
    }
    // Ctrl+C or a logout part way leaves no temporary file beside the user's.
    platform::RemoveFilesOnSignals();
    const auto app = platform::ui::StartApplication(argc, argv, QStringLiteral("sendaki"));
    CSendakiApp theApp;
    if (!theApp.InitInstance())
        return 1;
    return app->exec();
}
