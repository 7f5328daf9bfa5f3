#include "platform/ui/dialog.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"

namespace platform::ui {

CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : TemplateWindow(dialogTemplate, parent, [this](int id) { SendCommand(id); })
{
    setWindowTitle(dialogTemplate.caption);
}

int CDialog::DoModal()
{
    QSize size = TemplateSize();
    // Controls sized for a finger want more width as well, as far as the
    // screen has it; a phone's touch screen, its whole width.
    if (Controls().FingerSized())
        size.setWidth(static_cast<int>(size.width() * Controls().FingerScale()));
    if (HasTouchScreen() && IsPhoneSized(this))
        size.setWidth(AvailableScreenSize(this).width());
    resize(FitToScreen(size, this));
    if (OnInitDialog()) {
        for (QWidget* widget : Controls().InOrder()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden()) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return CurrentResponder().RunModal(*this);
}

void CDialog::EndDialog(int result)
{
    QDialog::done(result);
}

bool CDialog::SendCommand(int id)
{
    if (RunBoundCommand(id))
        return true;
    if (id == IDOK) {
        OnOK();
        return true;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return true;
    }
    return false;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::OnSize(unsigned, int, int) {}

void CDialog::accept()
{
    SendCommand(IDOK);
}

void CDialog::reject()
{
    SendCommand(IDCANCEL);
}

void CDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    OnSize(isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, event->size().width(), event->size().height());
}

void CDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    KeepOnScreen(*this);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        // The focused push button, else the default one, else IDOK.
        auto* button = qobject_cast<QPushButton*>(focusWidget());
        if (!button) {
            for (QWidget* widget : Controls().InOrder()) {
                auto* candidate = qobject_cast<QPushButton*>(widget);
                if (candidate && candidate->isDefault()) {
                    button = candidate;
                    break;
                }
            }
        }
        if (button && button->isVisible() && button->isEnabled())
            button->click();
        else if (!button)
            SendCommand(IDOK);
        return;
    }
    if (plain && event->key() == Qt::Key_Escape) {
        SendCommand(IDCANCEL);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace platform::ui
