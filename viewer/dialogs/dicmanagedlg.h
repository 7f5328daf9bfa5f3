// Dictionary management: the registered dictionaries as a four-column list
// that the user edits; the settings in use are read when the dialog opens and
// the file is changed only on OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

class QTreeWidget;

inline constexpr int IDD_DIC_MANAGE = 131;
// Its controls, for the tests that drive it.
inline constexpr int IDC_DIC_LIST = 1006;
inline constexpr int IDC_DIC_DELETE = 1007;
inline constexpr int IDC_DIC_ADD = 1008;
inline constexpr int IDC_DIC_CHANGE = 1009;

// The settings file, set once at start-up by the program.
extern std::u16string g_strIniPath;

// Widths for list columns that share `width` pixels. Each column wants
// wanted[i] but never less than minimum[i] (its header); room left over
// goes to column `stretch`. When the wants do not fit, each column keeps
// its minimum and the rest is shared in proportion to what it wants beyond
// it; when even the minimums do not fit, they are shared in proportion.
std::vector<int> ShareColumnWidths(const std::vector<int>& wanted, const std::vector<int>& minimum, int width,
                                   int stretch);

class CDicManageDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    explicit CDicManageDlg(QWidget* parent = nullptr);
    ~CDicManageDlg() override;

    void LoadDicList();

    void OnDelete();
    void OnAdd();
    void OnChange();
    void OnItemChanged();

    // For inspection: the row the handlers act on, -1 for none.
    std::int32_t GetSelItem() const { return m_nSelItem; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnSize(unsigned type, int cx, int cy) override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    void AppendRow(const std::u16string& name, const std::u16string& path, const std::u16string& index,
                   const std::u16string& data);
    // The columns share the list's width: paths and names as far as it goes.
    void FitColumns();

    std::int32_t m_nSelItem = -1;
    QTreeWidget* m_listDic = nullptr;
};
