// From a text to reading its entries: the converter makes the dictionary,
// the command line registers it, the viewer opens, searches and steps.
#include <filesystem>

#include "viewer/register.h"
#include "converter/sendakiform.h"
#include "tests/support/viewer_fixture.h"

namespace {

// Lets the converter run without a window: messages are kept, the list of long words is always
// empty, and the other calls do nothing.
class QuietUi : public ISendakiUi {
public:
    void MessageBox(const std::string& text) override { messages.push_back(text); }
    void DeleteAllLongWords() override {}
    int GetLongWordCount() override { return 0; }
    void InsertLongWord(int, const std::string&) override {}
    void ShowMembers(const SendakiFields&) override {}
    std::vector<std::string> messages;
};

// Six entries, each a headword line, a line of text and a blank line. They are not in index order:
// 하늘 stands after 漢字 here but before it in the index.
const char SAMPLE[] =
    "사과\r\n능금나무의 열매. 빛깔이 붉고 맛이 새콤달콤하다.\r\n\r\n"
    "바다\r\n지구 위에서 육지를 뺀 나머지 부분. 짠물이 괴어 있다.\r\n\r\n"
    "apple\r\n사과를 뜻하는 영어 낱말.\r\n\r\n"
    "나무\r\n줄기나 가지가 목질로 된 여러해살이 식물.\r\n\r\n"
    "漢字\r\n중국에서 만들어 쓰는 글자.\r\n\r\n"
    "하늘\r\n지평선 위로 보이는 높고 먼 공간.\r\n\r\n";

} // namespace

using EndToEndTest = ViewerTest;

TEST_F(EndToEndTest, ConvertRegisterOpenSearchReadAndStep)
{
    const std::string text = Write("국어.txt", Cp949(SAMPLE));
    SendakiFields fields;
    QuietUi ui;
    SelectTextFile(fields, ui, text);
    ASSERT_EQ(OnConvertToDictionary(fields, ui), 0);
    // The data file takes the text file's name and folder: 국어.txt gives 국어.sdd.
    ASSERT_EQ(fields.m_strDataPath, m_dir.File("국어.sdd"));

    std::string report;
    // Registered before Start, so the menu holds the dictionary without having to be opened first.
    ASSERT_EQ(RegisterDictionary("작은 국어사전", fields.m_strDataPath, platform::FromUtf8(m_iniPath), report),
              RegisterOutcome::Registered)
        << report;

    ASSERT_TRUE(Start());
    ASSERT_EQ(DictionaryItems().size(), 1u);
    EXPECT_EQ(DictionaryItems()[0].first, Q("작은 국어사전"));

    QStringList seen;
    // The driver has to be queued first, because choosing the dictionary runs the search dialog
    // inside trigger().
    m_user.Drive(SearchAndPick(Q("바다"), &seen));
    DictionaryMenu()->actions()[0]->trigger();
    EXPECT_EQ(Caption(), Q("센달로-작은 국어사전"));
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_EQ(seen[0], Q("바다"));
    // The view has \n where the file had \r\n, and the blank line that ends the entry is part of
    // the text.
    const QString sea = Q("바다\n지구 위에서 육지를 뺀 나머지 부분. 짠물이 괴어 있다.\n\n");
    EXPECT_EQ(Text(), sea);

    m_user.Drive(SearchAndPick(Q("漢字")));
    Command(ID_WORD_SEARCH);
    const QString hanja = Q("漢字\n중국에서 만들어 쓰는 글자.\n\n");
    EXPECT_EQ(Text(), hanja);

    // Two entries have been read, 바다 and then 漢字, so back and forward move between these two.
    Command(ID_GO_BACK);
    EXPECT_EQ(Text(), sea);
    Command(ID_GO_FORWARD);
    EXPECT_EQ(Text(), hanja);

    // The index order: 漢字 comes after the Hangul syllables, so next is nothing.
    Command(ID_NEXT_ENTRY);
    EXPECT_EQ(Text(), hanja);
    // Stepping follows the index and not the reading history: 하늘 was never searched for, yet it
    // comes up as the neighbour of 漢字.
    Command(ID_PREV_ENTRY);
    EXPECT_EQ(Text(), Q("하늘\n지평선 위로 보이는 높고 먼 공간.\n\n"));

    // Saves a picture of the main window when an output folder is set; nothing is checked here.
    if (const char* out = std::getenv("SENDA_TEST_OUT")) {
        std::filesystem::create_directories(out);
        m_user.Drive(SearchAndPick(Q("사과")));
        Command(ID_WORD_SEARCH);
        Frame()->grab().save(QString::fromUtf8(out) + "/sendalo-main.png");
    }
}

