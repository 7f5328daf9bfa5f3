// The font selection dialog: what it selects at opening, what the preview
// shows while the user chooses, and what OK and Cancel hand back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QPushButton>

#include "tests/viewer/dialogs/dialogs_fixture.h"
#include "viewer/dialogs/fontselectdlg.h"
#include "tests/support/scripted_responder.h"
#include "platform/ui/screen.h"

using namespace platform::ui;

namespace {

// Tests CFontSelectDlg by acting as its user. Except in the layout test, which only shows the
// dialog, a script is queued with user.Drive before DoModal is called, because DoModal does not
// return until the script has clicked OK or Cancel. Inside the script the checks read the live
// controls and the preview font; after DoModal they read the getters, which show what the dialog
// hands back. The expected faces are worked out from the fonts installed on the machine, so the
// tests need the Nanum and DejaVu families and a machine without Tahoma.
constexpr int kFace = IDC_FONT_FACE, kSize = IDC_FONT_SIZE, kBold = IDC_FONT_BOLD, kItalic = IDC_FONT_ITALIC,
              kPreview = IDC_FONT_PREVIEW, kFaceLabel = IDC_FONT_FACE_LABEL, kSizeLabel = IDC_FONT_SIZE_LABEL;

CFontSelectDlg& Dlg(QDialog& dialog)
{
    // The cast is not checked at run time, so a script may use this only while the dialog being
    // driven is a CFontSelectDlg.
    return static_cast<CFontSelectDlg&>(dialog);
}

QComboBox* Combo(CDialog& dlg, int id)
{
    return dlg.Item<QComboBox>(id);
}

void Click(CDialog& dlg, int id)
{
    // click() acts as a press by the user: it toggles a check box and emits clicked, and it does
    // nothing on a disabled button.
    dlg.Item<QAbstractButton>(id)->click();
}

// The first installed family, in the list's order, whose name begins with
// prefix ignoring case; empty when none.
// In the dialog's order: faces that hold Hangul first, each group by name.
QString FirstFamilyWithPrefix(const QString& prefix)
{
    const QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
    QStringList families = QFontDatabase::families();
    // The Hangul group is compared before the name, so NanumGothic comes ahead of DejaVu Sans
    // although D sorts before N. This has to stay the dialog's own order, or a prefix shared by
    // several families would give another face than the dialog selects.
    std::sort(families.begin(), families.end(), [&](const QString& a, const QString& b) {
        if (korean.contains(a) != korean.contains(b))
            return korean.contains(a);
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& family : families)
        if (family.startsWith(prefix, Qt::CaseInsensitive))
            return family;
    return {};
}

class FontSelectDlgTest : public ::testing::Test {
protected:
    ScriptedResponder user;

    void TearDown() override
    {
        // Runs after each test, so a problem the responder noted fails the test even when its own
        // checks passed.
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
};

} // namespace

TEST_F(FontSelectDlgTest, TheListsAndTheSampleText)
{
    user.Drive([&](QDialog& d) {
        CFontSelectDlg& dlg = Dlg(d);
        QStringList sizes;
        for (int i = 0; i < Combo(dlg, kSize)->count(); ++i)
            sizes << Combo(dlg, kSize)->itemText(i);
        EXPECT_EQ(sizes, QString("7 8 9 10 11 12 13 14 15 16 17 18 19 20").split(' '));
        QStringList faces;
        for (int i = 0; i < Combo(dlg, kFace)->count(); ++i)
            faces << Combo(dlg, kFace)->itemText(i);
        QStringList installed = QFontDatabase::families();
        // Equal counts together with the containment loop below show that the box holds the
        // installed families and nothing besides.
        EXPECT_EQ(faces.size(), installed.size());
        for (const QString& family : installed)
            EXPECT_TRUE(faces.contains(family)) << family.toStdString();
        // Those that hold Hangul first, then the others, each in alphabetical order.
        const QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
        ASSERT_FALSE(korean.isEmpty()) << "fonts-nanum is installed on this machine";
        // With three Hangul families, for example, the indexes 0 to 2 must hold Hangul and those
        // from 3 on must not.
        for (qsizetype i = 0; i < faces.size(); ++i)
            EXPECT_EQ(korean.contains(faces[i]), i < korean.size()) << faces[i].toStdString();
        for (qsizetype i = 1; i < faces.size(); ++i)
            if (i != korean.size()) {
                EXPECT_LE(QString::compare(faces[i - 1], faces[i], Qt::CaseInsensitive), 0) << i;
            }
        EXPECT_FALSE(Combo(dlg, kFace)->isEditable());
        auto* preview = dlg.Item<QPlainTextEdit>(kPreview);
        EXPECT_TRUE(preview->isReadOnly());
        const QStringList lines = preview->toPlainText().split('\n');
        // An ASSERT here leaves the script at once, which keeps lines[2] from being read out of
        // range.
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], Q("동해물과 백두산이 마르고 닳도록"));
        EXPECT_EQ(lines[1], Q("qwertyQWERTYpoiuyPOIUY"));
        EXPECT_FALSE(lines[2].isEmpty());
        EXPECT_EQ(dlg.Item(kBold)->property("text").toString(), Q("굵게"));
        EXPECT_EQ(dlg.Item(kItalic)->property("text").toString(), Q("기울임꼴"));
        Click(dlg, IDCANCEL);
    });
    CFontSelectDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(user.Shown()[0].caption, Q("폰트선택"));
}

