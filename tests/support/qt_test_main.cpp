// Test main for widget tests: one QApplication on the offscreen platform.
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "platform/ui/keypad.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef SENDA_TEST_OUT_DEFAULT
    if (qEnvironmentVariableIsEmpty("SENDA_TEST_OUT"))
        qputenv("SENDA_TEST_OUT", SENDA_TEST_OUT_DEFAULT);
    QDir().mkpath(qEnvironmentVariable("SENDA_TEST_OUT"));
#endif
    QApplication app(argc, argv);
    // A test that makes a touch screen does not get the keypad by itself
    // unless it asks for it.
    platform::ui::OverrideOwnKeypadWanted(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
