#include "viewer/sendalo.h"

#include <QApplication>
#include <QIcon>
#include <QScreen>

#include <cstdio>

#include "viewer/activation.h"
#include "viewer/apppaths.h"
#include "platform/codepage.h"
#include "viewer/mainfrm.h"
#include "platform/program.h"
#include "viewer/sendalodoc.h"
#include "viewer/sendaloview.h"
#include "viewer/resource.h"
#include "platform/ui/prompts.h"

namespace {
QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

CSendaloApp::CSendaloApp() = default;

CSendaloApp::~CSendaloApp() = default;

bool CSendaloApp::InitInstance(const QStringList& arguments)
{
    InitSendaloResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/sendalo/icon.png")));
    m_hMutex = std::make_unique<platform::SingleInstance>();
    // The lock lies where only this user can write, so nobody else can hold
    // it or make it fail. When it cannot be made at all (no folder of the
    // user's will do) the viewer still runs, and says so on its error output.
    switch (m_hMutex->Acquire(SENDALO_MUTEX_NAME)) {
    case platform::SingleInstance::Result::Acquired:
        break;
    case platform::SingleInstance::Result::AlreadyRunning: {
        // The running one comes to the front first, so that the message
        // shows over it; a terminal sees both.
        QString error;
        const bool raised = RequestActivation(ActivationSocketPath(m_hMutex->GetPath()), error);
        std::fprintf(stderr, "sendalo: 이미 센달로가 실행중입니다.\n");
        if (raised)
            std::fprintf(stderr, "sendalo: the running viewer came to the front\n");
        else
            std::fprintf(stderr, "sendalo: the running viewer did not answer: %s\n", error.toLocal8Bit().constData());
        platform::ui::AfxMessageBox(Q("이미 센달로가 실행중입니다."), platform::ui::MB_OK);
        return false;
    }
    case platform::SingleInstance::Result::Failed:
        std::fprintf(stderr, "sendalo: running without the single-instance lock: %s\n",
                     m_hMutex->GetErrorText().c_str());
        break;
    }

    g_strAppDir = ProgramFolderOf(platform::FromUtf8(platform::ExecutablePath()));
    g_strIniPath = SettingsPathFor(g_strAppDir);

    if (!ProcessShellCommand(arguments))
        return false;
    m_pMainWnd->show();
    if (m_hMutex->IsHeld())
        ListenForSecondStarts();
    return true;
}

void CSendaloApp::ListenForSecondStarts()
{
    auto server = std::make_unique<ActivationServer>();
    if (!server->Listen(ActivationSocketPath(m_hMutex->GetPath()))) {
        std::fprintf(stderr, "sendalo: a second start cannot bring this window to the front: %s\n",
                     server->GetErrorText().toLocal8Bit().constData());
        return;
    }
    QObject::connect(server.get(), &ActivationServer::Requested, [this] { BringToFront(); });
    m_pActivation = std::move(server);
}

void CSendaloApp::BringToFront()
{
    if (!m_pMainWnd)
        return;
    if (m_pMainWnd->isMinimized())
        m_pMainWnd->showNormal();
    else
        m_pMainWnd->show();
    m_pMainWnd->raise();
    m_pMainWnd->activateWindow();
}

bool CSendaloApp::ProcessShellCommand(const QStringList& arguments)
{
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame())
        return false;
    // The frame is the main window before the view's initial update, which
    // builds the dictionary menu in it.
    m_pMainWnd = std::move(frame);
    BindCommands();
    m_pDocument = std::make_unique<CSendaloDoc>(m_pMainWnd->GetActiveView());
    // "--open NAME [WORD]": a registered dictionary instead of a document.
    const bool opensDictionary = arguments.size() >= 2 && arguments.front() == u"--open";
    const bool loaded = arguments.isEmpty() || opensDictionary
                            ? m_pDocument->OnNewDocument()
                            : m_pDocument->OnOpenDocument(arguments.front().toStdString());
    if (!loaded) {
        m_pDocument.reset();
        m_pMainWnd.reset();
        return false;
    }
    CSendaloView* view = m_pMainWnd->GetActiveView();
    view->OnInitialUpdate();
    // A file given to show is not replaced by the dictionary of last time.
    if (arguments.isEmpty())
        view->OpenLastDictionary();
    else if (opensDictionary)
        view->OpenNamedDictionary(arguments.at(1).toStdU16String(),
                                  arguments.size() > 2 ? arguments.at(2).toStdU16String() : std::u16string());
    return true;
}

void CSendaloApp::BindCommands()
{
    // The entry view's command map, then the application's; ID_APP_EXIT
    // is the frame's own.
    CMainFrame* frame = m_pMainWnd.get();
    CSendaloView* view = frame->GetActiveView();
    frame->BindCommand(ID_WORD_SEARCH, [view] { view->OnWordSearch(); });
    frame->BindCommand(ID_DIC_MANAGE, [view] { view->OnDicManage(); });
    frame->BindCommand(ID_PREV_ENTRY, [view] { view->OnPrevEntry(); });
    frame->BindCommand(ID_NEXT_ENTRY, [view] { view->OnNextEntry(); });
    frame->BindCommand(ID_GO_BACK, [view] { view->OnGoBack(); });
    frame->BindCommand(ID_GO_FORWARD, [view] { view->OnGoForward(); });
    frame->BindCommand(ID_FONT_SETTING, [view] { view->OnFontSetting(); });
    frame->BindCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    frame->BindCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    frame->BindCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
}

int CSendaloApp::ExitInstance()
{
    // Stops listening (and removes the socket) while the lock is still held.
    m_pActivation.reset();
    m_pDocument.reset();
    m_pMainWnd.reset();
    if (m_hMutex)
        m_hMutex->Release();
    return 0;
}

void CSendaloApp::OnAppAbout()
{
    CAboutDlg aboutDlg(m_pMainWnd.get()); // owned by the main window, as the class library does
    aboutDlg.DoModal();
}

void CSendaloApp::OnFileNew()
{
    if (m_pDocument)
        m_pDocument->OnNewDocument();
}

void CSendaloApp::OnFileOpen()
{
    if (!m_pDocument)
        return;
    platform::ui::FileOpenDialog dialog(Q("All Files (*.*)|*.*||"), m_pMainWnd.get());
    dialog.SetCaption(Q("열기"));
    if (dialog.DoModal() == platform::ui::IDOK)
        m_pDocument->OnOpenDocument(dialog.GetPathName().toStdString());
}

namespace {

platform::ui::DialogTemplate AboutTemplate()
{
    using namespace platform::ui;
    return {Q("센달로에 대하여"),
            Q("Tahoma"),
            9,
            {125, 55},
            {{IDC_STATIC, ControlKind::Icon, QStringLiteral(":/sendalo/icon.png"), {0, 0, 20, 20}},
             {IDC_STATIC, ControlKind::Label,
              Q("센달로 1.0\n\n한국어 사전을 손안의 작은 화면에서 찾아 읽는 프로그램입니다."),
              {24, 4, 96, 48}, WordWrap}}};
}

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(AboutTemplate(), parent) {}

bool CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Centred over the main window, or on the screen when there is none.
    QRect area;
    if (const QWidget* owner = parentWidget(); owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
    return true;
}
