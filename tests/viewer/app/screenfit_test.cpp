// The viewer's main window, with an entry open, and its about box on the
// screen the tests run on (ctest runs this on a 360 × 600 screen and on a
// 720 × 1440 screen at scale 2): each frame on the screen's available
// geometry, the menu bar, command bar and view inside the window.
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "tests/support/finger.h"
#include "tests/support/viewer_fixture.h"

namespace {

std::string ScreenName()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    return std::to_string(pixels.width()) + "x" + std::to_string(pixels.height());
}

void Shoot(QWidget& window, const std::string& what)
{
    const QString folder = qEnvironmentVariable("SENDA_TEST_OUT", QString::fromUtf8(SENDA_TEST_OUT_DEFAULT));
    std::filesystem::create_directories(folder.toStdString());
    EXPECT_TRUE(window.grab().save(folder + Q("/onscreen-") + QString::fromStdString(ScreenName() + "-" + what) +
                                   Q(".png")));
}

void ExpectFits(QWidget& window, const std::string& what, const QList<QWidget*>& controls)
{
    SCOPED_TRACE(what + " on " + ScreenName());
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(room.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                      << frame.height() << " screen " << room.width() << "x" << room.height();
    for (QWidget* control : controls) {
        ASSERT_NE(control, nullptr);
        const QRect r(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.rect().contains(r)) << control->metaObject()->className() << " at " << r.x() << ","
                                               << r.y() << " " << r.width() << "x" << r.height();
    }
}

using OnScreen = ViewerTest;

TEST_F(OnScreen, MainWindowWithAnEntryAndTheAboutBoxFitTheScreen)
{
    WriteDictionary(m_dir.Path(), "words", NumberedEntries(30));
    WriteSettings(m_iniPath, {{"낱말", m_dir.Path(), "words.sdx", "words.sdd"}});
    ASSERT_TRUE(Start());
    Frame()->show();
    QApplication::processEvents();
    // Choosing the dictionary opens the word search.
    m_user.Drive(SearchAndPick(Q("word007")));
    ChooseDictionary(0);
    QApplication::processEvents();
    ASSERT_TRUE(Text().startsWith(Q("word007"))) << Text().toStdString();
    QList<QWidget*> parts = {Frame()->menuBar(), View()};
    for (QToolBar* bar : Frame()->findChildren<QToolBar*>())
        if (bar->isVisible())
            parts << bar;
    ExpectFits(*Frame(), "main", parts);
    // The view is wide and tall enough to read a line of an entry.
    EXPECT_GE(View()->width(), Frame()->width() / 2);
    EXPECT_GE(View()->height(), Frame()->height() / 3);
    Shoot(*Frame(), "main");

    bool seen = false;
    m_user.Drive([&](QDialog& dialog) {
        seen = true;
        QApplication::processEvents();
        QList<QWidget*> controls;
        for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&dialog) && !child->isWindow())
                controls << child;
        EXPECT_FALSE(controls.isEmpty());
        ExpectFits(dialog, "about", controls);
        Shoot(dialog, "about");
        dialog.reject();
    });
    Command(ID_APP_ABOUT);
    EXPECT_TRUE(seen);
}

