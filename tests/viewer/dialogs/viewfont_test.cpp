// The entry view's display font and its two dialog commands, in a started
// viewer: what the view shows and what the settings file holds afterwards.
#include <QFontDatabase>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QTreeWidget>

#include "viewer/dialogs/dicdefinedlg.h"
#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/displayfont.h"
#include "viewer/dialogs/fontselectdlg.h"
#include "converter/sendakiform.h"
#include "tests/support/viewer_fixture.h"
#include "tests/support/timescale.h"

using namespace platform::ui;

namespace {

constexpr int kFace = IDC_FONT_FACE, kSize = IDC_FONT_SIZE, kBold = IDC_FONT_BOLD;

// Reads the file afresh from disk, so the result is what a save left there and not what the
// running viewer holds. Values come in the order face, size, bold, italic, each closed by a bar:
// "NanumGothic|9|1|0|". A key that is not in the file shows as "<absent>", which keeps it apart
// from an empty value.
std::string StoredFont(const std::string& iniPath)
{
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(iniPath));
    ini.Load();
    std::string joined;
    for (const auto key : {FONT_FACE, FONT_SIZE, FONT_BOLD, FONT_ITALIC})
        joined += platform::ToUtf8(ini.GetValue(FONT_INFO, key, u"<absent>")) + "|";
    return joined;
}

// Call this before Start(), so that the viewer finds the values when it starts. It writes no
// italic key, so the italic "0" in later expectations comes from the viewer's own save. The ASSERT
// needs a void function and leaves only this helper: the calling test runs on after a failed save.
void WriteFontSettings(const std::string& iniPath, const char* face, const char* size, const char* bold)
{
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(iniPath));
    ini.SetValue(FONT_INFO, FONT_FACE, platform::FromUtf8(face));
    ini.SetValue(FONT_INFO, FONT_SIZE, platform::FromUtf8(size));
    ini.SetValue(FONT_INFO, FONT_BOLD, platform::FromUtf8(bold));
    ini.SetValue(COMMON, DIC_COUNT, u"0");
    ASSERT_EQ(ini.Save(), 0);
}

// Driven steps receive a plain QDialog, while look-up by control id belongs to CDialog. The cast
// is unchecked, so d must really be a CDialog.
QComboBox* Combo(QDialog& d, int id)
{
    return static_cast<CDialog&>(d).Item<QComboBox>(id);
}

// Goes through QAbstractButton so that one helper serves push buttons and the bold check box
// alike; on the check box a click toggles the state. Qt ignores click() on a disabled button. When
// the button opens another dialog, the call returns only after that dialog has closed.
void Click(QDialog& d, int id)
{
    static_cast<CDialog&>(d).Item<QAbstractButton>(id)->click();
}

// Pictures are written only when SENDA_TEST_OUT names a folder; otherwise this does nothing and
// the tests check the same things.
void SaveShot(QWidget& widget, const char* name)
{
    if (const char* out = std::getenv("SENDA_TEST_OUT")) {
        std::filesystem::create_directories(out);
        EXPECT_TRUE(widget.grab().save(QString::fromUtf8(out) + "/" + name));
    }
}

// Stands in for the converter's window while a test prepares a dictionary. A message box counts as
// a failure, since the conversion is expected to succeed without one; the other calls are ignored.
class QuietUi : public ISendakiUi {
public:
    void MessageBox(const std::string& text) override { ADD_FAILURE() << text; }
    void DeleteAllLongWords() override {}
    int GetLongWordCount() override { return 0; }
    void InsertLongWord(int, const std::string&) override {}
    void ShowMembers(const SendakiFields&) override {}
};

using ViewFontTest = ViewerTest;

} // namespace

