// The dictionary-selection submenu and the opening of a dictionary.
#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "tests/support/viewer_fixture.h"

namespace {

class DictionaryMenuTest : public ViewerTest {
protected:
    // Dictionaries "A", "B", "C" as files a, b, c in the test folder.
    void SetUp() override
    {
        ViewerTest::SetUp();
        // The text under apple is the dictionary's own letter, so the entry shown tells which
        // files were read; banana is the same in all three.
        for (const char* title : {"a", "b", "c"})
            WriteDictionary(m_dir.Path(), title,
                            {std::string("apple\r\n") + title + "\r\n\r\n", "banana\r\nyellow\r\n\r\n"});
    }
    // Describes a complete record without writing it. Tests blank or replace the index or data
    // name to get a broken one.
    DicRecord Record(const char* name, const char* title) const
    {
        return {name, m_dir.Path(), std::string(title) + ".sdx", std::string(title) + ".sdd"};
    }
};

using Items = std::vector<std::pair<QString, int>>;

} // namespace

TEST_F(DictionaryMenuTest, NoSettingsFileOrCountZeroGivesTheNoDictionaryItem)
{
    for (bool withFile : {false, true}) {
        if (withFile)
            WriteSettings(m_iniPath, {Record("A", "a")}, 0);
        ASSERT_TRUE(Start());
        EXPECT_EQ(DictionaryItems(), (Items{{Q("사전없음"), -1}}));
        Command(ID_DIC_NONE); // no handler: nothing at all
        EXPECT_FALSE(View()->IsDicOpen());
        EXPECT_EQ(Caption(), Q("센달로"));
        EXPECT_TRUE(m_user.Shown().empty());
        theApp.ExitInstance();
    }
}

TEST_F(DictionaryMenuTest, IncompleteRecordLeavesAGapInTheCommands)
{
    DicRecord incomplete = Record("B", "b");
    incomplete.index.clear();
    WriteSettings(m_iniPath, {Record("A", "a"), incomplete, Record("C", "c")});
    ASSERT_TRUE(Start());
    EXPECT_EQ(DictionaryItems(), (Items{{"A", 0}, {"C", 2}}));

    QString word = QStringLiteral("unset");
    QStringList rows;
    m_user.Drive(LookAndCancel(&word, &rows));
    DictionaryMenu()->actions()[1]->trigger();
    EXPECT_EQ(Caption(), Q("센달로-C"));
    EXPECT_EQ(CheckedItems(), QStringList{"C"});
    EXPECT_EQ(ModalRuns("CWordSearchDlg"), 1);
    EXPECT_TRUE(word.isEmpty());
    EXPECT_EQ(rows.value(0), "apple");

    // The entry comes from c's files.
    m_user.Drive(SearchAndPick("apple"));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(Text(), Q("apple\nc\n\n"));
}

TEST_F(DictionaryMenuTest, NegativeCountGivesAnEmptyMenu)
{
    WriteSettings(m_iniPath, {Record("A", "a")}, -2);
    ASSERT_TRUE(Start());
    // A negative count differs from 0: it does not even give the no-dictionary item.
    EXPECT_TRUE(DictionaryItems().empty());
    EXPECT_TRUE(m_user.Shown().empty());
}

TEST_F(DictionaryMenuTest, HugeCountStopsAtTheCommandRange)
{
    WriteSettings(m_iniPath, {Record("A", "a")}, 2000000000);
    ASSERT_TRUE(Start());
    EXPECT_EQ(DictionaryItems(), (Items{{"A", 0}}));
}

