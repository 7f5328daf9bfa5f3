// The word search without a mouse: keys from the word field into the list
// and through the whole index, the list following the word as it is typed,
// and a finger flicking through the index.
#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QScroller>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/finger.h"
#include "tests/support/scripted_responder.h"
#include "tests/viewer/search/open_dictionary.h"
#include "viewer/search/wordsearchdlg.h"

using platform::ui::IDCANCEL;
using platform::ui::IDOK;
using platform::ui::ScriptedResponder;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Keys and the input method's text go where the focus is, as a person's
// do: in the word field that is the combo box, which takes some keys first.
QWidget* Focus()
{
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, nullptr) << "no widget has the focus";
    return focus;
}
void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    if (QWidget* focus = Focus())
        QTest::keyClick(focus, key, modifiers);
}
void Type(const char* keys)
{
    if (QWidget* focus = Focus())
        QTest::keyClicks(focus, keys);
}

class Dlg : public CWordSearchDlg {
public:
    using CWordSearchDlg::CWordSearchDlg;
    using CWordSearchDlg::m_nListLines;
    QLineEdit* Edit() const { return Item<QComboBox>(IDC_WORD)->lineEdit(); }
    QListWidget* List() const { return Item<QListWidget>(IDC_WORD_LIST); }
    QScrollBar* Bar() const { return Item<QScrollBar>(IDC_SCROLL); }
    int FirstEntry() const { return List()->count() ? List()->item(0)->data(Qt::UserRole).toInt() : -1; }
    // The entry of the selected headword, -1 for none.
    int SelectedEntry() const
    {
        const auto selected = List()->selectedItems();
        return selected.isEmpty() ? -1 : selected.front()->data(Qt::UserRole).toInt();
    }
    int WholeRows() const
    {
        return List()->viewport()->height() / List()->visualItemRect(List()->item(0)).height();
    }
};

// Runs the dialog; the driver is the user. The dialog is closed if the
// driver left it open.
int RunModal(Dlg& dlg, ScriptedResponder& user, const std::function<void()>& driver)
{
    user.Drive([&](QDialog&) {
        // Keys go where the focus is, as on a device.
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        driver();
        if (dlg.isVisible())
            dlg.EndDialog(IDCANCEL);
    });
    return dlg.DoModal();
}

// w0 … w(n-1), zero-padded to width.
std::string NumberedWords(int n, int width)
{
    std::string text;
    for (int i = 0; i < n; ++i) {
        std::string number = std::to_string(i);
        text += "w" + std::string(width - number.size(), '0') + number + "\nbody\n\n";
    }
    return text;
}

const std::string FRUIT = EntriesText({{"date", "대추야자"}, {"banana", "바나나"}, {"fig", "무화과"},
                                       {"apple", "사과"}, {"cherry", "버찌"}});

TEST(WordSearchKeys, TheFoundHeadwordOpensWithEnterAfterDownOrTab)
{
    const struct {
        const char* name;
        std::function<void(Dlg&)> reach; // from the word field to the list
    } ways[] = {
        {"Down", [](Dlg&) { Key(Qt::Key_Down); }},
        {"Tab", [](Dlg&) {
             Key(Qt::Key_Tab);
             Key(Qt::Key_Tab);
         }},
    };
    OpenDictionary dic(FRUIT);
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        const int result = RunModal(dlg, user, [&] {
            dlg.Edit()->setFocus();
            Type("cherry");
            Key(Qt::Key_Return); // 찾기 at once
            ASSERT_TRUE(dlg.isVisible());
            EXPECT_EQ(dlg.FirstEntry(), 2);
            EXPECT_EQ(dlg.SelectedEntry(), 2); // the found headword
            way.reach(dlg);
            ASSERT_EQ(QApplication::focusWidget(), dlg.List());
            Key(Qt::Key_Return);
        });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetChosenEntry(), 2);
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
}

