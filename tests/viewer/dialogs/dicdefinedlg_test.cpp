// The dictionary definition dialog, driven as a user would: typing into the
// boxes, picking files through the scripted file dialog, pressing buttons.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "tests/viewer/dialogs/dialogs_fixture.h"
#include "viewer/dialogs/dicdefinedlg.h"
#include "tests/support/scripted_responder.h"
#include "platform/ui/screen.h"

using namespace platform::ui;

namespace {

constexpr int kName = IDC_DIC_NAME, kFile = IDC_DIC_FILE, kPick = IDC_DIC_FILE_BUTTON, kLabel = IDC_DIC_NAME_LABEL;

// The cast is not checked at run time, so a script step has to be queued for the dialog it was
// written for.
CDicDefineDlg& Dlg(QDialog& dialog)
{
    return static_cast<CDicDefineDlg&>(dialog);
}

// click() runs the connected handlers before it returns, including any message box or file dialog
// they open, so the next line of a script already sees the result. Qt ignores it on a disabled
// button.
void Click(CDialog& dlg, int id)
{
    dlg.Item<QPushButton>(id)->click();
}

QString Text(CDialog& dlg, int id)
{
    return dlg.Item<QLineEdit>(id)->text();
}

// setText replaces the whole text. It emits textChanged but not textEdited, which Qt keeps for
// real keystrokes.
void Type(CDialog& dlg, int id, const QString& text)
{
    dlg.Item<QLineEdit>(id)->setText(text);
}

} // namespace

// The script given to Drive runs while DoModal is waiting; the ChooseFile queued after it answers
// the file dialog that the pick button opens. So the answers have to be queued before DoModal and
// in the order in which the dialogs appear.
TEST(DicDefineDlg, PickDerivesFolderFilesAndNameAndOkReturnsThem)
{
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
            CDicDefineDlg& dlg = Dlg(d);
            EXPECT_EQ(Text(dlg, kLabel), Q("사전이름"));
            EXPECT_TRUE(dlg.Item<QLineEdit>(kLabel)->isReadOnly());
            EXPECT_EQ(Text(dlg, kName), QString());
            Click(dlg, kPick);
            EXPECT_EQ(Text(dlg, kName), Q("english"));
            EXPECT_EQ(Text(dlg, kFile), Q("/home/user/사전/english.sdd"));
            Click(dlg, IDOK);
        })
        .ChooseFile(Q("/home/user/사전/english.sdd"));
    CDicDefineDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    // The picked path is cut at its last slash into the folder /home/user/사전 and the data file
    // english.sdd. The index is the data file with .sdx in place of its extension, and the
    // proposed name is the data file without it.
    EXPECT_EQ(dlg.GetDicName(), U("english"));
    EXPECT_EQ(dlg.GetDicPath(), U("/home/user/사전"));
    EXPECT_EQ(dlg.GetDicData(), U("english.sdd"));
    EXPECT_EQ(dlg.GetDicIndex(), U("english.sdx"));
    // ASSERT, because the lines below index into the list: entry 0 is the definition dialog, entry
    // 1 the file dialog opened from it.
    ASSERT_EQ(user.Shown().size(), 2u);
    EXPECT_EQ(user.Shown()[0].caption, Q("사전정의"));
    EXPECT_EQ(user.Shown()[1].kind, ScriptedResponder::Kind::FileOpen);
    EXPECT_EQ(user.Shown()[1].filter, Q("센달로 Data Files (*.sdd)|*.sdd||"));
}

// What a pick makes of unusual paths.
TEST(DicDefineDlg, DerivationOfUnusualPaths)
{
    // One picked path with the four values the dialog has to derive from it.
    struct Case {
        const char* picked;
        const char* path;
        const char* data;
        const char* index;
        const char* name;
    };
    // Only the part after the last dot is exchanged, so en.v2.sdd gives the index en.v2.sdx and
    // the name en.v2. Without a dot, .sdx is appended and the data file stays as picked. A file in
    // the root folder gives an empty folder, not "/".
    const Case cases[] = {
        {"/dict/english", "/dict", "english", "english.sdx", "english"},           // no extension
        {"/dict/en.v2.sdd", "/dict", "en.v2.sdd", "en.v2.sdx", "en.v2"},          // only the last dot
        {"/english.sdd", "", "english.sdd", "english.sdx", "english"},            // root folder
        {"/my dict/국어 사전.sdd", "/my dict", "국어 사전.sdd", "국어 사전.sdx", "국어 사전"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picked);
        ScriptedResponder user;
        // Declared outside the script, so the values read while the dialog is open can be compared
        // after DoModal has returned.
        std::u16string path, data, index, name;
        user.Drive([&](QDialog& d) {
                CDicDefineDlg& dlg = Dlg(d);
                Click(dlg, kPick);
                // The getters report the members whatever the ending.
                path = dlg.GetDicPath();
                data = dlg.GetDicData();
                index = dlg.GetDicIndex();
                name = dlg.GetDicName();
                Click(dlg, IDCANCEL);
            })
            .ChooseFile(Q(c.picked));
        CDicDefineDlg dlg;
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
        EXPECT_EQ(path, U(c.path));
        EXPECT_EQ(data, U(c.data));
        EXPECT_EQ(index, U(c.index));
        EXPECT_EQ(name, U(c.name));
    }
}

