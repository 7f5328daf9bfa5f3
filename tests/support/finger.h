// A finger for the widget tests: a touch screen, and flicks and presses made
// of real touch events with real time between them, as the scroller wants.
// Needs Qt6::Test.
#pragma once

#include <QPointingDevice>
#include <QScroller>
#include <QTest>
#include <QWidget>

inline QPointingDevice* TouchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
    return device;
}

// A finger put down at from, moved to to in steps of ms each, and lifted.
inline void Flick(QWidget* widget, QPoint from, QPoint to, int steps = 6, int ms = 10)
{
    QTest::touchEvent(widget, TouchScreen()).press(0, from, widget);
    for (int i = 1; i <= steps; ++i) {
        QTest::qWait(ms);
        QTest::touchEvent(widget, TouchScreen()).move(0, from + (to - from) * i / steps, widget);
    }
    QTest::touchEvent(widget, TouchScreen()).release(0, to, widget);
}

// A finger held still at at for ms, then lifted.
inline void PressAndHold(QWidget* widget, QPoint at, int ms)
{
    QTest::touchEvent(widget, TouchScreen()).press(0, at, widget);
    QTest::qWait(ms);
    QTest::touchEvent(widget, TouchScreen()).release(0, at, widget);
}

// Whether the scroll that widget's scroller runs came to rest in time.
inline bool ScrollerStops(QWidget* widget, int timeoutMs = 10000)
{
    return QTest::qWaitFor([widget] { return QScroller::scroller(widget)->state() == QScroller::Inactive; },
                           timeoutMs);
}
