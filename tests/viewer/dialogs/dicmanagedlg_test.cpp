// The dictionary management dialog against a real settings file: the list
// it shows, the edits made in it, and what OK and Cancel leave on disk.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>

#include "platform/codepage.h"
#include "tests/viewer/dialogs/dialogs_fixture.h"
#include "viewer/dialogs/dicdefinedlg.h"
#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/settings/settingskeys.h"
#include "tests/support/finger.h"
#include "tests/support/scripted_responder.h"
#include "platform/ui/screen.h"

using namespace platform::ui;

namespace {

constexpr int kList = IDC_DIC_LIST, kDelete = IDC_DIC_DELETE, kAdd = IDC_DIC_ADD, kChange = IDC_DIC_CHANGE;

// The cast is unchecked, so a script may call this just for the dialog it was queued for. Handing
// it the definition dialog, which also arrives as a QDialog, would be undefined behaviour.
CDicManageDlg& Dlg(QDialog& dialog)
{
    return static_cast<CDicManageDlg&>(dialog);
}

QTreeWidget* List(CDialog& dlg)
{
    return dlg.Item<QTreeWidget>(kList);
}

// QPushButton::click() runs the connected slots before it returns. When the button opens a modal
// dialog, the next line of a script therefore runs after that dialog has closed and sees its
// result.
void Click(CDialog& dlg, int id)
{
    dlg.Item<QPushButton>(id)->click();
}

// Takes the row number as it stands in the list at the moment, so after a deletion the rows behind
// it have moved up by one. In single selection mode making an item current also selects it.
void Select(CDialog& dlg, int row)
{
    List(dlg)->setCurrentItem(List(dlg)->topLevelItem(row));
}

// The rows as "name|path|index|data".
QStringList Rows(CDialog& dlg)
{
    QStringList rows;
    QTreeWidget* list = List(dlg);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < 4; ++c)
            cells << list->topLevelItem(i)->text(c);
        rows << cells.join('|');
    }
    return rows;
}

// Asks for the selected items and not for the current one, because a Qt view can keep a current
// item that is not selected. The result, -1 for no selection, can be compared directly with
// GetSelItem(), the dialog's own record.
int SelectedRow(CDialog& dlg)
{
    const QList<QTreeWidgetItem*> selected = List(dlg)->selectedItems();
    return selected.isEmpty() ? -1 : List(dlg)->indexOfTopLevelItem(selected.front());
}

// The definition dialog as the user fills it: a name typed (or left as the
// pick proposes it) and a data file picked, then OK.
ScriptedResponder& DefineDictionary(ScriptedResponder& user, const char* name, const char* dataFile)
{
    // Converted here and captured by value, since the script runs long after this function has
    // returned.
    const QString typed = Q(name);
    return user
        .Drive([typed](QDialog& d) {
            auto& define = static_cast<CDicDefineDlg&>(d);
            // The name goes in before the file is picked, so the tests that expect the typed name
            // in the row also show that the pick does not replace it.
            define.Item<QLineEdit>(IDC_DIC_NAME)->setText(typed);
            // Opens the file choice while this script is still running; the ChooseFile answer
            // queued below serves it. Path, index and data all come from that one pick:
            // "/new/added.sdd" gives the path "/new", the data file "added.sdd" and the index
            // "added.sdx".
            define.Item<QPushButton>(IDC_DIC_FILE_BUTTON)->click();
            define.Item<QPushButton>(IDOK)->click();
        })
        .ChooseFile(Q(dataFile));
}

