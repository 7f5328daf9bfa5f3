/*
 * Checks how a window frame is fitted into the room on a screen, and how pixel densities and
 * screen sizes are classified. The frame and density tests pass plain values in and compare the
 * result. The window and phone tests pretend a screen size through an override, and clear it with
 * std::nullopt as their last step so that it does not outlast them.
 */
#include <QDialog>
#include <gtest/gtest.h>

#include "platform/ui/screen.h"

using platform::ui::FitFrameInto;

TEST(Screen, FitFrameIntoSizesAndPlacesTheFrameOnTheRoom)
{
    const QRect room(0, 0, 360, 600);
    struct Case {
        const char* what;
        QRect frame;
        QRect expected;
    } cases[] = {
        {"inside stays", {10, 20, 200, 100}, {10, 20, 200, 100}},
        {"too wide: as wide as the room", {-119, 94, 598, 412}, {0, 94, 360, 412}},
        {"too tall: as tall as the room", {10, -50, 200, 700}, {10, 0, 200, 600}},
        {"both: the room", {-5, -5, 1000, 1000}, {0, 0, 360, 600}},
        {"beyond the right edge: moved left", {300, 10, 100, 50}, {260, 10, 100, 50}},
        {"beyond the bottom: moved up", {10, 580, 100, 50}, {10, 550, 100, 50}},
        {"above and left: moved in", {-30, -40, 100, 50}, {0, 0, 100, 50}},
    };
    // Size is cut before place: 598 wide becomes 360, and only then does x move from -119 to 0. A
    // frame at 300 and 100 wide ends at 400, 40 past the room, so x becomes 260.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FitFrameInto(c.frame, room), c.expected);
    }
    // A room that is not at the origin (a panel at the top).
    EXPECT_EQ(FitFrameInto({0, 0, 400, 100}, {0, 40, 360, 560}), QRect(0, 40, 360, 100));
    // No screen known: the frame stays.
    EXPECT_EQ(FitFrameInto({-5, -5, 900, 900}, QRect()), QRect(-5, -5, 900, 900));
}

TEST(Screen, KeepOnScreenShrinksAWindowBelowItsLayoutsMinimum)
{
    platform::ui::OverrideAvailableScreenSize(QSize(360, 600));
    QDialog window;
    // Qt holds a resize to the minimum size, so resizing alone could not bring this window down to
    // 360.
    window.setMinimumSize(598, 300);
    window.resize(598, 300);
    window.show();
    platform::ui::KeepOnScreen(window);
    EXPECT_TRUE(QRect(0, 0, 360, 600).contains(window.frameGeometry()));
    EXPECT_LE(window.width(), 360);
    EXPECT_EQ(window.height(), 300);
    platform::ui::OverrideAvailableScreenSize(std::nullopt);
}

// An output that reports no physical size: X counts Qt's 100 per inch in
// device pixels, Wayland in device-independent ones.
TEST(Screen, StandInDensityIsToldOnXAndUnderWayland)
{
    struct Case {
        const char* what;
        double dpi, ratio;
        bool standIn;
    } const cases[] = {
        {"X at scale 1", 100, 1, true},
        {"X at scale 2", 50, 2, true},
        {"Wayland at scale 2", 100, 2, true},
        {"Wayland at scale 3", 100, 3, true},
        {"a real phone's panel at scale 2", 135.5, 2, false},
        {"a real monitor", 92.6, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(platform::ui::IsStandInDensity(c.dpi, c.ratio), c.standIn);
    }
}

TEST(Screen, APhoneIsAPhoneHeldUprightOrTurned)
{
    // The shorter side decides, whichever way the screen is turned: 479 is still a phone, 480 is
    // not.
    struct Case {
        QSize room;
        bool phone;
    } cases[] = {
        {{360, 720}, true}, {{720, 360}, true}, {{479, 900}, true},
        {{480, 800}, false}, {{1024, 768}, false}, {{1920, 1080}, false},
    };
    for (const Case& c : cases) {
        platform::ui::OverrideAvailableScreenSize(c.room);
        EXPECT_EQ(platform::ui::IsPhoneSized(), c.phone) << c.room.width() << "x" << c.room.height();
    }
    platform::ui::OverrideAvailableScreenSize(std::nullopt);
}
