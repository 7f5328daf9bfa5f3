// The word search dialog on real widgets (offscreen), driven through the
// modal seam: the search, the window of headwords, the scroll bar, the
// double-click, the layout and the input panel.
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numeric>
#include <random>
#include <unistd.h>

#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "platform/file.h"
#include "common/reader.h"
#include "platform/ui/inputpanel.h"
#include "tests/support/scripted_responder.h"
#include "tests/viewer/search/open_dictionary.h"
#include "viewer/search/wordsearchdlg.h"
#include "viewer/session.h"

using platform::ui::IDCANCEL;
using platform::ui::IDOK;
using platform::ui::ScriptedResponder;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The dialog with its handlers in reach, and a list box that can be told to
// refuse an item.
class TestDlg : public CWordSearchDlg {
public:
    using CWordSearchDlg::FillList;
    using CWordSearchDlg::FindWord;
    using CWordSearchDlg::m_nListLines;
    using CWordSearchDlg::m_nPageStep;
    using CWordSearchDlg::OnVScroll;

    // Filling the list goes through this virtual call row by row, which is what lets a test break
    // a fill in the middle. At row refuseAt it returns refuseWith without calling the base, so
    // that row is not added. With refuseAt at 1, row 0 still goes in and row 1 reports the error.
    int PutString(int row, const QString& text, int entry) override
    {
        if (refuseAt >= 0 && row == refuseAt)
            return refuseWith;
        return CWordSearchDlg::PutString(row, text, entry);
    }
    // A negative row switches refusal off, so the dialog fills normally until a test sets this.
    int refuseAt = -1;
    // Handed back as PutString's result for the refused row; the failure test tries -1 and -2,
    // which lead to different messages.
    int refuseWith = -1;

    QComboBox* Combo() const { return Item<QComboBox>(IDC_WORD); }
    QPushButton* FindButton() const { return Item<QPushButton>(IDC_FIND); }
    QListWidget* List() const { return Item<QListWidget>(IDC_WORD_LIST); }
    QScrollBar* Bar() const { return Item<QScrollBar>(IDC_SCROLL); }
    QWidget* KeypadButton() const
    {
        // The keypad's button is looked up by its label among the dialog's direct children, not by
        // a control id like its neighbours. Gives null when no such button exists, so a changed
        // label shows up in the layout test.
        for (auto* button : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (button->text() == QString::fromUtf8("자판"))
                return button;
        return nullptr;
    }

    QStringList Words() const
    {
        QStringList words;
        for (int i = 0; i < List()->count(); ++i)
            words << List()->item(i)->text();
        return words;
    }
    // Entry numbers, not rows: they are read from the user data of the items. When the list starts
    // at entry 3, row 0 gives 3. Tests compare these with the index to see which window of it is
    // shown.
    std::vector<int> Entries() const
    {
        std::vector<int> entries;
        for (int i = 0; i < List()->count(); ++i)
            entries.push_back(List()->item(i)->data(Qt::UserRole).toInt());
        return entries;
    }
    // The entry at the top of the window, or -1 for an empty list, which is what a search past the
    // last headword leaves.
    int FirstEntry() const { return List()->count() ? List()->item(0)->data(Qt::UserRole).toInt() : -1; }
    // The entry of the selected headword, -1 for none.
    int SelectedEntry() const
    {
        const auto selected = List()->selectedItems();
        return selected.isEmpty() ? -1 : selected.front()->data(Qt::UserRole).toInt();
    }
    // Whether the selected row lies whole inside the list.
    bool SelectedInView() const
    {
        const auto selected = List()->selectedItems();
        // The row's full rectangle has to lie in the viewport, so a last row that is partly cut
        // off counts as out of view, and so does having no selection.
        return !selected.isEmpty() && List()->viewport()->rect().contains(List()->visualItemRect(selected.front()));
    }

    void Search(const QString& word)
    {
        // Goes the user's way: the text is put into the field and the button gets a real click.
        // The click is handled before mouseClick returns, so callers can check the list at once
        // without running the event loop.
        Combo()->setEditText(word);
        QTest::mouseClick(FindButton(), Qt::LeftButton);
    }
};

// An open dictionary, as the view lends it to the dialog.
// Runs the dialog modally; the driver acts as the user. Closes the dialog
// (IDCANCEL) if the driver left it open.
int RunModal(TestDlg& dlg, ScriptedResponder& user, const std::function<void()>& driver)
{
    // An ASSERT that fails inside the driver returns from the driver alone, so the lines after it
    // still end the dialog and DoModal cannot be left waiting. The visibility check keeps the
    // result of a driver that has closed the dialog itself, such as IDOK after a double-click.
    user.Drive([&](QDialog&) {
        driver();
        if (dlg.isVisible())
            dlg.EndDialog(IDCANCEL);
    });
    return dlg.DoModal();
}

// Written out of order on purpose, so that the sorted index differs from the order in the data.
// The entry numbers used in the tests below are apple 0, banana 1, cherry 2, date 3 and fig 4.
const std::string FRUIT = EntriesText({{"date", "대추야자"},
                                       {"banana", "바나나"},
                                       {"fig", "무화과"},
                                       {"apple", "사과"},
                                       {"cherry", "버찌"}});

// Opened without a word, the dialog lists the dictionary from entry 0. The five fruits fit into
// the list, so words and entries can be compared whole.
TEST(WordSearchDlg, OpensAsTheTemplateSays)
{
    OpenDictionary dic(FRUIT);
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        EXPECT_EQ(dlg.windowTitle(), Q("단어찾기"));
        EXPECT_EQ(dlg.FindButton()->text(), Q("찾기"));
        EXPECT_TRUE(dlg.FindButton()->isDefault());
        EXPECT_TRUE(dlg.Combo()->isEditable());
        EXPECT_EQ(dlg.Bar()->orientation(), Qt::Vertical);
        // An editable combo box and its line edit share the focus through a focus proxy, so either
        // of them may be the one reported.
        EXPECT_TRUE(dlg.focusWidget() == dlg.Combo()->lineEdit() || dlg.focusWidget() == dlg.Combo());
        EXPECT_EQ(dlg.Words(), QStringList({"apple", "banana", "cherry", "date", "fig"}));
        EXPECT_EQ(dlg.Entries(), (std::vector<int>{0, 1, 2, 3, 4}));
        EXPECT_EQ(dlg.Bar()->minimum(), 0);
        // The bar runs to the last entry's number, not to the last full page. With five entries
        // the maximum is 4, and at that position the last headword stands alone at the top.
        EXPECT_EQ(dlg.Bar()->maximum(), 4);
        // As many lines as are at least partly visible in the list as shown.
        const int h = dlg.List()->visualItemRect(dlg.List()->item(0)).height();
        const int client = dlg.List()->viewport()->height();
        ASSERT_GT(h, 0);
        EXPECT_EQ(dlg.m_nListLines, (client + h - 1) / h);
        // A page is one line less than the window, so one line of the old window remains in view
        // after a page movement.
        EXPECT_EQ(dlg.m_nPageStep, dlg.m_nListLines - 1);
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();

    // A look at it with Hangul and Hanja, for people.
    const std::string out = qEnvironmentVariable("SENDA_TEST_OUT").toStdString();
    // Runs when the environment variable names a folder; otherwise the test ends without writing a
    // picture.
    if (!out.empty()) {
        std::filesystem::create_directories(out);
        OpenDictionary korean(EntriesText({{"사과", "apple"}, {"사람", "person"}, {"사랑", "love"},
                                           {"사전", "dictionary"}, {"辭典", "dictionary"}, {"사이", "between"},
                                           {"apple", "사과"}, {"사다리", "ladder"}, {"산", "mountain"}}));
        ScriptedResponder shot;
        TestDlg again;
        korean.Lend(again);
        // Set before the dialog is run, since the word is searched as the dialog opens; the
        // picture then shows the list at 사람.
        again.SetWord(u"사람");
        RunModal(again, shot, [&] { again.grab().save(QString::fromStdString(out + "/wordsearchdlg.png")); });
    }
}

// Checks the raw result of FindWord, then the list and the thumb after a search by the button. The
// raw result is not simply the first headword at or after the word: "cat" belongs between banana
// (1) and cherry (2) and gives 1, while "apple " gives 1, its place itself. The exact place is
// marked by the selected row, which the prefix test further down checks.
TEST(WordSearchDlg, FindPutsTheWordsPlaceAtTheTop)
{
    const struct {
        const char* word;
        int found;        // FindWord
        int firstEntry;   // the list's first item, -1 for an empty list
        int thumb;
    } cases[] = {
        {"cat", 1, 1, 1},
        {"dog", 3, 3, 3},
        {"aardvark", 0, 0, 0},
        {"zebra", 5, -1, 4}, // after the last headword: empty list, thumb at the bottom
        {"", 0, 0, 0},
        {"cherry", 2, 2, 2},
        {"CHERRY", 2, 2, 2},
        {"Fig", 4, 4, 4},
        {"apple", 0, 0, 0},
        {"apple ", 1, 1, 1}, // the blank counts: "apple " sorts after "apple"
    };
    OpenDictionary dic(FRUIT);
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        for (const auto& c : cases) {
            EXPECT_EQ(dlg.FindWord(Q(c.word).toStdU16String()), c.found) << c.word;
            // Moves the thumb off first, so that a search that fails to set it does not pass on
            // the position left by the case before.
            dlg.Bar()->setValue(2); // somewhere else first
            dlg.Search(Q(c.word));
            EXPECT_EQ(dlg.FirstEntry(), c.firstEntry) << c.word;
            EXPECT_EQ(dlg.Bar()->value(), c.thumb) << c.word;
            if (c.firstEntry >= 0) {
                // The window runs from the first entry to the end: for "dog" that is 5 - 3 = 2
                // rows, date and fig. The guard is needed because the subtraction is unsigned;
                // with -1 it would give 6 instead of the 0 rows of an empty list.
                EXPECT_EQ(dlg.Entries().size(), 5u - c.firstEntry) << c.word;
            }
        }
        EXPECT_EQ(dlg.Combo()->count(), 0); // the list of the word field stays empty
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

TEST(WordSearchDlg, InitialWordIsSearchedWhenTheDialogOpens)
{
    OpenDictionary dic(FRUIT);
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    // The capital is there to show two things: the comparison ignores case, so entry 3 is found,
    // and the field keeps the word as it was given.
    dlg.SetWord(u"Date");
    RunModal(dlg, user, [&] {
        EXPECT_EQ(dlg.Combo()->currentText(), "Date");
        EXPECT_EQ(dlg.Words(), QStringList({"date", "fig"}));
        EXPECT_EQ(dlg.Bar()->value(), 3);
    });
}

// Return in the word field has to search and leave the dialog open, although Return in a dialog
// commonly presses a button that closes it. By default an editable combo box also adds the entered
// text to its own list, so the count of 0 at the end shows that this is turned off.
TEST(WordSearchDlg, EnterSearchesAndNeverFillsTheWordList)
{
    OpenDictionary dic(FRUIT);
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        QLineEdit* edit = dlg.Combo()->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, "date");
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.FirstEntry(), 3);
        edit->clear();
        QTest::keyClicks(edit, "banana");
        // The keypad's Enter is another key code than Return and carries the keypad modifier, so
        // it needs its own check.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(dlg.FirstEntry(), 1);
        EXPECT_EQ(dlg.Combo()->count(), 0);
    });
}

