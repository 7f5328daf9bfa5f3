// The viewer in the hand: every step by a key of the main window, the
// dictionary of last time open at start, the entry view under a finger and
// command-bar buttons a finger can hit.
#include <QMenu>
#include <fstream>
#include <iterator>
#include <QScrollBar>
#include <QTest>
#include <QTextCursor>
#include <QStyleHints>
#include <QToolBar>
#include <QTreeWidget>

#include <cmath>
#include <filesystem>

#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "viewer/dialogs/dicmanagedlg.h"
#include "tests/support/finger.h"
#include "tests/support/viewer_fixture.h"

namespace {

// Drives the viewer's main window with keys, taps, flicks and menu commands, and checks what the
// view, caption, check marks and scroll bar show. A test writes dictionaries and settings into the
// temporary folder before Start, which reads them. A script for a dialog is queued with
// m_user.Drive before the action that opens it, because that action returns only when the dialog
// has closed. A restart is ExitInstance followed by Start in the same process, with the files at
// m_iniPath and beside it carrying state from one run to the next.
class HandTest : public ViewerTest {
protected:
    // Dictionaries A and B of numbered entries, registered in that order.
    void RegisterTwo()
    {
        WriteDictionary(m_dir.Path(), "a", NumberedEntries(20));
        // Longer than A, so that word025, picked in a later test, can come from B alone.
        WriteDictionary(m_dir.Path(), "b", NumberedEntries(30));
        // The order fixes the numbers ChooseDictionary takes: A is 0, B is 1.
        WriteSettings(m_iniPath, {{"A", m_dir.Path(), "a.sdx", "a.sdd"}, {"B", m_dir.Path(), "b.sdx", "b.sdd"}});
    }
    // The window active, so that its keys reach it as on a device.
    void StartActive()
    {
        ASSERT_TRUE(Start());
        Frame()->activateWindow();
        // The window system grants activation some time after the request, and Qt matches window
        // shortcuts in an active window only.
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        View()->setFocus();
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers) { QTest::keyClick(View(), key, modifiers); }
    // Starts with an entry of 200 lines shown.
    void OpenLongEntry()
    {
        std::string longEntry = "long\r\n";
        for (int i = 0; i < 200; ++i)
            longEntry += Cp949("줄 " + std::to_string(i)) + "\r\n";
        // The added empty line ends the entry. The short second entry keeps the long one from
        // being the whole file.
        WriteDictionary(m_dir.Path(), "dic", {longEntry + "\r\n", NumberedEntry(1)});
        WriteSettings(m_iniPath, {{"D", m_dir.Path(), "dic.sdx", "dic.sdd"}});
        StartActive();
        // Queued first because choosing a dictionary opens the word search; the pick there is what
        // brings the long entry into the view.
        m_user.Drive(SearchAndPick("long"));
        ChooseDictionary(0);
    }
    // The name of the dictionary the file of the last one names.
    std::string StoredLastDic() const
    {
        // Loaded from disk through an object of its own, so the result is what the viewer saved
        // and not what it holds in memory.
        CIniFile last;
        last.SetPath(LastDicPath(platform::FromUtf8(m_iniPath)));
        last.Load();
        return platform::ToUtf8(ReadLastDic(last).strName);
    }
};

} // namespace

TEST_F(HandTest, KeysSearchPageAndGoBackWithoutThePen)
{
    RegisterTwo();
    StartActive();
    m_user.Drive(SearchAndPick("word005"));
    ChooseDictionary(0);
    ASSERT_EQ(View()->GetCurEntry(), 5);

    m_user.Drive(SearchAndPick("word010"));
    Key(Qt::Key_F, Qt::ControlModifier);
    // One run came from choosing the dictionary, the other from Ctrl+F.
    EXPECT_EQ(ModalRuns("CWordSearchDlg"), 2);
    EXPECT_EQ(View()->GetCurEntry(), 10);
    // Starts at entry 10 with history 5, 10. Ctrl with Down or Up shows the neighbouring entry and
    // appends it, giving 5, 10, 11, 12, 11. Alt with Left or Right only moves the place within
    // that list: from the last 11 back to 12, back to the earlier 11, then forward to 12.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int entry;
    } steps[] = {
        {Qt::Key_Down, Qt::ControlModifier, 11}, {Qt::Key_Down, Qt::ControlModifier, 12},
        {Qt::Key_Up, Qt::ControlModifier, 11},   {Qt::Key_Left, Qt::AltModifier, 12},
        {Qt::Key_Left, Qt::AltModifier, 11},     {Qt::Key_Right, Qt::AltModifier, 12},
    };
    for (const auto& step : steps) {
        Key(step.key, step.modifiers);
        EXPECT_EQ(View()->GetCurEntry(), step.entry) << step.key << " " << step.modifiers;
        EXPECT_EQ(Text(), ShownCp949(NumberedEntry(step.entry)));
    }
    // Still five entries after the three Alt steps: going back and forward neither appends nor
    // cuts off.
    EXPECT_EQ(View()->GetHistory(), (std::vector<std::uint32_t>{5, 10, 11, 12, 11}));
    EXPECT_TRUE(m_user.MessageTexts().isEmpty());
}

