/*
 * Types Hangul, Latin letters, digits and a few signs into a line edit by sending it input method
 * events, so that the field takes taps as an input method's text. A Hangul key goes through the
 * composer, which yields finished text and a syllable still open; other keys close that syllable
 * first and follow it in the same commit. Changing the page, hiding the keypad or clicking in the
 * field also commits the syllable. An event filter tells outside input from the keypad's own by a
 * flag held while sending. One routine both measures and places the buttons, so the reported
 * height agrees with the layout.
 */
#include "platform/ui/keypad.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCharFormat>
#include <algorithm>

#include "platform/ui/screen.h"
#include "platform/ui/touch.h"

using namespace Qt::Literals::StringLiterals;

namespace platform::ui {

namespace {

// The keys of the layout where a physical keyboard has them.
const char* const LETTER_ROWS[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
constexpr int WIDE_COLUMNS = 10;
const QString DIGIT_KEYS = u"1234567890-'."_s;

// Empty means that no answer is forced and the real checks decide; a forced false is therefore
// different from no override.
std::optional<bool>& WantedOverride()
{
    static std::optional<bool> wanted;
    return wanted;
}

bool ListsTouchScreen()
{
    for (const QInputDevice* device : QInputDevice::devices())
        if (device->type() == QInputDevice::DeviceType::TouchScreen)
            return true;
    return false;
}

} // namespace

// A forced answer wins over everything. After it, a named input method or a visible platform
// keyboard rules the keypad out before the devices are looked at.
bool OwnKeypadWanted()
{
    if (WantedOverride())
        return *WantedOverride();
    // An unset variable, an empty one and "none" all let the checks go on; any other name ends
    // them with false, even on a device with touch alone.
    const QByteArray module = qgetenv("QT_IM_MODULE");
    if (!module.isEmpty() && module != "none")
        return false;
    if (const QInputMethod* im = QGuiApplication::inputMethod(); im && im->isVisible())
        return false;
    return ListsTouchScreen() && !HasMouse();
}

void OverrideOwnKeypadWanted(std::optional<bool> wanted)
{
    WantedOverride() = wanted;
}

Keypad::Keypad(QLineEdit* field, QWidget* parent) : QWidget(parent), m_field(field)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setAccessibleName(u"자판"_s); // as the button that shows it is labelled
    // Hidden explicitly, so that showing the parent does not show the keypad too, and isHidden()
    // can serve as its on/off state.
    hide();
    // The jamo large enough to tell apart under a finger.
    m_letterFont = font();
    // In whole numbers: a tap target of 45 pixels gives letters of 20, and a very small target
    // still gives 12.
    m_letterFont.setPixelSize(std::max(TapTargetPixels(this) * 4 / 9, 12));
    AddLetters(Page::Hangul, LETTER_ROWS, 3);
    AddLetters(Page::Latin, LETTER_ROWS, 3);
    AddText(Page::Digits, DIGIT_KEYS);

    m_shift = AddButton(u"⇧"_s, u"윗글쇠"_s);
    m_shift->setCheckable(true);
    // Connected to clicked, which setChecked does not emit, so the setChecked call in UpdateLabels
    // cannot come back here.
    connect(m_shift, &QPushButton::clicked, this, [this](bool on) {
        m_shifted = on;
        UpdateLabels();
    });
    m_hangulPage = AddButton(u"한"_s, u"한글"_s);
    m_latinPage = AddButton(u"abc"_s, u"영문"_s);
    m_digitPage = AddButton(u"123"_s, u"숫자"_s);
    for (auto [button, page] : {std::pair{m_hangulPage, Page::Hangul}, std::pair{m_latinPage, Page::Latin},
                                std::pair{m_digitPage, Page::Digits}}) {
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, page = page] { SetPage(page); });
    }
    m_space = AddButton(u"띄어쓰기"_s, u"띄어쓰기"_s);
    // With letter 0 the space takes the text path of OnKey: it ends the open syllable, and it
    // leaves a pressed shift as it is.
    connect(m_space, &QPushButton::clicked, this, [this] { OnKey(Key{nullptr, m_page, 0, u" "_s, {}, 0, 0}); });
    m_backspace = AddButton(u"⌫"_s, u"지우기"_s);
    m_backspace->setAutoRepeat(true);
    connect(m_backspace, &QPushButton::clicked, this, &Keypad::OnBackspace);
    m_hide = AddButton(u"숨김"_s, u"자판 숨김"_s);
    connect(m_hide, &QPushButton::clicked, this, [this] { SetShown(false); });

    if (m_field)
        m_field->installEventFilter(this);
    // An on-screen keyboard of the platform's that comes up replaces the
    // keypad that came up by itself.
    if (QInputMethod* im = QGuiApplication::inputMethod()) {
        // Only a keypad that came up by itself gives way; one the user opened with the button
        // stays.
        connect(im, &QInputMethod::visibleChanged, this, [this, im] {
            if (m_shownByItself && im->isVisible())
                SetShown(false);
        });
    }
    // Must come after all buttons exist, since it checks, labels and places them. The letter keys
    // were made without labels and get their first ones here.
    SetPage(Page::Hangul);
}

