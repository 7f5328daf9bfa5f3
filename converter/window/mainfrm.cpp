/*
 * Sets up the main window's menu, shortcut keys and status bar, all in OnCreate. Items and keys
 * carry only command numbers; CSendakiApp::InitInstance binds About, New, Open and Print to their
 * handlers once OnCreate has succeeded.
 */
#include "converter/window/mainfrm.h"

#include "platform/ui/commands.h"

using namespace platform::ui;

namespace {
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

CMainFrame::CMainFrame(QWidget* parent) : FrameWindow(parent) {}

bool CMainFrame::OnCreate()
{
    // Menu 128.
    SetMenu({
        MenuPopup(U("파일(&F)"), {MenuCommand(ID_APP_EXIT, U("종료(&X)"), U("응용 프로그램을 종료합니다\n종료"))}),
        MenuPopup(U("보기(&V)"), {MenuCommand(ID_VIEW_STATUS_BAR, U("상태 표시줄(&S)"),
                                              U("상태 표시줄을 표시하거나 감춥니다\n상태 표시줄 전환"))}),
        MenuPopup(U("도움말(&H)"), {MenuCommand(ID_APP_ABOUT, U("센달키에 대하여"),
                                                U("프로그램 정보와 버전 정보, 저작권 정보를 표시합니다\n정보"))}),
    });
    // Of accelerator table 128, the keys that reach a handler; the edit keys
    // stay with the edits.
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW);
    // Like New and Print, Open has no item in the menu above, so the key leads to its handler.
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN);
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_P), ID_FILE_PRINT);
    // The outcome becomes OnCreate's own: on false, InitInstance gives up before showing the
    // window.
    return CreateStatusBar(U("준비"), {{ID_INDICATOR_CAPS, QStringLiteral("CAP")},
                                       {ID_INDICATOR_NUM, QStringLiteral("NUM")},
                                       {ID_INDICATOR_SCRL, QStringLiteral("SCRL")}});
}
