// The converter window as its user sees it: offscreen, real widgets, the
// user's answers scripted.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>

#include "converter/window/aboutdlg.h"
#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "converter/window/mainfrm.h"
#include "platform/path.h"
#include "converter/window/resource.h"
#include "converter/window/sendaki.h"
#include "converter/window/sendakidoc.h"
#include "converter/window/sendakiview.h"
#include "tests/support/tempdir.h"
#include "platform/ui/commands.h"
#include "tests/support/scripted_responder.h"

using namespace platform::ui;

namespace {

// The expected Korean texts are UTF-8 literals. They go through here so that they compare as
// QStrings with what the widgets return.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Three entries; the third headword is 15 Hangul syllables, 30 bytes and
// its LF: listed, as line 7.
const char* const SAMPLE = "나무\n tree\n\n가방\n bag\n\n다리다리다리다리다리다리다리다\n bridge\n";

// Each test gets a fresh application, folder and script. Tests queue the user's answers in user,
// press a button or key, then read the widgets and the files in dir.
class SendakiWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so the tests may use frame and view
        // without checking them for null.
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        view = app.GetView();
        // Qt matches window shortcuts and gives keyboard focus in the active window, and the
        // Ctrl+N, Ctrl+O and Ctrl+P presses of a later test go to this frame.
        QApplication::setActiveWindow(frame);
    }

    QLineEdit* Edit(int id) const { return view->Item<QLineEdit>(id); }
    QString Text(int id) const { return Edit(id)->text(); }
    // The first column of the list from top to bottom. Line numbers are held as text, so tests
    // compare with "7" and not with 7.
    QStringList ListRows() const
    {
        QStringList rows;
        for (int i = 0; i < view->m_listLongWords->topLevelItemCount(); ++i)
            rows << view->m_listLongWords->topLevelItem(i)->text(0);
        return rows;
    }
    // click() runs the button's handler before it returns. The answers to any dialog must
    // therefore be queued in user beforehand, and the results can be read on the next line.
    void Click(int id) const { view->Item<QPushButton>(id)->click(); }
    // Fails with the responder's own problem texts, joined into one line. Tests call it after
    // their last scripted step, or at the end of each case, before Clear() starts the next script.
    void ExpectScriptKept() const
    {
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join(" | ").toStdString();
    }
    // A finished conversion, so that the fields and list are not empty.
    void ConvertSample()
    {
        // The code page matters: a Hangul syllable takes two bytes in CP949 but three in UTF-8,
        // and both the 30-byte headword and the index offsets expected below are counted in CP949.
        const std::string source = dir.Write("sample.txt", Cp949(SAMPLE));
        // Queued before the click that opens the dialog. This is also the first entry in
        // user.Shown(), so in a test that starts with ConvertSample() the next dialog is entry 1.
        user.ChooseFile(QString::fromStdString(source));
        Click(IDC_BUTTON_SELECT_TEXT);
        Click(IDC_BUTTON_CONVERT);
    }
    // Renders the widget through grab(), which needs no visible screen. The picture goes to the
    // folder in SENDA_TEST_OUT, or to the current directory when that is not set; the folder is
    // made if needed.
    void SaveScreenshot(QWidget& widget, const char* name) const
    {
        const QString folder = qEnvironmentVariable("SENDA_TEST_OUT", QDir::currentPath());
        QDir().mkpath(folder);
        EXPECT_TRUE(widget.grab().save(folder + QLatin1Char('/') + QLatin1String(name)));
    }

    // Members are destroyed in reverse order, so app goes first, while the responder and the
    // folder still exist. Keep user and dir declared ahead of app.
    ScriptedResponder user;
    TempDir dir;
    CSendakiApp app;
    // Borrowed from app in SetUp(); the fixture does not delete them.
    CMainFrame* frame = nullptr;
    CSendakiView* view = nullptr;
};

TEST_F(SendakiWindow, StartsWithEmptyFieldsTheChooseTextAndAnEmptyList)
{
    EXPECT_EQ(frame->windowTitle(), U("센달키 - sendaki"));
    for (int id : {IDC_EDIT_TEXT_PATH, IDC_EDIT_INDEX_PATH, IDC_EDIT_DATA_PATH, IDC_EDIT_REVERSE_PATH}) {
        EXPECT_TRUE(Text(id).isEmpty()) << id;
        EXPECT_TRUE(Edit(id)->isReadOnly()) << id;
    }
    EXPECT_TRUE(Edit(IDC_EDIT_STATUS)->isReadOnly());
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("변환대상 파일을 선택해 주시기 바랍니다."));
    QTreeWidget* list = view->m_listLongWords;
    EXPECT_EQ(list->topLevelItemCount(), 0);
    ASSERT_EQ(list->columnCount(), 1);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Line No."));
    // The single column fills the list but for two pixels.
    EXPECT_EQ(list->columnWidth(0), list->viewport()->width() - 2);
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_FALSE(list->header()->sectionsClickable());
    ExpectScriptKept();
}

