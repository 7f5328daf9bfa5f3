// Dialog templates: a caption, a font, a size and controls placed by
// absolute geometry, all in dialog units. CreateControls turns one into
// real widgets, in template order, which is also the tab order.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "platform/ui/dialog_units.h"

class QWidget;

namespace platform::ui {

// Identifier of a control that nothing refers to (labels).
inline constexpr int IDC_STATIC = -1;

enum class ControlKind {
    PushButton,
    DefPushButton, // the default button: Enter presses it
    Edit,          // QLineEdit, or QPlainTextEdit with Multiline
    Label,         // QLabel
    GroupBox,
    CheckBox,
    ListBox,       // QListWidget
    ComboBox,      // QComboBox, editable unless DropDownList
    ListView,      // QTreeWidget in report form: columns, no tree
    ScrollBar,     // QScrollBar, horizontal unless Vertical
    Icon,          // QLabel showing an icon at its natural 32 × 32 pixels
};

// Style bits; each kind reads those that concern it.
enum ControlStyle : unsigned {
    ReadOnly = 1u << 0,
    NoBorder = 1u << 1,         // edits and list views have a border unless this is set
    Multiline = 1u << 2,
    CenterVertically = 1u << 3, // labels
    AlignCenter = 1u << 4,      // labels, edits
    AlignRight = 1u << 5,
    Sorted = 1u << 6,           // list and combo boxes
    DropDownList = 1u << 7,     // combo box without an edit field
    SingleSelection = 1u << 8,  // list views
    NoSortHeader = 1u << 9,     // list views: clicking the header does not sort
    NoHeader = 1u << 10,        // list views
    Vertical = 1u << 11,        // scroll bars
    Disabled = 1u << 12,
    Hidden = 1u << 13,
    WordWrap = 1u << 14,        // labels, multiline edits
    VScroll = 1u << 15,         // multiline edits, list boxes: always show the bar
};

struct ControlTemplate {
    int id = IDC_STATIC;
    ControlKind kind = ControlKind::Label;
    QString text;  // caption; for an Icon the icon's file or resource name (empty: the window icon)
    QRect rect;    // x, y, width, height in dialog units
    unsigned style = 0;
    // What a screen reader calls a control that shows no text of its own
    // (a field, a list); empty: the label beside it or above it names it.
    QString accessibleName = {};
};

struct DialogTemplate {
    QString caption;
    QString fontFace;
    int fontPoints = 9;
    QSize size; // client area, dialog units
    std::vector<ControlTemplate> controls;
};

// The widgets made from a template, by identifier and in template order.
class ControlSet {
public:
    // Sets the template font on parent, creates the controls as its children
    // and chains the tab order. Returns the dialog units used.
    DialogUnits Create(QWidget& parent, const DialogTemplate& dialogTemplate);

    QWidget* Item(int id) const;
    template <typename T>
    T* Item(int id) const
    {
        return qobject_cast<T*>(Item(id));
    }
    // Every control, labels included, in template order.
    const std::vector<QWidget*>& InOrder() const { return m_inOrder; }
    // Whether Create sized the controls for a finger (a touch screen): the
    // template's rows then stand further apart than its font's, by
    // FingerScale (1 otherwise).
    bool FingerSized() const { return m_fingerScale > 1; }
    double FingerScale() const { return m_fingerScale; }
    int IdOf(const QWidget* widget) const;
    // A click on a push button calls send with its identifier, while context lives.
    void ConnectButtons(QObject* context, const std::function<void(int id)>& send) const;

private:
    std::map<int, QWidget*> m_byId;
    std::vector<QWidget*> m_inOrder;
    double m_fingerScale = 1;
};

// The identifier a control was created with (IDC_STATIC for labels).
int ControlId(const QWidget* widget);

// The widgets Tab visits inside window, in order, starting after window.
std::vector<QWidget*> TabStops(QWidget& window);

} // namespace platform::ui
