// The converter window before a UTF-8 or UTF-16 source text: it asks, and
// converts the code page 949 form or the bytes as they stand.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <filesystem>
#include <optional>

#include "converter/window/mainfrm.h"
#include "converter/window/resource.h"
#include "converter/window/sendaki.h"
#include "converter/window/sendakiview.h"
#include "platform/codepage.h"
#include "platform/ui/ids.h"
#include "platform/ui/responder.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/scripted_responder.h"
#include "tests/support/tempdir.h"

using namespace platform::ui;

namespace {

// Drives the real converter window by its buttons and compares the dictionary files it writes,
// byte for byte, with ones built from the same words. A scripted responder stands in for the user:
// a test queues the file choice and the answers to the message boxes, then clicks, and afterwards
// reads what was shown from the same responder. Answers must be queued before the click that needs
// them, because the click returns only when its handler has run. The last test puts a responder
// with real message boxes in its place for the conversion alone and answers them from a timer.
QString U(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// Decodes to UTF-16 units and writes each one as two bytes in the order asked for: 나 is U+B098, so
// it becomes 98 B0 in little endian and B0 98 in big endian.
std::string Utf16(std::string_view utf8, bool bigEndian, bool mark = true)
{
    std::u16string wide;
    // EXPECT and not ASSERT, since a fatal assertion can stand only in a function that returns
    // void.
    EXPECT_TRUE(platform::Utf8ToWide(utf8, wide));
    // The mark joins the text as its first unit, so the loop below gives it the right byte order
    // too: FF FE or FE FF.
    if (mark)
        wide.insert(wide.begin(), u'\uFEFF');
    std::string bytes;
    for (const char16_t unit : wide) {
        const char hi = static_cast<char>(unit >> 8), lo = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? hi : lo;
        bytes += bigEndian ? lo : hi;
    }
    return bytes;
}

// Hangul, Hanja and ASCII that code page 949 can hold, so that Cp949(WORDS) loses nothing and the
// only question to expect is the one about the encoding.
const char* const WORDS = "나무\n tree\n\n漢字\n Chinese characters\n\n가방\n bag\n";
const char* const ASK_UTF8 = "UTF-8 텍스트입니다. 코드 페이지 949로 바꾸어 변환할까요?";
const char* const ASK_UTF16 = "UTF-16 텍스트입니다. 코드 페이지 949로 바꾸어 변환할까요?";

// Starts the application anew for each test, with its own responder and temporary folder, and
// gathers the steps the tests share: choose, convert, and check what was asked.
class EncodingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so no test goes on with a null
        // frame or view.
        ASSERT_TRUE(app.InitInstance());
        frame = app.GetMainFrame();
        view = app.GetView();
        QApplication::setActiveWindow(frame);
    }

    QString Status() const { return view->Item<QLineEdit>(IDC_EDIT_STATUS)->text(); }
    void Click(int id) const { view->Item<QPushButton>(id)->click(); }
    // Chooses the text and presses "센달로 파일변환", the message boxes
    // answered in turn; the check box "UTF-8로 저장" set when utf8 says so,
    // else as the choice of the file left it.
    void ChooseAndConvert(const std::string& path, std::initializer_list<int> answers = {},
                          std::optional<bool> utf8 = std::nullopt)
    {
        // The file and all the answers are queued first: the clicks below run the dialogs to their
        // end before they return.
        user.ChooseFile(QString::fromStdString(path));
        for (const int answer : answers)
            user.AnswerMessageBox(answer);
        Click(IDC_BUTTON_SELECT_TEXT);
        // Only after the choice of the file, since that choice sets the check box itself and would
        // undo an earlier setting.
        if (utf8)
            StoreUtf8Box()->setChecked(*utf8);
        Click(IDC_BUTTON_CONVERT);
    }
    QCheckBox* StoreUtf8Box() const { return view->Item<QCheckBox>(IDC_CHECK_STORE_UTF8); }
    void ExpectScriptKept() const
    {
        EXPECT_TRUE(user.Problems().isEmpty()) << user.Problems().join(" | ").toStdString();
    }
    // The one question asked, as a yes/no question.
    void ExpectAsked(const char* question) const
    {
        // A fatal failure leaves only this helper, and the calling test goes on with its own
        // checks.
        ASSERT_FALSE(user.Shown().empty());
        std::vector<ScriptedResponder::Record> boxes;
        // Shown() holds records of more kinds than message boxes, so they are picked out first.
        // Only the first box is compared; a test that allows no further box must count them
        // itself.
        for (const auto& r : user.Shown())
            if (r.kind == ScriptedResponder::Kind::MessageBox)
                boxes.push_back(r);
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0].text, U(question));
        EXPECT_EQ(boxes[0].type, unsigned(MB_YESNO | MB_ICONQUESTION));
    }

    // Members are destroyed in reverse order, so the application goes before the folder and the
    // responder it works with. The frame and the view are borrowed from the application and are
    // not deleted here.
    ScriptedResponder user;
    TempDir dir;
    CSendakiApp app;
    CMainFrame* frame = nullptr;
    CSendakiView* view = nullptr;
};

