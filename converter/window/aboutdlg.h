// The about box, dialog 100.
#pragma once

#include "platform/ui/dialog.h"

// About box with a fixed layout, which Template() describes and the constructor hands to the base
// class.
class CAboutDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    static platform::ui::DialogTemplate Template();

protected:
    bool OnInitDialog() override;
};