// Tahoma, the stored default, is not installed here: the view shows a face
// that is, one that holds Hangul.
TEST_F(ViewFontTest, FirstStartWithoutSettingsUsesTheDefaultNinePointsRegular)
{
    ASSERT_TRUE(Start());
    const QFont font = View()->font();
    EXPECT_EQ(font.family(), InstalledFace("Tahoma"));
    EXPECT_TRUE(QFontDatabase::families(QFontDatabase::Korean).contains(font.family())) << font.family().toStdString();
    // DisplayFontHeight gives a negative height for a real size, hence the minus sign before
    // comparing with Qt's positive pixel size. The view's own resolution goes in, so the test
    // holds on any screen setting.
    EXPECT_EQ(font.pixelSize(), -DisplayFontHeight(9, View()->logicalDpiY()));
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(std::filesystem::exists(m_iniPath)) << "applying the stored font writes nothing";
}

TEST_F(ViewFontTest, AStoredSizeOutOfRangeShowsNinePointsAndACancelStoresNine)
{
    WriteFontSettings(m_iniPath, "NanumGothic", "25", "2");
    ASSERT_TRUE(Start());
    EXPECT_EQ(View()->font().pixelSize(), -DisplayFontHeight(9, View()->logicalDpiY()));
    EXPECT_EQ(View()->font().weight(), QFont::Bold) << "any number but 0 is bold";
    QString selectedSize;
    // Queue the step before the command: the dialog runs inside Command(), and the step is carried
    // out while it is open. The value is copied out by reference and checked once the dialog is
    // gone.
    m_user.Drive([&](QDialog& d) {
        selectedSize = Combo(d, kSize)->currentText();
        d.reject();
    });
    Command(ID_FONT_SETTING);
    EXPECT_EQ(selectedSize, "9");
    // Cancelling still saves, and saves the values as they were understood: size 25 became 9, bold
    // "2" became 1, and the italic key that was not in the file became 0.
    EXPECT_EQ(StoredFont(m_iniPath), "NanumGothic|9|1|0|");
}

TEST_F(ViewFontTest, CancelAfterTickingBoldKeepsTheFontAndStoresWhatWasRead)
{
    WriteFontSettings(m_iniPath, "NanumGothic", "12", "0");
    ASSERT_TRUE(Start());
    const QFont before = View()->font();
    m_user.Drive([&](QDialog& d) {
        Click(d, kBold);
        // Shows that the tick really reached the dialog's state; without this, an unchanged font
        // after Cancel would prove nothing.
        EXPECT_EQ(static_cast<CFontSelectDlg&>(d).GetFontBold(), 1);
        Click(d, IDCANCEL);
    });
    Command(ID_FONT_SETTING);
    EXPECT_EQ(View()->font(), before);
    EXPECT_EQ(View()->font().weight(), QFont::Normal);
    EXPECT_EQ(StoredFont(m_iniPath), "NanumGothic|12|0|0|");
}

TEST_F(ViewFontTest, ACancelledDialogGivesAFileWithoutFontKeysTheDefaults)
{
    WriteSettings(m_iniPath, {{"사전", "/d", "a.sdx", "a.sdd"}});
    ASSERT_TRUE(Start());
    m_user.Drive([](QDialog& d) { d.reject(); });
    Command(ID_FONT_SETTING);
    // The stored name is the default Tahoma itself, not the installed face that the view shows in
    // its place.
    EXPECT_EQ(StoredFont(m_iniPath), "Tahoma|9|0|0|");
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(m_iniPath));
    ini.Load();
    EXPECT_EQ(ReadDicInfo(ini, 0).strName, u"사전") << "the dictionary list is kept";
}

