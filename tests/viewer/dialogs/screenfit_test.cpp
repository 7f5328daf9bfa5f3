// Every dialog of the viewer, the file chooser and the message boxes on the
// screen the tests run on (ctest runs this on a 360 × 600 screen and on a
// 720 × 1440 screen at scale 2): each window's frame lies on the screen's
// available geometry and each control inside its window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QImage>
#include <QMessageBox>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

#include "platform/ui/prompts.h"
#include "platform/ui/inputpanel.h"
#include "platform/ui/keypad.h"
#include "platform/ui/responder.h"
#include "platform/ui/screen.h"
#include "platform/ui/touch.h"
#include "platform/file.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/finger.h"
#include "tests/support/scripted_responder.h"
#include "tests/viewer/dialogs/dialogs_fixture.h"
#include "viewer/dialogs/dicdefinedlg.h"
#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/dialogs/fontselectdlg.h"
#include "viewer/search/wordsearchdlg.h"
#include "viewer/settings/settingskeys.h"

using namespace platform::ui;

namespace {

// The available geometry leaves out what the desktop keeps for panels, so it can be smaller than
// the screen itself.
QRect Room()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// "360x600" on the small screen, "720x1440" on the large one.
std::string ScreenName()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Qt gives the geometry in logical pixels. A screen of 360 x 720 at scale 2 is thus named
    // "720x1440", after its real pixels.
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    return std::to_string(pixels.width()) + "x" + std::to_string(pixels.height());
}

// The screen's name is part of the file name, as in "onscreen-360x600-dicmanage.png", so runs on
// different screens do not overwrite each other's pictures.
void Shoot(QWidget& window, const std::string& what)
{
    SaveShot(window, ("onscreen-" + ScreenName() + "-" + what + ".png").c_str());
}

// The window's frame on the screen, and every visible control (or the
// given ones) wholly inside the window.
void ExpectFits(QWidget& window, const std::string& what, QList<QWidget*> controls = {})
{
    SCOPED_TRACE(what + " on " + ScreenName());
    const QRect room = Room();
    // frameGeometry includes the title bar and the borders, which must be on the screen too.
    EXPECT_TRUE(room.contains(window.frameGeometry()))
        << "frame " << window.frameGeometry().x() << "," << window.frameGeometry().y() << " "
        << window.frameGeometry().width() << "x" << window.frameGeometry().height() << " screen "
        << room.width() << "x" << room.height();
    // An empty list means the window's direct children. Hidden ones are left out, and so are
    // children that are windows of their own, whose position is not relative to this window.
    if (controls.isEmpty())
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisibleTo(&window) && !child->isWindow())
                controls << child;
    for (QWidget* control : controls) {
        // A given control may sit several levels deep, and mapTo turns its position into the
        // window's own coordinates before the two are compared.
        const QRect r(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.rect().contains(r))
            << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
            << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in " << window.width() << "x"
            << window.height();
    }
}

// Two registered dictionaries, one with a long path and one with a short.
void WriteTwoDictionaries(const SettingsFolder& settings)
{
    WriteIni(settings.IniPath(), {{"COMMON", "DIC_COUNT", "2"},
                               {"DIC0", "DIC_NAME", "영한사전"},
                               {"DIC0", "DIC_PATH", "/home/user/사전/영어"},
                               {"DIC0", "DIC_INDEX", "english.sdx"},
                               {"DIC0", "DIC_DATA", "english.sdd"},
                               {"DIC1", "DIC_NAME", "국어"},
                               {"DIC1", "DIC_PATH", "/tmp/dic"},
                               {"DIC1", "DIC_INDEX", "korean.sdx"},
                               {"DIC1", "DIC_DATA", "korean.sdd"}});
}

// Opens the dialog through a scripted run, checks it and takes its picture.
void OpenAndCheck(CDialog& dlg, const std::string& what, const std::function<void()>& more = {})
{
    ScriptedResponder user;
    // Pending layout and resize events are handled first, so the checks see the final geometry.
    // The extra checks run before the picture is taken, and EndDialog then lets DoModal return.
    user.Drive([&](QDialog&) {
        QApplication::processEvents();
        ExpectFits(dlg, what);
        if (more)
            more();
        Shoot(dlg, what);
        dlg.EndDialog(IDCANCEL);
    });
    dlg.DoModal();
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join(u'\n').toStdString();
}

