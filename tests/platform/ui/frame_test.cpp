// FrameWindow: menu from a template, commands, status bar panes and toggle,
// a fixed size around its view, a command bar holding the menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QPixmap>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include "platform/ui/commands.h"
#include "platform/ui/frame.h"

using namespace platform::ui;

namespace {

// A complete frame shared by most tests. They reach the menus by index, 0 to 2 in the order given
// to SetMenu, so a menu inserted in front of another breaks them.
struct TestFrame {
    FrameWindow frame;
    int about = 0;

    TestFrame()
    {
        // A command's prompt has two parts split by a line feed: the text before it becomes the
        // status tip, the text after it the tool tip. The last command has no prompt at all.
        frame.SetMenu(
            {MenuPopup(QString::fromUtf8("파일(&F)"),
                       {MenuCommand(ID_APP_EXIT, QString::fromUtf8("종료(&X)"), QString::fromUtf8("끝냅니다\n종료"))}),
             MenuPopup(QString::fromUtf8("보기(&V)"),
                       {MenuCommand(ID_VIEW_STATUS_BAR, QString::fromUtf8("상태 표시줄(&S)"),
                                    QString::fromUtf8("감춥니다\n전환"))}),
             MenuPopup(QString::fromUtf8("도움말(&H)"), {MenuCommand(ID_APP_ABOUT, QString::fromUtf8("정보"))})});
        // The handler captures this, so a TestFrame has to stay where it was constructed.
        frame.BindCommand(ID_APP_ABOUT, [this] { ++about; });
        frame.CreateStatusBar(QString::fromUtf8("준비"), {{ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"}});
        // The fixed size makes the frame's own size predictable: the window has to come out 300
        // wide. setCentralWidget passes ownership of the view to the window, so nothing deletes it
        // here.
        auto* view = new QWidget;
        view->setFixedSize(300, 200);
        frame.setCentralWidget(view);
    }
};

TEST(FrameWindow, BuildsTheMenuWithPromptsAsStatusTips)
{
    TestFrame t;
    const QList<QAction*> popups = t.frame.menuBar()->actions();
    ASSERT_EQ(popups.size(), 3);
    EXPECT_EQ(popups[0]->text(), QString::fromUtf8("파일(&F)"));
    EXPECT_EQ(popups[2]->text(), QString::fromUtf8("도움말(&H)"));
    QAction* exit = t.frame.Action(ID_APP_EXIT);
    ASSERT_NE(exit, nullptr);
    // The action found by its ID and the one in the popup must be the same object, so that a
    // change to its state shows in the menu.
    EXPECT_EQ(t.frame.Popup(0)->actions().value(0), exit);
    EXPECT_EQ(exit->statusTip(), QString::fromUtf8("끝냅니다"));
    EXPECT_EQ(exit->toolTip(), QString::fromUtf8("종료"));
    t.frame.Action(ID_APP_ABOUT)->trigger();
    EXPECT_EQ(t.about, 1);
}

TEST(FrameWindow, MessagePaneShowsIdleTextAndPromptsWhileHovered)
{
    TestFrame t;
    // The window must be shown first: isVisible() is false for children of a hidden window, and
    // the panes get their positions only through a layout.
    t.frame.show();
    EXPECT_EQ(t.frame.StatusText(), QString::fromUtf8("준비"));
    // Qt sends this event when the pointer moves over a menu item; sending it directly spares the
    // test a real hover.
    QStatusTipEvent tip(QString::fromUtf8("끝냅니다"));
    QCoreApplication::sendEvent(&t.frame, &tip);
    EXPECT_EQ(t.frame.StatusText(), QString::fromUtf8("끝냅니다"));
    // The prompt takes the place of the message pane, which is hidden until the prompt ends.
    // StatusText() must follow whichever of the two is showing.
    EXPECT_FALSE(t.frame.MessagePane()->isVisible());
    // An empty tip ends the prompt. The braces matter: with parentheses this line would declare a
    // function.
    QStatusTipEvent none{QString()};
    QCoreApplication::sendEvent(&t.frame, &none);
    EXPECT_EQ(t.frame.StatusText(), QString::fromUtf8("준비"));
    EXPECT_TRUE(t.frame.MessagePane()->isVisible());

    const QList<QLabel*> panes = t.frame.statusBar()->findChildren<QLabel*>();
    ASSERT_NE(t.frame.IndicatorPaneLabel(ID_INDICATOR_SCRL), nullptr);
    EXPECT_EQ(t.frame.IndicatorPaneLabel(ID_INDICATOR_SCRL)->text(), QStringLiteral("SCRL"));
    // Left to right: message pane, CAP, NUM, SCRL.
    EXPECT_LT(t.frame.MessagePane()->x(), t.frame.IndicatorPaneLabel(ID_INDICATOR_CAPS)->x());
    EXPECT_LT(t.frame.IndicatorPaneLabel(ID_INDICATOR_CAPS)->x(), t.frame.IndicatorPaneLabel(ID_INDICATOR_NUM)->x());
    EXPECT_LT(t.frame.IndicatorPaneLabel(ID_INDICATOR_NUM)->x(), t.frame.IndicatorPaneLabel(ID_INDICATOR_SCRL)->x());
}

TEST(FrameWindow, StatusBarCommandTogglesTheBarAndItsCheckMark)
{
    TestFrame t;
    t.frame.show();
    QAction* toggle = t.frame.Action(ID_VIEW_STATUS_BAR);
    ASSERT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(t.frame.statusBar()->isVisible());
    toggle->trigger();
    EXPECT_FALSE(t.frame.statusBar()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    // Sends the command without going through the action, so the check mark has to follow the
    // bar's state and not just the click on the menu item.
    t.frame.SendCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(t.frame.statusBar()->isVisible());
    EXPECT_TRUE(toggle->isChecked());
}

TEST(FrameWindow, ShrinksAroundItsViewAndCannotBeResized)
{
    TestFrame t;
    // Called before show(), so that the size read below is already the final one.
    t.frame.ShrinkToFitAndFix();
    t.frame.show();
    const QSize fixed = t.frame.size();
    EXPECT_EQ(t.frame.minimumSize(), t.frame.maximumSize());
    EXPECT_EQ(t.frame.centralWidget()->size(), QSize(300, 200));
    EXPECT_EQ(fixed.width(), 300);
    // Nothing but the menu bar, the 200-pixel view and the status bar may add to the height; a
    // margin or gap between them would fail here.
    EXPECT_EQ(fixed.height(), t.frame.menuBar()->height() + 200 + t.frame.statusBar()->height());
    EXPECT_FALSE(t.frame.windowFlags() & Qt::WindowMaximizeButtonHint);
    // With minimum and maximum equal, Qt clamps the request and the size does not change.
    t.frame.resize(fixed.width() + 100, fixed.height() + 100);
    EXPECT_EQ(t.frame.size(), fixed);
}

TEST(FrameWindow, AcceleratorsSendTheirCommand)
{
    TestFrame t;
    t.frame.AddAccelerator(QKeySequence(Qt::CTRL | Qt::Key_I), ID_APP_ABOUT);
    t.frame.show();
    // A window's shortcut fires only while that window is active, so the frame is activated before
    // the key is sent.
    QApplication::setActiveWindow(&t.frame);
    QTest::keyClick(&t.frame, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(t.about, 1);
}

TEST(FrameWindow, CaptionIsDocumentThenProgramTitle)
{
    TestFrame t;
    t.frame.SetDocumentTitle(QString::fromUtf8("센달키"));
    // Only the start is compared, because what follows the dash is the program title and this test
    // does not set one.
    EXPECT_TRUE(t.frame.windowTitle().startsWith(QString::fromUtf8("센달키 - ")));
}

TEST(FrameWindow, CommandBarHoldsTheMenuThenTheButtons)
{
    // The button's image is loaded from a file, so a real one is written to a directory that goes
    // away with the test.
    QTemporaryDir dir;
    const QString image = dir.filePath("button.png");
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    ASSERT_TRUE(pixmap.save(image));

    FrameWindow frame;
    int about = 0;
    frame.BindCommand(ID_APP_ABOUT, [&] { ++about; });
    // The empty entries stand for separators, giving separator, button, separator.
    ASSERT_TRUE(frame.CreateCommandBar("bar", {{}, {ID_APP_ABOUT, image, "tip"}, {}}, QSize(16, 16)));
    // The menu is set after the bar exists, yet it goes to the front of it. That makes four
    // actions: menu, separator, button, separator.
    frame.SetMenu({MenuPopup(QString::fromUtf8("메뉴"), {MenuCommand(ID_APP_EXIT, QString::fromUtf8("끝"))})});
    EXPECT_EQ(frame.menuWidget(), nullptr); // no bar of the window's own

    const QList<QAction*> actions = frame.CommandBar()->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(frame.CommandBar()->widgetForAction(actions[0]), frame.MenuBar());
    EXPECT_EQ(frame.MenuBar()->actions().value(0)->text(), QString::fromUtf8("메뉴"));
    EXPECT_TRUE(actions[1]->isSeparator() && actions[3]->isSeparator());
    EXPECT_EQ(actions[2]->data().toInt(), ID_APP_ABOUT);
    EXPECT_TRUE(actions[2]->text().isEmpty());
    EXPECT_EQ(actions[2]->toolTip(), "tip");
    EXPECT_FALSE(actions[2]->icon().isNull());
    actions[2]->trigger();
    EXPECT_EQ(about, 1);

    // Closing a menu gives a window without a status bar none.
    emit frame.Popup(0)->aboutToHide();
    // QMainWindow::statusBar() creates a bar when there is none, so code that runs on a menu's
    // closing must not call it blindly. This check catches a bar made that way.
    EXPECT_EQ(frame.findChild<QStatusBar*>(), nullptr);

    FrameWindow broken;
    // An image that cannot be loaded makes the whole call fail, and no half-built bar is left
    // behind.
    EXPECT_FALSE(broken.CreateCommandBar("bar", {{ID_APP_ABOUT, dir.filePath("none.png")}}, QSize(16, 16)));
    EXPECT_EQ(broken.CommandBar(), nullptr);
}

TEST(FrameWindow, ItemsAddedToARoutedMenuSendTheirCommandToTheRangeOrTheirOwnHandler)
{
    TestFrame t;
    std::vector<int> ranged;
    int own = 0;
    // The range includes both ends, so 100 and 200 arrive here while 201 reaches no handler. ID
    // 120 lies inside the range but has a handler of its own, which wins; the range must not see
    // it as well.
    t.frame.BindCommandRange(100, 200, [&](int id) { ranged.push_back(id); });
    t.frame.BindCommand(120, [&] { ++own; });
    QMenu* menu = t.frame.Popup(2);
    // Routing comes before the items are added, so it has to work for actions that join the menu
    // later. They carry their command ID in data().
    t.frame.RouteMenuCommands(menu);
    for (int id : {100, 120, 200, 201}) {
        auto* item = new QAction(QString::number(id), menu);
        item->setData(id);
        menu->addAction(item);
        item->trigger();
    }
    EXPECT_EQ(ranged, (std::vector<int>{100, 200}));
    EXPECT_EQ(own, 1);
    // This item was already in popup 2 when the menu was routed. Were it sent both by its own
    // connection and by the routing, the count would be 2.
    t.frame.Action(ID_APP_ABOUT)->trigger(); // the frame's own item, sent once
    EXPECT_EQ(t.about, 1);
}

} // namespace
