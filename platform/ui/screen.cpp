/*
 * Answers how much screen a window may use, whether that screen counts as a phone's and how large
 * a finger target must be, then shrinks and moves windows to suit. Each replaceable answer sits in
 * a function-local static optional, read afresh on each call, so an override takes effect at once
 * and stays until nullopt clears it. The size override also reaches the phone test, the geometry
 * and through them the title bar and window fitting. Without one, the widget's screen is asked
 * first, then the primary screen, and with neither the result is empty.
 */
#include "platform/ui/screen.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace platform::ui {

namespace {
std::optional<QSize>& Override()
{
    static std::optional<QSize> size;
    return size;
}
std::optional<double>& DpiOverride()
{
    static std::optional<double> dpi;
    return dpi;
}
} // namespace

void OverridePhysicalDpi(std::optional<double> dpi)
{
    DpiOverride() = dpi;
}

bool IsPhoneSized(const QWidget* widget)
{
    const QSize room = AvailableScreenSize(widget);
    // An empty size means the screen is unknown; without the first test its shorter side would
    // pass for a phone's. 915x412 counts as a phone, 800x480 does not.
    return !room.isEmpty() && std::min(room.width(), room.height()) < PHONE_WIDTH_PIXELS;
}

namespace {
std::optional<bool>& LeavesOverride()
{
    static std::optional<bool> leaves;
    return leaves;
}
} // namespace

bool LeavesTitleBarsToShell()
{
    if (LeavesOverride())
        return *LeavesOverride();
    return QGuiApplication::platformName() == u"wayland" && IsPhoneSized();
}

void OverrideLeavesTitleBarsToShell(std::optional<bool> leaves)
{
    LeavesOverride() = leaves;
}

bool IsStandInDensity(double dpi, double devicePixelRatio)
{
    // With a ratio of 2, both 50 (50 * 2 = 100) and 100 match. A real monitor near 100 matches
    // too, so the caller also asks for a phone-sized screen.
    return std::abs(dpi * devicePixelRatio - 100) < 0.5 || std::abs(dpi - 100) < 0.5;
}

int TapTargetPixels(const QWidget* widget)
{
    double dpi = 0;
    if (DpiOverride()) {
        dpi = *DpiOverride();
    } else {
        QScreen* screen = widget ? widget->screen() : nullptr;
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        dpi = screen ? screen->physicalDotsPerInch() : 0;
        if (screen && IsStandInDensity(dpi, screen->devicePixelRatio()) && IsPhoneSized(widget))
            dpi = PHONE_DPI;
    }
    // A screen that reports no size: the density of a common desktop monitor.
    if (!(dpi > 0))
        dpi = 96;
    // Rounded up so the target never falls short: 96 dpi gives 26.5, so 27.
    return static_cast<int>(std::ceil(TAP_TARGET_MM / 25.4 * dpi));
}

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

QRect AvailableScreenGeometry(const QWidget* widget)
{
    if (Override())
        return QRect(QPoint(0, 0), *Override());
    QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QRect FitFrameInto(const QRect& frame, const QRect& room)
{
    if (room.isEmpty())
        return frame;
    // Cutting the size first ensures that the moves below can succeed. In a 360x640 room at the
    // origin, a 400x300 frame at x 300 becomes 360 wide and moves to x 0.
    QRect fitted(frame.topLeft(), frame.size().boundedTo(room.size()));
    if (fitted.right() > room.right())
        fitted.moveRight(room.right());
    if (fitted.bottom() > room.bottom())
        fitted.moveBottom(room.bottom());
    if (fitted.left() < room.left())
        fitted.moveLeft(room.left());
    if (fitted.top() < room.top())
        fitted.moveTop(room.top());
    return fitted;
}

void KeepOnScreen(QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect fitted = FitFrameInto(frame, AvailableScreenGeometry(&window));
    if (fitted == frame)
        return;
    // The frame's border and title bar stay as they are; the client area
    // gives up what is too much.
    const QSize border = frame.size() - window.size();
    // A 400x700 frame around a 390x660 client has a 10x40 border; fitted to 360x640 it leaves
    // 350x600.
    const QSize client = fitted.size() - border;
    if (client != window.size()) {
        // A layout's minimum (a file chooser's) must not keep it wider.
        window.setMinimumSize(window.minimumSize().boundedTo(client));
        window.resize(client);
    }
    // For a top-level window move() places the frame's corner, so no border is added.
    window.move(fitted.topLeft());
}

} // namespace platform::ui