TEST_F(EncodingWindow, YesConvertsTheCodePage949Form)
{
    // One expected result serves all the cases: the sources differ in their bytes but hold the
    // same text, so their code page 949 forms are equal.
    const TestDictionary expected = BuildDictionary(Cp949(WORDS));
    const struct {
        const char* name;
        std::string bytes;
        const char* question;
    } texts[] = {
        {"utf8.txt", WORDS, ASK_UTF8},
        {"utf16le.txt", Utf16(WORDS, false), ASK_UTF16},
        {"utf16be.txt", Utf16(WORDS, true), ASK_UTF16},
        // Without a mark the rule says code page 949, but its zero bytes give it away.
        {"utf16-no-mark.txt", Utf16(WORDS, false, false), ASK_UTF16},
    };
    for (const auto& text : texts) {
        SCOPED_TRACE(text.name);
        // Forgets the boxes of the round before, so that the first box and the count below belong
        // to this text.
        user.Clear();
        ChooseAndConvert(dir.Write(text.name, text.bytes), {IDYES});
        ExpectAsked(text.question);
        EXPECT_EQ(user.MessageTexts().size(), 1); // nothing but the question
        const std::string title = std::filesystem::path(text.name).stem().string();
        EXPECT_EQ(ReadFileBytes(dir.File(title + ".sdd")), expected.data);
        EXPECT_EQ(ReadFileBytes(dir.File(title + ".sdx")), expected.index);
        EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
        ExpectScriptKept();
    }
}

TEST_F(EncodingWindow, NoConvertsTheBytesAsTheyStand)
{
    ChooseAndConvert(dir.Write("utf8.txt", WORDS), {IDNO});
    ExpectAsked(ASK_UTF8);
    // The bytes go in scrambled but otherwise unchanged, with no UTF8_MARK before them. That sets
    // this result apart from a dictionary stored as UTF-8, though the text is the same.
    EXPECT_EQ(ReadFileBytes(dir.File("utf8.sdd")), Scrambled(WORDS));
    EXPECT_EQ(ReadFileBytes(dir.File("utf8.sdx")), BuildDictionary(WORDS).index);
    EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
    ExpectScriptKept();
}

TEST_F(EncodingWindow, CodePage949TextsAreConvertedWithoutAQuestion)
{
    // No answer is queued, as no box is expected.
    ChooseAndConvert(dir.Write("cp949.txt", Cp949(WORDS)));
    EXPECT_TRUE(user.MessageTexts().isEmpty());
    EXPECT_EQ(ReadFileBytes(dir.File("cp949.sdd")), Scrambled(Cp949(WORDS)));
    EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
    ExpectScriptKept();
}

