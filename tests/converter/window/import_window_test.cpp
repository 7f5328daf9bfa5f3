// The converter window with a dictionary of another format chosen: the file
// dialog's choice imports it with the conversion button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "common/reader.h"
#include "converter/window/mainfrm.h"
#include "converter/window/resource.h"
#include "converter/window/sendaki.h"
#include "converter/window/sendakiview.h"
#include "platform/file.h"
#include "platform/ui/ids.h"
#include "tests/converter/fake_ui.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/importsources.h"
#include "tests/support/scripted_responder.h"
#include "tests/support/tempdir.h"

using namespace platform::ui;

namespace {

// Takes dictionaries of other formats through the window as a user would: choose the source, look
// at the paths proposed, convert, then read the headwords back from the files written. The file
// choice and the answers are queued in a scripted responder before the clicks that use them. Its
// record of messages runs through a whole test, so the successful imports are checked together at
// the end. A second test takes away a file the source depends on and expects one message and no
// output.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class SendakiImportWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.InitInstance());
        view = app.GetView();
        QApplication::setActiveWindow(app.GetMainFrame());
    }
    QString Text(int id) const { return view->Item<QLineEdit>(id)->text(); }
    void Click(int id) const { view->Item<QPushButton>(id)->click(); }

    // The responder and the folder are declared before the application and so outlive it; the view
    // belongs to the application.
    ScriptedResponder user;
    TempDir dir;
    CSendakiApp app;
    CSendakiView* view = nullptr;
};

TEST_F(SendakiImportWindow, ChoosingADictionaryOfAnotherFormatImportsIt)
{
    // Deliberately out of order, so that the order read back comes from the index and not from the
    // source. By code point 'a' is U+0061, 漢 U+6F22 and 나 U+B098.
    const std::vector<SourceEntry> entries = {{"나무", "tree"}, {"apple", "a fruit"}, {"漢字", "한자"}};
    // UTF-8 unless asked: in code point order, Hanja before Hangul.
    const std::vector<std::string> sorted = {"apple", "漢字", "나무"};
    // The titles differ, so each import writes its own pair of files beside its source, and the
    // list stays there to be converted again below.
    const struct {
        const char* title;
        std::string source;
    } cases[] = {
        {"index", WriteIndexDictionary(dir.Path(), "index", entries, Packing::Chunked)},
        {"ifo", WriteIfoDictionary(dir.Path(), "ifo", entries)},
        {"list", dir.Write("list.tsv", TabListOf(entries))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        user.ChooseFile(QString::fromStdString(c.source));
        Click(IDC_BUTTON_SELECT_TEXT);
        // Both paths are filled in by the choice alone, before anything is converted: the source's
        // name with the extension replaced.
        const std::string data = dir.File(std::string(c.title) + ".sdd"), index = dir.File(std::string(c.title) + ".sdx");
        EXPECT_EQ(Text(IDC_EDIT_DATA_PATH).toStdString(), data);
        EXPECT_EQ(Text(IDC_EDIT_INDEX_PATH).toStdString(), index);
        user.AnswerMessageBox(IDOK);
        Click(IDC_BUTTON_CONVERT);
        EXPECT_EQ(Text(IDC_EDIT_STATUS), U("파일변환을 마쳤습니다."));
        EXPECT_EQ(HeadwordsInIndexOrder(data, index), sorted);
        // Comparing only the start works because scrambling the mark alone gives the same bytes as
        // scrambling it at the head of the whole file.
        EXPECT_TRUE(ReadFileBytes(data).starts_with(Scrambled(std::string(UTF8_MARK))));
    }
    // Code page 949 when the box is cleared, in its order.
    user.ChooseFile(QString::fromStdString(dir.File("list.tsv")));
    Click(IDC_BUTTON_SELECT_TEXT);
    // Cleared after the choice, which would check it again for a list.
    view->Item<QCheckBox>(IDC_CHECK_STORE_UTF8)->setChecked(false);
    user.AnswerMessageBox(IDOK);
    Click(IDC_BUTTON_CONVERT);
    // Hangul now comes before Hanja, the reverse of the order by code point, and the headwords are
    // code page 949 bytes.
    EXPECT_EQ(HeadwordsInIndexOrder(dir.File("list.sdd"), dir.File("list.sdx")),
              (std::vector<std::string>{"apple", Cp949("나무"), Cp949("漢字")}));
    // Each import tells what it came to, and nothing else.
    QStringList told;
    // The list stands here twice because it was converted twice. The second time its dictionary
    // files already existed, and no message about that is expected.
    for (const std::string& source : {cases[0].source, cases[1].source, cases[2].source, cases[2].source})
        told << QString::fromStdString("항목 3개, 건너뜀 0개 - " + source + "\n3 entries, 0 skipped - " + source);
    EXPECT_EQ(user.MessageTexts(), told) << user.MessageTexts().join(" | ").toStdString();
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join(" | ").toStdString();

    const QString folder = qEnvironmentVariable("SENDA_TEST_OUT", QStringLiteral(SENDA_TEST_OUT_DEFAULT));
    QDir().mkpath(folder);
    EXPECT_TRUE(app.GetMainFrame()->grab().save(folder + QStringLiteral("/sendaki-imported.png")));
}

TEST_F(SendakiImportWindow, AFailedImportSaysWhyAndMakesNothing)
{
    const std::string source = WriteIfoDictionary(dir.Path(), "a", {{"나무", "tree"}});
    // The chosen file itself remains, so the choice succeeds and the import fails for want of its
    // companion.
    std::filesystem::remove(dir.File("a.idx"));
    user.ChooseFile(QString::fromStdString(source)).AnswerMessageBox();
    Click(IDC_BUTTON_SELECT_TEXT);
    Click(IDC_BUTTON_CONVERT);
    EXPECT_EQ(user.MessageTexts(),
              QStringList{QString::fromStdString("Cannot import - " + source + ": missing companion file " + dir.File("a.idx"))});
    // The status still shows the invitation to start, not the line that ends a conversion.
    EXPECT_EQ(Text(IDC_EDIT_STATUS), U("파일변환 버튼을 누르면 파일변환을 시작합니다."));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.sdd")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("a.sdx")));
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join(" | ").toStdString();
}

} // namespace