// A user with 300 dictionaries: the menu is one column inside the screen that
// scrolls to the last item, in the registry's order with its numbers (one
// left out where a record is incomplete), and opens scrolled to the
// dictionary that is open.
TEST_F(OnScreen, AMenuOfThreeHundredDictionariesScrollsInsideTheScreen)
{
    WriteDictionary(m_dir.Path(), "words", NumberedEntries(30));
    std::vector<DicRecord> records;
    for (int n = 0; n < 300; ++n)
        records.push_back({"사전 " + std::to_string(n), m_dir.Path(), n == 150 ? "" : "words.sdx", "words.sdd"});
    WriteSettings(m_iniPath, records);
    ASSERT_TRUE(Start());
    Frame()->show();
    QApplication::processEvents();
    QMenu* menu = DictionaryMenu();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const auto popUp = [&] {
        menu->popup(Frame()->mapToGlobal(QPoint(0, 100)));
        QApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        // No taller or wider than the screen. (Qt places a menu of the
        // screen's height 2 pixels down from its top edge, so its foot may
        // pass the edge by a pixel.)
        const QRect at = menu->frameGeometry();
        EXPECT_LE(at.height(), room.height()) << at.y() << "+" << at.height();
        EXPECT_LE(at.width(), room.width() / 2) << at.width();
        EXPECT_GE(at.x(), room.x());
        EXPECT_LE(at.right(), room.right());
    };
    popUp();
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 299);
    EXPECT_EQ(CSendaloView::DictionaryNumberOf(items[149]), 149);
    EXPECT_EQ(CSendaloView::DictionaryNumberOf(items[150]), 151);
    QAction* last = items.back();
    EXPECT_EQ(last->text(), Q("사전 299"));
    EXPECT_EQ(menu->actionGeometry(last).x(), menu->actionGeometry(items.front()).x()); // one column
    EXPECT_FALSE(menu->rect().contains(menu->actionGeometry(last)));
    // A finger on the lower arrow: held, it scrolls; lifted, it stops.
    const auto firstShown = [&] {
        for (int k = 0; k < static_cast<int>(items.size()); ++k)
            if (menu->rect().contains(menu->actionGeometry(items[k])))
                return k;
        return -1;
    };
    const QPoint arrow(menu->width() / 2, menu->height() - 3);
    QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, arrow);
    QTest::qWait(300);
    QTest::mouseRelease(menu, Qt::LeftButton, Qt::NoModifier, arrow);
    QTest::qWait(20);
    const int held = firstShown();
    EXPECT_GT(held, 0);
    QTest::qWait(500);
    EXPECT_EQ(firstShown(), held);
    EXPECT_TRUE(menu->isVisible());
    EXPECT_TRUE(CheckedItems().isEmpty()); // nothing chosen on the way
    QTest::keyClick(menu, Qt::Key_End);
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(last)));
    Shoot(*menu, "menu-300-end");
    menu->close();

    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(299);
    ASSERT_TRUE(View()->IsDicOpen());
    EXPECT_EQ(Caption(), Q("센달로-사전 299"));
    EXPECT_EQ(CheckedItems(), QStringList{Q("사전 299")});
    popUp();
    EXPECT_TRUE(menu->rect().contains(menu->actionGeometry(last)));
    EXPECT_FALSE(menu->rect().contains(menu->actionGeometry(items.front())));
    EXPECT_EQ(menu->activeAction(), last);
    menu->close();
}

// A phone of 5.5 inches across with this screen: its density, the one the
// tap targets are measured with.
double PhoneDpi()
{
    const QSize size = QGuiApplication::primaryScreen()->geometry().size();
    return std::hypot(size.width(), size.height()) / 5.5;
}

TEST_F(OnScreen, CommandBarButtonsAreSevenMillimetresOnAPhone)
{
    const double dpi = PhoneDpi();
    platform::ui::OverridePhysicalDpi(dpi);
    ASSERT_TRUE(Start());
    platform::ui::OverridePhysicalDpi(std::nullopt);
    Frame()->show();
    QApplication::processEvents();
    const double pixelsPerMm = dpi / 25.4;
    QToolBar* bar = Frame()->GetCommandBar();
    int buttons = 0;
    for (QAction* action : bar->actions()) {
        if (action->isSeparator() || action->data().toInt() == 0)
            continue;
        ++buttons;
        QWidget* button = bar->widgetForAction(action);
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible()) << "button " << buttons << " is not on the bar";
        EXPECT_GE(button->width() / pixelsPerMm, 7.0);
        EXPECT_GE(button->height() / pixelsPerMm, 7.0);
        EXPECT_TRUE(Frame()->rect().contains(QRect(button->mapTo(Frame(), QPoint(0, 0)), button->size())));
    }
    EXPECT_EQ(buttons, 5);
    QMenuBar* menu = Frame()->GetMenu();
    EXPECT_GE(menu->actionGeometry(menu->actions().value(0)).height() / pixelsPerMm, 7.0); // "센달로"
    Shoot(*bar, "commandbar");
    Shoot(*Frame(), "main-empty");
}

