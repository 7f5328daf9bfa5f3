/*
 * Lays out the converter's form, binds its four buttons to handlers and shows the state of a
 * conversion in its controls. A handler asks for a file or reads the check box, then hands the
 * view itself to a free function that does the work. Messages, yes/no questions and the list of
 * long words are methods of the view, so that work needs no widget of its own. Values reach the
 * screen in one way: ShowMembers takes them into the view's fields, and UpdateData(false) carries
 * them through DoDataExchange to the controls.
 */
#include "converter/window/sendakiview.h"

#include <QCheckBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTreeWidget>

#include "converter/window/resource.h"
#include "platform/ui/frame.h"
#include "platform/ui/prompts.h"
#include "platform/ui/responder.h"
#include "platform/ui/wait_cursor.h"

using namespace platform::ui;

namespace {

// Texts, and the formats the conversion imports (ImportsChosenFile).
const char* const TEXT_FILTER = "Text Files (*.txt)|*.txt|Dictionaries (*.ifo;*.index)|*.ifo;*.index|"
                                "Tab-separated Lists (*.tsv;*.tab)|*.tsv;*.tab|All Files (*.*)|*.*||";
// Pairs of a label and its pattern, separated by bars; a double bar ends the list.
const char* const DATA_FILTER = "Sendalo Files (*.sdd)|*.sdd|All Files (*.*)|*.*||";

QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The name the file system knows, as the conversions take it.
std::string LocalPath(const QString& path)
{
    // Encodes with Qt's file name rules; ConfirmReplace goes the other way with decodeName, so a
    // path shown to the user matches the one chosen here.
    return QFile::encodeName(path).toStdString();
}

} // namespace

// FormTemplate() is evaluated before the base class is constructed, so it must not depend on any
// member of the view. Item and BindCommand look controls up by identifier and therefore come after
// the base has received the template.
CSendakiView::CSendakiView(QWidget* parent) : FormView(FormTemplate(), parent)
{
    m_strStatus = SENDAKI_STATUS_CHOOSE;
    m_listLongWords = Item<QTreeWidget>(IDC_LIST_LONG_WORDS);
    BindCommand(IDC_BUTTON_SELECT_TEXT, [this] { OnSelectTextFile(); });
    BindCommand(IDC_BUTTON_CONVERT, [this] { OnConvertToDictionary(); });
    BindCommand(IDC_BUTTON_SELECT_DATA, [this] { OnSelectDataFile(); });
    BindCommand(IDC_BUTTON_TO_TEXT, [this] { OnConvertToText(); });
}

DialogTemplate CSendakiView::FormTemplate()
{
    const unsigned edit = ReadOnly; // border and horizontal scrolling are a line edit's own
    // Each rectangle is left, top, width, height: the text path edit ends at 10 + 175 = 185, five
    // units before its button at 190. The status edit ends at 310 by 195, inside the form's 320 by
    // 200.
    return {
        {},
        U("굴림"),
        9,
        {320, 200},
        {
            {IDC_EDIT_TEXT_PATH, ControlKind::Edit, {}, {10, 25, 175, 15}, edit},
            {IDC_STATIC, ControlKind::Label, U("변환대상파일(text -> 센달로)"), {10, 10, 105, 15}, CenterVertically},
            {IDC_BUTTON_SELECT_TEXT, ControlKind::PushButton, U("파일선택"), {190, 25, 35, 15}},
            {IDC_CHECK_STORE_UTF8, ControlKind::CheckBox, U(SENDAKI_STORE_UTF8), {190, 85, 60, 15}},
            {IDC_BUTTON_CONVERT, ControlKind::PushButton, U("센달로 파일변환"), {190, 105, 60, 15}},
            {IDC_EDIT_STATUS, ControlKind::Edit, {}, {10, 180, 300, 15}, edit, U("상태")},
            {IDC_EDIT_INDEX_PATH, ControlKind::Edit, {}, {10, 65, 175, 15}, edit},
            {IDC_EDIT_DATA_PATH, ControlKind::Edit, {}, {10, 105, 175, 15}, edit},
            {IDC_STATIC, ControlKind::Label, U("센달로 인덱스 파일"), {10, 50, 65, 15}},
            {IDC_STATIC, ControlKind::Label, U("센달로 데이타 파일"), {10, 85, 65, 15}},
            {IDC_LIST_LONG_WORDS, ControlKind::ListView, {}, {255, 25, 55, 145}, SingleSelection | NoSortHeader},
            {IDC_STATIC, ControlKind::Label, U(SENDAKI_LONG_WORDS_LABEL), {230, 10, 80, 15}},
            {IDC_EDIT_REVERSE_PATH, ControlKind::Edit, {}, {10, 155, 150, 15}, edit},
            {IDC_STATIC, ControlKind::Label, U("역변환대상파일(센달로 -> text)"), {10, 140, 105, 15}},
            {IDC_BUTTON_SELECT_DATA, ControlKind::PushButton, U("파일선택"), {165, 155, 35, 15}},
            {IDC_BUTTON_TO_TEXT, ControlKind::PushButton, U("텍스트 변환"), {205, 155, 45, 15}},
        },
    };
}