TEST_F(HandTest, NoKeyIsTwoCommandsOrAStandardOne)
{
    ASSERT_TRUE(Start());
    // The standard keys of the viewer's accelerator table.
    const QKeySequence standard[] = {
        Qt::CTRL | Qt::Key_N,      Qt::CTRL | Qt::Key_O,      Qt::CTRL | Qt::Key_S,     Qt::CTRL | Qt::Key_Z,
        Qt::ALT | Qt::Key_Backspace, Qt::CTRL | Qt::Key_X,   Qt::SHIFT | Qt::Key_Delete, Qt::CTRL | Qt::Key_C,
        Qt::CTRL | Qt::Key_Insert, Qt::CTRL | Qt::Key_V,      Qt::SHIFT | Qt::Key_Insert, Qt::Key_F6,
        Qt::SHIFT | Qt::Key_F6,
    };
    std::map<QString, int> commandOf;
    for (QAction* action : Frame()->findChildren<QAction*>()) {
        for (const QKeySequence& keys : action->shortcuts()) {
            // emplace leaves an existing element alone and returns false in fresh, which is how a
            // second action with the same keys shows up.
            const auto [at, fresh] = commandOf.emplace(keys.toString(), action->data().toInt());
            EXPECT_TRUE(fresh) << keys.toString().toStdString() << " is taken twice";
        }
    }
    for (const NavigationKey& key : NAVIGATION_KEYS) {
        // A key that no action carries yields 0 from operator[], and that is then compared with
        // nID.
        EXPECT_EQ(commandOf[key.keys.toString()], key.nID);
        for (const QKeySequence& taken : standard)
            EXPECT_NE(key.keys, taken) << key.keys.toString().toStdString();
    }
}

TEST_F(HandTest, TheDictionaryOfLastTimeIsOpenAtStart)
{
    RegisterTwo();
    ASSERT_TRUE(Start());
    EXPECT_FALSE(View()->IsDicOpen()); // nothing chosen yet
    // Answers the search that choosing opens; the null pointer means the word in it is not wanted.
    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(1);
    EXPECT_EQ(StoredLastDic(), "B");
    // The settings file keeps the registry and the font only.
    std::ifstream settings(m_iniPath);
    const std::string stored((std::istreambuf_iterator<char>(settings)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored.find("LAST"), std::string::npos) << stored;

    theApp.ExitInstance();
    ASSERT_TRUE(Start());
    EXPECT_TRUE(View()->IsDicOpen());
    EXPECT_EQ(Caption(), Q("센달로-B"));
    EXPECT_EQ(CheckedItems(), QStringList{"B"});
    EXPECT_EQ(View()->GetCheckedDic(), 1);
    // The count runs on across the restart, as m_user is not cleared: the one run is from choosing
    // B before it.
    EXPECT_EQ(ModalRuns("CWordSearchDlg"), 1); // the start opens no search
    m_user.Drive(SearchAndPick("word025"));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(Text(), ShownCp949(NumberedEntry(25)));

    // Choosing another moves the check mark, and the next start follows.
    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(0);
    EXPECT_EQ(CheckedItems(), QStringList{"A"});
    theApp.ExitInstance();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Caption(), Q("센달로-A"));

    // A file to show is not replaced by it.
    const std::string text = Write("note.txt", "note\r\n");
    theApp.ExitInstance();
    ASSERT_TRUE(Start({QString::fromStdString(text)}));
    EXPECT_FALSE(View()->IsDicOpen());
    EXPECT_EQ(Text(), "note\n");
    EXPECT_TRUE(m_user.MessageTexts().isEmpty()) << m_user.MessageTexts().join("\n").toStdString();
}