TEST_F(ViewFontTest, StoredSizeZeroRequestsHeightZeroAndSelectsNoSize)
{
    WriteFontSettings(m_iniPath, "NanumGothic", "0", "0");
    // Static because Qt takes a plain function pointer as its handler, so the lambda cannot
    // capture a local. It therefore outlives one run of the test and has to be cleared first.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext&, const QString& message) {
            // The offscreen platform's own notes are not about the font.
            if (type != QtDebugMsg && message.contains("QFont"))
                warnings << message;
        });
    ASSERT_TRUE(Start());
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
    // Qt reports -1 when a font's size was not given in pixels. Passing 0 to setPixelSize would
    // draw a QFont warning, which the check above rules out.
    EXPECT_EQ(View()->font().pixelSize(), -1) << "height 0: the default size";
    EXPECT_GT(QFontInfo(View()->font()).pixelSize(), 0);
    // Starts at 0, a valid index, so the expected -1 can only come from the dialog.
    int sizeIndex = 0;
    m_user.Drive([&](QDialog& d) {
        sizeIndex = Combo(d, kSize)->currentIndex();
        d.reject();
    });
    Command(ID_FONT_SETTING);
    EXPECT_EQ(sizeIndex, -1);
    // Unlike 25, a stored 0 is kept as it is and not turned into 9.
    EXPECT_EQ(StoredFont(m_iniPath), "NanumGothic|0|0|0|");
}

// From no settings at all: a converted dictionary registered through the
// two dialogs, chosen in the menu, searched and read, then shown in a font
// chosen in the font dialog.
TEST_F(ViewFontTest, EndToEndRegisterReadAndChooseTheFont)
{
    const std::string text = Write("국어.txt", Cp949("사과\r\n능금나무의 열매. 빛깔이 붉고 맛이 새콤달콤하다.\r\n\r\n"
                                                     "바다\r\n지구 위에서 육지를 뺀 나머지 부분. 짠물이 괴어 있다.\r\n\r\n"
                                                     "하늘\r\n지평선 위로 보이는 높고 먼 공간.\r\n\r\n"));
    SendakiFields fields;
    QuietUi ui;
    // Selecting the text file fills the fields that the conversion then works from; the data path
    // in them is what the file dialog is given further down.
    SelectTextFile(fields, ui, text);
    ASSERT_EQ(OnConvertToDictionary(fields, ui), 0);
    ASSERT_FALSE(std::filesystem::exists(m_iniPath));

    ASSERT_TRUE(Start());
    ASSERT_EQ(DictionaryItems().size(), 1u);
    EXPECT_EQ(DictionaryItems()[0], std::make_pair(Q("사전없음"), -1));

    // The steps are used up in the order the dialogs open, and they nest: clicking Add in the
    // first step opens the second dialog, whose file button takes the chosen file. The lines after
    // that click therefore already see the new dictionary in the list.
    m_user
        .Drive([&](QDialog& d) {
            Click(d, IDC_DIC_ADD); // 추가
            auto* list = static_cast<CDialog&>(d).Item<QTreeWidget>(IDC_DIC_LIST);
            ASSERT_EQ(list->topLevelItemCount(), 1);
            EXPECT_EQ(list->topLevelItem(0)->text(0), Q("작은 국어사전"));
            list->setCurrentItem(list->topLevelItem(0));
            d.resize(340, 260);
            SaveShot(d, "dicmanage.png");
            Click(d, IDOK);
        })
        .Drive([&](QDialog& d) {
            auto& define = static_cast<CDicDefineDlg&>(d);
            Click(d, IDC_DIC_FILE_BUTTON); // 사전파일
            // Choosing the file has filled in a name, the base name of 국어.txt. The test replaces
            // it afterwards, so the list and the menu must show the typed name.
            EXPECT_EQ(define.Item<QLineEdit>(IDC_DIC_NAME)->text(), Q("국어"));
            define.Item<QLineEdit>(IDC_DIC_NAME)->setText(Q("작은 국어사전"));
            SaveShot(d, "dicdefine.png");
            Click(d, IDOK);
        })
        .ChooseFile(QString::fromStdString(fields.m_strDataPath));
    Command(ID_DIC_MANAGE);
    ASSERT_EQ(m_user.Shown().size(), 3u);
    ASSERT_EQ(DictionaryItems().size(), 1u);
    EXPECT_EQ(DictionaryItems()[0], std::make_pair(Q("작은 국어사전"), 0));

    // The menu entry opens the search dialog, so its step has to be waiting before the trigger.
    m_user.Drive(SearchAndPick(Q("바다")));
    DictionaryMenu()->actions()[0]->trigger();
    EXPECT_EQ(Caption(), Q("센달로-작은 국어사전"));
    EXPECT_EQ(Text(), Q("바다\n지구 위에서 육지를 뺀 나머지 부분. 짠물이 괴어 있다.\n\n"));

    m_user.Drive([&](QDialog& d) {
        Combo(d, kFace)->setCurrentIndex(Combo(d, kFace)->findText("NanumGothic"));
        Combo(d, kSize)->setCurrentIndex(Combo(d, kSize)->findText("14"));
        Click(d, kBold);
        SaveShot(d, "fontselect.png");
        Click(d, IDOK);
    });
    Command(ID_FONT_SETTING);
    const QFont font = View()->font();
    EXPECT_EQ(font.family(), "NanumGothic");
    EXPECT_EQ(font.pixelSize(), -DisplayFontHeight(14, View()->logicalDpiY()));
    EXPECT_EQ(font.weight(), QFont::Bold);
    // QFont only repeats the family that was asked for; QFontInfo names the one actually used, so
    // this fails if the face is not installed.
    EXPECT_EQ(QFontInfo(font).family(), "NanumGothic");
    EXPECT_EQ(StoredFont(m_iniPath), "NanumGothic|14|1|0|");
    EXPECT_EQ(Text(), Q("바다\n지구 위에서 육지를 뺀 나머지 부분. 짠물이 괴어 있다.\n\n")) << "the entry stays";
    SaveShot(*Frame(), "sendalo-font.png");

    // A cancelled management dialog changes nothing; a confirmed one closes
    // the dictionary and rebuilds the menu without a check mark.
    m_user.Drive([](QDialog& d) { d.reject(); });
    Command(ID_DIC_MANAGE);
    EXPECT_EQ(Caption(), Q("센달로-작은 국어사전"));
    EXPECT_EQ(CheckedItems(), QStringList{Q("작은 국어사전")});
    m_user.Drive([](QDialog& d) { Click(d, IDOK); });
    Command(ID_DIC_MANAGE);
    EXPECT_EQ(Caption(), Q("센달로"));
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_TRUE(CheckedItems().isEmpty());
    EXPECT_FALSE(View()->IsDicOpen());

    // The next start shows the stored font at once.
    theApp.ExitInstance();
    // Starts again in the same process after ExitInstance, so the font has to come back from the
    // settings file.
    ASSERT_TRUE(Start());
    EXPECT_EQ(View()->font().pixelSize(), -DisplayFontHeight(14, View()->logicalDpiY()));
    EXPECT_EQ(View()->font().weight(), QFont::Bold);
}

