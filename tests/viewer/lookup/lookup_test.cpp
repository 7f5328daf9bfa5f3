// The terminal look-up in one data file, run as a process: exit status,
// what it prints, JSON.
#include <QJsonArray>
#include <random>
#include <sys/stat.h>

#include "platform/codepage.h"
#include "tests/support/address_limit.h"
#include "tests/support/dictbuilder.h"
#include "common/dictformat.h"
#include "common/reader.h"
#include "tests/viewer/lookup/run_lookup.h"

namespace {

// Runs the look-up program as a child process on dictionaries made for the purpose and compares
// its exit status (0 found, 1 absent, 2 trouble), stdout and stderr with what is expected. Entry
// text goes through BuildDictionary and WriteDictionary into a data file and an index in a
// temporary folder, RunLookup starts the program on the data path, and ParseJson reads what --json
// prints. LookupTest supplies five fruit entries and MatchesTest repeated headwords; the free
// tests make their own files, among them damaged, huge or special ones, some with the process held
// to a memory limit.
class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Written out of order on purpose. The index sorts without regard to letter case, which
        // gives the entry numbers the tests rely on: Apple 0, banana 1, cherry 2, date 3, fig 4.
        const std::string text = EntriesText({
            {"cherry", "a small round fruit"},
            {"Apple", "사과\r\n둘째 줄"},
            {"fig", "무화과"},
            {"banana", "바나나"},
            {"date", "대추야자"},
        });
        files = WriteDictionary(dir, "fruit", BuildDictionary(text));
    }
    TempDir dir;
    DictionaryFiles files;
};