// With a touch screen registered: the command bar's buttons, the menu's
// title and every item of the menu, of 사전선택 and of the entry view's
// context menu are a finger's size at this (phone) screen's density.
TEST_F(OnScreen, WithATouchScreenEveryMenuItemIsAFingersSize)
{
    platform::ui::OverrideHasTouchScreen(std::nullopt);
    TouchScreen();
    // The device stays registered; the tests after this one see none.
    struct NoTouchAfter {
        ~NoTouchAfter() { platform::ui::OverrideHasTouchScreen(false); }
    } noTouchAfter;
    ASSERT_TRUE(platform::ui::HasTouchScreen());
    WriteDictionary(m_dir.Path(), "words", NumberedEntries(30));
    WriteSettings(m_iniPath, {{"낱말", m_dir.Path(), "words.sdx", "words.sdd"}});
    ASSERT_TRUE(Start());
    Frame()->show();
    QApplication::processEvents();
    const int tap = platform::ui::TapTargetPixels(Frame());
    EXPECT_EQ(tap, 45); // 7 mm at a phone's 160 dots per inch: the screen reports no size
    auto expectTap = [&](QRect r, const std::string& what) {
        EXPECT_GE(r.width(), tap) << what;
        EXPECT_GE(r.height(), tap) << what;
    };
    QToolBar* bar = Frame()->GetCommandBar();
    for (QAction* action : bar->actions())
        if (!action->isSeparator() && action->data().toInt() != 0)
            expectTap(bar->widgetForAction(action)->rect(), action->toolTip().toStdString());
    QMenuBar* menuBar = Frame()->GetMenu();
    const QRect title = menuBar->actionGeometry(menuBar->actions().value(0));
    expectTap(title, "menu title");
    // Shown, not hidden behind the bar's overflow button.
    EXPECT_TRUE(menuBar->rect().contains(title));
    for (QWidget* child : menuBar->findChildren<QWidget*>())
        EXPECT_FALSE(child->isVisible() && child->geometry().intersects(title)) << child->metaObject()->className();
    auto expectItems = [&](QMenu* menu, const std::string& what) {
        ASSERT_NE(menu, nullptr) << what;
        menu->ensurePolished();
        menu->adjustSize();
        int items = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            ++items;
            expectTap(menu->actionGeometry(action), what + " > " + action->text().toStdString());
        }
        EXPECT_GT(items, 0) << what;
    };
    Shoot(*Frame(), "touch-main");
    QMenu* main = menuBar->actions().value(0)->menu();
    expectItems(main, "센달로");
    QMenu* dictionaries = nullptr;
    for (QAction* action : main->actions())
        if (action->menu())
            dictionaries = action->menu();
    ASSERT_NE(dictionaries, nullptr);
    emit dictionaries->aboutToShow(); // the registered dictionaries are filled in
    expectItems(dictionaries, "사전선택");
    // The arrows that scroll a long list are pressed by a finger too.
    EXPECT_GE(dictionaries->style()->pixelMetric(QStyle::PM_MenuScrollerHeight, nullptr, dictionaries), tap);

    QContextMenuEvent press(QContextMenuEvent::Mouse, QPoint(10, 10), View()->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(View()->viewport(), &press);
    auto* context = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    expectItems(context, "context menu");
    if (context) {
        Shoot(*context, "touch-contextmenu");
        context->close();
    }
    main->popup(Frame()->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    Shoot(*main, "touch-menu");
    main->close();
}

} // namespace