TEST(WordSearchKeys, EscapeClosesFromTheFieldAndFromTheList)
{
    OpenDictionary dic(FRUIT);
    for (const bool fromList : {false, true}) {
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        const int result = RunModal(dlg, user, [&] {
            dlg.Edit()->setFocus();
            if (fromList)
                Key(Qt::Key_Down);
            Key(Qt::Key_Escape);
            EXPECT_FALSE(dlg.isVisible()) << fromList;
        });
        EXPECT_EQ(result, IDCANCEL) << fromList;
        EXPECT_EQ(dlg.GetChosenEntry(), -1);
    }
}

TEST(WordSearchKeys, OnlyTheKeysSelectAHeadwordOnTheirWayIn)
{
    OpenDictionary dic(FRUIT);
    ScriptedResponder user;
    Dlg dlg;
    dic.Lend(dlg);
    const int result = RunModal(dlg, user, [&] {
        dlg.Edit()->setFocus();
        ASSERT_EQ(dlg.SelectedEntry(), -1);
        // A double click below the headwords, the list not focused before.
        QWidget* viewport = dlg.List()->viewport();
        const QRect last = dlg.List()->visualItemRect(dlg.List()->item(4));
        ASSERT_LT(last.bottom() + 5, viewport->height());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, QPoint(5, last.bottom() + 5));
        EXPECT_EQ(QApplication::focusWidget(), dlg.List());
        EXPECT_EQ(dlg.SelectedEntry(), -1);
        EXPECT_TRUE(dlg.isVisible());
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST(WordSearchKeys, DownAndUpGoThroughTheIndexPastTheListsEnds)
{
    OpenDictionary dic(NumberedWords(200, 3));
    ScriptedResponder user;
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        const int rows = dlg.WholeRows();
        ASSERT_GT(rows, 2);
        dlg.Edit()->setFocus();
        Key(Qt::Key_Down);
        EXPECT_EQ(dlg.SelectedEntry(), 0);
        for (int i = 1; i < rows; ++i)
            Key(Qt::Key_Down);
        EXPECT_EQ(dlg.SelectedEntry(), rows - 1);
        EXPECT_EQ(dlg.FirstEntry(), 0); // still within the list
        // Past the last whole line: a line step through the index.
        Key(Qt::Key_Down);
        EXPECT_EQ(dlg.Bar()->value(), 1);
        EXPECT_EQ(dlg.FirstEntry(), 1);
        EXPECT_EQ(dlg.SelectedEntry(), rows);
        EXPECT_EQ(dlg.List()->selectedItems().value(0)->text(), QString::asprintf("w%03d", rows));
        // Up to the first line, then one past it, then back to the word.
        for (int i = 1; i < rows; ++i)
            Key(Qt::Key_Up);
        EXPECT_EQ(dlg.SelectedEntry(), 1);
        Key(Qt::Key_Up);
        EXPECT_EQ(dlg.FirstEntry(), 0);
        EXPECT_EQ(dlg.SelectedEntry(), 0);
        Key(Qt::Key_Up);
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == dlg.Edit() || focus == dlg.Edit()->parentWidget()); // the field or its combo box

        // Page keys step a page of the index, as the scroll bar does, and
        // keep the selected line.
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        ASSERT_EQ(dlg.SelectedEntry(), 1);
        Key(Qt::Key_PageDown);
        EXPECT_EQ(dlg.FirstEntry(), dlg.m_nListLines - 1);
        EXPECT_EQ(dlg.SelectedEntry(), dlg.m_nListLines);
        Key(Qt::Key_PageUp);
        EXPECT_EQ(dlg.FirstEntry(), 0);
        EXPECT_EQ(dlg.SelectedEntry(), 1);

        // At the last entry of the index Down does nothing.
        dlg.Bar()->triggerAction(QAbstractSlider::SliderToMaximum);
        QApplication::processEvents();
        dlg.Edit()->setFocus();
        Key(Qt::Key_Down);
        EXPECT_EQ(dlg.SelectedEntry(), 199);
        Key(Qt::Key_Down);
        EXPECT_EQ(dlg.Bar()->value(), 199);
        EXPECT_EQ(dlg.SelectedEntry(), 199);
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

TEST(WordSearchAsYouType, ThePreEditMovesTheListOnceAfterThePause)
{
    OpenDictionary dic(EntriesText({{"바다", "sea"}, {"사", "four"}, {"사과", "apple"}, {"사람", "person"},
                                    {"아이", "child"}}));
    ScriptedResponder user;
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        int fills = 0;
        QObject counting; // the counts end with this driver
        QObject::connect(dlg.List()->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++fills; });
        QLineEdit* edit = dlg.Edit();
        edit->setFocus();
        QInputMethodEvent typed(Q("ㅅ"), {});
        typed.setCommitString(Q("사"));
        QApplication::sendEvent(Focus(), &typed);
        QTest::qWait(50);
        QInputMethodEvent composing(Q("람"), {}); // 사 + the syllable being composed
        QApplication::sendEvent(Focus(), &composing);
        QApplication::processEvents();
        EXPECT_EQ(fills, 0); // still typing
        ASSERT_TRUE(QTest::qWaitFor([&] { return fills > 0; }, 2000));
        QTest::qWait(3 * CWordSearchDlg::TYPING_PAUSE_MS);
        EXPECT_EQ(fills, 1);
        ASSERT_GT(dlg.List()->count(), 0);
        EXPECT_EQ(dlg.List()->item(0)->text(), Q("사람"));
        EXPECT_EQ(dlg.SelectedEntry(), dlg.FirstEntry());
        EXPECT_EQ(edit->text(), Q("사")); // the pre-edit stays the input method's
        const QString out = qEnvironmentVariable("SENDA_TEST_OUT");
        if (!out.isEmpty()) {
            EXPECT_TRUE(dlg.grab().save(out + "/wordsearch-typing.png"));
        }

        // Keys typed one after another: one search after the last.
        edit->clear();
        fills = 0;
        Type("a");
        Type("b");
        ASSERT_TRUE(QTest::qWaitFor([&] { return fills > 0; }, 2000));
        QTest::qWait(3 * CWordSearchDlg::TYPING_PAUSE_MS);
        EXPECT_EQ(fills, 1);
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

TEST(WordSearchKeys, FromTheFieldDownAndPageKeysEnterTheListOfTheWordJustTyped)
{
    OpenDictionary dic(NumberedWords(200, 3));
    const struct {
        Qt::Key key;
        int selected; // the entry selected once the key is in the list
    } cases[] = {
        {Qt::Key_Down, 42}, // w042, the first at or after w04 (no pause waited for)
        {Qt::Key_Up, 42},
        {Qt::Key_PageDown, -1}, // a page further, the row kept
    };
    for (const auto& c : cases) {
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        const int result = RunModal(dlg, user, [&] {
            dlg.Edit()->setFocus();
            Type("w041z"); // after w041: w042 is where it would stand
            Key(c.key);
            ASSERT_EQ(QApplication::focusWidget(), dlg.List()) << c.key;
            if (c.selected >= 0) {
                EXPECT_EQ(dlg.SelectedEntry(), c.selected) << c.key;
            } else {
                EXPECT_EQ(dlg.FirstEntry(), 41 + dlg.m_nListLines - 1);
                EXPECT_EQ(dlg.SelectedEntry(), 42 + dlg.m_nListLines - 1);
            }
            Key(Qt::Key_Return);
        });
        EXPECT_EQ(result, IDOK) << c.key;
        EXPECT_EQ(dlg.GetChosenEntry(), c.selected >= 0 ? c.selected : 42 + dlg.m_nListLines - 1) << c.key;
    }
}

TEST(WordSearchKeys, TheWindowThatOpenedTheSearchHasTheKeyboardAgainWhenItCloses)
{
    OpenDictionary dic(FRUIT);
    for (const Qt::Key closing : {Qt::Key_Return, Qt::Key_Escape}) {
        QWidget owner;
        owner.resize(300, 400);
        owner.show();
        owner.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
        ScriptedResponder user;
        Dlg dlg(&owner);
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            // The dialog takes the keyboard from its owner, as a window manager gives it.
            dlg.windowHandle()->requestActivate();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dlg; }, 2000));
            dlg.Edit()->setFocus();
            Type("fig");
            Key(Qt::Key_Down);
            Key(closing);
            EXPECT_FALSE(dlg.isVisible());
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &owner; }, 2000)) << closing;
    }
}