// The pick leaves the folder empty, as the table above shows, and OK treats that like no file at
// all although the data file is known. The name was filled in by the pick, so the name check
// passes and the file message is the one shown.
TEST(DicDefineDlg, RootFolderDataFileIsRefusedWithTheFileMessage)
{
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
            CDicDefineDlg& dlg = Dlg(d);
            Click(dlg, kPick);
            Click(dlg, IDOK);
            // Click has returned, so the message box is already answered, and visibility tells
            // whether OK closed the dialog.
            EXPECT_TRUE(dlg.isVisible()) << "the dialog must stay open";
            Click(dlg, IDCANCEL);
        })
        .ChooseFile(Q("/english.sdd"))
        .AnswerMessageBox();
    CDicDefineDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    EXPECT_EQ(user.MessageTexts(), QStringList{Q("사전파일을 선택해 주시기 바랍니다.")});
}

// A press of OK stops at the first check that fails, so three presses give three messages and not
// more. The order of MessageTexts shows which check came first.
TEST(DicDefineDlg, OkChecksTheNameFirstThenTheFile)
{
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
            CDicDefineDlg& dlg = Dlg(d);
            Click(dlg, IDOK); // nothing entered: the name is asked for first
            Type(dlg, kName, Q("영한"));
            Click(dlg, IDOK); // a name, no file
            Type(dlg, kFile, Q("/typed/by/hand.sdd"));
            Click(dlg, IDOK); // the file box alone does not count
            EXPECT_TRUE(dlg.isVisible());
            Click(dlg, IDCANCEL);
        })
        .AnswerMessageBox()
        .AnswerMessageBox()
        .AnswerMessageBox();
    CDicDefineDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    EXPECT_EQ(user.MessageTexts(), (QStringList{Q("사전이름을 입력해 주시기 바랍니다."),
                                                Q("사전파일을 선택해 주시기 바랍니다."),
                                                Q("사전파일을 선택해 주시기 바랍니다.")}));
    // Typing into the file box sets neither member, so both are still empty after the three
    // refusals.
    EXPECT_EQ(dlg.GetDicPath(), u"");
    EXPECT_EQ(dlg.GetDicData(), u"");
}

// The pick proposes english as the name, so the script clears the box afterwards to get a valid
// file without a name. The name check still comes first.
TEST(DicDefineDlg, EmptyNameWithAPickedFileStillShowsTheNameMessage)
{
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
            CDicDefineDlg& dlg = Dlg(d);
            Click(dlg, kPick);
            Type(dlg, kName, QString());
            Click(dlg, IDOK);
            Click(dlg, IDCANCEL);
        })
        .ChooseFile(Q("/dict/english.sdd"))
        .AnswerMessageBox();
    CDicDefineDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(user.MessageTexts(), QStringList{Q("사전이름을 입력해 주시기 바랍니다.")});
}

