#include "viewer/dialogs/fontselectdlg.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>

#include <algorithm>

#include "viewer/displayfont.h"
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
    return {Q("폰트선택"), Q("Tahoma"), 9, {131, 79},
            {{IDOK, ControlKind::DefPushButton, Q("확인"), {78, 66, 24, 11}},
             {IDCANCEL, ControlKind::PushButton, Q("취소"), {105, 66, 24, 11}},
             {IDC_FONT_FACE, ControlKind::ComboBox, {}, {24, 3, 54, 45}, DropDownList | Sorted},
             {IDC_FONT_FACE_LABEL, ControlKind::Label, Q("글꼴"), {3, 3, 18, 12}},
             {IDC_FONT_SIZE_LABEL, ControlKind::Label, Q("크기"), {84, 3, 18, 12}},
             {IDC_FONT_SIZE, ControlKind::ComboBox, {}, {102, 3, 27, 51}, DropDownList},
             {IDC_FONT_BOLD, ControlKind::CheckBox, Q("굵게"), {60, 18, 27, 9}},
             {IDC_FONT_ITALIC, ControlKind::CheckBox, Q("기울임꼴"), {90, 18, 39, 9}},
             {IDC_FONT_PREVIEW, ControlKind::Edit, {}, {0, 30, 129, 33}, Multiline | ReadOnly, Q("미리보기")}}};
}

// The template's initialisation data of the size list.
constexpr const char* kSizes[] = {"7", "8", "9", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "20"};

// Hangul, both Latin cases, then digits and punctuation.
constexpr char16_t kSampleText[] = u"동해물과 백두산이 마르고 닳도록\r\n"
                                   u"qwertyQWERTYpoiuyPOIUY\r\n"
                                   u"0123456789 (가나다) [ABC] {abc} ~!@#$%^&*";

// The first item, from the top, that begins with text, letter case aside;
// -1 when none does.
int FindPrefix(const QComboBox* combo, const QString& text)
{
    // The match is on the beginning only: "1" would find "10" in the size list, while "9" finds
    // just "9". An empty text begins each item and so gives the first.
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

} // namespace

bool CFontFaceCombo::FillFaceNames()
{
    // Faces that hold Hangul first: the entries are Korean.
    m_pCombo->addItems(FaceNamesHangulFirst());
    return true;
}

CFontSelectDlg::CFontSelectDlg(QWidget* parent) : CDialog(Template(), parent), m_strPreview(kSampleText)
{
    m_comboSize = Item<QComboBox>(IDC_FONT_SIZE);
    // The wrapper only borrows the combo box, which stays a control of the dialog. It must be
    // attached before GetCombo is used below.
    m_comboFace.Attach(Item<QComboBox>(IDC_FONT_FACE));
    // currentIndexChanged also fires when code changes the index, which is why OnInitDialog blocks
    // it. The check boxes use clicked, which setting their state from code does not raise.
    connect(m_comboFace.GetCombo(), &QComboBox::currentIndexChanged, this, [this] { OnFaceChange(); });
    connect(m_comboSize, &QComboBox::currentIndexChanged, this, [this] { OnSizeChange(); });
    connect(Item<QAbstractButton>(IDC_FONT_BOLD), &QAbstractButton::clicked, this, [this] { OnBold(); });
    connect(Item<QAbstractButton>(IDC_FONT_ITALIC), &QAbstractButton::clicked, this, [this] { OnItalic(); });
}

CFontSelectDlg::~CFontSelectDlg() = default;

void CFontSelectDlg::DoDataExchange(DataExchange& dx)
{
    // Only the check boxes are read back here. Face and size are left out of the exchange, so OnOK
    // and UpdatePreview must ask the combo boxes themselves.
    DDX_Check(dx, IDC_FONT_BOLD, m_bBold);
    DDX_Check(dx, IDC_FONT_ITALIC, m_bItalic);
    // The preview box is read-only: its text only ever goes out, which also
    // keeps the sample's CR LF line ends as they are.
    if (!dx.SaveAndValidate())
        DDX_Text(dx, IDC_FONT_PREVIEW, m_strPreview);
}

bool CFontSelectDlg::OnInitDialog()
{
    QComboBox* face = m_comboFace.GetCombo();
    {
        // Filling and presetting the lists is not a user's choice.
        const QSignalBlocker blockSize(m_comboSize);
        const QSignalBlocker blockFace(face);
        m_comboSize->clear();
        for (const char* size : kSizes)
            m_comboSize->addItem(Q(size));
        CDialog::OnInitDialog();
        face->clear();
        m_comboFace.FillFaceNames();
        // A drop-down list selects its first item by itself; the dialog
        // selects only what matches.
        // A face that is not installed (the default of another system)
        // selects the one the text is shown in instead of none.
        int at = FindPrefix(face, QString::fromStdU16String(m_strFontFace));
        if (at < 0)
            at = face->findText(InstalledFace(QString::fromStdU16String(m_strFontFace)));
        face->setCurrentIndex(at);
        m_comboSize->setCurrentIndex(FindPrefix(m_comboSize, QString::number(m_nFontSize)));
    }
    UpdatePreview();
    return true;
}

