#include "platform/ui/scrollingmenu.h"

#include <QMenu>
#include <QProxyStyle>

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

} // namespace

void MakeMenuScroll(QMenu* menu)
{
    auto* style = new ScrollingMenuStyle;
    style->setParent(menu);
    menu->setStyle(style);
}

} // namespace platform::ui