TEST_F(SendakiWindow, FormControlsStandWhereTheTemplatePutsThem)
{
    const DialogUnits& du = view->Units();
    const DialogTemplate form = CSendakiView::FormTemplate();
    // Every control of the template at its place, with its text.
    ASSERT_EQ(view->Controls().InOrder().size(), form.controls.size());
    // The widgets and the template's entries are paired by index, which the size check just above
    // makes valid for every i.
    for (std::size_t i = 0; i < form.controls.size(); ++i) {
        QWidget* widget = view->Controls().InOrder()[i];
        // The template gives its rectangles in dialog units, so the expected pixels depend on the
        // font and are computed through the view's own units instead of being written here.
        EXPECT_EQ(widget->geometry(), du.ToPixels(form.controls[i].rect)) << i;
        EXPECT_TRUE(widget->isVisible()) << i;
    }
    // Geometry is relative to the parent widget, so these positions can be compared because the
    // controls share the form as parent.
    const auto at = [&](int id) { return view->Item(id)->geometry(); };
    // The template's picture: buttons right of their fields on the same row,
    // the list at the right, the status line across the bottom.
    EXPECT_EQ(at(IDC_BUTTON_SELECT_TEXT).top(), at(IDC_EDIT_TEXT_PATH).top());
    // QRect::right() is left + width - 1, the last pixel inside. A field at 10 with width 50 has
    // right() 59, so a button starting at 60 passes: touching is allowed, overlapping is not.
    EXPECT_GT(at(IDC_BUTTON_SELECT_TEXT).left(), at(IDC_EDIT_TEXT_PATH).right());
    EXPECT_EQ(at(IDC_BUTTON_CONVERT).top(), at(IDC_EDIT_DATA_PATH).top());
    EXPECT_LT(at(IDC_EDIT_TEXT_PATH).bottom(), at(IDC_EDIT_INDEX_PATH).top());
    EXPECT_LT(at(IDC_EDIT_INDEX_PATH).bottom(), at(IDC_EDIT_DATA_PATH).top());
    EXPECT_LT(at(IDC_EDIT_DATA_PATH).bottom(), at(IDC_EDIT_REVERSE_PATH).top());
    EXPECT_GT(at(IDC_BUTTON_SELECT_DATA).left(), at(IDC_EDIT_REVERSE_PATH).right());
    EXPECT_GT(at(IDC_BUTTON_TO_TEXT).left(), at(IDC_BUTTON_SELECT_DATA).right());
    EXPECT_GT(at(IDC_LIST_LONG_WORDS).left(), at(IDC_BUTTON_CONVERT).right());
    EXPECT_GT(at(IDC_LIST_LONG_WORDS).left(), at(IDC_BUTTON_TO_TEXT).right());
    EXPECT_GT(at(IDC_EDIT_STATUS).top(), at(IDC_LIST_LONG_WORDS).bottom());
    EXPECT_EQ(at(IDC_EDIT_STATUS).right(), at(IDC_LIST_LONG_WORDS).right());
    // The form itself is 320 by 200 dialog units, whatever that comes to in pixels.
    EXPECT_EQ(view->size(), du.ToPixels(QSize(320, 200)));

    EXPECT_EQ(view->Item<QPushButton>(IDC_BUTTON_SELECT_TEXT)->text(), U("파일선택"));
    EXPECT_EQ(view->Item<QPushButton>(IDC_BUTTON_CONVERT)->text(), U("센달로 파일변환"));
    EXPECT_EQ(view->Item<QPushButton>(IDC_BUTTON_SELECT_DATA)->text(), U("파일선택"));
    EXPECT_EQ(view->Item<QPushButton>(IDC_BUTTON_TO_TEXT)->text(), U("텍스트 변환"));
    // The stored encoding above the button that converts, beside the fields.
    EXPECT_EQ(view->Item<QCheckBox>(IDC_CHECK_STORE_UTF8)->text(), U("UTF-8로 저장"));
    EXPECT_LT(at(IDC_CHECK_STORE_UTF8).bottom(), at(IDC_BUTTON_CONVERT).top());
    EXPECT_GT(at(IDC_CHECK_STORE_UTF8).left(), at(IDC_EDIT_INDEX_PATH).right());
    EXPECT_LT(at(IDC_CHECK_STORE_UTF8).right(), at(IDC_LIST_LONG_WORDS).left());
    // Collected in template order, so the comparison checks the order of the labels as well as
    // their wording.
    QStringList labels;
    for (QWidget* widget : view->Controls().InOrder())
        if (auto* label = qobject_cast<QLabel*>(widget))
            labels << label->text();
    EXPECT_EQ(labels, (QStringList{U("변환대상파일(text -> 센달로)"), U("센달로 인덱스 파일"), U("센달로 데이타 파일"),
                                   U("경고: 30 bytes 이상 단어"), U("역변환대상파일(센달로 -> text)")}));

    // Tab order: the template's order.
    std::vector<QWidget*> expected;
    // This is not the order seen on the form: the status line at the bottom comes fifth, straight
    // after the convert button and before the index and data fields.
    for (int id : {IDC_EDIT_TEXT_PATH, IDC_BUTTON_SELECT_TEXT, IDC_CHECK_STORE_UTF8, IDC_BUTTON_CONVERT, IDC_EDIT_STATUS, IDC_EDIT_INDEX_PATH, IDC_EDIT_DATA_PATH, IDC_LIST_LONG_WORDS, IDC_EDIT_REVERSE_PATH, IDC_BUTTON_SELECT_DATA, IDC_BUTTON_TO_TEXT})
        expected.push_back(view->Item(id));
    std::vector<QWidget*> stops = TabStops(*view);
    EXPECT_EQ(stops, expected);
}

