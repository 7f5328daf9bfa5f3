/*
 * Ties one document, frame and view together and answers the frame's commands. InitInstance builds
 * them and shows the window last. New and Open then go the same way: the document takes a title,
 * the frame displays it, and the view's OnInitialUpdate refreshes the form.
 */
#include "converter/window/sendaki.h"

#include <QApplication>
#include <QIcon>

#include "converter/window/aboutdlg.h"
#include "converter/window/mainfrm.h"
#include "converter/window/sendakidoc.h"
#include "converter/window/sendakiview.h"
#include "platform/ui/application.h"
#include "platform/ui/commands.h"
#include "platform/ui/prompts.h"

using namespace platform::ui;

// Kept outside any namespace, as Q_INIT_RESOURCE requires.
static void InitSendakiResources()
{
    // The resources live in a static library; register them by hand.
    Q_INIT_RESOURCE(sendaki);
}

CSendakiApp::CSendakiApp() = default;

CSendakiApp::~CSendakiApp() = default;

bool CSendakiApp::InitInstance()
{
    // Comes before the icons, whose ":/sendaki/" paths resolve only once the resources are
    // registered.
    InitSendakiResources();
    SetAppTitle(QStringLiteral("sendaki"));
    InstallFontSubstitutes();
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/sendaki/icon-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    m_pDoc = std::make_unique<CSendakiDoc>();
    m_pMainWnd = std::make_unique<CMainFrame>();
    m_pView = new CSendakiView;
    // The frame takes ownership here, so m_pView stays a plain pointer and must not be deleted.
    m_pMainWnd->setCentralWidget(m_pView);
    if (!m_pMainWnd->OnCreate())
        return false;

    m_pMainWnd->BindCommand(ID_APP_ABOUT, [this] { OnAppAbout(); });
    m_pMainWnd->BindCommand(ID_FILE_NEW, [this] { OnFileNew(); });
    m_pMainWnd->BindCommand(ID_FILE_OPEN, [this] { OnFileOpen(); });
    m_pMainWnd->BindCommand(ID_FILE_PRINT, [this] { m_pView->OnFilePrint(); });

    if (!m_pDoc->OnNewDocument())
        return false;
    UpdateFrameTitle();
    m_pView->OnInitialUpdate();
    m_pMainWnd->show();
    return true;
}

void CSendakiApp::UpdateFrameTitle()
{
    m_pMainWnd->SetDocumentTitle(m_pDoc->GetTitle());
}

void CSendakiApp::OnAppAbout()
{
    CAboutDlg aboutDlg(m_pMainWnd.get());
    aboutDlg.DoModal();
}

void CSendakiApp::OnFileNew()
{
    // Only the title starts afresh: the chosen paths, the status and the list of long words stay
    // in the view.
    if (!m_pDoc->OnNewDocument())
        return;
    UpdateFrameTitle();
    m_pView->OnInitialUpdate();
}

void CSendakiApp::OnFileOpen()
{
    // The document holds nothing: a file only gives it its name.
    FileOpenDialog dialog(QString::fromUtf8("모든 파일 (*.*)|*.*||"), m_pMainWnd.get());
    if (dialog.DoModal() != IDOK)
        return;
    // A failed open leaves the old title standing, as the document sets it only on success.
    if (!m_pDoc->OnOpenDocument(dialog.GetPathName())) {
        QString message = QStringLiteral("Cannot open - %1").arg(dialog.GetPathName());
        // With a refusal the text reads like "Cannot open - /tmp/p: not a regular file"; without
        // one it ends at the path.
        if (!m_pDoc->GetRefusal().isEmpty())
            message += QStringLiteral(": ") + m_pDoc->GetRefusal();
        AfxMessageBox(message);
        return;
    }
    UpdateFrameTitle();
    m_pView->OnInitialUpdate();
}