// Characters that code page 949 lacks: one box names their lines and offers
// a UTF-8 dictionary (yes), '?' in their place (no) or nothing (cancel).
TEST_F(EncodingWindow, CharactersCodePage949LacksAreNamedAndMayBeKeptOrBecomeQuestionMarks)
{
    const std::string text = "café\n coffee\n\n나무\n tree 😀\n";
    const std::string list = "café\tcoffee\n나무\ttree 😀\n";
    for (const int answer : {IDCANCEL, IDNO, IDYES}) {
        for (const char* name : {"cafe.txt", "cafe.tsv"}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(answer));
            user.Clear();
            const bool imported = std::string(name).ends_with(".tsv");
            const std::string path = dir.Write(name, imported ? list : text);
            const std::string where = ": 줄 1, " + std::string(imported ? "2" : "5");
            const std::string whereEnglish = imported ? ": lines 1, 2" : ": lines 1, 5";
            // The UTF-8 question of a text first; the warning after '?'.
            std::vector<int> answers;
            if (!imported)
                answers.push_back(IDYES);
            answers.push_back(answer);
            if (answer == IDNO)
                answers.push_back(IDOK);
            // A done import ends with its count of entries.
            const bool counted = imported && answer != IDCANCEL;
            if (counted)
                answers.push_back(IDOK);
            user.ChooseFile(QString::fromStdString(path));
            for (const int a : answers)
                user.AnswerMessageBox(a);
            Click(IDC_BUTTON_SELECT_TEXT);
            // The choice of the .tsv checks this box, and a dictionary stored as UTF-8 would never
            // raise the question under test.
            StoreUtf8Box()->setChecked(false);
            Click(IDC_BUTTON_CONVERT);
            std::vector<ScriptedResponder::Record> boxes;
            for (const auto& r : user.Shown())
                if (r.kind == ScriptedResponder::Kind::MessageBox)
                    boxes.push_back(r);
            // One box for each answer, which also makes the indexing below valid. With IDNO both
            // files show three: the text its UTF-8 question, this question and the warning; the
            // list this question, the warning and the count. With IDCANCEL the text shows two and
            // the list one.
            ASSERT_EQ(boxes.size(), answers.size());
            if (counted) {
                EXPECT_TRUE(boxes.back().text.endsWith(U("\n2 entries, 0 skipped - ") + QString::fromStdString(path)))
                    << boxes.back().text.toStdString();
                // With the count of entries taken off, the last box after IDNO is the warning for
                // both files.
                boxes.pop_back();
            }
            // The text is asked about its encoding first, so this question is its second box; the
            // list has no such question before it.
            const auto& question = boxes[imported ? 0 : 1];
            EXPECT_EQ(question.text, QString::fromStdString("코드 페이지 949에 없는 문자가 있습니다 - " + path + where +
                                                            "\nCharacters that code page 949 cannot hold - " + path +
                                                            whereEnglish + "\n\n" + SENDAKI_ASK_UNENCODABLE_OR_UTF8));
            EXPECT_EQ(question.type, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
            const std::string sdd = dir.File("cafe.sdd"), sdx = dir.File("cafe.sdx");
            if (answer == IDCANCEL) {
                EXPECT_FALSE(std::filesystem::exists(sdd));
                EXPECT_FALSE(std::filesystem::exists(sdx));
                // The status still invites the user to start, so a cancelled conversion does not
                // pass for a finished one.
                EXPECT_EQ(Status(), U("파일변환 버튼을 누르면 파일변환을 시작합니다."));
                EXPECT_FALSE(StoreUtf8Box()->isChecked());
            } else if (answer == IDNO) {
                EXPECT_TRUE(boxes.back().text.startsWith(U("경고: 코드 페이지 949에 없는 문자를 ?로 바꾸었습니다 - ")))
                    << boxes.back().text.toStdString();
                // One '?' for each character, not for each byte or UTF-16 unit: 😀 is four bytes in
                // UTF-8 and a surrogate pair in UTF-16, yet gives a single mark. The import writes
                // the body without an indent and ends every entry with a blank line, while the
                // text keeps its own layout.
                EXPECT_EQ(ReadFileBytes(sdd), Scrambled(Cp949(imported ? "caf?\ncoffee\n\n나무\ntree ?\n\n"
                                                                       : "caf?\n coffee\n\n나무\n tree ?\n")));
                EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
            } else {
                EXPECT_EQ(ReadFileBytes(sdd), Scrambled(std::string(UTF8_MARK) +
                                                        (imported ? "café\ncoffee\n\n나무\ntree 😀\n\n" : text)));
                EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
                EXPECT_TRUE(StoreUtf8Box()->isChecked()); // the choice shown
            }
            // Both names lead to the same cafe.sdd and cafe.sdx; left in place, they would let the
            // next round find files it did not write.
            std::filesystem::remove(sdd);
            std::filesystem::remove(sdx);
            ExpectScriptKept();
        }
    }
}