// A field shown in a control needs its line here, or UpdateData(false) leaves that control as it
// was.
void CSendakiView::DoDataExchange(DataExchange& dx)
{
    DDX_Text(dx, IDC_EDIT_TEXT_PATH, m_strTextPath);
    DDX_Text(dx, IDC_EDIT_INDEX_PATH, m_strIndexPath);
    DDX_Text(dx, IDC_EDIT_DATA_PATH, m_strDataPath);
    DDX_Text(dx, IDC_EDIT_REVERSE_PATH, m_strReversePath);
    DDX_Text(dx, IDC_EDIT_STATUS, m_strStatus);
    DDX_Check(dx, IDC_CHECK_STORE_UTF8, m_bStoreUtf8);
}

void CSendakiView::OnInitialUpdate()
{
    UpdateData(false);
    if (auto* frame = qobject_cast<FrameWindow*>(window()))
        frame->ShrinkToFitAndFix();
    // A new or opened document runs this again; the list keeps its one column.
    if (m_listLongWords->columnCount() == 0) {
        m_listLongWords->setColumnCount(1);
        m_listLongWords->setHeaderLabels({U(SENDAKI_LONG_WORDS_COLUMN)});
        m_listLongWords->headerItem()->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
        m_listLongWords->header()->resizeSection(0, m_listLongWords->contentsRect().width() - 2);
    }
}

void CSendakiView::OnSelectTextFile()
{
    FileOpenDialog dialog(U(TEXT_FILTER), window());
    // Cancelling leaves the fields and the controls as they were.
    if (dialog.DoModal() != IDOK)
        return;
    SelectTextFile(*this, *this, LocalPath(dialog.GetPathName()));
}

void CSendakiView::OnSelectDataFile()
{
    FileOpenDialog dialog(U(DATA_FILTER), window());
    if (dialog.DoModal() != IDOK)
        return;
    SelectDataFile(*this, *this, LocalPath(dialog.GetPathName()));
}

void CSendakiView::OnConvertToDictionary()
{
    // The one control the user sets; the edits only show.
    m_bStoreUtf8 = Item<QCheckBox>(IDC_CHECK_STORE_UTF8)->isChecked();
    // Lives until the handler returns, so the busy cursor covers the whole conversion. The leading
    // :: below is needed because this method hides the free function of the same name.
    WaitCursor wait;
    ::OnConvertToDictionary(*this, *this);
}

void CSendakiView::OnConvertToText()
{
    WaitCursor wait;
    ::OnConvertToText(*this, *this);
}

void CSendakiView::OnFilePrint()
{
    // The view draws nothing of its own: the standard dialog, then an empty page.
    QPrinter printer;
    QPrintDialog dialog(&printer, window());
    if (CurrentResponder().RunModal(dialog) != QDialog::Accepted)
        return;
    QPainter painter;
    // A successful begin opens the print job and end closes it; when begin fails there is nothing
    // to end.
    if (painter.begin(&printer))
        painter.end();
}

void CSendakiView::MessageBox(const std::string& text)
{
    AfxMessageBox(QString::fromStdString(text));
}

bool CSendakiView::ConfirmReplace(const std::string& path)
{
    // Over the busy cursor of the conversion, which waits for the answer.
    const QString question = U(SENDAKI_ASK_REPLACE).replace(QStringLiteral("%s"), QFile::decodeName(path.c_str()));
    return AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CSendakiView::AskConvertEncoding(const std::string& question)
{
    // Anything but Yes, closing the box included, counts as a refusal.
    return AfxMessageBox(QString::fromStdString(question), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// One box: the lines, then the question.
bool CSendakiView::AskReplaceUnencodable(const std::string& refusal, const std::string& question)
{
    return AfxMessageBox(QString::fromStdString(refusal + "\n\n" + question), MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Three outcomes from one box: Yes stores UTF-8, No writes the replacements, and Cancel or any
// other result leaves the text unconverted.
UnencodableAnswer CSendakiView::AskUnencodable(const std::string& refusal, const std::string& question)
{
    switch (AfxMessageBox(QString::fromStdString(refusal + "\n\n" + question), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return UnencodableAnswer::StoreUtf8;
    case IDNO: return UnencodableAnswer::Replace;
    default: return UnencodableAnswer::Leave;
    }
}

void CSendakiView::DeleteAllLongWords()
{
    // Deletes the items but keeps the header, so the column set up in OnInitialUpdate survives.
    m_listLongWords->clear();
}

int CSendakiView::GetLongWordCount()
{
    return m_listLongWords->topLevelItemCount();
}

void CSendakiView::InsertLongWord(int index, const std::string& text)
{
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
    // The tree takes ownership of the item only when it inserts it, and Qt ignores an index out of
    // range, which would leak the item. Hence the clamp: with three rows, index 7 becomes 3 and -1
    // becomes 0.
    m_listLongWords->insertTopLevelItem(std::clamp(index, 0, GetLongWordCount()), item);
}

void CSendakiView::ShowMembers(const SendakiFields& fields)
{
    // The caller may pass the view's own fields, which need no copy. For any other object the cast
    // assigns just the SendakiFields part and leaves the widgets alone.
    if (&fields != static_cast<SendakiFields*>(this))
        static_cast<SendakiFields&>(*this) = fields;
    UpdateData(false);
    // A conversion holds the window until it ends; paint its status now.
    if (QWidget* status = Item(IDC_EDIT_STATUS); status->isVisible())
        status->repaint();
}
