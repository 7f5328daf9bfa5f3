// The entry view: entries read by the reading rules, the history with back
// and forward, previous and next, the word search command.
#include <QClipboard>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <filesystem>
#include <random>

#include "platform/ui/inputpanel.h"
#include "tests/support/viewer_fixture.h"

namespace {

class EntryViewTest : public ViewerTest {
protected:
    // Registers the entries as dictionary 0 and opens it through the menu;
    // the search dialog that opens with it runs driver.
    void Open(const std::vector<std::string>& entries, platform::ui::ScriptedResponder::Driver driver = {})
    {
        WriteDictionary(m_dir.Path(), "dic", entries);
        WriteSettings(m_iniPath, {{"시험사전", m_dir.Path(), "dic.sdx", "dic.sdd"}});
        ASSERT_TRUE(Start());
        m_user.Drive(driver ? driver : LookAndCancel(nullptr));
        ChooseDictionary(0);
        ASSERT_TRUE(View()->IsDicOpen());
    }
    std::vector<std::uint32_t> History() const { return View()->GetHistory(); }
    QString Entry(int i) const { return ShownCp949(NumberedEntry(i)); }
};

} // namespace

TEST_F(EntryViewTest, HistoryOfSearchesWithBackForwardAndNext)
{
    Open(NumberedEntries(20), SearchAndPick("word005"));
    EXPECT_EQ(Text(), Entry(5));
    m_user.Drive(SearchAndPick("word008")).Drive(SearchAndPick("word012"));
    Command(ID_WORD_SEARCH);
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{5, 8, 12}));
    EXPECT_EQ(Text(), Entry(12));

    Command(ID_GO_BACK);
    EXPECT_EQ(Text(), Entry(8));
    Command(ID_GO_BACK);
    EXPECT_EQ(Text(), Entry(5));
    Command(ID_GO_BACK); // at the oldest: nothing
    EXPECT_EQ(Text(), Entry(5));
    EXPECT_EQ(View()->GetCurEntry(), 5);
    Command(ID_GO_FORWARD);
    EXPECT_EQ(Text(), Entry(8));

    Command(ID_NEXT_ENTRY);
    EXPECT_EQ(Text(), Entry(9));
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{5, 8, 12, 9}));
    EXPECT_EQ(View()->GetHistoryPos(), HISTORY_AT_NEWEST);
    Command(ID_GO_FORWARD); // at the newest: nothing
    EXPECT_EQ(Text(), Entry(9));
    Command(ID_GO_BACK);
    EXPECT_EQ(Text(), Entry(12));
    Command(ID_GO_FORWARD);
    Command(ID_GO_FORWARD); // stepped onto the newest, then nothing
    EXPECT_EQ(Text(), Entry(9));
}

TEST_F(EntryViewTest, SameEntryIsNotRecordedTwiceAndTheHistoryKeepsTheLast50)
{
    Open(NumberedEntries(60), SearchAndPick("word003"));
    m_user.Drive(SearchAndPick("word003"));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{3}));

    for (int i = 4; i <= 53; ++i) // 51 recorded entries in all
        View()->ShowEntry(i, true);
    ASSERT_EQ(History().size(), 50u);
    EXPECT_EQ(History().front(), 4u);
    EXPECT_EQ(History().back(), 53u);
    for (int i = 0; i < 60; ++i)
        Command(ID_GO_BACK);
    EXPECT_EQ(View()->GetCurEntry(), 4);
}

TEST_F(EntryViewTest, PreviousAndNextStopAtBothEnds)
{
    Open(NumberedEntries(3));
    Command(ID_PREV_ENTRY); // nothing shown yet: nothing happens
    Command(ID_NEXT_ENTRY);
    EXPECT_EQ(View()->GetCurEntry(), -1);
    EXPECT_TRUE(Text().isEmpty());

    m_user.Drive(SearchAndPick("word000"));
    Command(ID_WORD_SEARCH);
    Command(ID_PREV_ENTRY);
    EXPECT_EQ(Text(), Entry(0));
    Command(ID_NEXT_ENTRY);
    Command(ID_NEXT_ENTRY);
    Command(ID_NEXT_ENTRY);
    EXPECT_EQ(Text(), Entry(2));
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{0, 1, 2}));
}

