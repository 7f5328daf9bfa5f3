#include "viewer/search/wordsearchdlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaMethod>
#include <QScrollBar>
#include <QScrollEvent>
#include <QScrollPrepareEvent>
#include <QScroller>
#include <QSignalBlocker>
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
            {{CWordSearchDlg::IDC_WORD, ControlKind::ComboBox, {}, {4, 4, 100, 60}},
             {CWordSearchDlg::IDC_FIND, ControlKind::DefPushButton, u"찾기"_s, {108, 4, 20, 12}},
             {CWordSearchDlg::IDC_WORD_LIST, ControlKind::ListBox, {}, {4, 20, 116, 72}},
             {CWordSearchDlg::IDC_SCROLL, ControlKind::ScrollBar, {}, {120, 20, 8, 68},
              platform::ui::Vertical}}};
}

int ClampToInt(std::int64_t value)
{
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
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
    if (QLineEdit* edit = combo->lineEdit()) {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, m_pTypingTimer, qOverload<>(&QTimer::start));
    }

    // The list holds one window of headwords; the scroll bar beside it
    // stands for the whole index, so the list has none of its own.
    m_listWords->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWords->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWords->setUniformItemSizes(true);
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
    platform::ui::OnDoubleTap(m_listWords->viewport(), [this](QPoint at) {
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

    m_pKeypad = new platform::ui::Keypad(combo->lineEdit(), this);
    m_pKeypad->ToggleButton(this);
    connect(m_pKeypad, &platform::ui::Keypad::Toggled, this, &CWordSearchDlg::OnKeypadToggled);
}

CWordSearchDlg::~CWordSearchDlg() = default;

void CWordSearchDlg::DoDataExchange(platform::ui::DataExchange& dx)
{
    CDialog::DoDataExchange(dx);
    platform::ui::DDX_Text(dx, IDC_WORD, m_strWord);
}

bool CWordSearchDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_pKeypad->ShowByItself();
    // Lay the controls out for the size the dialog opens at before the list
    // is measured.
    OnSize(platform::ui::SIZE_RESTORED, width(), height());
    FitAboveInputPanel();
    MeasureListLines();
    InitScrollRange();
    const int first = m_strWord.empty() ? 0 : FindWord(m_strWord);
    if (first >= 0)
        FillList(first);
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
    if (window.height() >= panel.top())
        return;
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
    // The index is in code page 949 order, so the search is too. A word the
    // code page cannot hold is in no dictionary: its encodable start finds
    // its neighbours.
    std::string ansi;
    if (!platform::WideToAnsi(word, ansi))
        ansi = platform::WideToAnsiPrefix(word);
    return ClampToInt(FindHeadword(*m_pIndexFile, *m_pDataFile, ansi, nullptr, m_pSearchCache));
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

    enum class Stop { None, Undecodable, NoRoom, Refused };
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
        // One conversion for the window; one by one only to find where a
        // line that is no text stops the fill.
        std::vector<std::u16string> decoded;
        const bool allDecoded = DecodeHeadwords(lines, decoded);
        std::u16string headword;
        // The rows the list has take the window's lines and new rows come
        // only past them: the same list as emptying it and adding every line,
        // without building and freeing every item each time.
        int row = 0;
        for (; row < count; ++row) {
            if (allDecoded) {
                headword = std::move(decoded[static_cast<std::size_t>(row)]);
            } else if (!DecodeHeadword(lines[static_cast<std::size_t>(row)], headword)) {
                stop = Stop::Undecodable;
                break;
            }
            const int index = PutString(row, QString::fromStdU16String(headword), first + row);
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
    case Stop::Undecodable: platform::ui::AfxMessageBox(u"단어 변환중 오류발생"_s); return -1;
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
    const int first = FindWord(m_strWord);
    if (first >= 0 && FillList(first) == 0)
        SelectRow(0); // the found headword, ready for Enter
}

QString CWordSearchDlg::TypedWord() const
{
    const auto* combo = Item<QComboBox>(IDC_WORD);
    const QLineEdit* edit = combo ? combo->lineEdit() : nullptr;
    if (!edit)
        return {};
    QString word = edit->text();
    word.insert(edit->cursorPosition(), m_strPreedit);
    return word;
}

void CWordSearchDlg::OnTypingPaused()
{
    // One search and one screenful, as 찾기 costs; the pre-edit stays the
    // input method's until it commits.
    const int first = FindWord(TypedWord().toStdU16String());
    if (first >= 0 && FillList(first) == 0)
        SelectRow(0);
}

void CWordSearchDlg::SelectRow(int row)
{
    if (row >= 0 && row < m_listWords->count())
        m_listWords->setCurrentRow(row);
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
        const auto* typed = static_cast<QInputMethodEvent*>(event);
        if (typed->preeditString() != m_strPreedit || !typed->commitString().isEmpty())
            m_pTypingTimer->start();
        m_strPreedit = typed->preeditString();
    } else if (event->type() == QEvent::KeyPress) {
        // The word field.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down && !(key->modifiers() & ~Qt::KeypadModifier) && m_listWords->count() > 0) {
            m_listWords->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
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
    const int listHeight = cy - c.height() - c.top() - 10;
    combo->setGeometry(c.left(), c.top(), cx - b.width() - c.left() - 10, c.height());
    button->setGeometry(cx - b.width() - 5, c.top(), b.width(), b.height());
    list->setGeometry(l.left(), l.top(), cx - s.width() - l.left() - 5, listHeight);
    scroll->setGeometry(cx - s.width() - 5, s.top(), s.width(), listHeight);
    LayOutKeypad(cx, cy);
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
