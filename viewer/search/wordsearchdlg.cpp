#include "viewer/search/wordsearchdlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QFocusEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QPushButton>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/decodeheadword.h"
#include "platform/dicttext.h"
#include "common/reader.h"
#include "platform/ui/inputpanel.h"
#include "platform/ui/keypad.h"
#include "platform/ui/prompts.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"

using namespace Qt::Literals::StringLiterals;
using platform::ui::ControlKind;

namespace {

platform::ui::DialogTemplate Template()
{
    return {u"단어찾기"_s,
            u"Tahoma"_s,
            9,
            {131, 95},
            {{CWordSearchDlg::IDC_WORD, ControlKind::ComboBox, {}, {4, 4, 100, 60}, 0, u"단어"_s},
             {CWordSearchDlg::IDC_FIND, ControlKind::DefPushButton, u"찾기"_s, {108, 4, 20, 12}},
             {CWordSearchDlg::IDC_WORD_LIST, ControlKind::ListBox, {}, {4, 20, 116, 72}, 0, u"표제어"_s},
             {CWordSearchDlg::IDC_SCROLL, ControlKind::ScrollBar, {}, {120, 20, 8, 68},
              platform::ui::Vertical, u"색인 위치"_s},
             // Shown for a UTF-8 dictionary only, in a row of its own below the
             // list; as tall as 찾기, so that a finger's rows stay as they were.
             {CWordSearchDlg::IDC_IGNORE_ACCENTS, ControlKind::CheckBox, u"악센트 무시"_s, {4, 81, 116, 12},
              platform::ui::Hidden}}};
}

int ClampToInt(std::int64_t value)
{
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// The composing text one key back: a final consonant typed last is taken
// off its syllable (the last part of a double one, 닭 to 달), anything else
// goes whole. It is where the list stood before that key.
QString OneKeyBack(QString preedit)
{
    if (preedit.isEmpty())
        return preedit;
    const char16_t last = preedit.back().unicode();
    constexpr char16_t FIRST = 0xAC00, LAST = 0xD7A3;
    if (last >= FIRST && last <= LAST) {
        const int final = (last - FIRST) % 28;
        // What a final keeps when its last consonant goes: ㄳ to ㄱ, ㄵ and
        // ㄶ to ㄴ, ㄺ ㄻ ㄼ ㄽ ㄾ ㄿ ㅀ to ㄹ, ㅄ to ㅂ; a single one leaves none.
        static constexpr int KEEPS[28] = {0, 0, 0, 1, 0, 4, 4, 0, 0, 8, 8, 8, 8, 8, 8, 8, 0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        if (final != 0) {
            preedit.back() = QChar(static_cast<char16_t>(last - final + KEEPS[final]));
            return preedit;
        }
    }
    preedit.chop(1);
    return preedit;
}

} // namespace

CWordSearchDlg::CWordSearchDlg(QWidget* parent) : CDialog(Template(), parent)
{
    m_scrollBar = Item<QScrollBar>(IDC_SCROLL);
    m_listWords = Item<QListWidget>(IDC_WORD_LIST);
    auto* combo = Item<QComboBox>(IDC_WORD);

    // Only the edit field is used: Enter must not put words into the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setCompleter(nullptr);
    m_pTypingTimer = new QTimer(this);
    m_pTypingTimer->setSingleShot(true);
    m_pTypingTimer->setInterval(TYPING_PAUSE_MS);
    connect(m_pTypingTimer, &QTimer::timeout, this, &CWordSearchDlg::OnTypingPaused);
    // The combo box is the one with the focus: its keys and the input
    // method's text reach it first, and it hands them to its line edit
    // directly, past any filter there. The line edit's own are watched too.
    combo->installEventFilter(this);
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, m_pTypingTimer, qOverload<>(&QTimer::start));
    }