TEST_F(HandTest, ADictionaryOfLastTimeThatIsGoneIsPassedOverInSilence)
{
    // Local copies, because a lambda can capture a local by value but not a member by its name.
    const std::string dir = m_dir.Path(), iniPath = m_iniPath;
    // The settings without B, or with B's record incomplete, still naming B last.
    const auto settingsWith = [dir, iniPath](const std::vector<DicRecord>& records) {
        WriteSettings(iniPath, records);
    };
    const struct {
        const char* name;
        std::function<void()> lose;
    } losses[] = {
        {"index file removed", [dir] { std::filesystem::remove(dir + "/b.sdx"); }},
        {"data file removed", [dir] { std::filesystem::remove(dir + "/b.sdd"); }},
        {"record gone", [=] { settingsWith({{"A", dir, "a.sdx", "a.sdd"}}); }},
        {"record incomplete", [=] { settingsWith({{"A", dir, "a.sdx", "a.sdd"}, {"B", dir, "", "b.sdd"}}); }},
    };
    for (const auto& loss : losses) {
        SCOPED_TRACE(loss.name);
        theApp.ExitInstance();
        m_user.Clear();
        // Writes both dictionaries and the settings anew, which undoes the loss of the round
        // before.
        RegisterTwo();
        ASSERT_TRUE(Start());
        m_user.Drive(LookAndCancel(nullptr));
        ChooseDictionary(1);
        ASSERT_TRUE(View()->IsDicOpen());
        // The loss happens between two runs, so it is the next start that meets it, with B still
        // stored as the last dictionary.
        theApp.ExitInstance();
        loss.lose();
        ASSERT_TRUE(Start());
        EXPECT_FALSE(View()->IsDicOpen());
        EXPECT_EQ(Caption(), Q("센달로"));
        EXPECT_TRUE(CheckedItems().isEmpty());
        EXPECT_TRUE(m_user.MessageTexts().isEmpty()) << m_user.MessageTexts().join("\n").toStdString();
    }
}

TEST_F(HandTest, TheDictionaryOfLastTimeKeepsItsPlaceWhenTheListIsRenumbered)
{
    RegisterTwo();
    ASSERT_TRUE(Start());
    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(1);
    // A is deleted in the management dialog: B becomes dictionary 0.
    m_user.Drive([](QDialog& dialog) {
        auto& dlg = static_cast<platform::ui::CDialog&>(dialog);
        auto* list = dlg.Item<QTreeWidget>(IDC_DIC_LIST);
        list->setCurrentItem(list->topLevelItem(0));
        dlg.Item<QPushButton>(IDC_DIC_DELETE)->click();
        dlg.Item<QPushButton>(platform::ui::IDOK)->click();
    });
    // Answers the question asked on deletion; like the dialog's script, it has to be queued before
    // the command runs.
    m_user.AnswerMessageBox(platform::ui::IDYES);
    Command(ID_DIC_MANAGE);
    // Kept by name: the old number 1 would point past the end of a list that now holds B alone.
    EXPECT_EQ(StoredLastDic(), "B");
    theApp.ExitInstance();
    ASSERT_TRUE(Start());
    EXPECT_EQ(Caption(), Q("센달로-B"));
    EXPECT_EQ(CheckedItems(), QStringList{"B"});
}