void CFontSelectDlg::UpdatePreview()
{
    const QComboBox* face = m_comboFace.GetCombo();
    // Tahoma and 9 stand in for a missing choice in the preview only; OnOK does not accept a list
    // without a selection.
    const QString faceName = face->currentIndex() >= 0 ? face->currentText() : Q("Tahoma");
    const QString sizeText = m_comboSize->currentIndex() >= 0 ? m_comboSize->currentText() : Q("9");
    const std::int32_t size = platform::_wtol(sizeText.toStdU16String());
    // Bold and italic come from the members, so a caller that reacts to a click must run
    // UpdateData(true) first. The size is in points, and the dialog's own vertical resolution goes
    // with it.
    m_fontPreview = MakeDisplayFont(faceName.toStdU16String(), size, m_bBold, m_bItalic, logicalDpiY());
    m_bPreviewCreated = true;
    if (QWidget* preview = Item(IDC_FONT_PREVIEW))
        preview->setFont(m_fontPreview);
}

void CFontSelectDlg::OnFaceChange()
{
    UpdateData(true);
    UpdatePreview();
}

void CFontSelectDlg::OnSizeChange()
{
    UpdateData(true);
    UpdatePreview();
}

void CFontSelectDlg::OnBold()
{
    // Brings the new check state into m_bBold; without it the preview would show the state from
    // before the click.
    UpdateData(true);
    UpdatePreview();
}

void CFontSelectDlg::OnItalic()
{
    UpdateData(true);
    UpdatePreview();
}

void CFontSelectDlg::OnOK()
{
    UpdateData(true);
    const QComboBox* face = m_comboFace.GetCombo();
    // Each refusal returns before the base class's OnOK, so the dialog stays open and the user can
    // correct the choice.
    if (face->currentIndex() < 0) {
        AfxMessageBox(Q("글꼴을 선택해 주시기 바랍니다."));
        return;
    }
    // What the settings file could not give back would be another face, or
    // lines of their own, at the next start.
    if (!KeepsInSettingsFile(face->currentText().toStdU16String())) {
        AfxMessageBox(Q("글꼴 이름에 줄바꿈 문자나 NUL 문자가 있거나 이름이 공백으로 끝나서 "
                        "설정 파일에 저장할 수 없습니다."));
        return;
    }
    m_strFontFace = face->currentText().toStdU16String();
    if (m_comboSize->currentIndex() < 0) {
        AfxMessageBox(Q("글꼴크기를 선택해 주시기 바랍니다."));
        return;
    }
    // The list items are plain whole numbers, so the conversion gives a value from 7 to 20.
    m_nFontSize = platform::_wtol(m_comboSize->currentText().toStdU16String());
    CDialog::OnOK();
}

void CFontSelectDlg::OnSize(unsigned type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    QWidget* faceLabel = Item(IDC_FONT_FACE_LABEL);
    QWidget* face = Item(IDC_FONT_FACE);
    QWidget* sizeLabel = Item(IDC_FONT_SIZE_LABEL);
    QWidget* size = Item(IDC_FONT_SIZE);
    QWidget* bold = Item(IDC_FONT_BOLD);
    QWidget* italic = Item(IDC_FONT_ITALIC);
    QWidget* preview = Item(IDC_FONT_PREVIEW);
    QWidget* ok = Item(IDOK);
    QWidget* cancel = Item(IDCANCEL);
    if (!faceLabel || !face || !sizeLabel || !size || !bold || !italic || !preview || !ok || !cancel)
        return;
    // Every rectangle as it stands before anything moves.
    const QRect A = faceLabel->geometry();
    const QRect F = face->geometry();
    const QRect B = sizeLabel->geometry();
    const QRect S = size->geometry();
    const QRect C1 = bold->geometry();
    const QRect C2 = italic->geometry();
    const QRect P = preview->geometry();
    const QRect K = ok->geometry();

    size->move(cx - S.width() - 5, S.y());
    sizeLabel->move(cx - S.width() - B.width() - 5, B.y());
    face->resize(cx - A.width() - B.width() - S.width() - 15, F.height());
    bold->move(cx - C1.width() - C2.width() - 10, C1.y());
    italic->move(cx - C2.width() - 5, C2.y());
    int previewHeight = cy - K.height() - C1.height() - F.height() - 25;
    // Rows sized for a finger stand further apart: above the buttons still.
    if (Controls().FingerSized())
        previewHeight = std::min(previewHeight, cy - K.height() - 10 - P.y());
    preview->setGeometry(5, P.y(), cx - 10, std::max(previewHeight, 0));
    ok->setGeometry(cx - 2 * (K.width() + 5), cy - K.height() - 5, K.width(), K.height());
    cancel->setGeometry(cx - (K.width() + 5), cy - K.height() - 5, K.width(), K.height());
}