// DIC1 has no DIC_DATA, which makes it incomplete, while DIC_COUNT still says 3. A dialog that
// reads this shows two rows, from DIC0 and DIC2, so row numbers and section numbers differ until
// OK renumbers them.
std::vector<IniTriple> ThreeWithIncompleteDic1()
{
    return {{"FONT_INFO", "FONT_FACE", "NanumGothic"},
            {"FONT_INFO", "FONT_SIZE", "12"},
            {"COMMON", "DIC_COUNT", "3"},
            {"DIC0", "DIC_NAME", "영한사전"},
            {"DIC0", "DIC_PATH", "/card/Dict"},
            {"DIC0", "DIC_INDEX", "english.sdx"},
            {"DIC0", "DIC_DATA", "english.sdd"},
            {"DIC1", "DIC_NAME", "빠진사전"},
            {"DIC1", "DIC_PATH", "/card/Dict"},
            {"DIC1", "DIC_INDEX", "broken.sdx"},
            {"DIC2", "DIC_NAME", "국어사전"},
            {"DIC2", "DIC_PATH", "/home/me"},
            {"DIC2", "DIC_INDEX", "korean.sdx"},
            {"DIC2", "DIC_DATA", "korean.sdd"}};
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own folder and
// an empty script. Answers must be queued in user before DoModal is called, because DoModal does
// not return until the dialog is closed.
class DicManageDlgTest : public ::testing::Test {
protected:
    SettingsFolder settings;
    ScriptedResponder user;

    // Runs after the test body and before the members are destroyed, so a script that did not go
    // as planned fails the test even if the body's own checks passed.
    void TearDown() override
    {
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
};

} // namespace

// Row 0 comes from DIC0 and row 1 from DIC2, because the incomplete DIC1 is skipped. OK writes the
// rows under their row numbers: the former DIC2 lands in DIC1 and the count falls from 3 to 2.
TEST_F(DicManageDlgTest, ListsTheCompleteEntriesAndOkRenumbersThem)
{
    WriteIni(settings.IniPath(), ThreeWithIncompleteDic1());
    // The script is only queued here and runs inside DoModal below. Capturing locals by reference
    // works because DoModal returns before the test body ends.
    user.Drive([&](QDialog& d) {
        CDicManageDlg& dlg = Dlg(d);
        QTreeWidget* list = List(dlg);
        EXPECT_EQ(list->headerItem()->text(0), Q("사전"));
        EXPECT_EQ(list->headerItem()->text(1), Q("경로"));
        EXPECT_EQ(list->headerItem()->text(2), Q("Index"));
        EXPECT_EQ(list->headerItem()->text(3), Q("Data"));
        // The four columns share the list's width, none narrower than its header.
        int total = 0;
        for (int i = 0; i < 4; ++i) {
            EXPECT_GE(list->columnWidth(i), list->header()->sectionSizeHint(i)) << i;
            total += list->columnWidth(i);
        }
        // An exact match with the viewport means that the columns leave no gap at the right and
        // need no horizontal scrolling.
        EXPECT_EQ(total, list->viewport()->width());
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
        EXPECT_EQ(Rows(dlg), (QStringList{Q("영한사전|/card/Dict|english.sdx|english.sdd"),
                                          Q("국어사전|/home/me|korean.sdx|korean.sdd")}));
        // The dialog's record and the view's selection are kept separately, so both are checked:
        // opening the dialog picks no row.
        EXPECT_EQ(dlg.GetSelItem(), -1);
        EXPECT_EQ(SelectedRow(dlg), -1);
        Click(dlg, IDOK);
    });
    CDicManageDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);

    // Read back from disk into a fresh store, so the checks below see what was written and not
    // what the dialog holds in memory.
    const CIniFile ini = LoadIni(settings.IniPath());
    EXPECT_EQ(Value(ini, "COMMON", "DIC_COUNT"), "2");
    EXPECT_EQ(Value(ini, "DIC0", "DIC_NAME"), "영한사전");
    EXPECT_EQ(Value(ini, "DIC1", "DIC_NAME"), "국어사전");
    EXPECT_EQ(Value(ini, "DIC1", "DIC_PATH"), "/home/me");
    EXPECT_EQ(Value(ini, "DIC1", "DIC_INDEX"), "korean.sdx");
    EXPECT_EQ(Value(ini, "DIC1", "DIC_DATA"), "korean.sdd");
    // The old third section stays, unread; the font is kept.
    EXPECT_EQ(Value(ini, "DIC2", "DIC_NAME"), "국어사전");
    EXPECT_EQ(Value(ini, "DIC2", "DIC_DATA"), "korean.sdd");
    EXPECT_EQ(Value(ini, "FONT_INFO", "FONT_FACE"), "NanumGothic");
    EXPECT_EQ(Value(ini, "FONT_INFO", "FONT_SIZE"), "12");
}

// DIC0 is complete in each round, so nothing but the count can be the reason for the empty list.
// OK then writes a proper "0" in place of the absent, negative or non-numeric value.
TEST_F(DicManageDlgTest, CountsThatGiveAnEmptyList)
{
    // The cast gives the list one element type; a bare nullptr beside string literals would not
    // compile here. The null stands for a file without DIC_COUNT.
    for (const char* count : {static_cast<const char*>(nullptr), "0", "-3", "abc"}) {
        SCOPED_TRACE(count ? count : "absent");
        std::vector<IniTriple> entries = {{"DIC0", "DIC_NAME", "a"},
                                          {"DIC0", "DIC_PATH", "/p"},
                                          {"DIC0", "DIC_INDEX", "a.sdx"},
                                          {"DIC0", "DIC_DATA", "a.sdd"}};
        if (count)
            entries.push_back({"COMMON", "DIC_COUNT", count});
        WriteIni(settings.IniPath(), entries);
        user.Drive([&](QDialog& d) {
            EXPECT_TRUE(Rows(Dlg(d)).isEmpty());
            Click(Dlg(d), IDOK);
        });
        CDicManageDlg dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(Value(LoadIni(settings.IniPath()), "COMMON", "DIC_COUNT"), "0");
    }
}

