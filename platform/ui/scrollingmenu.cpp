#include "platform/ui/scrollingmenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>

#include <algorithm>

#include "platform/ui/screen.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        // The arrows are what a finger presses to scroll.
        if (metric == PM_MenuScrollerHeight && HasTouchScreen())
            return std::max(base, TapTargetPixels(widget));
        return base;
    }
};

// Qt scrolls while the pointer rests on an arrow and stops when it leaves
// it. A finger lifted leaves no pointer behind, so a tap would scroll the
// menu to its end: the release ends the scrolling, as a move off the arrow
// does. Pressed and held, it scrolls as long as it is held.
class StopScrollingOnRelease : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            // After the menu's own handling, which starts the scrolling again.
            QTimer::singleShot(0, watched, [menu = QPointer<QObject>(watched)] {
                if (!menu)
                    return;
                // Left of the menu and far from every other window, so that
                // no item of it or of its parent menu is hovered.
                QMouseEvent away(QEvent::MouseMove, QPointF(-1, -1), QPointF(-100000, -100000), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(menu, &away);
            });
        }
        return false;
    }
};

} // namespace

void MakeMenuScroll(QMenu* menu)
{
    auto* style = new ScrollingMenuStyle;
    style->setParent(menu);
    menu->setStyle(style);
    menu->installEventFilter(new StopScrollingOnRelease(menu));
}

} // namespace platform::ui