TEST_F(EntryViewTest, ChoosingTheDictionaryAgainEmptiesTheHistory)
{
    Open(NumberedEntries(10), SearchAndPick("word004"));
    Command(ID_NEXT_ENTRY);
    m_user.Drive(LookAndCancel(nullptr));
    ChooseDictionary(0);
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(Text().isEmpty());
    Command(ID_GO_BACK);
    Command(ID_GO_FORWARD);
    Command(ID_NEXT_ENTRY);
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(View()->GetCurEntry(), -1);
}

TEST_F(EntryViewTest, SelectedTextTrimmedIsTheInitialWordAndTheKeyboardComesAndGoes)
{
    Open({"apple\r\n" + Cp949("사과는  사과  과일") + "\r\n\r\n", "pear\r\nx\r\n\r\n"},
         SearchAndPick("apple"));
    platform::ui::FakeInputPanel panel;
    const QString text = Text();
    const int start = text.indexOf(Q("  사과  "));
    ASSERT_GE(start, 0);
    QTextCursor cursor = View()->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(start + Q("  사과  ").size(), QTextCursor::KeepAnchor);
    View()->setTextCursor(cursor);

    QString word = QStringLiteral("unset");
    bool shownDuringTheRun = false;
    m_user.Drive([&](QDialog& dialog) {
        shownDuringTheRun = panel.IsVisible();
        LookAndCancel(&word)(dialog);
    });
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(word, Q("사과"));
    EXPECT_TRUE(shownDuringTheRun);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_EQ(panel.Shows(), 1);
    EXPECT_EQ(panel.Hides(), 1);

    cursor.clearSelection();
    View()->setTextCursor(cursor);
    m_user.Drive(LookAndCancel(&word));
    Command(ID_WORD_SEARCH);
    EXPECT_TRUE(word.isEmpty());
    EXPECT_EQ(Text(), text); // cancelled: the entry stays
}

TEST_F(EntryViewTest, LongLinesWrapAtTheWindowsWidth)
{
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += Cp949("바람이 분다 ");
    line += std::string(300, 'x'); // one word wider than the window
    Open({"wind\r\n" + line + "\r\n\r\n"}, SearchAndPick("wind"));
    QApplication::processEvents();
    const QTextBlock block = View()->document()->findBlockByNumber(1);
    ASSERT_TRUE(block.isValid());
    ASSERT_NE(block.layout(), nullptr);
    EXPECT_GT(block.layout()->lineCount(), 10);
    EXPECT_EQ(View()->horizontalScrollBar()->maximum(), 0);
    EXPECT_FALSE(View()->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(View()->isReadOnly());
}

TEST_F(EntryViewTest, NoSearchWithoutADictionary)
{
    ASSERT_TRUE(Start());
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(ModalRuns("CWordSearchDlg"), 0);
}

namespace {

// What a select-all and copy of the view puts on the clipboard.
QString CopiedAll(CSendaloView* view)
{
    QApplication::clipboard()->clear();
    view->selectAll();
    view->copy();
    const QString copied = QApplication::clipboard()->text();
    view->moveCursor(QTextCursor::Start);
    return copied;
}

} // namespace

// While no dictionary is open, the empty view says how to choose one; the
// hint is painted only, never part of the text, a copy or the history.
TEST_F(EntryViewTest, EmptyViewSaysHowToChooseADictionaryUntilOneIsOpen)
{
    const QString hint = Q("센달로 > 사전선택에서 사전을 고르세요.");
    WriteDictionary(m_dir.Path(), "dic", NumberedEntries(5));
    WriteSettings(m_iniPath, {{"시험사전", m_dir.Path(), "dic.sdx", "dic.sdd"},
                              {"없는사전", m_dir.Path(), "none.sdx", "none.sdd"}});
    ASSERT_TRUE(Start());
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(View()->placeholderText(), hint);
    EXPECT_TRUE(CopiedAll(View()).isEmpty());
    if (const char* out = std::getenv("SENDA_TEST_OUT")) {
        std::filesystem::create_directories(out);
        Frame()->grab().save(QString::fromUtf8(out) + "/sendalo-first-start.png");
    }

    m_user.Drive(SearchAndPick("word003"));
    ChooseDictionary(0);
    ASSERT_TRUE(View()->IsDicOpen());
    EXPECT_EQ(View()->placeholderText(), Q("단어찾기로 단어를 찾으세요."));
    EXPECT_EQ(Text(), Entry(3));
    EXPECT_EQ(CopiedAll(View()), Text());
    EXPECT_FALSE(CopiedAll(View()).contains(Q("사전선택")));
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{3}));

    // A dictionary that cannot be opened leaves none open: the hint is back.
    m_user.AnswerMessageBox();
    ChooseDictionary(1);
    EXPECT_FALSE(View()->IsDicOpen());
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(View()->placeholderText(), hint);
}

