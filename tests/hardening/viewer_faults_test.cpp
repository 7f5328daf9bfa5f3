// The viewer when its files change under it: a dictionary removed or cut
// short while it is open, and a settings file that cannot be saved. The
// view shows what it can and never crashes or hangs; a lost save is said.
#include <QAbstractButton>
#include <QPushButton>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <new>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "viewer/dialogs/dicmanagedlg.h"
#include "viewer/dialogs/fontselectdlg.h"
#include "common/reader.h"
#include "viewer/sendalodoc.h"
#include "tests/support/viewer_fixture.h"
#include "tests/support/timescale.h"

// Lack of memory on demand: while armed, an allocation larger than the bound
// fails as it would with the memory used up. Everything else goes to malloc.
namespace {
std::atomic<std::size_t> g_failAbove{0};
}

void* operator new(std::size_t size)
{
    const std::size_t bound = g_failAbove.load(std::memory_order_relaxed);
    if (bound != 0 && size > bound)
        throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
// The deletes of the news above (arrays and aligned ones keep the library's
// pairs, which a sanitizer checks against each other).
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

namespace {

namespace fs = std::filesystem;

constexpr int kDicList = IDC_DIC_LIST, kDicDelete = IDC_DIC_DELETE; // management dialog
constexpr int kFontFace = IDC_FONT_FACE, kFontBold = IDC_FONT_BOLD; // font dialog

class ViewerFaultTest : public ViewerTest {
protected:
    void Open(int entries)
    {
        WriteDictionary(m_dir.Path(), "dic", NumberedEntries(entries));
        WriteSettings(m_iniPath, {{"시험사전", m_dir.Path(), "dic.sdx", "dic.sdd"},
                                  {"둘째사전", m_dir.Path(), "dic.sdx", "dic.sdd"}});
        ASSERT_TRUE(Start());
        m_user.Drive(SearchAndPick("word003"));
        ChooseDictionary(0);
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
        EXPECT_TRUE(anyone.MessageTexts().isEmpty()) << anyone.MessageTexts().join(u'|').toStdString();
    }
};

class AllocationsFailAbove {
public:
    explicit AllocationsFailAbove(std::size_t bytes) { g_failAbove = bytes; }
    ~AllocationsFailAbove() { g_failAbove = 0; }
};

// Ends the test program when the main thread does not get past a call in
// time: a call that hangs on the user-interface thread cannot be stopped.
class Watchdog {
public:
    explicit Watchdog(int unscaledSeconds)
        : m_thread([this, seconds = Scaled(unscaledSeconds)] {
              std::unique_lock lock(m_mutex);
              if (!m_done_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
                  std::fprintf(stderr, "hung: did not return within %d s\n", seconds);
                  std::fflush(nullptr);
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_done_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done_cv;
    bool m_done = false;
    std::thread m_thread;
};

// A file of the given size, sparse, of zero bytes but for the bytes written
// at their places: gigabytes that cost no disk.
std::string SparseFile(const std::string& path, std::uint64_t size,
                       const std::vector<std::pair<std::uint64_t, std::string>>& bytes = {})
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    for (const auto& [at, text] : bytes)
        EXPECT_EQ(::pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)), static_cast<ssize_t>(text.size()));
    ::close(fd);
    return path;
}

// A responder that notes the view's text when a message box comes up.
class TextAtMessages : public platform::ui::ScriptedResponder {
public:
    explicit TextAtMessages(const CSendaloView* view) : m_view(view) {}
    int ShowMessageBox(const platform::ui::MessageBoxRequest& request) override
    {
        textLengths.push_back(m_view ? m_view->toPlainText().size() : -1);
        return ScriptedResponder::ShowMessageBox(request);
    }
    std::vector<qsizetype> textLengths;

private:
    const CSendaloView* m_view;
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

TEST_F(ViewerFaultTest, OnlyRegularFilesOpenAsDictionary)
{
    // A pipe would hold the viewer for ever, a device never end: each is
    // refused at once with the reason.
    WriteDictionary(m_dir.Path(), "dic", NumberedEntries(5));
    ASSERT_EQ(::mkfifo(m_dir.File("pipe.sdd").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(m_dir.File("pipe.sdx").c_str(), 0600), 0);
    const struct {
        const char* name;
        DicRecord record;
        std::string refused;
    } cases[] = {
        {"data a pipe", {"관", m_dir.Path(), "dic.sdx", "pipe.sdd"}, m_dir.File("pipe.sdd")},
        {"index a pipe", {"관", m_dir.Path(), "pipe.sdx", "dic.sdd"}, m_dir.File("pipe.sdx")},
        {"data a device", {"관", "/dev", "dic.sdx", "zero"}, "/dev/zero"},
        {"index a device", {"관", m_dir.Path(), "zero.sdx", "dic.sdd"}, m_dir.File("zero.sdx")},
    };
    ASSERT_EQ(::symlink("/dev/zero", m_dir.File("zero.sdx").c_str()), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        theApp.ExitInstance();
        WriteSettings(m_iniPath, {c.record});
        platform::ui::ScriptedResponder user;
        ASSERT_TRUE(Start());
        user.AnswerMessageBox();
        {
            Watchdog watchdog(10);
            ChooseDictionary(0);
        }
        EXPECT_EQ(user.MessageTexts(),
                  QStringList{Q("Cannot open - %1: not a regular file").arg(QString::fromStdString(c.refused))});
        EXPECT_EQ(user.Shown().size(), 1u); // no search dialog
        EXPECT_FALSE(View()->IsDicOpen());
        EXPECT_EQ(Caption(), Q("센달로"));
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
}

TEST_F(ViewerFaultTest, OnlyRegularFilesOpenAsDocument)
{
    // On the command line the start ends; with Ctrl+O the text stays.
    ASSERT_EQ(::mkfifo(m_dir.File("pipe.txt").c_str(), 0600), 0);
    for (const std::string& path : {m_dir.File("pipe.txt"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        const QString refused = Q("Cannot open - %1: not a regular file").arg(QString::fromStdString(path));
        theApp.ExitInstance();
        platform::ui::ScriptedResponder user;
        user.AnswerMessageBox();
        {
            Watchdog watchdog(10);
            EXPECT_FALSE(Start({QString::fromStdString(path)}));
        }
        EXPECT_EQ(user.MessageTexts(), QStringList{refused});
        theApp.ExitInstance();
        user.Clear();
        const std::string shown = Write("shown.txt", Cp949("보이는 글"));
        ASSERT_TRUE(Start({QString::fromStdString(shown)}));
        user.ChooseFile(QString::fromStdString(path)).AnswerMessageBox();
        {
            Watchdog watchdog(10);
            Command(ID_FILE_OPEN);
        }
        EXPECT_EQ(user.MessageTexts(), QStringList{refused});
        EXPECT_EQ(Text(), Q("보이는 글"));
        EXPECT_EQ(theApp.GetDocument()->GetPathName(), shown);
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
    }
}

TEST_F(ViewerFaultTest, EntryWithoutAnEndShowsWhatWasReadAndSaysItWasCut)
{
    // 3 GiB of zero bytes (each reads as 'Z'), no end mark anywhere: the view
    // shows the first 16 MiB read and then says that the entry was cut. The
    // bytes 81 41 b0 end the last chunk read: 81 41 is one character, and b0
    // a lead byte whose trail a1 lies past the cut, so it is left out.
    const std::uint64_t cut = ENTRY_TEXT_LIMIT;
    SparseFile(m_dir.File("zero.sdd"), 3ull << 30, {{cut - 3, Scrambled("\x81\x41\xb0\xa1")}});
    WriteBytes(m_dir.File("zero.sdx"), IndexRecord(0));
    WriteSettings(m_iniPath, {{"영", m_dir.Path(), "zero.sdx", "zero.sdd"}});
    ASSERT_TRUE(Start());
    TextAtMessages user(View());
    QStringList rows;
    user.Drive(SearchAndPick("Z", &rows)).AnswerMessageBox();
    {
        Watchdog watchdog(60);
        ChooseDictionary(0);
    }
    EXPECT_EQ(rows, QStringList{QString(HEADWORD_READ, 'Z')});
    EXPECT_EQ(user.MessageTexts(), QStringList{Q("설명이 너무 길어 앞부분만 보여 줍니다.")});
    const QString text = Text();
    ASSERT_EQ(text.size(), static_cast<qsizetype>(cut - 3 + 1));
    EXPECT_EQ(text.count('Z'), static_cast<qsizetype>(cut - 3));
    EXPECT_EQ(text.back(), ShownCp949("\x81\x41").front());
    ASSERT_EQ(user.textLengths.size(), 1u);
    EXPECT_EQ(user.textLengths[0], text.size()) << "the message came before the text was shown";
    EXPECT_EQ(View()->GetCurEntry(), 0);
    EXPECT_EQ(View()->GetHistory(), std::vector<std::uint32_t>{0});
    EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join("\n").toStdString();
}

TEST_F(ViewerFaultTest, LackOfMemoryForAnEntryIsSaidAndTheViewKeepsItsState)
{
    // A 1 GiB data file of zero bytes after a sound first entry: its second
    // entry's text grows until memory runs out.
    const std::string first = "first\r\n" + Cp949("첫 항목") + "\r\n\r\n";
    SparseFile(m_dir.File("big.sdd"), 1ull << 30, {{0, Scrambled(first)}});
    WriteBytes(m_dir.File("big.sdx"), IndexRecord(0) + IndexRecord(static_cast<std::uint32_t>(first.size())));
    WriteSettings(m_iniPath, {{"큰", m_dir.Path(), "big.sdx", "big.sdd"}});
    ASSERT_TRUE(Start());
    m_user.Drive(SearchAndPick("first"));
    ChooseDictionary(0);
    ASSERT_EQ(Text(), ShownCp949(first));

    {
        platform::ui::ScriptedResponder user;
        user.AnswerMessageBox();
        AllocationsFailAbove failing(1 << 20);
        Command(ID_NEXT_ENTRY);
        EXPECT_EQ(user.MessageTexts(), QStringList{Q("메모리가 부족하여 설명을 보여 줄 수 없습니다.")});
    }
    EXPECT_EQ(Text(), ShownCp949(first));
    EXPECT_EQ(View()->GetCurEntry(), 0);
    EXPECT_EQ(View()->GetHistory(), std::vector<std::uint32_t>{0});

    // With memory again the view goes on as before.
    View()->ShowEntry(0, true);
    EXPECT_EQ(Text(), ShownCp949(first));
    EXPECT_TRUE(m_user.MessageTexts().isEmpty());
}

TEST_F(ViewerFaultTest, LargeDocumentShowsItsBeginningAndSaysSo)
{
    // 3 GiB of lines of zero bytes: the first 16 MiB become the text, never
    // half a character; the message names the file. (A line end every 64 KiB
    // keeps the layout of 16 MiB quick; the rest of the file stays sparse.)
    const std::size_t bound = CSendaloDoc::MAX_DOCUMENT_BYTES;
    auto lines = [](std::uint64_t size) {
        std::vector<std::pair<std::uint64_t, std::string>> bytes;
        for (std::uint64_t at = 64 << 10; at < size; at += 64 << 10)
            bytes.emplace_back(at - 1, "\n");
        return bytes;
    };
    const std::string head = Cp949("큰 문서");
    auto bytes = lines(bound);
    bytes.emplace_back(0, head);
    bytes.emplace_back(bound - 3, "\x81\x41\xb0\xa1");
    const std::string path = SparseFile(m_dir.File("big.txt"), 3ull << 30, bytes);
    m_user.AnswerMessageBox();
    {
        Watchdog watchdog(60);
        ASSERT_TRUE(Start({QString::fromStdString(path)}));
    }
    EXPECT_EQ(m_user.MessageTexts(),
              QStringList{Q("파일이 너무 커서 앞부분(16MB)만 보여 줍니다 - %1").arg(QString::fromStdString(path))});
    const QString text = Text();
    EXPECT_TRUE(text.startsWith(Q("큰 문서")));
    EXPECT_EQ(text.back(), ShownCp949("\x81\x41").front());
    EXPECT_EQ(text.size(), static_cast<qsizetype>(ShownCp949(head).size() + (bound - 3 - head.size()) + 1));
    EXPECT_TRUE(theApp.GetDocument()->WasCut());

    // One of exactly the bound is whole.
    const std::string exact = SparseFile(m_dir.File("exact.txt"), bound, lines(bound));
    m_user.Clear();
    m_user.ChooseFile(QString::fromStdString(exact));
    Command(ID_FILE_OPEN);
    EXPECT_TRUE(m_user.MessageTexts().isEmpty());
    EXPECT_FALSE(theApp.GetDocument()->WasCut());
    EXPECT_EQ(theApp.GetDocument()->GetPathName(), exact);
    EXPECT_EQ(Text().size(), static_cast<qsizetype>(bound));
}

TEST_F(ViewerFaultTest, LackOfMemoryForADocumentIsSaid)
{
    const std::string shown = Write("shown.txt", Cp949("보이는 글"));
    const std::string big = SparseFile(m_dir.File("big.txt"), 8 << 20, {{0, "text"}});
    ASSERT_TRUE(Start({QString::fromStdString(shown)}));
    m_user.ChooseFile(QString::fromStdString(big)).AnswerMessageBox();
    {
        AllocationsFailAbove failing(1 << 20);
        Command(ID_FILE_OPEN);
    }
    EXPECT_EQ(m_user.MessageTexts(),
              QStringList{Q("메모리가 부족하여 파일을 보여 줄 수 없습니다 - %1").arg(QString::fromStdString(big))});
    EXPECT_EQ(Text(), Q("보이는 글"));
    EXPECT_EQ(theApp.GetDocument()->GetPathName(), shown);
}
