#include "platform/ui/frame.h"

#include <QAction>
#include <QIcon>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QToolBar>

#include <algorithm>

#include "platform/ui/application.h"
#include "platform/ui/commands.h"
#include "platform/ui/screen.h"

namespace platform::ui {

FrameWindow::FrameWindow(QWidget* parent) : QMainWindow(parent)
{
    if (LeavesTitleBarToShell())
        setWindowFlag(Qt::FramelessWindowHint);
}

bool FrameWindow::LeavesTitleBarToShell()
{
    // A phone shell's own bar stands above every window, and it asks for
    // title bars drawn by the program (it answers xdg-decoration so): Qt's
    // would take the window's height twice.
    return LeavesTitleBarsToShell();
}

FrameWindow::~FrameWindow()
{
    if (!m_panes.empty())
        qApp->removeEventFilter(this);
}

QAction* FrameWindow::MakeAction(const MenuItem& item)
{
    auto* action = new QAction(item.text, this);
    // The prompt has two parts divided by a newline: the status bar text, then the tooltip.
    // Without a newline the second part is empty, and Qt falls back to the item's text for the
    // tooltip.
    action->setStatusTip(item.prompt.section(QLatin1Char('\n'), 0, 0));
    action->setToolTip(item.prompt.section(QLatin1Char('\n'), 1, 1));
    action->setData(item.id);
    action->setCheckable(item.checkable);
    // Copied so that the connection does not depend on item, which may be gone by the time of the
    // click.
    const int id = item.id;
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    // When menus repeat an identifier, Action returns the item made last.
    m_actions[id] = action;
    return action;
}

QMenu* FrameWindow::BuildPopup(const MenuItem& item)
{
    auto* menu = new QMenu(item.text, this);
    for (const MenuItem& child : item.popup) {
        // A child with items of its own becomes a submenu whatever its identifier is; only a child
        // with neither identifier nor text is a separator.
        if (!child.popup.empty())
            menu->addMenu(BuildPopup(child));
        else if (child.id == 0 && child.text.isEmpty())
            menu->addSeparator();
        else
            menu->addAction(MakeAction(child));
    }
    // The prompt of the last hovered item goes when the menu closes. A
    // window without a status bar does not get one for it.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (auto* bar = findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly))
            bar->clearMessage();
    });
    return menu;
}

void FrameWindow::SetMenu(const std::vector<MenuItem>& popups)
{
    QMenuBar* bar = MenuBar();
    bar->clear();
    m_popups.clear();
    for (const MenuItem& item : popups) {
        QMenu* menu = BuildPopup(item);
        m_popups.push_back(menu);
        bar->addMenu(menu);
    }
    // This item is made a toggle even if the menu does not declare it checkable. When the status
    // bar is created after the menu, CreateStatusBar sets the mark instead.
    if (QAction* toggle = Action(ID_VIEW_STATUS_BAR)) {
        toggle->setCheckable(true);
        toggle->setChecked(IsStatusBarShown());
    }
}

QAction* FrameWindow::Action(int id) const
{
    const auto found = m_actions.find(id);
    return found == m_actions.end() ? nullptr : found->second;
}

QMenu* FrameWindow::Popup(int position) const
{
    return position >= 0 && position < static_cast<int>(m_popups.size()) ? m_popups[position] : nullptr;
}

QMenuBar* FrameWindow::MenuBar() const
{
    // menuBar() creates a bar when there is none, hence the cast in a const method. Once the
    // command bar holds the menu, that call is avoided, so no second, empty bar appears.
    return m_commandBarMenu ? m_commandBarMenu : const_cast<FrameWindow*>(this)->menuBar();
}