// Entries laid out byte by byte around the 1024-byte chunks.
TEST_F(EntryViewTest, EntryTextAcrossChunksAsTheReadingRulesSay)
{
    const std::string head = "head\r\n"; // 6 bytes
    const std::string next = "next\r\n" + Cp949("다음") + "\r\n\r\n";
    const std::string ga = Cp949("가");
    const std::string ext = Cp949("똠"); // an additional syllable: its trail is an ASCII letter
    ASSERT_EQ(ext.size(), 2u);
    ASSERT_LT(static_cast<unsigned char>(ext[1]), 0x80);

    struct Case {
        const char* what;
        std::string entry;    // entry 0, followed by `next`
        std::string expected; // what the view shows, in code page 949
        bool last = false;    // entry 0 is the last of the file
    };
    const std::string endMarkSplit = head + std::string(1016, 'a') + "\r\n\r\n"; // first LF is byte 1023
    const std::string oddHighBits = head + std::string(1017, 'a') + Cp949("가나다") + "\r\n\r\n"; // lead at 1023
    const std::string additional = head + ext + std::string(1014, 'b') + ga + Cp949("라마") + "\r\n\r\n";
    const std::string spaces = head + "one\r\n   \r\n \t \r\ntwo\r\n\r\n";
    const std::vector<Case> cases = {
        {"end mark split between chunks", endMarkSplit, endMarkSplit},
        {"odd high-bit count gives a byte back", oddHighBits, oddHighBits},
        {"additional syllable before a pair at the chunk's end", additional, additional},
        {"a line of blanks does not end the entry", spaces, spaces},
        {"a zero byte ends the text of its chunk", head + "abc" + std::string(1, '\0') + "def\r\n\r\n", head + "abc"},
        {"the last entry without an empty line runs to the end", head + Cp949("끝까지"), head + Cp949("끝까지"), true},
        {"a long entry of several chunks", head + std::string(3000, 'z') + "\r\n\r\n", head + std::string(3000, 'z') + "\r\n\r\n"},
    };
    ASSERT_EQ(endMarkSplit.find('\n', 1016), 1023u);
    ASSERT_EQ(oddHighBits.substr(1023, 2), ga);
    ASSERT_EQ(additional.substr(1022, 2), ga);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theApp.ExitInstance();
        m_user.Clear();
        std::vector<std::string> entries = {"aaa\r\nfirst\r\n\r\n", c.entry};
        if (!c.last)
            entries.push_back(next);
        Open(entries);
        View()->ShowEntry(1, true);
        EXPECT_EQ(Text(), ShownCp949(c.expected));
        EXPECT_EQ(View()->GetCurEntry(), 1);
        EXPECT_TRUE(m_user.MessageTexts().isEmpty());
    }
}