// "UTF-8로 저장": checked by the choice of a file that imports, not of a
// text; checked, every text keeps its characters without a question.
TEST_F(EncodingWindow, StoredAsUtf8EveryTextKeepsItsCharacters)
{
    // The same bytes are expected from all three encodings, as each source is brought to UTF-8
    // before it is stored.
    const std::string utf8 = std::string(UTF8_MARK) + WORDS;
    const struct {
        const char* name;
        std::string bytes;
    } texts[] = {
        {"utf8.txt", WORDS},
        {"cp949.txt", Cp949(WORDS)},
        {"utf16le.txt", Utf16(WORDS, false)},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        user.Clear();
        ChooseAndConvert(dir.Write(t.name, t.bytes), {}, true);
        EXPECT_TRUE(user.MessageTexts().isEmpty()) << user.MessageTexts().join(" | ").toStdString();
        const std::string title = std::filesystem::path(t.name).stem().string();
        EXPECT_EQ(ReadFileBytes(dir.File(title + ".sdd")), Scrambled(utf8));
        EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
        ExpectScriptKept();
    }
    user.ChooseFile(QString::fromStdString(dir.Write("list.tsv", "a\tb\n")));
    Click(IDC_BUTTON_SELECT_TEXT);
    EXPECT_TRUE(StoreUtf8Box()->isChecked());
    // A text chosen after the list clears the box again: the setting follows the file chosen last
    // and does not stick.
    user.ChooseFile(QString::fromStdString(dir.File("utf8.txt")));
    Click(IDC_BUTTON_SELECT_TEXT);
    EXPECT_FALSE(StoreUtf8Box()->isChecked());
    ExpectScriptKept();
}

// The real questions, as the user sees them: their text, 예 and 아니요,
// and a screenshot; 예 converts.
TEST_F(EncodingWindow, TheQuestionsOnTheScreen)
{
    const std::string utf8 = dir.Write("utf8.txt", WORDS);
    const std::string cafe = dir.Write("cafe.tsv", "café\tcoffee\n");
    QtResponder real;
    for (const std::string& path : {utf8, cafe}) {
        SCOPED_TRACE(path);
        // Called directly, so that no file dialog has to be answered; only the boxes of the
        // conversion are real.
        SelectTextFile(*view, *view, path);
        StoreUtf8Box()->setChecked(false); // so that the list asks too
        SetResponder(&real);
        QStringList shown, buttons;
        QTimer answer;
        answer.setInterval(10);
        // The click on the conversion button does not return while a modal box is open, so the box
        // must be answered from within its own event loop, where this timer keeps firing. Ticks
        // that find no box do nothing.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            shown << box->text();
            QPushButton* yes = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                // Only the buttons of the first box are kept; the count that follows an import has
                // its own.
                if (shown.size() == 1)
                    buttons << b->text();
                // AcceptRole covers the OK of a plain message, so the same handler closes the
                // count of entries after the question.
                if (box->buttonRole(b) == QMessageBox::YesRole || box->buttonRole(b) == QMessageBox::AcceptRole)
                    yes = qobject_cast<QPushButton*>(b);
            }
            const QString folder = qEnvironmentVariable("SENDA_TEST_OUT", QDir::currentPath());
            QDir().mkpath(folder);
            const QString name = path == utf8 ? QStringLiteral("encoding") : QStringLiteral("unencodable");
            if (shown.size() == 1) {
                EXPECT_TRUE(box->grab().save(folder + QStringLiteral("/sendaki-%1-question.png").arg(name)));
            }
            if (yes)
                yes->click();
        });
        answer.start();
        Click(IDC_BUTTON_CONVERT);
        answer.stop();
        // Put back before any fatal check can leave the test, because the real responder is a
        // local that ends with it.
        SetResponder(&user);
        ASSERT_FALSE(shown.isEmpty());
        // The yes/no box is compared in button order; the one with three buttons as a set, so
        // their order there is left open.
        if (path == utf8)
            EXPECT_EQ(buttons, (QStringList{U("예(&Y)"), U("아니요(&N)")}));
        else
            EXPECT_EQ(QSet<QString>(buttons.begin(), buttons.end()), (QSet<QString>{U("예(&Y)"), U("아니요(&N)"), U("취소")}));
        if (path == utf8) {
            EXPECT_EQ(shown, QStringList{U(ASK_UTF8)});
            EXPECT_EQ(ReadFileBytes(dir.File("utf8.sdd")), Scrambled(Cp949(WORDS)));
        } else {
            EXPECT_TRUE(shown[0].endsWith(U("\n\n") + U(SENDAKI_ASK_UNENCODABLE_OR_UTF8))) << shown[0].toStdString();
            EXPECT_EQ(shown.size(), 2); // yes keeps them: nothing to warn of, only the count of entries
            EXPECT_EQ(ReadFileBytes(dir.File("cafe.sdd")), Scrambled(std::string(UTF8_MARK) + "café\ncoffee\n\n"));
        }
        EXPECT_EQ(Status(), U("파일변환을 마쳤습니다."));
        ExpectScriptKept();
    }
}

} // namespace
