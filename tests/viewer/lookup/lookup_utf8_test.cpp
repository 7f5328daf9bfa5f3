// The terminal look-up in dictionaries of either encoding: the same answers
// from a code page 949 and a UTF-8 dictionary of the same text, and what
// only a UTF-8 one holds (accents, case beyond ASCII, any normalization).
#include <QJsonArray>

#include "common/dictformat.h"
#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "tests/viewer/lookup/run_lookup.h"
#include "viewer/settings/inifile.h"
#include "viewer/settings/settingskeys.h"

namespace {

// UTF-8 text, as a dictionary of either encoding holds it.
TestDictionary Build(const std::string& utf8, DictEncoding encoding)
{
    return encoding == DictEncoding::Utf8 ? BuildDictionary(utf8, encoding) : BuildDictionary(Cp949(utf8));
}

const char* NameOf(DictEncoding encoding)
{
    return encoding == DictEncoding::Utf8 ? "UTF-8" : "code page 949";
}

// A definition's blank line, kept as a line of one ideographic space.
const std::string BOTH_TEXT = "Apple\n사과\n둘째 줄\n\n"
                              "나무\ntree\n\n"
                              "나비\nbutterfly\n\n"
                              "para\nfirst\n\u3000\nsecond\r\n\u3000\r\nthird \u3000\n\n"
                              "\u3000\nan odd headword\n\n";

TEST(LookupBothEncodings, EveryAnswerIsTheSame)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"APPLE"}, 0, "Apple\n사과\n둘째 줄\n"},
        {{"나*"}, 0, "나무\n나비\n"},
        {{"--list", "2", "나"}, 1, "\"나\" not found; nearby headwords:\n나무\n나비\n"},
        {{"apricot"}, 1, "\"apricot\" not found; nearby headwords:\nApple\npara\n"},
        // The stand-in of a kept blank line is printed as the empty line it
        // stands for; anywhere else it is a character like any other.
        {{"para"}, 0, "para\nfirst\n\nsecond\n\nthird \u3000\n"},
        {{"\u3000"}, 0, "\u3000\nan odd headword\n"},
        // Nothing in these has an accent to ignore.
        {{"--ignore-accents", "apple"}, 0, "Apple\n사과\n둘째 줄\n"},
    };
    for (const DictEncoding encoding : {DictEncoding::Cp949, DictEncoding::Utf8}) {
        TempDir dir;
        const DictionaryFiles files = WriteDictionary(dir, "both", Build(BOTH_TEXT, encoding));
        for (const auto& c : cases) {
            std::vector<std::string> args = c.args;
            args.push_back(files.dataPath);
            const RunResult r = RunLookup(args);
            EXPECT_EQ(r.status, c.status) << NameOf(encoding) << " " << c.args.back() << r.err;
            EXPECT_EQ(r.out, c.out) << NameOf(encoding) << " " << c.args.back();
        }
        const RunResult r = RunLookup({"--json", "para", files.dataPath});
        ASSERT_EQ(r.status, 0) << NameOf(encoding) << r.err;
        EXPECT_EQ(ParseJson(r.out)["text"].toString(), Q("para\nfirst\n\nsecond\r\n\r\nthird \u3000\n\n"))
            << NameOf(encoding);
    }
}

// Syllables outside the 2,350 of KS X 1001 sort before all others in code
// page 949; in a UTF-8 dictionary every syllable stands in 가나다 order.
TEST(LookupBothEncodings, HangulOrder)
{
    const std::string text = "나무\ntree\n\n똠방각하\nan official\n\n긴항목\na long entry\n\n";
    const struct {
        DictEncoding encoding;
        const char* list;
    } cases[] = {
        {DictEncoding::Cp949, "똠방각하\n긴항목\n나무\n"},
        {DictEncoding::Utf8, "긴항목\n나무\n똠방각하\n"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const DictionaryFiles files = WriteDictionary(dir, "ko", Build(text, c.encoding));
        RunResult r = RunLookup({"*", files.dataPath});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.list) << NameOf(c.encoding);
        r = RunLookup({"똠방각하", files.dataPath});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "똠방각하\nan official\n") << NameOf(c.encoding);
    }
}

class LookupUtf8Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string text = "sales\nventes\n\n"
                                 "salé\nsalted\n\n"
                                 "sale\na selling\n\n"
                                 "saleté\ndirt\n\n"
                                 "Éclair\na pastry\n\n"
                                 "Straße\nstreet\n\n"
                                 "ΣΟΦΊΑ\nwisdom\n\n"
                                 "zebra\n\xC3 broken \xE2\x82 bytes \xED\xA0\x80\n\n";
        files = WriteDictionary(dir, "fr", BuildDictionary(text, DictEncoding::Utf8));
    }
    TempDir dir;
    DictionaryFiles files;
};

