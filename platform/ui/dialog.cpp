/*
 * Runs a dialog built from a template, from sizing to result. DoModal fits the window to the
 * screen, lets OnInitDialog fill the controls, sets the first focus and hands over to the current
 * responder. Enter, Escape, the close button and Qt's own accept and reject all end up as command
 * ids in SendCommand, where a bound command goes before OnOK and OnCancel. A close button added
 * for lack of a title bar takes a strip at the bottom, whose height DoModal, TakeCloseControl and
 * resizeEvent share.
 */
#include "platform/ui/dialog.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>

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
    if (LeavesTitleBarsToShell()) {
        setWindowFlag(Qt::FramelessWindowHint);
        // Comes before the height is raised, because it sets m_nCloseStrip.
        AddCloseControlWithoutTitleBar();
        size.setHeight(size.height() + m_nCloseStrip);
        // A phone shell's dialogs take the screen: none of the window it
        // blocks is left to tap, which would take the keyboard from it (and
        // with it Escape and the back key).
        size = size.expandedTo(AvailableScreenSize(this));
    }
    resize(FitToScreen(size, this));
    // A false result leaves the focus alone, for a dialog that has set it itself. The size is
    // already settled by now.
    if (OnInitDialog()) {
        for (QWidget* widget : Controls().InOrder()) {
            // The dialog is not shown yet, so isVisible would be false for every control; isHidden
            // tells only those hidden explicitly.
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
    // Calls QDialog::done directly: accept and reject are overridden here to send commands, and
    // would lead back to OnOK or OnCancel.
    QDialog::done(result);
}

bool CDialog::SendCommand(int id)
{
    // Bound commands come first, so a dialog can replace what IDOK and IDCANCEL do by binding
    // them.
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
    // When UpdateData reports failure the dialog stays open, so the input can be corrected.
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::AddCloseControlWithoutTitleBar()
{
    // Nothing is added twice, nor when the template has a cancel control of its own.
    if (m_pClose || Item(IDCANCEL))
        return;
    m_pClose = new QPushButton(QStringLiteral("닫기"), this);
    m_pClose->setObjectName(QStringLiteral("closeWithoutTitleBar"));
    // Push buttons in a QDialog are auto-default unless told otherwise; this one must not become
    // the default button.
    m_pClose->setAutoDefault(false);
    const int side = TapTargetPixels(this);
    m_pClose->setMinimumSize(std::max(side, m_pClose->sizeHint().width()), std::max(side, m_pClose->sizeHint().height()));
    m_pClose->resize(m_pClose->minimumSize());
    connect(m_pClose, &QPushButton::clicked, this, [this] { SendCommand(IDCANCEL); });
    // The button's height with 5 pixels above and below: 48 gives a strip of 58.
    m_nCloseStrip = m_pClose->height() + 2 * 5;
    m_pClose->show();
}

QPushButton* CDialog::TakeCloseControl()
{
    if (!m_pClose)
        return nullptr;
    // The first call gives the strip back and stops resizeEvent from moving the button, so placing
    // it is then the caller's task. The strip is zeroed before the resize, since resizeEvent
    // subtracts it: a height of 658 with a strip of 58 becomes 600, and OnSize is told 600 both
    // times.
    if (!m_bCloseTaken) {
        m_bCloseTaken = true;
        const int strip = m_nCloseStrip;
        m_nCloseStrip = 0;
        resize(width(), height() - strip);
    }
    return m_pClose;
}

void CDialog::OnSize(unsigned, int, int) {}

void CDialog::accept()
{
    SendCommand(IDOK);
}

void CDialog::reject()
{
    // QDialog also calls this when the window is closed, so closing runs the same cancel command
    // as Escape.
    SendCommand(IDCANCEL);
}

void CDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    const QSize size = event->size();
    // The height passed on leaves out the close strip, so a layout made in OnSize does not run
    // under the button.
    OnSize(isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED, size.width(), size.height() - m_nCloseStrip);
    if (m_pClose && !m_bCloseTaken)
        m_pClose->move(size.width() - m_pClose->width() - 5, size.height() - m_pClose->height() - 5);
}

void CDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    KeepOnScreen(*this);
}

void CDialog::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter arrives with KeypadModifier set and still counts as plain; with Shift,
    // Ctrl or Alt the key goes on to QDialog.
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
        // A button that was found but is disabled or hidden swallows the key: IDOK is sent only
        // when there is no button at all.
        if (button && button->isVisible() && button->isEnabled())
            button->click();
        else if (!button)
            SendCommand(IDOK);
        return;
    }
    // A phone's back key (or the shell's back gesture, which sends it) too.
    if (plain && (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back)) {
        SendCommand(IDCANCEL);
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace platform::ui