// The settings file's folder cannot be made (a file stands in its place):
// each save says so, and what the dialogs chose serves the running viewer,
// the registered dictionary in the menu and the font, until a save works.
TEST_F(ViewFontTest, ChangesWhoseSaveFailedServeTheViewerUntilASaveSucceeds)
{
    WriteDictionary(m_dir.Path(), "words", NumberedEntries(3));
    // A regular file named "block" makes the path "block/sendalo.ini" impossible to create. The
    // variable pointing there is set before Start().
    Write("block", "");
    const std::string iniPath = m_dir.File("block/sendalo.ini");
    ::setenv("SENDALO_INI", iniPath.c_str(), 1);
    ASSERT_TRUE(Start());

    m_user
        .Drive([&](QDialog& d) {
            Click(d, IDC_DIC_ADD); // 추가
            Click(d, IDOK);
        })
        .Drive([&](QDialog& d) {
            Click(d, IDC_DIC_FILE_BUTTON); // 사전파일
            static_cast<CDialog&>(d).Item<QLineEdit>(IDC_DIC_NAME)->setText(Q("단어"));
            Click(d, IDOK);
        })
        .ChooseFile(QString::fromStdString(m_dir.File("words.sdd")))
        .AnswerMessageBox();
    Command(ID_DIC_MANAGE);
    ASSERT_EQ(m_user.MessageTexts().size(), 1);
    EXPECT_TRUE(m_user.MessageTexts()[0].startsWith(Q("설정 파일을 저장하지 못했습니다 - ") +
                                                    QString::fromStdString(iniPath)));
    ASSERT_EQ(DictionaryItems().size(), 1u);
    EXPECT_EQ(DictionaryItems()[0], std::make_pair(Q("단어"), 0));
    QString word;
    m_user.Drive(LookAndCancel(&word));
    ChooseDictionary(0);
    EXPECT_EQ(Caption(), Q("센달로-단어"));
    EXPECT_TRUE(View()->IsDicOpen());

    m_user
        .Drive([&](QDialog& d) {
            Combo(d, kFace)->setCurrentIndex(Combo(d, kFace)->findText("NanumGothic"));
            Combo(d, kSize)->setCurrentIndex(Combo(d, kSize)->findText("14"));
            Click(d, IDOK);
        })
        .AnswerMessageBox();
    Command(ID_FONT_SETTING);
    QString size;
    m_user
        .Drive([&](QDialog& d) {
            size = Combo(d, kSize)->currentText();
            d.reject();
        })
        .AnswerMessageBox();
    Command(ID_FONT_SETTING);
    // The second font dialog opens with the 14 chosen before, although no save has worked yet.
    EXPECT_EQ(size, "14");
    // One message from the dictionary dialog and one from each font dialog, the cancelled one
    // included, since a cancel saves too.
    EXPECT_EQ(m_user.MessageTexts().size(), 3);
    EXPECT_FALSE(std::filesystem::exists(iniPath));

    // With the file out of the way the folder can be made. The cancel that follows changes nothing
    // itself, yet its save writes all that was held back: the font and the dictionary.
    std::filesystem::remove(m_dir.File("block"));
    m_user.Drive([](QDialog& d) { d.reject(); });
    Command(ID_FONT_SETTING);
    EXPECT_EQ(m_user.MessageTexts().size(), 3);
    EXPECT_EQ(StoredFont(iniPath), "NanumGothic|14|0|0|");
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(iniPath));
    ASSERT_EQ(ini.Load(), 0);
    EXPECT_EQ(ReadDicInfo(ini, 0).strName, u"단어");
}