Keypad::~Keypad() = default;

QPushButton* Keypad::AddButton(const QString& label, const QString& accessibleName)
{
    auto* button = new QPushButton(label, this);
    // A tap must leave the focus (and the pre-edit) in the field.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    return button;
}

// Makes one button for each letter. The group and order set here matter when the keys wrap, the
// row number when the whole layout fits.
void Keypad::AddLetters(Page page, const char* const rows[], int rowCount)
{
    for (int row = 0; row < rowCount; ++row) {
        for (const char* letter = rows[row]; *letter; ++letter) {
            // On the Hangul page consonants and vowels go apart when the
            // rows wrap, as the two hands have them.
            const int group = page == Page::Hangul && !HangulInput::IsConsonantKey(*letter) ? 1 : 0;
            const QString order = page == Page::Hangul ? QString::fromStdU16String(HangulInput::JamoOf(*letter))
                                                       : QString(QChar::fromLatin1(*letter));
            Key key{AddButton({}, {}), page, *letter, {}, order, group, row};
            key.button->setFont(m_letterFont);
            // The lambda holds its own copy of the key, so it stays valid when m_keys grows and
            // moves its elements.
            connect(key.button, &QPushButton::clicked, this, [this, key] { OnKey(key); });
            m_keys.push_back(key);
        }
    }
}

void Keypad::AddText(Page page, const QString& keys)
{
    for (const QChar c : keys) {
        Key key{AddButton(c, c), page, 0, c, {}, 0, 0};
        key.button->setFont(m_letterFont);
        connect(key.button, &QPushButton::clicked, this, [this, key] { OnKey(key); });
        m_keys.push_back(key);
    }
}

// Made once: later calls return the same button and ignore parent. If the button has been
// destroyed with its parent, the QPointer is null and a new one is made.
QAbstractButton* Keypad::ToggleButton(QWidget* parent)
{
    if (!m_toggle) {
        auto* button = new QPushButton(u"자판"_s, parent);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        button->setAccessibleName(u"자판"_s);
        button->setCheckable(true);
        button->setChecked(!isHidden());
        connect(button, &QPushButton::clicked, this, [this](bool on) { SetShown(on); });
        m_toggle = button;
    }
    return m_toggle;
}

// The one path for showing and hiding, so that the button, the composition and the signal stay in
// step.
void Keypad::SetShown(bool shown)
{
    // Any call counts as the user's choice; ShowByItself sets the flag again afterwards.
    m_shownByItself = false;
    // Done before the early return, so the button is right even when the state does not change.
    if (m_toggle)
        m_toggle->setChecked(shown);
    if (isHidden() != shown)
        return;
    // Without this the field would keep a pre-edit that no visible key could finish.
    if (!shown)
        Commit();
    setVisible(shown);
    emit Toggled(shown);
}

void Keypad::ShowByItself()
{
    if (!isHidden() || !OwnKeypadWanted())
        return;
    SetShown(true);
    // Has to follow SetShown, which clears the flag.
    m_shownByItself = true;
}

// Also runs in full for the current page: a click on its checkable button has just unchecked it,
// and the calls below check it again.
void Keypad::SetPage(Page page)
{
    if (page != m_page)
        Commit();
    m_page = page;
    m_hangulPage->setChecked(page == Page::Hangul);
    m_latinPage->setChecked(page == Page::Latin);
    m_digitPage->setChecked(page == Page::Digits);
    m_shifted = false;
    m_shift->setEnabled(page != Page::Digits);
    UpdateLabels();
    Arrange(width(), true);
}