TEST_F(LookupUtf8Test, CaseAndNormalizationNeverCount)
{
    const struct {
        const char* word;
        const char* out;
    } cases[] = {
        {"éclair", "Éclair\na pastry\n"},
        {"ÉCLAIR", "Éclair\na pastry\n"},
        {"e\u0301clair", "Éclair\na pastry\n"}, // decomposed, as some keyboards type it
        {"E\u0301CLAIR", "Éclair\na pastry\n"},
        {"STRASSE", "Straße\nstreet\n"},       // full case folding
        {"σοφία", "ΣΟΦΊΑ\nwisdom\n"},
        {"SALE\u0301", "salé\nsalted\n"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunLookup({c.word, files.dataPath});
        EXPECT_EQ(r.status, 0) << c.word << r.err;
        EXPECT_EQ(r.out, c.out) << c.word;
    }
}

TEST_F(LookupUtf8Test, AccentsCountUnlessIgnored)
{
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;
    } cases[] = {
        {{"sale"}, 0, "sale\na selling\n"},
        {{"salé"}, 0, "salé\nsalted\n"},
        {{"eclair"}, 1, "\"eclair\" not found; nearby headwords:\nÉclair\n"}, // é sorts after e
        {{"--ignore-accents", "sale"}, 0, "sale\na selling\n\nsalé\nsalted\n"},
        {{"--ignore-accents", "salè"}, 0, "sale\na selling\n\nsalé\nsalted\n"},
        {{"--ignore-accents", "eclair"}, 0, "Éclair\na pastry\n"},
        // A prefix: the headwords that begin with it, accents counted or not,
        // in index order (salé stands right after sale).
        {{"sale*"}, 0, "sale\nsales\nsaleté\n"},
        {{"salé*"}, 0, "salé\n"},
        {{"--ignore-accents", "sale*"}, 0, "sale\nsalé\nsales\nsaleté\n"},
        {{"--ignore-accents", "SALÉ*"}, 0, "sale\nsalé\nsales\nsaleté\n"},
        {{"salet*"}, 0, "saleté\n"},
        {{"salé*", "--list", "1"}, 0, "salé\n"},
        {{"salës*"}, 1, "no headword begins with \"salës\"; nearby headwords:\nsalé\nsales\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(files.dataPath);
        const RunResult r = RunLookup(args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.back();
    }
}

TEST_F(LookupUtf8Test, PrefixListCountsOnlyWhatBeginsWithIt)
{
    // sale, sales, saleté begin with "sale"; salé, between them, does not.
    RunResult r = RunLookup({"--json", "--list", "2", "sale*", files.dataPath});
    ASSERT_EQ(r.status, 0) << r.err;
    QJsonObject o = ParseJson(r.out);
    QJsonArray list = o["list"].toArray();
    ASSERT_EQ(list.size(), 2) << r.out;
    EXPECT_EQ(list[0].toObject()["headword"].toString(), Q("sale"));
    EXPECT_EQ(list[1].toObject()["headword"].toString(), Q("sales"));
    EXPECT_TRUE(o["more"].toBool());
    r = RunLookup({"--json", "--list", "3", "sale*", files.dataPath});
    o = ParseJson(r.out);
    EXPECT_EQ(o["list"].toArray().size(), 3) << r.out;
    EXPECT_FALSE(o["more"].toBool());
    // The entry numbers are those of the index: salé's is skipped.
    list = o["list"].toArray();
    EXPECT_EQ(list[1].toObject()["entry"].toInt(), list[0].toObject()["entry"].toInt() + 2);
}

TEST_F(LookupUtf8Test, BytesThatAreNoUtf8ShowAsReplacementCharacters)
{
    RunResult r = RunLookup({"zebra", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "zebra\n\uFFFD broken \uFFFD bytes \uFFFD\uFFFD\uFFFD\n");
    r = RunLookup({"--json", "zebra", files.dataPath});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ParseJson(r.out)["text"].toString(), Q("zebra\n\uFFFD broken \uFFFD bytes \uFFFD\uFFFD\uFFFD\n\n"));
}

// Registered dictionaries of both encodings answer one word, each in its own.
TEST(LookupBothEncodings, RegisteredDictionariesOfEachEncodingAnswerTogether)
{
    TempDir dir;
    WriteDictionary(dir, "ko", Build("나무\n줄기가 단단한 식물\n\n", DictEncoding::Cp949));
    WriteDictionary(dir, "fr", Build("나무\narbre\n\nsalé\nsalted\n\n", DictEncoding::Utf8));
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(dir.File("sendalo.ini")));
    const std::u16string folder = platform::FromUtf8(dir.Path());
    ASSERT_TRUE(WriteDicList(ini, {{u"국어", folder, u"ko.sdx", u"ko.sdd"}, {u"불한", folder, u"fr.sdx", u"fr.sdd"}}));
    ASSERT_EQ(ini.Save(), 0);
    RunOptions options;
    options.settings = dir.File("sendalo.ini");
    RunResult r = RunLookup({"나무"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[국어]\n나무\n줄기가 단단한 식물\n\n[불한]\n나무\narbre\n");
    // A word that code page 949 cannot hold is absent there, found here.
    r = RunLookup({"--json", "SALÉ"}, options);
    const QJsonArray answers = ParseJson(r.out)["dictionaries"].toArray();
    ASSERT_EQ(answers.size(), 2) << r.out;
    EXPECT_FALSE(answers[0].toObject()["found"].toBool());
    EXPECT_TRUE(answers[1].toObject()["found"].toBool());
    EXPECT_EQ(answers[1].toObject()["headword"].toString(), Q("salé"));
}

TEST(LookupUtf8Files, ARecordInsideTheMarkIsDamage)
{
    TempDir dir;
    TestDictionary dict = BuildDictionary("apple\nfruit\n\n", DictEncoding::Utf8);
    dict.index = IndexRecord(1) + dict.index;
    const DictionaryFiles files = WriteDictionary(dir, "bad", dict);
    const RunResult r = RunLookup({"*", files.dataPath});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("points into the mark at the start of the UTF-8 data file " + files.dataPath),
              std::string::npos)
        << r.err;
}

} // namespace
