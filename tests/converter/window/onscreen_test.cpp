// The converter's window on a handheld's screen (ctest runs this on a
// 360 × 600 screen): the window stays on the screen and the form scrolls in
// it, so that every control can be reached.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

#include <filesystem>

#include "converter/window/mainfrm.h"
#include "converter/window/resource.h"
#include "converter/window/sendaki.h"
#include "converter/window/sendakiview.h"

TEST(SendakiOnScreen, TheFormScrollsInAWindowOfTheScreensSize)
{
    CSendakiApp app;
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.GetMainFrame();
    CSendakiView* view = app.GetView();
    QApplication::processEvents();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(room.width(), view->width()) << "run on a screen narrower than the form";
    EXPECT_LE(frame->width(), room.width());
    EXPECT_LE(frame->height(), room.height());
    auto* scroller = qobject_cast<QScrollArea*>(frame->centralWidget());
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->widget(), view);
    // Every button can be brought into sight and pressed there.
    for (int id : {IDC_BUTTON_SELECT_TEXT, IDC_BUTTON_CONVERT, IDC_BUTTON_SELECT_DATA, IDC_BUTTON_TO_TEXT}) {
        QWidget* button = view->Item(id);
        scroller->ensureWidgetVisible(button);
        const QRect shown(button->mapTo(scroller->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(scroller->viewport()->rect().contains(shown))
            << id << " at " << shown.x() << "," << shown.y() << " in " << scroller->viewport()->width();
    }
    EXPECT_GT(scroller->horizontalScrollBar()->maximum(), 0);
    if (const char* out = std::getenv("SENDA_TEST_OUT")) {
        std::filesystem::create_directories(out);
        scroller->horizontalScrollBar()->setValue(scroller->horizontalScrollBar()->maximum());
        frame->grab().save(QString::fromUtf8(out) + "/sendaki-window-360x600.png");
    }
}
