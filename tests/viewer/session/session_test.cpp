// The open dictionary, the entry shown and the history, without a window.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/dictformat.h"
#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "viewer/session.h"
#include "tests/support/tempdir.h"

namespace {

// The number starts at 100 so that the headwords have three digits for the up to 60 entries used
// here and sort in the order of i. The body goes through Cp949, as the file holds that encoding,
// while the ASCII headword needs no conversion. A blank line ends the entry.
std::string Entry(int i)
{
    return "word" + std::to_string(100 + i) + "\r\n" + Cp949("설명 " + std::to_string(i)) + "\r\n\r\n";
}

// GoogleTest builds a new fixture for each test, so each one starts with nothing open and its own
// folder. m_session is declared last and therefore destroyed first, while m_dir is still alive.
class SessionTest : public ::testing::Test {
protected:
    // A dictionary of count entries, opened.
    void Open(int count)
    {
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i)
            entries.push_back(Entry(i));
        WriteDictionary(m_dir.Path(), "dic", entries);
        // ASSERT_EQ returns from Open on failure, which is why Open must stay void.
        ASSERT_EQ(m_session.Open(m_dir.File("dic.sdd"), m_dir.File("dic.sdx")),
                  DictionarySession::OpenOutcome::Opened);
    }
    // Shows entry i as the view does: read, then record.
    bool Show(std::int32_t i, bool addToHistory = true)
    {
        std::u16string text;
        bool cut = false;
        // Shown must not follow a failed read: the current entry and the history then stay as they
        // were.
        if (m_session.ReadEntry(i, text, cut) != DictionarySession::ReadOutcome::Read)
            return false;
        // Makes i the current entry. With addToHistory false, as after StepBack or StepForward,
        // the history list is not extended.
        m_session.Shown(i, addToHistory);
        return true;
    }
    std::vector<std::uint32_t> History() const { return m_session.GetHistory(); }

    TempDir m_dir;
    DictionarySession m_session;
};

} // namespace

TEST_F(SessionTest, OpensDataThenIndexAndOnlyRegularFiles)
{
    using Outcome = DictionarySession::OpenOutcome;
    WriteDictionary(m_dir.Path(), "dic", {Entry(0), Entry(1), Entry(2)});
    EXPECT_EQ(m_session.Open(m_dir.File("none.sdd"), m_dir.File("dic.sdx")), Outcome::DataNotOpened);
    EXPECT_FALSE(m_session.IsOpen());

    EXPECT_EQ(m_session.Open(m_dir.File("dic.sdd"), m_dir.File("none.sdx")), Outcome::IndexNotOpened);
    EXPECT_FALSE(m_session.IsOpen());
    EXPECT_FALSE(m_session.DataFile().IsOpen()); // closed again

    // Opening a FIFO for reading normally waits for a writer, so the session has to refuse it
    // instead of hanging.
    ASSERT_EQ(::mkfifo(m_dir.File("pipe.sdx").c_str(), 0600), 0);
    EXPECT_EQ(m_session.Open(m_dir.File("dic.sdd"), m_dir.File("pipe.sdx")), Outcome::IndexNotOpened);
    EXPECT_EQ(m_session.IndexFile().GetErrorText(), "not a regular file");

    // The same object opens after three failures, so a failed Open may leave nothing behind that
    // blocks the next.
    EXPECT_EQ(m_session.Open(m_dir.File("dic.sdd"), m_dir.File("dic.sdx")), Outcome::Opened);
    EXPECT_TRUE(m_session.IsOpen());
    EXPECT_EQ(m_session.GetEntryCount(), 3);
    EXPECT_TRUE(m_session.CheckFit().Fits());
}