// A Hangul input method keeps the syllable being typed outside the field's text until it is
// committed. A search has to commit it first. The dictionary also has 사 as a headword, so
// searching the committed part alone would put 사 at the top instead of 사과.
TEST(WordSearchDlg, SyllableStillBeingComposedIsSearched)
{
    OpenDictionary dic(EntriesText({{"사과", "apple"}, {"사람", "person"}, {"바다", "sea"}, {"사", "four"}}));
    for (const bool byEnter : {false, true}) {
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            QLineEdit* edit = dlg.Combo()->lineEdit();
            edit->setFocus();
            // The first event commits 사 and leaves ㄱ in composition; the second replaces the ㄱ by
            // 과. The field's text then holds one syllable while the user sees two.
            QInputMethodEvent typed(Q("ㄱ"), {});
            typed.setCommitString(Q("사"));
            QApplication::sendEvent(edit, &typed);
            QInputMethodEvent composing(Q("과"), {});
            QApplication::sendEvent(edit, &composing);
            ASSERT_EQ(edit->text(), Q("사")); // the pre-edit is not yet in the text
            if (byEnter)
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::mouseClick(dlg.FindButton(), Qt::LeftButton);
            // The search itself has committed the open syllable, whether it was started by Return
            // or by the button.
            EXPECT_EQ(edit->text(), Q("사과")) << byEnter;
            ASSERT_GT(dlg.List()->count(), 0);
            EXPECT_EQ(dlg.List()->item(0)->text(), Q("사과")) << byEnter;
            // Once committed, searching again adds nothing twice.
            QTest::mouseClick(dlg.FindButton(), Qt::LeftButton);
            EXPECT_EQ(edit->text(), Q("사과"));
        });
    }
}

// 200 entries w000 … w199, more than one list holds.
std::string ManyWords(int n)
{
    std::string text;
    char head[16];
    for (int i = 0; i < n; ++i) {
        // Three padded digits make alphabetical order the same as numeric order, so entry i is the
        // word with number i. This holds up to 1000 entries; with one more, w1000 would sort
        // between w100 and w101.
        std::snprintf(head, sizeof head, "w%03d", i);
        text += std::string(head) + "\nbody\n\n";
    }
    return text;
}

