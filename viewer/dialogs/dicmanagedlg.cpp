/*
 * Lets the user add, change and remove dictionaries in a list and stores the result on confirming.
 * LoadDicList fills the rows from the settings in use; from then on the list widget itself holds
 * the data, the handlers edit its cells, and OnOK gathers them into DicInfo records to be saved.
 * m_nSelItem, kept by OnItemChanged, tells Delete and Change which row to work on. FitColumns
 * follows changes to the rows or the window size, with ShareColumnWidths doing the arithmetic.
 */
#include "viewer/dialogs/dicmanagedlg.h"

#include <QHeaderView>
#include <QPalette>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include "viewer/dialogs/dicdefinedlg.h"
#include "viewer/dialogs/savesettings.h"
#include "viewer/settings/settingskeys.h"
#include "platform/ui/prompts.h"
#include "platform/ui/touch.h"
#include "platform/wstr.h"

using namespace platform::ui;

namespace {

QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

DialogTemplate Template()
{
    return {Q("사전관리"), Q("Tahoma"), 9, {131, 99},
            {{IDOK, ControlKind::PushButton, Q("확인"), {84, 84, 20, 12}},
             {IDCANCEL, ControlKind::PushButton, Q("취소"), {108, 84, 20, 12}},
             {IDC_DIC_LIST, ControlKind::ListView, {}, {0, 0, 128, 80}, SingleSelection | NoSortHeader, Q("사전 목록")},
             {IDC_DIC_DELETE, ControlKind::PushButton, Q("삭제"), {12, 84, 20, 12}},
             {IDC_DIC_ADD, ControlKind::PushButton, Q("추가"), {36, 84, 20, 12}},
             {IDC_DIC_CHANGE, ControlKind::PushButton, Q("변경"), {60, 84, 20, 12}}}};
}

struct Column {
    const char* header;
    int width;
};
// Other code addresses the columns by number, 0 to 3, so a new order here needs the same change in
// AppendRow, OnChange and OnOK. The widths hold until FitColumns first runs.
constexpr Column kColumns[] = {{"사전", 80}, {"경로", 50}, {"Index", 50}, {"Data", 50}};

std::u16string Cell(const QTreeWidgetItem* item, int column)
{
    return item->text(column).toStdU16String();
}

} // namespace

CDicManageDlg::CDicManageDlg(QWidget* parent) : CDialog(Template(), parent)
{
    BindCommand(IDC_DIC_DELETE, [this] { OnDelete(); });
    BindCommand(IDC_DIC_ADD, [this] { OnAdd(); });
    BindCommand(IDC_DIC_CHANGE, [this] { OnChange(); });
    m_listDic = Item<QTreeWidget>(IDC_DIC_LIST);
    if (auto* list = m_listDic) {
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChanged(); });
        // The selected row stays visible while a button has the focus.
        QPalette palette = list->palette();
        for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
            palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
        list->setPalette(palette);
        // A long list follows a finger.
        platform::ui::EnableFlickScrolling(list->viewport());
    }
}

CDicManageDlg::~CDicManageDlg() = default;

void CDicManageDlg::DoDataExchange(DataExchange& dx)
{
    m_listDic = dx.Controls().Item<QTreeWidget>(IDC_DIC_LIST);
}

