// The viewer's own keypad, for touch screens without a Korean keyboard: the
// 2-set Hangul layout (syllables composed by platform::HangulInput), a Latin
// layout, digits, backspace, space and a key that hides it. It types into
// one line edit as an input method would: the syllable being composed is
// the field's pre-edit, finished text is committed at the cursor, and the
// field keeps the focus, so that the field's own signals fire.
#pragma once

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "platform/hangulinput.h"

class QAbstractButton;
class QLineEdit;
class QPushButton;

namespace platform::ui {

class Keypad : public QWidget {
    Q_OBJECT
public:
    enum class Page { Hangul, Latin, Digits };

    // Types into field; hidden until shown (ToggleButton, or show()).
    explicit Keypad(QLineEdit* field, QWidget* parent = nullptr);
    ~Keypad() override;

    // A button, child of parent, that shows and hides the keypad; the
    // owner places it (beside the field).
    QAbstractButton* ToggleButton(QWidget* parent);

    // Shows it where OwnKeypadWanted says so; an on-screen keyboard of the
    // platform's that comes up later hides it again.
    void ShowByItself();
    // Shows or hides it, as its button does.
    void SetShown(bool shown);

    Page CurrentPage() const { return m_page; }
    void SetPage(Page page);
    // Ends the composition: the syllable goes into the field.
    void Commit();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // Shown or hidden by its own keys or button; the owner lays out anew.
    void Toggled(bool shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Key {
        QPushButton* button = nullptr;
        Page page = Page::Hangul;
        char letter = 0;  // the layout's letter, 0 for keys that type text
        QString text;     // what a key that is no letter types
        QString order;    // its place in the alphabet, where the keys wrap
        int group = 0;    // keys of one group start a row together when they wrap
        int wideRow = 0;  // the row on a keypad wide enough for the whole layout
    };

    QPushButton* AddButton(const QString& label, const QString& accessibleName);
    void AddLetters(Page page, const char* const rows[], int rowCount);
    void AddText(Page page, const QString& keys);
    void OnKey(const Key& key);
    void OnBackspace();
    void SendComposition(const QString& commit);
    void SendBackspaceKey();
    void UpdateLabels();
    // Lays the keys out at width; the height they take.
    int Arrange(int width, bool place) const;

    QFont m_letterFont;
    QPointer<QWidget> m_field; // events only: no downcast while it is being destroyed
    QPointer<QAbstractButton> m_toggle;
    platform::HangulInput m_input;
    std::vector<Key> m_keys;
    QPushButton* m_shift = nullptr;
    QPushButton* m_hangulPage = nullptr;
    QPushButton* m_latinPage = nullptr;
    QPushButton* m_digitPage = nullptr;
    QPushButton* m_space = nullptr;
    QPushButton* m_backspace = nullptr;
    QPushButton* m_hide = nullptr;
    Page m_page = Page::Hangul;
    bool m_shifted = false;
    bool m_sending = false; // the field's input is ours
    bool m_shownByItself = false;
};

// Whether the keypad should show by itself: a touch screen is attached but
// no mouse or touch pad (a handheld, whose keyboard, if any, is on the
// screen), no input method is named for Qt (QT_IM_MODULE), and the
// platform's on-screen keyboard is not showing.
bool OwnKeypadWanted();
// Replaces the answer of OwnKeypadWanted (tests); nullopt restores it.
void OverrideOwnKeypadWanted(std::optional<bool> wanted);

} // namespace platform::ui