TEST(WordSearchDlg, LineAndPageMovementsStopAtBothEnds)
{
    OpenDictionary dic(ManyWords(200));
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        const int step = dlg.m_nPageStep;
        // The table below relies on these limits. A step above 2 keeps step - 1 a real position
        // away from 0, and a window under 100 lines keeps 100 + step and 100 - step away from both
        // ends, so those two cases are not cut short.
        ASSERT_GT(step, 2);
        ASSERT_LT(dlg.m_nListLines, 100);
        EXPECT_EQ(static_cast<int>(dlg.Entries().size()), dlg.m_nListLines);
        using A = QAbstractSlider;
        // Targets are clamped to 0 and 199. With a step of 9, a page down from 190 lands exactly
        // on 199, and from 191 it would reach 200 and stops at 199; a page up from 8 would reach
        // -1 and stops at 0.
        const struct {
            int from;
            A::SliderAction action;
            int to;
        } cases[] = {
            {0, A::SliderSingleStepSub, 0},
            {0, A::SliderSingleStepAdd, 1},
            {199, A::SliderSingleStepAdd, 199},
            {199, A::SliderSingleStepSub, 198},
            {0, A::SliderPageStepAdd, step},
            {100, A::SliderPageStepAdd, 100 + step},
            {199 - step, A::SliderPageStepAdd, 199},
            {199 - step + 1, A::SliderPageStepAdd, 199}, // fewer than a page to go: the last entry
            {step - 1, A::SliderPageStepSub, 0},         // near the start: entry 0
            {step, A::SliderPageStepSub, 0},
            {100, A::SliderPageStepSub, 100 - step},
            {100, A::SliderToMinimum, 0},
            {100, A::SliderToMaximum, 199},
        };
        for (const auto& c : cases) {
            // Puts the list and the thumb at the starting entry together, so a case does not
            // depend on where the one before it ended.
            dlg.FillList(c.from);
            dlg.Bar()->triggerAction(c.action);
            QApplication::processEvents(); // the movement has ended: the list follows
            EXPECT_EQ(dlg.Bar()->value(), c.to) << c.from << " " << c.action;
            EXPECT_EQ(dlg.FirstEntry(), c.to) << c.from << " " << c.action;
        }
        // At the bottom only the last headword is left.
        dlg.Bar()->triggerAction(A::SliderToMaximum);
        QApplication::processEvents();
        EXPECT_EQ(dlg.Words(), QStringList({"w199"}));
    });
}

// Calls the scroll handler directly, without the bar's own events, to separate its two parts: one
// code moves the thumb, another ends the movement and refills the list.
TEST(WordSearchDlg, ScrollCodesWorkOnTheWholeIndex)
{
    OpenDictionary dic(ManyWords(200));
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        dlg.OnVScroll(CWordSearchDlg::SB_THUMBPOSITION, 150);
        dlg.OnVScroll(CWordSearchDlg::SB_THUMBTRACK, 20); // nothing
        dlg.OnVScroll(42, 20);                            // no such code: nothing
        EXPECT_EQ(dlg.Bar()->value(), 150);
        EXPECT_EQ(dlg.FirstEntry(), 0); // only moved the thumb
        // The position passed with the end code is 0, yet the list starts at 150: the refill goes
        // by where the thumb stands, not by this argument.
        dlg.OnVScroll(CWordSearchDlg::SB_ENDSCROLL, 0);
        EXPECT_EQ(dlg.FirstEntry(), 150);
        EXPECT_EQ(dlg.List()->item(0)->text(), "w150");
    });
}

// While the button is held the thumb moves but the list waits. The events are processed once
// before the release, to show that the press has not merely queued a refill that would come later.
TEST(WordSearchDlg, PressingTheScrollBarMovesTheThumbAndTheListFollowsOnRelease)
{
    OpenDictionary dic(ManyWords(200));
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        QScrollBar* bar = dlg.Bar();
        // Below the thumb, above the lower arrow: a page down.
        const QPoint page(bar->width() / 2, bar->height() * 3 / 4);
        QTest::mousePress(bar, Qt::LeftButton, {}, page);
        // The value started at 0, so one page down equals the page step.
        EXPECT_EQ(bar->value(), dlg.m_nPageStep);
        QApplication::processEvents();
        EXPECT_EQ(dlg.FirstEntry(), 0); // still held: only the thumb moved
        QTest::mouseRelease(bar, Qt::LeftButton, {}, page);
        QApplication::processEvents();
        EXPECT_EQ(dlg.FirstEntry(), dlg.m_nPageStep);

        // The lower arrow: one line.
        const int before = bar->value();
        // Three pixels above the bottom edge lies inside the lower arrow. Press and release
        // together make one line, counted from the value the page movement left.
        const QPoint arrow(bar->width() / 2, bar->height() - 3);
        QTest::mousePress(bar, Qt::LeftButton, {}, arrow);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, arrow);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), before + 1);
        EXPECT_EQ(dlg.FirstEntry(), before + 1);
    });
}

TEST(WordSearchDlg, DraggingTheThumbChangesTheListOnlyOnRelease)
{
    OpenDictionary dic(ManyWords(200));
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        QScrollBar* bar = dlg.Bar();
        // Takes the arrow to be as high as the bar is wide, so three pixels further down hits the
        // thumb, which stands at the top for value 0.
        const QPoint thumb(bar->width() / 2, bar->width() + 3); // just below the upper arrow
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
            // The event is built by hand because a drag needs the held button stated in each move;
            // the global position is given as well, to match the local one. Events are processed
            // after each step, so a refill that was queued too early would be seen.
            QMouseEvent event(type, at, bar->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
            QApplication::processEvents();
        };
        send(QEvent::MouseButtonPress, thumb, Qt::LeftButton);
        // Confirms that the press caught the thumb. On the groove it would have been a page
        // movement, and the moves that follow would not be a drag.
        ASSERT_TRUE(bar->isSliderDown());
        for (int y = thumb.y(); y <= bar->height() / 2; y += 10)
            send(QEvent::MouseMove, {thumb.x(), y}, Qt::LeftButton);
        // The slider position is read here, because it follows a drag even if the value waits for
        // the release. A bound is used instead of an exact number, since the mapping from pixels
        // to entries depends on the sizes of the bar and its thumb.
        EXPECT_GT(bar->sliderPosition(), 20);
        EXPECT_EQ(dlg.FirstEntry(), 0); // the pen is still down
        // No button is passed as held, since after a release the state of the buttons no longer
        // includes the left one.
        send(QEvent::MouseButtonRelease, {thumb.x(), bar->height() / 2}, Qt::NoButton);
        EXPECT_FALSE(bar->isSliderDown());
        EXPECT_GT(bar->value(), 20);
        EXPECT_EQ(dlg.FirstEntry(), bar->value());
    });
}

