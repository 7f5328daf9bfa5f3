// The keypad types into its field as an input method would, by taps of a
// finger or clicks of a mouse on the key under the point, and its keys are
// a finger's size.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <vector>

#include "platform/ui/keypad.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "tests/support/finger.h"

using platform::ui::Keypad;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// What the field shows: its text, and the pre-edit it was last sent.
class FieldWatch : public QObject {
public:
    explicit FieldWatch(QLineEdit* field) { field->installEventFilter(this); }
    QString preedit;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::InputMethod)
            preedit = static_cast<QInputMethodEvent*>(event)->preeditString();
        return false;
    }
};

enum class Way { Finger, Mouse };

struct Window {
    Window()
    {
        auto* layout = new QVBoxLayout(&top);
        field = new QLineEdit(&top);
        keypad = new Keypad(field, &top);
        layout->addWidget(field);
        layout->addWidget(keypad);
        keypad->SetShown(true);
        top.resize(420, 400);
        top.show();
        top.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&top));
        field->setFocus();
    }
    QPushButton* KeyLabelled(const QString& label) const
    {
        QPushButton* found = nullptr;
        for (QPushButton* key : keypad->findChildren<QPushButton*>()) {
            if (key->isVisible() && key->text() == label) {
                EXPECT_EQ(found, nullptr) << "two keys " << label.toStdString();
                found = key;
            }
        }
        return found;
    }
    // A tap on the window where the key is, delivered to whatever lies there.
    void Tap(const QString& label, Way way)
    {
        QPushButton* key = KeyLabelled(label);
        ASSERT_NE(key, nullptr) << "no key " << label.toStdString();
        const QPoint at = key->mapTo(&top, key->rect().center());
        ASSERT_EQ(top.childAt(at), key);
        QWindow* window = top.windowHandle();
        if (way == Way::Finger) {
            QTest::touchEvent(window, TouchScreen()).press(0, at, window);
            QTest::touchEvent(window, TouchScreen()).release(0, at, window);
        } else {
            QTest::mouseClick(window, Qt::LeftButton, {}, at);
        }
        QApplication::processEvents();
    }
    QWidget top;
    QLineEdit* field = nullptr;
    Keypad* keypad = nullptr;
};

TEST(Keypad, TapsComposeSyllablesIntoTheField)
{
    const struct {
        std::vector<const char*> taps;
        const char* text;    // committed in the field
        const char* preedit; // still being composed
    } cases[] = {
        {{"ㄴ", "ㅏ", "ㅁ", "ㅜ"}, "나", "무"},
        {{"ㄱ", "ㅏ", "ㅇ"}, "", "강"},
        // Backspace takes a jamo out of the syllable, then the field's characters.
        {{"ㄱ", "ㅏ", "ㅇ", "⌫"}, "", "가"},
        {{"ㄴ", "ㅏ", "ㅁ", "ㅜ", "⌫"}, "나", "ㅁ"},
        {{"ㄴ", "ㅏ", "ㅁ", "ㅜ", "⌫", "⌫"}, "나", ""},
        {{"ㄴ", "ㅏ", "ㅁ", "ㅜ", "⌫", "⌫", "⌫"}, "", ""},
        // The double consonants and ㅒㅖ are on shifted keys; shift holds for one jamo.
        {{"⇧", "ㅃ", "ㅏ", "⇧", "ㅉ", "ㅏ", "⇧", "ㄸ", "ㅏ", "⇧", "ㄲ", "ㅏ", "⇧", "ㅆ", "ㅏ"}, "빠짜따까", "싸"},
        {{"⇧", "ㅃ", "ㅏ", "ㅂ"}, "", "빱"},
        {{"ㅇ", "⇧", "ㅒ", "ㅇ", "⇧", "ㅖ"}, "얘", "예"},
        // Space, the Latin letters and the digits commit what is composed.
        {{"ㄴ", "ㅏ", "띄어쓰기", "ㅁ", "ㅜ"}, "나 ", "무"},
        {{"ㄴ", "ㅏ", "abc", "m", "⇧", "A", "b"}, "나mAb", ""},
        {{"123", "1", "0", "-", "한", "ㄱ"}, "10-", "ㄱ"},
    };
    for (const Way way : {Way::Finger, Way::Mouse}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << (way == Way::Finger ? "finger " : "mouse ") << c.text << "|"
                                              << c.preedit);
            Window w;
            FieldWatch watch(w.field);
            int edits = 0;
            QObject::connect(w.field, &QLineEdit::textEdited, [&] { ++edits; });
            for (const char* label : c.taps)
                w.Tap(Q(label), way);
            EXPECT_EQ(w.field->text(), Q(c.text));
            EXPECT_EQ(watch.preedit, Q(c.preedit));
            if (!QString(Q(c.text)).isEmpty()) {
                EXPECT_GT(edits, 0); // the field's own signal, as for typing
            }
            // The keys never take the focus from the field.
            EXPECT_EQ(QApplication::focusWidget(), w.field);
        }
    }
}

TEST(Keypad, CommitsAtTheCursorAndWhenTheFieldIsTouched)
{
    Window w;
    FieldWatch watch(w.field);
    w.field->setText(Q("ab"));
    w.field->setCursorPosition(1);
    w.Tap(Q("ㄴ"), Way::Finger);
    w.Tap(Q("ㅏ"), Way::Finger);
    EXPECT_EQ(w.field->text(), Q("ab"));
    EXPECT_EQ(watch.preedit, Q("나"));
    // A press in the field ends the syllable where it was typed.
    QTest::mouseClick(w.field, Qt::LeftButton, {}, QPoint(w.field->width() - 3, w.field->height() / 2));
    EXPECT_EQ(w.field->text(), Q("a나b"));
    EXPECT_EQ(watch.preedit, QString());
    w.Tap(Q("ㄱ"), Way::Finger);
    EXPECT_EQ(w.field->text(), Q("a나b"));
    EXPECT_EQ(watch.preedit, Q("ㄱ"));

    // Someone else's commit of the pre-edit (the search's 찾기) makes it theirs.
    QInputMethodEvent commit;
    commit.setCommitString(Q("ㄱ"));
    QApplication::sendEvent(w.field, &commit);
    w.Tap(Q("ㅏ"), Way::Finger);
    EXPECT_EQ(w.field->text(), Q("a나bㄱ"));
    EXPECT_EQ(watch.preedit, Q("ㅏ"));
}

