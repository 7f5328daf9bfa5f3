// The word search with the viewer's own keypad: its button beside the word
// field, the keypad below the list, by itself on a handheld, and the list
// following the syllables tapped on it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/ui/keypad.h"
#include "platform/ui/screen.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/finger.h"
#include "tests/support/scripted_responder.h"
#include "tests/viewer/search/open_dictionary.h"
#include "viewer/search/wordsearchdlg.h"

using platform::ui::IDCANCEL;
using platform::ui::Keypad;
using platform::ui::ScriptedResponder;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class Dlg : public CWordSearchDlg {
public:
    QLineEdit* Edit() const { return Item<QComboBox>(IDC_WORD)->lineEdit(); }
    // The field has the focus: the combo box, whose edit field has it passed on.
    bool FieldFocused() const { return QApplication::focusWidget() == Item(IDC_WORD); }
    QListWidget* List() const { return Item<QListWidget>(IDC_WORD_LIST); }
    QWidget* Bar() const { return Item(IDC_SCROLL); }
    Keypad* Pad() const { return findChild<Keypad*>(); }
    QPushButton* Key(const char* label) const
    {
        for (QPushButton* button : findChildren<QPushButton*>())
            if (button->isVisible() && button->text() == Q(label))
                return button;
        return nullptr;
    }
    // A finger on the dialog where the key is, delivered to what lies there.
    void Tap(const char* label)
    {
        QPushButton* key = Key(label);
        ASSERT_NE(key, nullptr) << label;
        const QPoint at = key->mapTo(this, key->rect().center());
        ASSERT_EQ(childAt(at), key) << label;
        QTest::touchEvent(windowHandle(), TouchScreen()).press(0, at, windowHandle());
        QTest::touchEvent(windowHandle(), TouchScreen()).release(0, at, windowHandle());
        QApplication::processEvents();
    }
    QString FirstWord() const { return List()->count() ? List()->item(0)->text() : QString(); }
};

void RunModal(Dlg& dlg, const std::function<void()>& driver)
{
    ScriptedResponder user;
    user.Drive([&](QDialog&) {
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        driver();
        if (dlg.isVisible())
            dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

const std::string TREES = EntriesText({{"가지", "branch"}, {"나라", "country"}, {"나무", "tree"},
                                       {"나비", "butterfly"}, {"다리", "bridge"}, {"바다", "sea"},
                                       {"사과", "apple"}, {"tree", "나무"}});

// The keypad's place: below the list and the scroll bar, across the dialog.
void ExpectKeypadBelowTheList(const Dlg& dlg)
{
    const QRect pad = dlg.Pad()->geometry();
    EXPECT_TRUE(dlg.rect().contains(pad));
    EXPECT_LE(dlg.List()->geometry().bottom(), pad.top());
    EXPECT_LE(dlg.Bar()->geometry().bottom(), pad.top());
    EXPECT_EQ(pad.left(), dlg.List()->x());
    EXPECT_EQ(dlg.width() - (pad.right() + 1), 5);
    EXPECT_EQ(pad.height(), dlg.Pad()->heightForWidth(pad.width()));
}

TEST(WordSearchKeypad, WithAKeyboardTheButtonIsThereAndTheKeypadHidden)
{
    OpenDictionary dic(TREES);
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, [&] {
        ASSERT_NE(dlg.Pad(), nullptr);
        EXPECT_TRUE(dlg.Pad()->isHidden());
        QPushButton* button = dlg.Key("자판");
        ASSERT_NE(button, nullptr);
        const QRect list = dlg.List()->geometry();
        const int height = dlg.height();

        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(dlg.Pad()->isHidden());
        ExpectKeypadBelowTheList(dlg);
        // The dialog grows by the keypad, so that the list keeps its rows.
        EXPECT_EQ(dlg.List()->geometry(), list);
        EXPECT_GT(dlg.height(), height);
        EXPECT_TRUE(dlg.FieldFocused());

        dlg.Tap("숨김");
        EXPECT_TRUE(dlg.Pad()->isHidden());
        EXPECT_EQ(dlg.height(), height);
        EXPECT_EQ(dlg.List()->geometry(), list);
    });
}

TEST(WordSearchKeypad, ByItselfOnAPhoneTheListFollowsTheSyllablesTapped)
{
    platform::ui::OverrideOwnKeypadWanted(true);
    platform::ui::OverridePhysicalDpi(160); // a phone's
    platform::ui::OverrideAvailableScreenSize(QSize(360, 720));
    const int tap = platform::ui::TapTargetPixels();
    OpenDictionary dic(TREES);
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, [&] {
        ASSERT_FALSE(dlg.Pad()->isHidden());
        ExpectKeypadBelowTheList(dlg);
        EXPECT_LE(dlg.height(), 720);
        for (QPushButton* key : dlg.Pad()->findChildren<QPushButton*>()) {
            if (key->isVisible()) {
                EXPECT_GE(key->width(), tap) << key->text().toStdString();
                EXPECT_GE(key->height(), tap) << key->text().toStdString();
            }
        }
        ASSERT_TRUE(dlg.FieldFocused());
        for (const char* jamo : {"ㄴ", "ㅏ", "ㅁ", "ㅜ"})
            dlg.Tap(jamo);
        // 무 is still being composed; the list is on 나무 all the same.
        EXPECT_EQ(dlg.Edit()->text(), Q("나"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.FirstWord() == Q("나무"); }, 2000)) << dlg.FirstWord().toStdString();
        EXPECT_TRUE(dlg.FieldFocused());
        dlg.Tap("⌫");
        dlg.Tap("⌫");
        dlg.Tap("ㅂ");
        dlg.Tap("ㅣ");
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.FirstWord() == Q("나비"); }, 2000)) << dlg.FirstWord().toStdString();

        const QString out = qEnvironmentVariable("SENDA_TEST_OUT");
        if (!out.isEmpty()) {
            // As it opens, as wide as a phone, and wide enough for the layout's rows.
            dlg.grab().save(out + "/wordsearch-keypad.png");
            dlg.resize(360, dlg.height());
            dlg.grab().save(out + "/wordsearch-keypad-360.png");
            dlg.resize(10 * tap + 20, dlg.height());
            dlg.grab().save(out + "/wordsearch-keypad-wide.png");
        }
    });
    platform::ui::OverrideAvailableScreenSize(std::nullopt);
    platform::ui::OverridePhysicalDpi(std::nullopt);
    platform::ui::OverrideOwnKeypadWanted(false);
}

} // namespace
