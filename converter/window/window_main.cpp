#include "window_main.h"

#include <QApplication>

#include "sendaki.h"
#include "ui/application.h"

int RunSendakiWindow(int& argc, char** argv)
{
    const auto app = platform::ui::StartApplication(argc, argv, QStringLiteral("sendaki"));
    CSendakiApp theApp;
    if (!theApp.InitInstance())
        return 1;
    return app->exec();
}
