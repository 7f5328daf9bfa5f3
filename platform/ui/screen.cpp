#include "platform/ui/screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::ui {

namespace {
std::optional<QSize>& Override()
{
    static std::optional<QSize> size;
    return size;
}
} // namespace

QSize AvailableScreenSize(const QWidget* widget)
{
    if (Override())
        return *Override();
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}

void OverrideAvailableScreenSize(std::optional<QSize> size)
{
    Override() = size;
}

QSize FitToScreen(QSize wanted, const QWidget* widget)
{
    const QSize room = AvailableScreenSize(widget);
    if (room.isEmpty())
        return wanted;
    return wanted.boundedTo(room);
}

} // namespace platform::ui
