// Message boxes and the file-open dialog through the scripted responder.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/application.h"
#include "ui/prompts.h"
#include "ui/scripted_responder.h"

using namespace platform::ui;

namespace {

std::string Joined(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

TEST(NameFiltersFromFilter, ConvertsThePairsOfTheProgramsFilterStrings)
{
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
    user.ChooseFile(QString::fromUtf8("/home/u/사전/words.dic.txt")).CancelFile();

    FileOpenDialog chosen(QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));
    ASSERT_EQ(chosen.DoModal(), IDOK);
    EXPECT_EQ(chosen.GetPathName(), QString::fromUtf8("/home/u/사전/words.dic.txt"));
    EXPECT_EQ(chosen.GetFileName(), QStringLiteral("words.dic.txt"));
    EXPECT_EQ(chosen.GetFileTitle(), QStringLiteral("words.dic"));

    FileOpenDialog cancelled(QStringLiteral("Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||"));
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    EXPECT_TRUE(cancelled.GetPathName().isEmpty());

    ASSERT_EQ(user.Shown().size(), 2u);
    EXPECT_EQ(user.Shown()[0].kind, ScriptedResponder::Kind::FileOpen);
    EXPECT_EQ(user.Shown()[0].filter, QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"));
    EXPECT_EQ(user.Shown()[0].nameFilters, (QStringList{"Text Files (*.txt)", "All Files (*)"}));
    EXPECT_EQ(user.Shown()[1].filter, QStringLiteral("Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||"));
    EXPECT_EQ(user.Shown()[1].result, IDCANCEL);
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(ScriptedResponder, ReportsWhatDidNotGoByTheScript)
{
    {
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
        ScriptedResponder inner;
        EXPECT_EQ(&CurrentResponder(), &inner);
    }
    EXPECT_EQ(&CurrentResponder(), &outer);
    AfxMessageBox(QStringLiteral("to the outer one"));
    EXPECT_EQ(outer.MessageTexts(), QStringList{"to the outer one"});
}

} // namespace