// If the wants fit, the stretching column takes the rest. If even the minimums do not fit, they
// shrink in proportion. In between, each column gets its minimum plus a share of the spare width
// by how much more it wants. With at least one column the result adds up to width, a negative
// width being taken as 0.
std::vector<int> ShareColumnWidths(const std::vector<int>& wanted, const std::vector<int>& minimum, int width,
                                   int stretch)
{
    const std::size_t n = std::min(wanted.size(), minimum.size());
    std::vector<int> result(n, 0);
    if (n == 0)
        return result;
    width = std::max(width, 0);
    if (stretch < 0 || static_cast<std::size_t>(stretch) >= n)
        stretch = 0;
    long long wantTotal = 0;
    long long minTotal = 0;
    std::vector<int> want(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Raised to the minimum, so that no column's want lies below it and the shares further
        // down cannot be negative.
        want[i] = std::max({wanted[i], minimum[i], 0});
        wantTotal += want[i];
        minTotal += std::max(minimum[i], 0);
    }
    if (wantTotal <= width) {
        result = want;
        result[static_cast<std::size_t>(stretch)] += static_cast<int>(width - wantTotal);
        return result;
    }
    long long given = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const long long low = std::max(minimum[i], 0);
        // Minimums of 40 and 40 in a width of 50 give 25 each. With wants of 100, 60 and 60,
        // minimums of 20 and a width of 121, 61 is spare: the first gets 20 + 80 * 61 / 160 = 50,
        // the others 35, and the 1 left over goes to the stretching column. The second division
        // cannot be by zero, as wantTotal is above width and width above minTotal there.
        if (minTotal >= width)
            result[i] = minTotal > 0 ? static_cast<int>(low * width / minTotal) : 0;
        else
            result[i] = static_cast<int>(low + (want[i] - low) * (width - minTotal) / (wantTotal - minTotal));
        given += result[i];
    }
    // What the rounding left goes to the stretching column.
    result[static_cast<std::size_t>(stretch)] += static_cast<int>(width - given);
    return result;
}

bool CDicManageDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_nSelItem = -1;
    QStringList headers;
    for (const Column& column : kColumns)
        headers << Q(column.header);
    // FitColumns does nothing until the column count matches kColumns, so this has to precede
    // LoadDicList.
    m_listDic->setColumnCount(static_cast<int>(headers.size()));
    m_listDic->setHeaderLabels(headers);
    m_listDic->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < static_cast<int>(std::size(kColumns)); ++i)
        m_listDic->setColumnWidth(i, kColumns[i].width);
    // FitColumns hands out the whole width itself; stretching the last section would undo its
    // shares.
    m_listDic->header()->setStretchLastSection(false);
    LoadDicList();
    return true;
}

void CDicManageDlg::AppendRow(const std::u16string& name, const std::u16string& path, const std::u16string& index,
                              const std::u16string& data)
{
    auto* item = new QTreeWidgetItem(m_listDic);
    item->setText(0, QString::fromStdU16String(name));
    item->setText(1, QString::fromStdU16String(path));
    item->setText(2, QString::fromStdU16String(index));
    item->setText(3, QString::fromStdU16String(data));
}

void CDicManageDlg::LoadDicList()
{
    CIniFile ini;
    LoadSettingsInUse(ini, g_strIniPath);
    const std::int32_t count = ReadDicCount(ini);
    for (const std::int32_t n : StoredDicNumbers(ini, count)) {
        const DicInfo info = ReadDicInfo(ini, n);
        // A record with an empty field gets no row, and OnOK writes just the rows: with 0 and 2
        // complete and 1 not, confirming stores them as 0 and 1.
        if (info.IsComplete())
            AppendRow(info.strName, info.strPath, info.strIndexFile, info.strDataFile);
    }
    FitColumns();
}

void CDicManageDlg::OnItemChanged()
{
    // Goes by the selection and not by Qt's current item, which can stay on a row after
    // clearSelection. With -1, Delete and Change do nothing.
    m_nSelItem = -1;
    for (int i = 0; i < m_listDic->topLevelItemCount(); ++i) {
        if (m_listDic->topLevelItem(i)->isSelected()) {
            m_nSelItem = i;
            break;
        }
    }
}