    // The list holds one window of headwords; the scroll bar beside it
    // stands for the whole index, so the list has none of its own.
    m_listWords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWords->setUniformItemSizes(true);
    // A finger hits rows of 7 mm; with a mouse they stay one text line.
    if (platform::ui::HasTouchScreen())
        platform::ui::SetMinimumRowHeight(m_listWords, platform::ui::TapTargetPixels(this));
    m_listWords->viewport()->installEventFilter(this);
    m_listWords->installEventFilter(this);
    // A flick moves through the index as the thumb does; the list, a window
    // of one screen, has no room to bounce in.
    platform::ui::EnableFlickScrolling(m_listWords->viewport());
    QScroller* scroller = QScroller::scroller(m_listWords->viewport());
    QScrollerProperties flick = scroller->scrollerProperties();
    const QVariant off = QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff);
    flick.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, off);
    flick.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy, off);
    scroller->setScrollerProperties(flick);
    // One tap opens a headword, as a double click does; a drag flicks.
    platform::ui::OnTap(m_listWords->viewport(), [this](QPoint at) {
        if (QListWidgetItem* item = m_listWords->itemAt(at); item && isVisible()) {
            m_listWords->setCurrentItem(item);
            OnListDblClk();
        }
    });

    m_scrollBar->setRange(0, 0);
    m_scrollBar->installEventFilter(this);
    connect(m_scrollBar, &QScrollBar::actionTriggered, this, &CWordSearchDlg::OnScrollAction);
    connect(m_scrollBar, &QScrollBar::sliderReleased, this,
            [this] { OnVScroll(SB_THUMBPOSITION, m_scrollBar->sliderPosition()); });

    BindCommand(IDC_FIND, [this] { OnFind(); });
    if (auto* option = Item<QAbstractButton>(IDC_IGNORE_ACCENTS)) {
        // Its label names it; a screen reader says what it does too.
        option->setAccessibleDescription(u"악센트가 달라도 같은 글자의 표제어를 찾습니다"_s);
        connect(option, &QAbstractButton::toggled, this, &CWordSearchDlg::OnIgnoreAccentsToggled);
    }

    m_pKeypad = new platform::ui::Keypad(combo->lineEdit(), this);
    m_pKeypad->ToggleButton(this);
    connect(m_pKeypad, &platform::ui::Keypad::Toggled, this, &CWordSearchDlg::OnKeypadToggled);
}

CWordSearchDlg::~CWordSearchDlg() = default;

void CWordSearchDlg::SetDataFile(platform::File* file)
{
    m_pDataFile = file;
    m_pSearchCache->Clear();
    m_encoding = file ? ReadDictEncoding(*file) : DictEncoding::Cp949;
}

AccentRule CWordSearchDlg::SearchRule() const
{
    return m_bIgnoreAccents && m_encoding == DictEncoding::Utf8 ? AccentRule::Ignore : AccentRule::Count;
}

bool CWordSearchDlg::HasOptionRow() const
{
    const QWidget* option = Item(IDC_IGNORE_ACCENTS);
    return option && !option->isHidden();
}

void CWordSearchDlg::OnIgnoreAccentsToggled(bool checked)
{
    if (checked == m_bIgnoreAccents)
        return;
    m_bIgnoreAccents = checked;
    // The list follows the word under the new rule; with no word it stays.
    if (!TypedWord().isEmpty()) {
        m_pTypingTimer->stop();
        OnTypingPaused();
    }
}

void CWordSearchDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    CDialog::DoDataExchange(dx);
    platform::ui::DDX_Text(dx, IDC_WORD, m_strWord);
}

bool CWordSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Without a title bar, 닫기 stands at the end of the field's row: a strip
    // of its own would take the list's rows above the keypad.
    m_pClose = TakeCloseControl();
    if (m_pClose)
        m_pClose->setMinimumSize(0, 0); // as 찾기 is
    // On a phone's touch screen the search is the whole screen, its
    // controls a finger's size.
    if (platform::ui::HasTouchScreen() && platform::ui::IsPhoneSized(this)) {
        m_bFillScreen = true;
        resize(platform::ui::AvailableScreenSize(this));
    }
    if (auto* option = Item<QAbstractButton>(IDC_IGNORE_ACCENTS)) {
        const QSignalBlocker quiet(option);
        option->setChecked(m_bIgnoreAccents);
        option->setVisible(m_encoding == DictEncoding::Utf8);
    }
    platform::ui::FingerSizeControls(this);
    m_pKeypad->ShowByItself();
    // Lay the controls out for the size the dialog opens at before the list
    // is measured.
    OnSize(platform::ui::SIZE_RESTORED, width(), height());
    FitAboveInputPanel();
    MeasureListLines();
    InitScrollRange();
    if (m_strWord.empty())
        FillList(0);
    else
        ShowWord(m_strWord);
    return true;
}

