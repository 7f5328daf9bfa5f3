// Text bound for a terminal: the controls of a hostile entry (ESC, CSI,
// OSC, BEL...) would retitle the window, set the clipboard or move the
// cursor, so they are shown rather than sent.
#pragma once

#include <string>
#include <string_view>

// utf8 with every C0 control but tab and line feed, DEL, every C1 control
// (U+0080..U+009F) and every byte that is no part of valid UTF-8 written as
// \xHH, HH the control's code (or the byte) in two lower-case hex digits:
// ESC is \x1b, CSI (U+009B) is \x9b.
std::string EscapeControls(std::string_view utf8);
