// The on-screen keyboard: shown and hidden through the input method, and its
// rectangle, when the platform reports one, so that a dialog can sit above
// it. A test puts a FakeInputPanel in its place.
#pragma once

#include <QGuiApplication>
#include <QInputMethod>
#include <QRect>
#include <QWindow>
#include <optional>

namespace platform::ui {

namespace detail {
struct InputPanelFake {
    bool active = false;
    std::optional<QRect> rect;
    bool visible = false;
    int shows = 0;
    int hides = 0;
};
inline InputPanelFake& CurrentInputPanelFake()
{
    static InputPanelFake fake;
    return fake;
}
} // namespace detail

// Shows (on) or hides the keyboard.
inline void ShowInputPanel(bool on)
{
    detail::InputPanelFake& fake = detail::CurrentInputPanelFake();
    if (fake.active) {
        fake.visible = on;
        ++(on ? fake.shows : fake.hides);
        return;
    }
    if (QInputMethod* im = QGuiApplication::inputMethod())
        on ? im->show() : im->hide();
}

// The keyboard's rectangle in screen coordinates; false when the platform
// reports none (no keyboard, or one it cannot place).
inline bool GetInputPanelRect(QRect& rect)
{
    const detail::InputPanelFake& fake = detail::CurrentInputPanelFake();
    if (fake.active) {
        if (!fake.rect)
            return false;
        rect = *fake.rect;
        return true;
    }
    QInputMethod* im = QGuiApplication::inputMethod();
    if (!im)
        return false;
    // The platform gives it in the coordinates of the focus window.
    QRect r = im->keyboardRectangle().toAlignedRect();
    if (r.isEmpty())
        return false;
    if (const QWindow* window = QGuiApplication::focusWindow())
        r.translate(window->mapToGlobal(QPoint(0, 0)));
    rect = r;
    return true;
}

// For tests: while it lives, the keyboard is this object. rect is what the
// platform reports (nullopt: nothing); showing and hiding are counted.
class FakeInputPanel {
public:
    explicit FakeInputPanel(std::optional<QRect> rect = std::nullopt)
    {
        detail::CurrentInputPanelFake() = {true, rect, false, 0, 0};
    }
    ~FakeInputPanel() { detail::CurrentInputPanelFake() = {}; }
    FakeInputPanel(const FakeInputPanel&) = delete;
    FakeInputPanel& operator=(const FakeInputPanel&) = delete;

    void SetRect(std::optional<QRect> rect) { detail::CurrentInputPanelFake().rect = rect; }
    bool IsVisible() const { return detail::CurrentInputPanelFake().visible; }
    int Shows() const { return detail::CurrentInputPanelFake().shows; }
    int Hides() const { return detail::CurrentInputPanelFake().hides; }
};

} // namespace platform::ui