TEST_F(EndToEndTest, RegisteringTwiceUpdatesTheRecordAndAMissingIndexIsRefused)
{
    WriteDictionary(m_dir.Path(), "a", NumberedEntries(2));
    WriteDictionary(m_dir.Path(), "b", NumberedEntries(2));
    std::string report;
    const std::u16string ini = platform::FromUtf8(m_iniPath);
    ASSERT_EQ(RegisterDictionary("첫째", m_dir.File("a.sdd"), ini, report), RegisterOutcome::Registered) << report;
    ASSERT_EQ(RegisterDictionary("둘째", m_dir.File("b.sdd"), ini, report), RegisterOutcome::Registered) << report;
    // The same name with other files changes record 0 in place: the count stays 2, and 첫째 now
    // leads to b.sdd and b.sdx.
    ASSERT_EQ(RegisterDictionary("첫째", m_dir.File("b.sdd"), ini, report), RegisterOutcome::Registered) << report;

    CIniFile store;
    store.SetPath(ini);
    store.Load();
    EXPECT_EQ(ReadDicCount(store), 2);
    const DicInfo first = ReadDicInfo(store, 0);
    EXPECT_EQ(first.strName, u"첫째");
    // The stored folder has its symbolic links resolved, so the expected path is made canonical
    // too; otherwise a temporary folder reached through a link would not match.
    EXPECT_EQ(first.strPath, platform::FromUtf8(std::filesystem::canonical(m_dir.Path()).string()));
    EXPECT_EQ(first.strDataFile, u"b.sdd");
    EXPECT_EQ(first.strIndexFile, u"b.sdx");
    EXPECT_EQ(ReadDicInfo(store, 1).strName, u"둘째");

    // The data file a.sdd is still there, so the refusal comes from the index alone, and the
    // report names a.sdx although a.sdd was passed.
    std::filesystem::remove(m_dir.File("a.sdx"));
    EXPECT_EQ(RegisterDictionary("셋째", m_dir.File("a.sdd"), ini, report), RegisterOutcome::FileMissing);
    EXPECT_NE(report.find("a.sdx: No such file or directory"), std::string::npos) << report;
    EXPECT_EQ(RegisterDictionary("넷째", m_dir.File("none.sdd"), ini, report), RegisterOutcome::FileMissing);
    EXPECT_EQ(report, "Cannot open - " + m_dir.File("none.sdd") + ": No such file or directory");
    // Giving a file to another user takes root, so other users skip this part. lchown changes the
    // owner of the link itself and leaves b.sdd alone.
    if (::geteuid() == 0) {
        // Another user's link is not followed to register what it leads to.
        const std::string gift = m_dir.File("gift.sdd");
        ASSERT_EQ(::symlink(m_dir.File("b.sdd").c_str(), gift.c_str()), 0);
        ASSERT_EQ(::lchown(gift.c_str(), 65534, 65534), 0);
        EXPECT_EQ(RegisterDictionary("선물", gift, ini, report), RegisterOutcome::FileMissing);
        EXPECT_EQ(report, "Cannot open - " + gift + ": a symbolic link owned by another user");
    }
    // Both files exist here, so it is the empty name that gives NotKept.
    EXPECT_EQ(RegisterDictionary("", m_dir.File("b.sdd"), ini, report), RegisterOutcome::NotKept);
}
