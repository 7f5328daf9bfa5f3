/*
 * Plays the user for the program's prompts. Tests queue answers through the chained calls, and
 * each of the three overrides asks Take for the front one, then records what was shown and what it
 * answered. A prompt that finds no answer of its kind is noted in m_problems and still gets a
 * cancelling or least harmful reply, so the run goes on. Problems adds whatever is left in the
 * queue, so it gives the final verdict only once the run is over.
 */
#include "tests/support/scripted_responder.h"

#include "platform/ui/ids.h"

namespace platform::ui {

namespace {
const char* NameOf(ScriptedResponder::Kind kind)
{
    switch (kind) {
    case ScriptedResponder::Kind::MessageBox: return "message box";
    case ScriptedResponder::Kind::FileOpen: return "file dialog";
    case ScriptedResponder::Kind::Modal: return "modal dialog";
    }
    return "?";
}
} // namespace

ScriptedResponder::ScriptedResponder()
{
    // The responder replaced here is put back by the destructor, so nested ones must end in
    // reverse order of creation.
    m_previous = SetResponder(this);
}

ScriptedResponder::~ScriptedResponder()
{
    SetResponder(m_previous);
}

ScriptedResponder& ScriptedResponder::AnswerMessageBox(int result)
{
    m_queue.push_back({Kind::MessageBox, result, std::nullopt, {}});
    return *this;
}

ScriptedResponder& ScriptedResponder::ChooseFile(const QString& path)
{
    m_queue.push_back({Kind::FileOpen, IDOK, path, {}});
    return *this;
}

ScriptedResponder& ScriptedResponder::CancelFile()
{
    m_queue.push_back({Kind::FileOpen, IDCANCEL, std::nullopt, {}});
    return *this;
}

ScriptedResponder& ScriptedResponder::Drive(Driver driver)
{
    m_queue.push_back({Kind::Modal, 0, std::nullopt, std::move(driver)});
    return *this;
}

QStringList ScriptedResponder::MessageTexts() const
{
    QStringList texts;
    for (const Record& record : m_shown)
        if (record.kind == Kind::MessageBox)
            texts << record.text;
    return texts;
}

QStringList ScriptedResponder::Problems() const
{
    QStringList problems = m_problems;
    for (const Answer& answer : m_queue)
        problems << QStringLiteral("unused answer for a %1").arg(QString::fromLatin1(NameOf(answer.kind)));
    return problems;
}

void ScriptedResponder::Clear()
{
    m_queue.clear();
    m_shown.clear();
    m_problems.clear();
}

bool ScriptedResponder::Take(Kind kind, Answer& answer, const QString& what)
{
    if (m_queue.empty()) {
        m_problems << QStringLiteral("%1 without an answer: %2").arg(QString::fromLatin1(NameOf(kind)), what);
        return false;
    }
    // An answer of another kind stays at the front. With a file answer queued, a message box gets
    // its fallback result, and a later file dialog still receives its path.
    if (m_queue.front().kind != kind) {
        m_problems << QStringLiteral("%1 shown where a %2 was scripted: %3")
                          .arg(QString::fromLatin1(NameOf(kind)),
                               QString::fromLatin1(NameOf(m_queue.front().kind)), what);
        return false;
    }
    answer = std::move(m_queue.front());
    m_queue.pop_front();
    return true;
}

int ScriptedResponder::ShowMessageBox(const MessageBoxRequest& request)
{
    Answer answer;
    int result = 0;
    if (Take(Kind::MessageBox, answer, request.text)) {
        result = answer.result;
    } else {
        // The answer that does the least: the only button, No, or Cancel.
        switch (request.type & MB_TYPEMASK) {
        case MB_YESNO: result = IDNO; break;
        case MB_OKCANCEL:
        case MB_YESNOCANCEL: result = IDCANCEL; break;
        default: result = IDOK; break;
        }
    }
    m_shown.push_back({Kind::MessageBox, request.text, request.caption, request.type, {}, {}, {}, result});
    return result;
}

std::optional<QString> ScriptedResponder::ShowFileOpen(const FileDialogRequest& request)
{
    Answer answer;
    std::optional<QString> path;
    // An unscripted dialog returns nullopt just as CancelFile makes it do; only the problem list
    // tells the two apart.
    if (Take(Kind::FileOpen, answer, request.filter))
        path = answer.path;
    m_shown.push_back({Kind::FileOpen, path.value_or(QString()), request.caption, 0, request.filter,
                       request.nameFilters, {}, path ? IDOK : IDCANCEL});
    return path;
}

int ScriptedResponder::RunModal(QDialog& dialog)
{
    const QString className = QString::fromLatin1(dialog.metaObject()->className());
    // Recorded before the driver runs, so that prompts raised from inside the dialog follow it in
    // m_shown. Those pushes may move the vector's storage, hence an index and not a reference.
    const std::size_t at = m_shown.size();
    m_shown.push_back({Kind::Modal, {}, dialog.windowTitle(), 0, {}, {}, className, IDCANCEL});
    Answer answer;
    if (!Take(Kind::Modal, answer, className))
        return IDCANCEL;
    // Shown like a real modal run, so that show and resize events arrive.
    dialog.setResult(0);
    dialog.show();
    answer.driver(dialog);
    int result = dialog.result();
    // show() does not block, and accept, reject or done hide the dialog. One still visible was
    // never ended by its driver, so its result is not used.
    if (dialog.isVisible()) {
        m_problems << QStringLiteral("the driver left %1 open").arg(className);
        dialog.hide();
        result = IDCANCEL;
    }
    m_shown[at].result = result;
    return result;
}

} // namespace platform::ui