// A FIFO in place of the settings file neither holds the start up (it is not
// read) nor a save (it is not written into): defaults, and a message.
TEST_F(ViewFontTest, AFifoAsTheSettingsFileIsNeitherReadNorWritten)
{
    // Opening a FIFO normally waits for the other end, and nobody opens it here, so a plain read
    // or write would hang.
    ASSERT_EQ(::mkfifo(m_iniPath.c_str(), 0600), 0);
    ::alarm(Scaled(30)); // a start or save that blocks ends the test here
    ASSERT_TRUE(Start());
    EXPECT_EQ(View()->font().family(), InstalledFace("Tahoma"));
    EXPECT_EQ(DictionaryItems(), (std::vector<std::pair<QString, int>>{{Q("사전없음"), -1}}));
    m_user.Drive([](QDialog& d) { d.reject(); }).AnswerMessageBox();
    Command(ID_FONT_SETTING);
    ::alarm(0);
    ASSERT_EQ(m_user.MessageTexts().size(), 1);
    EXPECT_TRUE(m_user.MessageTexts()[0].startsWith(Q("설정 파일을 읽을 수 없어 저장하지 않았습니다 - ") +
                                                    QString::fromStdString(m_iniPath)));
    // Still a FIFO afterwards, so the refused save did not replace it with a regular file either.
    EXPECT_TRUE(std::filesystem::is_fifo(m_iniPath));
}