TEST_F(HandTest, AFingerScrollsTheEntryAndAHeldOneOpensItsMenu)
{
    OpenLongEntry();
    ASSERT_TRUE(Text().startsWith("long"));
    QWidget* viewport = View()->viewport();
    QScrollBar* bar = View()->verticalScrollBar();
    // Without room to scroll, the flick below could not move the bar.
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_EQ(bar->value(), 0);

    // The finger moves up, which carries the text up and raises the bar's value.
    Flick(viewport, QPoint(50, viewport->height() - 10), QPoint(50, 10));
    // A flick coasts on after the finger lifts. A press during that time would catch the moving
    // text instead of counting as a hold.
    ASSERT_TRUE(ScrollerStops(viewport));
    EXPECT_GT(bar->value(), 0);

    // The 300 ms beyond the platform's own interval give the long-press timer time to fire.
    PressAndHold(viewport, QPoint(50, 50), QGuiApplication::styleHints()->mousePressAndHoldInterval() + 300);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu after a long press";
    QStringList names;
    for (QAction* action : menu->actions())
        names << action->objectName();
    // Looked up by object name, since the visible text of a standard menu item depends on the
    // language.
    EXPECT_TRUE(names.contains("edit-copy")) << names.join(",").toStdString();
    menu->close();
    EXPECT_TRUE(Text().startsWith("long")); // a held finger changes nothing

    // A double tap still selects a word, which the search then starts with.
    bar->setValue(0);
    // The cursor rectangle at the document's start marks the left edge of "long"; 8 pixels further
    // right lies inside the word. It is in view only because the bar was set back to 0.
    const QRect first = View()->cursorRect(QTextCursor(View()->document()));
    const QPoint word(first.left() + 8, first.center().y());
    // Each touch is sent when its temporary sequence object is destroyed at the end of the
    // statement. The short waits keep the two taps close enough to count as a double one.
    for (int tap = 0; tap < 2; ++tap) {
        QTest::touchEvent(viewport, TouchScreen()).press(0, word, viewport);
        QTest::qWait(30);
        QTest::touchEvent(viewport, TouchScreen()).release(0, word, viewport);
        QTest::qWait(60);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return View()->textCursor().hasSelection(); }, 2000));
    EXPECT_EQ(View()->textCursor().selectedText(), "long");
    QString searched;
    m_user.Drive(LookAndCancel(&searched));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(searched, "long");
}

TEST_F(HandTest, WithAMouseItsDragSelectsAndOnlyAFingerFlicks)
{
    platform::ui::OverrideHasMouse(true);
    OpenLongEntry();
    // Lifted as soon as the window is up, before an assertion can leave the test early and pass
    // the override on to others.
    platform::ui::OverrideHasMouse(std::nullopt);
    ASSERT_TRUE(Text().startsWith("long"));
    QWidget* viewport = View()->viewport();
    QScrollBar* bar = View()->verticalScrollBar();
    // A drag of the left button over the first lines selects them.
    const QPoint from(5, 5), to(60, 40);
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    for (int step = 1; step <= 5; ++step) {
        // Even steps of (11, 7): (16, 12), (27, 19), (38, 26), (49, 33), (60, 40).
        const QPoint at = from + (to - from) * step / 5;
        // A move has no button of its own, but lists the left one as held; without that it would
        // be hovering, not a drag.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(viewport, &move);
        QTest::qWait(10);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    EXPECT_TRUE(View()->textCursor().hasSelection());
    // The mouse drag selected text and did not scroll as a finger's would.
    EXPECT_EQ(bar->value(), 0);
    // A finger still flicks.
    Flick(viewport, QPoint(50, viewport->height() - 10), QPoint(50, 10));
    ASSERT_TRUE(ScrollerStops(viewport));
    EXPECT_GT(bar->value(), 0);
}

TEST_F(HandTest, CommandBarButtonsAreTapTargetsOfSevenMillimetres)
{
    for (const double dpi : {96.0, 160.0, 220.0}) {
        SCOPED_TRACE(dpi);
        theApp.ExitInstance();
        // Set before Start, because the bar is built and sized there.
        platform::ui::OverridePhysicalDpi(dpi);
        ASSERT_TRUE(Start());
        platform::ui::OverridePhysicalDpi(std::nullopt);
        QApplication::processEvents();
        // Rounded up so that the result is never under 7 mm: 26.5 becomes 27 at 96 dpi, 44.1
        // becomes 45 at 160, 60.6 becomes 61 at 220.
        const int least = static_cast<int>(std::ceil(7.0 / 25.4 * dpi));
        QToolBar* bar = Frame()->GetCommandBar();
        int buttons = 0;
        for (QAction* action : bar->actions()) {
            // Passes over separators and actions without a command number, whose empty data reads
            // as 0.
            if (action->isSeparator() || action->data().toInt() == 0)
                continue;
            ++buttons;
            const QWidget* button = bar->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            EXPECT_GE(button->width(), least);
            EXPECT_GE(button->height(), least);
            // The picture drawn at that size, not a small one blown up.
            const QPixmap image = action->icon().pixmap(bar->iconSize());
            // QIcon returns a smaller pixmap than asked for when it has no picture that large, so
            // equality shows one was made for this density.
            EXPECT_EQ(image.size(), QSize(least, least));
        }
        // Keeps the loop from passing by having skipped everything.
        EXPECT_EQ(buttons, 5);
        // And the menu's title beside them.
        QMenuBar* menu = Frame()->GetMenu();
        EXPECT_GE(menu->actionGeometry(menu->actions().value(0)).height(), least);
    }
}