void Keypad::UpdateLabels()
{
    m_shift->setChecked(m_shifted);
    for (const Key& key : m_keys) {
        if (!key.letter)
            continue;
        // Shift is the upper-case letter of the same key, 'q' becoming 'Q'; the composer takes
        // that as the shifted jamo's key.
        const char letter = m_shifted ? static_cast<char>(key.letter - 'a' + 'A') : key.letter;
        const QString label = key.page == Page::Hangul ? QString::fromStdU16String(HangulInput::JamoOf(letter))
                                                       : QString(QChar::fromLatin1(letter));
        key.button->setText(label);
        key.button->setAccessibleName(label);
    }
}

void Keypad::OnKey(const Key& key)
{
    QString commit;
    if (key.letter && key.page == Page::Hangul) {
        m_input.Press(m_shifted ? static_cast<char>(key.letter - 'a' + 'A') : key.letter);
        commit = QString::fromStdU16String(m_input.TakeCommit());
    } else {
        // The open syllable goes ahead of the new character in one commit: with 한 open, a space
        // sends "한 " and leaves no pre-edit.
        m_input.Flush();
        commit = QString::fromStdU16String(m_input.TakeCommit());
        commit += key.letter ? QString(QChar::fromLatin1(m_shifted ? static_cast<char>(key.letter - 'a' + 'A')
                                                                   : key.letter))
                             : key.text;
    }
    SendComposition(commit);
    if (key.letter && m_shifted) {
        m_shifted = false; // one letter, as a phone's shift key
        UpdateLabels();
    }
}

// While the composer accepts the backspace, the pre-edit is sent anew in its reduced form;
// otherwise the field gets a real key press and deletes by its own rules.
void Keypad::OnBackspace()
{
    if (m_input.Backspace())
        SendComposition(QString::fromStdU16String(m_input.TakeCommit()));
    else
        SendBackspaceKey();
}

// Does nothing when no syllable is open, so callers need not check and the field gets no empty
// event.
void Keypad::Commit()
{
    if (!m_input.Composing())
        return;
    m_input.Flush();
    SendComposition(QString::fromStdU16String(m_input.TakeCommit()));
}

// Sends the whole state each time: the commit text replaces the old pre-edit, and the composer's
// present syllable becomes the new one. An empty pre-edit thus clears the one shown before.
void Keypad::SendComposition(const QString& commit)
{
    if (!m_field)
        return;
    const QString preedit = QString::fromStdU16String(m_input.Preedit());
    QList<QInputMethodEvent::Attribute> attributes;
    if (!preedit.isEmpty()) {
        QTextCharFormat composing;
        composing.setFontUnderline(true);
        attributes.append({QInputMethodEvent::TextFormat, 0, static_cast<int>(preedit.size()), composing});
        // Puts a visible cursor (length 1) behind the syllable.
        attributes.append({QInputMethodEvent::Cursor, static_cast<int>(preedit.size()), 1, {}});
    }
    QInputMethodEvent event(preedit, attributes);
    event.setCommitString(commit);
    // sendEvent returns only after the field has handled the event, so the flag covers exactly
    // that time. Without it eventFilter would take the event for someone else's and reset the
    // syllable being composed.
    m_sending = true;
    QCoreApplication::sendEvent(m_field, &event);
    m_sending = false;
}

void Keypad::SendBackspaceKey()
{
    if (!m_field)
        return;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
    m_sending = true;
    QCoreApplication::sendEvent(m_field, &press);
    QCoreApplication::sendEvent(m_field, &release);
    m_sending = false;
}

