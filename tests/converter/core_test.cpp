// The conversions as a caller without a window meets them: the files beside
// the chosen one, and the conversion back's rule for a text that is there.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/converter/fake_ui.h"
#include "tests/support/tempdir.h"

namespace {

// Only the last extension of the last path component is exchanged: "words.dic.txt" gives
// "words.dic.sdd", while the dot in "v1.2/words" belongs to the folder, so the suffix is appended
// there.
TEST(ConvertPaths, FilesBesideTheChosenOne)
{
    const struct {
        std::string chosen, data, index, text;
    } cases[] = {
        {"/work/words.dic.txt", "/work/words.dic.sdd", "/work/words.dic.sdx", "/work/words.dic.txt"},
        {"/work/readme", "/work/readme.sdd", "/work/readme.sdx", "/work/readme.txt"},
        {"/english.sdd", "/english.sdd", "/english.sdx", "/english.txt"},
        {"plain.txt", "plain.sdd", "plain.sdx", "plain.txt"},
        {"v1.2/words", "v1.2/words.sdd", "v1.2/words.sdx", "v1.2/words.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        const ConvertPaths paths = DictionaryPathsBeside(c.chosen);
        // The chosen path is kept as it is, even without ".txt"; TextPathBeside is what turns
        // "/work/readme" into "/work/readme.txt".
        EXPECT_EQ(paths.text, c.chosen);
        EXPECT_EQ(paths.data, c.data);
        EXPECT_EQ(paths.index, c.index);
        EXPECT_EQ(TextPathBeside(c.chosen), c.text);
    }
}

TEST(ConvertToDictionaryCore, ReportsLongHeadwordLinesByNumberAndNoStatus)
{
    TempDir dir;
    const std::string text = "\n" + std::string(31, 'a') + "\nbody " + std::string(40, 'b') + "\n\nshort\n\n" +
                             std::string(30, 'c') + "\r\n";
    ConvertPaths paths{dir.Write("t.txt", text), dir.File("d.sdd"), dir.File("i.sdx")};
    RecordingObserver observer;
    EXPECT_EQ(ConvertToDictionary(paths, observer), ConvertOutcome::Done);
    EXPECT_EQ(observer.longLines, (std::vector<std::uint64_t>{2, 7}));
    EXPECT_TRUE(observer.messages.empty());
    EXPECT_TRUE(observer.questions.empty());
    EXPECT_EQ(ReadFileBytes(paths.data), Scrambled(text));
    // Records hold the headwords' byte offsets in headword order, not text order: a... at 1, c...
    // at 87, then "short" at 80.
    EXPECT_EQ(IndexRecords(ReadFileBytes(paths.index)), (std::vector<std::uint32_t>{1, 87, 80}));
}

// A text already at the path is the user's: replaced only with consent,
// asked for only when it holds something else.
TEST(ConvertToTextCore, ATextThatIsThereIsReplacedOnlyWithConsent)
{
    const std::string text = "word\nbody\n";
    const struct {
        const char* name;
        const char* existing; // nullptr: none
        bool withoutAsking, answer;
        ConvertOutcome outcome;
        bool asked, replaced;
    } cases[] = {
        {"none there", nullptr, false, false, ConvertOutcome::Done, false, true},
        {"the same bytes", "word\nbody\n", false, false, ConvertOutcome::Done, false, true},
        {"another text, refused", "word\nedited\n", false, false, ConvertOutcome::Failed, true, false},
        {"another text, allowed", "word\nedited\n", false, true, ConvertOutcome::Done, true, true},
        {"consent beforehand", "word\nedited\n", true, false, ConvertOutcome::Done, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = dir.Write("a.sdd", Scrambled(text));
        const std::string out = dir.File("a.txt");
        if (c.existing)
            dir.Write("a.txt", c.existing);
        RecordingObserver observer;
        observer.replacesWithoutAsking = c.withoutAsking;
        // In the "consent beforehand" case the answer is a refusal, so Done there can only come
        // from replacesWithoutAsking.
        observer.replaceAnswer = c.answer;
        EXPECT_EQ(ConvertToText(data, out, observer), c.outcome);
        EXPECT_EQ(observer.questions, c.asked ? std::vector<std::string>{out} : std::vector<std::string>{});
        EXPECT_TRUE(observer.messages.empty());
        // The null existing of "none there" never reaches std::string, because that case has
        // replaced set; a new case with a null existing must set it too.
        EXPECT_EQ(ReadFileBytes(out), c.replaced ? text : std::string(c.existing));
        // Just the data file and the text remain, so a refused or finished conversion leaves no
        // temporary file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 2);
    }
}

// A base class's observer refuses, and nothing asks it beforehand.
TEST(ConvertToTextCore, AnObserverThatDoesNotAskRefuses)
{
    struct Silent : ConversionObserver {
        void Message(const std::string&) override {}
        void LongHeadwordLine(std::uint64_t) override {}
    } silent;
    TempDir dir;
    // Both texts are four bytes long, so equal size alone must not pass for equal content.
    const std::string data = dir.Write("a.sdd", Scrambled("new\n"));
    dir.Write("a.txt", "old\n");
    EXPECT_EQ(ConvertToText(data, dir.File("a.txt"), silent), ConvertOutcome::Failed);
    EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), "old\n");
}

} // namespace
