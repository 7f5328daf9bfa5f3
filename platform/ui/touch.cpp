#include "platform/ui/touch.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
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

#include <algorithm>

#include "platform/ui/screen.h"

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

namespace {
std::optional<bool>& TouchOverride()
{
    static std::optional<bool> hasTouchScreen;
    return hasTouchScreen;
}
} // namespace

void OverrideHasTouchScreen(std::optional<bool> hasTouchScreen)
{
    TouchOverride() = hasTouchScreen;
}

bool HasTouchScreen()
{
    if (TouchOverride())
        return *TouchOverride();
    // A phone shell's screen is a finger's, whatever its seat lists: a
    // touch screen may come up after the program, and a seat of virtual
    // devices lists a pointer only.
    if (LeavesTitleBarsToShell())
        return true;
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::TouchScreen)
            return true;
    return false;
}

namespace {
class TallRows : public QStyledItemDelegate {
public:
    TallRows(int minHeight, QObject* parent) : QStyledItemDelegate(parent), m_minHeight(minHeight) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(std::max(size.height(), m_minHeight));
        return size;
    }

private:
    int m_minHeight;
};
} // namespace

void SetMinimumRowHeight(QAbstractItemView* view, int minHeight)
{
    view->setItemDelegate(new TallRows(minHeight, view));
}

void FingerSizeControls(QWidget* root)
{
    if (!root || !HasTouchScreen())
        return;
    const int tap = TapTargetPixels(root);
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLineEdit*>(widget) ||
            qobject_cast<QComboBox*>(widget)) {
            // A combo box's own field is sized with its box.
            if (qobject_cast<QLineEdit*>(widget) && qobject_cast<QComboBox*>(widget->parentWidget()))
                continue;
            // A check box or radio button is hit on its box and label only
            // (and so read by screen readers): the box a finger's size.
            if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
                widget->setStyleSheet(QStringLiteral("QCheckBox::indicator, QRadioButton::indicator "
                                                     "{ width: %1px; height: %1px; }")
                                          .arg(tap));
                widget->setMinimumWidth(widget->sizeHint().width());
            }
            widget->setMinimumSize(widget->minimumSize().expandedTo(QSize(tap, tap)));
            // The list a box drops down too.
            if (auto* box = qobject_cast<QComboBox*>(widget); box && !dynamic_cast<TallRows*>(box->itemDelegate()))
                box->setItemDelegate(new TallRows(tap, box));
        } else if (widget == root && qobject_cast<QScrollBar*>(widget)) {
            // A scroll bar of its own (not a scroll area's): its thumb.
            widget->setMinimumSize(widget->minimumSize().expandedTo(QSize(tap, tap)));
        } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
            // Its items as tall as a target; the left padding keeps room
            // for a check mark.
            const int padding = std::max(0, (tap - menu->fontMetrics().height() + 1) / 2);
            menu->setStyleSheet(QStringLiteral("QMenu::item { padding: %1px 16px %1px 28px; }").arg(padding));
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && !qobject_cast<QHeaderView*>(view)) {
            if (!dynamic_cast<TallRows*>(view->itemDelegate()))
                SetMinimumRowHeight(view, tap);
        }
    }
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

// A finger down and up again in one place. The scroller of a flickable
// target takes the touches that follow the first, so the lifting is seen
// either as the touch's end or as the scroller coming to rest from a press
// that never became a drag; whichever comes first ends the tap.
class Tap : public QObject {
public:
    Tap(QWidget* target, std::function<void(QPoint)> handler) : QObject(target), m_handler(std::move(handler))
    {
        target->setAttribute(Qt::WA_AcceptTouchEvents);
        target->installEventFilter(this);
        if (QScroller::hasScroller(target))
            connect(QScroller::scroller(target), &QScroller::stateChanged, this, [this](QScroller::State state) {
                if (state == QScroller::Dragging || state == QScroller::Scrolling)
                    m_down = false; // a flick, not a tap
                else if (state == QScroller::Inactive)
                    End(m_at);
            });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            m_down = touch->points().size() == 1;
            if (m_down) {
                m_at = touch->points().front().position().toPoint();
                m_clock.start();
            }
            break;
        }
        case QEvent::TouchUpdate: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            if (touch->points().size() != 1 || !Near(touch->points().front().position().toPoint()))
                m_down = false;
            break;
        }
        case QEvent::TouchEnd: {
            const auto* touch = static_cast<QTouchEvent*>(event);
            if (touch->points().size() == 1)
                End(touch->points().front().position().toPoint());
            break;
        }
        case QEvent::TouchCancel: m_down = false; break;
        default: break;
        }
        return false;
    }

private:
    bool Near(QPoint at) const
    {
        return (at - m_at).manhattanLength() <= QGuiApplication::styleHints()->startDragDistance();
    }
    void End(QPoint at)
    {
        if (!m_down)
            return;
        m_down = false;
        // After the touch's own handling: the handler may close the target's window.
        if (Near(at) && m_clock.elapsed() < QGuiApplication::styleHints()->mousePressAndHoldInterval())
            QTimer::singleShot(0, this, [this, place = m_at] { m_handler(place); });
    }

    std::function<void(QPoint)> m_handler;
    QElapsedTimer m_clock;
    QPoint m_at;
    bool m_down = false; // a single finger down, not moved away
};

} // namespace

void OnTap(QWidget* target, std::function<void(QPoint)> handler)
{
    new Tap(target, std::move(handler));
}

void OnDoubleTap(QWidget* target, std::function<void(QPoint)> handler)
{
    new DoubleTap(target, std::move(handler));
}

void OpenContextMenuOnLongPress(QAbstractScrollArea* area)
{
    new LongPress(area);
}

} // namespace platform::ui