void CWordSearchDlg::FitAboveInputPanel()
{
    // Where the dialog stands, with its frame, is known once it is shown.
    if (!isVisible()) {
        m_bFitWhenShown = true;
        return;
    }
    QRect panel;
    if (!platform::ui::GetInputPanelRect(panel))
        return;
    const QRect window = frameGeometry();
    const int bottom = window.top() + window.height();
    if (bottom <= panel.top())
        return;
    if (window.height() >= panel.top()) {
        // Filling the screen: what the panel leaves of its height.
        const int border = window.height() - height();
        if (m_bFillScreen && panel.top() - window.top() > border) {
            resize(width(), panel.top() - window.top() - border);
            update();
        }
        return;
    }
    move(window.left(), panel.top() - window.height());
    update();
}

void CWordSearchDlg::showEvent(QShowEvent* event)
{
    CDialog::showEvent(event);
    if (m_bFitWhenShown) {
        m_bFitWhenShown = false;
        FitAboveInputPanel();
    }
}

void CWordSearchDlg::MeasureListLines()
{
    m_nListLines = 50;
    const int index = PutString(m_listWords->count(), u"test"_s, -1);
    if (index < 0)
        return;
    QListWidgetItem* sample = m_listWords->item(index);
    const QRect itemRect = sample ? m_listWords->visualItemRect(sample) : QRect();
    if (itemRect.height() > 0) {
        const int h = itemRect.height();
        m_nRowHeight = h;
        const int clientHeight = m_listWords->contentsRect().height();
        m_nListLines = clientHeight / h;
        if (m_nListLines * h < clientHeight)
            ++m_nListLines; // the last line, partly visible
        m_nPageStep = m_nListLines - 1;
    }
    delete m_listWords->takeItem(index);
}

void CWordSearchDlg::InitScrollRange()
{
    if (!m_pDataFile || !m_pIndexFile)
        return;
    const int count = ClampToInt(ReadEntryCount(*m_pIndexFile));
    // No entries: range 0 to -1, shown as a disabled bar.
    m_scrollBar->setRange(0, count > 0 ? count - 1 : 0);
    m_scrollBar->setEnabled(count > 0);
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setPageStep(m_nPageStep > 0 ? m_nPageStep : 1);
    m_scrollBar->setValue(0);
}

int CWordSearchDlg::FindWord(const std::u16string& word)
{
    if (!m_pDataFile || !m_pIndexFile)
        return -1;
    // The word in the index's encoding and order. A word that code page 949
    // cannot hold is in no such dictionary: its encodable start finds its
    // neighbours.
    const std::string key = platform::WordInDictEncoding(m_encoding, word);
    const HeadwordPlace place =
        FindHeadwordPlace(*m_pIndexFile, *m_pDataFile, key, nullptr, m_pSearchCache, m_encoding, SearchRule());
    m_nFoundFirst = place.first < 0 ? -1 : ClampToInt(place.first);
    return ClampToInt(place.probe);
}

bool CWordSearchDlg::ShowWord(const std::u16string& word)
{
    return ShowFound(FindWord(word));
}

bool CWordSearchDlg::ShowFound(int probe)
{
    if (probe < 0)
        return false;
    const int first = m_nFoundFirst;
    // The window starts where FindWord does while the highlighted row is in
    // it; when the probe met a later one of several equal headwords, it
    // starts at the first of them instead, so that none lies hidden above.
    int top = probe;
    if (first >= 0 && (first < probe || first - probe >= RowsInView()))
        top = first;
    if (FillList(top) != 0)
        return false;
    SelectEntry(first);
    return true;
}