// Two halves: a double-click below the items with nothing selected chooses nothing and leaves the
// dialog open, and a double-click on a row closes it with that row's entry.
TEST(WordSearchDlg, DoubleClickChoosesTheSelectedHeadwordOnly)
{
    OpenDictionary dic(FRUIT);
    {
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        const int result = RunModal(dlg, user, [&] {
            // A row may be selected from the opening, and a double-click would then have something
            // to choose.
            dlg.List()->clearSelection();
            QWidget* viewport = dlg.List()->viewport();
            const QRect last = dlg.List()->visualItemRect(dlg.List()->item(4));
            // The click has to land in the empty area under the last row. If the list were too
            // short for that, the rest of this case would test something else, so it stops here.
            ASSERT_LT(last.bottom() + 5, viewport->height()); // room below the items
            QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(5, last.bottom() + 5));
            EXPECT_TRUE(dlg.isVisible()); // nothing selected: nothing chosen
            EXPECT_EQ(dlg.GetChosenEntry(), -1);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(dlg.GetChosenEntry(), -1);
    }
    {
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        dlg.SetWord(u"banana"); // the list starts at entry 1
        const int result = RunModal(dlg, user, [&] {
            const QRect second = dlg.List()->visualItemRect(dlg.List()->item(1));
            QTest::mouseClick(dlg.List()->viewport(), Qt::LeftButton, {}, second.center());
            QTest::mouseDClick(dlg.List()->viewport(), Qt::LeftButton, {}, second.center());
            EXPECT_FALSE(dlg.isVisible());
        });
        // The double-click has already hidden the dialog, so RunModal does not cancel it and the
        // result is the dialog's own.
        EXPECT_EQ(result, IDOK);
        // The list starts at banana, so row 1 is 1 + 1 = entry 2.
        EXPECT_EQ(dlg.GetChosenEntry(), 2); // "cherry": the item's entry, not its row
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
}

// Watches the signals between the list's model and its view during two fills, then checks that
// what the view lays out, hits and paints agrees with the new items.
TEST(WordSearchDlg, EachFillReachesTheViewInOneStep)
{
    OpenDictionary dic(ManyWords(200));
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        QListWidget* list = dlg.List();
        // Row 3, counted from 0. Its place is kept as a point that is clicked again later, when
        // other entries stand there. It is selected now so that the refills start from a list with
        // a selection.
        const QRect third = list->visualItemRect(list->item(3));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        ASSERT_EQ(list->selectedItems().size(), 1);

        // The model tells the view nothing item by item, only that it was
        // reset, once a fill, with the items in place.
        int itemSignals = 0, resets = 0, aboutToReset = 0, rowsAtReset = -1;
        QAbstractItemModel* model = list->model();
        // Serves as the context of the connections. It is declared after the counters and so
        // destroyed before them, which cuts the connections before the counters they write to are
        // gone; the dialog and its model live on after the driver.
        QObject counting; // the counts end with this driver
        for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            QObject::connect(model, signal, &counting, [&] { ++itemSignals; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &counting, [&] { ++itemSignals; });
        QObject::connect(model, &QAbstractItemModel::modelAboutToBeReset, &counting, [&] { ++aboutToReset; });
        QObject::connect(model, &QAbstractItemModel::modelReset, &counting, [&] {
            ++resets;
            // Read inside the signal, to prove that the rows are already there at the moment the
            // view is told to look again.
            rowsAtReset = model->rowCount();
        });

        // A window of one line, then a full one: the view follows both ways,
        // row for row.
        dlg.Bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QApplication::processEvents();
        ASSERT_EQ(dlg.Words(), QStringList({"w199"}));
        EXPECT_EQ(resets, 1);
        EXPECT_EQ(aboutToReset, 1);
        EXPECT_EQ(rowsAtReset, 1);
        // One row is left, so the old place of row 3 has to be empty. A view that kept its former
        // layout would still find an item there.
        EXPECT_EQ(list->itemAt(third.center()), nullptr);
        dlg.Search("w150");
        EXPECT_EQ(resets, 2);
        EXPECT_EQ(aboutToReset, 2);
        EXPECT_EQ(rowsAtReset, list->count());
        ASSERT_EQ(dlg.FirstEntry(), 150);
        ASSERT_GT(list->count(), 3);
        for (int i = 0; i < list->count(); ++i) {
            const QRect place = list->visualItemRect(list->item(i));
            ASSERT_FALSE(place.isEmpty()) << i;
            // Goes from item to rectangle and back to the item, which fails if the view's layout
            // and the model's rows have come apart.
            EXPECT_EQ(list->itemAt(place.center()), list->item(i)) << i;
        }
        EXPECT_EQ(itemSignals, 0);
        // And paints it: every row's text leaves ink on it.
        const QImage shown = list->viewport()->grab().toImage();
        // The bottom right corner serves as the background colour, as the short headwords here do
        // not reach that far.
        const QRgb paper = shown.pixel(shown.width() - 1, shown.height() - 1);
        for (int i = 0; i < list->count(); ++i) {
            // Clipped to the picture, since a last row can extend below the viewport and its lower
            // pixels would lie outside the image.
            const QRect place = list->visualItemRect(list->item(i)).intersected(shown.rect());
            if (place.height() < 4)
                continue; // a last line all but cut off
            bool ink = false;
            for (int y = place.top(); y <= place.bottom() && !ink; ++y)
                for (int x = place.left(); x < place.left() + 40 && !ink; ++x)
                    ink = shown.pixel(x, y) != paper;
            EXPECT_TRUE(ink) << "row " << i << " is blank";
        }

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, third.center());
        EXPECT_FALSE(dlg.isVisible());
    });
    // Row 3 of a window that starts at 150. The selection made before the refills, entry 3, has no
    // influence on the choice.
    EXPECT_EQ(dlg.GetChosenEntry(), 153);
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

// A headword line is cut after 256 bytes, which can split a double-byte character. The remaining
// half is dropped without a message. The two headwords show a cut inside a character and one
// between characters.
TEST(WordSearchDlg, LongHeadwordLinesAreCutAt256Bytes)
{
    // The single letter shifts the syllables to odd positions. Without it, 128 syllables of two
    // bytes would fill the 256 exactly and the cut would split nothing. It also sorts this
    // headword before the row of x, so it is item 0 although it is written second.
    std::string hangul = "a";
    for (int i = 0; i < 150; ++i)
        hangul += "가";
    const std::string ascii(300, 'x');
    OpenDictionary dic(Cp949(ascii + "\nbody\n\n" + hangul + "\nbody\n\n"));
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        ASSERT_EQ(dlg.List()->count(), 2);
        // 1 + 2 × 127 bytes, and the half character the cut left is dropped.
        EXPECT_EQ(dlg.List()->item(0)->text(), Q("a") + QString(127, QChar(0xAC00)));
        EXPECT_EQ(dlg.List()->item(1)->text(), QString(256, 'x'));
    });
    EXPECT_TRUE(user.MessageTexts().isEmpty()) << user.MessageTexts().join("\n").toStdString();
}

TEST(WordSearchDlg, LayoutFollowsTheDialogsSize)
{
    OpenDictionary dic(FRUIT);
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        QWidget* c = dlg.Combo();
        QWidget* b = dlg.FindButton();
        QWidget* l = dlg.List();
        QWidget* s = dlg.Bar();
        // Taken once, as the dialog opens; the expected places below use these sizes and margins
        // with the dialog's current width and height.
        const QRect c0 = c->geometry(), b0 = b->geometry(), l0 = l->geometry(), s0 = s->geometry();
        // Larger, smaller, then back to the template's size, so that a layout that adds up
        // differences from one resize to the next would drift and fail.
        for (const QSize size : {QSize(420, 330), QSize(250, 200), dlg.TemplateSize()}) {
            dlg.resize(size);
            QApplication::processEvents();
            const int cx = dlg.width(), cy = dlg.height();
            const int listHeight = cy - c0.height() - c0.top() - 10;
            // The keypad's button, as wide as 찾기, stands between the field and 찾기.
            const int keypadButton = b0.width() + 5;
            // With 찾기 50 wide, a left margin of 5 and a dialog 420 wide, the field gets 420 - 50 -
            // 5 - 10 - 55 = 300 and ends at 305. The keypad's button then takes 310 to 360 and 찾기
            // 365 to 415, which leaves gaps of 5.
            EXPECT_EQ(c->geometry(),
                      QRect(c0.left(), c0.top(), cx - b0.width() - c0.left() - 10 - keypadButton, c0.height()));
            EXPECT_EQ(b->geometry(), QRect(cx - b0.width() - 5, c0.top(), b0.width(), b0.height()));
            EXPECT_EQ(dlg.KeypadButton()->geometry(),
                      QRect(cx - b0.width() - 5 - keypadButton, c0.top(), b0.width(), b0.height()));
            EXPECT_EQ(l->geometry(), QRect(l0.left(), l0.top(), cx - s0.width() - l0.left() - 5, listHeight));
            EXPECT_EQ(s->geometry(), QRect(cx - s0.width() - 5, s0.top(), s0.width(), listHeight));
            // The field and the list stretch; the button and the bar keep 5 pixels to the right edge.
            EXPECT_EQ(cx - (b->geometry().right() + 1), 5);
            EXPECT_EQ(cx - (s->geometry().right() + 1), 5);
            EXPECT_EQ(l->geometry().right() + 1, s->geometry().left());
        }
    });
}