TEST_F(SendakiWindow, WindowHugsTheFormAndCannotBeResizedOrMaximized)
{
    EXPECT_EQ(frame->centralWidget(), view);
    // Equal minimum and maximum sizes are what fix the window; Qt then clamps any resize to that
    // one size.
    EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(frame->width(), view->width());
    // The three parts add up exactly, so there is no spare margin between menu bar, form and
    // status bar.
    EXPECT_EQ(frame->height(), frame->menuBar()->height() + view->height() + frame->statusBar()->height());
    const QSize fixed = frame->size();
    // Asking for twice the size must have no effect, and neither must showMaximized() below, which
    // does not depend on the missing maximize button.
    frame->resize(fixed * 2);
    EXPECT_EQ(frame->size(), fixed);
    frame->showMaximized();
    EXPECT_EQ(frame->size(), fixed);
}

TEST_F(SendakiWindow, MenuAndStatusBarAreThoseOfTheProgram)
{
    QStringList popups;
    for (QAction* action : frame->menuBar()->actions())
        popups << action->text();
    EXPECT_EQ(popups, (QStringList{U("파일(&F)"), U("보기(&V)"), U("도움말(&H)")}));
    EXPECT_EQ(frame->Popup(0)->actions().value(0)->text(), U("종료(&X)"));
    EXPECT_EQ(frame->Popup(1)->actions().value(0)->text(), U("상태 표시줄(&S)"));
    EXPECT_EQ(frame->Popup(2)->actions().value(0)->text(), U("센달키에 대하여"));
    EXPECT_EQ(frame->Action(ID_APP_EXIT)->statusTip(), U("응용 프로그램을 종료합니다"));
    EXPECT_EQ(frame->Action(ID_VIEW_STATUS_BAR)->statusTip(), U("상태 표시줄을 표시하거나 감춥니다"));
    EXPECT_EQ(frame->Action(ID_APP_ABOUT)->statusTip(), U("프로그램 정보와 버전 정보, 저작권 정보를 표시합니다"));

    EXPECT_EQ(frame->StatusText(), U("준비"));
    // Naming std::pair in the first element lets the type of the list be deduced; the plain braces
    // after it convert to that type. The pair holds the text as const char*, so "CAP" and "SCRL"
    // fit although their lengths differ.
    for (auto [id, text] : {std::pair{ID_INDICATOR_CAPS, "CAP"}, {ID_INDICATOR_NUM, "NUM"}, {ID_INDICATOR_SCRL, "SCRL"}}) {
        ASSERT_NE(frame->IndicatorPaneLabel(id), nullptr);
        EXPECT_EQ(frame->IndicatorPaneLabel(id)->text(), QString::fromLatin1(text));
    }

    // "상태 표시줄(&S)" hides and shows the bar, with its check mark; the
    // window keeps its size.
    const QSize fixed = frame->size();
    // Triggered twice, so the bar and its check mark are seen to change together both ways and end
    // as they began.
    QAction* toggle = frame->Action(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(frame->statusBar()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(frame->size(), fixed);
    toggle->trigger();
    EXPECT_TRUE(frame->statusBar()->isVisible());
    EXPECT_TRUE(toggle->isChecked());
}

TEST_F(SendakiWindow, ChoosingATextFillsTheUpperFieldsAndForgetsTheOtherDirection)
{
    // Of the three chosen names this is the one that exists. The other two show that the fields
    // are filled from the name alone.
    dir.Write("words.dic.txt", "");
    // The last .txt is replaced and the rest of the name is kept: words.dic.txt gives
    // words.dic.sdd, not words.sdd. A name without an extension, such as readme, has the new one
    // added.
    const struct {
        std::string chosen, data, index;
    } cases[] = {
        {dir.File("words.dic.txt"), dir.File("words.dic.sdd"), dir.File("words.dic.sdx")},
        {dir.File("readme"), dir.File("readme.sdd"), dir.File("readme.sdx")},
        {dir.File("사전.txt"), dir.File("사전.sdd"), dir.File("사전.sdx")},
    };
    for (const auto& c : cases) {
        // A finished conversion back to text before: list, lower field, status.
        view->InsertLongWord(0, "12");
        user.ChooseFile(QString::fromStdString(dir.File("old.sdd")));
        Click(IDC_BUTTON_SELECT_DATA);
        // Inserted again because choosing a data file empties the list. Without this row the later
        // check for an empty list would prove nothing about choosing a text.
        view->InsertLongWord(0, "12");

        user.ChooseFile(QString::fromStdString(c.chosen));
        Click(IDC_BUTTON_SELECT_TEXT);
        EXPECT_EQ(Text(IDC_EDIT_TEXT_PATH).toStdString(), c.chosen);
        EXPECT_EQ(Text(IDC_EDIT_DATA_PATH).toStdString(), c.data);
        EXPECT_EQ(Text(IDC_EDIT_INDEX_PATH).toStdString(), c.index);
        EXPECT_TRUE(Text(IDC_EDIT_REVERSE_PATH).isEmpty());
        EXPECT_EQ(Text(IDC_EDIT_STATUS), U("파일변환 버튼을 누르면 파일변환을 시작합니다."));
        EXPECT_TRUE(ListRows().isEmpty());
    }
    // Each round opens the data file dialog first and the text dialog second, so front() is a data
    // file dialog and back() a text dialog.
    const auto& shown = user.Shown();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().filter, QStringLiteral("Text Files (*.txt)|*.txt|Dictionaries (*.ifo;*.index)|*.ifo;*.index|"
                                                  "Tab-separated Lists (*.tsv;*.tab)|*.tsv;*.tab|All Files (*.*)|*.*||"));
    // The same filter in Qt's form: the description and its pattern become one entry, semicolons
    // become spaces, and *.* becomes *, which also matches names without a dot.
    EXPECT_EQ(shown.back().nameFilters, (QStringList{"Text Files (*.txt)", "Dictionaries (*.ifo *.index)",
                                                     "Tab-separated Lists (*.tsv *.tab)", "All Files (*)"}));
    EXPECT_EQ(shown.front().filter, QStringLiteral("Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||"));
    // Nothing was created by choosing.
    EXPECT_FALSE(std::filesystem::exists(dir.File("words.dic.sdd")));
    ExpectScriptKept();
}

TEST_F(SendakiWindow, CancellingEitherFileDialogChangesNothing)
{
    ConvertSample();
    const QStringList before = {Text(IDC_EDIT_TEXT_PATH), Text(IDC_EDIT_REVERSE_PATH), Text(IDC_EDIT_STATUS), Text(IDC_EDIT_INDEX_PATH), Text(IDC_EDIT_DATA_PATH)};
    const QStringList rows = ListRows();
    // With an empty list the comparison after the cancelled dialogs would hold even if cancelling
    // cleared it.
    ASSERT_FALSE(rows.isEmpty());
    // One cancel for each of the two clicks below.
    user.CancelFile().CancelFile();
    Click(IDC_BUTTON_SELECT_TEXT);
    Click(IDC_BUTTON_SELECT_DATA);
    EXPECT_EQ((QStringList{Text(IDC_EDIT_TEXT_PATH), Text(IDC_EDIT_REVERSE_PATH), Text(IDC_EDIT_STATUS), Text(IDC_EDIT_INDEX_PATH), Text(IDC_EDIT_DATA_PATH)}), before);
    EXPECT_EQ(ListRows(), rows);
    ExpectScriptKept();
}

TEST_F(SendakiWindow, ConvertingWritesTheDictionaryAndListsTheLongHeadwordLines)
{
    const std::string text = Cp949(SAMPLE);
    const std::string source = dir.Write("sample.txt", text);
    user.ChooseFile(QString::fromStdString(source));
    Click(IDC_BUTTON_SELECT_TEXT);

    // The busy cursor is up while the conversion runs.
    std::vector<Qt::CursorShape> cursors;
    // textChanged is emitted while the handler is still setting the status, so the cursor is
    // sampled during the conversion. After the click it would be too late, as the override is gone
    // by then.
    QObject::connect(Edit(IDC_EDIT_STATUS), &QLineEdit::textChanged, [&] {
        cursors.push_back(QApplication::overrideCursor() ? QApplication::overrideCursor()->shape()
                                                         : Qt::ArrowCursor);
    });
    Click(IDC_BUTTON_CONVERT);

    // The data file is the whole text in its scrambled form, so offsets into the text are also
    // offsets into the data file.
    EXPECT_EQ(ReadFileBytes(dir.File("sample.sdd")), Scrambled(text));
    // 가방 (offset 12) < 나무 (0) < 다리… (23).
    EXPECT_EQ(ReadFileBytes(dir.File("sample.sdx")), IndexOf({12, 0, 23}));
    EXPECT_EQ(ListRows(), QStringList{"7"});
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("파일변환을 마쳤습니다."));
    // Two status changes, both under the wait cursor: the closing status is set before the cursor
    // is restored.
    EXPECT_EQ(cursors, (std::vector<Qt::CursorShape>{Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(user.MessageTexts().isEmpty());

    // Again: the same files, the list not doubled.
    Click(IDC_BUTTON_CONVERT);
    // The offsets follow from the CP949 bytes: the first entry is 5 + 6 + 1 = 12 bytes, the second
    // 5 + 5 + 1 = 11, so the third starts at 23.
    EXPECT_EQ(ReadFileBytes(dir.File("sample.sdx")), IndexOf({12, 0, 23}));
    EXPECT_EQ(ListRows(), QStringList{"7"});
    ExpectScriptKept();

    // The command line writes the same files. Through the shell, not QProcess:
    // qemu-user refuses the clone flags QProcess starts its child with.
    const std::string command = "'" SENDAKI_BINARY "' convert '" + source + "' --data '" +
                                dir.File("cli.sdd") + "' --index '" + dir.File("cli.sdx") +
                                "' >/dev/null 2>'" + dir.File("cli.err") + "'";
    // std::system returns a wait status, not the exit code. It is taken apart with WIFEXITED and
    // WEXITSTATUS, and the command's error output is shown if the code is not 0.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFileBytes(dir.File("cli.err"));
    EXPECT_EQ(ReadFileBytes(dir.File("cli.sdd")), ReadFileBytes(dir.File("sample.sdd")));
    EXPECT_EQ(ReadFileBytes(dir.File("cli.sdx")), ReadFileBytes(dir.File("sample.sdx")));

    frame->show();
    SaveScreenshot(*frame, "sendaki-window.png");
}

TEST_F(SendakiWindow, EachFailureOfTheConversionShowsItsMessageAndStatus)
{
    // The status that choosing a text sets. A failed conversion must end with it again, so that
    // the user can simply press the button once more.
    const QString ready = U("파일변환 버튼을 누르면 파일변환을 시작합니다.");
    // Nothing chosen: the message, the status as it was.
    user.AnswerMessageBox();
    Click(IDC_BUTTON_CONVERT);
    EXPECT_EQ(user.MessageTexts(), QStringList{U("변환할 파일을 선택하지 않았습니다.")});
    EXPECT_EQ(user.Shown().back().caption, QStringLiteral("sendaki"));
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("변환대상 파일을 선택해 주시기 바랍니다."));

    // A folder under the output's name makes writing there fail whatever rights the test runs
    // with, which removing write permission would not do for root.
    const struct {
        const char* what;
        std::string source;
        const char* blockedName; // a folder where the file must go
        std::string failedPath;
        const char* reason;
    } cases[] = {
        {"no source", dir.File("missing.txt"), nullptr, dir.File("missing.txt"), "No such file or directory"},
        {"data file", dir.File("a.txt"), "a.sdd", dir.File("a.sdd"), "Is a directory"},
        {"index file", dir.File("b.txt"), "b.sdx", dir.File("b.sdx"), "Is a directory"},
    };
    for (const auto& c : cases) {
        // A null name marks the case whose source must not exist, so nothing is written for it.
        if (c.blockedName) {
            dir.Write(platform::NameOf(c.source), Cp949(SAMPLE));
            std::filesystem::create_directory(dir.File(c.blockedName));
        }
        // Drops the messages of the case before, so that the exact comparison below sees just one.
        user.Clear();
        // Answers are queued in the order they are needed: the file for the first click, the
        // message box for the second.
        user.ChooseFile(QString::fromStdString(c.source)).AnswerMessageBox();
        Click(IDC_BUTTON_SELECT_TEXT);
        Click(IDC_BUTTON_CONVERT);
        EXPECT_EQ(user.MessageTexts(),
                  QStringList{QStringLiteral("Cannot open - %1: %2").arg(QString::fromStdString(c.failedPath), c.reason)})
            << c.what;
        EXPECT_EQ(Text(IDC_EDIT_STATUS), ready) << c.what;
        EXPECT_TRUE(ListRows().isEmpty()) << c.what;
        ExpectScriptKept();
    }
    // The data file made before the index file failed stays behind, empty.
    EXPECT_EQ(ReadFileBytes(dir.File("b.sdd")), "");
}

TEST_F(SendakiWindow, ConvertingBackWritesTheTextBesideTheDataFile)
{
    ConvertSample();
    ASSERT_EQ(ListRows(), QStringList{"7"});
    // Moved away for two reasons: the old bytes are kept for the comparison, and with no
    // sample.txt in place the conversion back has nothing to ask about.
    std::filesystem::rename(dir.File("sample.txt"), dir.File("original.txt"));

    user.ChooseFile(QString::fromStdString(dir.File("sample.sdd")));
    Click(IDC_BUTTON_SELECT_DATA);
    EXPECT_EQ(Text(IDC_EDIT_REVERSE_PATH).toStdString(), dir.File("sample.sdd"));
    for (int id : {IDC_EDIT_TEXT_PATH, IDC_EDIT_INDEX_PATH, IDC_EDIT_DATA_PATH})
        EXPECT_TRUE(Text(id).isEmpty()) << id;
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("텍스트 변환 버튼을 누르면 텍스트 변환을 시작합니다."));
    EXPECT_TRUE(ListRows().isEmpty());
    // A bare name without its folder, made from the data file's name: sample.sdd gives sample.txt.
    // The text is then written beside the data file.
    EXPECT_EQ(view->m_strTextName, "sample.txt");

    Click(IDC_BUTTON_TO_TEXT);
    EXPECT_EQ(ReadFileBytes(dir.File("sample.txt")), ReadFileBytes(dir.File("original.txt")));
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("텍스트 파일로의 변환을 마쳤습니다."));
    // Entry 0 is the text dialog that ConvertSample() went through; entry 1 is the data file
    // dialog of this test.
    EXPECT_EQ(user.Shown()[1].filter, QStringLiteral("Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||"));
    EXPECT_TRUE(user.MessageTexts().isEmpty());
    ExpectScriptKept();
}