// A pick fills the name only when the box is empty. So english outlives the pick of german.sdd,
// the typed 내 사전 outlives french.sdd, and only after the box is cleared does korean.sdd bring its
// own title.
TEST(DicDefineDlg, ASecondPickKeepsTheNameAndAClearedNameTakesTheNewTitle)
{
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
            CDicDefineDlg& dlg = Dlg(d);
            Click(dlg, kPick); // derives "english"
            Click(dlg, kPick); // keeps it
            EXPECT_EQ(Text(dlg, kName), Q("english"));
            Type(dlg, kName, Q("내 사전"));
            Click(dlg, kPick); // keeps the typed name
            EXPECT_EQ(Text(dlg, kName), Q("내 사전"));
            Type(dlg, kName, QString());
            Click(dlg, kPick); // a cleared name takes the new title
            EXPECT_EQ(Text(dlg, kName), Q("korean"));
            Click(dlg, IDOK);
        })
        .ChooseFile(Q("/a/english.sdd"))
        .ChooseFile(Q("/b/german.sdd"))
        .ChooseFile(Q("/c/french.sdd"))
        .ChooseFile(Q("/d/korean.sdd"));
    CDicDefineDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    EXPECT_EQ(dlg.GetDicName(), U("korean"));
    // Folder and index come from the fourth pick, /d/korean.sdd, with nothing left of the three
    // before it.
    EXPECT_EQ(dlg.GetDicPath(), U("/d"));
    EXPECT_EQ(dlg.GetDicIndex(), U("korean.sdx"));
}

TEST(DicDefineDlg, PresetValuesComeBackUnchangedAndACancelledPickChangesNothing)
{
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
            CDicDefineDlg& dlg = Dlg(d);
            EXPECT_EQ(Text(dlg, kName), Q("영한사전"));
            // The file box shows the folder and the data file joined by a slash.
            EXPECT_EQ(Text(dlg, kFile), Q("/media/card/Dict/english.sdd"));
            Click(dlg, kPick);
            // The box now differs from the preset, yet OK returns the preset folder and data file:
            // the box is a display, not the source of the result.
            Type(dlg, kFile, Q("/elsewhere/other.sdd"));
            Click(dlg, IDOK);
        })
        .CancelFile();
    CDicDefineDlg dlg;
    // The setters have to run before DoModal, because the script compares the boxes as soon as the
    // dialog is open.
    dlg.SetDicName(U("영한사전"));
    dlg.SetDicPath(U("/media/card/Dict"));
    // The name differs from the english.sdx that a pick would derive, so an index worked out again
    // from the data file would fail the check below.
    dlg.SetDicIndex(U("english-index.sdx"));
    dlg.SetDicData(U("english.sdd"));
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    EXPECT_EQ(dlg.GetDicName(), U("영한사전"));
    EXPECT_EQ(dlg.GetDicPath(), U("/media/card/Dict"));
    EXPECT_EQ(dlg.GetDicIndex(), U("english-index.sdx"));
    EXPECT_EQ(dlg.GetDicData(), U("english.sdd"));
}

// The label and the pick button keep their places, the two boxes stretch with the width, and OK
// and Cancel move with the right edge.
TEST(DicDefineDlg, LayoutFollowsTheWidth)
{
    CDicDefineDlg dlg;
    dlg.show();
    // The geometry before the first resize is the yardstick: the fixed parts have to match it at
    // each width, and the moving ones take their size and top from it.
    const QRect label = dlg.Item(kLabel)->geometry();
    const QRect pick = dlg.Item(kPick)->geometry();
    const QRect name = dlg.Item(kName)->geometry();
    const QRect ok = dlg.Item(IDOK)->geometry();
    // The widths shrink and then grow again, so positions that drift from one resize to the next
    // are caught.
    for (const int cx : {420, 260, 300}) {
        SCOPED_TRACE(cx);
        dlg.resize(cx, 150);
        // The box ends 5 pixels before the right edge. QRect::right() is the last pixel inside, x
        // + width - 1, so at a width of 420 it is 414, which is the cx - 6 of the lines below.
        EXPECT_EQ(dlg.Item(kName)->geometry(), QRect(name.x(), name.y(), cx - name.x() - 5, name.height()));
        EXPECT_EQ(dlg.Item(kFile)->geometry().right(), cx - 6);
        EXPECT_EQ(dlg.Item(IDCANCEL)->geometry().right(), cx - 6);
        // From the right: a margin of 5, one button width, a gap of 5, then OK itself, hence two
        // widths and 10 pixels.
        EXPECT_EQ(dlg.Item(IDOK)->geometry(), QRect(cx - 2 * ok.width() - 10, ok.y(), ok.width(), ok.height()));
        EXPECT_EQ(dlg.Item(kLabel)->geometry(), label);
        EXPECT_EQ(dlg.Item(kPick)->geometry(), pick);
    }
}