// The count is far above the number of sections present, so trying each number up to it would take
// too long. The sections are written out of order to show that rows follow the dictionary number:
// DIC0 comes first although it stands last in the list below.
TEST_F(DicManageDlgTest, AHugeCountListsWhatIsThereWithoutStalling)
{
    WriteIni(settings.IniPath(), {{"COMMON", "DIC_COUNT", "2000000000"},
                                  {"dic7", "DIC_NAME", "b"}, // letter case aside, this is DIC7
                                  {"dic7", "DIC_PATH", "/q"},
                                  {"dic7", "DIC_INDEX", "b.sdx"},
                                  {"dic7", "DIC_DATA", "b.sdd"},
                                  {"DIC07", "DIC_NAME", "not dictionary 7"},
                                  {"DIC07", "DIC_PATH", "/x"},
                                  {"DIC07", "DIC_INDEX", "x.sdx"},
                                  {"DIC07", "DIC_DATA", "x.sdd"},
                                  {"DIC0", "DIC_NAME", "a"},
                                  {"DIC0", "DIC_PATH", "/p"},
                                  {"DIC0", "DIC_INDEX", "a.sdx"},
                                  {"DIC0", "DIC_DATA", "a.sdd"}});
    // Measures from before the dialog is built until after it has closed, so the loading of the
    // list is included wherever the dialog does it.
    QElapsedTimer timer;
    timer.start();
    user.Drive([&](QDialog& d) {
        EXPECT_EQ(Rows(Dlg(d)), (QStringList{"a|/p|a.sdx|a.sdd", "b|/q|b.sdx|b.sdd"}));
        Click(Dlg(d), IDCANCEL);
    });
    CDicManageDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_LT(timer.elapsed(), 5000);
}