TEST_F(DictionaryMenuTest, GoodDictionaryIsCheckedAndOpensTheSearchEmpty)
{
    WriteSettings(m_iniPath, {Record("A", "a"), Record("국어사전", "b")});
    ASSERT_TRUE(Start());
    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(0);
    EXPECT_EQ(CheckedItems(), QStringList{"A"});

    QString word = QStringLiteral("unset");
    QStringList rows;
    m_user.Drive(LookAndCancel(&word, &rows));
    ChooseDictionary(1);
    EXPECT_EQ(CheckedItems(), QStringList{Q("국어사전")});
    EXPECT_EQ(Caption(), Q("센달로-국어사전"));
    EXPECT_EQ(View()->GetCheckedDic(), 1);
    EXPECT_TRUE(word.isEmpty());
    EXPECT_EQ(rows, (QStringList{"apple", "banana"}));
    EXPECT_TRUE(m_user.MessageTexts().isEmpty());
}

TEST_F(DictionaryMenuTest, MissingFileGivesOneMessageAndClosesThePreviousDictionary)
{
    DicRecord noIndex = Record("B", "b"), noData = Record("C", "c");
    noIndex.index = "없는.sdx";
    noData.data = "없는.sdd";
    WriteSettings(m_iniPath, {Record("A", "a"), noIndex, noData});
    ASSERT_TRUE(Start());

    for (auto [number, missing] : {std::pair{1, m_dir.File("없는.sdx")},
                                std::pair{2, m_dir.File("없는.sdd")}}) {
        SCOPED_TRACE(missing);
        m_user.Clear();
        m_user.Drive(SearchAndPick("banana"));
        ChooseDictionary(0);
        ASSERT_TRUE(View()->IsDicOpen());
        ASSERT_FALSE(Text().isEmpty());

        m_user.Clear();
        m_user.AnswerMessageBox();
        ChooseDictionary(number);
        EXPECT_EQ(m_user.MessageTexts(),
                  QStringList{Q("Cannot open - ") + QString::fromStdString(missing) + Q(": No such file or directory")});
        EXPECT_EQ(m_user.Shown().size(), 1u); // no search dialog
        EXPECT_TRUE(CheckedItems().isEmpty());
        EXPECT_EQ(Caption(), Q("센달로"));
        EXPECT_FALSE(View()->IsDicOpen());
        EXPECT_TRUE(Text().isEmpty());
        Command(ID_GO_BACK);
        Command(ID_WORD_SEARCH);
        EXPECT_EQ(m_user.Shown().size(), 1u);
    }
}