void CDicManageDlg::OnDelete()
{
    if (m_nSelItem < 0)
        return;
    if (MessageBox(this, Q("선택한 사전을 삭제하시겠습니까?"), Q("사전삭제"), MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    delete m_listDic->takeTopLevelItem(m_nSelItem);
    // Qt hands the selection on to a neighbouring row; a second Delete must
    // not offer a dictionary the user never picked, so none stays selected.
    m_listDic->clearSelection();
    // Removals are not always reported; read the selection back.
    OnItemChanged();
    FitColumns();
}

void CDicManageDlg::OnAdd()
{
    CDicDefineDlg dlg;
    if (dlg.DoModal() != IDOK)
        return;
    AppendRow(dlg.GetDicName(), dlg.GetDicPath(), dlg.GetDicIndex(), dlg.GetDicData());
    FitColumns();
}

void CDicManageDlg::OnChange()
{
    if (m_nSelItem < 0)
        return;
    QTreeWidgetItem* item = m_listDic->topLevelItem(m_nSelItem);
    if (!item)
        return;
    CDicDefineDlg dlg;
    dlg.SetDicName(Cell(item, 0));
    dlg.SetDicPath(Cell(item, 1));
    dlg.SetDicIndex(Cell(item, 2));
    dlg.SetDicData(Cell(item, 3));
    if (dlg.DoModal() != IDOK)
        return;
    // Written in place, so the dictionary keeps its position in the list and the order in which
    // OnOK stores it.
    item->setText(0, QString::fromStdU16String(dlg.GetDicName()));
    item->setText(1, QString::fromStdU16String(dlg.GetDicPath()));
    item->setText(2, QString::fromStdU16String(dlg.GetDicIndex()));
    item->setText(3, QString::fromStdU16String(dlg.GetDicData()));
    FitColumns();
}

void CDicManageDlg::OnOK()
{
    // Row order becomes the numbering, the first row going to [DIC0].
    std::vector<DicInfo> list;
    for (int i = 0; i < m_listDic->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_listDic->topLevelItem(i);
        list.push_back({Cell(item, 0), Cell(item, 1), Cell(item, 2), Cell(item, 3)});
    }
    // Applied to the file as it stands, which keeps every other setting, the
    // font among them. Not saved, the list still serves this run.
    SaveSettingsChange(g_strIniPath, [list](CIniFile& ini) { return WriteDicList(ini, list); });
    CDialog::OnOK();
}

void CDicManageDlg::OnSize(unsigned type, int cx, int cy)
{
    CDialog::OnSize(type, cx, cy);
    QWidget* deleteButton = Item(IDC_DIC_DELETE);
    if (!deleteButton)
        return;
    const int w = deleteButton->width();
    const int h = deleteButton->height();
    // Leaves 5 between the list and the buttons and 5 below them.
    if (QWidget* list = Item(IDC_DIC_LIST)) {
        const QRect r = list->geometry();
        list->setGeometry(r.x(), r.y(), cx - r.x() - 5, cy - h - r.y() - 10);
    }
    // One row of equal buttons along the bottom, aligned to the right.
    const int buttons[] = {IDC_DIC_DELETE, IDC_DIC_ADD, IDC_DIC_CHANGE, IDOK, IDCANCEL};
    // With cx 240 and w 40 the first button starts at 240 - 5 * 45 = 15 and the last at 195,
    // ending 5 short of the edge.
    for (int i = 0; i < 5; ++i) {
        if (QWidget* button = Item(buttons[i]))
            button->setGeometry(cx - (5 - i) * (w + 5), cy - h - 5, w, h);
    }
    FitColumns();
}

void CDicManageDlg::FitColumns()
{
    if (!m_listDic || m_listDic->columnCount() != static_cast<int>(std::size(kColumns)))
        return;
    const QScrollBar* bar = m_listDic->verticalScrollBar();
    // maximumViewportSize counts as if no scroll bar were shown, so the width of a visible one
    // comes off.
    const int width = m_listDic->maximumViewportSize().width() -
                      (bar->isVisibleTo(m_listDic) ? bar->sizeHint().width() : 0);
    const QAbstractItemView* view = m_listDic; // where its content's width is public
    std::vector<int> wanted;
    std::vector<int> minimum;
    for (int i = 0; i < m_listDic->columnCount(); ++i) {
        minimum.push_back(m_listDic->header()->sectionSizeHint(i));
        wanted.push_back(std::max(view->sizeHintForColumn(i), minimum.back()));
    }
    const std::vector<int> widths = ShareColumnWidths(wanted, minimum, width, 0);
    for (int i = 0; i < static_cast<int>(widths.size()); ++i)
        m_listDic->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
}
