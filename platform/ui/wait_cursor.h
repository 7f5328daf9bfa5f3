// The busy cursor for work done synchronously in a handler. Message boxes
// shown meanwhile get the ordinary cursor (see QtResponder).
#pragma once

#include <QApplication>

namespace platform::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace platform::ui