TEST_F(DictionaryMenuTest, FilesThatDoNotFitAreSaidOnceAndTheDictionaryStillOpens)
{
    // Dictionary a holds apple (offset 0) and banana (offset 12), 30 bytes.
    const std::string index = ReadFileBytes(m_dir.File("a.sdx"));
    std::string pastEnd = index;
    pastEnd[4] = '\x1e'; // banana now points at offset 30, the data file's end
    const struct {
        const char* name;
        std::string index;
        std::uint64_t dataLength; // the data file cut to this, if less than 30
        QStringList lines;        // the message after its first line
        QStringList rows;         // what the search lists
    } cases[] = {
        {"partial record", index + "\x01\x02", 30, {Q("색인 파일의 크기(10바이트)가 4의 배수가 아닙니다.")},
         {"apple", "banana"}},
        {"record at the end",
         pastEnd,
         30,
         {Q("항목 1개가 자료 파일의 끝(30바이트) 너머를 가리킵니다 - %1").arg(QString::fromStdString(m_dir.File("f.sdd"))),
          Q("첫째는 1번 항목(위치 30)입니다.")},
         {"apple", ""}},
        {"data cut short",
         index + "\x01",
         10,
         {Q("색인 파일의 크기(9바이트)가 4의 배수가 아닙니다."),
          Q("항목 1개가 자료 파일의 끝(10바이트) 너머를 가리킵니다 - %1").arg(QString::fromStdString(m_dir.File("f.sdd"))),
          Q("첫째는 1번 항목(위치 12)입니다.")},
         {"apple", ""}},
    };
    WriteSettings(m_iniPath, {Record("F", "f")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.ExitInstance();
        m_user.Clear();
        const std::string data = ReadFileBytes(m_dir.File("a.sdd"));
        WriteBytes(m_dir.File("f.sdd"), data.substr(0, c.dataLength));
        WriteBytes(m_dir.File("f.sdx"), c.index);
        ASSERT_TRUE(Start());
        QStringList rows;
        m_user.AnswerMessageBox().Drive(LookAndCancel(nullptr, &rows));
        ChooseDictionary(0);
        const QStringList expected =
            QStringList{Q("사전 파일이 서로 맞지 않습니다 - ") + QString::fromStdString(m_dir.File("f.sdx"))} + c.lines;
        EXPECT_EQ(m_user.MessageTexts(), QStringList{expected.join('\n')});
        // Open all the same: checked, captioned, searched, and what can be shown is.
        EXPECT_TRUE(View()->IsDicOpen());
        EXPECT_EQ(Caption(), Q("센달로-F"));
        EXPECT_EQ(rows, c.rows);
        View()->ShowEntry(0, true);
        EXPECT_TRUE(Text().startsWith("apple"));
        View()->ShowEntry(1, true);
        EXPECT_EQ(m_user.MessageTexts().size(), 1) << "said more than once";
    }
}

TEST_F(DictionaryMenuTest, RebuildingTheMenuReplacesItsItems)
{
    WriteSettings(m_iniPath, {Record("A", "a")});
    ASSERT_TRUE(Start());
    WriteSettings(m_iniPath, {Record("B", "b"), Record("C", "c")});
    View()->BuildDictionaryMenu();
    EXPECT_EQ(DictionaryItems(), (Items{{"B", 0}, {"C", 1}}));
    WriteSettings(m_iniPath, {}, 0);
    View()->BuildDictionaryMenu();
    EXPECT_EQ(DictionaryItems(), (Items{{Q("사전없음"), -1}}));
}

// The registry is kept with the menu and read again only when the settings
// file changed: replaced (as every save replaces it), changed in place (its
// size or time) or removed. Until then opening the menu or coming back to
// the window keeps the very same items.
TEST_F(DictionaryMenuTest, TheMenuIsReadAgainOnlyWhenTheSettingsFileChanged)
{
    WriteSettings(m_iniPath, {Record("A", "a"), Record("C", "c")});
    ASSERT_TRUE(Start());
    const auto show = [&] { emit DictionaryMenu()->aboutToShow(); };
    show();
    const QList<QAction*> before = DictionaryMenu()->actions();
    show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(View(), &activate);
    EXPECT_EQ(DictionaryMenu()->actions(), before);

    WriteSettings(m_iniPath, {Record("A", "a"), Record("B", "b"), Record("C", "c")});
    show();
    EXPECT_EQ(DictionaryItems(), (Items{{"A", 0}, {"B", 1}, {"C", 2}}));

    // By hand, in place: one letter of a name, the size and the file the same.
    std::string bytes = ReadFileBytes(m_iniPath);
    const std::string wide("=\0C", 3); // the file is UTF-16 little-endian
    const std::size_t at = bytes.find(wide);
    ASSERT_NE(at, std::string::npos);
    bytes[at + 2] = 'D';
    struct stat old {};
    ASSERT_EQ(::stat(m_iniPath.c_str(), &old), 0);
    {
        std::fstream file(m_iniPath, std::ios::in | std::ios::out | std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Later than the read, as an edit by hand is (a clock tick may be coarser
    // than the test's pace).
    const timespec times[2] = {{0, UTIME_OMIT}, {old.st_mtim.tv_sec + 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, m_iniPath.c_str(), times, 0), 0);
    struct stat now {};
    ASSERT_EQ(::stat(m_iniPath.c_str(), &now), 0);
    ASSERT_EQ(now.st_ino, old.st_ino);
    ASSERT_EQ(now.st_size, old.st_size);
    show();
    EXPECT_EQ(DictionaryItems(), (Items{{"A", 0}, {"B", 1}, {"D", 2}}));

    std::filesystem::remove(m_iniPath);
    show();
    EXPECT_EQ(DictionaryItems(), (Items{{Q("사전없음"), -1}}));
}
