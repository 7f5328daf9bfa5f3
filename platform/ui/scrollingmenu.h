// A menu that scrolls when it is taller than the screen, in place of Qt's
// default of more columns, which on a phone's narrow screen run off its side.
#pragma once

class QMenu;

namespace platform::ui {

// Arrows at the menu's ends scroll it while the pointer rests on one or a
// finger holds it (a finger's size on a touch screen), as do the wheel and
// the arrow keys; a menu that fits shows as before.
void MakeMenuScroll(QMenu* menu);

} // namespace platform::ui