// The input method's text, sent as an input method sends it: composing
// events to the widget with the focus, the committed part in some of them.
struct Composing {
    const char* commit;  // committed with this event ("" for none)
    const char* preedit; // the syllable being composed after it
    const char* shown;   // the highlighted headword once typing pauses
};

TEST(WordSearchAsYouType, TheSyllableBeingComposedMovesTheListAndAPrefixOfNothingKeepsIt)
{
    OpenDictionary dic(EntriesText({{"나무", "tree"}, {"사", "four"}, {"사과", "apple"}, {"사랑", "love"},
                                    {"사랑니", "wisdom tooth"}, {"코", "nose"}, {"코끼리", "elephant"},
                                    {"코드", "code"}, {"콜라", "cola"}, {"하늘", "sky"}}));
    const struct {
        const char* name;
        std::vector<Composing> steps;
    } cases[] = {
        // 2-set keys t k f k d: 사랑 with 랑 still composing, nothing committed after 사.
        // A lone consonant sorts before every syllable: the list stays at the start.
        {"사랑", {{"", "ㅅ", "나무"}, {"", "사", "사"}, {"", "살", "사"}, {"사", "라", "사"}, {"", "랑", "사랑"}}},
        // z h e m: 콛 begins no headword; the list stays at 코 until 드.
        {"코드", {{"", "ㅋ", "나무"}, {"", "코", "코"}, {"", "콛", "코"}, {"코", "드", "코드"}}},
        // A double final: 삵 is 살 one key back, then 사.
        {"삵", {{"", "삵", "사"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            dlg.Edit()->setFocus();
            QString committed;
            for (const Composing& step : c.steps) {
                QInputMethodEvent event(Q(step.preedit), {});
                event.setCommitString(Q(step.commit));
                QApplication::sendEvent(Focus(), &event);
                committed += Q(step.commit);
                ASSERT_TRUE(QTest::qWaitFor([&] {
                    const auto selected = dlg.List()->selectedItems();
                    return !selected.isEmpty() && selected.front()->text() == Q(step.shown);
                }, 2000)) << step.preedit << ": " << dlg.List()->selectedItems().value(0)->text().toStdString();
                EXPECT_EQ(dlg.Edit()->text(), committed); // nothing committed for the list's sake
            }
            const QString out = qEnvironmentVariable("SENDA_TEST_OUT");
            if (!out.isEmpty() && std::string(c.name) == "사랑") {
                EXPECT_TRUE(dlg.grab().save(out + "/wordsearch-composing.png"));
            }
        });
    }
}

TEST(WordSearchFlick, AFlickThroughAHugeIndexEndsWhereTheThumbDoes)
{
    constexpr int N = 100000;
    OpenDictionary dic(NumberedWords(N, 6));
    ScriptedResponder user;
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        QWidget* viewport = dlg.List()->viewport();
        const int rowHeight = dlg.List()->visualItemRect(dlg.List()->item(0)).height();
        ASSERT_GT(rowHeight, 0);
        int fills = 0, thumbMoves = 0;
        QObject counting; // the counts end with this driver
        QObject::connect(dlg.List()->model(), &QAbstractItemModel::modelReset, &counting, [&] { ++fills; });
        QObject::connect(dlg.Bar(), &QScrollBar::valueChanged, &counting, [&] { ++thumbMoves; });

        // Upward, fast: the index moves on.
        Flick(viewport, QPoint(20, viewport->height() - 5), QPoint(20, 5));
        QScroller* scroller = QScroller::scroller(viewport);
        const int aimed = qRound(scroller->finalPosition().y() / rowHeight);
        ASSERT_TRUE(ScrollerStops(viewport));
        QApplication::processEvents();
        EXPECT_GT(thumbMoves, 1);        // the thumb followed the finger
        EXPECT_EQ(fills, 1);             // the list, once the movement ended
        EXPECT_GT(dlg.Bar()->value(), dlg.m_nListLines); // more than a screenful
        EXPECT_LT(dlg.Bar()->value(), N);
        EXPECT_EQ(dlg.Bar()->value(), aimed);
        EXPECT_EQ(dlg.FirstEntry(), dlg.Bar()->value());
        EXPECT_EQ(dlg.List()->item(0)->text(), QString::asprintf("w%06d", dlg.Bar()->value()));

        // And back down past the start: it stops at entry 0.
        const int before = dlg.Bar()->value();
        fills = 0;
        for (int i = 0; i < 3 && dlg.Bar()->value() > 0; ++i) {
            Flick(viewport, QPoint(20, 5), QPoint(20, viewport->height() - 5));
            ASSERT_TRUE(ScrollerStops(viewport));
        }
        QApplication::processEvents();
        EXPECT_LT(dlg.Bar()->value(), before);
        EXPECT_GE(dlg.Bar()->value(), 0);
        EXPECT_EQ(dlg.FirstEntry(), dlg.Bar()->value());
        EXPECT_GE(fills, 1);
    });
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

