// A responder for tests: answers come from one queue in the order the user
// would give them, and everything shown is recorded. It installs itself
// while it lives.
//
//   ScriptedResponder user;
//   user.ChooseFile("/tmp/words.txt").AnswerMessageBox();
//   view.OnSelectTextFile();
//   EXPECT_EQ(user.Shown()[0].filter, "Text Files (*.txt)|*.txt||");
//   EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
//
// A modal run of our own dialog shows it (offscreen), hands it to the
// driver, which sets fields, clicks buttons or calls handlers and so ends it,
// and returns the code the dialog ended with.
#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <vector>

#include "platform/ui/responder.h"

namespace platform::ui {

class ScriptedResponder : public Responder {
public:
    enum class Kind { MessageBox, FileOpen, Modal };

    struct Record {
        Kind kind;
        QString text;            // message box text; for a file dialog the path answered
        QString caption;         // message box caption, file dialog or dialog title
        unsigned type = 0;       // message box MB_ flags
        QString filter;          // file dialog filter as the program gave it
        QStringList nameFilters; // the same as passed to Qt
        QString className;       // the dialog's class for a modal run
        int result = 0;          // what the responder answered
    };

    using Driver = std::function<void(QDialog&)>;

    ScriptedResponder();
    ~ScriptedResponder() override;
    ScriptedResponder(const ScriptedResponder&) = delete;
    ScriptedResponder& operator=(const ScriptedResponder&) = delete;

    ScriptedResponder& AnswerMessageBox(int result = 1 /* IDOK */);
    ScriptedResponder& ChooseFile(const QString& path);
    ScriptedResponder& CancelFile();
    ScriptedResponder& Drive(Driver driver);

    const std::vector<Record>& Shown() const { return m_shown; }
    // Texts of the message boxes shown, in order.
    QStringList MessageTexts() const;
    // What did not go by the script: a prompt without a queued answer, an
    // answer of the wrong kind, a dialog the driver left open, answers never
    // used. Empty when the run went as scripted.
    QStringList Problems() const;
    void Clear();

    int ShowMessageBox(const MessageBoxRequest& request) override;
    std::optional<QString> ShowFileOpen(const FileDialogRequest& request) override;
    int RunModal(QDialog& dialog) override;

private:
    struct Answer {
        Kind kind;
        int result = 0;
        std::optional<QString> path;
        Driver driver;
    };
    bool Take(Kind kind, Answer& answer, const QString& what);

    Responder* m_previous = nullptr;
    std::deque<Answer> m_queue;
    std::vector<Record> m_shown;
    QStringList m_problems;
};

} // namespace platform::ui
