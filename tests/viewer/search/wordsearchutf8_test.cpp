// The word search over dictionaries of either encoding: the same list and
// highlighted headword from a code page 949 and a UTF-8 dictionary of one
// text, case and normalization beyond ASCII, and the accents option that a
// UTF-8 dictionary offers.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

#include "common/dictformat.h"
#include "platform/ui/keypad.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/scripted_responder.h"
#include "tests/viewer/search/open_dictionary.h"
#include "viewer/search/wordsearchdlg.h"

using platform::ui::IDCANCEL;
using platform::ui::ScriptedResponder;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Opens up the dialog's controls by their ids, so that the tests below can read the list, press
// the buttons and compare what a user would see.
class Dlg : public CWordSearchDlg {
public:
    QComboBox* Combo() const { return Item<QComboBox>(IDC_WORD); }
    QLineEdit* Edit() const { return Combo()->lineEdit(); }
    QListWidget* List() const { return Item<QListWidget>(IDC_WORD_LIST); }
    QWidget* Bar() const { return Item(IDC_SCROLL); }
    QAbstractButton* Option() const { return Item<QAbstractButton>(IDC_IGNORE_ACCENTS); }
    // The texts of the rows the list holds now, top to bottom. The dictionaries here are small
    // enough for the list to hold the whole index, so the result can be compared with the full
    // sorted order.
    QStringList Words() const
    {
        QStringList words;
        for (int i = 0; i < List()->count(); ++i)
            words << List()->item(i)->text();
        return words;
    }
    // An empty string when no row is selected. It equals none of the expected headwords, so a
    // search that selects nothing fails the comparison.
    QString Highlighted() const
    {
        const auto selected = List()->selectedItems();
        return selected.isEmpty() ? QString() : selected.front()->text();
    }
    // Puts the word in the field in one step and presses the find button, so the caller can check
    // the highlight right away, without waiting for the pause that typing needs.
    void Search(const QString& word)
    {
        Combo()->setEditText(word);
        QTest::mouseClick(Item<QPushButton>(IDC_FIND), Qt::LeftButton);
    }
};

// Blocks until the dialog closes and returns its result. A failed ASSERT inside the driver only
// leaves the driver: the visibility check after it still ends the dialog, so DoModal returns.
int RunModal(Dlg& dlg, ScriptedResponder& user, const std::function<void()>& driver)
{
    user.Drive([&](QDialog&) {
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        driver();
        if (dlg.isVisible())
            dlg.EndDialog(IDCANCEL);
    });
    return dlg.DoModal();
}

// The text is given as UTF-8 either way and converted first for code page 949, so a text built in
// both encodings may only use characters that the code page has.
TestDictionary BuildIn(DictEncoding encoding, const std::string& utf8)
{
    return encoding == DictEncoding::Utf8 ? BuildDictionary(utf8, encoding) : BuildDictionary(Cp949(utf8));
}

const char* NameOf(DictEncoding encoding)
{
    return encoding == DictEncoding::Utf8 ? "UTF-8" : "code page 949";
}

TEST(WordSearchEncodings, BothShowTheSameListAndHighlight)
{
    // The entries are out of order on purpose: the expected list shows the sorting. One headword
    // is nothing but an ideographic space, and it must still get a row of its own, between the
    // Latin and the Hangul ones.
    const std::string text = "나무\ntree\n\n사\nfour\n\n사랑\nlove\n\nApple\n사과\n\n코\nnose\n\n코드\ncode\n\n"
                             "\u3000\nodd\n\n";
    // A word that is no headword lands on the first one at or after it: 사라 lies between 사 and 사랑,
    // so 사랑 is highlighted, and 가 comes before 나무. The empty word goes to the first entry, Apple.
    const struct {
        const char* word;
        const char* highlighted;
    } cases[] = {
        {"APPLE", "Apple"}, {"사라", "사랑"}, {"코", "코"}, {"가", "나무"}, {"", "Apple"},
    };
    for (const DictEncoding encoding : {DictEncoding::Cp949, DictEncoding::Utf8}) {
        SCOPED_TRACE(NameOf(encoding));
        OpenDictionary dic(BuildIn(encoding, text));
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        // The encoding is already known once the dictionary is lent, before the dialog runs.
        EXPECT_EQ(dlg.GetEncoding(), encoding);
        RunModal(dlg, user, [&] {
            EXPECT_EQ(dlg.Words(), QStringList({Q("Apple"), Q("\u3000"), Q("나무"), Q("사"), Q("사랑"), Q("코"), Q("코드")}));
            // Accents are no part of a code page 949 dictionary's order.
            EXPECT_EQ(dlg.Option()->isVisible(), encoding == DictEncoding::Utf8);
            for (const auto& c : cases) {
                dlg.Search(Q(c.word));
                EXPECT_EQ(dlg.Highlighted(), Q(c.highlighted)) << c.word;
            }
            // The syllable being composed backs off a key at a time until a
            // headword begins with it: 콛 on the way to 코드 keeps 코.
            dlg.Edit()->setFocus();
            dlg.Edit()->clear();
            for (const char* preedit : {"코", "콛"}) {
                QInputMethodEvent event(Q(preedit), {});
                QApplication::sendEvent(QApplication::focusWidget(), &event);
                // The list follows the pre-edit only after a pause in typing, hence the wait
                // instead of a check at once.
                EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Highlighted() == Q("코"); }, 2000))
                    << preedit << ": " << dlg.Highlighted().toStdString();
            }
        });
    }
}