TEST(OnScreen, ViewerDialogsFitTheScreen)
{
    SettingsFolder settings;
    WriteTwoDictionaries(settings);
    {
        CDicManageDlg dlg;
        OpenAndCheck(dlg, "dicmanage", [&] {
            // The columns share the list's width; a short path is shown whole.
            auto* list = qobject_cast<QTreeWidget*>(dlg.Item(IDC_DIC_LIST));
            ASSERT_NE(list, nullptr);
            int total = 0;
            for (int i = 0; i < 4; ++i) {
                EXPECT_GE(list->columnWidth(i), list->header()->sectionSizeHint(i)) << "column " << i;
                total += list->columnWidth(i);
            }
            EXPECT_LE(total, list->viewport()->width());
            EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance(Q("/tmp/dic")));
        });
    }
    {
        CDicDefineDlg dlg;
        dlg.SetDicName(U("영한사전"));
        dlg.SetDicPath(U("/home/user/사전/영어"));
        dlg.SetDicIndex(U("english.sdx"));
        dlg.SetDicData(U("english.sdd"));
        OpenAndCheck(dlg, "dicdefine");
    }
    {
        CFontSelectDlg dlg;
        dlg.SetFontFace(U("DejaVu Sans"));
        dlg.SetFontSize(12);
        OpenAndCheck(dlg, "fontselect");
    }
    {
        CWordSearchDlg dlg;
        OpenAndCheck(dlg, "wordsearch");
    }
}

// Runs `prompt` with the real dialogs; `look` sees the modal window once it
// is shown and closes it.
void WithRealPrompt(const std::function<void()>& prompt, const std::function<void(QWidget&)>& look)
{
    // Without a responder the prompts open real windows. The previous one is put back once the
    // prompt has returned.
    Responder* previous = SetResponder(nullptr);
    bool seen = false;
    std::function<void()> poll;
    // The lambda starts itself again through the reference to poll, so poll must live until the
    // prompt has returned. It looks every 10 ms until a modal window is visible, because the
    // window may not be up at the first try.
    poll = [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            QTimer::singleShot(10, poll);
            return;
        }
        seen = true;
        QApplication::processEvents();
        look(*modal);
        // This comes after look even if an ASSERT there returned early, so the prompt does not
        // stay open. Rejecting is also what gives the file chooser its IDCANCEL.
        qobject_cast<QDialog*>(modal)->reject();
    };
    // The timer has to be set before the prompt starts, as prompt() blocks and only its event loop
    // lets the timer fire.
    QTimer::singleShot(0, poll);
    prompt();
    SetResponder(previous);
    EXPECT_TRUE(seen);
}

TEST(OnScreen, FileChooserFitsTheScreenWithItsButtons)
{
    TempDir dir;
    WithRealPrompt(
        [&] {
            FileOpenDialog chooser(Q("센달로 Data Files (*.sdd)|*.sdd||"));
            chooser.SetDirectory(QString::fromStdString(dir.Path()));
            EXPECT_EQ(chooser.DoModal(), IDCANCEL);
        },
        [](QWidget& window) {
            // The names looked up below belong to the child widgets of Qt's own file dialog; a
            // native chooser would have none of them.
            ASSERT_NE(qobject_cast<QFileDialog*>(&window), nullptr);
            QList<QWidget*> controls;
            for (QAbstractButton* button : window.findChild<QDialogButtonBox*>()->buttons())
                controls << button;
            for (const char* name : {"fileNameEdit", "fileTypeCombo", "lookInCombo", "toParentButton"})
                if (QWidget* control = window.findChild<QWidget*>(QString::fromLatin1(name)))
                    controls << control;
            // Names that are not found are skipped above, so the minimum keeps a nearly empty list
            // from passing. A wholly empty one would make ExpectFits check the direct children
            // instead.
            ASSERT_GE(controls.size(), 5);
            ExpectFits(window, "filechooser", controls);
            Shoot(window, "filechooser");
        });
}

TEST(OnScreen, MessageBoxesFitTheScreen)
{
    // The second text holds a long path without a blank, which gives word wrapping little to work
    // with and could push the box beyond a narrow screen.
    const char* texts[] = {"선택한 사전을 삭제하시겠습니까?",
                           "사전파일을 열 수 없습니다: /home/user/Documents/dictionaries/a-rather-long-folder-name/"
                           "and-an-even-longer-file-name-without-any-blank.sdd"};
    int n = 0;
    for (const char* text : texts) {
        const std::string what = "messagebox" + std::to_string(++n);
        WithRealPrompt([&] { MessageBox(nullptr, Q(text), Q("사전삭제"), MB_YESNO | MB_ICONQUESTION); },
                       [&](QWidget& window) {
                           ASSERT_NE(qobject_cast<QMessageBox*>(&window), nullptr);
                           QList<QWidget*> controls;
                           // The buttons are passed by hand because the default looks only at
                           // direct children, and a message box keeps its buttons inside a button
                           // box.
                           for (QAbstractButton* button : qobject_cast<QMessageBox*>(&window)->buttons())
                               controls << button;
                           ExpectFits(window, what, controls);
                           Shoot(window, what);
                       });
    }
}

