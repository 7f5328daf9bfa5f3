// What a screen reader (AT-SPI) finds in the viewer: every control that a
// person can reach or read has a name, the image-only command-bar buttons
// their Korean labels.
#include <QAccessible>
#include <QPushButton>
#include <functional>
#include <memory>
#include <QToolBar>
#include <QToolButton>

#include "viewer/dialogs/dicdefinedlg.h"
#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/dialogs/fontselectdlg.h"
#include "platform/ui/screen.h"
#include "tests/support/viewer_fixture.h"

namespace {

// The name as Qt's accessibility layer reports it. A widget without an interface gives an empty
// string too, so it counts as unnamed.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// The dialog's controls, each with its name, as "class: name".
QStringList Unnamed(QWidget& dialog)
{
    // Collects only the children whose name is empty or blank, by class and object name. Direct
    // children alone are looked at, so the inner parts of a list or combo box are not reported.
    QStringList unnamed;
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (AccessibleName(child).trimmed().isEmpty())
            unnamed << QString::fromUtf8(child->metaObject()->className()) + ' ' + child->objectName();
    return unnamed;
}

using Accessibility = ViewerTest;

} // namespace

TEST_F(Accessibility, TheCommandBarButtonsAreNamedByTheirLabels)
{
    ASSERT_TRUE(Start());
    auto* bar = Frame()->findChild<QToolBar*>(QStringLiteral("CommandBar"));
    ASSERT_NE(bar, nullptr);
    QStringList names;
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->defaultAction() && button->isVisible() == button->isVisibleTo(bar))
            names << AccessibleName(button);
    names.removeAll(QString()); // the bar's own extension button, hidden
    // The lists must match in order as well as content, so a button that is added, moved or
    // renamed fails here.
    EXPECT_EQ(names, (QStringList{Q("뒤로"), Q("앞으로"), Q("단어찾기"), Q("이전 표제어"), Q("다음 표제어")}))
        << names.join(",").toStdString();
}

// The viewer is not started: each dialog is built and run on its own.
TEST_F(Accessibility, EveryControlOfEveryDialogHasAName)
{
    struct Case {
        const char* what;
        // A factory, so that each dialog is built in its own turn of the loop and destroyed before
        // the next.
        std::function<std::unique_ptr<platform::ui::CDialog>()> make;
    } const cases[] = {
        {"word search", [] { return std::make_unique<CWordSearchDlg>(); }},
        {"management", [] { return std::make_unique<CDicManageDlg>(); }},
        {"definition", [] { return std::make_unique<CDicDefineDlg>(); }},
        {"font", [] { return std::make_unique<CFontSelectDlg>(); }},
        {"about", [] { return std::make_unique<CAboutDlg>(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<platform::ui::CDialog> dialog = c.make();
        QStringList unnamed;
        // Queued before DoModal, which runs it while the dialog is shown; unnamed is therefore
        // filled when DoModal returns. Without the reject the dialog would be noted as left open,
        // and TearDown would fail the test.
        m_user.Drive([&](QDialog& d) {
            unnamed = Unnamed(d);
            d.reject();
        });
        dialog->DoModal();
        EXPECT_TRUE(unnamed.isEmpty()) << c.what << ": " << unnamed.join(", ").toStdString();
    }
}

// Under a phone shell the dialogs have no title bar: one whose template has
// no Cancel button gets a "닫기" of its own below what its layout covers.
TEST_F(Accessibility, WithoutTitleBarsEveryDialogCanBeClosed)
{
    // Set before the first dialog is built, so that all four are made under it.
    platform::ui::OverrideLeavesTitleBarsToShell(true);
    struct Case {
        const char* what;
        std::function<std::unique_ptr<platform::ui::CDialog>()> make;
        bool closeOfItsOwn;
    } const cases[] = {
        {"word search", [] { return std::make_unique<CWordSearchDlg>(); }, true},
        {"about", [] { return std::make_unique<CAboutDlg>(); }, true},
        {"management", [] { return std::make_unique<CDicManageDlg>(); }, false},
        {"font", [] { return std::make_unique<CFontSelectDlg>(); }, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<platform::ui::CDialog> dialog = c.make();
        QPushButton* close = nullptr;
        m_user.Drive([&](QDialog& d) {
            EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint) << c.what;
            close = d.findChild<QPushButton*>(QStringLiteral("closeWithoutTitleBar"));
            // Dialogs without the extra button end here by reject; whether that was right is
            // judged after the run, against closeOfItsOwn.
            if (!close) {
                d.reject();
                return;
            }
            EXPECT_EQ(close->text(), Q("닫기"));
            // The button must lie wholly inside the dialog and overlap no visible sibling, or it
            // could be cut off or cover another control.
            EXPECT_TRUE(d.rect().contains(close->geometry())) << c.what;
            for (QWidget* other : d.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (other != close && other->isVisibleTo(&d)) {
                    EXPECT_FALSE(other->geometry().intersects(close->geometry()))
                        << c.what << ": " << other->metaObject()->className();
                }
            close->click();
        });
        // Both ways out, the click and the reject, must give IDCANCEL.
        EXPECT_EQ(dialog->DoModal(), platform::ui::IDCANCEL) << c.what;
        EXPECT_EQ(close != nullptr, c.closeOfItsOwn) << c.what;
    }
    // The override outlives the dialogs, so it is taken back for later tests. The checks above are
    // EXPECTs, which do not leave the test early and skip this.
    platform::ui::OverrideLeavesTitleBarsToShell(std::nullopt);
}