bool CWordSearchDlg::EntryStartsWith(int entry, const std::u16string& word)
{
    bool whole = false;
    const std::string key = platform::WordInDictEncoding(m_encoding, word, &whole);
    std::uint32_t offset = 0;
    if (!m_pDataFile || !m_pIndexFile || entry < 0 || !whole || !ReadEntryOffset(*m_pIndexFile, entry, offset))
        return false;
    return HeadwordKeyStartsWith(m_encoding, TrimHeadwordKey(m_encoding, ReadHeadwordBytes(*m_pDataFile, offset)),
                                 key, SearchRule());
}

int CWordSearchDlg::FillList(int first)
{
    if (!m_pDataFile || !m_pIndexFile || first < 0)
        return -1;
    // The window's records in one sequential read (fewer at the end of the
    // index), their headwords from as few reads as they lie close; what the
    // search just before read of them is not read again.
    const std::vector<std::string> lines =
        ReadWindowHeadwordsBytes(*m_pIndexFile, *m_pDataFile, first, m_nListLines, m_pSearchCache);
    const int count = static_cast<int>(lines.size());

    enum class Stop { None, NoRoom, Refused };
    Stop stop = Stop::None;
    // The whole window in one step: the model's signals are held while the
    // items go in, and the model is announced as reset once, after the last
    // (or after a refusal, so that what was added stays shown while the
    // message is up). Its reset signals are private: the meta-object system
    // emits them for us, as the model itself would around a reset.
    QAbstractItemModel* model = m_listWords->model();
    // Looked up once: by name it would be a search of the meta-object per fill.
    static const QMetaMethod aboutToReset = QMetaMethod::fromSignal(&QAbstractItemModel::modelAboutToBeReset);
    static const QMetaMethod reset = QMetaMethod::fromSignal(&QAbstractItemModel::modelReset);
    aboutToReset.invoke(model, Qt::DirectConnection);
    {
        const QSignalBlocker hold(model);
        // One conversion for the window; a byte that is no text shows as
        // U+FFFD instead of stopping the fill.
        std::vector<std::u16string> decoded = DecodeHeadwords(lines, m_encoding);
        // The rows the list has take the window's lines and new rows come
        // only past them: the same list as emptying it and adding every line,
        // without building and freeing every item each time.
        int row = 0;
        for (; row < count; ++row) {
            const int index =
                PutString(row, QString::fromStdU16String(decoded[static_cast<std::size_t>(row)]), first + row);
            if (index < 0) {
                stop = index == -2 ? Stop::NoRoom : Stop::Refused;
                break;
            }
        }
        // What the window before left past this one's lines, or past the
        // line at which this fill stopped.
        for (int last = m_listWords->count() - 1; last >= row; --last)
            delete m_listWords->takeItem(last);
    }
    reset.invoke(model, Qt::DirectConnection);
    switch (stop) {
    case Stop::None: break;
    case Stop::NoRoom: platform::ui::AfxMessageBox(u"목록 메모리 부족"_s); return -1;
    case Stop::Refused: platform::ui::AfxMessageBox(u"목록에 단어추가중 오류발생"_s); return -1;
    }
    m_scrollBar->setValue(first);
    return 0;
}

int CWordSearchDlg::PutString(int row, const QString& text, int entry)
{
    try {
        const int rows = m_listWords->count();
        if (row < 0 || row > rows)
            return -1;
        const QVariant data = entry >= 0 ? QVariant(entry) : QVariant();
        if (row < rows) {
            QListWidgetItem* item = m_listWords->item(row);
            item->setText(text);
            item->setData(Qt::UserRole, data);
            return row;
        }
        // The entry goes with the item before the list has it: set after, it
        // would be announced to the view once more.
        auto item = std::make_unique<QListWidgetItem>(text);
        if (data.isValid())
            item->setData(Qt::UserRole, data);
        m_listWords->addItem(item.get());
        item.release();
        return m_listWords->count() == rows + 1 ? rows : -1;
    } catch (const std::bad_alloc&) {
        return -2;
    }
}

void CWordSearchDlg::CommitPreedit()
{
    auto* combo = Item<QComboBox>(IDC_WORD);
    QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
    if (!edit)
        return;
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->commit();
    // An input method that did not commit (or none at all): the syllable
    // still being composed goes into the field ourselves.
    if (!m_strPreedit.isEmpty()) {
        QInputMethodEvent commit;
        commit.setCommitString(m_strPreedit);
        QCoreApplication::sendEvent(edit, &commit);
        m_strPreedit.clear();
        if (QInputMethod* im = QGuiApplication::inputMethod())
            im->reset();
    }
}

