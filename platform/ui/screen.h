// The room the programs' windows may take: the available geometry of the
// screen, which a test (or a phone port) can replace.
#pragma once

#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace platform::ui {

// Available size of the screen the widget is on (or the primary screen).
QSize AvailableScreenSize(const QWidget* widget = nullptr);

// Replaces the answer of AvailableScreenSize; nullopt restores it.
void OverrideAvailableScreenSize(std::optional<QSize> size);

// The size a window of the wanted size opens at: the wanted size, but no
// wider and no taller than the available screen.
QSize FitToScreen(QSize wanted, const QWidget* widget = nullptr);

// Available geometry of the screen the widget is on (or the primary
// screen); with an override, that size at the origin.
QRect AvailableScreenGeometry(const QWidget* widget = nullptr);

// The rectangle a window frame of the given geometry takes: no larger than
// the room and moved into it. An empty room leaves the frame as it is.
QRect FitFrameInto(const QRect& frame, const QRect& room);

// A screen whose shorter side is below this (device-independent pixels) is a
// phone's, held upright or turned.
inline constexpr int PHONE_WIDTH_PIXELS = 480;
// Whether the available screen is a phone's (see PHONE_WIDTH_PIXELS).
bool IsPhoneSized(const QWidget* widget = nullptr);

// Under Wayland on a phone-sized screen (a phone shell, whose own bar stands
// above every window and which asks for title bars drawn by the program), the
// windows go without Qt's title bar. The override serves tests.
bool LeavesTitleBarsToShell();
void OverrideLeavesTitleBarsToShell(std::optional<bool> leaves);

// The side of a target a finger hits: 7 mm at the physical pixel density of
// the widget's screen (or the primary screen), in device-independent pixels.
// A phone-sized screen that reports no physical size is taken at a phone's
// density (PHONE_DPI: 7 mm are 45 px).
inline constexpr double TAP_TARGET_MM = 7.0;
inline constexpr double PHONE_DPI = 160.0;
int TapTargetPixels(const QWidget* widget = nullptr);

// Whether a screen's physical density (dots per device-independent inch) is
// Qt's stand-in for an output that reports no size: 100 per inch of device
// pixels on X, of device-independent ones under Wayland.
bool IsStandInDensity(double dpi, double devicePixelRatio);

// Replaces the screen's physical density (dots per inch, device-independent)
// for TapTargetPixels; nullopt restores it. For tests, whose offscreen
// screens have no physical size of their own.
void OverridePhysicalDpi(std::optional<double> dpi);

// Shrinks a shown top-level window whose frame is wider or taller than the
// available screen to fit, and moves its frame onto the screen, so that
// no button lies beyond the edge of a small screen.
void KeepOnScreen(QWidget& window);

} // namespace platform::ui