TEST(Keypad, HidesByItsKeyAndItsButton)
{
    Window w;
    QAbstractButton* toggle = w.keypad->ToggleButton(&w.top);
    std::vector<bool> toggled;
    QObject::connect(w.keypad, &Keypad::Toggled, [&](bool shown) { toggled.push_back(shown); });
    w.Tap(Q("ㄱ"), Way::Finger);
    w.Tap(Q("숨김"), Way::Finger);
    EXPECT_TRUE(w.keypad->isHidden());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(w.field->text(), Q("ㄱ")); // what was composed stays
    toggle->click();
    EXPECT_FALSE(w.keypad->isHidden());
    EXPECT_EQ(toggled, (std::vector<bool>{false, true}));
    EXPECT_EQ(QApplication::focusWidget(), w.field);
}

TEST(Keypad, KeysAreAFingerWideAndTallAtAnyWidth)
{
    constexpr double DPI = 160; // a phone's
    platform::ui::OverridePhysicalDpi(DPI);
    const int tap = platform::ui::TapTargetPixels();
    EXPECT_GE(tap / DPI * 25.4, 7.0);
    QLineEdit field;
    Keypad keypad(&field);
    keypad.show();
    // The narrowest: a phone of 360 pixels; the widest: the whole 2-set layout in its rows.
    for (const int width : {7 * tap, 360, 10 * tap, 800}) {
        for (const Keypad::Page page : {Keypad::Page::Hangul, Keypad::Page::Latin, Keypad::Page::Digits}) {
            SCOPED_TRACE(::testing::Message() << "width " << width << " page " << static_cast<int>(page));
            keypad.SetPage(page);
            keypad.resize(width, keypad.heightForWidth(width));
            std::vector<QRect> keys;
            for (QPushButton* key : keypad.findChildren<QPushButton*>()) {
                if (key->isHidden())
                    continue;
                const QRect r = key->geometry();
                EXPECT_GE(r.width(), tap) << key->text().toStdString();
                EXPECT_GE(r.height(), tap) << key->text().toStdString();
                EXPECT_TRUE(keypad.rect().contains(r)) << key->text().toStdString();
                for (const QRect& other : keys)
                    EXPECT_FALSE(other.intersects(r)) << key->text().toStdString();
                keys.push_back(r);
            }
            EXPECT_GE(keys.size(), page == Keypad::Page::Digits ? 13u + 7u : 26u + 7u);
        }
    }
    platform::ui::OverridePhysicalDpi(std::nullopt);
}

TEST(Keypad, WideKeepsTheLayoutsRowsNarrowTheAlphabetsOrder)
{
    platform::ui::OverridePhysicalDpi(160);
    const int tap = platform::ui::TapTargetPixels();
    QLineEdit field;
    Keypad keypad(&field);
    keypad.show();
    const auto firstRow = [&](int width) {
        keypad.resize(width, keypad.heightForWidth(width));
        std::vector<QPushButton*> row;
        for (QPushButton* key : keypad.findChildren<QPushButton*>())
            if (!key->isHidden() && key->y() == 0)
                row.push_back(key);
        std::sort(row.begin(), row.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        QString labels;
        for (QPushButton* key : row)
            labels += key->text();
        return labels;
    };
    EXPECT_EQ(firstRow(10 * tap), Q("ㅂㅈㄷㄱㅅㅛㅕㅑㅐㅔ"));
    EXPECT_EQ(firstRow(8 * tap), Q("ㄱㄴㄷㄹㅁㅂㅅ"));
    keypad.SetPage(Keypad::Page::Latin);
    EXPECT_EQ(firstRow(10 * tap), Q("qwertyuiop"));
    EXPECT_EQ(firstRow(8 * tap), Q("abcdefg"));
    platform::ui::OverridePhysicalDpi(std::nullopt);
}

TEST(Keypad, ShowsByItselfOnHandheldsWithoutAnInputMethod)
{
    TouchScreen(); // a touch screen is attached
    const struct {
        bool mouse;
        const char* imModule;
        bool wanted;
    } cases[] = {
        {false, "", true},       // a phone
        {false, "none", true},
        {true, "", false},       // a desktop or a laptop with a touch screen
        {false, "ibus", false},  // an input method Qt speaks
    };
    const QByteArray savedModule = qgetenv("QT_IM_MODULE");
    platform::ui::OverrideOwnKeypadWanted(std::nullopt);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mouse " << c.mouse << " QT_IM_MODULE=" << c.imModule);
        platform::ui::OverrideHasMouse(c.mouse);
        qputenv("QT_IM_MODULE", c.imModule);
        EXPECT_EQ(platform::ui::OwnKeypadWanted(), c.wanted);
        QLineEdit field;
        Keypad keypad(&field);
        keypad.ShowByItself();
        EXPECT_EQ(!keypad.isHidden(), c.wanted);
    }
    qputenv("QT_IM_MODULE", savedModule);
    platform::ui::OverrideHasMouse(std::nullopt);
    platform::ui::OverrideOwnKeypadWanted(false);
}

} // namespace
