// Result codes and message box styles, numbered as the programs expect them.
#pragma once

namespace platform::ui {

enum : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDYES = 6,
    IDNO = 7,
};

enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_TYPEMASK = 0xF,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
};

// Size change kinds passed to CDialog::OnSize.
enum : unsigned {
    SIZE_RESTORED = 0,
    SIZE_MAXIMIZED = 2,
};

} // namespace platform::ui