// Three answers are queued, No, Yes, Yes, for the three clicks on Delete made with a row selected.
// The clicks without a selection must not use one up, or the later answers would go to the wrong
// question.
TEST_F(DicManageDlgTest, DeleteAsksAndRemovesOnlyOnYes)
{
    WriteIni(settings.IniPath(), ThreeWithIncompleteDic1());
    user.Drive([&](QDialog& d) {
            CDicManageDlg& dlg = Dlg(d);
            Click(dlg, kDelete); // nothing selected: no question
            EXPECT_TRUE(user.MessageTexts().isEmpty());
            Select(dlg, 1);
            EXPECT_EQ(dlg.GetSelItem(), 1);
            Click(dlg, kDelete); // answered No
            EXPECT_EQ(Rows(dlg).size(), 2);
            EXPECT_EQ(dlg.GetSelItem(), 1);
            Click(dlg, kDelete); // answered Yes
            EXPECT_EQ(Rows(dlg), QStringList{Q("영한사전|/card/Dict|english.sdx|english.sdd")});
            // The removed row was the selection: none is left, and the dialog knows it.
            EXPECT_EQ(SelectedRow(dlg), -1);
            EXPECT_EQ(dlg.GetSelItem(), -1);
            Click(dlg, kDelete); // no selection again: no question
            Click(dlg, kChange); // nor a definition dialog
            Select(dlg, 0);
            Click(dlg, kDelete);
            EXPECT_TRUE(Rows(dlg).isEmpty());
            EXPECT_EQ(dlg.GetSelItem(), -1);
            Click(dlg, IDOK);
        })
        .AnswerMessageBox(IDNO)
        .AnswerMessageBox(IDYES)
        .AnswerMessageBox(IDYES);
    CDicManageDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // One management dialog plus three questions. Entry 0 is the dialog itself, which is why the
    // loop starts at 1; the clicks without a selection have added nothing.
    ASSERT_EQ(user.Shown().size(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(user.Shown()[i].text, Q("선택한 사전을 삭제하시겠습니까?"));
        EXPECT_EQ(user.Shown()[i].caption, Q("사전삭제"));
        EXPECT_EQ(user.Shown()[i].type, MB_YESNO | MB_ICONQUESTION);
    }
    const CIniFile ini = LoadIni(settings.IniPath());
    EXPECT_EQ(Value(ini, "COMMON", "DIC_COUNT"), "0");
    EXPECT_EQ(Value(ini, "DIC0", "DIC_NAME"), "영한사전"); // left in the file, no longer read
}

// With a row on either side of the removed one, the view could move its selection to a neighbour.
// The test wants the dialog's record to agree with the view, and Change to open nothing
// afterwards.
TEST_F(DicManageDlgTest, RemovingTheSelectedRowFromTheMiddleLeavesNoStaleSelection)
{
    WriteIni(settings.IniPath(), {{"COMMON", "DIC_COUNT", "3"},
                                  {"DIC0", "DIC_NAME", "a"}, {"DIC0", "DIC_PATH", "/p"},
                                  {"DIC0", "DIC_INDEX", "a.sdx"}, {"DIC0", "DIC_DATA", "a.sdd"},
                                  {"DIC1", "DIC_NAME", "b"}, {"DIC1", "DIC_PATH", "/p"},
                                  {"DIC1", "DIC_INDEX", "b.sdx"}, {"DIC1", "DIC_DATA", "b.sdd"},
                                  {"DIC2", "DIC_NAME", "c"}, {"DIC2", "DIC_PATH", "/p"},
                                  {"DIC2", "DIC_INDEX", "c.sdx"}, {"DIC2", "DIC_DATA", "c.sdd"}});
    user.Drive([&](QDialog& d) {
            CDicManageDlg& dlg = Dlg(d);
            Select(dlg, 1);
            Click(dlg, kDelete);
            // Compares the two with each other and not with -1, so a disagreement shows up
            // whichever of them is out of date.
            EXPECT_EQ(dlg.GetSelItem(), SelectedRow(dlg));
            // Change must not act on a row the user did not pick.
            Click(dlg, kChange);
            EXPECT_EQ(Rows(dlg), (QStringList{"a|/p|a.sdx|a.sdd", "c|/p|c.sdx|c.sdd"}));
            Click(dlg, IDCANCEL);
        })
        .AnswerMessageBox(IDYES);
    CDicManageDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// Delete, Add and Change are each used once, so an edit written to the file at once, instead of on
// OK, would change the bytes. The file also keeps its incomplete DIC1 and its count of 3, which OK
// would have rewritten.
TEST_F(DicManageDlgTest, CancelAfterEditsLeavesTheFileByteForByte)
{
    WriteIni(settings.IniPath(), ThreeWithIncompleteDic1());
    // Taken before the dialog exists, so even a write made while loading would be noticed.
    const std::string before = ReadFileBytes(settings.IniPath());
    user.Drive([&](QDialog& d) {
        CDicManageDlg& dlg = Dlg(d);
        Select(dlg, 0);
        Click(dlg, kDelete);
        Click(dlg, kAdd);
        Select(dlg, 0);
        Click(dlg, kChange);
        // Deleting row 0 leaves the former row 1 in its place, Add appends "added" behind it, and
        // Change then turns row 0 into "renamed".
        EXPECT_EQ(Rows(dlg), (QStringList{"renamed|/x|x.sdx|x.sdd", "added|/new|added.sdx|added.sdd"}));
        Click(dlg, IDCANCEL);
    })
        .AnswerMessageBox(IDYES);
    // The definitions are queued in the order in which the clicks open them: first the one for
    // Add, then the one for Change.
    DefineDictionary(user, "added", "/new/added.sdd");
    DefineDictionary(user, "renamed", "/x/x.sdd");
    CDicManageDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(ReadFileBytes(settings.IniPath()), before);
}

// Equal entries are neither merged nor refused: two identical rows become DIC0 and DIC1 with the
// same four values, and the count is 2.
TEST_F(DicManageDlgTest, TheSameDictionaryAddedTwiceGivesTwoSections)
{
    // No settings file at all to begin with.
    user.Drive([&](QDialog& d) {
        CDicManageDlg& dlg = Dlg(d);
        Click(dlg, kAdd);
        Click(dlg, kAdd);
        EXPECT_EQ(Rows(dlg), (QStringList{Q("영한|/d|english.sdx|english.sdd"), Q("영한|/d|english.sdx|english.sdd")}));
        EXPECT_EQ(SelectedRow(dlg), -1) << "a new row is not selected";
        Click(dlg, IDOK);
    });
    DefineDictionary(user, "영한", "/d/english.sdd");
    DefineDictionary(user, "영한", "/d/english.sdd");
    CDicManageDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const CIniFile ini = LoadIni(settings.IniPath());
    EXPECT_EQ(Value(ini, "COMMON", "DIC_COUNT"), "2");
    for (const char* section : {"DIC0", "DIC1"}) {
        EXPECT_EQ(Value(ini, section, "DIC_NAME"), "영한");
        EXPECT_EQ(Value(ini, section, "DIC_PATH"), "/d");
        EXPECT_EQ(Value(ini, section, "DIC_INDEX"), "english.sdx");
        EXPECT_EQ(Value(ini, section, "DIC_DATA"), "english.sdd");
    }
}

// Change is clicked twice on the last row. The first definition dialog is cancelled after its name
// was edited, the second is confirmed, so the row must take its values from the second one alone.
TEST_F(DicManageDlgTest, ChangeRewritesOnlyTheSelectedRow)
{
    WriteIni(settings.IniPath(), {{"COMMON", "DIC_COUNT", "3"},
                                  {"DIC0", "DIC_NAME", "a"}, {"DIC0", "DIC_PATH", "/p"},
                                  {"DIC0", "DIC_INDEX", "a.sdx"}, {"DIC0", "DIC_DATA", "a.sdd"},
                                  {"DIC1", "DIC_NAME", "b"}, {"DIC1", "DIC_PATH", "/p"},
                                  {"DIC1", "DIC_INDEX", "b.sdx"}, {"DIC1", "DIC_DATA", "b.sdd"},
                                  {"DIC2", "DIC_NAME", "c"}, {"DIC2", "DIC_PATH", "/p"},
                                  {"DIC2", "DIC_INDEX", "c-index.sdx"}, {"DIC2", "DIC_DATA", "c.sdd"}});
    user.Drive([&](QDialog& d) {
        CDicManageDlg& dlg = Dlg(d);
        Select(dlg, 2);
        Click(dlg, kChange); // cancelled: nothing changes
        Click(dlg, kChange);
        EXPECT_EQ(Rows(dlg), (QStringList{"a|/p|a.sdx|a.sdd", "b|/p|b.sdx|b.sdd", Q("다른|/q|z.sdx|z.sdd")}));
        Click(dlg, IDOK);
    })
        .Drive([&](QDialog& d) {
            auto& define = static_cast<CDicDefineDlg&>(d);
            // Opened with the row's values.
            EXPECT_EQ(define.Item<QLineEdit>(IDC_DIC_NAME)->text(), "c");
            // The field shows path and data file joined: "/p" and "c.sdd" become "/p/c.sdd".
            EXPECT_EQ(define.Item<QLineEdit>(IDC_DIC_FILE)->text(), "/p/c.sdd");
            // The index name deliberately does not match the data file: an index derived from
            // "c.sdd" would be "c.sdx". Finding "c-index.sdx" proves that the stored value was
            // passed on.
            EXPECT_EQ(define.GetDicIndex(), u"c-index.sdx");
            // Typed and then cancelled, so "changed" must not turn up in the list.
            define.Item<QLineEdit>(IDC_DIC_NAME)->setText("changed");
            define.Item<QPushButton>(IDCANCEL)->click();
        });
    // Queued after the cancelling script, so it serves the second click on Change. Picking z.sdd
    // also replaces the index "c-index.sdx" by "z.sdx".
    DefineDictionary(user, "다른", "/q/z.sdd");
    CDicManageDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    const CIniFile ini = LoadIni(settings.IniPath());
    EXPECT_EQ(Value(ini, "DIC1", "DIC_INDEX"), "b.sdx");
    EXPECT_EQ(Value(ini, "DIC2", "DIC_NAME"), "다른");
    EXPECT_EQ(Value(ini, "DIC2", "DIC_PATH"), "/q");
    EXPECT_EQ(Value(ini, "DIC2", "DIC_INDEX"), "z.sdx");
    EXPECT_EQ(Value(ini, "DIC2", "DIC_DATA"), "z.sdd");
}

// Row i becomes dictionary i, with no limit to their number (the menu once
// had commands for 0..240 only).
TEST_F(DicManageDlgTest, DictionariesPastTwoHundredFortyOneAreAdded)
{
    std::deque<std::string> texts; // keeps the strings in place as it grows
    // The triples hold bare pointers into texts, so texts has to stay unchanged and alive until
    // WriteIni has used them. In a growing vector, short strings would move and leave the pointers
    // dangling.
    std::vector<IniTriple> entries;
    texts.push_back("240");
    entries.push_back({"COMMON", "DIC_COUNT", texts.back().c_str()});
    for (int n = 0; n < 240; ++n) {
        static const char* keys[] = {"DIC_NAME", "DIC_PATH", "DIC_INDEX", "DIC_DATA"};
        texts.push_back("DIC" + std::to_string(n));
        const char* section = texts.back().c_str();
        for (const char* key : keys) {
            // Gives each field a value of its own, such as "DIC_NAME17" in section DIC17, so all
            // 240 entries are complete and none is dropped from the list.
            texts.push_back(std::string(key) + std::to_string(n));
            entries.push_back({section, key, texts.back().c_str()});
        }
    }
    WriteIni(settings.IniPath(), entries);
    user.Drive([&](QDialog& d) {
        CDicManageDlg& dlg = Dlg(d);
        EXPECT_EQ(Rows(dlg).size(), 240);
        Click(dlg, kAdd);
        Click(dlg, kAdd);
        EXPECT_EQ(Rows(dlg).size(), 242);
        Click(dlg, IDOK);
    });
    DefineDictionary(user, "241st", "/d/a.sdd");
    DefineDictionary(user, "242nd", "/d/b.sdd");
    CDicManageDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // No message at all: neither the added rows nor the save led to a complaint.
    EXPECT_TRUE(user.MessageTexts().isEmpty()) << user.MessageTexts().join("\n").toStdString();
    const CIniFile ini = LoadIni(settings.IniPath());
    EXPECT_EQ(Value(ini, "COMMON", "DIC_COUNT"), "242");
    // Sections count from 0, so the 241st dictionary is DIC240 and the 242nd is DIC241.
    EXPECT_EQ(Value(ini, "DIC240", "DIC_NAME"), "241st");
    EXPECT_EQ(Value(ini, "DIC241", "DIC_NAME"), "242nd");
}

// Uses show() and not DoModal, so no script is needed and the test can resize the dialog itself.
// Top left corner of the list and size of the buttons are taken once at the start and must hold at
// each size tried.
TEST_F(DicManageDlgTest, LayoutKeepsTheButtonsInABottomRow)
{
    CDicManageDlg dlg;
    dlg.show();
    const QRect list = dlg.Item(kList)->geometry();
    const QSize button = dlg.Item(kDelete)->size();
    for (const QSize size : {QSize(400, 500), QSize(240, 300), QSize(360, 560)}) {
        SCOPED_TRACE(size.width());
        dlg.resize(size);
        const int cx = size.width(), cy = size.height(), w = button.width(), h = button.height();
        // The corner of the list stays while its far edges follow the dialog. It leaves 5 pixels
        // at the right, and at the bottom the button height plus 10: 5 below the buttons and 5
        // between them and the list.
        EXPECT_EQ(dlg.Item(kList)->geometry(), QRect(list.x(), list.y(), cx - list.x() - 5, cy - h - list.y() - 10));
        // The order from left to right, counted back from the right edge, with each button taking
        // its width plus 5 pixels. With buttons 60 wide in a dialog 400 wide, Delete starts at 400
        // - 5 * 65 = 75 and Cancel at 400 - 65 = 335, which leaves 5 pixels at the right.
        const int order[] = {kDelete, kAdd, kChange, IDOK, IDCANCEL};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(dlg.Item(order[i])->geometry(), QRect(cx - (5 - i) * (w + 5), cy - h - 5, w, h)) << i;
        // The list ends 5 pixels above the buttons.
        EXPECT_EQ(dlg.Item(kList)->geometry().bottom() + 1 + 5, dlg.Item(kDelete)->y());
    }
}

TEST_F(DicManageDlgTest, OnANarrowScreenTheDialogFillsTheWidth)
{
    CDicManageDlg probe;
    // 20 pixels less than the dialog's own template width, so the dialog cannot open at its
    // designed width.
    const int narrow = probe.TemplateSize().width() - 20;
    // The override outlives this test's objects, so it is set before the dialog opens and has to
    // be taken back at the end.
    OverrideAvailableScreenSize(QSize(narrow, 700));
    user.Drive([&](QDialog& d) {
        CDicManageDlg& dlg = Dlg(d);
        // Its frame, border included, fills the screen's width.
        EXPECT_EQ(dlg.frameGeometry().width(), narrow);
        // QRect::right() is the last column inside the rectangle. In a dialog 300 wide it would be
        // 294, which leaves columns 295 to 299, the usual margin of 5.
        EXPECT_EQ(dlg.Item(IDCANCEL)->geometry().right(), dlg.width() - 6);
        EXPECT_EQ(dlg.Item(kList)->geometry().right(), dlg.width() - 6);
        // Delete is the leftmost button, so if it starts inside the dialog, no button is cut off
        // at the left.
        EXPECT_GE(dlg.Item(kDelete)->x(), 0);
        SaveShot(dlg, "dicmanage-narrow.png");
        Click(dlg, IDCANCEL);
    });
    CDicManageDlg dlg;
    // An EXPECT and not an ASSERT: a failing ASSERT would leave the test before the override below
    // is taken back, and later tests would run with the narrow screen.
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    OverrideAvailableScreenSize(std::nullopt);
}

// OK on a settings file in a folder that cannot be made: the message names
// the file, and the dialog's list stays in use (the next dialog shows it)
// until a save succeeds, which then writes it.
TEST_F(DicManageDlgTest, AFailedSaveSaysSoAndKeepsTheListInUseUntilASaveSucceeds)
{
    // An ordinary file named "block" stands where the folder would have to be, so the folder
    // cannot be made and the save has to fail.
    settings.Dir().Write("block", "");
    const std::string iniPath = settings.Dir().File("block/sendalo.ini");
    g_strIniPath = platform::FromUtf8(iniPath);
    user.Drive([&](QDialog& d) {
        Click(Dlg(d), kAdd);
        Click(Dlg(d), IDOK);
    });
    DefineDictionary(user, "영한", "/d/english.sdd").AnswerMessageBox();
    {
        CDicManageDlg dlg;
        // The failed save is reported in a message, but the dialog still ends with IDOK. The
        // braces destroy this dialog before the next one is built, so the second one cannot take
        // its list from the first object.
        ASSERT_EQ(dlg.DoModal(), IDOK);
    }
    ASSERT_EQ(user.MessageTexts().size(), 1);
    // The path of the file follows the fixed opening words. Just the beginning and the end of the
    // text are checked; what stands between them is left open.
    const QString message = user.MessageTexts().front();
    EXPECT_TRUE(message.startsWith(Q("설정 파일을 저장하지 못했습니다 - ") + QString::fromStdString(iniPath)))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(Q("바뀐 설정은 센달로를 끝낼 때까지만 쓰입니다."))) << message.toStdString();

    // With the file out of the way the folder can be made, so the same settings path works for the
    // second save.
    std::filesystem::remove(settings.Dir().File("block"));
    // Forgets the first round, so that the check for no messages further down counts the second
    // dialog alone.
    user.Clear();
    user.Drive([&](QDialog& d) {
        // Nothing has been written to disk so far, so this row can only come from the list kept in
        // memory after the failed save.
        EXPECT_EQ(Rows(Dlg(d)), QStringList{Q("영한|/d|english.sdx|english.sdd")});
        Click(Dlg(d), IDOK);
    });
    {
        CDicManageDlg dlg;
        ASSERT_EQ(dlg.DoModal(), IDOK);
    }
    EXPECT_TRUE(user.MessageTexts().isEmpty());
    const CIniFile ini = LoadIni(iniPath);
    EXPECT_EQ(Value(ini, "COMMON", "DIC_COUNT"), "1");
    EXPECT_EQ(Value(ini, "DIC0", "DIC_NAME"), "영한");
}

// A settings file in another encoding holds settings that were never read
// (the font, other dictionaries): OK does not save over it.
TEST_F(DicManageDlgTest, OkDoesNotSaveOverASettingsFileThatCannotBeRead)
{
    const std::string utf8 = "[FONT_INFO]\nFONT_FACE=NanumGothic\n[COMMON]\nDIC_COUNT=0\n";
    // Written as raw bytes and not through WriteIni, which would go through the store and produce
    // a file that it can read.
    settings.Dir().Write("sendalo.ini", utf8);
    user.Drive([&](QDialog& d) {
        EXPECT_TRUE(Rows(Dlg(d)).isEmpty());
        Click(Dlg(d), kAdd);
        Click(Dlg(d), IDOK);
    });
    DefineDictionary(user, "영한", "/d/english.sdd").AnswerMessageBox();
    CDicManageDlg dlg;
    // As with a failed save, the dialog ends with IDOK and the message alone tells the user that
    // nothing was written. The bytes compared at the end show that the font setting is still
    // there.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(user.MessageTexts().size(), 1);
    EXPECT_TRUE(user.MessageTexts().front().startsWith(Q("설정 파일을 읽을 수 없어 저장하지 않았습니다 - ") +
                                                       QString::fromStdString(settings.IniPath())));
    EXPECT_EQ(ReadFileBytes(settings.IniPath()), utf8);
}

// The folder of a settings file named by hand is made on the first save.
TEST_F(DicManageDlgTest, TheMissingFolderOfTheSettingsFileIsMade)
{
    // Two levels are absent, "new" and "folder", so making just the last one would not be enough.
    const std::string iniPath = settings.Dir().File("new/folder/sendalo.ini");
    g_strIniPath = platform::FromUtf8(iniPath);
    // OK without any edit still saves: the new file holds a DIC_COUNT of "0".
    user.Drive([&](QDialog& d) { Click(Dlg(d), IDOK); });
    CDicManageDlg dlg;
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(user.MessageTexts().isEmpty());
    EXPECT_EQ(Value(LoadIni(iniPath), "COMMON", "DIC_COUNT"), "0");
}

// Tests the sharing rule as a plain function, without a dialog. With room to spare the first
// column takes the rest: the wants 60, 70, 80 and 80 make 290, so at 400 the name gets 60 + 110 =
// 170. With too little room, the minimums come first; below those, each column shrinks alike: 85
// is half of the 170 the minimums need, so 40, 40, 50, 40 become 20, 20, 25, 20.
TEST(DicManageColumns, ShareTheListsWidth)
{
    struct Case {
        const char* what;
        // One entry per column in both lists, which have the same length within a case. The last
        // case has two columns, so the rule is not tied to four.
        std::vector<int> wanted, minimum;
        int width;
        std::vector<int> expected;
    } cases[] = {
        {"room to spare goes to the name", {60, 70, 80, 80}, {40, 40, 50, 40}, 400, {170, 70, 80, 80}},
        {"exactly the wants", {60, 70, 80, 80}, {40, 40, 50, 40}, 290, {60, 70, 80, 80}},
        {"a want below its header counts as the header", {10, 70, 80, 80}, {40, 40, 50, 40}, 300, {70, 70, 80, 80}},
        // 120 are wanted beyond the minimums (20, 30, 30, 40) and 40 are there:
        // a third of each, rounded down, the odd pixel to the name.
        {"too little: minimums, the rest by the wants beyond them", {60, 70, 80, 80}, {40, 40, 50, 40}, 210,
         {47, 50, 60, 53}},
        {"not even the minimums: in proportion to them", {60, 70, 80, 80}, {40, 40, 50, 40}, 85, {20, 20, 25, 20}},
        {"nothing", {60, 70}, {40, 40}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument is 0 throughout, and in the expected widths it is column 0, the name,
        // that receives spare and rounding pixels.
        const std::vector<int> widths = ShareColumnWidths(c.wanted, c.minimum, c.width, 0);
        EXPECT_EQ(widths, c.expected);
        // Whatever the case, the widths must add up to the given width exactly, so that rounding
        // neither leaves a gap nor makes the list scroll sideways.
        int total = 0;
        for (int w : widths)
            total += w;
        EXPECT_EQ(total, c.width);
    }
}

TEST_F(DicManageDlgTest, ALongListFollowsAFinger)
{
    std::vector<IniTriple> entries = {{"COMMON", "DIC_COUNT", "60"}};
    std::vector<std::string> names; // the triples keep pointers
    // All names are stored before the next loop takes pointers to them. Taking c_str() while the
    // vector still grows could leave pointers to strings that have since moved.
    for (int n = 0; n < 60; ++n)
        names.push_back("DIC" + std::to_string(n));
    for (const std::string& section : names) {
        entries.push_back({section.c_str(), "DIC_NAME", section.c_str()});
        entries.push_back({section.c_str(), "DIC_PATH", "/card"});
        entries.push_back({section.c_str(), "DIC_INDEX", "d.sdx"});
        entries.push_back({section.c_str(), "DIC_DATA", "d.sdd"});
    }
    WriteIni(settings.IniPath(), entries);
    user.Drive([&](QDialog& d) {
        QTreeWidget* list = List(Dlg(d));
        QScrollBar* bar = list->verticalScrollBar();
        // Sixty rows must be more than the list can show; otherwise there would be nothing to
        // scroll and the flick would prove nothing.
        ASSERT_GT(bar->maximum(), 0);
        QWidget* viewport = list->viewport();
        // The finger moves upwards, from near the bottom edge to near the top, which pushes the
        // content up and lets the scroll bar's value rise from 0.
        Flick(viewport, QPoint(20, viewport->height() - 5), QPoint(20, 5));
        // The list goes on moving after the finger has lifted, so the position and the selection
        // are read once it has come to rest.
        ASSERT_TRUE(ScrollerStops(viewport));
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(SelectedRow(Dlg(d)), -1); // a flick chooses no row
        Click(Dlg(d), IDCANCEL);
    });
    CDicManageDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}