TEST_F(SendakiWindow, ConvertingBackAsksBeforeReplacingAnEditedText)
{
    ConvertSample();
    const std::string original = ReadFileBytes(dir.File("sample.txt"));
    const QString question = QStringLiteral("%1이(가) 이미 있습니다. 바꿀까요?").arg(QString::fromStdString(dir.File("sample.txt")));
    // Forgets the dialogs of ConvertSample(), so the message checks cover the conversion back
    // alone.
    user.Clear();
    user.ChooseFile(QString::fromStdString(dir.File("sample.sdd")));
    Click(IDC_BUTTON_SELECT_DATA);
    // The very text that would be written is no conflict: no question.
    Click(IDC_BUTTON_TO_TEXT);
    EXPECT_TRUE(user.MessageTexts().isEmpty());
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("텍스트 파일로의 변환을 마쳤습니다."));

    // One added line makes the file differ from what would be written, which is what brings up the
    // question.
    dir.Write("sample.txt", original + "an edit of the user's\n");
    const struct {
        int answer;
        std::string text;
        const char* status;
    } cases[] = {
        {IDNO, original + "an edit of the user's\n", "텍스트 변환 버튼을 누르면 텍스트 변환을 시작합니다."},
        {IDYES, original, "텍스트 파일로의 변환을 마쳤습니다."},
    };
    // The order of the cases matters. No leaves the edited text in place, so the second click asks
    // again; after Yes the file equals the text to be written and no question would come.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        user.Clear();
        user.AnswerMessageBox(c.answer);
        Click(IDC_BUTTON_TO_TEXT);
        EXPECT_EQ(user.MessageTexts(), QStringList{question});
        EXPECT_EQ(ReadFileBytes(dir.File("sample.txt")), c.text);
        // Before the first case the status still reads as finished, so the No case also shows that
        // a refused conversion puts back the text inviting the user to start.
        EXPECT_EQ(Text(IDC_EDIT_STATUS), U(c.status));
        ExpectScriptKept();
    }
}