TEST(DicDefineDlg, OnANarrowScreenTheDialogFillsTheWidth)
{
    CDicDefineDlg probe;
    // The screen is made 40 pixels narrower than the dialog's template, so the dialog cannot open
    // at its own width.
    const int narrow = probe.TemplateSize().width() - 40;
    OverrideAvailableScreenSize(QSize(narrow, 640));
    ScriptedResponder user;
    user.Drive([&](QDialog& d) {
        CDicDefineDlg& dlg = Dlg(d);
        // Its frame, border included, fills the screen's width.
        EXPECT_EQ(dlg.frameGeometry().width(), narrow);
        // The frame is wider than the inside when there is a border, so the controls are measured
        // against dlg.width() and not against narrow.
        EXPECT_EQ(dlg.Item(kName)->geometry().right(), dlg.width() - 6);
        EXPECT_EQ(dlg.Item(IDCANCEL)->geometry().right(), dlg.width() - 6);
        EXPECT_GE(dlg.Item(kName)->width(), 40);
        SaveShot(dlg, "dicdefine-narrow.png");
        Click(dlg, IDCANCEL);
    });
    CDicDefineDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The override would otherwise stay in force for the tests that follow. DoModal is checked
    // with EXPECT, as a failed ASSERT would return before this line.
    OverrideAvailableScreenSize(std::nullopt);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

// What the settings file could not give back as it is would scramble it or
// come back as another name or file at the next start.
TEST(DicDefineDlg, WhatTheSettingsFileCannotKeepIsRefusedAndTheDialogStaysOpen)
{
    // The typed name is a QString and not a C string, because one row holds a NUL, which would end
    // a C string early.
    struct Case {
        const char* name;
        QString typed;
        const char* picked;
        const char* message; // nullptr: accepted
        const char* kept;    // the name OK returns
    };
    const char* const nameMessage = "사전이름에는 줄바꿈 문자나 NUL 문자를 넣을 수 없습니다.";
    const char* const fileMessage =
        "사전파일의 경로에 줄바꿈 문자나 NUL 문자가 있거나 경로가 공백으로 끝나서 설정 파일에 저장할 수 없습니다.";
    // Written out as it is, the first row would put a [COMMON] section with DIC_COUNT=0 into the
    // file. A blank at the end of a folder or file is refused, not dropped, since dropping it
    // would name another path. In a name the blanks at the end are dropped and those in front
    // stay; a name of blanks alone, the wide U+3000 included, counts as empty.
    const Case cases[] = {
        {"keys in the name", Q("a\n[COMMON]\nDIC_COUNT=0"), "/dict/e.sdd", nameMessage, nullptr},
        {"CR in the name", Q("a\rb"), "/dict/e.sdd", nameMessage, nullptr},
        {"NUL in the name", Q("a") + QChar(0) + Q("b"), "/dict/e.sdd", nameMessage, nullptr},
        {"line break in the folder", Q("영한"), "/line\nbreak/e.sdd", fileMessage, nullptr},
        {"folder ending in a blank", Q("영한"), "/blank /e.sdd", fileMessage, nullptr},
        {"data file ending in a blank", Q("영한"), "/dict/e.sdd ", fileMessage, nullptr},
        {"only blanks", Q(" \u3000 "), "/dict/e.sdd", "사전이름을 입력해 주시기 바랍니다.", nullptr},
        {"blanks at the end dropped", Q(" 영한 \t"), "/dict/e.sdd", nullptr, " 영한"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder user;
        bool open = false;
        user.Drive([&](QDialog& d) {
                CDicDefineDlg& dlg = Dlg(d);
                // The pick comes first, so the typed text replaces the name it proposes.
                Click(dlg, kPick);
                Type(dlg, kName, c.typed);
                Click(dlg, IDOK);
                open = dlg.isVisible();
                // An accepted row has closed the dialog already, so Cancel is pressed only after a
                // refusal.
                if (open)
                    Click(dlg, IDCANCEL);
            })
            .ChooseFile(Q(c.picked));
        // Only a refused row shows a message box, so only then is an answer queued.
        if (c.message)
            user.AnswerMessageBox();
        CDicDefineDlg dlg;
        EXPECT_EQ(dlg.DoModal(), c.message ? IDCANCEL : IDOK);
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
        // Checked in both directions: a message has to leave the dialog open, and no message has
        // to mean it closed.
        EXPECT_EQ(open, c.message != nullptr);
        EXPECT_EQ(user.MessageTexts(), c.message ? QStringList{Q(c.message)} : QStringList{});
        if (c.kept) {
            EXPECT_EQ(dlg.GetDicName(), U(c.kept));
        }
    }
}
