#include "mainfrm.h"

#include <QAction>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>

#include "resource.h"
#include "sendalo.h"
#include "sendaloview.h"
#include "ui/screen.h"

// The images live in a static library, which must register them itself.
void InitSendaloResources()
{
    Q_INIT_RESOURCE(sendalo);
}

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

struct ButtonEntry {
    int nID;           // 0: separator
    const char* image; // in the resources of the program
    const char* tip;
};

// The command bar's button table, in order.
const ButtonEntry BUTTONS[] = {
    {0, nullptr, nullptr},
    {ID_GO_BACK, ":/sendalo/back.png", "뒤로"},
    {ID_GO_FORWARD, ":/sendalo/forward.png", "앞으로"},
    {0, nullptr, nullptr},
    {ID_WORD_SEARCH, ":/sendalo/search.png", "단어찾기"},
    {0, nullptr, nullptr},
    {ID_PREV_ENTRY, ":/sendalo/prev.png", "이전 표제어"},
    {ID_NEXT_ENTRY, ":/sendalo/next.png", "다음 표제어"},
    {0, nullptr, nullptr},
};

// A handheld-like size on a desktop.
constexpr int FRAME_WIDTH = 360;
constexpr int FRAME_HEIGHT = 600;

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame()
{
    InitSendaloResources();
    if (!PreCreateWindow())
        return false;
    setWindowIcon(QIcon(QStringLiteral(":/sendalo/icon.png")));
    LoadMenu();
    if (OnCreate() == -1)
        return false;
    m_pView = new CSendaloView(this);
    setCentralWidget(m_pView);
    resize(platform::ui::FitToScreen(QSize(FRAME_WIDTH, FRAME_HEIGHT), this));
    // Standard keys that reach a handler of the program.
    for (auto [keys, nID] : {std::pair{QKeySequence(Qt::CTRL | Qt::Key_N), int(ID_FILE_NEW)},
                             std::pair{QKeySequence(Qt::CTRL | Qt::Key_O), int(ID_FILE_OPEN)}}) {
        QAction* accelerator = NewCommand(QString(), nID);
        accelerator->setShortcut(keys);
        accelerator->setShortcutContext(Qt::WindowShortcut);
        addAction(accelerator);
    }
    return true;
}

bool CMainFrame::PreCreateWindow()
{
    setWindowTitle(Q("센달로"));
    return true;
}

QAction* CMainFrame::NewCommand(const QString& text, int nID)
{
    auto* action = new QAction(text, this);
    action->setData(nID);
    connect(action, &QAction::triggered, this, [this, nID] { OnCommand(nID); });
    return action;
}

QAction* CMainFrame::AppendCommand(QMenu* menu, const QString& text, int nID)
{
    auto* action = new QAction(text, menu);
    action->setData(nID);
    connect(action, &QAction::triggered, menu, [nID] {
        if (CMainFrame* frame = AfxGetMainWnd())
            frame->OnCommand(nID);
    });
    menu->addAction(action);
    return action;
}

void CMainFrame::LoadMenu()
{
    m_pMenu = new QMenuBar(this);
    m_pMenu->setNativeMenuBar(false);
    QMenu* popup = m_pMenu->addMenu(Q("센달로"));
    QMenu* dictionaries = popup->addMenu(Q("사전선택"));
    AppendCommand(dictionaries, Q("사전없음"), ID_DIC_NONE);
    AppendCommand(popup, Q("사전관리"), ID_DIC_MANAGE);
    AppendCommand(popup, Q("글꼴설정"), ID_FONT_SETTING);
    popup->addSeparator();
    AppendCommand(popup, Q("센달로에 대하여"), ID_APP_ABOUT);
    popup->addSeparator();
    AppendCommand(popup, Q("그만 보자"), ID_APP_EXIT);
}

int CMainFrame::OnCreate()
{
    // The command bar: the menu first, then the buttons, in one row as on
    // a handheld.
    m_pCommandBar = new QToolBar(Q("센달로"), this);
    m_pCommandBar->setObjectName(QStringLiteral("CommandBar"));
    m_pCommandBar->setMovable(false);
    m_pCommandBar->setFloatable(false);
    m_pCommandBar->setIconSize(QSize(16, 16));
    m_pCommandBar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_pMenu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    m_pCommandBar->addWidget(m_pMenu);
    for (const ButtonEntry& entry : BUTTONS) {
        if (entry.nID == 0) {
            m_pCommandBar->addSeparator();
            continue;
        }
        const QPixmap image(QString::fromLatin1(entry.image));
        if (image.isNull())
            return -1;
        const QIcon icon(image);
        QAction* button = NewCommand(QString(), entry.nID);
        button->setIcon(icon);
        button->setToolTip(Q(entry.tip));
        m_pCommandBar->addAction(button);
    }
    addToolBar(Qt::TopToolBarArea, m_pCommandBar);
    return 0;
}

QAction* CMainFrame::FindCommand(int nID) const
{
    const QList<QAction*> actions = findChildren<QAction*>();
    for (QAction* action : actions)
        if (!action->isSeparator() && action->data().toInt() == nID)
            return action;
    return nullptr;
}

bool CMainFrame::OnCommand(int nID)
{
    if (m_pView && m_pView->OnCmdMsg(nID))
        return true;
    switch (nID) {
    case ID_APP_ABOUT: theApp.OnAppAbout(); return true;
    case ID_FILE_NEW: theApp.OnFileNew(); return true;
    case ID_FILE_OPEN: theApp.OnFileOpen(); return true;
    case ID_APP_EXIT: close(); return true;
    default: return false;
    }
}