void CWordSearchDlg::OnFind()
{
    CommitPreedit();
    m_pTypingTimer->stop(); // the commit above counts as typing
    UpdateData(true);
    // An empty word is searched like any other; no result keeps the list.
    ShowWord(m_strWord); // the highlighted headword, ready for Enter
}

QString CWordSearchDlg::TypedWord() const
{
    return TypedWord(m_strPreedit);
}

QString CWordSearchDlg::TypedWord(const QString& preedit) const
{
    const auto* combo = Item<QComboBox>(IDC_WORD);
    const QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
    if (!edit)
        return {};
    QString word = edit->text();
    word.insert(edit->cursorPosition(), preedit);
    return word;
}

void CWordSearchDlg::OnTypingPaused()
{
    // One search and one screenful, as 찾기 costs; the pre-edit stays the
    // input method's until it commits. A syllable being composed that no
    // headword begins with yet (콛 on the way to 코드) keeps the list where
    // the keys before it had put it: the syllable is taken back a key at a
    // time, down to the committed word, until some headword begins with it.
    QString preedit = m_strPreedit;
    for (;;) {
        const std::u16string word = TypedWord(preedit).toStdU16String();
        const int probe = FindWord(word);
        if (probe < 0)
            return;
        if (preedit.isEmpty() || EntryStartsWith(m_nFoundFirst, word)) {
            ShowFound(probe);
            return;
        }
        preedit = OneKeyBack(preedit);
    }
}

void CWordSearchDlg::SelectRow(int row)
{
    if (row >= 0 && row < m_listWords->count())
        m_listWords->setCurrentRow(row);
}

void CWordSearchDlg::SelectEntry(int entry)
{
    const int row = m_listWords->count() > 0 ? entry - m_listWords->item(0)->data(Qt::UserRole).toInt() : -1;
    if (entry >= 0 && row >= 0 && row < m_listWords->count()) {
        m_listWords->setCurrentRow(row); // in view: ShowFound's window holds it
    } else {
        m_listWords->clearSelection(); // the word stands after the last headword
    }
}

int CWordSearchDlg::RowsInView() const
{
    // By the list's geometry, which is right before the list is first shown.
    const int height = m_listWords->contentsRect().height();
    return m_nRowHeight > 0 ? std::max(1, height / m_nRowHeight) : std::max(1, m_nListLines);
}

int CWordSearchDlg::WholeRows() const
{
    const int count = m_listWords->count();
    if (count == 0)
        return 0;
    const int h = m_listWords->visualItemRect(m_listWords->item(0)).height();
    const int rows = h > 0 ? m_listWords->viewport()->height() / h : count;
    return std::clamp(rows, 1, count);
}

