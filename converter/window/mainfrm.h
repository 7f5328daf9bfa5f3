// The converter's main window: menu 128, the status bar, the form view;
// neither resizable nor maximizable.
#pragma once

#include "platform/ui/frame.h"

class CMainFrame : public platform::ui::FrameWindow {
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);

    // Menu, accelerators and the status bar of four panes. False when the
    // status bar cannot be made: then the window is not created.
    bool OnCreate();
};