TEST_F(LookupTest, FoundWordPrintsItsEntryInUtf8)
{
    const RunResult r = RunLookup({"apple", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    // The headword is printed as stored, not as typed, and the carriage return in the entry is
    // dropped. JSON keeps it.
    EXPECT_EQ(r.out, "Apple\n사과\n둘째 줄\n");

    const RunResult hangul = RunLookup({"FIG", files.dataPath});
    EXPECT_EQ(hangul.status, 0);
    EXPECT_EQ(hangul.out, "fig\n무화과\n");
}

TEST_F(LookupTest, AbsentWordPrintsNeighboursAndExitsOne)
{
    // The neighbours are the headword just before the place where the word would stand and the one
    // at that place. cat falls between banana and cherry; at either end of the index only one of
    // the two exists.
    const struct {
        const char* word;
        const char* neighbours;
    } cases[] = {
        {"cat", "banana\ncherry\n"},
        {"dog", "date\nfig\n"},
        {"aardvark", "Apple\n"},
        {"zebra", "fig\n"},
        {"", "Apple\n"},
        {"apple ", "Apple\nbanana\n"}, // compared as typed: the blank counts
    };
    for (const auto& c : cases) {
        // After -- the empty string still counts as a word: it sorts before Apple and is reported
        // absent, not taken for a missing argument.
        const RunResult r = RunLookup({"--", c.word, files.dataPath});
        EXPECT_EQ(r.status, 1) << c.word;
        EXPECT_EQ(r.out, "\"" + std::string(c.word) + "\" not found; nearby headwords:\n" + c.neighbours) << c.word;
    }
}

TEST_F(LookupTest, ListPrintsHeadwordsFromTheFoundPlace)
{
    RunResult r = RunLookup({"--list", "3", "BANANA", files.dataPath});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "banana\ncherry\ndate\n");
    // Ten are asked for but only date and fig remain, so the list ends with the index and that is
    // no error.
    r = RunLookup({"--list=10", "date", files.dataPath});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "date\nfig\n");
    // Absent: from where the word would stand.
    r = RunLookup({"--list", "2", "cat", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\"cat\" not found; nearby headwords:\ncherry\ndate\n");
    // zebra would stand after the last entry, so the list is empty, yet the heading is still
    // printed.
    r = RunLookup({"--list", "2", "zebra", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\"zebra\" not found; nearby headwords:\n");
}

TEST_F(LookupTest, WordOutsideTheCodePageSearchesWithItsEncodablePrefix)
{
    // U+1F600 has no code page 949 form; "cat" finds the place.
    RunResult r = RunLookup({"cat\xF0\x9F\x98\x80", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\"cat\xF0\x9F\x98\x80\" not found; nearby headwords:\nbanana\ncherry\n");
    // An equal prefix is no match of the whole word.
    r = RunLookup({"fig\xF0\x9F\x98\x80", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "\"fig\xF0\x9F\x98\x80\" not found; nearby headwords:\nfig\n");
    // Nor does anything begin with it.
    r = RunLookup({"fi\xF0\x9F\x98\x80*", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "no headword begins with \"fi\xF0\x9F\x98\x80\"; nearby headwords:\ndate\nfig\n");
}

TEST_F(LookupTest, JsonIsOneValidObject)
{
    RunResult r = RunLookup({"--json", "apple", files.dataPath});
    EXPECT_EQ(r.status, 0);
    QJsonObject o = ParseJson(r.out);
    EXPECT_TRUE(o["found"].toBool());
    // Entries are numbered from 0 in index order, so Apple is 0 although it was written second.
    EXPECT_EQ(o["entry"].toInt(), 0);
    EXPECT_EQ(o["entries"].toInt(), 5);
    EXPECT_EQ(o["headword"].toString(), "Apple");
    // JSON gives the text as the data file has it: headword line, carriage return and both line
    // feeds that end the entry. Plain output has one line feed there.
    EXPECT_EQ(o["text"].toString(), Q("Apple\n사과\r\n둘째 줄\n\n"));
    EXPECT_EQ(o["word"].toString(), "apple");

    r = RunLookup({"--json", "--list", "2", "cat", files.dataPath});
    EXPECT_EQ(r.status, 1);
    o = ParseJson(r.out);
    EXPECT_FALSE(o["found"].toBool());
    const QJsonArray neighbours = o["neighbours"].toArray();
    ASSERT_EQ(neighbours.size(), 2);
    EXPECT_EQ(neighbours[0].toObject()["headword"].toString(), "banana");
    EXPECT_EQ(neighbours[0].toObject()["entry"].toInt(), 1);
    EXPECT_EQ(neighbours[1].toObject()["headword"].toString(), "cherry");
    const QJsonArray list = o["list"].toArray();
    ASSERT_EQ(list.size(), 2);
    // The list starts at position, the place where cat would stand (cherry, entry 2), while
    // neighbours starts one earlier with banana, entry 1.
    EXPECT_EQ(list[0].toObject()["entry"].toInt(), o["position"].toInt());
}

// Three entries of one headword (one in other letter case) among others;
// their order in the index is the order they are printed in.
class MatchesTest : public ::testing::Test {
protected:
    // Works out the expected order and texts from the offsets that BuildDictionary returns, so the
    // tests need not assume how entries with equal headwords are ordered.
    void SetUp() override
    {
        const std::string text = EntriesText({
            {"배", "과일"},
            {"배꼽", "몸의 한가운데"},
            {"Bae", "로마자"},
            {"배", "탈것"},
            {"바다", "짠물"},
            {"bae", "소문자"},
            {"배", "몸"},
            {"배추", "채소"},
        });
        const TestDictionary dict = BuildDictionary(text);
        files = WriteDictionary(dir, "bae", dict);
        std::u16string wide;
        for (const std::uint32_t offset : dict.offsets) {
            // An offset is the byte in text where an entry starts; its headword runs up to the
            // first line feed.
            const std::string line = text.substr(offset, text.find('\n', offset) - offset);
            ASSERT_TRUE(platform::AnsiToWide(line, wide));
            order.push_back(platform::ToUtf8(wide));
            // Adding 1 keeps the first of the two line feeds that end an entry. For 배 with 과일 the
            // pair is found 7 bytes in (2 + 1 + 4), so 8 bytes are taken: the text with one line
            // feed, as plain output prints it.
            ASSERT_TRUE(platform::AnsiToWide(text.substr(offset, text.find("\n\n", offset) + 1 - offset), wide));
            texts.push_back(platform::ToUtf8(wide));
        }
    }
    // The entry numbers of a headword, ascending.
    std::vector<int> EntriesOf(const std::string& headword) const
    {
        // Compares exactly, so Bae and bae are two headwords here, unlike in the program, which
        // folds letter case.
        std::vector<int> entries;
        for (std::size_t k = 0; k < order.size(); ++k)
            if (order[k] == headword)
                entries.push_back(static_cast<int>(k));
        return entries;
    }
    TempDir dir;
    DictionaryFiles files;
    std::vector<std::string> order; // headwords in index order
    std::vector<std::string> texts; // their entries, as printed
};

TEST_F(MatchesTest, EveryEntryOfTheHeadwordInIndexOrder)
{
    const std::vector<int> bae = EntriesOf("배");
    ASSERT_EQ(bae.size(), 3u);
    std::string expected;
    // A text already ends in a line feed, so one more between two texts makes the blank line.
    // Nothing is added after the last.
    for (const int k : bae)
        expected += (expected.empty() ? "" : "\n") + texts[static_cast<std::size_t>(k)];
    RunResult r = RunLookup({"배", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    // Each entry once, a blank line between them, in index order.
    EXPECT_EQ(r.out, expected);

    r = RunLookup({"--json", "배", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject o = ParseJson(r.out);
    const QJsonArray matches = o["matches"].toArray();
    ASSERT_EQ(matches.size(), 3) << r.out;
    for (int i = 0; i < 3; ++i) {
        const QJsonObject m = matches[i].toObject();
        EXPECT_EQ(m["entry"].toInt(), bae[static_cast<std::size_t>(i)]);
        EXPECT_EQ(m["headword"].toString(), Q("배"));
        EXPECT_FALSE(m["cut"].toBool());
        // Reading an absent key gives false as well, so the line before would pass without it.
        // This one demands that the key is there.
        EXPECT_TRUE(m.contains("cut"));
        // texts holds one closing line feed and JSON gives two, hence the one added.
        EXPECT_EQ(m["text"].toString().toStdString(), texts[static_cast<std::size_t>(bae[static_cast<std::size_t>(i)])] + "\n");
    }
    // The first match stays the object's own, as for a single entry.
    EXPECT_EQ(o["entry"].toInt(), bae[0]);
    // A reader that knows only single entries can go on using the outer entry and text; they must
    // agree with matches[0].
    EXPECT_EQ(o["text"], matches[0].toObject()["text"]);

    // Letter case folds as the index orders: Bae and bae are one headword.
    r = RunLookup({"--json", "BAE", files.dataPath});
    EXPECT_EQ(ParseJson(r.out)["matches"].toArray().size(), 2) << r.out;
}

TEST_F(MatchesTest, PrefixListsTheHeadwordsThatBeginWithIt)
{
    // 배* : 배 three times, then 배꼽 and 배추, in index order.
    RunResult r = RunLookup({"배*", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "배\n배\n배\n배꼽\n배추\n");
    EXPECT_EQ(r.err, "");

    // Five headwords begin with 배, so a limit of 4 takes the three 배 and 배꼽, leaves out 배추 and
    // sets more.
    r = RunLookup({"--json", "--list", "4", "배*", files.dataPath});
    EXPECT_EQ(r.status, 0);
    QJsonObject o = ParseJson(r.out);
    EXPECT_TRUE(o["found"].toBool());
    EXPECT_TRUE(o["more"].toBool());
    EXPECT_EQ(o["prefix"].toString(), Q("배"));
    const QJsonArray list = o["list"].toArray();
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].toObject()["entry"].toInt(), EntriesOf("배")[0]);
    EXPECT_EQ(o["position"].toInt(), EntriesOf("배")[0]);
    EXPECT_EQ(list[3].toObject()["headword"].toString(), Q("배꼽"));
    // Said when the list stops short of them all.
    r = RunLookup({"--list", "4", "배*", files.dataPath});
    EXPECT_NE(r.err.find("more headwords begin with \"배\""), std::string::npos) << r.err;

    // Exactly as many as there are: no more.
    r = RunLookup({"--json", "--list", "5", "배*", files.dataPath});
    EXPECT_FALSE(ParseJson(r.out)["more"].toBool());
    // "*" alone: the first headwords of the index.
    r = RunLookup({"--list", "2", "*", files.dataPath});
    EXPECT_EQ(r.out, order[0] + "\n" + order[1] + "\n");
    r = RunLookup({"b*", files.dataPath});
    EXPECT_EQ(r.out, "Bae\nbae\n");

    // Nothing begins with it: its neighbours, marked, and exit 1.
    r = RunLookup({"밥*", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "no headword begins with \"밥\"; nearby headwords:\n바다\n배\n");
    r = RunLookup({"--json", "밥*", files.dataPath});
    o = ParseJson(r.out);
    EXPECT_FALSE(o["found"].toBool());
    // Neighbours never stand in for matches: the list holds only headwords that begin with the
    // prefix, here none.
    EXPECT_TRUE(o["list"].toArray().isEmpty());
    EXPECT_EQ(o["neighbours"].toArray().size(), 2);
}

TEST(LookupJson, EscapesQuotesBackslashesAndControls)
{
    TempDir dir;
    // A quote, a backslash and a control character are what JSON cannot hold bare. Passed as the
    // word and stored as the headword, they must come back unchanged from the parser in headword,
    // word and text; the entry adds a tab.
    const std::string head = "say \"hi\" \\ now\x01";
    const DictionaryFiles files = WriteDictionary(
        dir, "q", BuildDictionary(Cp949(head + "\n\tTab 한글\n\n")));
    const RunResult r = RunLookup({"--json", head, files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject o = ParseJson(r.out);
    EXPECT_EQ(o["headword"].toString(), QString::fromStdString(head));
    EXPECT_EQ(o["word"].toString(), QString::fromStdString(head));
    EXPECT_EQ(o["text"].toString(), QString::fromStdString(head) + Q("\n\tTab 한글\n\n"));
}

TEST(LookupText, LongEntryDecodesAcrossChunks)
{
    // Odd ASCII bytes put double-byte characters across every 1024-byte chunk.
    std::string body;
    // A repeat takes 9 bytes in code page 949, one for x and two for each of the four syllables,
    // so the body has 2700 bytes and spans several chunks. 1024 is 113 times 9 and 7 over, so the
    // break moves within the repeat from one chunk to the next.
    for (int i = 0; i < 300; ++i)
        body += "x가나다라";
    TempDir dir;
    const DictionaryFiles files =
        WriteDictionary(dir, "long", BuildDictionary(Cp949("긴말\n" + body + "\n\n끝\n\n")));
    const RunResult r = RunLookup({"긴말", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "긴말\n" + body + "\n");
}

// What a conversion copied of bytes that are no code page 949 text is shown
// as U+FFFD, in the text, the list and JSON alike.
TEST(LookupText, BytesThatAreNoTextShowAsReplacementCharacters)
{
    TempDir dir;
    // \xca could lead a double-byte character but forms none with the letter a behind it, so it
    // alone is replaced and the a stays. The literal is split after it because a hex escape would
    // otherwise swallow the a. \x80 and \xff stand for nothing by themselves, and 숲 after \x80
    // must still be read whole.
    const std::string text = "ok\nfine\n\n" + Cp949("나무") + "\ntree \xca" "and\x80" + Cp949("숲") + "\xff\n\n" +
                             Cp949("숲") + "\xff\nwood\n\nzz\nend\n\n";
    const DictionaryFiles files = WriteDictionary(dir, "stray", BuildDictionary(text));
    RunResult r = RunLookup({"나무", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "나무\ntree \uFFFDand\uFFFD숲\uFFFD\n");
    r = RunLookup({"--list", "5", "ok", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    // ASCII headwords sort before Hangul, so zz comes second. Only four entries exist, though five
    // were asked for.
    EXPECT_EQ(r.out, "ok\nzz\n나무\n숲\uFFFD\n");
    r = RunLookup({"--json", "나무", files.dataPath});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ParseJson(r.out)["text"].toString(), Q("나무\ntree \uFFFDand\uFFFD숲\uFFFD\n\n"));
}

TEST(LookupFiles, IndexIsFoundBesideARelativeDataPath)
{
    TempDir dir;
    WriteDictionary(dir, "d", BuildDictionary("one\n1\n\ntwo\n2\n\n"));
    // d.sdd carries no folder, so it can be opened only if the program runs in dir, and the index
    // name derived from it has to be relative as well.
    const RunResult r = RunLookup({"two", "d.sdd"}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two\n2\n");
}

TEST(LookupFiles, EmptyDictionaryHasNoNeighbours)
{
    TempDir dir;
    const DictionaryFiles files = WriteDictionary(dir, "e", BuildDictionary(""));
    const RunResult r = RunLookup({"--json", "a", files.dataPath});
    // A dictionary without entries is sound, so the word is merely absent. Empty data with an
    // index that has entries is trouble instead, as the emptydata case of the next test shows.
    EXPECT_EQ(r.status, 1);
    const QJsonObject o = ParseJson(r.out);
    EXPECT_EQ(o["entries"].toInt(), 0);
    EXPECT_TRUE(o["neighbours"].toArray().isEmpty());
}

TEST(LookupFiles, MissingOrDamagedFilesExitTwoNamingTheFile)
{
    TempDir dir;
    const TestDictionary good = BuildDictionary("alpha\na\n\nbeta\nb\n\n");
    std::string pastEnd = good.index;
    // A record takes 4 bytes, so byte 4 is the first one of entry 1.
    pastEnd[4] = '\x7F'; // entry 1 now points far beyond the data
    // Two good records make 8 bytes; two more leave 10, no whole number of records, and the index
    // is blamed. An offset past the end is reported against the data file, although the changed
    // byte is in the index.
    const struct {
        const char* name;
        std::string data;
        std::string index;
        const char* blamed; // extension of the file the message names
    } cases[] = {
        {"oddsize", good.data, good.index + "\x01\x02", ".sdx"},
        {"pastend", good.data, pastEnd, ".sdd"},
        {"emptydata", "", good.index, ".sdd"},
    };
    for (const auto& c : cases) {
        const std::string data = dir.Write(std::string(c.name) + ".sdd", c.data);
        dir.Write(std::string(c.name) + ".sdx", c.index);
        // The damage must show for a word in an intact entry (alpha), for the damaged one and for
        // an absent one: none may end as found or not found.
        for (const char* word : {"alpha", "beta", "zzz"}) {
            const RunResult r = RunLookup({word, data});
            EXPECT_EQ(r.status, 2) << c.name << " " << word << " " << r.out;
            EXPECT_NE(r.err.find(dir.File(std::string(c.name) + c.blamed)), std::string::npos)
                << c.name << ": " << r.err;
        }
        const RunResult j = RunLookup({"--json", "alpha", data});
        EXPECT_EQ(j.status, 2);
        EXPECT_FALSE(ParseJson(j.out)["error"].toString().isEmpty());
    }

    // The index path is derived from the data path, so the message must name noindex.sdx, a file
    // the caller never mentioned.
    const std::string noIndex = dir.Write("noindex.sdd", good.data);
    RunResult r = RunLookup({"alpha", noIndex});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir.File("noindex.sdx")), std::string::npos) << r.err;
    r = RunLookup({"alpha", dir.File("nothing.sdd")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(dir.File("nothing.sdd")), std::string::npos) << r.err;
}

TEST(LookupFiles, RandomBytesNeverCrashOrHang)
{
    TempDir dir;
    // The fixed seed gives the same files on each run, so a failing round can be repeated.
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::string data(rng() % 3000, '\0'), index(rng() % 200, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        // About three bytes in four are below 8, which makes small offsets likely enough that some
        // records lead into the data and do not just fail the range check.
        for (char& c : index)
            c = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 8); // some offsets in range
        const std::string path = dir.Write("r.sdd", data);
        dir.Write("r.sdx", index);
        const RunResult r = RunLookup({"--list", "5", "word", path});
        // What is found does not matter here, only that the process ends with one of its three
        // statuses.
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << round << ": " << r.status;
    }
}

TEST(LookupUsage, BadArgumentsAndHelp)
{
    // A dictionary that opens, so that only the argument can be at fault,
    // and the message must name it.
    TempDir dir;
    const DictionaryFiles files = WriteDictionary(dir, "d", BuildDictionary("-ness\nsuffix\n\n"));
    const std::string dic = files.dataPath;
    // Both spellings of --list are checked, and giving it twice is refused even when the two
    // values agree. The rows without a data file must fail on the argument before any dictionary
    // is sought.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--list", "0", "a", dic}, "--list needs a number from 1 up, not \"0\""},
        {{"--list=0", "a", dic}, "--list needs a number from 1 up, not \"0\""},
        {{"--list", "x", "a", dic}, "--list needs a number from 1 up, not \"x\""},
        {{"--frobnicate", "a", dic}, "unknown option --frobnicate"},
        {{"-x", "a"}, "unknown option -x"},
        {{"a", dic, "c"}, "one word, and at most one dictionary"},
        {{"-l", "a"}, "--list-dicts takes no word"},
        {{"a", "--use"}, "--use needs the name of a registered dictionary"},
        {{"--list", "5", "--list", "6", "a", dic}, "--list is given twice"},
        {{"--list=5", "a", "--list=5", dic}, "--list is given twice"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunLookup(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(std::string("sendalo-lookup: ") + c.says), std::string::npos) << r.err;
        // Nothing may reach stdout on a wrong call, so a script reading it cannot take the message
        // for an entry.
        EXPECT_EQ(r.out, "") << c.says;
    }
    // A word that begins with '-' comes after "--".
    EXPECT_EQ(RunLookup({"--", "-ness", files.dataPath}).out, "-ness\nsuffix\n");
    const RunResult help = RunLookup({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: sendalo-lookup"), std::string::npos);
}

// A data file of the given size, sparse, of zero bytes but for bytes
// written (unscrambled) at their places: a file of gigabytes costs no disk.
std::string SparseData(const std::string& path, std::uint64_t size,
                       const std::vector<std::pair<std::uint64_t, std::string>>& bytes = {})
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0) << path;
    // Growing the file this way leaves a hole that reads as zero bytes without being written.
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
    // The pair is taken by value because ScrambleBuffer changes the text in place and the caller's
    // list is const.
    for (auto [at, text] : bytes) {
        ScrambleBuffer(text.data(), text.size());
        EXPECT_EQ(pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)), static_cast<ssize_t>(text.size()));
    }
    close(fd);
    return path;
}

// A scrambled zero byte reads as 'Z': a headword of 256 of them, no end mark.
const std::string kZeros(HEADWORD_READ, 'Z');

// Tells whether AddressSanitizer is built in. Tests that run the program under an address-space
// limit ask this first and skip, since its shadow memory alone would exceed the limit.
bool SanitizerBuild()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

TEST(LookupFiles, OnlyRegularFilesAreRead)
{
    // A pipe would hold the look-up for ever (RunLookup gives up after 10
    // seconds), a device never end.
    TempDir dir;
    const TestDictionary good = BuildDictionary("alpha\na\n\n");
    // Opening a pipe for reading waits until someone opens it for writing, and here nobody does.
    // So the kind of file has to be known before an open that can wait.
    ASSERT_EQ(mkfifo(dir.File("pipe.sdd").c_str(), 0600), 0);
    dir.Write("pipe.sdx", good.index);
    dir.Write("pipeindex.sdd", good.data);
    ASSERT_EQ(mkfifo(dir.File("pipeindex.sdx").c_str(), 0600), 0);
    // The link itself is allowed; what counts is the file it leads to. /dev/zero never reports an
    // end, so reading it whole would not finish.
    ASSERT_EQ(symlink("/dev/zero", dir.File("zero.sdd").c_str()), 0);
    dir.Write("zero.sdx", good.index);
    dir.Write("zeroindex.sdd", good.data);
    ASSERT_EQ(symlink("/dev/zero", dir.File("zeroindex.sdx").c_str()), 0);
    // The pipe and the device each stand once as the data file and once as the index, with a good
    // file as the partner. The message must name the one refused, not always the data file given.
    const struct {
        const char* data;
        const char* refused;
    } cases[] = {
        {"pipe.sdd", "pipe.sdd"},
        {"pipeindex.sdd", "pipeindex.sdx"},
        {"zero.sdd", "zero.sdd"},
        {"zeroindex.sdd", "zeroindex.sdx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        RunResult r = RunLookup({"alpha", dir.File(c.data)});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(dir.File(c.refused) + ": not a regular file"), std::string::npos) << r.err;
        r = RunLookup({"--json", "--list", "5", "alpha", dir.File(c.data)});
        EXPECT_EQ(r.status, 2);
        const QJsonObject o = ParseJson(r.out);
        EXPECT_TRUE(o["error"].toString().endsWith(": not a regular file")) << r.out;
        EXPECT_EQ(o["file"].toString(), QString::fromStdString(dir.File(c.refused)));
    }
}

TEST(LookupFiles, AnotherUsersLinkInThePathIsNotFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    TempDir dir;
    // The text serves as a marker: if it shows up in stdout, a link was followed.
    const TestDictionary good = BuildDictionary("alpha\nthe user's own\n\n");
    for (const char* folder : {"home", "index", "shared"})
        std::filesystem::create_directories(dir.File(folder));
    dir.Write("home/words.sdd", good.data);
    dir.Write("home/words.sdx", good.index);
    dir.Write("index/words.sdd", good.data);
    // One link replaces a folder in the middle of the data path, the other is the index file
    // itself. The second is reached only through the derived path, so checking the given path
    // alone would not be enough.
    for (const auto& [target, link] : {std::pair{dir.File("home"), dir.File("shared/out")},
                                       std::pair{dir.File("home/words.sdx"), dir.File("index/words.sdx")}}) {
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        // lchown changes the owner of the link and leaves its target alone; chown would follow it.
        // The new owner must differ from the user running the test, who is root here.
        ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    }
    // For a link among the folders the message adds in brackets which part of the path it is. For
    // the file itself the path already says so.
    const struct {
        std::string data, refused;
    } cases[] = {
        {dir.File("shared/out/words.sdd"), dir.File("shared/out/words.sdd") + ": a symbolic link owned by another user (" +
                                               dir.File("shared/out") + ")"},
        {dir.File("index/words.sdd"), dir.File("index/words.sdx") + ": a symbolic link owned by another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        const RunResult r = RunLookup({"alpha", c.data});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.refused), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("the user's own"), std::string::npos);
    }
}

TEST(LookupText, EntryWithoutAnEndIsCutAtTheBound)
{
    // 3 GiB of zero bytes: no end mark anywhere. The text stops after 16 MiB
    // read, and the look-up says so; a double-byte character whose trail lies
    // past the cut is left out. 81 41 is one character whose trail is no
    // high byte, so the reading rules' count does not see b0 as a lead byte.
    TempDir dir;
    const std::uint64_t cut = ENTRY_TEXT_LIMIT;
    // The four bytes lie at cut - 3 to cut, so b0 is the last byte read and its trail a1 the first
    // one left out. The text is thus cut - 3 times Z and the one character 81 41. At 3 GiB the
    // file also lies beyond what a signed 32-bit size can hold.
    const std::string path = SparseData(dir.File("zero.sdd"), 3ull << 30, {{cut - 3, "\x81\x41\xb0\xa1"}});
    dir.Write("zero.sdx", IndexOf({0}));
    std::u16string tail;
    ASSERT_TRUE(platform::AnsiToWide("\x81\x41", tail));
    const std::string expected = std::string(cut - 3, 'Z') + platform::ToUtf8(tail);

    RunResult r = RunLookup({kZeros, path});
    EXPECT_EQ(r.status, 0) << r.err;
    // The character 81 41 takes 3 bytes in UTF-8, so expected is again cut bytes long: 16777216,
    // and 16777217 with the closing line feed.
    EXPECT_EQ(r.out.size(), expected.size() + 1);
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of 16 MiB.
    EXPECT_TRUE(r.out == expected + "\n") << "the text is not the file's first 16 MiB";
    EXPECT_NE(r.err.find("cut"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;

    r = RunLookup({"--json", kZeros, path});
    EXPECT_EQ(r.status, 0) << r.err;
    QJsonObject o = ParseJson(r.out);
    EXPECT_TRUE(o["cut"].toBool());
    EXPECT_EQ(o["text"].toString().toStdString().size(), expected.size());

    // A text with its end is whole and not cut.
    const DictionaryFiles files = WriteDictionary(dir, "fine", BuildDictionary("one\n1\n\n"));
    r = RunLookup({"--json", "one", files.dataPath});
    o = ParseJson(r.out);
    EXPECT_EQ(o["text"].toString(), "one\n1\n\n");
    EXPECT_FALSE(o["cut"].toBool());
    EXPECT_TRUE(o.contains("cut"));
}

TEST(LookupText, LackOfMemoryIsTroubleNotACrash)
{
    if (SanitizerBuild())
        GTEST_SKIP() << "a sanitizer reserves far more address space than the limit";
    if (!AddressSpaceLimitHolds())
        GTEST_SKIP() << "an address-space limit does not hold here (an emulator)";
    TempDir dir;
    const std::string path = SparseData(dir.File("zero.sdd"), 1ull << 30);
    dir.Write("zero.sdx", IndexOf({0}));
    // Held as UTF-16, 16 MiB of single-byte characters would take 32 of these 40 MiB by
    // themselves.
    const rlim_t limit = 40 << 20; // less than a 16 MiB text takes decoded
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json);
        std::vector<std::string> args{kZeros, path};
        if (json)
            args.insert(args.begin(), "--json");
        const RunResult r = RunLookup(args, {}, limit);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
        // Even without memory for the text, --json must still deliver an object that can be
        // parsed.
        if (json) {
            EXPECT_EQ(ParseJson(r.out)["error"].toString(), "out of memory");
        }
    }
    // The same limit holds a small look-up.
    const DictionaryFiles files = WriteDictionary(dir, "small", BuildDictionary("one\n1\n\n"));
    // The counter-check: if the program could not start under this limit at all, the failures
    // above would prove nothing.
    EXPECT_EQ(RunLookup({"one", files.dataPath}, {}, limit).status, 0);
}

TEST(LookupList, DamageMetPartWayEndsWhatWasPrinted)
{
    // Entries a..h in order; entry 3 is damaged. The list from entry 1 gives
    // the two before it, then trouble; JSON stays one object.
    TempDir dir;
    std::string text;
    std::vector<std::uint32_t> offsets;
    // An entry such as a, line feed, a and two line feeds takes 5 bytes, so the offsets are 0, 5,
    // 10 and so on to 35, in 40 bytes of data.
    for (char c = 'a'; c <= 'h'; ++c) {
        offsets.push_back(static_cast<std::uint32_t>(text.size()));
        text += std::string(1, c) + "\n" + c + "\n\n";
    }
    const struct {
        const char* name;
        std::uint32_t badOffset;
        const char* blamed;
    } cases[] = {
        {"past", 0x7FFFFFFF, "points past the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint32_t> damaged = offsets;
        // Entry 3 is d. Its offset of 15 is replaced by one far outside the 40 bytes.
        damaged[3] = c.badOffset;
        std::string data = text;
        ScrambleBuffer(data.data(), data.size());
        const std::string dataPath = dir.Write(std::string(c.name) + ".sdd", data);
        dir.Write(std::string(c.name) + ".sdx", IndexOf(damaged));

        // The limit is far above the 8 entries, so only the damage can end the list. b and c are
        // already out by then and stay; the status alone tells that the list is not complete.
        RunResult r = RunLookup({"--list", "1000000000", "b", dataPath});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "b\nc\n");
        EXPECT_NE(r.err.find(c.blamed), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(dataPath), std::string::npos) << r.err;

        // Found at b, and absent: bb stands at c.
        for (const auto& [word, first] : {std::pair{"b", 1}, std::pair{"bb", 2}}) {
            r = RunLookup({"--json", "--list", "1000000000", word, dataPath});
            EXPECT_EQ(r.status, 2) << word;
            // A single line feed means a single line: the error joins the object already begun and
            // does not start a second one.
            EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
            const QJsonObject o = ParseJson(r.out);
            const QJsonArray list = o["list"].toArray();
            ASSERT_EQ(list.size(), 3 - first) << r.out;
            for (int i = 0; i < list.size(); ++i)
                EXPECT_EQ(list[i].toObject()["entry"].toInt(), first + i);
            EXPECT_TRUE(o["error"].toString().contains(c.blamed)) << r.out;
            EXPECT_EQ(o["file"].toString(), QString::fromStdString(dataPath));
        }
        // A list that stops before the damage is sound.
        r = RunLookup({"--json", "--list", "2", "b", dataPath});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(ParseJson(r.out).contains("error"));
    }
}

TEST(LookupList, ALongListIsWrittenAsItIsRead)
{
    // Two million records: the headwords go out as they come, in memory
    // that does not grow with the list.
    if (SanitizerBuild())
        GTEST_SKIP() << "a sanitizer reserves far more address space than the limit";
    TempDir dir;
    const std::uint32_t count = 2000000;
    // Two entries are enough: a at byte 0 and x at byte 3. Record 0 points to a and the other
    // 1999999 to x, which keeps the data tiny while the index reaches 8000000 bytes.
    std::string data = "a\n\nx\n\n";
    ScrambleBuffer(data.data(), data.size());
    const std::string dataPath = dir.Write("many.sdd", data);
    std::string index;
    index.reserve(count * 4);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t record[4];
        WriteIndexRecord(record, i == 0 ? 0 : 3);
        index.append(reinterpret_cast<const char*>(record), 4);
    }
    dir.Write("many.sdx", index);
    const rlim_t limit = 40 << 20;
    RunResult r = RunLookup({"--list", "1000000000", "a", dataPath}, {}, limit);
    EXPECT_EQ(r.status, 0) << r.err;
    // A headword and its line feed take 2 bytes, so two million of them make 4000000.
    EXPECT_EQ(r.out.size(), 2u * count);
    EXPECT_EQ(r.out.substr(0, 4), "a\nx\n");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), 'x'), count - 1);

    r = RunLookup({"--json", "--list", "1000000000", "a", dataPath}, {}, limit);
    EXPECT_EQ(r.status, 0) << r.err;
    std::size_t items = 0;
    // Counting starts at the list key, so objects printed before it, such as the matches, are not
    // counted as list items.
    const std::size_t list = r.out.find("\"list\":[");
    ASSERT_NE(list, std::string::npos);
    for (std::size_t at = r.out.find("{\"entry\":", list); at != std::string::npos;
         at = r.out.find("{\"entry\":", at + 1))
        ++items;
    EXPECT_EQ(items, count);
    // The final item is number 1999999, and the list closes directly before the object does: the
    // whole object was finished, not broken off.
    const std::string last = ",{\"entry\":" + std::to_string(count - 1) + ",\"headword\":\"x\"}]}\n";
    EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
}

} // namespace