void CWordSearchDlg::StepSelection(int delta)
{
    const QList<QListWidgetItem*> selected = m_listWords->selectedItems();
    if (m_listWords->count() == 0)
        return;
    if (selected.isEmpty()) {
        SelectRow(0);
        return;
    }
    const int row = m_listWords->row(selected.front());
    if (row + delta >= 0 && row + delta < WholeRows()) {
        SelectRow(row + delta);
        return;
    }
    const int wanted = selected.front()->data(Qt::UserRole).toInt() + delta;
    if (wanted < m_scrollBar->minimum()) {
        // Up from the first headword of the index: back to the word.
        if (auto* combo = Item<QComboBox>(IDC_WORD))
            combo->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (wanted > m_scrollBar->maximum())
        return;
    OnVScroll(delta < 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    OnVScroll(SB_ENDSCROLL, 0);
    for (int i = 0; i < m_listWords->count(); ++i) {
        if (m_listWords->item(i)->data(Qt::UserRole).toInt() == wanted) {
            SelectRow(i);
            return;
        }
    }
}

// The flick's content is the whole index, one row per entry; where it
// stands is the thumb's position.
void CWordSearchDlg::PrepareFlick(QScrollPrepareEvent* event)
{
    const int min = m_scrollBar->minimum(), max = m_scrollBar->maximum();
    if (m_nRowHeight <= 0 || !m_scrollBar->isEnabled() || max <= min) {
        event->ignore();
        return;
    }
    event->setViewportSize(m_listWords->viewport()->size());
    event->setContentPosRange(QRectF(0, 0, 0, static_cast<qreal>(max - min) * m_nRowHeight));
    event->setContentPos(QPointF(0, static_cast<qreal>(m_scrollBar->value() - min) * m_nRowHeight));
    event->accept();
}

void CWordSearchDlg::OnFlick(QScrollEvent* event)
{
    // Only the thumb moves while the finger does; the list is loaded once,
    // when the movement ends, as after a drag of the thumb.
    const int min = m_scrollBar->minimum();
    const qreal row = event->contentPos().y() / m_nRowHeight;
    m_scrollBar->setValue(std::clamp(min + static_cast<int>(std::lround(row)), min, m_scrollBar->maximum()));
    if (event->scrollState() == QScrollEvent::ScrollFinished)
        QueueEndScroll();
    event->accept();
}

bool CWordSearchDlg::ListKeyPress(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event->key()) {
    case Qt::Key_Down:
        StepSelection(1);
        return true;
    case Qt::Key_Up:
        StepSelection(-1);
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        // A page of the index, as the scroll bar's; the list's own page keys
        // would move it inside its one screen.
        const QList<QListWidgetItem*> selected = m_listWords->selectedItems();
        const int row = selected.isEmpty() ? 0 : m_listWords->row(selected.front());
        OnVScroll(event->key() == Qt::Key_PageDown ? SB_PAGEDOWN : SB_PAGEUP, 0);
        OnVScroll(SB_ENDSCROLL, 0);
        SelectRow(std::min(row, WholeRows() - 1));
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on a headword opens it; the default button would search again.
        OnListDblClk();
        return true;
    default:
        return false;
    }
}

void CWordSearchDlg::OnListDblClk()
{
    const QList<QListWidgetItem*> selected = m_listWords->selectedItems();
    if (selected.isEmpty())
        return;
    m_nChosenEntry = selected.front()->data(Qt::UserRole).toInt();
    EndDialog(platform::ui::IDOK);
}

void CWordSearchDlg::OnVScroll(int code, int thumbPos)
{
    const int min = m_scrollBar->minimum();
    const int max = m_scrollBar->maximum();
    const int pos = m_scrollBar->value();
    switch (code) {
    case SB_LINEUP:
        if (pos > min)
            m_scrollBar->setValue(pos - 1);
        break;
    case SB_LINEDOWN:
        if (pos < max)
            m_scrollBar->setValue(pos + 1);
        break;
    case SB_PAGEUP:
        m_scrollBar->setValue(pos - min < m_nPageStep ? min : pos - m_nPageStep);
        break;
    case SB_PAGEDOWN:
        m_scrollBar->setValue(max - pos < m_nPageStep ? max : pos + m_nPageStep);
        break;
    case SB_THUMBPOSITION:
        m_scrollBar->setValue(thumbPos);
        break;
    case SB_TOP:
        m_scrollBar->setValue(min);
        break;
    case SB_BOTTOM:
        m_scrollBar->setValue(max);
        break;
    case SB_ENDSCROLL:
        FillList(m_scrollBar->value());
        break;
    case SB_THUMBTRACK:
    default:
        break;
    }
}

// The scroll bar's actions become the scroll codes. Each one only moves the
// thumb; the list is loaded once the movement ends: when the mouse button is
// released, or at once for a movement without one (wheel, keys).
void CWordSearchDlg::OnScrollAction(int action)
{
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove:
        if (m_scrollBar->isSliderDown())
            OnVScroll(SB_THUMBTRACK, m_scrollBar->sliderPosition());
        else if (!m_bScrollPressed)
            QueueEndScroll(); // the wheel moved the thumb
        return;
    default:
        return;
    }
    // Qt has already moved the slider by its own steps; the code decides.
    m_scrollBar->setSliderPosition(m_scrollBar->value());
    OnVScroll(code, m_scrollBar->value());
    if (!m_bScrollPressed)
        QueueEndScroll();
}