TEST_F(SendakiWindow, EachFailureOfTheConversionBackShowsItsMessageAndStatus)
{
    user.AnswerMessageBox();
    Click(IDC_BUTTON_TO_TEXT);
    EXPECT_EQ(user.MessageTexts(), QStringList{U("텍스트로 변환할 파일을 선택하지 않았습니다.")});
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("변환대상 파일을 선택해 주시기 바랍니다."));

    // A readable data file, so that in the second case the failure can come from the folder
    // standing at c.txt and not from the source.
    dir.Write("c.sdd", Scrambled("x\n"));
    std::filesystem::create_directory(dir.File("c.txt"));
    const struct {
        const char* what;
        std::string data, failedPath;
        const char* reason;
    } cases[] = {
        {"no data file", dir.File("missing.sdd"), dir.File("missing.sdd"), "No such file or directory"},
        {"text file", dir.File("c.sdd"), dir.File("c.txt"), "Is a directory"},
    };
    for (const auto& c : cases) {
        user.Clear();
        user.ChooseFile(QString::fromStdString(c.data)).AnswerMessageBox();
        // Choosing missing.sdd succeeds, since the file is first opened when the conversion
        // starts. The error therefore belongs to the second click.
        Click(IDC_BUTTON_SELECT_DATA);
        Click(IDC_BUTTON_TO_TEXT);
        EXPECT_EQ(user.MessageTexts(),
                  QStringList{QStringLiteral("Cannot open - %1: %2").arg(QString::fromStdString(c.failedPath), c.reason)})
            << c.what;
        EXPECT_EQ(Text(IDC_EDIT_STATUS), U("텍스트 변환 버튼을 누르면 텍스트 변환을 시작합니다.")) << c.what;
        ExpectScriptKept();
    }
}

