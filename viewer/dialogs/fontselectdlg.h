// Font selection: face, size in points, bold and italic, with a preview of
// a fixed sample text in the font the entry view would use.
#pragma once

#include <QFont>

#include <cstdint>
#include <string>

#include "platform/ui/dialog.h"

class QComboBox;

inline constexpr int IDD_FONT_SELECT = 133;
// Its controls, for the tests that drive it.
inline constexpr int IDC_FONT_FACE = 1014;
inline constexpr int IDC_FONT_SIZE = 1016;
inline constexpr int IDC_FONT_BOLD = 1017;
inline constexpr int IDC_FONT_ITALIC = 1018;
inline constexpr int IDC_FONT_PREVIEW = 1020;
inline constexpr int IDC_FONT_FACE_LABEL = 1021;
inline constexpr int IDC_FONT_SIZE_LABEL = 1022;

// The face list: a combo box that fills itself with the installed families.
// It wraps the dialog's combo box rather than replacing it, so the control
// keeps the place and tab order its template gives it.
class CFontFaceCombo {
public:
    CFontFaceCombo() = default;
    ~CFontFaceCombo() = default;

    void Attach(QComboBox* combo) { m_pCombo = combo; }
    QComboBox* GetCombo() const { return m_pCombo; }

    // Every installed family, in alphabetical order ignoring letter case.
    bool FillFaceNames();

private:
    QComboBox* m_pCombo = nullptr;
};

class CFontSelectDlg : public platform::ui::CDialog {
    Q_OBJECT
public:
    explicit CFontSelectDlg(QWidget* parent = nullptr);
    ~CFontSelectDlg() override;

    void SetFontFace(std::u16string strFace) { m_strFontFace = std::move(strFace); }
    void SetFontSize(std::int32_t nSize) { m_nFontSize = nSize; }
    void SetFontBold(bool bBold) { m_bBold = bBold; }
    void SetFontItalic(bool bItalic) { m_bItalic = bItalic; }

    std::u16string GetFontFace() const { return m_strFontFace; }
    std::int32_t GetFontSize() const { return m_nFontSize; }
    bool GetFontBold() const { return m_bBold; }
    bool GetFontItalic() const { return m_bItalic; }

    void UpdatePreview();

    void OnFaceChange();
    void OnSizeChange();
    void OnBold();
    void OnItalic();

    // For inspection: the font the preview box was last given.
    const QFont& GetPreviewFont() const { return m_fontPreview; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnSize(unsigned type, int cx, int cy) override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

private:
    std::u16string m_strFontFace;
    std::int32_t m_nFontSize = -1;
    QFont m_fontPreview;
    bool m_bPreviewCreated = false;
    QComboBox* m_comboSize = nullptr;
    CFontFaceCombo m_comboFace;
    bool m_bBold = false;
    bool m_bItalic = false;
    std::u16string m_strPreview;
};