// What a finger presses, types into or picks from: buttons, fields, boxes,
// the dialogs' own scroll bars and item views.
bool IsTarget(const QWidget* widget, const QWidget& window)
{
    if (qobject_cast<const QLineEdit*>(widget))
        return !qobject_cast<const QComboBox*>(widget->parentWidget());
    if (qobject_cast<const QScrollBar*>(widget))
        return widget->parentWidget() == &window;
    if (qobject_cast<const QHeaderView*>(widget))
        return false; // the lists' headers sort nothing
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget);
}

// Every visible target of the window, and the rows of its lists, at least
// tap pixels in both directions.
void ExpectFingerSized(QWidget& window, const std::string& what, int tap)
{
    SCOPED_TRACE(what + " on " + ScreenName());
    int targets = 0;
    QList<QWidget*> placed; // the window's own controls, none on another
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&window) || widget->isWindow())
            continue;
        if (widget->parentWidget() == &window && !qobject_cast<QLabel*>(widget)) {
            for (const QWidget* other : placed)
                EXPECT_FALSE(widget->geometry().intersects(other->geometry()))
                    << widget->objectName().toStdString() << " on " << other->objectName().toStdString();
            placed << widget;
        }
        if (!IsTarget(widget, window))
            continue;
        ++targets;
        EXPECT_GE(widget->width(), tap) << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        EXPECT_GE(widget->height(), tap) << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        // A check box answers on its box and label only.
        if (qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(widget);
            option.text = static_cast<QAbstractButton*>(widget)->text();
            const QRect hit = widget->style()->subElementRect(
                qobject_cast<QCheckBox*>(widget) ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect,
                &option, widget);
            EXPECT_GE(hit.height(), tap) << "where " << widget->objectName().toStdString() << " answers";
            EXPECT_GE(hit.width(), tap) << "where " << widget->objectName().toStdString() << " answers";
        }
        // A box's list, a window of its own when it drops down.
        if (auto* box = qobject_cast<QComboBox*>(widget); box && box->count() > 0) {
            EXPECT_GE(box->view()->sizeHintForRow(0), tap) << "list of " << widget->objectName().toStdString();
        }
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()->rowCount() > 0) {
            EXPECT_GE(view->visualRect(view->model()->index(0, 0)).height(), tap) << "rows of " << widget->objectName().toStdString();
        }
    }
    EXPECT_GT(targets, 0);
}

// On a touch screen: both test screens report no physical size and are a
// phone's width, so a target is 7 mm at a phone's density.
class FingerOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        OverrideHasTouchScreen(std::nullopt);
        TouchScreen(); // registered with the platform, as a phone's is
        ASSERT_TRUE(HasTouchScreen());
        m_tap = TapTargetPixels();
        ASSERT_EQ(m_tap, 45); // 7 mm at 160 dots per inch
    }
    // The device stays registered; later tests see no touch screen again.
    void TearDown() override
    {
        OverrideHasTouchScreen(false);
        OverridePhysicalDpi(std::nullopt);
        OverrideAvailableScreenSize(std::nullopt);
    }
    int m_tap = 0;
};

TEST_F(FingerOnScreen, EveryDialogsTargetsAreFingerSized)
{
    SettingsFolder settings;
    WriteTwoDictionaries(settings);
    CDicManageDlg manage;
    CDicDefineDlg define;
    define.SetDicName(U("영한사전"));
    CFontSelectDlg font;
    font.SetFontFace(U("DejaVu Sans"));
    font.SetFontSize(12);
    const std::pair<CDialog*, const char*> dialogs[] = {
        {&manage, "dicmanage"}, {&define, "dicdefine"}, {&font, "fontselect"}};
    for (const auto& [dlg, what] : dialogs) {
        OpenAndCheck(*dlg, std::string("touch-") + what, [&, dlg = dlg, what = what] {
            ExpectFingerSized(*dlg, what, m_tap);
            // The template's rows stand further apart, not on one another.
            EXPECT_GT(dlg->Units().BaseY(), DialogUnits::FromFont(dlg->font()).BaseY()) << what;
        });
    }
    // The names of the dictionaries whole.
    OpenAndCheck(manage, "touch-dicmanage-names", [&] {
        auto* list = qobject_cast<QTreeWidget*>(manage.Item(IDC_DIC_LIST));
        ASSERT_NE(list, nullptr);
        EXPECT_GE(list->columnWidth(0), list->fontMetrics().horizontalAdvance(Q("영한사전")) + 8);
    });
}

