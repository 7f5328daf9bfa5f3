// CDialog: template controls, the modal run through the responder, the OK
// and Cancel paths, OnSize and the fitting to a narrow screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "platform/ui/dialog.h"
#include "platform/ui/prompts.h"
#include "tests/support/scripted_responder.h"
#include "platform/ui/screen.h"

using namespace platform::ui;

namespace {

// Puts the responder's problems on one line, so that a failed check can print them.
std::string Joined(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

// A name dialog: OK refuses an empty name with a message and stays open.
class CNameDlg : public CDialog {
public:
    // The base class is built from Template() before this class's members exist, which works
    // because that function is static. The command bound to 1001 empties the member first, then
    // UpdateData(false) copies it to the edit field.
    CNameDlg() : CDialog(Template())
    {
        BindCommand(1001, [this] {
            m_strName.clear();
            UpdateData(false);
        });
    }

    // Rectangles are x, y, width and height in dialog units, not pixels. Button 1001 comes last in
    // the list though it sits above OK and Cancel, so the tab order test can tell list order from
    // position on screen.
    static DialogTemplate Template()
    {
        return {QString::fromUtf8("이름"),
                QString::fromUtf8("굴림"),
                9,
                {120, 60},
                {{1000, ControlKind::Edit, {}, {5, 5, 110, 14}},
                 {IDC_STATIC, ControlKind::Label, QString::fromUtf8("설명"), {5, 22, 50, 10}},
                 {IDOK, ControlKind::DefPushButton, QString::fromUtf8("확인"), {5, 40, 50, 14}},
                 {IDCANCEL, ControlKind::PushButton, QString::fromUtf8("취소"), {65, 40, 50, 14}},
                 {1001, ControlKind::PushButton, QString::fromUtf8("지움"), {65, 22, 50, 14}}}};
    }

    // Mirrors edit field 1000, but only when UpdateData runs: true reads the field into it, false
    // writes it to the field.
    QString m_strName;
    int m_nInitCalls = 0;
    // Each size passed to OnSize, oldest first, so back() is the size last laid out.
    std::vector<QSize> m_sizes;

protected:
    // One function serves both directions; the exchange object decides whether the field or the
    // member is written.
    void DoDataExchange(DataExchange& dx) override { DDX_Text(dx, 1000, m_strName); }
    bool OnInitDialog() override
    {
        // The count shows that a modal run initialises once. The base call must stay, since it is
        // what copies the members into the controls.
        ++m_nInitCalls;
        return CDialog::OnInitDialog();
    }
    void OnOK() override
    {
        // The field has to be read before the test for empty, or the check would see the old
        // member. Returning without EndDialog is what keeps the dialog open; by then the member
        // already holds the refused text.
        UpdateData(true);
        if (m_strName.isEmpty()) {
            AfxMessageBox(QString::fromUtf8("이름을 넣으세요"));
            return;
        }
        EndDialog(IDOK);
    }
    void OnSize(unsigned type, int cx, int cy) override
    {
        EXPECT_EQ(type, SIZE_RESTORED);
        m_sizes.emplace_back(cx, cy);
        // 5-pixel margins, as the programs' dialogs lay out.
        Item(1000)->setGeometry(5, 5, cx - 10, Item(1000)->height());
    }
};

void PressKey(QWidget* target, int key)
{
    // The event is delivered at once, without needing focus. Qt passes a key that the widget
    // ignores on to its parent, which is how Enter and Escape sent to the edit field reach the
    // dialog.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
}

TEST(CDialog, PlacesTheControlsOfItsTemplateInDialogUnitsAndTabOrder)
{
    CNameDlg dlg;
    const DialogUnits& du = dlg.Units();
    EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("이름"));
    // Expected pixels come from the dialog's own units, since they depend on the font in use and
    // fixed numbers would not hold everywhere.
    EXPECT_EQ(dlg.TemplateSize(), QSize(du.X(120), du.Y(60)));
    EXPECT_EQ(dlg.Item(IDOK)->geometry(), du.ToPixels(QRect(5, 40, 50, 14)));
    EXPECT_EQ(dlg.Item(IDCANCEL)->geometry(), du.ToPixels(QRect(65, 40, 50, 14)));
    EXPECT_EQ(dlg.Item<QPushButton>(IDOK)->text(), QString::fromUtf8("확인"));
    EXPECT_TRUE(dlg.Item<QPushButton>(IDOK)->isDefault());
    EXPECT_NE(dlg.Item<QLineEdit>(1000), nullptr);
    // Tab order: the template's order, labels skipped.
    const std::vector<QWidget*> expected = {dlg.Item(1000), dlg.Item(IDOK), dlg.Item(IDCANCEL), dlg.Item(1001)};
    EXPECT_EQ(TabStops(dlg), expected);
}

TEST(CDialog, DoModalInitialisesRunsTheDriverAndReturnsIdok)
{
    ScriptedResponder user;
    CNameDlg dlg;
    dlg.m_strName = QStringLiteral("preset");
    // The driver is only stored here and runs while DoModal is showing the dialog, so it must be
    // set up first. The cast holds because the dialog being run is a CNameDlg.
    user.Drive([](QDialog& d) {
        auto& dlg = static_cast<CNameDlg&>(d);
        // OnInitDialog showed the preset member.
        EXPECT_EQ(dlg.Item<QLineEdit>(1000)->text(), QStringLiteral("preset"));
        // This changes the control alone; the member follows when the click reaches OnOK.
        dlg.Item<QLineEdit>(1000)->setText(QStringLiteral("typed"));
        dlg.Item<QPushButton>(IDOK)->click();
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.m_nInitCalls, 1);
    EXPECT_EQ(dlg.m_strName, QStringLiteral("typed"));
    ASSERT_EQ(user.Shown().size(), 1u);
    EXPECT_EQ(user.Shown()[0].kind, ScriptedResponder::Kind::Modal);
    EXPECT_EQ(user.Shown()[0].caption, QString::fromUtf8("이름"));
    EXPECT_EQ(user.Shown()[0].result, IDOK);
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(CDialog, OkThatRefusesStaysOpenWithItsMessage)
{
    ScriptedResponder user;
    CNameDlg dlg;
    // The driver is for the name dialog, and the scripted answer for the message box that opens
    // inside the first click. The field goes from empty (refused) to "x", is cleared by 1001, then
    // takes "ok", which Enter accepts.
    user.Drive([](QDialog& d) {
            auto& dlg = static_cast<CNameDlg&>(d);
            dlg.Item<QPushButton>(IDOK)->click(); // empty name: refused
            EXPECT_TRUE(dlg.isVisible());
            dlg.Item<QLineEdit>(1000)->setText(QStringLiteral("x"));
            dlg.Item<QPushButton>(1001)->click(); // a bound command
            EXPECT_TRUE(dlg.Item<QLineEdit>(1000)->text().isEmpty());
            dlg.Item<QLineEdit>(1000)->setText(QStringLiteral("ok"));
            PressKey(dlg.Item(1000), Qt::Key_Return); // Enter: the default button
        })
        .AnswerMessageBox();
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Exactly one message: the second OK found a name and did not complain.
    EXPECT_EQ(user.MessageTexts(), QStringList{QString::fromUtf8("이름을 넣으세요")});
    EXPECT_EQ(dlg.m_strName, QStringLiteral("ok"));
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(CDialog, EscapeBackCloseAndCancelEndWithIdcancelAndKeepTheMembers)
{
    // Four ways to leave without accepting, all expected to give the same result.
    const std::function<void(CNameDlg&)> cancels[] = {
        [](CNameDlg& dlg) { PressKey(dlg.Item(1000), Qt::Key_Escape); },
        [](CNameDlg& dlg) { PressKey(dlg.Item(1000), Qt::Key_Back); }, // a phone's back key or gesture
        [](CNameDlg& dlg) { dlg.close(); },
        [](CNameDlg& dlg) { dlg.Item<QPushButton>(IDCANCEL)->click(); },
    };
    for (const auto& cancel : cancels) {
        ScriptedResponder user;
        CNameDlg dlg;
        dlg.m_strName = QStringLiteral("kept");
        user.Drive([&](QDialog& d) {
            auto& dlg = static_cast<CNameDlg&>(d);
            // The field must differ from the member, or a cancel that wrongly read the controls
            // back would go unnoticed.
            dlg.Item<QLineEdit>(1000)->setText(QStringLiteral("changed"));
            cancel(dlg);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.m_strName, QStringLiteral("kept"));
        EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
    }
}

TEST(CDialog, ADriverThatLeavesTheDialogOpenIsReported)
{
    ScriptedResponder user;
    CNameDlg dlg;
    // This driver returns without ending the dialog. DoModal must still come back, with the dialog
    // hidden and one problem recorded, so a forgetful script cannot hang the tests.
    user.Drive([](QDialog&) {});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(user.Problems().size(), 1);
}

TEST(CDialog, OnSizeRunsOnOpeningAndOnEveryResize)
{
    ScriptedResponder user;
    CNameDlg dlg;
    user.Drive([](QDialog& d) {
        auto& dlg = static_cast<CNameDlg&>(d);
        // A failed ASSERT leaves only this lambda, not the test; it is here because back() on an
        // empty vector is undefined.
        ASSERT_FALSE(dlg.m_sizes.empty());
        EXPECT_EQ(dlg.m_sizes.back(), dlg.TemplateSize());
        // The dialog is visible, so the resize reaches OnSize before the call returns. The field
        // gets 300 - 10 = 290 pixels.
        dlg.resize(300, 200);
        EXPECT_EQ(dlg.m_sizes.back(), QSize(300, 200));
        EXPECT_EQ(dlg.Item(1000)->width(), 290);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(user.Problems().isEmpty()) << Joined(user.Problems());
}

TEST(CDialog, OpensAtTemplateSizeOrFillsTheWidthOfANarrowerScreen)
{
    // Never shown; it only supplies the template's size in pixels, from which the screen sizes
    // below are derived.
    CNameDlg probe;
    const QSize full = probe.TemplateSize();
    // A roomy screen, one 40 pixels too narrow, and one also 10 pixels too low. Only the dimension
    // that does not fit may shrink.
    const struct {
        QSize screen;
        QSize expected;
    } cases[] = {
        {{1024, 768}, full},
        {{full.width() - 40, 768}, {full.width() - 40, full.height()}},
        {{full.width() - 40, full.height() - 10}, {full.width() - 40, full.height() - 10}},
    };
    for (const auto& c : cases) {
        // Set before the dialog opens, because the opening size is chosen from it.
        OverrideAvailableScreenSize(c.screen);
        ScriptedResponder user;
        CNameDlg dlg;
        QSize opened;
        QSize border;
        user.Drive([&](QDialog& d) {
            opened = d.size();
            // frameGeometry() counts the window frame and size() does not, so the difference is
            // what the frame takes in each direction.
            border = d.frameGeometry().size() - d.size();
            auto& dlg = static_cast<CNameDlg&>(d);
            ASSERT_FALSE(dlg.m_sizes.empty());
            // The layout ran for the size it opened at.
            EXPECT_EQ(dlg.m_sizes.back(), opened);
            EXPECT_EQ(dlg.Item(1000)->width(), opened.width() - 10);
            dlg.EndDialog(IDCANCEL);
        });
        dlg.DoModal();
        // Its frame, border and title included, fits the screen.
        EXPECT_EQ(opened, c.expected.boundedTo(c.screen - border)) << c.screen.width() << "x" << c.screen.height();
    }
    // The override outlives the dialogs, so it is cleared to keep later tests from seeing the last
    // case's small screen.
    OverrideAvailableScreenSize(std::nullopt);
}

// Under a phone shell a dialog takes the screen, so that no tap lands on the
// window it blocks; its controls stay where its layout puts them.
TEST(CDialog, UnderAPhoneShellTakesTheScreen)
{
    OverrideAvailableScreenSize(QSize(360, 600));
    // With title bars left to the shell, the dialog should open at the full 360 by 600, larger or
    // smaller than its template, with nothing taken off for a frame.
    platform::ui::OverrideLeavesTitleBarsToShell(true);
    ScriptedResponder user;
    CNameDlg dlg;
    QSize opened;
    user.Drive([&](QDialog& d) {
        opened = d.size();
        auto& dlg = static_cast<CNameDlg&>(d);
        // The layout must have run for the enlarged window too: the field spans its width less the
        // two 5-pixel margins.
        EXPECT_EQ(dlg.Item(1000)->width(), opened.width() - 10);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_EQ(opened, QSize(360, 600));
    // Both overrides have to be undone, or dialogs in later tests would fill the screen as well.
    platform::ui::OverrideLeavesTitleBarsToShell(std::nullopt);
    OverrideAvailableScreenSize(std::nullopt);
}

} // namespace
