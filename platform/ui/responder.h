// The one seam for everything modal. Message boxes, file-open dialogs and
// the modal runs of our own dialogs all go through the current Responder.
// The default shows the real Qt dialogs; a test installs a
// ScriptedResponder that answers from a queue and records what was shown.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QDialog;
class QWidget;

namespace platform::ui {

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString text;
    QString caption;
    unsigned type = 0; // MB_ flags of ids.h
};

struct FileDialogRequest {
    QWidget* parent = nullptr;
    QString caption;
    QString filter;          // as the program wrote it: "Text Files (*.txt)|*.txt||"
    QStringList nameFilters; // the same for Qt: "Text Files (*.txt)"
    QString directory;       // empty: the current folder
};

class Responder {
public:
    virtual ~Responder() = default;
    // IDOK, IDCANCEL, IDYES or IDNO.
    virtual int ShowMessageBox(const MessageBoxRequest& request) = 0;
    // The chosen file's full path, or nullopt when the user cancelled.
    virtual std::optional<QString> ShowFileOpen(const FileDialogRequest& request) = 0;
    // Runs an initialised dialog modally; returns the code it ended with.
    virtual int RunModal(QDialog& dialog) = 0;
};

// The real dialogs.
class QtResponder : public Responder {
public:
    int ShowMessageBox(const MessageBoxRequest& request) override;
    std::optional<QString> ShowFileOpen(const FileDialogRequest& request) override;
    int RunModal(QDialog& dialog) override;
};

Responder& CurrentResponder();
// Installs a responder (not owned); nullptr restores the real dialogs.
// Returns the one it replaces.
Responder* SetResponder(Responder* responder);

} // namespace platform::ui