TEST_F(SessionTest, ReadsEntriesInsideTheIndexOnly)
{
    using Outcome = DictionarySession::ReadOutcome;
    std::u16string text;
    // Starts as true so that the EXPECT_FALSE below cannot pass on the initial value.
    bool cut = true;
    EXPECT_EQ(m_session.ReadEntry(0, text, cut), Outcome::NoSuchEntry); // nothing open

    Open(3);
    EXPECT_EQ(m_session.ReadEntry(2, text, cut), Outcome::Read);
    EXPECT_EQ(text, u"word102\r\n설명 2\r\n\r\n");
    EXPECT_FALSE(cut);
    // Three entries make 0 to 2 the valid range. -1 and 3 lie just outside it, and a refused read
    // must leave the caller's text alone.
    text = u"kept";
    EXPECT_EQ(m_session.ReadEntry(-1, text, cut), Outcome::NoSuchEntry);
    EXPECT_EQ(m_session.ReadEntry(3, text, cut), Outcome::NoSuchEntry);
    EXPECT_EQ(text, u"kept");
}

// Bytes that are no code page 949 text show as U+FFFD, one per byte given
// up, and never shift or swallow the characters after them, also where a
// stray byte upsets the reading rules' count of high bytes at a chunk's end.
TEST_F(SessionTest, BytesThatAreNoTextShowAsReplacementCharacters)
{
    const std::string ga = "\xB0\xA1"; // 가
    const std::string head = "word\r\n", end = "\r\n\r\n";
    // x up to the given position of the text.
    auto xTo = [&](std::size_t at) { return std::string(at - head.size(), 'x'); };
    auto wideXTo = [&](std::size_t at) { return std::u16string(at - head.size(), u'x'); };
    const std::u16string fffd(1, u'\xFFFD');
    const struct {
        const char* what;
        std::string body;
        std::u16string shown;
    } cases[] = {
        {"two bytes that begin nothing", "\xFF\xFF" + end, fffd + fffd + u"\r\n\r\n"},
        {"a lead byte before ASCII", "\xCA" "abc" + end, fffd + u"abc\r\n\r\n"},
        {"a lead byte before a line end", "\xB0\r\n" + ga + end, fffd + u"\r\n가\r\n\r\n"},
        {"a lead byte before a byte it refuses", "\xCA\x80" + ga + end, fffd + fffd + u"가\r\n\r\n"},
        // With the stray byte the first chunk's count is even: it ends in the
        // lead of 가, whose trail begins the next chunk.
        {"a stray byte, then a character across the first chunk's end",
         "\xFF" + xTo(ENTRY_CHUNK - 1).substr(1) + ga + "y" + end,
         fffd + wideXTo(ENTRY_CHUNK - 1).substr(1) + u"가y\r\n\r\n"},
        // Odd although 가 ends the chunk whole: its trail goes to the next.
        {"a stray byte, then a character that ends the first chunk",
         "\xFF" + xTo(ENTRY_CHUNK - 2).substr(1) + ga + "y" + end,
         fffd + wideXTo(ENTRY_CHUNK - 2).substr(1) + u"가y\r\n\r\n"},
        {"a lead byte that ends the first chunk, then ASCII", xTo(ENTRY_CHUNK - 1) + "\xCA" "y" + end,
         wideXTo(ENTRY_CHUNK - 1) + fffd + u"y\r\n\r\n"},
        {"a lead byte that ends the data file", "z\xB0", u"z" + fffd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteDictionary(m_dir.Path(), "bad", {head + c.body});
        ASSERT_EQ(m_session.Open(m_dir.File("bad.sdd"), m_dir.File("bad.sdx")),
                  DictionarySession::OpenOutcome::Opened);
        std::u16string shown;
        bool cut = true;
        ASSERT_EQ(m_session.ReadEntry(0, shown, cut), DictionarySession::ReadOutcome::Read);
        EXPECT_EQ(shown, u"word\r\n" + c.shown);
        EXPECT_FALSE(cut);
    }
}

TEST_F(SessionTest, HistoryWithBackForwardAndNext)
{
    Open(20);
    EXPECT_EQ(m_session.PrevEntry(), -1); // nothing shown
    EXPECT_EQ(m_session.NextEntry(), -1);
    for (int i : {5, 8, 12})
        ASSERT_TRUE(Show(i));
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{5, 8, 12}));

    // StepBack only moves the position and returns the entry there; Show with false then makes it
    // current. With {5, 8, 12} the position goes from the newest to 1 (entry 8), then 0 (entry 5),
    // and the third step returns -1 and leaves it at 0.
    EXPECT_EQ(m_session.StepBack(), 8);
    Show(8, false);
    EXPECT_EQ(m_session.StepBack(), 5);
    Show(5, false);
    EXPECT_EQ(m_session.StepBack(), -1); // at the oldest
    EXPECT_EQ(m_session.GetHistoryPos(), 0);
    EXPECT_EQ(m_session.StepForward(), 8);
    Show(8, false);

    // A new entry goes after the newest, also while stepping.
    EXPECT_EQ(m_session.NextEntry(), 9);
    Show(9);
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{5, 8, 12, 9}));
    // Recording an entry sets the position to the marker HISTORY_AT_NEWEST, not to the index 3 of
    // the new element.
    EXPECT_EQ(m_session.GetHistoryPos(), HISTORY_AT_NEWEST);
    EXPECT_EQ(m_session.StepForward(), -1); // at the newest
    EXPECT_EQ(m_session.StepBack(), 12);
    Show(12, false);
    EXPECT_EQ(m_session.StepForward(), 9); // onto the last position...
    Show(9, false);
    EXPECT_EQ(m_session.StepForward(), -1); // ...which is like the newest
    // PrevEntry goes by the index, not the history: the entry before 9 is 8, although 12 was shown
    // before it.
    EXPECT_EQ(m_session.PrevEntry(), 8);

    // A step is not taken back when the entry then cannot be shown.
    EXPECT_EQ(m_session.StepBack(), 12);
    // The position already points at 12 while 9 is still the current entry, because Shown was not
    // called after the step.
    EXPECT_EQ(m_session.GetHistoryPos(), 2);
    EXPECT_EQ(m_session.GetCurEntry(), 9);
}

