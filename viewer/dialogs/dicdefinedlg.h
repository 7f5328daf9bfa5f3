// Dictionary definition: a display name and the data file, from which the
// folder and the index file name (the data file's title with .sdx) follow.
#pragma once

#include <string>

#include "platform/ui/dialog.h"

inline constexpr int IDD_DIC_DEFINE = 132;
// Its controls, for the tests that drive it.
inline constexpr int IDC_DIC_NAME = 1010;
inline constexpr int IDC_DIC_FILE = 1011;
inline constexpr int IDC_DIC_FILE_BUTTON = 1012;
inline constexpr int IDC_DIC_NAME_LABEL = 1013;

class CDicDefineDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    explicit CDicDefineDlg(QWidget* parent = nullptr);
    ~CDicDefineDlg() override;

    void SetDicName(std::u16string strName) { m_strName = std::move(strName); }
    void SetDicPath(std::u16string strPath) { m_strPath = std::move(strPath); }
    void SetDicIndex(std::u16string strIndex) { m_strIndex = std::move(strIndex); }
    void SetDicData(std::u16string strData) { m_strData = std::move(strData); }

    std::u16string GetDicName() const { return m_strName; }
    std::u16string GetDicPath() const { return m_strPath; }
    std::u16string GetDicIndex() const { return m_strIndex; }
    std::u16string GetDicData() const { return m_strData; }

    void OnDicFile();

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnSize(unsigned type, int cx, int cy) override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    std::u16string m_strPath;      // folder of both files, no trailing '/'
    std::u16string m_strIndex;     // index file name, no folder
    std::u16string m_strData;      // data file name with extension, no folder
    std::u16string m_strFile;      // full path shown in the file box; never read back
    std::u16string m_strName;
    std::u16string m_strNameLabel;
};
