// The room the programs' windows may take: the available geometry of the
// screen, which a test (or a phone port) can replace.
#pragma once

#include <QSize>
#include <optional>

class QWidget;

namespace platform::ui {

// Available size of the screen the widget is on (or the primary screen).
QSize AvailableScreenSize(const QWidget* widget = nullptr);

// Replaces the answer of AvailableScreenSize; nullopt restores it.
void OverrideAvailableScreenSize(std::optional<QSize> size);

// The size a window of the wanted size opens at: the wanted size, but no
// wider and no taller than the available screen.
QSize FitToScreen(QSize wanted, const QWidget* widget = nullptr);

} // namespace platform::ui