// Has headwords that differ only by an accent (sale, salé), capitals, and a ß. It is built as
// UTF-8 only.
const std::string FRENCH = "sales\nventes\n\nsalé\nsalted\n\nsale\na selling\n\nsaleté\ndirt\n\n"
                           "Éclair\na pastry\n\nStraße\nstreet\n\nzèbre\nzebra\n\n";

TEST(WordSearchUtf8, CaseAndNormalizationNeverCount)
{
    OpenDictionary dic(BuildDictionary(FRENCH, DictEncoding::Utf8));
    ScriptedResponder user;
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        // Accents second: salé right after sale.
        EXPECT_EQ(dlg.Words(), QStringList({Q("Éclair"), Q("sale"), Q("salé"), Q("sales"), Q("saleté"), Q("Straße"),
                                            Q("zèbre")}));
        const struct {
            const char* word;
            const char* highlighted;
        } cases[] = {
            {"éclair", "Éclair"}, {"ÉCLAIR", "Éclair"}, {"e\u0301clair", "Éclair"}, {"SALÉ", "salé"},
            {"sale\u0301", "salé"}, {"STRASSE", "Straße"}, {"ZE\u0300BRE", "zèbre"}, {"salet", "saleté"},
        };
        for (const auto& c : cases) {
            dlg.Search(Q(c.word));
            EXPECT_EQ(dlg.Highlighted(), Q(c.highlighted)) << c.word;
        }
    });
}

TEST(WordSearchUtf8, TheAccentsOptionFindsAWordWhateverItsAccents)
{
    // One dictionary is lent to a new dialog in each round; declared outside the loop, it outlives
    // them both.
    OpenDictionary dic(BuildDictionary(FRENCH, DictEncoding::Utf8));
    for (const bool ignore : {false, true}) {
        ScriptedResponder user;
        Dlg dlg;
        dic.Lend(dlg);
        dlg.SetIgnoreAccents(ignore);
        RunModal(dlg, user, [&] {
            ASSERT_TRUE(dlg.Option()->isVisible());
            EXPECT_EQ(dlg.Option()->isChecked(), ignore);
            dlg.Search(Q("salé"));
            // Ignored, the first headword of the same letters stands first.
            EXPECT_EQ(dlg.Highlighted(), ignore ? Q("sale") : Q("salé"));
            // Found in both states: even when accents count, Éclair is the first headword at or
            // after eclair.
            dlg.Search(Q("eclair"));
            EXPECT_EQ(dlg.Highlighted(), Q("Éclair"));
            // A click turns it over, and the list follows the word at once.
            dlg.Search(Q("salé"));
            // Clicks near the left edge, where the check box is drawn: the option is as wide as
            // the list and bar together, so its middle may lie beyond the label.
            QTest::mouseClick(dlg.Option(), Qt::LeftButton, {}, QPoint(4, dlg.Option()->height() / 2));
            EXPECT_EQ(dlg.GetIgnoreAccents(), !ignore);
            EXPECT_EQ(dlg.Highlighted(), ignore ? Q("salé") : Q("sale"));
        });
        EXPECT_EQ(dlg.GetIgnoreAccents(), !ignore); // read back after the dialog, as an option
    }
}

TEST(WordSearchUtf8, TheOptionHasARowOfItsOwnBelowTheList)
{
    OpenDictionary dic(BuildDictionary(FRENCH, DictEncoding::Utf8));
    ScriptedResponder user;
    Dlg dlg;
    dic.Lend(dlg);
    RunModal(dlg, user, [&] {
        // From roomy to very small. The checks compare the geometry the controls really got, so
        // they also hold if the dialog does not take the exact size asked for.
        for (const QSize size : {QSize(260, 200), QSize(360, 600), QSize(200, 120)}) {
            dlg.resize(size);
            const QRect option = dlg.Option()->geometry(), list = dlg.List()->geometry(), bar = dlg.Bar()->geometry();
            EXPECT_GT(option.top(), list.bottom()) << size.width();
            EXPECT_GT(option.top(), bar.bottom()) << size.width();
            // QRect::bottom() is the last row of pixels inside the rectangle, so height() - 1 is
            // the lowest it may reach.
            EXPECT_LE(option.bottom(), dlg.height() - 1) << size.width();
            EXPECT_EQ(option.left(), list.left());
            EXPECT_EQ(option.right(), bar.right());
        }
        // With the keypad below the list, between the two.
        for (auto* button : dlg.findChildren<QPushButton*>())
            if (button->text() == Q("자판"))
                button->click();
        const auto* keypad = dlg.findChild<platform::ui::Keypad*>();
        ASSERT_NE(keypad, nullptr);
        ASSERT_TRUE(keypad->isVisible());
        EXPECT_GT(dlg.Option()->geometry().top(), dlg.List()->geometry().bottom());
        EXPECT_LT(dlg.Option()->geometry().bottom(), keypad->geometry().top());
        // The picture is saved only when the variable names a directory, which must exist, or the
        // save and the test fail.
        const QString out = qEnvironmentVariable("SENDA_TEST_OUT");
        if (!out.isEmpty()) {
            EXPECT_TRUE(dlg.grab().save(out + "/wordsearch-accents-option.png"));
        }
        // What a screen reader is told: the label as the name, some description, and the check box
        // role, which says that the option can be on or off.
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(dlg.Option());
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->text(QAccessible::Name), Q("악센트 무시"));
        EXPECT_FALSE(face->text(QAccessible::Description).isEmpty());
        EXPECT_EQ(face->role(), QAccessible::CheckBox);
    });
}

} // namespace