// A finger lifted where it went down, after a flick too, with a mouse
// attached or without one (the flick then follows the left button as well).
TEST(WordSearchFlick, OneTapOpensAHeadwordAndAFlickOpensNone)
{
    OpenDictionary dic(NumberedWords(200, 3));
    for (const bool mouse : {true, false}) {
        SCOPED_TRACE(mouse ? "with a mouse" : "without a mouse");
        platform::ui::OverrideHasMouse(mouse);
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        int flickedTo = -1;
        int row = 2;
        const int result = RunModal(dlg, user, [&] {
            QWidget* viewport = dlg.List()->viewport();
            Flick(viewport, QPoint(20, viewport->height() - 5), QPoint(20, 5));
            ASSERT_TRUE(ScrollerStops(viewport));
            QApplication::processEvents();
            ASSERT_TRUE(dlg.isVisible()); // a drag is no tap
            ASSERT_GT(dlg.FirstEntry(), 0);
            flickedTo = dlg.FirstEntry();
            // A fast flick may end at the last entries, where fewer rows are left.
            row = std::min(row, dlg.List()->count() - 1);
            const QPoint at = dlg.List()->visualItemRect(dlg.List()->item(row)).center();
            QTest::touchEvent(viewport, TouchScreen()).press(0, at, viewport);
            QTest::qWait(30);
            QTest::touchEvent(viewport, TouchScreen()).release(0, at, viewport);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 2000));
        });
        platform::ui::OverrideHasMouse(std::nullopt);
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(dlg.GetChosenEntry(), flickedTo + row);
    }
}