// The first item that begins with the size's digits is selected.
TEST_F(FontSelectDlgTest, SizeSelectionAtOpeningIsByPrefix)
{
    // The size is matched as text against the entries 7 to 20. So 1 takes "10", the first entry
    // that begins with 1, and 2 takes "20", while 3, 6 and 25 begin no entry and leave the list
    // without a selection.
    const std::pair<int, const char*> cases[] = {{7, "7"},  {9, "9"}, {14, "14"}, {20, "20"}, {1, "10"},
                                                 {2, "20"}, {0, ""},  {3, ""},    {6, ""},    {-1, ""},
                                                 {25, ""}};
    for (const auto& [size, selected] : cases) {
        SCOPED_TRACE(size);
        user.Drive([&](QDialog& d) {
            CFontSelectDlg& dlg = Dlg(d);
            EXPECT_EQ(Combo(dlg, kSize)->currentIndex() >= 0 ? Combo(dlg, kSize)->currentText() : QString(),
                      Q(selected));
            Click(dlg, IDCANCEL);
        });
        CFontSelectDlg dlg;
        dlg.SetFontFace(u"NanumGothic");
        dlg.SetFontSize(size);
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        // For size 1 the list showed 10, yet the getter still gives 1: a selection made at opening
        // does not count until OK.
        EXPECT_EQ(dlg.GetFontSize(), size) << "Cancel leaves the size as passed";
    }
}

TEST_F(FontSelectDlgTest, FaceSelectionIgnoresLetterCaseAndOkReturnsTheSystemsSpelling)
{
    const char* prefixes[] = {"nanumgothic", "NANUM", "dejavu sans m", "NanumMyeongjo"};
    for (const char* prefix : prefixes) {
        SCOPED_TRACE(prefix);
        // Looked up rather than written down, because a short prefix such as NANUM may fit several
        // families and the first depends on what is installed.
        const QString expected = FirstFamilyWithPrefix(Q(prefix));
        ASSERT_FALSE(expected.isEmpty()) << "fonts-nanum and DejaVu are installed on this machine";
        user.Drive([&](QDialog& d) {
            EXPECT_EQ(Combo(Dlg(d), kFace)->currentText(), expected);
            Click(Dlg(d), IDOK);
        });
        CFontSelectDlg dlg;
        dlg.SetFontFace(U(prefix));
        // A size that is not in the list, so that the 10 returned after OK can only have come from
        // the list's selection.
        dlg.SetFontSize(1);
        ASSERT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(QString::fromStdU16String(dlg.GetFontFace()), expected);
        EXPECT_EQ(dlg.GetFontSize(), 10) << "the size as selected at opening";
    }
    EXPECT_EQ(FirstFamilyWithPrefix("nanumgothic"), "NanumGothic"); // before NanumGothicCoding
}

