// Scrolling by flicking and the context menu by a long press, for a finger,
// and for a pen or finger that the platform reports as the left mouse button
// where no mouse is attached.
#pragma once

#include <QList>
#include <QPoint>
#include <functional>
#include <optional>

class QAbstractItemView;
class QAbstractScrollArea;
class QInputDevice;
class QWidget;

namespace platform::ui {

// Whether the devices include a mouse or a touch pad.
bool ListsMouse(const QList<const QInputDevice*>& devices);
// Whether a mouse is attached, among the input devices the platform reports.
bool HasMouse();
// Replaces the answer of HasMouse (for tests; the offscreen platform
// reports no devices); nullopt restores it.
void OverrideHasMouse(std::optional<bool> hasMouse);

// Whether a finger may hit the screen: the platform reports a touch screen,
// or the windows stand under a phone shell (LeavesTitleBarsToShell). Where
// it may, targets are sized for it.
bool HasTouchScreen();
// Replaces the answer of HasTouchScreen (for tests); nullopt restores it.
void OverrideHasTouchScreen(std::optional<bool> hasTouchScreen);

// On a touch screen, gives the buttons, fields, boxes and item views among
// root and its descendants at least a finger's target (TapTargetPixels) as
// their minimum size, and item views' rows as much height. Nothing with a
// mouse and no touch screen.
void FingerSizeControls(QWidget* root);

// An item view's rows no lower than minHeight.
void SetMinimumRowHeight(QAbstractItemView* view, int minHeight);

// Flicking scrolls target: a scroll area's viewport, or a widget that
// answers the scroll events itself. Touch always; the left button too when
// there is no mouse (a pen, or a finger the platform reports as one), since
// with a mouse a left-button drag selects text or items.
void EnableFlickScrolling(QWidget* target);

// A press held still on the area's viewport (as long as the platform's
// press-and-hold interval) opens the area's context menu there. Needs
// EnableFlickScrolling on the viewport.
void OpenContextMenuOnLongPress(QAbstractScrollArea* area);

// Two touches of a finger close in time and place on target call handler
// with the place (in target's coordinates). The double click that Qt makes
// of touches gets lost once a flick has run, so flickable lists and texts
// answer a double tap on their own.
void OnDoubleTap(QWidget* target, std::function<void(QPoint)> handler);

// A touch of a finger lifted where it went down, before the press-and-hold
// interval and without a flick between, calls handler with the place (in
// target's coordinates). Mouse buttons are not taps.
void OnTap(QWidget* target, std::function<void(QPoint)> handler);

} // namespace platform::ui
