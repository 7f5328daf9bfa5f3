// Message boxes and the file-open dialog through the scripted responder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/ui/application.h"
#include "platform/ui/dialog.h"
#include "platform/ui/wait_cursor.h"
#include "platform/ui/prompts.h"
#include "platform/ui/responder.h"
#include "tests/support/scripted_responder.h"

using namespace platform::ui;

namespace {

// Gives a failed check on Problems() readable text to print.
std::string Joined(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

TEST(NameFiltersFromFilter, ConvertsThePairsOfTheProgramsFilterStrings)
{
    // A filter string alternates description and pattern, separated by bars. "Index|*.sdx;*.SDX|"
    // becomes one entry whose semicolon turns into a space, and the pattern *.* becomes a plain *,
    // which in Qt also matches names without a dot. An empty string gives an empty list.
    const struct {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", {"Text Files (*.txt)", "All Files (*)"}},
        {"Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||", {"Sendalo Files (*.sdd)", "All Files (*)"}},
        // Several patterns; a description without its own parentheses.
        {"Index|*.sdx;*.SDX|", {"Index (*.sdx *.SDX)"}},
        // The real pattern wins over what the description claims.
        {"Texts (*.doc)|*.txt||", {"Texts (*.txt)"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameFiltersFromFilter(QString::fromUtf8(c.filter)), c.expected) << c.filter;
}

TEST(Prompts, ApplicationMessageBoxHasTheProgramTitleAsCaption)
{
    // The title must be set before the box is raised, since AfxMessageBox takes no caption and
    // falls back on it.
    SetAppTitle(QStringLiteral("sendaki"));
    ScriptedResponder user;
    user.AnswerMessageBox();
    EXPECT_EQ(AfxMessageBox(QString::fromUtf8("변환할 파일을 선택하지 않았습니다.")), IDOK);
    ASSERT_EQ(user.Shown().size(), 1u);
    EXPECT_EQ(user.Shown()[0].kind, ScriptedResponder::Kind::MessageBox);
    EXPECT_EQ(user.Shown()[0].text, QString::fromUtf8("변환할 파일을 선택하지 않았습니다."));
    EXPECT_EQ(user.Shown()[0].caption, QStringLiteral("sendaki"));
    EXPECT_EQ(user.Shown()[0].type, MB_OK);
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(Prompts, YesNoQuestionReturnsTheScriptedAnswers)
{
    ScriptedResponder user;
    // Answers are used up in the order they were queued: the first box gets IDYES, the second
    // IDNO.
    user.AnswerMessageBox(IDYES).AnswerMessageBox(IDNO);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("a?"), QStringLiteral("cap"), MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("b?"), QStringLiteral("cap"), MB_YESNO | MB_ICONQUESTION), IDNO);
    ASSERT_EQ(user.Shown().size(), 2u);
    EXPECT_EQ(user.Shown()[1].caption, QStringLiteral("cap"));
    EXPECT_EQ(user.Shown()[1].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(user.MessageTexts(), (QStringList{"a?", "b?"}));
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(Prompts, FileDialogRecordsItsFilterAndGivesPathNameAndTitle)
{
    ScriptedResponder user;
    // Queues one answer for each DoModal below. The path is only handed over as the user's choice,
    // so no such file has to exist.
    user.ChooseFile(QString::fromUtf8("/home/u/사전/words.dic.txt")).CancelFile();

    FileOpenDialog chosen(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));
    ASSERT_EQ(chosen.DoModal(), IDOK);
    EXPECT_EQ(chosen.GetPathName(), QString::fromUtf8("/home/u/사전/words.dic.txt"));
    EXPECT_EQ(chosen.GetFileName(), QStringLiteral("words.dic.txt"));
    // Only the last extension is dropped: "words.dic.txt" keeps its ".dic".
    EXPECT_EQ(chosen.GetFileTitle(), QStringLiteral("words.dic"));

    FileOpenDialog cancelled(QStringLiteral("Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||"));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetPathName().isEmpty());

    ASSERT_EQ(user.Shown().size(), 2u);
    EXPECT_EQ(user.Shown()[0].kind, ScriptedResponder::Kind::FileOpen);
    // The responder records both the program's original filter string and the list converted for
    // Qt, so a test can check either one.
    EXPECT_EQ(user.Shown()[0].filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));
    EXPECT_EQ(user.Shown()[0].nameFilters, (QStringList{"Text Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(user.Shown()[1].filter, QStringLiteral("Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||"));
    EXPECT_EQ(user.Shown()[1].result, IDCANCEL);
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(ScriptedResponder, ReportsWhatDidNotGoByTheScript)
{
    {
        // Each responder sits in its own block, because it is the current one for as long as it
        // lives. The problems are counted here, where other tests demand that there be none.
        ScriptedResponder user;
        // Nothing scripted: the box still gets its least harmful answer.
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("q"), QStringLiteral("c"), MB_YESNO), IDNO);
        EXPECT_EQ(user.Problems().size(), 1);
    }
    {
        ScriptedResponder user;
        user.ChooseFile(QStringLiteral("/x.txt"));
        AfxMessageBox(QStringLiteral("unexpected"));
        // The wrong kind is a problem, and the file answer stays unused.
        EXPECT_EQ(user.Problems().size(), 2) << Joined(user.Problems());
    }
}

TEST(ScriptedResponder, RestoresThePreviousResponderWhenItGoes)
{
    ScriptedResponder outer;
    outer.AnswerMessageBox();
    {
        // Constructing a responder makes it current and destroying it brings back the one before,
        // so they must be nested like scopes. The outer one keeps its queued answer meanwhile and
        // uses it for the last box.
        ScriptedResponder inner;
        EXPECT_EQ(&CurrentResponder(), &inner);
    }
    EXPECT_EQ(&CurrentResponder(), &outer);
    AfxMessageBox(QStringLiteral("to the outer one"));
    EXPECT_EQ(outer.MessageTexts(), QStringList{"to the outer one"});
}

} // namespace

// The real dialogs, answered by a timer from inside their modal loop.
namespace {

// A modal call blocks its caller, so the answer has to be arranged before it. A timer checks every
// 10 ms, from inside the modal loop, whether the active modal widget is a Dialog, and then runs
// the answer once. Whatever the answer captures by reference must live until the modal call
// returns.
template <typename Dialog>
void AnswerWhenShown(std::function<void(Dialog&)> answer)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    // Both captures are copies, because this function has returned long before the timer first
    // fires.
    QObject::connect(timer, &QTimer::timeout, [timer, answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            // Stopped before the answer runs, so that an answer which processes events cannot be
            // started a second time. Deletion is deferred because the timer is still emitting its
            // own signal.
            timer->stop();
            timer->deleteLater();
            answer(*dialog);
        }
    });
    timer->start();
}

// The text must match exactly, with the & that marks the access key. Returns null when no button
// has it, which the caller checks before clicking.
QPushButton* ButtonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons())
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    return nullptr;
}