TEST(WordSearchFlick, RowsAreAFingersHeightOnATouchScreenAndOneLineWithAMouse)
{
    OpenDictionary dic(NumberedWords(200, 3));
    constexpr double DPI = 320; // a phone's: 7 mm is 89 px
    const int tap = static_cast<int>(std::ceil(platform::ui::TAP_TARGET_MM / 25.4 * DPI));
    platform::ui::OverridePhysicalDpi(DPI);
    int lineRows = 0;
    for (const bool touch : {false, true}) {
        platform::ui::OverrideHasTouchScreen(touch);
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        RunModal(dlg, user, [&] {
            const int height = dlg.List()->visualItemRect(dlg.List()->item(0)).height();
            if (touch) {
                EXPECT_GE(height, tap);
                EXPECT_LT(dlg.m_nListLines, lineRows); // fewer rows fill the list
                const QString out = qEnvironmentVariable("SENDA_TEST_OUT");
                if (!out.isEmpty()) {
                    EXPECT_TRUE(dlg.grab().save(out + "/wordsearch-touch-rows.png"));
                }
            } else {
                EXPECT_LT(height, tap);
                EXPECT_EQ(height, dlg.List()->visualItemRect(dlg.List()->item(1)).top());
                lineRows = dlg.m_nListLines;
            }
        });
    }
    platform::ui::OverrideHasTouchScreen(std::nullopt);
    platform::ui::OverridePhysicalDpi(std::nullopt);
}

} // namespace
