/*
 * Sets up touch input on Qt widgets: flick scrolling, a context menu on a long press and a handler
 * for double taps. The long press has no press detection of its own; it follows the states of the
 * viewport's QScroller, so the viewport needs its flick gesture grabbed first. The double tap
 * works from raw touch events instead. Both helpers are event filters parented to the widget they
 * serve, so they die with it, and both let the events they see pass on.
 */
#include "platform/ui/touch.h"

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QInputDevice>
#include <QPointer>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QStyleHints>
#include <QTimer>
#include <QTouchEvent>

namespace platform::ui {

// A touch pad counts as a mouse; an empty list gives false.
bool ListsMouse(const QList<const QInputDevice*>& devices)
{
    for (const QInputDevice* device : devices)
        if (device->type() == QInputDevice::DeviceType::Mouse || device->type() == QInputDevice::DeviceType::TouchPad)
            return true;
    return false;
}

namespace {
// Holds the override shared by OverrideHasMouse and HasMouse; while it is nullopt, the device list
// decides.
std::optional<bool>& MouseOverride()
{
    static std::optional<bool> hasMouse;
    return hasMouse;
}
} // namespace

void OverrideHasMouse(std::optional<bool> hasMouse)
{
    MouseOverride() = hasMouse;
}

bool HasMouse()
{
    return MouseOverride() ? *MouseOverride() : ListsMouse(QInputDevice::devices());
}

// HasMouse is asked once, here, so an override must be set before this call to affect the gesture.
void EnableFlickScrolling(QWidget* target)
{
    // A scroller answers one gesture. Without a mouse the left button's
    // serves the pen and, through the mouse events Qt makes of touches that
    // nothing takes, the finger too.
    QScroller::grabGesture(target, HasMouse() ? QScroller::TouchGesture : QScroller::LeftMouseButtonGesture);
}

namespace {

// Watches the scroller of one viewport: pressed and not moved for the
// interval means a long press at the place the press began.
class LongPress : public QObject {
public:
    explicit LongPress(QAbstractScrollArea* area) : QObject(area), m_area(area)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(QGuiApplication::styleHints()->mousePressAndHoldInterval());
        connect(&m_timer, &QTimer::timeout, this, &LongPress::Open);
        area->viewport()->installEventFilter(this);
        // Leaving Pressed for whatever state, by a release or the start of a drag, stops the
        // timer, so only a still press reaches Open.
        connect(QScroller::scroller(area->viewport()), &QScroller::stateChanged, this,
                [this](QScroller::State state) {
                    if (state == QScroller::Pressed)
                        m_timer.start();
                    else
                        m_timer.stop();
                });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Where the press began; the area still prepares the scroll itself.
        if (event->type() == QEvent::ScrollPrepare)
            m_at = static_cast<QScrollPrepareEvent*>(event)->startPos().toPoint();
        return false;
    }

private:
    void Open()
    {
        if (!m_area)
            return;
        QWidget* viewport = m_area->viewport();
        // Ends the scroller's gesture before the menu opens, so that the held press does not go on
        // as a scroll.
        QScroller::scroller(viewport)->stop();
        QContextMenuEvent menu(QContextMenuEvent::Other, m_at, viewport->mapToGlobal(m_at));
        QCoreApplication::sendEvent(viewport, &menu);
    }

    QPointer<QAbstractScrollArea> m_area;
    QTimer m_timer;
    QPoint m_at;
};

// Pairs single-finger touches: m_clock is valid only while a first tap waits for its second, and
// m_at is where that tap landed.
class DoubleTap : public QObject {
public:
    DoubleTap(QWidget* target, std::function<void(QPoint)> handler) : QObject(target), m_handler(std::move(handler))
    {
        target->setAttribute(Qt::WA_AcceptTouchEvents);
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::TouchBegin)
            return false;
        const auto* touch = static_cast<QTouchEvent*>(event);
        // A touch that begins with several fingers is ignored and leaves a waiting first tap as it
        // was.
        if (touch->points().size() != 1)
            return false;
        const QPoint at = touch->points().front().position().toPoint();
        // The distance is the sum of both axes: 3 across and 4 down count as 7.
        const bool second = m_clock.isValid() &&
                            m_clock.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
                            (at - m_at).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
        if (second) {
            // Forgetting the pair makes a third quick tap the first of a new pair instead of a
            // second double tap.
            m_clock.invalidate();
            m_handler(at);
        } else {
            // A tap too late or too far away is not dropped but becomes the new first tap.
            m_clock.start();
            m_at = at;
        }
        return false;
    }

private:
    std::function<void(QPoint)> m_handler;
    QElapsedTimer m_clock;
    QPoint m_at;
};

} // namespace

void OnDoubleTap(QWidget* target, std::function<void(QPoint)> handler)
{
    new DoubleTap(target, std::move(handler));
}

void OpenContextMenuOnLongPress(QAbstractScrollArea* area)
{
    new LongPress(area);
}

} // namespace platform::ui