// Runs before the field sees the event, so a syllable is committed at the old cursor position
// before a click moves it. The event itself is not swallowed.
bool Keypad::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && !m_sending) {
        switch (event->type()) {
        case QEvent::InputMethod:
            // Someone else composed or committed: the syllable is theirs now.
            m_input.Reset();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::KeyPress:
        case QEvent::FocusOut:
            // As an input method does: the syllable stays where it was typed.
            Commit();
            break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Keypad::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange(width(), true);
}

int Keypad::heightForWidth(int width) const
{
    return Arrange(width, false);
}

QSize Keypad::sizeHint() const
{
    const int width = WIDE_COLUMNS * TapTargetPixels(this);
    return {width, heightForWidth(width)};
}

// With place false it only computes the height and touches no button, as heightForWidth needs;
// with place true it also moves, shows and hides them. The height depends on the page as well as
// the width.
int Keypad::Arrange(int width, bool place) const
{
    const int tap = TapTargetPixels(this);
    // With a tap target of 45, a width of 400 gives 8 columns and 450 gives the full 10. The
    // limits keep both divisions away from zero, even at width 0.
    const int columns = std::clamp(width / std::max(tap, 1), 1, WIDE_COLUMNS);
    // Where the whole layout fits, its rows; else the keys wrap in the
    // order of the alphabet (가나다 for the jamo), each group on rows of
    // its own, so that no key is narrower than a finger.
    const bool wide = m_page != Page::Digits && columns == WIDE_COLUMNS;
    const int keyWidth = width / columns;
    std::vector<const Key*> keys;
    for (const Key& key : m_keys) {
        if (key.page == m_page)
            keys.push_back(&key);
        else if (place)
            key.button->hide();
    }
    if (!wide) {
        // Digits and signs have equal group and order, so the stable sort leaves them in the order
        // they were added.
        std::stable_sort(keys.begin(), keys.end(), [](const Key* a, const Key* b) {
            if (a->group != b->group)
                return a->group < b->group;
            return a->order < b->order;
        });
    }
    // A group's rows as even as they can be.
    std::vector<std::vector<const Key*>> rows;
    // Each pass takes one run of keys of the same group, and in the wide layout also of the same
    // keyboard row.
    for (std::size_t i = 0; i < keys.size();) {
        std::size_t end = i;
        while (end < keys.size() && keys[end]->group == keys[i]->group &&
               (!wide || keys[end]->wideRow == keys[i]->wideRow))
            ++end;
        const std::size_t count = end - i;
        const std::size_t rowCount = wide ? 1 : (count + columns - 1) / columns;
        for (std::size_t row = 0, at = i; row < rowCount; ++row) {
            // The first rows take the remainder: 26 Latin keys in 8 columns need 4 rows, of 7, 7,
            // 6 and 6.
            const std::size_t size = count / rowCount + (row < count % rowCount ? 1 : 0);
            rows.emplace_back(keys.begin() + static_cast<std::ptrdiff_t>(at),
                              keys.begin() + static_cast<std::ptrdiff_t>(at + size));
            at += size;
        }
        i = end;
    }
    // In the wide layout the hands' rows of one row of the keyboard share it.
    if (wide) {
        std::vector<std::vector<const Key*>> joined;
        for (const auto& row : rows) {
            if (!joined.empty() && joined.back().front()->wideRow == row.front()->wideRow)
                joined.back().insert(joined.back().end(), row.begin(), row.end());
            else
                joined.push_back(row);
        }
        rows = std::move(joined);
    }
    const int keyHeight = tap;
    if (place) {
        int y = 0;
        for (const auto& row : rows) {
            // Centres a shorter row: 9 keys of 45 in a width of 450 start at 22.
            int x = (width - keyWidth * static_cast<int>(row.size())) / 2;
            for (const Key* key : row) {
                key->button->setGeometry(x, y, keyWidth, keyHeight);
                key->button->show();
                x += keyWidth;
            }
            y += keyHeight;
        }
    }
    // The control keys below the letters, on as many rows as a narrow
    // keypad needs; space takes what the others of its row leave.
    QPushButton* const controls[] = {m_shift, m_hangulPage, m_latinPage, m_digitPage, m_space, m_backspace, m_hide};
    const int controlCount = static_cast<int>(std::size(controls));
    const int controlRows = (controlCount + columns - 1) / columns;
    // Spreads the seven controls evenly: 4 columns give rows of 4 and 3, where filling up rows of
    // 6 columns would give 6 and 1 but this gives 4 and 3 too.
    const int perControlRow = (controlCount + controlRows - 1) / controlRows;
    if (place) {
        const int unit = width / std::max(columns, perControlRow);
        for (int first = 0, y = keyHeight * static_cast<int>(rows.size()); first < controlCount;
             first += perControlRow, y += keyHeight) {
            const int last = std::min(first + perControlRow, controlCount);
            const bool hasSpace = std::find(controls + first, controls + last, m_space) != controls + last;
            int x = 0;
            for (int i = first; i < last; ++i) {
                // In 8 columns at width 400 six controls take 50 each and space gets the other
                // 100. A row without space is divided evenly among its keys.
                const int w = controls[i] == m_space ? width - unit * (last - first - 1)
                              : hasSpace             ? unit
                                                     : width / (last - first);
                controls[i]->setGeometry(x, y, w, keyHeight);
                controls[i]->show();
                x += w;
            }
        }
    }
    // Wide Hangul has 3 letter rows and 1 control row, so a tap target of 45 gives 180.
    return keyHeight * static_cast<int>(rows.size() + controlRows);
}

} // namespace platform::ui