void CWordSearchDlg::QueueEndScroll()
{
    if (m_bEndScrollQueued)
        return;
    m_bEndScrollQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_bEndScrollQueued = false;
        OnVScroll(SB_ENDSCROLL, 0);
    });
}

bool CWordSearchDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scrollBar) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_bScrollPressed = true;
        } else if (event->type() == QEvent::MouseButtonRelease && m_bScrollPressed) {
            // The release's own handling (the thumb's final place) comes first.
            m_bScrollPressed = false;
            QueueEndScroll();
        }
    } else if (watched == m_listWords->viewport()) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            // A double tap may have chosen already.
            if (isVisible())
                OnListDblClk();
            return true;
        }
        if (event->type() == QEvent::ScrollPrepare) {
            PrepareFlick(static_cast<QScrollPrepareEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::Scroll) {
            OnFlick(static_cast<QScrollEvent*>(event));
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            // The list has no scroll bar of its own: the wheel scrolls the index.
            QCoreApplication::sendEvent(m_scrollBar, event);
            return true;
        }
    } else if (watched == m_listWords) {
        if (event->type() == QEvent::KeyPress && ListKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        if (event->type() == QEvent::FocusIn && m_listWords->selectedItems().isEmpty() &&
            static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
            // Reached by Tab or Down: a headword is selected for Enter. A
            // press below the headwords selects none, as before.
            const int current = m_listWords->currentRow();
            SelectRow(current >= 0 && current < WholeRows() ? current : 0);
        }
    } else if (event->type() == QEvent::InputMethod) {
        // The word field: the combo box, or its line edit.
        const auto* typed = static_cast<QInputMethodEvent*>(event);
        if (typed->preeditString() != m_strPreedit || !typed->commitString().isEmpty())
            m_pTypingTimer->start();
        m_strPreedit = typed->preeditString();
    } else if (event->type() == QEvent::KeyPress) {
        if (FieldKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
    }
    return CDialog::eventFilter(watched, event);
}

bool CWordSearchDlg::FieldKeyPress(QKeyEvent* event)
{
    if (event->modifiers() & ~Qt::KeypadModifier)
        return false;
    const int key = event->key();
    // The combo box would step through its own list, which stays empty.
    if (key != Qt::Key_Down && key != Qt::Key_Up && key != Qt::Key_PageDown && key != Qt::Key_PageUp)
        return false;
    if (m_pTypingTimer->isActive()) {
        // Into the list of the word as typed, not of the word before.
        m_pTypingTimer->stop();
        OnTypingPaused();
    }
    if (m_listWords->count() == 0)
        return true;
    // Into the list at the highlighted headword; a page key pages from there.
    m_listWords->setFocus(Qt::OtherFocusReason);
    if (key == Qt::Key_PageDown || key == Qt::Key_PageUp)
        ListKeyPress(event);
    return true;
}

void CWordSearchDlg::hideEvent(QHideEvent* event)
{
    CDialog::hideEvent(event);
    // The window that opened the search has the keyboard again at once: a
    // window manager (or none) may otherwise leave no window active until
    // a tap. After the hiding is done with, which may deactivate windows.
    QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner && !event->spontaneous())
        QTimer::singleShot(0, owner, [owner] {
            if (owner->isVisible() && !QApplication::activeModalWidget())
                owner->activateWindow();
        });
}

