/*
 * Turns a dialog template into live Qt widgets and finds them again by control identifier.
 * ControlSet::Create comes first: it sets the font, derives the dialog units from it, stretches
 * them vertically for a touch screen where needed, then makes, places, names and chains the
 * controls in template order. The identifier is kept both in the set's map, for lookup by number,
 * and as a property on the widget, so the way back from widget to number needs no set.
 * ConnectButtons walks the widgets Create has collected and so must follow it. The parent owns the
 * widgets; the set holds plain pointers, good only while these live.
 */
#include "platform/ui/dialog_template.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

#include "platform/ui/screen.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

// Dynamic property that carries the identifier. Create writes it and ControlId reads it, so both
// must use this one name.
constexpr const char* kIdProperty = "sendaControlId";
// Used for the pixmap and for the control's rectangle alike, so an icon fits its label whatever
// the dialog units are.
constexpr int kIconPixels = 32;

// AlignCenter wins when both bits are set; with neither, the text stands at the left.
Qt::Alignment HorizontalAlignment(unsigned style)
{
    if (style & AlignCenter)
        return Qt::AlignHCenter;
    if (style & AlignRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

// Makes the bare widget with the style bits its kind reads. Identifier, geometry, accessible name,
// and the Disabled and Hidden bits are left to Create, which treats them alike for the kinds. The
// new widget belongs to parent.
QWidget* MakeControl(QWidget& parent, const ControlTemplate& control)
{
    const unsigned style = control.style;
    switch (control.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(control.text, &parent);
        button->setDefault(control.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::Edit: {
        // The Multiline bit decides the class: a lookup for QLineEdit gives null for such an edit,
        // since QPlainTextEdit is not derived from it.
        if (style & Multiline) {
            auto* edit = new QPlainTextEdit(control.text, &parent);
            edit->setReadOnly(style & ReadOnly);
            edit->setLineWrapMode((style & WordWrap) ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            if (style & VScroll)
                edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            if (style & NoBorder)
                edit->setFrameShape(QFrame::NoFrame);
            // Tab moves on, as in a dialog's edit.
            edit->setTabChangesFocus(true);
            return edit;
        }
        auto* edit = new QLineEdit(control.text, &parent);
        edit->setReadOnly(style & ReadOnly);
        edit->setFrame(!(style & NoBorder));
        edit->setAlignment(HorizontalAlignment(style) | Qt::AlignVCenter);
        return edit;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(control.text, &parent);
        label->setAlignment(HorizontalAlignment(style) |
                            ((style & CenterVertically) ? Qt::AlignVCenter : Qt::AlignTop));
        label->setWordWrap(style & WordWrap);
        // QLabel would otherwise guess the format, and a caption that looks like markup would be
        // rendered instead of shown as written.
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlKind::GroupBox:
        return new QGroupBox(control.text, &parent);
    case ControlKind::CheckBox:
        return new QCheckBox(control.text, &parent);
    case ControlKind::ListBox: {
        auto* list = new QListWidget(&parent);
        list->setSortingEnabled(style & Sorted);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        if (style & VScroll)
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        return list;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(&parent);
        combo->setEditable(!(style & DropDownList));
        if (style & Sorted)
            combo->setInsertPolicy(QComboBox::InsertAlphabetically);
        return combo;
    }
    case ControlKind::ListView: {
        auto* view = new QTreeWidget(&parent);
        view->setRootIsDecorated(false);
        view->setItemsExpandable(false);
        view->setUniformRowHeights(true);
        // A new QTreeWidget has one column; starting from none leaves the columns to whoever fills
        // the list.
        view->setColumnCount(0);
        view->setSelectionMode((style & SingleSelection) ? QAbstractItemView::SingleSelection
                                                         : QAbstractItemView::ExtendedSelection);
        view->setSortingEnabled(false);
        // Sorting is off, so a click on a header only emits the header's signal; with NoSortHeader
        // it does not do even that.
        view->header()->setSectionsClickable(!(style & NoSortHeader));
        view->header()->setStretchLastSection(false);
        view->setHeaderHidden(style & NoHeader);
        if (style & NoBorder)
            view->setFrameShape(QFrame::NoFrame);
        return view;
    }
    case ControlKind::ScrollBar:
        return new QScrollBar((style & Vertical) ? Qt::Vertical : Qt::Horizontal, &parent);
    case ControlKind::Icon: {
        auto* label = new QLabel(&parent);
        const QIcon icon = control.text.isEmpty() ? QApplication::windowIcon() : QIcon(control.text);
        label->setPixmap(icon.pixmap(kIconPixels, kIconPixels));
        return label;
    }
    }
    // Reached only by a value that is no enumerator; callers can therefore rely on a non-null
    // widget.
    return new QWidget(&parent);
}

// Kinds that need an accessible name from elsewhere. Buttons, check boxes and group boxes already
// carry a caption, and icons have a rule of their own in Create.
bool ShowsNoTextOfItsOwn(ControlKind kind)
{
    switch (kind) {
    case ControlKind::Edit:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::ListView:
    case ControlKind::ScrollBar:
        return true;
    default:
        return false;
    }
}

// The label that names a field, as a person reads the form: the nearest
// one to its left on the same row, else the nearest one above it.
QString LabelOf(const DialogTemplate& dialogTemplate, const ControlTemplate& field)
{
    // The gap and row flag below mean something only once best is set.
    const ControlTemplate* best = nullptr;
    int bestGap = 0;
    bool bestOnRow = false;
    for (const ControlTemplate& label : dialogTemplate.controls) {
        if (label.kind != ControlKind::Label || label.text.isEmpty())
            continue;
        const QRect l = label.rect, f = field.rect;
        // The two must overlap vertically and the label must end before the field starts. QRect's
        // right() is left + width - 1: a label {5,5,30,10} ends at 34, so for a field {40,5,80,14}
        // it is on the row with a gap of 6.
        const bool onRow = l.top() < f.bottom() && f.top() < l.bottom() && l.right() <= f.left();
        // Above: right over it, not a row or more away.
        const bool above = l.left() < f.right() && f.left() < l.right() && l.bottom() <= f.top() &&
                           f.top() - l.bottom() < f.height();
        if (!onRow && !above)
            continue;
        const int gap = onRow ? f.left() - l.right() : f.top() - l.bottom();
        // A label on the row beats one above however near that is; within the same class the
        // smaller gap wins, and on a tie the earlier one in the template stays.
        if (!best || (onRow && !bestOnRow) || (onRow == bestOnRow && gap < bestGap)) {
            best = &label;
            bestGap = gap;
            bestOnRow = onRow;
        }
    }
    // The ampersand marks a mnemonic and should not be read aloud. Without a matching label the
    // name is empty.
    return best ? QString(best->text).remove(QLatin1Char('&')) : QString();
}

// What a finger presses, types into or picks from.
bool IsTarget(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::Edit:
    case ControlKind::CheckBox:
    case ControlKind::ComboBox:
    case ControlKind::ListBox:
    case ControlKind::ListView:
    case ControlKind::ScrollBar:
        return true;
    default:
        return false;
    }
}

// On a touch screen the rows of the template stand further apart, so that
// its lowest target is as tall as a finger's and nothing overlaps; the
// widths stay, as the screen's width is what limits them.
DialogUnits FingerUnits(const QWidget& parent, const DialogTemplate& dialogTemplate, const DialogUnits& units)
{
    if (!HasTouchScreen())
        return units;
    // Zero stands for "none found yet", which is why controls without height are passed over; it
    // also keeps the division below from a zero divisor.
    int lowest = 0;
    // Only push buttons, edits and check boxes count. The height of a list or combo box is not
    // that of one row to press, and a scroll bar may be thin by design.
    for (const ControlTemplate& control : dialogTemplate.controls)
        if (IsTarget(control.kind) && control.kind != ControlKind::ListBox && control.kind != ControlKind::ListView &&
            control.kind != ControlKind::ComboBox && control.kind != ControlKind::ScrollBar && control.rect.height() > 0 &&
            (lowest == 0 || control.rect.height() < lowest))
            lowest = control.rect.height();
    const int tap = TapTargetPixels(&parent);
    if (lowest == 0 || units.Y(lowest) >= tap)
        return units;
    // The base that makes `lowest` units span `tap` pixels, rounded up.
    const int baseY = (tap * 8 + lowest - 1) / lowest;
    // With lowest 14 and tap 48 the base is (384 + 13) / 14 = 28, and 14 units then span 49
    // pixels; rounding down to 27 would give only 47.
    return DialogUnits(units.BaseX(), std::max(baseY, units.BaseY()));
}

} // namespace

DialogUnits ControlSet::Create(QWidget& parent, const DialogTemplate& dialogTemplate)
{
    const QFont font = DialogFont(dialogTemplate.fontFace, dialogTemplate.fontPoints);
    // Set before the controls are made, so that they inherit it and the combo box's size hint
    // below is measured in the template's font.
    parent.setFont(font);
    const DialogUnits fontUnits = DialogUnits::FromFont(font);
    // Positions as well as heights go through these units, so the gaps between rows grow too: at
    // base 28 instead of 16, y = 30 lands at pixel 105 instead of 60.
    const DialogUnits units = FingerUnits(parent, dialogTemplate, fontUnits);
    // A base raised from 16 to 28 gives 1.75; unchanged units give exactly 1, which FingerSized
    // takes as not stretched.
    m_fingerScale = fontUnits.BaseY() > 0 ? static_cast<double>(units.BaseY()) / fontUnits.BaseY() : 1;

    QWidget* previousStop = nullptr;
    for (const ControlTemplate& control : dialogTemplate.controls) {
        QWidget* widget = MakeControl(parent, control);
        widget->setProperty(kIdProperty, control.id);
        // Controls with IDC_STATIC share that one value, so they stay out of the map and are
        // reached only through InOrder. If another identifier occurs twice, the map keeps the
        // later widget.
        if (control.id != IDC_STATIC) {
            widget->setObjectName(QStringLiteral("ctl%1").arg(control.id));
            m_byId[control.id] = widget;
        }
        QRect rect = units.ToPixels(control.rect);
        if (control.kind == ControlKind::Icon)
            rect.setSize(QSize(kIconPixels, kIconPixels));
        else if (control.kind == ControlKind::ComboBox)
            rect.setHeight(widget->sizeHint().height()); // the template's height includes the drop-down
        widget->setGeometry(rect);
        if (IsTarget(control.kind))
            FingerSizeControls(widget);
        if (control.kind == ControlKind::Icon) // the program's, unless said otherwise
            widget->setAccessibleName(control.accessibleName.isEmpty() ? QApplication::applicationDisplayName()
                                                                       : control.accessibleName);
        else if (ShowsNoTextOfItsOwn(control.kind))
            widget->setAccessibleName(control.accessibleName.isEmpty() ? LabelOf(dialogTemplate, control)
                                                                       : control.accessibleName);
        widget->setEnabled(!(control.style & Disabled));
        // An explicit call even for shown controls: Qt does not show a child added to a parent
        // that is already visible. Under a hidden parent the child appears together with it.
        widget->setVisible(!(control.style & Hidden));
        m_inOrder.push_back(widget);

        // Linking each stop to the one before it yields the template's order. Labels take no focus
        // by default and are skipped without breaking the chain.
        if (widget->focusPolicy() & Qt::TabFocus) {
            if (previousStop)
                QWidget::setTabOrder(previousStop, widget);
            previousStop = widget;
        }
    }
    return units;
}

// Null for an unknown identifier and for IDC_STATIC, so callers must check unless the template is
// sure to hold the control.
QWidget* ControlSet::Item(int id) const
{
    const auto found = m_byId.find(id);
    return found == m_byId.end() ? nullptr : found->second;
}

int ControlSet::IdOf(const QWidget* widget) const
{
    return ControlId(widget);
}

// Each connection keeps its own copy of send, so the caller's function object may be a temporary.
// The cast leaves check boxes out, and a second call would make every click send twice.
void ControlSet::ConnectButtons(QObject* context, const std::function<void(int id)>& send) const
{
    for (QWidget* widget : m_inOrder) {
        auto* button = qobject_cast<QPushButton*>(widget);
        const int id = ControlId(widget);
        if (button && id != IDC_STATIC)
            QObject::connect(button, &QPushButton::clicked, context, [send, id] { send(id); });
    }
}

// A null widget, or one that Create did not make, answers IDC_STATIC just as a label does.
int ControlId(const QWidget* widget)
{
    if (!widget)
        return IDC_STATIC;
    const QVariant id = widget->property(kIdProperty);
    return id.isValid() ? id.toInt() : IDC_STATIC;
}

// The focus chain is a ring, so the walk ends on coming back to window. It can also pass through
// widgets outside window, when this is itself a child, and the ancestor test drops those.
std::vector<QWidget*> TabStops(QWidget& window)
{
    std::vector<QWidget*> stops;
    for (QWidget* widget = window.nextInFocusChain(); widget && widget != &window;
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && window.isAncestorOf(widget))
            stops.push_back(widget);
    }
    return stops;
}

} // namespace platform::ui