TEST_F(SendakiWindow, AboutBoxShowsIconVersionAndContact)
{
    // The checks run inside the dialog's callback, and a callback that is not called would fail
    // nothing. The flag, read after the trigger, proves that they ran.
    bool driven = false;
    user.Drive([&](QDialog& d) {
        driven = true;
        auto* about = qobject_cast<CAboutDlg*>(&d);
        // Inside the lambda a failed ASSERT returns from the lambda alone, not from the test.
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle(), U("센달키에 대하여"));
        // The size must match the template, and equal minimum and maximum sizes keep the user from
        // changing it.
        EXPECT_EQ(about->size(), about->TemplateSize());
        EXPECT_EQ(about->minimumSize(), about->maximumSize());
        // The template's order is relied on here: the icon is control 0 and the text control 1.
        const auto* icon = qobject_cast<QLabel*>(about->Controls().InOrder()[0]);
        ASSERT_NE(icon, nullptr);
        EXPECT_FALSE(icon->pixmap().isNull());
        EXPECT_EQ(icon->pos(), about->Units().ToPixels(QPoint(5, 5)));
        const auto* text = qobject_cast<QLabel*>(about->Controls().InOrder()[1]);
        ASSERT_NE(text, nullptr);
        const QStringList lines = text->text().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], U("센달키 1.0"));
        EXPECT_TRUE(lines[1].isEmpty());
        EXPECT_FALSE(lines[2].isEmpty());
        auto* ok = about->Item<QPushButton>(IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->text(), U("확인"));
        EXPECT_TRUE(ok->isDefault());
        SaveScreenshot(*about, "sendaki-about.png");
        // Return on the button closes the box the way a user would, and the result recorded below
        // must then be IDOK.
        QTest::keyClick(ok, Qt::Key_Return);
    });
    // Returns once the box is closed, so the flag and the recorded result can be read straight
    // away.
    frame->Action(ID_APP_ABOUT)->trigger();
    EXPECT_TRUE(driven);
    ASSERT_EQ(user.Shown().size(), 1u);
    EXPECT_EQ(user.Shown()[0].result, IDOK);
    ExpectScriptKept();
}