TEST_F(EntryViewTest, BytesThatAreNoTextShowAsReplacementCharacters)
{
    Open({"aaa\r\n" + Cp949("첫째") + "\r\n\r\n", "bbb\r\n\xFF\xFF\r\n\r\n"}, SearchAndPick("aaa"));
    Command(ID_NEXT_ENTRY);
    EXPECT_TRUE(m_user.MessageTexts().isEmpty());
    EXPECT_EQ(Text(), Shown(Q("bbb\r\n\uFFFD\uFFFD\r\n\r\n")));
    EXPECT_EQ(View()->GetCurEntry(), 1);
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{0, 1}));
}

// Damaged files never crash or hang the view: an entry that cannot be read
// shows empty; bytes that are no text show as U+FFFD.
TEST_F(EntryViewTest, DamagedFilesNeitherCrashNorHang)
{
    struct Case {
        const char* what;
        std::string data, index;
        bool fits; // no message that the files do not fit together
    };
    auto record = [](std::uint32_t offset) {
        std::uint8_t r[4];
        WriteIndexRecord(r, offset);
        return std::string(reinterpret_cast<char*>(r), 4);
    };
    std::mt19937 random(5);
    std::string noise(20000, '\0'), noiseIndex(2002, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    for (char& c : noiseIndex)
        c = static_cast<char>(random() % 4 == 0 ? random() : random() % 20000);
    std::string scrambledText = "aaa\r\nfirst\r\n\r\n";
    ScrambleBuffer(scrambledText.data(), scrambledText.size());
    const std::vector<Case> cases = {
        {"offset past the end of the data", scrambledText, record(0) + record(100000) + record(0xFFFFFFFF), false},
        {"empty data file", "", record(0) + record(5), false},
        {"index not a multiple of 4", scrambledText, record(0) + "\x01\x02", false},
        {"empty index", scrambledText, "", true},
        {"random bytes in both", noise, noiseIndex, false},
        {"random data, sound index", noise, record(0) + record(1000) + record(19999), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        theApp.ExitInstance();
        WriteBytes(m_dir.File("bad.sdd"), c.data);
        WriteBytes(m_dir.File("bad.sdx"), c.index);
        WriteSettings(m_iniPath, {{"망가진 사전", m_dir.Path(), "bad.sdx", "bad.sdd"}});
        platform::ui::ScriptedResponder user; // answers whatever comes
        ASSERT_TRUE(Start());
        user.Drive(LookAndCancel(nullptr));
        ChooseDictionary(0);
        ASSERT_TRUE(View()->IsDicOpen());
        const int count = static_cast<int>(c.index.size() / 4);
        for (int i = -1; i <= count; ++i) {
            View()->ShowEntry(i, true);
            if (i >= 0 && i < count) {
                EXPECT_EQ(View()->GetCurEntry(), i) << i;
            }
        }
        if (count == 0) {
            EXPECT_EQ(View()->GetCurEntry(), -1);
        }
        // Files that do not fit are said once, first, when the dictionary opens.
        QStringList texts = user.MessageTexts();
        if (!c.fits) {
            ASSERT_FALSE(texts.isEmpty());
            EXPECT_TRUE(texts.takeFirst().startsWith(Q("사전 파일이 서로 맞지 않습니다 - ")));
        }
        EXPECT_TRUE(texts.isEmpty()) << texts.join(u'|').toStdString();
        for (int i = 0; i < 60; ++i) {
            Command(ID_GO_BACK);
            Command(ID_NEXT_ENTRY);
        }
    }
    // The offset past the end showed an empty text, as did the empty data file.
    theApp.ExitInstance();
    WriteBytes(m_dir.File("bad.sdd"), scrambledText);
    WriteBytes(m_dir.File("bad.sdx"), record(0) + record(100000));
    ASSERT_TRUE(Start());
    m_user.AnswerMessageBox().Drive(LookAndCancel(nullptr));
    ChooseDictionary(0);
    View()->ShowEntry(0, true);
    EXPECT_FALSE(Text().isEmpty());
    View()->ShowEntry(1, true);
    EXPECT_TRUE(Text().isEmpty());
    EXPECT_EQ(View()->GetCurEntry(), 1);
}

TEST_F(EntryViewTest, AWordTooLongToWrapAtItsBoundariesWrapsAnywhere)
{
    // Laid out at word boundaries, a word of a million letters takes Qt
    // minutes; such a text wraps anywhere, and the next sound one as before.
    const std::string longWord = "long\r\n" + std::string(1 << 20, 'x') + "\r\n\r\n";
    const std::string edge = "edge\r\n" + std::string(1024, 'y') + " " + std::string(1024, 'y') + "\r\n\r\n";
    Open({NumberedEntry(0), longWord, edge});
    const struct {
        int entry;
        QTextOption::WrapMode mode;
    } cases[] = {
        {0, QTextOption::WrapAtWordBoundaryOrAnywhere},
        {1, QTextOption::WrapAnywhere},
        {2, QTextOption::WrapAtWordBoundaryOrAnywhere}, // words of exactly the limit
        {1, QTextOption::WrapAnywhere},
        {0, QTextOption::WrapAtWordBoundaryOrAnywhere},
    };
    for (const auto& c : cases) {
        View()->ShowEntry(c.entry, true);
        View()->grab(); // lays the text out, as showing it would
        EXPECT_EQ(View()->wordWrapMode(), c.mode) << c.entry;
        EXPECT_EQ(View()->GetCurEntry(), c.entry);
    }
    EXPECT_EQ(Text().size(), Entry(0).size());
}

// A UTF-8 dictionary in the view: its entries, a kept blank line shown as
// the empty line it stands for, and the search's accents option kept in the
// settings file from one search to the next.
TEST_F(EntryViewTest, AUtf8DictionaryAndTheAccentsOptionKeptInTheSettings)
{
    const std::string text = "sale\na selling\n\nsalé\nsalted\n\u3000\nof food\n\nÉclair\na pastry\n\n";
    WriteDictionary(m_dir, "fr", BuildDictionary(text, DictEncoding::Utf8));
    WriteSettings(m_iniPath, {{"프랑스어", m_dir.Path(), "fr.sdx", "fr.sdd"}});
    ASSERT_TRUE(Start());
    m_user.Drive(SearchAndPick("ÉCLAIR"));
    ChooseDictionary(0);
    ASSERT_TRUE(View()->IsDicOpen());
    EXPECT_EQ(Text(), Q("Éclair\na pastry\n\n"));

    // Off at first; turned on, it finds sale for salé, and stays on.
    const auto option = [](QDialog& dialog) {
        return static_cast<platform::ui::CDialog&>(dialog).Item<QAbstractButton>(CWordSearchDlg::IDC_IGNORE_ACCENTS);
    };
    bool wasChecked = true;
    m_user.Drive([&](QDialog& dialog) {
        wasChecked = option(dialog)->isChecked();
        option(dialog)->click();
        SearchAndPick("salé")(dialog);
    });
    Command(ID_WORD_SEARCH);
    EXPECT_FALSE(wasChecked);
    EXPECT_EQ(Text(), Q("sale\na selling\n\n"));
    const auto stored = [&] {
        CIniFile ini;
        ini.SetPath(platform::FromUtf8(m_iniPath));
        EXPECT_EQ(ini.Load(), 0);
        EXPECT_EQ(ReadMenuDictionaries(ini).size(), 1u); // the rest of the file as it was
        return ReadSearchIgnoresAccents(ini);
    };
    EXPECT_TRUE(stored());

    // Kept over a cancel too.
    m_user.Drive([&](QDialog& dialog) {
        wasChecked = option(dialog)->isChecked();
        option(dialog)->click();
        dialog.reject();
    });
    Command(ID_WORD_SEARCH);
    EXPECT_TRUE(wasChecked);
    EXPECT_FALSE(stored());
    // Off, salé is salé again.
    m_user.Drive(SearchAndPick("salé"));
    Command(ID_WORD_SEARCH);
    EXPECT_EQ(Text(), Q("salé\nsalted\n\nof food\n\n"));
}
