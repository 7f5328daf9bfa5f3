/*
 * Builds the about box from a template of an icon, a text and an OK button, and locks it at the
 * size it has when the dialog initializes.
 */
#include "converter/window/aboutdlg.h"

#include "converter/window/resource.h"

using namespace platform::ui;

namespace {
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(Template(), parent) {}

DialogTemplate CAboutDlg::Template()
{
    // Rectangles are x, y, width and height: the text ends at 30 + 119 = 149 of the 154 available.
    return {U("센달키에 대하여"),
            U("굴림"),
            9,
            {154, 85},
            {
                {IDR_MAINFRAME, ControlKind::Icon, {}, {5, 5, 20, 20}},
                {IDC_STATIC, ControlKind::Label, U("센달키 1.0\n\n문의: sendaki@example.org"),
                 {30, 5, 119, 55}, WordWrap},
                {IDOK, ControlKind::DefPushButton, U("확인"), {100, 65, 50, 14}},
            }};
}

bool CAboutDlg::OnInitDialog()
{
    // A fixed box, as its template draws it.
    setFixedSize(size());
    return CDialog::OnInitDialog();
}
