#include "platform/ui/responder.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/ids.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"

namespace platform::ui {

namespace {

Responder*& Installed()
{
    static Responder* responder = nullptr;
    return responder;
}

QMessageBox::Icon IconOf(unsigned type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// A prompt shown during busy work gets the ordinary cursor back while it
// waits for the user.
class NormalCursor {
public:
    NormalCursor() : m_busy(QApplication::overrideCursor() != nullptr)
    {
        if (m_busy)
            QApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~NormalCursor()
    {
        if (m_busy)
            QApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor&) = delete;
    NormalCursor& operator=(const NormalCursor&) = delete;

private:
    bool m_busy;
};

// The prompts size themselves when they are shown; on a small screen they
// are then kept on it.
class FittedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override
    {
        FingerSizeControls(this);
        QMessageBox::showEvent(event);
        KeepOnScreen(*this);
    }
};

class FittedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void showEvent(QShowEvent* event) override
    {
        // The list of places beside the files takes the width that the
        // chooser's buttons need on a narrow screen; the folder box and
        // the back and up buttons still reach every folder.
        const int room = AvailableScreenGeometry(this).width();
        if (room > 0 && minimumSizeHint().width() > room) {
            if (QWidget* sidebar = findChild<QWidget*>(QStringLiteral("sidebar")))
                sidebar->hide();
        }
        QFileDialog::showEvent(event);
        KeepOnScreen(*this);
    }
};

} // namespace

int QtResponder::ShowMessageBox(const MessageBoxRequest& request)
{
    NormalCursor cursor;
    FittedMessageBox box(IconOf(request.type), request.caption, request.text, QMessageBox::NoButton,
                    request.parent);
    // The programs speak Korean; so do their buttons.
    switch (request.type & MB_TYPEMASK) {
    case MB_YESNO: {
        QPushButton* yes = box.addButton(QString::fromUtf8("예(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QString::fromUtf8("아니요(&N)"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes ? IDYES : IDNO;
    }
    case MB_YESNOCANCEL: {
        QPushButton* yes = box.addButton(QString::fromUtf8("예(&Y)"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QString::fromUtf8("아니요(&N)"), QMessageBox::NoRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8("취소"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == yes ? IDYES : box.clickedButton() == no ? IDNO : IDCANCEL;
    }
    case MB_OKCANCEL: {
        QPushButton* ok = box.addButton(QString::fromUtf8("확인"), QMessageBox::AcceptRole);
        QPushButton* cancel = box.addButton(QString::fromUtf8("취소"), QMessageBox::RejectRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == ok ? IDOK : IDCANCEL;
    }
    default: {
        QPushButton* ok = box.addButton(QString::fromUtf8("확인"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        box.setEscapeButton(ok);
        box.exec();
        return IDOK;
    }
    }
}

std::optional<QString> QtResponder::ShowFileOpen(const FileDialogRequest& request)
{
    NormalCursor cursor;
    FittedFileDialog dialog(request.parent, request.caption, request.directory);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name need not exist: opening it reports the failure.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(request.nameFilters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front();
}

int QtResponder::RunModal(QDialog& dialog)
{
    return dialog.exec();
}

Responder& CurrentResponder()
{
    static QtResponder real;
    return Installed() ? *Installed() : real;
}

Responder* SetResponder(Responder* responder)
{
    Responder* previous = Installed();
    Installed() = responder;
    return previous;
}

} // namespace platform::ui
