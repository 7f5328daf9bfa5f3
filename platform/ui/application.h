// Program start-up: one QApplication carrying the program's title, which is
// also the caption of the application's message boxes.
#pragma once

#include <QString>
#include <memory>

class QApplication;

namespace platform::ui {

// Creates the program's QApplication, named after title, and installs the
// font substitutes. Call once, before any widget.
std::unique_ptr<QApplication> StartApplication(int& argc, char** argv, const QString& title);

// The program's title: the caption of AfxMessageBox.
void SetAppTitle(const QString& title);
QString AppTitle();

// The dialog fonts of the programs' templates ("굴림") are rarely installed
// here; map them to the Korean faces a Linux desktop has, so that Qt's font
// matching lands on a face with Hangul and similar metrics.
void InstallFontSubstitutes();

} // namespace platform::ui