TEST_F(FingerOnScreen, MessageBoxButtonsAreFingerSized)
{
    WithRealPrompt([&] { MessageBox(nullptr, Q("선택한 사전을 삭제하시겠습니까?"), Q("사전삭제"), MB_YESNO | MB_ICONQUESTION); },
                   [&](QWidget& window) {
                       auto* box = qobject_cast<QMessageBox*>(&window);
                       ASSERT_NE(box, nullptr);
                       ASSERT_EQ(box->buttons().size(), 2);
                       for (QAbstractButton* button : box->buttons()) {
                           EXPECT_GE(button->width(), m_tap);
                           EXPECT_GE(button->height(), m_tap);
                       }
                       ExpectFits(window, "touch-messagebox", {box->buttons()[0], box->buttons()[1]});
                       Shoot(window, "touch-messagebox");
                   });
}

TEST_F(FingerOnScreen, TheWordSearchFillsThePhonesScreenAboveTheKeypad)
{
  // Without a dictionary, and with a UTF-8 one, whose search has an option's row.
  for (const bool utf8 : {false, true}) {
    SCOPED_TRACE(utf8 ? "a UTF-8 dictionary" : "no dictionary");
    TempDir dir;
    platform::File data, index;
    CWordSearchDlg dlg;
    if (utf8) {
        const DictionaryFiles files = WriteDictionary(dir, "fr", BuildDictionary("salé\nsalted\n\n", DictEncoding::Utf8));
        ASSERT_TRUE(data.Open(files.dataPath));
        ASSERT_TRUE(index.Open(files.indexPath));
        dlg.SetDataFile(&data);
        dlg.SetIndexFile(&index);
    }
    OpenAndCheck(dlg, utf8 ? "touch-wordsearch-utf8" : "touch-wordsearch", [&] {
        ExpectFingerSized(dlg, "wordsearch", m_tap);
        const QRect room = Room();
        EXPECT_EQ(dlg.frameGeometry().width(), room.width());
        EXPECT_EQ(dlg.frameGeometry().height(), room.height());
        // The keypad, shown by itself or by 자판, takes the screen's lower part.
        const auto* keypad = dlg.findChild<Keypad*>();
        ASSERT_NE(keypad, nullptr);
        if (keypad->isHidden())
            for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>())
                if (button->text() == Q("자판"))
                    button->click();
        QApplication::processEvents();
        ASSERT_TRUE(keypad->isVisible());
        EXPECT_EQ(dlg.frameGeometry().height(), room.height());
        ExpectFingerSized(dlg, "wordsearch with the keypad", m_tap);
        auto* list = qobject_cast<QListWidget*>(dlg.Item(CWordSearchDlg::IDC_WORD_LIST));
        ASSERT_NE(list, nullptr);
        // With no dictionary the list is empty: a row of the list's own kind.
        if (list->count() == 0)
            list->addItem(Q("나무"));
        const int rowHeight = list->visualItemRect(list->item(0)).height();
        ASSERT_GT(rowHeight, 0);
        const int rows = list->viewport()->height() / rowHeight;
        EXPECT_LT(list->geometry().bottom(), keypad->geometry().top());
        // The large screen keeps nine rows above the keypad.
        if (ScreenName() == "720x1440")
            EXPECT_GE(rows, 9);
        else
            EXPECT_GE(rows, 3);
        // The option's row waits for the keypad to be hidden.
        QWidget* option = dlg.Item(CWordSearchDlg::IDC_IGNORE_ACCENTS);
        ASSERT_NE(option, nullptr);
        EXPECT_TRUE(option->isHidden());
        if (utf8) {
            for (QAbstractButton* button : dlg.findChildren<QAbstractButton*>())
                if (button->text() == Q("자판"))
                    button->click();
            QApplication::processEvents();
            EXPECT_TRUE(keypad->isHidden());
            EXPECT_TRUE(option->isVisible());
            EXPECT_LT(list->geometry().bottom(), option->geometry().top());
            ExpectFingerSized(dlg, "wordsearch with the option", m_tap);
        }
    });
  }
}