// A face that is not installed (the stored default of another system)
// selects the face the system shows Hangul in, never an empty face box.
TEST_F(FontSelectDlgTest, AFaceNotInstalledSelectsAHangulFaceAndOkAsksInOrder)
{
    ASSERT_TRUE(FirstFamilyWithPrefix("Tahoma").isEmpty()) << "this test assumes Tahoma is not installed";
    const QStringList korean = QFontDatabase::families(QFontDatabase::Korean);
    user.Drive([&](QDialog& d) {
            CFontSelectDlg& dlg = Dlg(d);
            ASSERT_GE(Combo(dlg, kFace)->currentIndex(), 0);
            EXPECT_TRUE(korean.contains(Combo(dlg, kFace)->currentText()))
                << Combo(dlg, kFace)->currentText().toStdString();
            EXPECT_EQ(Combo(dlg, kSize)->currentIndex(), -1);
            // The size list has no selection here, as no entry begins with 5, and the preview
            // still has a usable font: 9 points, 9 * 96 / 72 = 12 pixels.
            EXPECT_EQ(dlg.GetPreviewFont().family(), Combo(dlg, kFace)->currentText());
            EXPECT_EQ(dlg.GetPreviewFont().pixelSize(), 12); // 9 points at 96 dpi
            // The dialog picks a face by itself at opening, so the selection has to be taken away
            // to reach the request for a face.
            Combo(dlg, kFace)->setCurrentIndex(-1);
            // Face and size are both missing now, but only the face is asked for. The size is
            // asked for at the next OK, once a face is chosen.
            Click(dlg, IDOK);
            Combo(dlg, kFace)->setCurrentIndex(Combo(dlg, kFace)->findText("NanumGothic"));
            EXPECT_EQ(dlg.GetPreviewFont().family(), "NanumGothic");
            Click(dlg, IDOK);
            EXPECT_TRUE(dlg.isVisible());
            Combo(dlg, kSize)->setCurrentIndex(Combo(dlg, kSize)->findText("16"));
            // 16 * 96 / 72 is 21.33, cut to 21.
            EXPECT_EQ(dlg.GetPreviewFont().pixelSize(), 21);
            Click(dlg, IDOK);
        })
        .AnswerMessageBox()
        .AnswerMessageBox();
    CFontSelectDlg dlg;
    dlg.SetFontFace(u"Tahoma");
    dlg.SetFontSize(5);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    // Three clicks on OK give exactly two messages, so the comparison checks their order and also
    // that the third click was accepted.
    EXPECT_EQ(user.MessageTexts(),
              (QStringList{Q("글꼴을 선택해 주시기 바랍니다."), Q("글꼴크기를 선택해 주시기 바랍니다.")}));
    EXPECT_EQ(dlg.GetFontFace(), u"NanumGothic");
    EXPECT_EQ(dlg.GetFontSize(), 16);
}

TEST_F(FontSelectDlgTest, ThePreviewFollowsBoldAndItalicAtOnce)
{
    user.Drive([&](QDialog& d) {
        CFontSelectDlg& dlg = Dlg(d);
        QWidget* preview = dlg.Item(kPreview);
        EXPECT_EQ(preview->font().weight(), QFont::Normal);
        EXPECT_FALSE(preview->font().italic());
        EXPECT_EQ(preview->font().pixelSize(), 16); // 12 points at 96 dpi
        EXPECT_EQ(preview->font().family(), "NanumGothic");
        Click(dlg, kBold);
        EXPECT_EQ(preview->font().weight(), QFont::Bold);
        // preview->font() is only what was asked for; QFontInfo tells which font was really
        // matched.
        EXPECT_EQ(QFontInfo(preview->font()).weight(), QFont::Bold) << "a bold face is there to match";
        EXPECT_EQ(dlg.GetFontBold(), 1);
        Click(dlg, kItalic);
        EXPECT_TRUE(preview->font().italic());
        EXPECT_EQ(dlg.GetFontItalic(), 1);
        Click(dlg, kBold);
        EXPECT_EQ(preview->font().weight(), QFont::Normal);
        EXPECT_TRUE(preview->font().italic());
        EXPECT_EQ(dlg.GetFontBold(), 0);
        // The third click on this box: on, off, on again. The dialog is cancelled with bold set,
        // which the checks after DoModal rely on.
        Click(dlg, kBold);
        Click(dlg, IDCANCEL);
    });
    CFontSelectDlg dlg;
    dlg.SetFontFace(u"NanumGothic");
    dlg.SetFontSize(12);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The check boxes are copied as they are clicked; face and size only on OK.
    EXPECT_EQ(dlg.GetFontBold(), 1);
    EXPECT_EQ(dlg.GetFontItalic(), 1);
    EXPECT_EQ(dlg.GetFontFace(), u"NanumGothic");
    EXPECT_EQ(dlg.GetFontSize(), 12);
}

