// Resource and command numbers of the viewer. The command numbers are kept
// as the data of the menu and command-bar actions, so that code finds an
// item by its command. The dictionary menu's items carry their registry
// number instead (CSendaloView::DictionaryNumberOf).
#pragma once

#include "platform/ui/commands.h"

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int ID_GO_BACK = 32771;
inline constexpr int ID_GO_FORWARD = 32772;
inline constexpr int ID_WORD_SEARCH = 32773;
inline constexpr int ID_PREV_ENTRY = 32774;
inline constexpr int ID_NEXT_ENTRY = 32775;
inline constexpr int ID_DIC_MANAGE = 32779;
inline constexpr int ID_DIC_NONE = 32780;
inline constexpr int ID_FONT_SETTING = 32781;

// The class library's standard commands, shared with the converter.
using platform::ui::ID_APP_ABOUT;
using platform::ui::ID_APP_EXIT;
using platform::ui::ID_FILE_NEW;
using platform::ui::ID_FILE_OPEN;