TEST_F(SessionTest, SameEntryOnceAndTheLastFiftyKept)
{
    Open(60);
    EXPECT_EQ(m_session.StepForward(), -1); // empty
    Show(3);
    Show(3);
    EXPECT_EQ(History(), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(m_session.StepBack(), -1); // a single entry
    Show(3, false);
    for (int i = 4; i <= 53; ++i) // 51 recorded in all
        Show(i);
    // An assertion, because front and back below need a list that is not empty.
    ASSERT_EQ(History().size(), static_cast<std::size_t>(MAX_HISTORY));
    EXPECT_EQ(History().front(), 4u);
    EXPECT_EQ(History().back(), 53u);
    EXPECT_FALSE(Show(60)); // past the last: nothing recorded
    EXPECT_EQ(m_session.GetCurEntry(), 53);
}

TEST_F(SessionTest, ClosingForgetsTheEntryAndTheHistory)
{
    Open(5);
    Show(1);
    Show(2);
    // Leaves the position at 0, so that the check after Close proves it is reset.
    EXPECT_EQ(m_session.StepBack(), 1);
    m_session.Close();
    EXPECT_FALSE(m_session.IsOpen());
    EXPECT_FALSE(m_session.DataFile().IsOpen());
    EXPECT_FALSE(m_session.IndexFile().IsOpen());
    EXPECT_EQ(m_session.GetCurEntry(), -1);
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(m_session.GetHistoryPos(), HISTORY_AT_NEWEST);
    EXPECT_EQ(m_session.StepBack(), -1);
    EXPECT_EQ(m_session.GetEntryCount(), 0);
}

namespace {

// UTF-8 text, as a dictionary of either encoding holds it.
TestDictionary BuildIn(DictEncoding encoding, const std::string& utf8)
{
    return encoding == DictEncoding::Utf8 ? BuildDictionary(utf8, encoding) : BuildDictionary(Cp949(utf8));
}

} // namespace

TEST(SessionEncodings, BothReadTheSame)
{
    // Odd ASCII bytes put multibyte characters across every 1024-byte chunk.
    std::string body;
    for (int i = 0; i < 300; ++i)
        body += "x가나다라";
    const std::string text = "나무\ntree\n\u3000\nwood\r\n\u3000\r\nend\n\n"
                             "긴말\n" + body + "\n\n"
                             "Apple\n사과\n\n";
    for (const DictEncoding encoding : {DictEncoding::Cp949, DictEncoding::Utf8}) {
        SCOPED_TRACE(encoding == DictEncoding::Utf8 ? "UTF-8" : "code page 949");
        TempDir dir;
        const DictionaryFiles files = WriteDictionary(dir, "both", BuildIn(encoding, text));
        DictionarySession session;
        ASSERT_EQ(session.Open(files.dataPath, files.indexPath), DictionarySession::OpenOutcome::Opened);
        EXPECT_EQ(session.Encoding(), encoding);
        EXPECT_TRUE(session.CheckFit().Fits());
        ASSERT_EQ(session.GetEntryCount(), 3);
        const struct {
            const char16_t* word;
            std::int64_t first;
            std::u16string text;
        } cases[] = {
            {u"APPLE", 0, u"Apple\n사과\n\n"},
            {u"긴말", 1, u"긴말\n" + platform::FromUtf8(body) + u"\n\n"},
            // The kept blank lines show empty; the entry goes on after them.
            {u"나무", 2, u"나무\ntree\n\nwood\r\n\r\nend\n\n"},
            {u"힣", 3, {}},
        };
        for (const auto& c : cases) {
            const std::int64_t first = session.FindFirstAtOrAfter(c.word);
            EXPECT_EQ(first, c.first) << platform::ToUtf8(c.word);
            std::u16string shown;
            bool cut = true;
            if (!c.text.empty()) {
                ASSERT_EQ(session.ReadEntry(static_cast<std::int32_t>(first), shown, cut),
                          DictionarySession::ReadOutcome::Read);
                EXPECT_EQ(shown, c.text) << platform::ToUtf8(c.word);
                EXPECT_FALSE(cut);
            }
        }
    }
}

TEST(SessionEncodings, Utf8WordsMatchWhateverTheirCaseAndNormalization)
{
    TempDir dir;
    const DictionaryFiles files = WriteDictionary(
        dir, "fr", BuildDictionary("sale\na sale\n\nsalé\nsalted\n\nÉclair\npastry\n\n", DictEncoding::Utf8));
    DictionarySession session;
    ASSERT_EQ(session.Open(files.dataPath, files.indexPath), DictionarySession::OpenOutcome::Opened);
    // In index order: Éclair, sale, salé.
    EXPECT_EQ(session.FindFirstAtOrAfter(u"éclair"), 0);
    EXPECT_EQ(session.FindFirstAtOrAfter(u"E\u0301CLAIR"), 0);
    EXPECT_EQ(session.FindFirstAtOrAfter(u"SALE"), 1);
    EXPECT_EQ(session.FindFirstAtOrAfter(u"sale\u0301"), 2);
    std::u16string text;
    bool cut = false;
    ASSERT_EQ(session.ReadEntry(2, text, cut), DictionarySession::ReadOutcome::Read);
    EXPECT_EQ(text, u"salé\nsalted\n\n");
}

TEST(SessionEncodings, ARecordInsideTheUtf8MarkDoesNotFit)
{
    for (const DictEncoding encoding : {DictEncoding::Cp949, DictEncoding::Utf8}) {
        TempDir dir;
        TestDictionary dict = BuildIn(encoding, "apple\nfruit\n\n");
        dict.index += IndexRecord(2);
        const DictionaryFiles files = WriteDictionary(dir, "d", dict);
        DictionarySession session;
        ASSERT_EQ(session.Open(files.dataPath, files.indexPath), DictionarySession::OpenOutcome::Opened);
        const IndexFit fit = session.CheckFit();
        // In a code page 949 data file offset 2 is a place like any other.
        EXPECT_EQ(fit.Fits(), encoding == DictEncoding::Cp949);
        if (encoding == DictEncoding::Utf8) {
            EXPECT_EQ(fit.firstPastEnd, 1);
            EXPECT_EQ(fit.firstPastEndOffset, 2u);
        }
    }
}