// Opens the dialog once without a panel and takes that frame as the reference, then once for each
// position of a panel. The panels are placed from the reference frame, so the test does not depend
// on the size of the screen or the font.
TEST(WordSearchDlg, SitsAboveTheInputPanel)
{
    OpenDictionary dic(FRUIT);
    const auto openAt = [&](std::optional<QRect> panel) {
        // Set up before the dialog is opened, because its position is checked against the panel
        // that is there at that time. It stays in place until the lambda returns.
        platform::ui::FakeInputPanel keyboard(panel);
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        QRect frame;
        RunModal(dlg, user, [&] { frame = dlg.frameGeometry(); });
        return frame;
    };
    const QRect free = openAt(std::nullopt);
    ASSERT_GT(free.height(), 0);
    const int width = QGuiApplication::primaryScreen()->geometry().width();

    // A panel over the dialog's lower part: the dialog moves up onto it.
    const QRect covering(0, free.bottom() - 10, width, 300);
    QRect moved = openAt(covering);
    EXPECT_EQ(moved.top(), covering.top() - free.height());
    EXPECT_EQ(moved.left(), free.left());
    EXPECT_EQ(moved.size(), free.size());

    // A panel below the dialog: it stays.
    EXPECT_EQ(openAt(QRect(0, free.bottom() + 1, width, 100)), free);
    // A panel so high that the dialog cannot fit above it: it stays.
    EXPECT_EQ(openAt(QRect(0, free.height() - 1, width, 400)), free);
}

// Three kinds of trouble: bytes that do not decode, which show no message; a list that refuses an
// item, which shows one; and a search without a data file, which changes nothing and stays silent.
TEST(WordSearchDlg, FailuresShowTheirMessagesAndKeepTheList)
{
    // The second headword is no code page 949 text: it shows as replacement
    // characters, one per byte, and the words after it still come.
    OpenDictionary bad(std::string("apple\n\n\xFF\xFE\xFF\n\n\xB0\xA1\xCAz\n\n"));
    {
        ScriptedResponder user;
        TestDlg dlg;
        bad.Lend(dlg);
        RunModal(dlg, user, [&] {
            // In the last headword B0 A1 is 가. CA cannot form a character with z, so it becomes
            // one replacement character by itself and the z is kept.
            EXPECT_EQ(dlg.Words(), QStringList({"apple", Q("\uFFFD\uFFFD\uFFFD"), Q("가\uFFFDz")}));
        });
        EXPECT_TRUE(user.MessageTexts().isEmpty());
    }
    OpenDictionary dic(FRUIT);
    for (const auto& [code, text] : {std::pair{-1, "목록에 단어추가중 오류발생"}, std::pair{-2, "목록 메모리 부족"}}) {
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            // Brings the list and the thumb to entry 1, a place that is neither the start nor the
            // target of the failing search, so that a thumb left alone can be told from one that
            // was moved or reset.
            dlg.OnVScroll(CWordSearchDlg::SB_THUMBPOSITION, 1);
            dlg.OnVScroll(CWordSearchDlg::SB_ENDSCROLL, 0);
            ASSERT_EQ(dlg.FirstEntry(), 1);
            // Set after the first fills are done, as they have a row 1 too and would be stopped by
            // it.
            dlg.refuseAt = 1;
            dlg.refuseWith = code;
            // The answer has to be arranged before the search: the message box opens modally
            // inside it, and the call returns after the box is closed.
            user.AnswerMessageBox();
            dlg.Search("dog");
            // "dog" starts the window at entry 3. Row 0, date, is accepted; row 1, fig, is
            // refused.
            EXPECT_EQ(dlg.Words(), QStringList({"date"})); // filling stopped there
            EXPECT_EQ(dlg.Bar()->value(), 1);                    // and the thumb did not move
        });
        EXPECT_EQ(user.MessageTexts(), QStringList({Q(text)}));
    }
    {
        // No search result (no files any more): the list and the thumb stay.
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            dlg.FillList(2);
            // Taken away while the dialog is open and the list is filled from it, so the search
            // cannot read headwords, though the rows already shown remain.
            dlg.SetDataFile(nullptr);
            dlg.Search("apple");
            EXPECT_EQ(dlg.FirstEntry(), 2);
            EXPECT_EQ(dlg.Bar()->value(), 2);
        });
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
}

TEST(WordSearchDlg, EmptyDictionaryShowsAnEmptyListAndADisabledBar)
{
    // Braces, because with round brackets this line would declare a function instead of an object.
    OpenDictionary dic{std::string()};
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        EXPECT_EQ(dlg.List()->count(), 0);
        EXPECT_FALSE(dlg.Bar()->isEnabled());
        dlg.Search("anything");
        EXPECT_EQ(dlg.List()->count(), 0);
        // A disabled bar ignores the mouse but still carries out an action requested by code, so
        // the scroll path has to cope with an index of no entries.
        dlg.Bar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QApplication::processEvents();
        EXPECT_EQ(dlg.List()->count(), 0);
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

TEST(WordSearchDlg, DamagedFilesNeitherCrashNorHang)
{
    const TestDictionary good = BuildDictionary(FRUIT);
    {
        // An offset past the end shows an empty headword; 1 to 3 bytes at the
        // end of the index are no record.
        TestDictionary damaged = good;
        // The record of entry 3, date, starts after three records of four bytes; one byte inside
        // it is changed. The other records keep their offsets, so a single row becomes empty and
        // fig after it can still be found.
        damaged.index[3 * 4 + 2] = '\x40';
        // The index is now 23 bytes long, and 23 / 4 gives 5 whole records, so the bar still ends
        // at 4.
        damaged.index += "\x01\x02\x03";
        OpenDictionary dic(damaged);
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            EXPECT_EQ(dlg.Words(), QStringList({"apple", "banana", "cherry", "", "fig"}));
            EXPECT_EQ(dlg.Bar()->maximum(), 4);
            dlg.Search("fig");
            EXPECT_EQ(dlg.FirstEntry(), 4);
        });
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
    {
        // No data at all: every headword is empty.
        TestDictionary damaged = good;
        damaged.data.clear();
        OpenDictionary dic(damaged);
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            EXPECT_EQ(dlg.Words(), QStringList(5, QString()));
            dlg.Search("cherry");
            // With every headword empty there is no right place for a word, so the test asks for
            // no more than a list within the five entries.
            EXPECT_LE(dlg.List()->count(), 5);
        });
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
    // A fixed seed makes a failing round repeat in the next run.
    std::mt19937 rng(130);
    for (int round = 0; round < 10; ++round) {
        TestDictionary random;
        random.data.resize(rng() % 4000);
        // Up to 399 bytes, often not a multiple of 4, so incomplete last records occur here too.
        random.index.resize(rng() % 400);
        for (char& c : random.data)
            c = static_cast<char>(rng());
        for (char& c : random.index)
            c = static_cast<char>(rng() % 3 ? rng() % 16 : rng());
        OpenDictionary dic(random);
        ScriptedResponder user; // messages go unanswered; only survival counts here
        TestDlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            for (const char* word : {"a", "zz", "", "가"}) {
                dlg.Search(Q(word));
                // Whatever the offsets point to, a fill stops at the number of lines the list has.
                EXPECT_LE(dlg.List()->count(), dlg.m_nListLines);
            }
            dlg.Bar()->triggerAction(QAbstractSlider::SliderToMaximum);
            QApplication::processEvents();
        });
    }
}