namespace {

// A picture drawn from SVG at the size wanted, in the screen's own pixels,
// so that it stays sharp; other images as they are.
QPixmap LoadButtonImage(const QString& path, QSize size, qreal ratio)
{
    if (!path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        return QPixmap(path);
    QSvgRenderer svg(path);
    // The null image returned here makes CreateCommandBar give up.
    if (!svg.isValid() || size.isEmpty())
        return {};
    // At a ratio of 1.5 a 32 × 32 icon is drawn on 48 × 48 pixels; setting the ratio afterwards
    // makes it count as 32 × 32 again.
    QPixmap image(size * ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

bool FrameWindow::CreateCommandBar(const QString& title, const std::vector<CommandButton>& buttons, QSize iconSize,
                                   int tapTarget)
{
    auto* bar = new QToolBar(title, this);
    bar->setObjectName(QStringLiteral("CommandBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(iconSize);
    bar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    auto* menu = new QMenuBar(this);
    menu->setNativeMenuBar(false);
    menu->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    if (tapTarget > 0) {
        // The menu's title is a target for the finger too, the bar's height.
        const int padding = std::max(0, (tapTarget - menu->fontMetrics().height() + 1) / 2);
        menu->setStyleSheet(QStringLiteral("QMenuBar::item { padding: %1px 8px; }").arg(padding));
    }
    bar->addWidget(menu);
    for (const CommandButton& entry : buttons) {
        if (entry.id == 0) {
            bar->addSeparator();
            continue;
        }
        const QPixmap image = LoadButtonImage(entry.image, iconSize, devicePixelRatio());
        if (image.isNull()) {
            delete bar;
            return false;
        }
        auto* button = new QAction(this);
        button->setIcon(QIcon(image));
        button->setToolTip(entry.tip);
        button->setData(entry.id);
        const int id = entry.id;
        connect(button, &QAction::triggered, this, [this, id] { SendCommand(id); });
        bar->addAction(button);
        if (QWidget* widget = bar->widgetForAction(button)) {
            widget->setAccessibleName(entry.tip); // what a screen reader says of an image-only button
            if (tapTarget > 0)
                widget->setMinimumSize(tapTarget, tapTarget);
        }
    }
    addToolBar(Qt::TopToolBarArea, bar);
    m_commandBar = bar;
    m_commandBarMenu = menu;
    return true;
}

void FrameWindow::RouteMenuCommands(QMenu* menu)
{
    // The frame's own items send their command already; an item without a
    // command (no data) is handled where it was made.
    connect(menu, &QMenu::triggered, this, [this](QAction* action) {
        if (action->parent() != this && action->data().isValid())
            SendCommand(action->data().toInt());
    });
}

void FrameWindow::BindCommand(int id, std::function<void()> handler)
{
    // Binding an identifier again replaces its handler.
    m_commands[id] = std::move(handler);
}

void FrameWindow::BindCommandRange(int first, int last, std::function<void(int)> handler)
{
    m_ranges.push_back({first, last, std::move(handler)});
}

bool FrameWindow::SendCommand(int id)
{
    // Bound handlers and ranges come before the built-in commands, so a program can replace exit
    // or the status bar toggle. Ranges include both ends and are tried in the order they were
    // bound; the first match wins.
    const auto bound = m_commands.find(id);
    if (bound != m_commands.end()) {
        bound->second();
        return true;
    }
    for (const CommandRange& range : m_ranges) {
        if (id >= range.first && id <= range.last) {
            range.handler(id);
            return true;
        }
    }
    if (id == ID_APP_EXIT) {
        // close() may be refused by the window's close event; the command counts as handled all
        // the same.
        close();
        return true;
    }
    if (id == ID_VIEW_STATUS_BAR) {
        ShowStatusBar(!IsStatusBarShown());
        return true;
    }
    return false;
}

QAction* FrameWindow::AddAccelerator(const QKeySequence& keys, int id)
{
    auto* action = new QAction(this);
    action->setData(id);
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, id] { SendCommand(id); });
    // The action must belong to the window for its shortcut to work without a menu item. It is not
    // entered in m_actions, so Action(id) still returns the menu item.
    addAction(action);
    return action;
}

bool FrameWindow::CreateStatusBar(const QString& idleText, const std::vector<IndicatorPane>& panes)
{
    QStatusBar* bar = statusBar(); // created on first use
    if (!bar)
        return false;
    m_idleText = idleText;
    // A normal widget, hidden by Qt while a temporary message (a menu
    // prompt) is shown and back when it is cleared: the idle text.
    m_messagePane = new QLabel(idleText, bar);
    bar->addWidget(m_messagePane, 1);
    for (const IndicatorPane& pane : panes) {
        auto* label = new QLabel(pane.text, bar);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // Wide enough for the text, so the pane keeps its place when blank.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(pane.text) + 8);
        // Permanent widgets stay visible while a temporary message covers the idle text.
        bar->addPermanentWidget(label);
        m_panes[pane.id] = label;
        // UpdateLockPanes blanks the label and needs this copy to bring the text back.
        m_paneTexts[pane.id] = pane.text;
    }
    // Key events go to the focused widget rather than the frame, so the filter watches the whole
    // application.
    if (!panes.empty())
        qApp->installEventFilter(this);
    if (QAction* toggle = Action(ID_VIEW_STATUS_BAR))
        toggle->setChecked(true);
    return true;
}

QLabel* FrameWindow::IndicatorPaneLabel(int id) const
{
    const auto found = m_panes.find(id);
    return found == m_panes.end() ? nullptr : found->second;
}

QString FrameWindow::StatusText() const
{
    if (!statusBar())
        return QString();
    const QString prompt = statusBar()->currentMessage();
    // A prompt on display covers the idle text, so it is returned first.
    return prompt.isEmpty() && m_messagePane ? m_messagePane->text() : prompt;
}

void FrameWindow::SetMessageText(const QString& text)
{
    if (m_messagePane)
        m_messagePane->setText(text);
}

void FrameWindow::ShowStatusBar(bool show)
{
    if (statusBar())
        statusBar()->setVisible(show);
    // setChecked does not emit triggered, so this does not send the toggle command again.
    if (QAction* toggle = Action(ID_VIEW_STATUS_BAR))
        toggle->setChecked(show);
}

// CreateStatusBar sets m_messagePane. Testing it first keeps statusBar() from creating a bar
// merely to answer the question.
bool FrameWindow::IsStatusBarShown() const
{
    // isHidden, not isVisible: the answer must not depend on whether the
    // frame itself is on screen yet.
    return m_messagePane && !statusBar()->isHidden();
}

void FrameWindow::SetDocumentTitle(const QString& title)
{
    setWindowTitle(title.isEmpty() ? AppTitle() : title + QStringLiteral(" - ") + AppTitle());
}

void FrameWindow::ShrinkToFitAndFix()
{
    // A fixed window has nothing to grip.
    if (statusBar())
        statusBar()->setSizeGripEnabled(false);
    if (layout())
        layout()->activate();
    QSize size = sizeHint();
    // On a screen smaller than the form (a handheld's) the window takes the
    // screen and the form scrolls in it, as a form view does in a window
    // smaller than itself; on a desktop nothing changes.
    if (const QScreen* shown = screen()) {
        const QSize room = shown->availableGeometry().size();
        if (size.width() > room.width() || size.height() > room.height()) {
            if (!qobject_cast<QScrollArea*>(centralWidget()) && centralWidget()) {
                auto* scroller = new QScrollArea;
                scroller->setFrameShape(QFrame::NoFrame);
                scroller->setWidget(takeCentralWidget());
                setCentralWidget(scroller);
            }
            size = size.boundedTo(room);
        }
    }
    setFixedSize(size);
    setWindowFlags((windowFlags() & ~Qt::WindowMaximizeButtonHint) | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | (LeavesTitleBarToShell() ? Qt::FramelessWindowHint : Qt::Widget));
}

void FrameWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    KeepOnScreen(*this);
}

bool FrameWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only read and then passed on, so typing is not affected.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        UpdateLockPanes(static_cast<QKeyEvent*>(event)->nativeModifiers());
    return QMainWindow::eventFilter(watched, event);
}

void FrameWindow::UpdateLockPanes(quint32 nativeModifiers)
{
    // Only X11 hands the lock state to Qt, as the modifier mask of key
    // events (Lock 0x02, Mod2 0x10 = Num Lock). Scroll Lock has no bit.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // A mask of 0x12 shows both texts, 0x10 only that of Num Lock. A pane that was not created is
    // skipped.
    const std::pair<int, quint32> locks[] = {{ID_INDICATOR_CAPS, 0x02}, {ID_INDICATOR_NUM, 0x10}};
    for (const auto& [id, mask] : locks) {
        if (QLabel* pane = IndicatorPaneLabel(id))
            pane->setText((nativeModifiers & mask) ? m_paneTexts[id] : QString());
    }
}

} // namespace platform::ui
