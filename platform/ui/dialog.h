// The modal dialog base of the programs' own dialogs.
//
// A dialog is a template plus handlers. It is run by its caller as a local
// object: preset through setters, DoModal(), read through getters after
// IDOK. DoModal goes through the responder, so a test drives the dialog
// without exec().
//
//   using namespace Qt::Literals::StringLiterals;
//   class CNameDlg : public platform::ui::CDialog {
//   public:
//       CNameDlg() : CDialog(Template()) { BindCommand(1001, [this] { OnClear(); }); }
//       QString m_strName;
//   protected:
//       static platform::ui::DialogTemplate Template()
//       {
//           using namespace platform::ui;
//           return {u"이름"_s, u"굴림"_s, 9, {120, 50},
//                   {{1000, ControlKind::Edit, {}, {5, 5, 110, 14}},
//                    {IDOK, ControlKind::DefPushButton, u"확인"_s, {5, 30, 50, 14}},
//                    {IDCANCEL, ControlKind::PushButton, u"취소"_s, {65, 30, 50, 14}},
//                    {1001, ControlKind::PushButton, u"지움"_s, {5, 50, 50, 14}, Hidden}}};
//       }
//       void DoDataExchange(platform::ui::DataExchange& dx) override { DDX_Text(dx, 1000, m_strName); }
//       void OnOK() override
//       {
//           UpdateData(true);
//           if (m_strName.isEmpty()) { platform::ui::AfxMessageBox(u"이름을 넣으세요"_s); return; }
//           EndDialog(platform::ui::IDOK);
//       }
//       void OnSize(unsigned, int cx, int) override
//       {
//           Item(1000)->setGeometry(5, 5, cx - 10, Item(1000)->height()); // 5-pixel margins
//       }
//       void OnClear() { m_strName.clear(); UpdateData(false); }
//   };
//
// Defaults: OnInitDialog shows the members (UpdateData(false)); OnOK takes
// them back and ends with IDOK; OnCancel ends with IDCANCEL. Enter presses
// the focused or default push button, else sends IDOK; Escape, the back key
// and the close button send IDCANCEL. The dialog opens at its template size, narrowed to
// the screen's width (and height) when the screen is smaller, and its frame
// is kept on the screen when it is shown; OnSize runs
// on every size change, the first included.
#pragma once

#include <QDialog>

#include "platform/ui/ids.h"
#include "platform/ui/template_window.h"

class QPushButton;

namespace platform::ui {

class CDialog : public TemplateWindow<QDialog> {
    Q_OBJECT
public:
    explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);

    // IDOK or IDCANCEL (or the code given to EndDialog).
    int DoModal();
    void EndDialog(int result);

    // Runs the command as a click would: a bound handler, else IDOK → OnOK
    // and IDCANCEL → OnCancel. False when nothing handles it.
    bool SendCommand(int id);

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnSize(unsigned type, int cx, int cy);

    // For a dialog that lays out the "닫기" of a dialog without a title bar
    // itself (see AddCloseControlWithoutTitleBar): the button, its strip
    // given back to the dialog; null where there is none.
    QPushButton* TakeCloseControl();

    void accept() override;
    void reject() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Without a title bar (under a phone shell) a dialog whose template has
    // no Cancel button gets a "닫기" button of its own in a strip at the
    // bottom, which the layout rules do not see.
    void AddCloseControlWithoutTitleBar();
    QPushButton* m_pClose = nullptr;
    int m_nCloseStrip = 0; // the strip's height
    bool m_bCloseTaken = false;
};

} // namespace platform::ui
