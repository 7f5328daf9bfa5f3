// What the viewer says and opens before the user has chosen anything: the
// empty view's hint in each state, the first dictionary added opened at
// once, registrations made while it runs, and a dictionary named at start.
#include <QLineEdit>
#include <QPushButton>

#include "viewer/dialogs/dicdefinedlg.h"
#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/register.h"
#include "tests/support/viewer_fixture.h"

namespace {

const char* const ADD_ONE = "사전이 없습니다. 센달로 > 사전관리 > 추가로 사전을 등록하세요. "
                            "사전은 sendaki로 텍스트에서 만듭니다.";
const char* const CHOOSE_ONE = "센달로 > 사전선택에서 사전을 고르세요.";
const char* const SEARCH = "단어찾기로 단어를 찾으세요.";

class FirstStartTest : public ViewerTest {
protected:
    QString Hint() const { return View()->placeholderText(); }
    // The dictionary menu as the user opens it.
    void ShowMenu() { emit DictionaryMenu()->aboutToShow(); }
};

} // namespace

TEST_F(FirstStartTest, TheEmptyViewSaysTheNextStepInEachState)
{
    WriteDictionary(m_dir.Path(), "dic", NumberedEntries(5));
    ASSERT_TRUE(Start());
    EXPECT_EQ(Hint(), Q(ADD_ONE));

    // Registered from the command line while the viewer runs: the menu has
    // it as soon as it is opened, and the hint changes with it.
    std::string report;
    ASSERT_EQ(RegisterDictionary("시험사전", m_dir.File("dic.sdd"), platform::FromUtf8(m_iniPath), report),
              RegisterOutcome::Registered)
        << report;
    // Coming back to the window is enough for the hint.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(View(), &activate);
    EXPECT_EQ(Hint(), Q(CHOOSE_ONE));
    ShowMenu();
    EXPECT_EQ(DictionaryItems(), (std::vector<std::pair<QString, int>>{{Q("시험사전"), 0}}));

    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(0);
    ASSERT_TRUE(View()->IsDicOpen());
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(Hint(), Q(SEARCH));

    // Another registered before it: the open one keeps its check mark at
    // its new place in the menu.
    WriteSettings(m_iniPath, {{"가사전", m_dir.Path(), "dic.sdx", "dic.sdd"},
                              {"시험사전", m_dir.Path(), "dic.sdx", "dic.sdd"}});
    ShowMenu();
    EXPECT_EQ(CheckedItems(), QStringList{Q("시험사전")});
    EXPECT_EQ(View()->GetCheckedDic(), 1);
    // ... and none once it is unregistered, though it stays open.
    WriteSettings(m_iniPath, {{"가사전", m_dir.Path(), "dic.sdx", "dic.sdd"}});
    ShowMenu();
    EXPECT_TRUE(CheckedItems().isEmpty());
    EXPECT_EQ(View()->GetCheckedDic(), -1);
    EXPECT_TRUE(View()->IsDicOpen());
}

TEST_F(FirstStartTest, TheFirstDictionaryAddedIsOpened)
{
    WriteDictionary(m_dir.Path(), "dic", NumberedEntries(5));
    ASSERT_TRUE(Start());
    const QString dataFile = QString::fromStdString(m_dir.File("dic.sdd"));
    m_user
        .Drive([](QDialog& d) {
            auto& dlg = static_cast<platform::ui::CDialog&>(d);
            dlg.Item<QPushButton>(IDC_DIC_ADD)->click();
            dlg.Item<QPushButton>(platform::ui::IDOK)->click();
        })
        .Drive([](QDialog& d) {
            auto& define = static_cast<platform::ui::CDialog&>(d);
            define.Item<QLineEdit>(IDC_DIC_NAME)->setText(Q("새사전"));
            define.Item<QPushButton>(IDC_DIC_FILE_BUTTON)->click();
            define.Item<QPushButton>(platform::ui::IDOK)->click();
        })
        .ChooseFile(dataFile);
    Command(ID_DIC_MANAGE);
    ASSERT_TRUE(View()->IsDicOpen());
    EXPECT_EQ(Caption(), Q("센달로-새사전"));
    EXPECT_EQ(CheckedItems(), QStringList{Q("새사전")});
    EXPECT_EQ(Hint(), Q(SEARCH));

    // With dictionaries there already, the management dialog still closes
    // the one open and the user chooses.
    m_user.Drive([](QDialog& d) {
        auto& dlg = static_cast<platform::ui::CDialog&>(d);
        dlg.Item<QPushButton>(IDC_DIC_ADD)->click();
        dlg.Item<QPushButton>(platform::ui::IDOK)->click();
    });
    m_user
        .Drive([](QDialog& d) {
            auto& define = static_cast<platform::ui::CDialog&>(d);
            define.Item<QLineEdit>(IDC_DIC_NAME)->setText(Q("둘째"));
            define.Item<QPushButton>(IDC_DIC_FILE_BUTTON)->click();
            define.Item<QPushButton>(platform::ui::IDOK)->click();
        })
        .ChooseFile(dataFile);
    Command(ID_DIC_MANAGE);
    EXPECT_FALSE(View()->IsDicOpen());
    EXPECT_EQ(Hint(), Q(CHOOSE_ONE));
}

TEST_F(FirstStartTest, ADictionaryNamedAtStartOpensOnTheEntryOfTheWord)
{
    WriteDictionary(m_dir.Path(), "dic", NumberedEntries(20));
    WriteSettings(m_iniPath, {{"A", m_dir.Path(), "dic.sdx", "dic.sdd"}, {"시험사전", m_dir.Path(), "dic.sdx", "dic.sdd"}});
    struct Case {
        const char* word;
        int entry; // -1: none shown
    } const cases[] = {{"word007", 7}, {"WORD007", 7}, {"word0075", 8}, {"w", 0}, {"zebra", -1}, {"", -1}};
    for (const Case& c : cases) {
        QStringList arguments{"--open", Q("시험사전")};
        if (*c.word)
            arguments << Q(c.word);
        ASSERT_TRUE(Start(arguments)) << c.word;
        EXPECT_EQ(Caption(), Q("센달로-시험사전")) << c.word;
        EXPECT_EQ(CheckedItems(), QStringList{Q("시험사전")}) << c.word;
        EXPECT_EQ(View()->GetCurEntry(), c.entry) << c.word;
        if (c.entry >= 0) {
            EXPECT_EQ(Text(), ShownCp949(NumberedEntry(c.entry))) << c.word;
        }
        EXPECT_EQ(ModalRuns("CWordSearchDlg"), 0) << "no search dialog over the entry";
        theApp.ExitInstance();
    }

    // A name that is not registered says so; the window opens all the same.
    m_user.AnswerMessageBox();
    ASSERT_TRUE(Start({"--open", Q("없는사전"), "word001"}));
    EXPECT_EQ(m_user.MessageTexts(), QStringList{Q("등록된 사전이 아닙니다 - 없는사전")});
    EXPECT_FALSE(View()->IsDicOpen());
    EXPECT_EQ(Hint(), Q(CHOOSE_ONE));
}