TEST_F(SendakiWindow, NewOpenAndPrintKeysReachTheirHandlersAndLeaveTheFieldsAlone)
{
    ConvertSample();
    // Taken before the first key press and compared at the end, so one check covers New, Open and
    // Print together.
    const QStringList fields = {Text(IDC_EDIT_TEXT_PATH), Text(IDC_EDIT_STATUS), Text(IDC_EDIT_INDEX_PATH), Text(IDC_EDIT_DATA_PATH)};
    QTreeWidget* list = view->m_listLongWords;

    QTest::keyClick(frame, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(frame->windowTitle(), U("센달키 - sendaki"));
    EXPECT_EQ(list->columnCount(), 1);

    // Open: nothing is loaded; the file names the document.
    user.ChooseFile(QString::fromStdString(dir.File("sample.sdx")));
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(frame->windowTitle(), U("sample.sdx - sendaki"));
    // A cancelled dialog, like the failed openings that follow, must leave the title with the last
    // file that was opened.
    user.CancelFile();
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(frame->windowTitle(), U("sample.sdx - sendaki"));
    user.ChooseFile(QString::fromStdString(dir.File("none.txt"))).AnswerMessageBox();
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    // value(0) gives an empty string when no message was shown, so a missing message fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(user.MessageTexts().value(0),
              QStringLiteral("Cannot open - %1: No such file or directory").arg(QString::fromStdString(dir.File("none.txt"))));
    EXPECT_EQ(frame->windowTitle(), U("sample.sdx - sendaki"));
    // A pipe is refused at once, saying why, instead of holding the window.
    const std::string fifo = dir.File("pipe.txt");
    // Opening a pipe for reading normally waits until something opens it for writing. Nothing does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Removes the message about none.txt; otherwise value(0) below would still return that one.
    user.Clear();
    user.ChooseFile(QString::fromStdString(fifo)).AnswerMessageBox();
    QTest::keyClick(frame, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(user.MessageTexts().value(0), QStringLiteral("Cannot open - %1: not a regular file").arg(QString::fromStdString(fifo)));
    EXPECT_EQ(frame->windowTitle(), U("sample.sdx - sendaki"));

    // Print: the standard print dialog, cancelled here.
    bool printDialog = false;
    // The type of the dialog is noted and the dialog then rejected, so nothing is sent to a
    // printer.
    user.Drive([&](QDialog& d) {
        printDialog = qobject_cast<QPrintDialog*>(&d) != nullptr;
        d.reject();
    });
    QTest::keyClick(frame, Qt::Key_P, Qt::ControlModifier);
    EXPECT_TRUE(printDialog);

    EXPECT_EQ((QStringList{Text(IDC_EDIT_TEXT_PATH), Text(IDC_EDIT_STATUS), Text(IDC_EDIT_INDEX_PATH), Text(IDC_EDIT_DATA_PATH)}), fields);
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_EQ(ListRows(), QStringList{"7"});
    ExpectScriptKept();
}

} // namespace

// A screen reader names every control of the form: the fields by the label
// beside or above them.
TEST_F(SendakiWindow, EveryControlOfTheFormHasAName)
{
    QStringList unnamed;
    // Direct children are the form's own controls. A deeper search would also find the inner parts
    // of the list, such as its viewport and header, which need no name of their own.
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(child);
        // A control without an accessible interface counts as unnamed too, and a name made of
        // spaces is no name.
        if (!face || face->text(QAccessible::Name).trimmed().isEmpty())
            unnamed << child->objectName();
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();
    // An exact check on one field: its name is the text of the label that belongs to it, not just
    // any text.
    EXPECT_EQ(Edit(IDC_EDIT_INDEX_PATH)->accessibleName(), U("센달로 인덱스 파일"));
}
