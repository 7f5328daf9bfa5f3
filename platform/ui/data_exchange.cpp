/*
 * Moves values between a dialog's variables and its widgets, in the direction the DataExchange
 * object carries. The QString form of DDX_Text does the widget work through TextOf and SetTextOf;
 * the two standard string forms convert to QString, call it, and convert back when saving. An
 * identifier without a matching widget is skipped silently.
 */
#include "platform/ui/data_exchange.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "platform/ui/dialog_template.h"

namespace platform::ui {

namespace {

QString TextOf(QWidget* widget)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    return QString();
}

void SetTextOf(QWidget* widget, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // setText resets the cursor, the selection and the undo history, so a field that already
        // shows the text is left alone.
        if (edit->text() != text) {
            edit->setText(text);
            edit->setCursorPosition(0); // a path shows its beginning
        }
    } else if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
        if (edit->toPlainText() != text)
            edit->setPlainText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // A fixed list can only show one of its items: a text that matches none gives index -1,
        // which clears the selection.
        if (combo->isEditable())
            combo->setEditText(text);
        else
            combo->setCurrentIndex(combo->findText(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    }
}

} // namespace

void DDX_Text(DataExchange& dx, int id, QString& value)
{
    QWidget* widget = dx.Controls().Item(id);
    if (!widget)
        return;
    if (dx.SaveAndValidate())
        value = TextOf(widget);
    else
        SetTextOf(widget, value);
}

void DDX_Text(DataExchange& dx, int id, std::u16string& value)
{
    // Filled from value in both directions, so that a save without a widget writes the old text
    // back instead of an empty one.
    QString text = QString::fromStdU16String(value);
    DDX_Text(dx, id, text);
    if (dx.SaveAndValidate())
        value = text.toStdU16String();
}

void DDX_Text(DataExchange& dx, int id, std::string& value)
{
    QString text = QString::fromStdString(value);
    DDX_Text(dx, id, text);
    if (dx.SaveAndValidate())
        value = text.toStdString();
}

void DDX_Check(DataExchange& dx, int id, bool& value)
{
    // The typed lookup is also null for a widget that is not a button; value then stays as it is.
    auto* button = dx.Controls().Item<QAbstractButton>(id);
    if (!button)
        return;
    if (dx.SaveAndValidate())
        value = button->isChecked();
    else
        button->setChecked(value);
}

} // namespace platform::ui