// The list as the files hold it now: the headwords of the entries it
// names, read and decoded one by one.
QStringList HeadwordsNow(platform::File& index, platform::File& data, const std::vector<int>& entries)
{
    // Reads the files directly, without the dialog or anything it has kept, so that a stale row in
    // the list differs from the result.
    QStringList words;
    for (const int k : entries) {
        std::uint32_t offset = 0;
        std::u16string wide;
        // An entry that has no record, or whose text cannot be converted, gives a marker that
        // matches no headword of the test, so the comparison fails visibly instead of skipping a
        // row.
        if (!ReadEntryOffset(index, k, offset) || !platform::AnsiToWide(ReadHeadwordBytes(data, offset), wide))
            words << "(unreadable)";
        else
            words << QString::fromStdU16String(wide);
    }
    return words;
}

std::vector<int> Consecutive(int first, int count)
{
    // The count may be zero or negative when a search ends past the records. Without the limit, a
    // negative one would turn into a huge size.
    std::vector<int> entries(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        entries[static_cast<std::size_t>(i)] = first + i;
    return entries;
}

TEST(WordSearchDlg, ListsAfterSearchesAreTheFilesHeadwordsEvenAsTheFilesAreCut)
{
    // Entries in random order in the data file, as an unsorted source gives.
    std::vector<int> order(3000);
    std::iota(order.begin(), order.end(), 0);
    // Neighbours in the index now lie far apart in the data file, so rows of one window cannot be
    // read as one run of text.
    std::shuffle(order.begin(), order.end(), std::mt19937(8));
    std::string text;
    char head[16];
    for (const int i : order) {
        std::snprintf(head, sizeof head, "w%04d", i);
        text += std::string(head) + "\nbody\n\n";
    }
    OpenDictionary dic(text);
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    const int lines = 20;
    RunModal(dlg, user, [&] {
        // Fixes the window at 20 lines after the layout has set its own number, so the expected
        // rows do not depend on the font.
        dlg.m_nListLines = lines;
        const auto expectSearch = [&](const char* word, const std::string& what) {
            dlg.Search(Q(word));
            const std::int64_t found = FindHeadword(dic.index, dic.data, word);
            // Near the end fewer rows remain: for "w2990" it is 3000 - 2990 = 10. "w2999z" sorts
            // after the last headword, which leaves 0 rows and no first entry.
            const int shown = static_cast<int>(std::min<std::int64_t>(lines, ReadEntryCount(dic.index) - found));
            ASSERT_EQ(dlg.FirstEntry(), shown > 0 ? found : -1) << what << " " << word;
            EXPECT_EQ(dlg.Entries(), Consecutive(static_cast<int>(found), shown)) << what << " " << word;
            EXPECT_EQ(dlg.Words(), HeadwordsNow(dic.index, dic.data, dlg.Entries())) << what << " " << word;
        };
        // Covers exact words, words that fall between two headwords, one before the first, one
        // after the last, a mere prefix, and a window that the end of the index shortens.
        for (const char* word : {"w0000", "w1500", "w1500x", "w2999", "w2999z", "a", "w0777", "w07", "w2990"})
            expectSearch(word, "whole");
        // The data file cut to half under the open dialog: what the list
        // shows of it is what it holds now, empty headwords past its end.
        ASSERT_EQ(::truncate(dic.files.dataPath.c_str(), static_cast<off_t>(text.size() / 2)), 0);
        // The place found is not checked in this loop: with half of the headwords empty, the index
        // is no longer in order. The test asks that the rows agree with the files.
        for (const char* word : {"w1500", "w0100", "w2500"}) {
            dlg.Search(Q(word));
            EXPECT_EQ(dlg.Words(), HeadwordsNow(dic.index, dic.data, dlg.Entries())) << "data cut, " << word;
        }
        // The index cut: searches stay within the records left.
        ASSERT_EQ(::truncate(dic.files.indexPath.c_str(), 100 * INDEX_RECORD_SIZE), 0);
        for (const char* word : {"w0050", "w1500", "w0099", "w0000"}) {
            dlg.Search(Q(word));
            const std::int64_t found = FindHeadword(dic.index, dic.data, word);
            // A result of 100 means past the end, and the list is then empty.
            EXPECT_EQ(dlg.FirstEntry(), found < 100 ? found : -1) << "index cut, " << word;
            EXPECT_EQ(dlg.Entries(), Consecutive(static_cast<int>(found), static_cast<int>(std::min<std::int64_t>(lines, 100 - found))))
                << "index cut, " << word;
            EXPECT_EQ(dlg.Words(), HeadwordsNow(dic.index, dic.data, dlg.Entries())) << "index cut, " << word;
        }
    });
    // Neither cut may bring up a message box.
    EXPECT_TRUE(user.MessageTexts().isEmpty()) << user.MessageTexts().join("\n").toStdString();
}

TEST(WordSearchDlg, TheSessionsSearchCacheServesItsDialogsAndFollowsTheDictionaryOpen)
{
    // As many entries in both, so that no length tells them apart; the
    // second's words all sort before the first's.
    std::string other;
    char head[16];
    for (int i = 0; i < 300; ++i) {
        // The letter v puts these words before those of the other dictionary, so a headword left
        // over in the cache sends a search the wrong way. If a probe in the second dictionary were
        // answered with w150, that would sort after "v200" and the search would turn towards the
        // start.
        std::snprintf(head, sizeof head, "v%03d", i);
        other += std::string(head) + "\nbody\n\n";
    }
    TempDir dir;
    const DictionaryFiles one = WriteDictionary(dir, "one", BuildDictionary(ManyWords(300)));
    const DictionaryFiles two = WriteDictionary(dir, "two", BuildDictionary(other));
    DictionarySession session;
    const struct {
        const DictionaryFiles& files;
        const char* word;
        int entry;
    } steps[] = {{one, "w123", 123}, {two, "v200", 200}, {one, "w007", 7}, {one, "w250", 250}};
    for (const auto& step : steps) {
        // Opening the next pair has to make the session forget the headwords of the last one. The
        // final step opens the same dictionary again, which has to work as well.
        ASSERT_EQ(session.Open(step.files.dataPath, step.files.indexPath), DictionarySession::OpenOutcome::Opened);
        // Two dialogs in turn on the same files.
        for (int dialog = 0; dialog < 2; ++dialog) {
            ScriptedResponder user;
            TestDlg dlg;
            dlg.SetIndexFile(&session.IndexFile());
            dlg.SetDataFile(&session.DataFile());
            // The cache belongs to the session, not to the dialog. The second dialog therefore
            // starts with what the first one read and has to arrive at the same entry.
            dlg.SetSearchCache(&session.SearchCache());
            RunModal(dlg, user, [&] {
                dlg.Search(Q(step.word));
                EXPECT_EQ(dlg.FirstEntry(), step.entry) << step.word << " dialog " << dialog;
                ASSERT_GT(dlg.List()->count(), 0);
                EXPECT_EQ(dlg.List()->item(0)->text(), Q(step.word)) << dialog;
            });
            EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
            EXPECT_GT(session.SearchCache().GetBytes(), 0u); // kept for the next dialog
        }
    }
    session.Close();
    // Closing the dictionary empties the cache, as its headwords belong to files that are no
    // longer open.
    EXPECT_EQ(session.SearchCache().GetBytes(), 0u);
}

// An index lent alone, the data file staying, is searched afresh: nothing the
// dialog kept of the index before answers for the new one, which has as many
// records (so no count tells them apart) and other headwords at each.
TEST(WordSearchDlg, AnIndexLentAloneIsSearchedAfresh)
{
    TempDir dir;
    const DictionaryFiles all = WriteDictionary(dir, "all", BuildDictionary(ManyWords(300)));
    std::string records;
    {
        std::ifstream in(all.indexPath, std::ios::binary);
        records.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Makes sure that the pieces taken below exist; the last one starts at record 299.
    ASSERT_EQ(records.size(), 300u * INDEX_RECORD_SIZE);
    // w150, w150, w151, w151, ... w299, w299: sorted, over the same data.
    std::string doubled;
    // k / 2 takes each record of the upper half twice: k = 0 and 1 give record 150, k = 298 and
    // 299 give record 299. The result has 300 records, like the first index, and stays sorted.
    for (std::size_t k = 0; k < 300; ++k)
        doubled += records.substr((150 + k / 2) * INDEX_RECORD_SIZE, INDEX_RECORD_SIZE);
    platform::File data, index, other;
    ASSERT_TRUE(data.Open(all.dataPath));
    ASSERT_TRUE(index.Open(all.indexPath));
    ASSERT_TRUE(other.Open(dir.Write("doubled.sdx", doubled)));
    ScriptedResponder user;
    TestDlg dlg;
    dlg.SetDataFile(&data);
    dlg.SetIndexFile(&index);
    RunModal(dlg, user, [&] {
        for (const char* word : {"w200", "w151", "w280"}) {
            // The two indexes alternate within each round, so the change is tested in both
            // directions and with headwords of the other one just read.
            dlg.SetIndexFile(&index);
            dlg.Search(Q(word));
            EXPECT_EQ(dlg.FirstEntry(), std::atoi(word + 1)) << word;
            dlg.SetIndexFile(&other);
            dlg.Search(Q(word));
            // In the doubled index w200 stands at 2 * (200 - 150) = 100 and again at 101; the
            // first of the pair is expected. The same word is entry 200 in the full index.
            EXPECT_EQ(dlg.FirstEntry(), 2 * (std::atoi(word + 1) - 150)) << word;
            ASSERT_GT(dlg.List()->count(), 0);
            EXPECT_EQ(dlg.List()->item(0)->text(), Q(word));
        }
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

// Every double-byte code in the lead range that code page 949 decodes and
// the predicate accepts.
std::vector<std::string> Codes(int leadFrom, int leadTo, const std::function<bool(int, int)>& accept)
{
    std::vector<std::string> codes;
    for (int lead = leadFrom; lead <= leadTo; ++lead)
        for (int trail = 0x41; trail <= 0xFE; ++trail) {
            if (!accept(lead, trail))
                continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            std::u16string wide;
            // A pair that is no character comes out as more than one, like CA with z in the
            // failure test, so a length of one keeps the real codes.
            if (platform::AnsiToWide(code, wide) && wide.size() == 1)
                codes.push_back(code);
        }
    return codes;
}

TEST(WordSearchDlg, EveryHeadwordOfALargeMixedDictionaryIsFound)
{
    const auto high = [](int, int t) { return t >= 0xA1; };
    const std::vector<std::string> hangul = Codes(0xB0, 0xC8, high); // KS X 1001 syllables
    // For lead bytes up to A0 the whole range of trail bytes is used; above that, the trail bytes
    // from A1 on belong to the KS X 1001 characters and are left out.
    const std::vector<std::string> extra = Codes(0x81, 0xC6, [](int lead, int t) {
        return lead <= 0xA0 || t < 0xA1; // the additional syllables
    });
    const std::vector<std::string> hanja = Codes(0xCA, 0xFD, high);
    // The counts confirm the ranges: 25 lead bytes of 94 codes give 2350, 52 give 4888, and 2350 +
    // 8822 make up the 11172 modern syllables.
    ASSERT_EQ(hangul.size(), 2350u);
    ASSERT_EQ(extra.size(), 8822u);
    ASSERT_EQ(hanja.size(), 4888u);

    std::mt19937 rng(100000);
    const auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        std::string head;
        const int length = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < length; ++k) {
            switch (rng() % 5) {
            case 0: head += pick(hangul); break;
            case 1: head += pick(extra); break;
            case 2: head += pick(hanja); break;
            // One of 11 characters: letters in both cases, digits, a blank and a hyphen, to mix
            // case folding and punctuation with the double-byte codes.
            case 3: head += static_cast<char>("aAbBzZ019 -"[rng() % 11]); break;
            default: head += static_cast<char>('a' + rng() % 26); break;
            }
        }
        // A blank at either end is replaced. A headword of one blank would be a blank line and no
        // entry, and the count checked below would fall short of 100000.
        if (head.front() == ' ')
            head.front() = 'q';
        if (head.back() == ' ')
            head.back() = 'q';
        text += head + "\n.\n\n";
    }
    OpenDictionary dic(text);
    ASSERT_EQ(ReadEntryCount(dic.index), 100000);

    // The dialog is not run here; FindWord needs the two files it was lent and no visible list.
    TestDlg dlg;
    dic.Lend(dlg);
    int missed = 0;
    for (std::int64_t k = 0; k < 100000; ++k) {
        std::uint32_t offset = 0;
        ASSERT_TRUE(ReadEntryOffset(dic.index, k, offset));
        const std::string bytes = ReadHeadwordBytes(dic.data, offset);
        std::u16string typed; // what the user sees in the list and types
        ASSERT_TRUE(platform::AnsiToWide(bytes, typed)) << k;
        const int found = dlg.FindWord(typed);
        std::uint32_t foundOffset = 0;
        // Compares the keys, not the entry numbers. Random headwords can repeat or differ in case
        // alone, and then the search may land on another entry with an equal key.
        if (found < 0 || !ReadEntryOffset(dic.index, found, foundOffset) ||
            CompareHeadwordKeys(TrimHeadwordKey(ReadHeadwordBytes(dic.data, foundOffset)), TrimHeadwordKey(bytes)) != 0) {
            // The first five are reported one by one; the rest are counted, so that a general
            // failure does not flood the output.
            if (++missed <= 5)
                ADD_FAILURE() << "entry " << k << " not found (got " << found << ")";
        }
    }
    EXPECT_EQ(missed, 0);
}

// The headword keys of an open dictionary in index order, and the first of
// them that does not sort before a word, found by walking them.
struct IndexKeys {
    explicit IndexKeys(platform::File& index, platform::File& data)
    {
        for (std::int64_t k = 0, n = ReadEntryCount(index); k < n; ++k) {
            std::uint32_t offset = 0;
            // EXPECT and not ASSERT, because ASSERT returns from the function and cannot be used
            // in a constructor.
            EXPECT_TRUE(ReadEntryOffset(index, k, offset));
            // The key is stored as a string of its own, as the bytes it is taken from are a
            // temporary that ends with this statement.
            keys.emplace_back(TrimHeadwordKey(ReadHeadwordBytes(data, offset)));
        }
    }
    int FirstAtOrAfter(const std::string& word) const
    {
        // A plain walk from the front, slow but independent of the search it is compared with.
        // Gives the number of keys if all of them sort before the word. The caller passes the word
        // in code page 949, like the keys.
        int k = 0;
        while (k < static_cast<int>(keys.size()) && CompareHeadwordKeys(keys[static_cast<std::size_t>(k)], word) < 0)
            ++k;
        return k;
    }
    std::vector<std::string> keys;
};

TEST(WordSearchDlg, TheHighlightedRowIsTheFirstHeadwordAtOrAfterEveryPrefix)
{
    // Hangul words that share their first syllables, English ones in both
    // cases, and homographs.
    const char* syllables[] = {"사", "과", "랑", "람", "나", "무", "코", "드", "끼", "리", "가", "다"};
    const char* letters[] = {"a", "B", "c", "ha", "Klu", "fo", "o"};
    std::mt19937 rng(23);
    std::string text;
    for (int i = 0; i < 300; ++i) {
        std::string head;
        const int length = 1 + static_cast<int>(rng() % 4);
        const bool english = rng() % 3 == 0;
        for (int k = 0; k < length; ++k)
            head += english ? letters[rng() % std::size(letters)] : syllables[rng() % std::size(syllables)];
        // About one headword in ten is written three times, with bodies numbered 1 to 3, to get
        // runs of equal keys.
        const int copies = rng() % 10 == 0 ? 3 : 1;
        for (int c = 0; c < copies; ++c)
            text += head + "\n" + head + " " + std::to_string(c + 1) + "\n\n";
    }
    OpenDictionary dic(Cp949(text));
    const IndexKeys index(dic.index, dic.data);
    const int n = static_cast<int>(index.keys.size());

    // Every prefix of every headword, by characters as they are typed.
    std::vector<std::u16string> prefixes;
    for (const std::string& key : index.keys) {
        std::u16string wide;
        ASSERT_TRUE(platform::AnsiToWide(key, wide));
        // Cut by characters, not bytes, so a prefix does not end in half a syllable: 사과 gives 사
        // and 사과.
        for (std::size_t length = 1; length <= wide.size(); ++length)
            prefixes.push_back(wide.substr(0, length));
    }
    ScriptedResponder user;
    TestDlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        int misses = 0;
        for (const std::u16string& prefix : prefixes) {
            std::string ansi;
            ASSERT_TRUE(platform::WideToAnsi(prefix, ansi));
            const int expected = index.FirstAtOrAfter(ansi);
            const int probe = dlg.FindWord(prefix);
            dlg.Search(QString::fromStdU16String(prefix));
            // The selected row has to be the expected one and fully visible. For a word after the
            // last headword nothing may be selected, even if the list shows rows.
            const bool right = expected < n ? dlg.SelectedEntry() == expected && dlg.SelectedInView()
                                            : dlg.SelectedEntry() == -1;
            // The window FindWord starts, unless equal headwords lie above its start.
            const int top = expected < probe ? expected : probe;
            // If the probe is 10 and the place 11, the list starts at 10 and row 1 is selected. If
            // the probe is 12 in a run of equal headwords that starts at 10, the list starts at
            // 10.
            if (!right || dlg.FirstEntry() != (top < n ? top : -1)) {
                if (++misses <= 5)
                    ADD_FAILURE() << QString::fromStdU16String(prefix).toStdString() << ": selected "
                                  << dlg.SelectedEntry() << ", top " << dlg.FirstEntry() << ", expected " << expected
                                  << " at or below " << top;
            }
        }
        EXPECT_EQ(misses, 0) << "of " << prefixes.size();
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

TEST(WordSearchDlg, AWordOfSeveralEqualHeadwordsShowsTheFirstOfThemAtTheTop)
{
    // Seven 사과 among neighbours, as many as put the search's probe on a
    // later one of them.
    std::vector<std::pair<std::string, std::string>> entries{{"나무", "tree"}, {"사", "four"}, {"사람", "person"}};
    // The numbered bodies tell the equal headwords apart once one of them has been chosen.
    for (int i = 1; i <= 7; ++i)
        entries.push_back({"사과", "사과 뜻 " + std::to_string(i)});
    for (const char* tail : {"사랑", "아이", "코", "코드", "하늘"})
        entries.push_back({tail, "."});
    OpenDictionary dic(EntriesText(entries));
    const IndexKeys index(dic.index, dic.data);
    // In index order 나무 is 0, 사 is 1, the seven 사과 are 2 to 8 and 사람 is 9. The middle of the 15
    // records, 7, therefore lies inside the run. The two checks that follow pin down its ends.
    const int first = index.FirstAtOrAfter(Cp949("사과"));
    ASSERT_EQ(index.keys[static_cast<std::size_t>(first)], Cp949("사과"));
    ASSERT_EQ(index.keys[static_cast<std::size_t>(first) + 6], Cp949("사과"));

    for (const char* typed : {"사과", "사과 "}) { // the blank: after every 사과, none hidden
        ScriptedResponder user;
        TestDlg dlg;
        dic.Lend(dlg);
        const int result = RunModal(dlg, user, [&] {
            const int probe = dlg.FindWord(Q(typed).toStdU16String());
            dlg.Search(Q(typed));
            if (std::string(typed) == "사과") {
                // If the entries were changed so that the probe met the first 사과 directly, the
                // checks below would pass without testing the step back, so this line fails
                // instead.
                EXPECT_GT(probe, first); // the case this is about
                EXPECT_EQ(dlg.FirstEntry(), first);
                EXPECT_EQ(dlg.SelectedEntry(), first);
            } else {
                // With the blank, the word sorts after all seven, so the selection is 2 + 7 = 9,
                // 사람.
                EXPECT_EQ(dlg.SelectedEntry(), first + 7);
                EXPECT_EQ(dlg.List()->selectedItems().value(0)->text(), Q("사람"));
            }
            EXPECT_TRUE(dlg.SelectedInView());
            dlg.activateWindow(); // keys go where the focus is
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
            // Keys are sent to whichever widget has the focus, as a keyboard would. Down followed
            // by Return has to choose the row the search highlighted: the body read below is that
            // of the first 사과, so Down has not moved on to the second.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        EXPECT_EQ(result, IDOK) << typed;
        std::uint32_t offset = 0;
        ASSERT_TRUE(ReadEntryOffset(dic.index, dlg.GetChosenEntry(), offset));
        std::u16string body;
        ASSERT_TRUE(platform::AnsiToWide(ReadEntryTextBytes(dic.data, offset), body));
        if (std::string(typed) == "사과") {
            // The entry's text begins with its headword line and includes the blank line that ends
            // it.
            EXPECT_EQ(QString::fromStdU16String(body), Q("사과\n사과 뜻 1\n\n"));
        }
    }
}

} // namespace