TEST_F(FingerOnScreen, TheWordSearchFillsWhatTheOnScreenKeyboardLeaves)
{
    const QRect room = Room();
    const QRect panel(room.left(), room.top() + room.height() / 2, room.width(), room.height() / 2);
    FakeInputPanel keyboard(panel);
    CWordSearchDlg dlg;
    OpenAndCheck(dlg, "touch-wordsearch-keyboard", [&] {
        const QRect frame = dlg.frameGeometry();
        EXPECT_EQ(frame.width(), room.width());
        EXPECT_EQ(frame.top(), room.top());
        EXPECT_EQ(frame.bottom() + 1, panel.top());
        ExpectFingerSized(dlg, "wordsearch above the keyboard", m_tap);
    });
}

TEST_F(FingerOnScreen, OnAWiderDenseTouchScreenTheDialogsWidenAsTheirRowsGrow)
{
    // A tablet: wider than a phone, 200 dots per inch.
    OverrideAvailableScreenSize(QSize(1280, 800));
    OverridePhysicalDpi(200);
    const int tap = TapTargetPixels();
    ASSERT_EQ(tap, 56);
    SettingsFolder settings;
    WriteTwoDictionaries(settings);
    CDicManageDlg manage;
    CFontSelectDlg font;
    CDicDefineDlg define;
    for (CDialog* dlg : std::initializer_list<CDialog*>{&manage, &font, &define}) {
        ScriptedResponder user;
        user.Drive([&](QDialog&) {
            QApplication::processEvents();
            EXPECT_LT(dlg->width(), 1280);
            EXPECT_GT(dlg->width(), dlg->TemplateSize().width());
            for (QWidget* control : dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control->isVisibleTo(dlg) && !control->isWindow()) {
                    EXPECT_TRUE(dlg->rect().contains(control->geometry()))
                        << dlg->metaObject()->className() << " " << control->objectName().toStdString();
                }
            }
            ExpectFingerSized(*dlg, dlg->metaObject()->className(), tap);
            Shoot(*dlg, std::string("tablet-") + dlg->metaObject()->className());
            dlg->EndDialog(IDCANCEL);
        });
        dlg->DoModal();
    }
}

TEST(OnScreen, WithAMouseTheTemplatesKeepTheirSizes)
{
    ASSERT_FALSE(HasTouchScreen());
    CDicDefineDlg dlg;
    OpenAndCheck(dlg, "mouse-dicdefine", [&] {
        EXPECT_EQ(dlg.Units().BaseY(), DialogUnits::FromFont(dlg.font()).BaseY());
        EXPECT_EQ(dlg.size(), FitToScreen(dlg.TemplateSize(), &dlg));
        EXPECT_LT(dlg.Item(IDOK)->height(), TapTargetPixels(&dlg));
    });
}

TEST(OnScreen, TheProgramsIconIsDrawnForEveryScale)
{
    // The installed icons, one picture per size the desktop asks for.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        // A file that is absent or unreadable gives a null image of size 0 x 0, which fails the
        // size check.
        const QImage image(QStringLiteral(SENDA_RESOURCES "/sendalo-icon-%1.png").arg(size));
        EXPECT_EQ(image.size(), QSize(size, size)) << size;
        EXPECT_TRUE(image.hasAlphaChannel()) << size;
    }
    EXPECT_TRUE(QFile::exists(QStringLiteral(SENDA_RESOURCES "/sendalo.svg")));
    // The window's icon has a picture of its own for the screen's scale:
    // at scale 2 the 32-pixel icon is 64 pixels drawn, not 32 enlarged.
    const qreal scale = qApp->devicePixelRatio();
    // The number is the logical size. At scale 2 the 32-pixel icon must equal the 64-pixel file
    // and the 16-pixel icon the 32-pixel file; at scale 1 each must equal the file of its own
    // size.
    for (const auto& [file, logical] : {std::pair{":/sendalo/icon.png", 32}, std::pair{":/sendalo/icon-16.png", 16}}) {
        const QIcon icon{QString::fromLatin1(file)};
        const QImage drawn = icon.pixmap(QSize(logical, logical), scale).toImage();
        const QImage own(scale > 1 ? QStringLiteral(SENDA_RESOURCES "/sendalo-icon-%1.png").arg(logical * 2)
                                   : QStringLiteral(SENDA_RESOURCES "/sendalo-icon-%1.png").arg(logical));
        EXPECT_EQ(drawn.size(), own.size()) << file;
        // Compared premultiplied, as a pixmap keeps them.
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  own.convertToFormat(QImage::Format_ARGB32_Premultiplied))
            << file;
    }
}

} // namespace