TEST_F(FontSelectDlgTest, PresetStylesShowInTheBoxesAndComeBackAfterOk)
{
    user.Drive([&](QDialog& d) {
        CFontSelectDlg& dlg = Dlg(d);
        EXPECT_TRUE(dlg.Item<QCheckBox>(kBold)->isChecked());
        EXPECT_FALSE(dlg.Item<QCheckBox>(kItalic)->isChecked());
        EXPECT_EQ(dlg.Item(kPreview)->font().weight(), QFont::Bold);
        // setCurrentIndex does not emit the combo box's activated signal, so a preview tied to
        // that signal alone would miss this change.
        Combo(dlg, kSize)->setCurrentIndex(Combo(dlg, kSize)->findText("20"));
        // 20 * 96 / 72 is 26.67, cut to 26.
        EXPECT_EQ(dlg.Item(kPreview)->font().pixelSize(), 26);
        Click(dlg, IDOK);
    });
    CFontSelectDlg dlg;
    dlg.SetFontFace(u"DejaVu Sans");
    dlg.SetFontSize(7);
    dlg.SetFontBold(1);
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetFontFace(), u"DejaVu Sans");
    EXPECT_EQ(dlg.GetFontSize(), 20);
    EXPECT_EQ(dlg.GetFontBold(), 1);
    EXPECT_EQ(dlg.GetFontItalic(), 0);
}

TEST_F(FontSelectDlgTest, LayoutFollowsTheSize)
{
    CFontSelectDlg dlg;
    dlg.show();
    // The geometries as first shown are the reference for every size below. Comparing with them,
    // not with the previous round, makes an error that adds up over several resizes visible.
    const QRect A = dlg.Item(kFaceLabel)->geometry();
    const QRect F = dlg.Item(kFace)->geometry();
    const QRect B = dlg.Item(kSizeLabel)->geometry();
    const QRect S = dlg.Item(kSize)->geometry();
    const QRect C1 = dlg.Item(kBold)->geometry();
    const QRect C2 = dlg.Item(kItalic)->geometry();
    const QRect P = dlg.Item(kPreview)->geometry();
    const QRect K = dlg.Item(IDOK)->geometry();
    for (const QSize size : {QSize(420, 360), QSize(300, 200), QSize(360, 600)}) {
        SCOPED_TRACE(size.width());
        dlg.resize(size);
        const int cx = size.width(), cy = size.height();
        // The right-hand controls keep a margin of 5. With a window 420 wide and a list 60 wide, x
        // is 420 - 60 - 5 = 355.
        EXPECT_EQ(dlg.Item(kSize)->geometry(), QRect(cx - S.width() - 5, S.y(), S.width(), S.height()));
        EXPECT_EQ(dlg.Item(kSizeLabel)->geometry(), QRect(cx - S.width() - B.width() - 5, B.y(), B.width(), B.height()));
        // The face list takes the width that the two labels and the size list leave, less 15 for
        // the gaps.
        EXPECT_EQ(dlg.Item(kFace)->geometry(), QRect(F.x(), F.y(), cx - A.width() - B.width() - S.width() - 15, F.height()));
        EXPECT_EQ(dlg.Item(kBold)->geometry(), QRect(cx - C1.width() - C2.width() - 10, C1.y(), C1.width(), C1.height()));
        EXPECT_EQ(dlg.Item(kItalic)->geometry(), QRect(cx - C2.width() - 5, C2.y(), C2.width(), C2.height()));
        // The preview takes up the remaining room: at 420 wide it is 410, with 5 free on each
        // side, and its height is what the button, check box and face rows leave, less 25.
        EXPECT_EQ(dlg.Item(kPreview)->geometry(),
                  QRect(5, P.y(), cx - 10, cy - K.height() - C1.height() - F.height() - 25));
        // OK stands two button widths with their gaps from the right edge and Cancel one. Both are
        // checked against the size of OK, so the two buttons must be equally large.
        EXPECT_EQ(dlg.Item(IDOK)->geometry(), QRect(cx - 2 * (K.width() + 5), cy - K.height() - 5, K.width(), K.height()));
        EXPECT_EQ(dlg.Item(IDCANCEL)->geometry(), QRect(cx - (K.width() + 5), cy - K.height() - 5, K.width(), K.height()));
        EXPECT_EQ(dlg.Item(kFaceLabel)->geometry(), A);
        // The size label sits right against the size list.
        EXPECT_EQ(dlg.Item(kSizeLabel)->geometry().right() + 1, dlg.Item(kSize)->x());
    }
}