void CWordSearchDlg::OnSize(unsigned type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    QWidget* button = Item(IDC_FIND);
    QWidget* combo = Item(IDC_WORD);
    QWidget* scroll = Item(IDC_SCROLL);
    QWidget* list = Item(IDC_WORD_LIST);
    if (!button || !combo || !scroll || !list)
        return;
    const QRect b = button->geometry(), c = combo->geometry(), s = scroll->geometry(), l = list->geometry();
    int listHeight = cy - c.height() - c.top() - 10;
    // Rows sized for a finger stand further apart: never below the edge.
    if (Controls().FingerSized())
        listHeight = std::min(listHeight, cy - l.top() - 5);
    const int close = m_pClose ? b.width() + 5 : 0;
    combo->setGeometry(c.left(), c.top(), cx - b.width() - c.left() - 10 - close, c.height());
    button->setGeometry(cx - b.width() - 5 - close, c.top(), b.width(), b.height());
    if (m_pClose)
        m_pClose->setGeometry(cx - b.width() - 5, c.top(), b.width(), b.height());
    list->setGeometry(l.left(), l.top(), cx - s.width() - l.left() - 5, listHeight);
    scroll->setGeometry(cx - s.width() - 5, s.top(), s.width(), listHeight);
    if (HasOptionRow()) {
        // The option's row comes out of the list's height, as the keypad's does.
        const int row = Item(IDC_IGNORE_ACCENTS)->height() + 5;
        list->setGeometry(l.left(), l.top(), list->width(), std::max(listHeight - row, 0));
        scroll->setGeometry(scroll->x(), s.top(), s.width(), std::max(listHeight - row, 0));
    }
    LayOutKeypad(cx, cy);
    LayOutOptionRow();
}

void CWordSearchDlg::LayOutOptionRow()
{
    QWidget* option = Item(IDC_IGNORE_ACCENTS);
    const QWidget* list = Item(IDC_WORD_LIST);
    const QWidget* scroll = Item(IDC_SCROLL);
    if (!HasOptionRow() || !list || !scroll)
        return;
    // Right below the list, as wide as the list and the scroll bar.
    const QRect l = list->geometry();
    option->setGeometry(l.left(), l.bottom() + 1 + 5, scroll->geometry().right() + 1 - l.left(), option->height());
}

void CWordSearchDlg::LayOutKeypad(int cx, int cy)
{
    QWidget* button = Item(IDC_FIND);
    QWidget* combo = Item(IDC_WORD);
    QWidget* scroll = Item(IDC_SCROLL);
    QWidget* list = Item(IDC_WORD_LIST);
    QWidget* toggle = m_pKeypad ? m_pKeypad->ToggleButton(this) : nullptr;
    if (!button || !combo || !scroll || !list || !toggle)
        return;
    // The keypad's button between the field and 찾기, as wide as 찾기.
    const QRect b = button->geometry(), c = combo->geometry();
    combo->setGeometry(c.left(), c.top(), std::max(c.width() - b.width() - 5, 0), c.height());
    toggle->setGeometry(b.left() - b.width() - 5, b.top(), b.width(), b.height());
    if (m_pKeypad->isHidden())
        return;
    // The keypad takes the height below the list.
    const QRect l = list->geometry(), s = scroll->geometry();
    const int width = cx - l.left() - 5;
    const int height = std::min(m_pKeypad->heightForWidth(width), std::max(cy - l.top() - 5, 0));
    const int listHeight = std::max(l.height() - height - 5, 0);
    list->setGeometry(l.left(), l.top(), l.width(), listHeight);
    scroll->setGeometry(s.left(), s.top(), s.width(), listHeight);
    m_pKeypad->setGeometry(l.left(), cy - height - 5, width, height);
}

void CWordSearchDlg::OnKeypadToggled(bool shown)
{
    // On a phone's screen the keypad leaves no room for the option's row: it
    // waits below the list until the keypad is hidden (the option stays as set).
    if (QWidget* option = Item(IDC_IGNORE_ACCENTS); option && m_bFillScreen) {
        option->setVisible(m_encoding == DictEncoding::Utf8 && !shown);
        OnSize(0, width(), height());
    }
    // The dialog grows by the keypad's height as far as the screen lets it,
    // so that the list keeps its rows, and gives the height back after.
    if (shown) {
        const QWidget* list = Item(IDC_WORD_LIST);
        const int extra = m_pKeypad->heightForWidth(width() - (list ? list->x() : 0) - 5) + 5;
        const int before = height();
        resize(platform::ui::FitToScreen(QSize(width(), before + extra), this));
        m_nKeypadGrowth = height() - before;
    } else {
        resize(width(), height() - m_nKeypadGrowth);
        m_nKeypadGrowth = 0;
    }
    if (isVisible())
        platform::ui::KeepOnScreen(*this);
    OnSize(platform::ui::SIZE_RESTORED, width(), height());
}