TEST(QtResponder, MessageBoxesHaveKoreanButtonsAndGiveTheirCodes)
{
    // These tests need the real responder to be current, so no ScriptedResponder may still be
    // alive when they run.
    ASSERT_NE(dynamic_cast<QtResponder*>(&CurrentResponder()), nullptr);
    const struct {
        unsigned type;
        const char* press;
        int expected;
    } cases[] = {
        {MB_YESNO | MB_ICONQUESTION, "예(&Y)", IDYES},
        {MB_YESNO | MB_ICONQUESTION, "아니요(&N)", IDNO},
        {MB_OK, "확인", IDOK},
    };
    for (const auto& c : cases) {
        QString caption, text;
        // The caption and text are copied out while the box is open and compared only after
        // MessageBox has returned.
        AnswerWhenShown<QMessageBox>([&](QMessageBox& box) {
            caption = box.windowTitle();
            text = box.text();
            QPushButton* button = ButtonWithText(box, QString::fromUtf8(c.press));
            ASSERT_NE(button, nullptr) << c.press;
            button->click();
        });
        EXPECT_EQ(MessageBox(nullptr, QStringLiteral("text"), QStringLiteral("caption"), c.type), c.expected);
        EXPECT_EQ(caption, QStringLiteral("caption"));
        EXPECT_EQ(text, QStringLiteral("text"));
    }
}

TEST(QtResponder, FileDialogTakesATypedNameThatDoesNotExist)
{
    const QString missing = QDir::temp().filePath(QStringLiteral("senda-no-such-file.txt"));
    // The test proves something only if the file is really absent, so this is checked first.
    ASSERT_FALSE(QFileInfo::exists(missing));
    QStringList filters;
    AnswerWhenShown<QFileDialog>([&](QFileDialog& dialog) {
        filters = dialog.nameFilters();
        dialog.selectFile(missing);
        // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual, so QFileDialog's version still runs and decides whether the missing file is
        // acceptable.
        static_cast<QDialog&>(dialog).accept(); // the file dialog's own accept, as its Open button
    });
    FileOpenDialog open(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));
    ASSERT_EQ(open.DoModal(), IDOK);
    EXPECT_EQ(open.GetPathName(), missing);
    EXPECT_EQ(filters, (QStringList{"Text Files (*.txt)", "All Files (*)"}));

    AnswerWhenShown<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    // The same object is run a second time, so a result left from the first run must not leak into
    // this one.
    EXPECT_EQ(open.DoModal(), IDCANCEL);
}

TEST(QtResponder, APromptDuringBusyWorkHasTheOrdinaryCursor)
{
    WaitCursor busy;
    // Starts as the wrong shape on purpose: if the answer never ran, the check for the arrow would
    // fail.
    Qt::CursorShape during = Qt::WaitCursor;
    AnswerWhenShown<QMessageBox>([&](QMessageBox& box) {
        // overrideCursor() is null when no override is set, so this line relies on the prompt
        // putting its arrow on top of the wait cursor and not removing that one.
        during = QApplication::overrideCursor()->shape();
        box.buttons().value(0)->click();
    });
    AfxMessageBox(QStringLiteral("busy"));
    EXPECT_EQ(during, Qt::ArrowCursor);
    // Once the box has closed, the wait cursor must be back, as the busy work is still going on.
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
}

TEST(QtResponder, RunsOurDialogsWithExec)
{
    // The template below has no Cancel button, so the second case shows that Escape gives IDCANCEL
    // without one.
    const struct {
        std::function<void(CDialog&)> answer;
        int expected;
    } cases[] = {
        {[](CDialog& dlg) { dlg.Item<QPushButton>(IDOK)->click(); }, IDOK},
        {[](CDialog& dlg) { QTest::keyClick(&dlg, Qt::Key_Escape); }, IDCANCEL},
    };
    for (const auto& c : cases) {
        CDialog dlg({QStringLiteral("t"), QString::fromUtf8("굴림"), 9, {100, 40},
                     {{IDOK, ControlKind::DefPushButton, QString::fromUtf8("확인"), {5, 20, 40, 14}}}});
        // Becomes true only if the answer ran and the dialog was on screen at that moment.
        bool shown = false;
        AnswerWhenShown<CDialog>([&](CDialog& d) {
            shown = d.isVisible();
            c.answer(d);
        });
        EXPECT_EQ(dlg.DoModal(), c.expected);
        EXPECT_TRUE(shown);
    }
}

} // namespace
