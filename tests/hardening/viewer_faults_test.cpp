// The viewer when its files change under it: a dictionary removed or cut
// short while it is open, and a settings file that cannot be saved. The
// view shows what it can and never crashes or hangs; a lost save is said.
#include <QAbstractButton>
#include <QPushButton>
#include <QTreeWidget>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kDicList = 1006, kDicDelete = 1007; // management dialog
constexpr int kFontFace = 1014, kFontBold = 1017; // font dialog

class ViewerFaultTest : public ViewerTest {
protected:
    void Open(int entries)
    {
        WriteDictionary(m_dir.Path(), "dic", NumberedEntries(entries));
        WriteSettings(m_iniPath, {{"시험사전", m_dir.Path(), "dic.sdx", "dic.sdd"},
                                  {"둘째사전", m_dir.Path(), "dic.sdx", "dic.sdd"}});
        ASSERT_TRUE(Start());
        m_user.Drive(SearchAndPick("word003"));
        Command(ID_DIC_FIRST);
        ASSERT_TRUE(View()->IsDicOpen());
        ASSERT_EQ(Text(), Entry(3));
    }
    QString Entry(int i) const { return ShownCp949(NumberedEntry(i)); }

    // Every way of moving through the dictionary, many times over; a user
    // who answers every message with OK.
    void WalkAround(int count)
    {
        platform::ui::ScriptedResponder anyone;
        for (int i = -2; i < count + 2; ++i)
            View()->ShowEntry(i, true);
        for (int i = 0; i < 70; ++i) {
            Command(i % 3 ? ID_GO_BACK : ID_NEXT_ENTRY);
            Command(i % 2 ? ID_PREV_ENTRY : ID_GO_FORWARD);
        }
        for (const QString& text : anyone.MessageTexts())
            EXPECT_TRUE(text == Q("설명 변환중 오류발생") || text == Q("단어 변환중 오류발생")) << text.toStdString();
    }
};

// Lowers the soft file size limit of this process for its lifetime, with the
// signal ignored, so that every write past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limited{bytes, m_old.rlim_max};
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

TEST_F(ViewerFaultTest, RemovedFilesStillShowEveryEntry)
{
    // The open files keep their bytes; nothing is lost until they are closed.
    Open(60);
    fs::remove(m_dir.File("dic.sdd"));
    fs::remove(m_dir.File("dic.sdx"));
    for (int i = 0; i < 60; ++i) {
        View()->ShowEntry(i, true);
        EXPECT_EQ(Text(), Entry(i)) << i;
    }
    m_user.Drive(SearchAndPick("word042"));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(Text(), Entry(42));
    WalkAround(60);
}

TEST_F(ViewerFaultTest, DataFileCutShortShowsTheEntriesBeforeTheCut)
{
    Open(60);
    const std::string entry40 = NumberedEntry(40);
    std::size_t cut = 0;
    for (int i = 0; i < 40; ++i)
        cut += NumberedEntry(i).size();
    cut += 6; // inside the headword "word040", before any Hangul byte
    fs::resize_file(m_dir.File("dic.sdd"), cut);

    {
        platform::ui::ScriptedResponder anyone;
        for (int i = 0; i < 40; ++i) {
            View()->ShowEntry(i, true);
            EXPECT_EQ(Text(), Entry(i)) << i;
        }
        View()->ShowEntry(40, true);
        EXPECT_EQ(Text(), ShownCp949(entry40.substr(0, 6)));
        for (int i = 41; i < 60; ++i) {
            View()->ShowEntry(i, true);
            EXPECT_EQ(Text(), QString()) << i; // past the end: nothing to show
        }
        EXPECT_TRUE(anyone.MessageTexts().isEmpty());
    }
    // The search still lists and finds what is left.
    QStringList rows;
    m_user.Drive(SearchAndPick("word020", &rows));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(Text(), Entry(20));
    EXPECT_FALSE(rows.isEmpty());
    WalkAround(60);
}

TEST_F(ViewerFaultTest, IndexCutShortWhileOpen)
{
    for (const std::uintmax_t size : {std::uintmax_t(0), std::uintmax_t(1), std::uintmax_t(4 * 10 + 2)}) {
        SCOPED_TRACE(size);
        theApp.ExitInstance();
        Open(60);
        View()->ShowEntry(30, true);
        fs::resize_file(m_dir.File("dic.sdx"), size);
        const std::int64_t count = static_cast<std::int64_t>(size / 4);
        WalkAround(60);
        EXPECT_LT(View()->GetCurEntry(), 31);
        // Entries the index still has show as before.
        for (int i = 0; i < count; ++i) {
            View()->ShowEntry(i, true);
            EXPECT_EQ(Text(), Entry(i)) << i;
        }
        m_user.Drive(LookAndCancel(nullptr));
        Command(ID_WORD_SEARCH);
    }
}

TEST_F(ViewerFaultTest, IndexCutShortWhileTheSearchDialogIsOpen)
{
    Open(200);
    QStringList rows;
    m_user.Drive([&](QDialog& dialog) {
        fs::resize_file(m_dir.File("dic.sdx"), 4 * 10 + 3);
        SearchAndPick("word005", &rows)(dialog);
    });
    Command(ID_WORD_SEARCH);
    // The dialog found the word in what was left and lists only that.
    EXPECT_EQ(Text(), Entry(5));
    EXPECT_EQ(rows, (QStringList{"word005", "word006", "word007", "word008", "word009"}));
}

TEST_F(ViewerFaultTest, DictionaryListThatCannotBeSavedIsSaidAndTheFileKept)
{
    Open(5);
    const std::string before = ReadFileBytes(m_iniPath);
    m_user.Drive([](QDialog& dialog) {
        auto& dlg = static_cast<platform::ui::CDialog&>(dialog);
        auto* list = dlg.Item<QTreeWidget>(kDicList);
        list->setCurrentItem(list->topLevelItem(0));
        dlg.Item<QPushButton>(kDicDelete)->click(); // asks first
        dlg.Item<QPushButton>(platform::ui::IDOK)->click();
    });
    m_user.AnswerMessageBox(platform::ui::IDYES).AnswerMessageBox();
    {
        FileSizeLimit full(0);
        Command(ID_DIC_MANAGE);
    }
    EXPECT_EQ(ReadFileBytes(m_iniPath), before);
    const QStringList messages = m_user.MessageTexts();
    ASSERT_EQ(messages.size(), 2) << "a save that failed is not said";
    EXPECT_TRUE(messages[1].contains(QString::fromStdString(m_iniPath))) << messages[1].toStdString();
}

TEST_F(ViewerFaultTest, FontThatCannotBeSavedIsSaidAndTheFileKept)
{
    Open(5);
    const std::string before = ReadFileBytes(m_iniPath);
    m_user.Drive([](QDialog& dialog) {
        auto& dlg = static_cast<platform::ui::CDialog&>(dialog);
        auto* face = dlg.Item<QComboBox>(kFontFace);
        face->setCurrentIndex(face->count() - 1);
        dlg.Item<QAbstractButton>(kFontBold)->click();
        dlg.Item<QAbstractButton>(platform::ui::IDOK)->click();
    });
    m_user.AnswerMessageBox();
    {
        FileSizeLimit full(0);
        Command(ID_FONT_SETTING);
    }
    EXPECT_EQ(ReadFileBytes(m_iniPath), before);
    const QStringList messages = m_user.MessageTexts();
    ASSERT_EQ(messages.size(), 1) << "a save that failed is not said";
    EXPECT_TRUE(messages[0].contains(QString::fromStdString(m_iniPath))) << messages[0].toStdString();
}
