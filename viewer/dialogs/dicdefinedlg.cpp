#include "viewer/dialogs/dicdefinedlg.h"

#include "platform/path.h"
#include "viewer/settings/settingskeys.h"
#include "platform/ui/prompts.h"
#include "platform/wstr.h"

using namespace platform::ui;

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

DialogTemplate Template()
{
    return {Q("사전정의"), Q("Tahoma"), 9, {134, 51},
            {{IDOK, ControlKind::DefPushButton, Q("확인"), {80, 36, 24, 12}},
             {IDCANCEL, ControlKind::PushButton, Q("취소"), {108, 36, 24, 12}},
             {IDC_DIC_NAME, ControlKind::Edit, {}, {36, 4, 96, 12}, 0, Q("사전이름")},
             {IDC_DIC_FILE, ControlKind::Edit, {}, {36, 20, 96, 12}, 0, Q("사전파일")},
             {IDC_DIC_FILE_BUTTON, ControlKind::PushButton, Q("사전파일"), {4, 20, 32, 12}},
             {IDC_DIC_NAME_LABEL, ControlKind::Edit, {}, {4, 4, 32, 12}, ReadOnly | AlignCenter | NoBorder, Q("사전이름")}}};
}

} // namespace

CDicDefineDlg::CDicDefineDlg(QWidget* parent) : CDialog(Template(), parent), m_strNameLabel(u"사전이름")
{
    BindCommand(IDC_DIC_FILE_BUTTON, [this] { OnDicFile(); });
}

CDicDefineDlg::~CDicDefineDlg() = default;

void CDicDefineDlg::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, IDC_DIC_FILE, m_strFile);
    DDX_Text(dx, IDC_DIC_NAME, m_strName);
    DDX_Text(dx, IDC_DIC_NAME_LABEL, m_strNameLabel);
}

bool CDicDefineDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (!m_strPath.empty() && !m_strData.empty())
        m_strFile = platform::JoinPath(m_strPath, m_strData);
    UpdateData(false);
    return true;
}

void CDicDefineDlg::OnDicFile()
{
    FileOpenDialog dlg(Q("센달로 Data Files (*.sdd)|*.sdd||"));
    // A name typed before picking must survive the refresh below.
    UpdateData(true);
    if (dlg.DoModal() != IDOK)
        return;
    m_strFile = dlg.GetPathName().toStdU16String();
    m_strPath = platform::FolderOf(m_strFile);
    m_strData = dlg.GetFileName().toStdU16String();
    const std::u16string title = dlg.GetFileTitle().toStdU16String();
    m_strIndex = platform::Format(u"%s.sdx", title);
    if (m_strName.empty())
        m_strName = title;
    UpdateData(false);
}

void CDicDefineDlg::OnOK()
{
    UpdateData(true);
    // The settings file drops blanks at the end of a value when it is read;
    // dropped here (and in the box, which the closing reads again), the name
    // stays what the next start shows.
    m_strName = platform::TrimRight(m_strName);
    UpdateData(false);
    if (m_strName.empty()) {
        AfxMessageBox(Q("사전이름을 입력해 주시기 바랍니다."));
        return;
    }
    // A line break would start a line of its own in the settings file.
    if (!KeepsInSettingsFile(m_strName)) {
        AfxMessageBox(Q("사전이름에는 줄바꿈 문자나 NUL 문자를 넣을 수 없습니다."));
        return;
    }
    // The folder is set only by the picker (or preset with the file names),
    // so an empty one means no usable data file was chosen.
    if (m_strPath.empty()) {
        AfxMessageBox(Q("사전파일을 선택해 주시기 바랍니다."));
        return;
    }
    if (!KeepsInSettingsFile(m_strPath) || !KeepsInSettingsFile(m_strData) || !KeepsInSettingsFile(m_strIndex)) {
        AfxMessageBox(Q("사전파일의 경로에 줄바꿈 문자나 NUL 문자가 있거나 경로가 공백으로 끝나서 "
                        "설정 파일에 저장할 수 없습니다."));
        return;
    }
    CDialog::OnOK();
}

void CDicDefineDlg::OnSize(unsigned type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    for (int id : {IDC_DIC_NAME, IDC_DIC_FILE}) {
        if (QWidget* edit = Item(id)) {
            const QRect r = edit->geometry();
            edit->setGeometry(r.x(), r.y(), cx - r.x() - 5, r.height());
        }
    }
    if (QWidget* ok = Item(IDOK))
        ok->move(cx - 2 * ok->width() - 10, ok->y());
    if (QWidget* cancel = Item(IDCANCEL))
        cancel->move(cx - cancel->width() - 5, cancel->y());
}