TEST_F(FontSelectDlgTest, OnANarrowScreenTheDialogFillsTheWidth)
{
    CFontSelectDlg probe;
    // Thirty pixels less than the template, so the dialog cannot open at its designed width.
    const int narrow = probe.TemplateSize().width() - 30;
    OverrideAvailableScreenSize(QSize(narrow, 700));
    user.Drive([&](QDialog& d) {
        CFontSelectDlg& dlg = Dlg(d);
        // Its frame, border included, fills the screen's width.
        EXPECT_EQ(dlg.frameGeometry().width(), narrow);
        // QRect::right() is x + width - 1, so a margin of 5 reads as width - 6: in a dialog 300
        // wide the last pixel column of the list is 294.
        EXPECT_EQ(dlg.Item(kSize)->geometry().right(), dlg.width() - 6);
        EXPECT_EQ(dlg.Item(kPreview)->width(), dlg.width() - 10);
        SaveShot(dlg, "fontselect-narrow.png");
        EXPECT_EQ(dlg.Item(IDCANCEL)->geometry().right(), dlg.width() - 6);
        Click(dlg, IDCANCEL);
    });
    CFontSelectDlg dlg;
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    // The override outlives the dialog and has to be lifted, or later tests would open theirs on
    // the narrow screen.
    OverrideAvailableScreenSize(std::nullopt);
}

// A face the settings file could not give back (a family name with a line
// break, or a blank at its end) is refused as the other checks refuse.
TEST_F(FontSelectDlgTest, AFaceTheSettingsFileCannotKeepIsRefused)
{
    const QString message =
        Q("글꼴 이름에 줄바꿈 문자나 NUL 문자가 있거나 이름이 공백으로 끝나서 설정 파일에 저장할 수 없습니다.");
    // The NUL is appended as a QChar because in a plain C string it would mark the end of the
    // text.
    for (const QString& face : {Q("Bad\nFace"), Q("Trailing "), Q("Nul") + QChar(0)}) {
        SCOPED_TRACE(face.toStdString());
        // One responder serves all three rounds; clearing it lets the message check below count
        // this round's messages alone.
        user.Clear();
        user.Drive([&](QDialog& d) {
                CFontSelectDlg& dlg = Dlg(d);
                QComboBox* faces = Combo(dlg, kFace);
                // The name is put into the box by hand, as the list is otherwise filled from the
                // installed families.
                faces->addItem(face);
                faces->setCurrentIndex(faces->findText(face));
                // With a size chosen, the face is the only thing left to refuse, and the second OK
                // can go through.
                Combo(dlg, kSize)->setCurrentIndex(Combo(dlg, kSize)->findText("12"));
                Click(dlg, IDOK);
                EXPECT_TRUE(dlg.isVisible());
                faces->setCurrentIndex(faces->findText("NanumGothic"));
                Click(dlg, IDOK);
            })
            .AnswerMessageBox();
        CFontSelectDlg dlg;
        dlg.SetFontFace(u"NanumGothic");
        ASSERT_EQ(dlg.DoModal(), IDOK);
        // Exactly one message: the first OK was refused for the face and the second, with
        // NanumGothic, was accepted.
        EXPECT_EQ(user.MessageTexts(), QStringList{message});
        EXPECT_EQ(dlg.GetFontFace(), u"NanumGothic");
    }
}
