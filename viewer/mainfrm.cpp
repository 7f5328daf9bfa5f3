#include "viewer/mainfrm.h"

#include <QAction>
#include <QIcon>
#include <QMenu>

#include "viewer/resource.h"
#include "viewer/sendaloview.h"
#include "platform/ui/screen.h"
#include "platform/ui/scrollingmenu.h"
#include "platform/ui/touch.h"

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
    {ID_GO_BACK, ":/sendalo/back.svg", "뒤로"},
    {ID_GO_FORWARD, ":/sendalo/forward.svg", "앞으로"},
    {0, nullptr, nullptr},
    {ID_WORD_SEARCH, ":/sendalo/search.svg", "단어찾기"},
    {0, nullptr, nullptr},
    {ID_PREV_ENTRY, ":/sendalo/prev.svg", "이전 표제어"},
    {ID_NEXT_ENTRY, ":/sendalo/next.svg", "다음 표제어"},
    {0, nullptr, nullptr},
};

// A handheld-like size on a desktop.
constexpr int FRAME_WIDTH = 360;
constexpr int FRAME_HEIGHT = 600;

} // namespace

const NavigationKey NAVIGATION_KEYS[5] = {
    {QKeySequence(Qt::CTRL | Qt::Key_F), ID_WORD_SEARCH},
    {QKeySequence(Qt::ALT | Qt::Key_Left), ID_GO_BACK},
    {QKeySequence(Qt::ALT | Qt::Key_Right), ID_GO_FORWARD},
    {QKeySequence(Qt::CTRL | Qt::Key_Up), ID_PREV_ENTRY},
    {QKeySequence(Qt::CTRL | Qt::Key_Down), ID_NEXT_ENTRY},
};

CMainFrame::CMainFrame(QWidget* parent) : FrameWindow(parent) {}

CMainFrame::~CMainFrame() = default;

bool CMainFrame::LoadFrame()
{
    InitSendaloResources();
    if (!PreCreateWindow())
        return false;
    setWindowIcon(QIcon(QStringLiteral(":/sendalo/icon.png")));
    // The command bar first: the menu is shown in it.
    if (OnCreate() == -1)
        return false;
    LoadMenu();
    // The command bar's buttons and the menus, for a finger where one may hit.
    platform::ui::FingerSizeControls(this);
    m_pView = new CSendaloView(this);
    m_pView->SetDictionaryMenu(m_pDictionaryMenu);
    connect(m_pView, &CSendaloView::CaptionChanged, this, &CMainFrame::SetWindowText);
    setCentralWidget(m_pView);
    resize(platform::ui::FitToScreen(QSize(FRAME_WIDTH, FRAME_HEIGHT), this));
    // Standard keys that reach a handler of the program.
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_N), ID_FILE_NEW);
    AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_O), ID_FILE_OPEN);
    // Every step without the pen; none of these is a standard key.
    for (const NavigationKey& key : NAVIGATION_KEYS)
        AddAccelerator(key.keys, key.nID);
    return true;
}

bool CMainFrame::PreCreateWindow()
{
    setWindowTitle(Q("센달로"));
    return true;
}

void CMainFrame::LoadMenu()
{
    using namespace platform::ui;
    SetMenu({MenuPopup(Q("센달로"), {MenuCommand(ID_DIC_MANAGE, Q("사전관리")),
                                     MenuCommand(ID_FONT_SETTING, Q("글꼴설정")), MenuSeparator(),
                                     MenuCommand(ID_APP_ABOUT, Q("센달로에 대하여")), MenuSeparator(),
                                     MenuCommand(ID_APP_EXIT, Q("그만 보자"))})});
    // The dictionary submenu changes while the viewer runs. Its dictionaries
    // are the view's to handle; an item with a command (사전없음) sends it
    // to this window. However many there are, it scrolls.
    QMenu* popup = Popup(0);
    m_pDictionaryMenu = new QMenu(Q("사전선택"), this);
    popup->insertMenu(popup->actions().value(0), m_pDictionaryMenu);
    RouteMenuCommands(m_pDictionaryMenu);
    platform::ui::MakeMenuScroll(m_pDictionaryMenu);
    auto* none = new QAction(Q("사전없음"), m_pDictionaryMenu);
    none->setData(ID_DIC_NONE);
    m_pDictionaryMenu->addAction(none);
}

int CMainFrame::OnCreate()
{
    std::vector<platform::ui::CommandButton> buttons;
    for (const ButtonEntry& entry : BUTTONS)
        buttons.push_back({entry.nID, entry.image ? QString::fromLatin1(entry.image) : QString(),
                           entry.tip ? Q(entry.tip) : QString()});
    // The pictures at the size a finger hits on this screen.
    const int tap = platform::ui::TapTargetPixels(this);
    return CreateCommandBar(Q("센달로"), buttons, QSize(tap, tap), tap) ? 0 : -1;
}

QAction* CMainFrame::FindCommand(int nID) const
{
    const QList<QAction*> actions = findChildren<QAction*>();
    for (QAction* action : actions)
        if (!action->isSeparator() && action->data().toInt() == nID)
            return action;
    return nullptr;
}
