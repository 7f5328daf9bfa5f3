// Other formats made into dictionaries: every format read back by the
// format's reading rules and by sendalo-lookup, the refusals of damaged or
// hostile sources, and nothing left behind by a failure.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "common/reader.h"
#include "converter/import/badrecords.h"
#include "converter/import/import.h"
#include "converter/import/readers.h"
#include "converter/textscan.h"
#include "platform/file.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/importsources.h"
#include "tests/support/tempdir.h"

namespace {

using namespace std::string_literals;

namespace fs = std::filesystem;

// Keeps what a conversion reports, in the order it is reported, so that a test can compare the
// complete output and notice a message too many as well as one too few. Only the two reports are
// overridden; questions about replacing files get the base class's answers.
class RecordingObserver : public ConversionObserver {
public:
    void Message(const std::string& text) override { messages.push_back(text); }
    void LongHeadwordLine(std::uint64_t lineNumber) override { longLines.push_back(lineNumber); }
    // Joins the messages with a line end after each, the last one included. A message may itself
    // hold several lines, Korean and then English, so an expected string of four lines can be two
    // messages; tests that care about the number look at messages.size() instead. Without messages
    // the result is empty.
    std::string All() const
    {
        std::string all;
        for (const std::string& m : messages)
            all += m + "\n";
        return all;
    }

    std::vector<std::string> messages;
    // For an import these are line numbers of the source; for a plain ConvertToDictionary they are
    // lines of the text. One test below converts between the two before comparing.
    std::vector<std::uint64_t> longLines;
};

// Bare file names, without the folder and without descending into subfolders. They are sorted
// because directory_iterator gives no particular order, and callers compare the result with a
// literal list that must be in byte order too.
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every entry of a dictionary by the reading rules, sorted.
std::vector<std::string> EntriesOf(const std::string& dataPath, const std::string& indexPath)
{
    // EXPECT is used here because gtest's ASSERT macros return without a value and so cannot stand
    // in a function that returns one. A file that does not open is recorded as a failure and the
    // function goes on.
    platform::File data, index;
    EXPECT_TRUE(data.Open(dataPath));
    EXPECT_TRUE(index.Open(indexPath));
    std::vector<std::string> entries;
    for (std::int64_t k = 0; k < ReadEntryCount(index); ++k) {
        std::uint32_t offset = 0;
        EXPECT_TRUE(ReadEntryOffset(index, k, offset));
        entries.push_back(ReadEntryTextBytes(data, offset));
    }
    // The index has an order of its own, different from the order of the source, so both this
    // function and EntriesOfText sort before they are compared. Duplicates are kept, which means
    // that an entry stored twice or lost still makes the lists differ.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// The entries of a text, each up to and with its blank line, sorted.
std::vector<std::string> EntriesOfText(const std::string& text)
{
    std::vector<std::string> entries;
    // The text must close its last entry with a blank line as well, since the search relies on
    // finding "\n\n" from each start. For "a\nx\n\nb\ny\n\n" the first search stops at 3, the
    // entry is the 5 bytes from 0, and the next one starts at 5. An empty text gives no entries.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\n\n", at);
        entries.push_back(text.substr(at, end + 2 - at));
        at = end + 2;
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

std::string TempWrite(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    // Binary mode keeps CR LF, zero bytes and code page 949 bytes as given. The stream is a
    // temporary that is closed at the end of this statement, so the file is complete when the path
    // is returned. A file of that name is overwritten, which the CR LF case of the .index format
    // uses.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs a command line through the shell and returns what it printed, standard output and standard
// error in one string. The redirection is added at the end, so in "cd x && program" it belongs to
// the program. Callers put paths in single quotes, and so the paths must not contain one.
std::string RunShell(const std::string& command, int& exitCode)
{
    // The process number keeps test processes that run at the same time apart. In the fixture's
    // tests TMPDIR points to the scratch folder, so the file lands there; its name does not begin
    // with "sendaki-", and ScratchFiles therefore does not count it.
    const std::string out = command + " >'" + fs::temp_directory_path().string() + "/import-test-out." +
                            std::to_string(::getpid()) + "' 2>&1";
    const int status = std::system(out.c_str());
    // system() returns a wait status, not the exit code itself. A program ended by a signal has no
    // exit code and gives -1, which equals none of the codes the tests expect.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::string path = fs::temp_directory_path().string() + "/import-test-out." + std::to_string(::getpid());
    std::string printed = ReadFileBytes(path);
    fs::remove(path);
    return printed;
}

// A folder of scratch files of its own for every test, to see that none is left.
class Import : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string before setenv, because the pointer from getenv may no
        // longer hold after the environment changes. An unset variable is remembered as an empty
        // string. The folders dir and scratch are members and already exist at this point, so they
        // were made under the old setting.
        m_oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
        ::setenv("TMPDIR", scratch.Path().c_str(), 1);
    }
    void TearDown() override
    {
        // Empty stands for "was not set", so the variable is removed instead of being set to
        // nothing. This runs before the members are destroyed, and the next test starts from the
        // environment this one found.
        if (m_oldTmp.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_oldTmp.c_str(), 1);
    }
    // What the import left in the scratch folder (where the tests' own
    // folders are made too).
    std::vector<std::string> ScratchFiles() const
    {
        std::vector<std::string> names = Names(scratch.Path());
        // The filter goes by the prefix of the program's own scratch files. Without it, the
        // folders that the tests make while TMPDIR points here, and the output file of RunShell,
        // would be reported as leftovers.
        std::erase_if(names, [](const std::string& name) { return !name.starts_with("sendaki-"); });
        return names;
    }
    // The usual outputs, side by side with the source in dir. With keepText false the path of the
    // text is empty, for tests that do not look at the text.
    ImportPaths PathsFor(const std::string& source, bool keepText = true) const
    {
        return {source, dir.File("d.sdd"), dir.File("d.sdx"), keepText ? dir.File("d.txt") : std::string()};
    }

    // Two folders, so that a listing of dir shows just the sources and the outputs, while
    // temporary files are looked for in scratch. They are removed with the fixture object, after
    // TearDown.
    TempDir dir, scratch;

private:
    std::string m_oldTmp;
};

// Hangul, Hanja, Latin, a blank line inside a definition, and a character
// outside code page 949.
const std::vector<SourceEntry> ENTRIES = {
    {"나무", "tree\nwood"},
    {"漢字", "한자 (Hanja)"},
    {"apple", "a fruit\n\nred or green\n"},
    {"웃음", "smile \xF0\x9F\x98\x80"},
};
// What they become: the blank line kept visible (an ideographic space), '?'
// for the character.
const std::string ENTRIES_TEXT = "나무\ntree\nwood\n\n漢字\n한자 (Hanja)\n\napple\na fruit\n\xE3\x80\x80\nred or green\n\n"
                                 "웃음\nsmile ?\n\n";

// One source format and what must come of it. The source is made by a function, not given as
// bytes, because most formats are several files whose names and offsets have to agree, and each
// case needs them in a fresh folder.
struct FormatCase {
    const char* name;
    std::function<std::string(const std::string& folder)> write; // the source's path
    std::string text; // UTF-8 of the code page 949 text expected
};

// Each case goes through the same four checks: the kept text in source order, the entries found
// through the index, the answer of the lookup program, and the list of files left behind. The
// entries are shared by most cases, so a difference points to the format and not to the data.
TEST_F(Import, EveryFormatBecomesTheDictionaryItsEntriesMake)
{
    // A list escapes tabs, line ends and backslashes, which no other format here needs. The
    // additional definition holds a real tab, a backslash inside a word and a backslash before x;
    // all three must come back as they went in.
    std::vector<SourceEntry> withEscapes = ENTRIES;
    withEscapes.push_back({"escapes", "col1\tcol2 back\\slash \\x"});
    const std::string escapesText = ENTRIES_TEXT + "escapes\ncol1\tcol2 back\\slash \\x\n\n";
    // The last entry holds a character outside code page 949, so it is dropped before the list is
    // encoded. The expected text is cut at that entry's headword to match.
    std::vector<SourceEntry> encodable(ENTRIES.begin(), ENTRIES.end() - 1);
    const std::string encodableText = ENTRIES_TEXT.substr(0, ENTRIES_TEXT.find("웃음"));

    const FormatCase cases[] = {
        {"list, UTF-8", [&](const std::string& f) { return TempWrite(f, "a.tsv", TabListOf(withEscapes)); }, escapesText},
        {"list, UTF-8 with a byte-order mark and CR LF",
         [&](const std::string& f) {
             std::string list = "\xEF\xBB\xBF" + TabListOf(ENTRIES);
             // Inserting at the line end puts the CR there and moves the LF one place on, so the
             // search must continue two places further. With a smaller step it would find the same
             // LF again and not finish. The byte-order mark in front must not become part of the
             // first headword, which the lookup of 나무 below would notice.
             for (std::size_t at = 0; (at = list.find('\n', at)) != std::string::npos; at += 2)
                 list.insert(at, "\r");
             return TempWrite(f, "a.tab", list);
         },
         ENTRIES_TEXT},
        {"list, code page 949", [&](const std::string& f) { return TempWrite(f, "a.txt", Cp949(TabListOf(encodable))); },
         encodableText},
        {".ifo 2.4.2, plain text", [&](const std::string& f) { return WriteIfoDictionary(f, "a", ENTRIES); }, ENTRIES_TEXT},
        {".ifo 3.0.0, 64-bit offsets, kinds in the fields, chunked .dz",
         [&](const std::string& f) {
             return WriteIfoDictionary(f, "a", ENTRIES, {"3.0.0", true, "", Packing::Chunked});
         },
         ENTRIES_TEXT},
        {".ifo, phonetic and markup fields, plain gzip .dz",
         [&](const std::string& f) {
             // The kinds "th" in the .ifo announce a phonetic field and then a markup field,
             // parted by a zero byte. The first entry keeps "tri:" as a line of its own, and both
             // references, hexadecimal D55C and decimal 54620, are the same letter 한. The second
             // entry begins with the zero: its phonetic field is empty and leaves no line, nor
             // does the line break that its first paragraph tag would start with.
             return WriteIfoDictionary(f, "a",
                                       {{"나무", std::string("tri:") + '\0' + "<b>tree</b><br/>wood &lt;n.&gt; &#xD55C;&#54620;"},
                                        {"漢字", std::string(1, '\0') + "<p>한자</p><p>&amp; more</p>"}},
                                       {"2.4.2", false, "th", Packing::Gzip});
         },
         "나무\ntri:\ntree\nwood <n.> 한한\n\n漢字\n한자\n& more\n\n"},
        {".index, plain .dict", [&](const std::string& f) { return WriteIndexDictionary(f, "a", ENTRIES); }, ENTRIES_TEXT},
        {".index, chunked .dict.dz",
         [&](const std::string& f) { return WriteIndexDictionary(f, "a", ENTRIES, Packing::Chunked); }, ENTRIES_TEXT},
        {".index with CR LF lines",
         [&](const std::string& f) {
             // The index is written normally and then overwritten under the same name with CR LF
             // lines. The .dict beside it still fits, because the offsets count bytes of the .dict
             // and not of the index.
             const std::string path = WriteIndexDictionary(f, "a", ENTRIES);
             std::string index = ReadFileBytes(path);
             for (std::size_t at = 0; (at = index.find('\n', at)) != std::string::npos; at += 2)
                 index.insert(at, "\r");
             return TempWrite(f, "a.index", index);
         },
         ENTRIES_TEXT},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string source = c.write(folder.Path());
        // Listed before the import, so that the check at the end can ask for exactly these files
        // and the three outputs. A changed, renamed or extra file in the folder would show there.
        const std::vector<std::string> inputs = Names(folder.Path());
        ImportPaths paths{source, folder.File("d.sdd"), folder.File("d.sdx"), folder.File("d.txt")};
        ImportOptions options;
        // ENTRIES holds a character that code page 949 lacks, and without this choice the import
        // fails at it, as a later test shows.
        options.unencodable = UnencodablePolicy::Replace;
        RecordingObserver observer;
        ASSERT_EQ(ImportToDictionary(paths, observer, options), ConvertOutcome::Done) << observer.All();

        const std::string expected = Cp949(c.text);
        EXPECT_EQ(ReadFileBytes(paths.text), expected);
        EXPECT_EQ(EntriesOf(paths.data, paths.index), EntriesOfText(expected));
        int exitCode = -1;
        // 나무 is the first entry in each case, so the answer can be taken from the beginning of the
        // expected text. The program's path is a string literal from the build that joins with its
        // neighbours. The answer is compared in UTF-8, not in code page 949.
        const std::string found = RunShell("'" LOOKUP_PROGRAM "' 나무 '" + paths.data + "'", exitCode);
        EXPECT_EQ(exitCode, 0);
        // The search finds the line end of the entry's last line; adding 1 keeps that line end and
        // leaves out the blank line. From "나무\ntree\nwood\n\n" the answer is "나무\ntree\nwood\n".
        EXPECT_EQ(found, c.text.substr(0, c.text.find("\n\n") + 1));

        std::vector<std::string> names = inputs;
        names.insert(names.end(), {"d.sdd", "d.sdx", "d.txt"});
        std::sort(names.begin(), names.end());
        EXPECT_EQ(Names(folder.Path()), names);
        EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
    }
}

TEST_F(Import, ReplacedCharactersAreWarnedOfByEntry)
{
    std::vector<SourceEntry> entries = ENTRIES;
    // A no-break space and an em dash are not in code page 949 either, but they are written as a
    // plain space and as the dash that it does have. They count as the 2 equivalents of the
    // summary, the emoji as the 1 question mark, and this entry's line is not named in the
    // warning.
    entries.push_back({"dash", "a\u00A0b \u2014 c"});
    const std::string source = WriteIndexDictionary(dir.Path(), "a", entries);
    ImportOptions options;
    options.unencodable = UnencodablePolicy::Replace;
    RecordingObserver observer;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), observer, options), ConvertOutcome::Done);
    // The two header lines come first: the fourth entry is line 6. The
    // fifth lost nothing: its characters have equivalents.
    EXPECT_EQ(observer.All(), "경고: 코드 페이지 949에 없는 문자를 ?로 바꾸었습니다 - " + source + ": 줄 6\n"
                              "Warning: characters that code page 949 cannot hold were written as ? - " + source + ": line 6\n"
                              "경고: 코드 페이지 949에 없는 문자 2자는 같은 뜻의 문자로, 1자는 ?로 썼습니다 - " + source + "\n"
                              "Warning: of the characters that code page 949 cannot hold, 2 were written as their equivalents "
                              "there and 1 as ? - " + source + "\n"
                              "항목 5개, 건너뜀 0개 - " + source + "\n5 entries, 0 skipped - " + source + "\n");
    // The kept text shows both kinds of replacement: "smile ?" in the fourth entry, and "a b ― c"
    // with its two equivalents in the fifth.
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(ENTRIES_TEXT + "dash\na b ― c\n\n"));
}

// With default options such a character ends the import. Twelve entries offend, two more than are
// named, so the test sees both the complete list of ten and the place where it stops.
TEST_F(Import, UnencodableCharactersFailNamingTheFirstTenPlaces)
{
    std::vector<SourceEntry> entries;
    for (int i = 0; i < 12; ++i)
        entries.push_back({"w" + std::to_string(i), "\xF0\x9F\x98\x80"});
    const std::string source = dir.Write("a.tsv", TabListOf(entries));
    // An earlier dictionary file under the output name. After the failure it must hold the same
    // bytes, and neither an index nor a text may have appeared beside it.
    dir.Write("d.sdd", "earlier");
    RecordingObserver observer;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), observer), ConvertOutcome::Failed);
    // The tenth place ends the search.
    EXPECT_EQ(observer.All(), "코드 페이지 949에 없는 문자가 있습니다 - " + source + ": 줄 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
                              "Characters that code page 949 cannot hold - " + source + ": lines 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.tsv", "d.sdd"}));
    EXPECT_EQ(ReadFileBytes(dir.File("d.sdd")), "earlier");
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
}

TEST_F(Import, LongHeadwordsAreNumberedAsInTheSource)
{
    const std::string longWord(31, 'x');
    const std::string source = dir.Write("a.tsv", "a\tone\\ntwo\\nthree\n\n" + longWord + "\tdef\n");
    RecordingObserver observer;
    ASSERT_EQ(ImportToDictionary(PathsFor(source, false), observer), ConvertOutcome::Done);
    EXPECT_EQ(observer.longLines, (std::vector<std::uint64_t>{3})); // line 6 of the text
}

// Enough entries that several threads share each batch, a long headword
// among every 7000: a list and the UTF-8 of its text.
constexpr int MANY = 40000;
std::string ManyHeadword(int i)
{
    // The headwords at 3, 7003, 14003, 21003, 28003 and 35003 are long, six of the 40000. The
    // number at the end makes each headword different, so that a test can find one entry by its
    // headword.
    return (i % 7000 == 3 ? std::string(40, 'L') : "단어") + std::to_string(i);
}
// Appends to both strings, so callers pass empty ones. Counting starts at 1 to make the number of
// an entry equal to its line in the list. A line end inside a definition is the two characters
// backslash and n in the list and a real one in the text, where an entry thus takes four lines.
void MakeMany(std::string& list, std::string& text)
{
    for (int i = 1; i <= MANY; ++i) {
        list += ManyHeadword(i) + "\t뜻 " + std::to_string(i) + "\\n둘째 줄\n";
        text += ManyHeadword(i) + "\n뜻 " + std::to_string(i) + "\n둘째 줄\n\n";
    }
}

// The text keeps the order of the source, and what is reported is what the
// first entry in that order calls for: of a refusal, only the refusal, though
// the conversion had come to long headwords before it.
TEST_F(Import, ManyEntriesKeepTheirOrderAndTheFirstRefusalWins)
{
    constexpr int COUNT = MANY;
    auto headword = ManyHeadword;
    std::string list, expected;
    MakeMany(list, expected);
    const std::string source = dir.Write("a.tsv", list);
    RecordingObserver observer;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), observer), ConvertOutcome::Done) << observer.All();
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(expected));
    std::vector<std::uint64_t> longLines;
    for (int i = 3; i <= COUNT; i += 7000)
        longLines.push_back(static_cast<std::uint64_t>(i));
    EXPECT_EQ(observer.longLines, longLines);

    // The tab after the headword keeps a shorter number from matching the beginning of a longer
    // one, 1500 in 15000 for instance. The offsets are those of the unchanged list. They hold in
    // an altered copy just as far as its first change, which is why both uses below work from the
    // end towards the front.
    auto lineAt = [&](int i) { return list.find(headword(i) + "\t"); };
    std::string broken = list;
    broken.replace(lineAt(15000), headword(15000).size(), "a\rb");
    broken.replace(lineAt(12000), headword(12000).size(), " ");
    dir.Write("a.tsv", broken);
    RecordingObserver refused;
    ImportOptions strict;
    strict.strict = true;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), refused, strict), ConvertOutcome::Failed);
    EXPECT_EQ(refused.All(), "Cannot import - " + source + ": line 12000: an empty headword\n");
    EXPECT_EQ(refused.longLines, std::vector<std::uint64_t>{});

    std::string unencodable = list;
    // Ten places, 39000 down to 3000 in steps of 4000, exactly as many as a message names. Going
    // downwards keeps the offsets of lineAt right, because an insertion moves what follows it and
    // not what comes before.
    for (int i = 39000; i >= 3000; i -= 4000)
        unencodable.insert(lineAt(i), "\xF0\x9F\x98\x80");
    dir.Write("a.tsv", unencodable);
    RecordingObserver failed;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), failed), ConvertOutcome::Failed);
    // The places must come in the order of the source although they lie far apart in work shared
    // between threads. Only this part is searched for, since the message also has a Korean line.
    EXPECT_NE(failed.All().find(": lines 3000, 7000, 11000, 15000, 19000, 23000, 27000, 31000, 35000, 39000\n"),
              std::string::npos)
        << failed.All();
    // The failures left the first dictionary and its text as they were.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.tsv", "d.sdd", "d.sdx", "d.txt"}));
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(expected));
}

// The conversion reads the text while it is made, the making held to a
// small bound: the same dictionary; and a conversion that ends before the
// text does, at once or part way, neither waits for it nor leaves anything.
TEST_F(Import, TheConversionReadsTheTextAsItIsMade)
{
    std::string list, text;
    MakeMany(list, text);
    const std::string source = dir.Write("a.tsv", list);
    ImportOptions options;
    // The text is about a megabyte, so with 4096 bytes allowed ahead of the conversion the making
    // has to wait and go on many times. If either side missed a signal of the other, the test
    // would hang here instead of failing.
    options.aheadBytes = 4096;
    RecordingObserver observer;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), observer, options), ConvertOutcome::Done) << observer.All();
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(text));
    EXPECT_EQ(EntriesOf(dir.File("d.sdd"), dir.File("d.sdx")), EntriesOfText(Cp949(text)));
    // Kept for the end of the test, where the three failing imports must have left the dictionary
    // byte for byte as it was.
    const std::string data = ReadFileBytes(dir.File("d.sdd"));

    // The stop says what the conversion of the text says, by source lines
    // (four lines of text an entry).
    options.limits.maxWordMemory = 3 << 19;
    TempDir other;
    RecordingObserver converted;
    // The reference for the stopped import: the text kept by the first import, converted alone
    // under the same limits and into another folder. It fails part way for lack of room for words,
    // after it has reported some long headwords.
    EXPECT_EQ(ConvertToDictionary({dir.File("d.txt"), other.File("d.sdd"), other.File("d.sdx")}, converted, options.limits),
              ConvertOutcome::Failed);
    ASSERT_EQ(converted.All(), std::string(NO_ROOM_FOR_WORDS) + "\n");
    std::vector<std::uint64_t> sourceLines;
    for (const std::uint64_t line : converted.longLines)
        sourceLines.push_back((line - 1) / 4 + 1);
    // If the limit were so small that the conversion stopped before the first long headword, both
    // lists would be empty and their comparison would prove nothing. A change of the limit has to
    // keep this true.
    ASSERT_FALSE(sourceLines.empty());
    RecordingObserver stopped;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), stopped, options), ConvertOutcome::Failed);
    EXPECT_EQ(stopped.All(), converted.All());
    EXPECT_EQ(stopped.longLines, sourceLines);

    RecordingObserver unopened;
    ImportPaths paths = PathsFor(source);
    // The folder does not exist, so the conversion ends at once, while the text has hardly been
    // begun. The import has to stop the making and return the one message about the file, with
    // nothing added about the text.
    paths.data = dir.File("missing/d.sdd");
    EXPECT_EQ(ImportToDictionary(paths, unopened, options), ConvertOutcome::Failed);
    EXPECT_EQ(unopened.All(), "Cannot open - " + paths.data + ": No such file or directory\n");

    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"a.tsv", "d.sdd", "d.sdx", "d.txt"}));
    EXPECT_EQ(ReadFileBytes(dir.File("d.sdd")), data);
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(text));
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
}

// An .index whose definitions lie scattered about the .dict (sorted by
// headword over definitions in another order): the text is the one of the
// entries in the order of the index; a bad offset, and a .dict cut short,
// are named as for definitions that lie in order: the first entry in the
// index that they concern.
TEST_F(Import, ScatteredDefinitionsKeepTheOrderOfTheIndexAndItsRefusals)
{
    constexpr int COUNT = 20000;
    // Filled by stepping 7919 places at a time round the 20000 entries: 0, 7919, 15838, 3757 and
    // so on. The step has no common factor with 20000, so each entry comes up exactly once and
    // neighbours in the index lie far apart in the .dict.
    std::vector<int> lying(COUNT); // the entries in the order of their definitions
    for (int i = 0; i < COUNT; ++i)
        lying[i] = static_cast<int>((static_cast<std::uint64_t>(i) * 7919) % COUNT);
    auto definition = [](int i) { return "뜻 " + std::to_string(i) + "\n둘째 줄\n"; };
    std::string dict;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> where(COUNT); // offset, size
    // The offset is the size of the .dict before the definition is added, so it has to be taken
    // first. The result is stored under the entry's number, which gives the positions in index
    // order although the definitions are written in another.
    for (const int i : lying) {
        where[i] = {dict.size(), definition(i).size()};
        dict += definition(i);
    }
    // The positions are a parameter so that the same index can be written with right and with
    // altered offsets. Lines have no header before them here, so entry i is on line i + 1.
    auto indexOf = [&](const std::vector<std::pair<std::uint64_t, std::uint64_t>>& at) {
        std::string index;
        for (int i = 0; i < COUNT; ++i)
            index += "단어" + std::to_string(i) + "\t" + Base64Number(at[i].first) + "\t" + Base64Number(at[i].second) + "\n";
        return index;
    };
    std::string text;
    for (int i = 0; i < COUNT; ++i)
        text += "단어" + std::to_string(i) + "\n" + definition(i) + "\n";
    dir.Write("a.dict", dict);
    const std::string source = dir.Write("a.index", indexOf(where));
    RecordingObserver observer;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), observer), ConvertOutcome::Done) << observer.All();
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(text));

    // The refusal expected for entry i, built from the offsets that `where` holds at the moment of
    // the call, not from those at its definition. The number given is the length of the .dict at
    // that time, which the last part of the test shortens.
    auto beyond = [&](int i, std::uint64_t length) {
        return "Cannot import - " + dir.File("a.dict") + ": bytes " + std::to_string(where[i].first) + " to " +
               std::to_string(where[i].first + where[i].second) + " lie beyond its end (" + std::to_string(length) +
               " bytes): a bad offset, or the file is truncated (" + source + " line " + std::to_string(i + 1) + ")\n";
    };
    std::vector<std::pair<std::uint64_t, std::uint64_t>> bad = where;
    // Entry 15000 starts past the end, and entry 12000 starts 3 bytes before it and runs over. The
    // refusal has to name 12000, the first of the two in the index, whatever order the definitions
    // are read in.
    bad[15000].first = dict.size() + 10;
    bad[12000].first = dict.size() - 3;
    dir.Write("a.index", indexOf(bad));
    RecordingObserver badOffsets;
    ImportOptions strict;
    strict.strict = true;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), badOffsets, strict), ConvertOutcome::Failed);
    // beyond() reads `where`, so the altered offsets are exchanged into it for one call and then
    // back. The rest of the test needs the right offsets in `where` again.
    std::swap(where, bad);
    EXPECT_EQ(badOffsets.All(), beyond(12000, dict.size()));
    std::swap(where, bad);
    // Not strict: both left out, named in the order of the index.
    RecordingObserver leftOut;
    // Written to names of their own, so that the dictionary of the first import stays as it is for
    // the comparison at the end. The line numbers expected are one more than the entry numbers,
    // 12001 and 15001.
    EXPECT_EQ(ImportToDictionary({source, dir.File("e.sdd"), dir.File("e.sdx"), {}}, leftOut), ConvertOutcome::Done);
    EXPECT_NE(leftOut.All().find(": line 12001 (its definition lies beyond the end of its file), line 15001 (its "
                                 "definition lies beyond the end of its file)\n"),
              std::string::npos)
        << leftOut.All();
    EXPECT_NE(leftOut.All().find("\n" + std::to_string(COUNT - 2) + " entries, 2 skipped - "), std::string::npos)
        << leftOut.All();
    fs::remove(dir.File("e.sdd"));
    fs::remove(dir.File("e.sdx"));

    // Cut in the middle of the definition that lies last.
    dir.Write("a.index", indexOf(where));
    const std::uint64_t cut = dict.size() - 5;
    dir.Write("a.dict", dict.substr(0, cut));
    int first = COUNT;
    for (int i = 0; i < COUNT; ++i)
        if (where[i].first + where[i].second > cut)
            first = std::min(first, i);
    // Makes sure that the cut hit a definition at all; otherwise beyond() would be called with an
    // entry that does not exist.
    ASSERT_LT(first, COUNT);
    RecordingObserver truncated;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), truncated, strict), ConvertOutcome::Failed);
    EXPECT_EQ(truncated.All(), beyond(first, cut));
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(text)); // the first import's, as it was
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
}

// A source that cannot be imported as a whole, or that has one bad record. The path is returned by
// the function because the file to name differs: a list, an .ifo, an .index, or in one case the
// .dict, which is refused as the wrong one to name.
struct ErrorCase {
    const char* name;
    std::function<std::string(const TempDir& d)> write; // the source's path
    std::string message; // a part of the one message
    bool oneRecord = false; // a fault of one record: refused when strict, else skipped
};

// Takes `cut` bytes off the end. The file must be at least that long, because the subtraction is
// unsigned.
void Truncate(const std::string& path, std::size_t cut)
{
    fs::resize_file(path, fs::file_size(path) - cut);
}

// Changes the first occurrence and writes the file back under the same path, which it returns so
// that it can end a case's function. Texts with zero bytes must come as std::string with their
// length. If the text is not there, the failure names it, and replace() then throws, which ends
// the test.
std::string ReplaceIn(const std::string& path, const std::string& from, const std::string& to)
{
    std::string bytes = ReadFileBytes(path);
    const std::size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
}

// Each case works in its own folder and must end in one message, with the folder unchanged. The
// expected messages are written with the paths of dir, because the folder of a case does not exist
// yet when the table is built.
TEST_F(Import, DamagedAndHostileSourcesAreRefusedLeavingNothing)
{
    const std::vector<SourceEntry> two = {{"나무", "tree"}, {"apple", "a fruit"}};
    const std::string bigChunks = std::string(600, 'a');
    const ErrorCase cases[] = {
        {"no .idx", [&](const TempDir& d) { WriteIfoDictionary(d.Path(), "a", two); fs::remove(d.File("a.idx")); return d.File("a.ifo"); },
         "missing companion file " + dir.File("a.idx")},
        {"no .dict", [&](const TempDir& d) { WriteIfoDictionary(d.Path(), "a", two); fs::remove(d.File("a.dict")); return d.File("a.ifo"); },
         "missing companion file " + dir.File("a.dict") + " (or " + dir.File("a.dict.dz") + ")"},
        {"no .dict beside .index",
         [&](const TempDir& d) { WriteIndexDictionary(d.Path(), "a", two); fs::remove(d.File("a.dict")); return d.File("a.index"); },
         "missing companion file"},
        {"a companion named", [&](const TempDir& d) { WriteIndexDictionary(d.Path(), "a", two); return d.File("a.dict"); },
         "name the .ifo or .index file"},
        {"offset beyond the .dict",
         [&](const TempDir& d) { WriteIndexDictionary(d.Path(), "a", two); Truncate(d.File("a.dict"), 3); return d.File("a.index"); },
         "lie beyond its end (" , true},
        {"bad base 64", [&](const TempDir& d) { d.Write("a.dict", "x"); return d.Write("a.index", "word\tA*\tB\n"); }, "line 1: not a headword, an offset and a length", true},
        {"offset beyond 64 bits", [&](const TempDir& d) { d.Write("a.dict", "x"); return d.Write("a.index", "word\t" + std::string(11, '/') + "\tB\n"); },
         "line 1: not a headword", true},
        {".index cut in a line",
         [&](const TempDir& d) { WriteIndexDictionary(d.Path(), "a", two); Truncate(d.File("a.index"), 1); return d.File("a.index"); },
         "line 4: no line end: the file is truncated"},
        {".idx shorter than the .ifo says",
         [&](const TempDir& d) { WriteIfoDictionary(d.Path(), "a", two); Truncate(d.File("a.idx"), 3); return d.File("a.ifo"); },
         "truncated, or not its index"},
        {".idx cut in an entry",
         [&](const TempDir& d) {
             WriteIfoDictionary(d.Path(), "a", two);
             Truncate(d.File("a.idx"), 3);
             // The two entries take 29 bytes: 6 and 5 bytes of headword, and a zero and 8 bytes of
             // numbers for each. The .ifo is changed to the shortened 26, so that the check of the
             // size passes and the reader comes to the end inside the second entry.
             return ReplaceIn(d.File("a.ifo"), "idxfilesize=29", "idxfilesize=26");
         },
         "entry 2: cut off: the file is truncated"},
        {"fewer entries than the .ifo says",
         [&](const TempDir& d) { return ReplaceIn(WriteIfoDictionary(d.Path(), "a", two), "wordcount=2", "wordcount=3"); },
         "2 entries where"},
        {"a size beyond any entry",
         [&](const TempDir& d) {
             WriteIfoDictionary(d.Path(), "a", two);
             // The eight bytes are the offset 0 and the size 4 of "tree", both big-endian. The
             // size becomes the largest that 32 bits hold, and the entry must be turned down by
             // its size alone, before memory is set aside for it. The lengths are given because
             // the literals hold zeros.
             ReplaceIn(d.File("a.idx"), std::string("\0\0\0\0\0\0\0\4", 8), std::string("\0\0\0\0\xFF\xFF\xFF\xFF", 8));
             return d.File("a.ifo");
         },
         "entry 1: an entry larger than 16 MiB", true},
        {"a headword with a line break", [&](const TempDir& d) { return WriteIfoDictionary(d.Path(), "a", {{"a", "x"}, {"b\nc", "y"}}); },
         "entry 2: the headword holds a line break", true},
        {"an empty headword", [&](const TempDir& d) { return d.Write("a.tsv", "a\tx\n \ty\n"); }, "line 2: an empty headword", true},
        {"a list line without a tab", [&](const TempDir& d) { return d.Write("a.tsv", "a\tx\nb\n"); }, "line 2: no tab between", true},
        // Zero bytes in a headword or a definition, where the format lets one stand.
        {"a zero byte in a list's headword", [&](const TempDir& d) { return d.Write("a.tsv", "a\tx\nb"s + '\0' + "c\ty\n"); },
         "line 2: a zero (NUL) byte in the headword", true},
        {"a zero byte in a list's definition", [&](const TempDir& d) { return d.Write("a.tsv", "a\tx\nb\the"s + '\0' + "llo\n"); },
         "line 2: a zero (NUL) byte in the definition", true},
        {"a zero byte in a code page 949 list",
         [&](const TempDir& d) { return d.Write("a.tsv", Cp949("나무\t") + '\0' + "\n"); },
         "line 1: a zero (NUL) byte in the definition", true},
        {"a zero byte in an .ifo definition",
         [&](const TempDir& d) {
             return WriteIfoDictionary(d.Path(), "a", {{"a", "x"}, {"b", "he"s + '\0' + "llo"}}, {"2.4.2", false, "m", Packing::None});
         },
         "a.idx entry 2: a zero (NUL) byte in the definition", true},
        {"a zero byte in an .index headword",
         [&](const TempDir& d) { d.Write("a.dict", "x"); return d.Write("a.index", "wo"s + '\0' + "rd\tA\tB\n"); },
         "line 1: a zero (NUL) byte in the headword", true},
        {"a zero byte in an .index definition",
         [&](const TempDir& d) { return WriteIndexDictionary(d.Path(), "a", {{"a", "x"}, {"b", "he"s + '\0' + "llo"}}); },
         "line 4: a zero (NUL) byte in the definition", true},
        {"a zero byte in an .index definition, chunked .dz",
         [&](const TempDir& d) {
             return WriteIndexDictionary(d.Path(), "a", {{"a", "he"s + '\0' + "llo"}}, Packing::Chunked);
         },
         "line 3: a zero (NUL) byte in the definition", true},
        {"a UTF-16 list", [&](const TempDir& d) { return d.Write("a.tsv", std::string("\xFF\xFE" "a\0\t\0", 6)); }, "a UTF-16 list"},
        {"not UTF-8", [&](const TempDir& d) { return WriteIndexDictionary(d.Path(), "a", {{"a", "\xB3\xAA"}}); },
         "Not UTF-8 text - " + dir.File("a.index") + ": line 3", true},
        {"not UTF-8 in an .idx entry",
         [&](const TempDir& d) { return WriteIfoDictionary(d.Path(), "a", {{"a", "x"}, {"b", "\xB3\xAA"}}); },
         "Not UTF-8 text - " + dir.File("a.ifo") + ": entry 2", true},
        {"an offset and length past 64 bits",
         [&](const TempDir& d) {
             d.Write("a.dict", "x");
             // The offset is 2 below 2 to the 64th and the length F is 5, so their sum would wrap
             // round to 3. The message therefore gives the length and the offset, not an end that
             // cannot be expressed.
             return d.Write("a.index", "word\t" + Base64Number(~std::uint64_t{1}) + "\tF\n");
         },
         "the 5 bytes at offset 18446744073709551614 lie beyond its end (1 bytes)", true},
        {"another version",
         [&](const TempDir& d) { return WriteIfoDictionary(d.Path(), "a", two, {"2.5.0", false, "m", Packing::None}); },
         "version 2.5.0 is not read"},
        {"the .idx a FIFO",
         [&](const TempDir& d) {
             WriteIfoDictionary(d.Path(), "a", two);
             // Opening a FIFO that nobody writes to would block, so the import has to look at the
             // kind of file and not wait for data. A failure of this case may show as a test that
             // hangs.
             fs::remove(d.File("a.idx"));
             ::mkfifo(d.File("a.idx").c_str(), 0600);
             return d.File("a.ifo");
         },
         "not a regular file"},
        {"the .dict /dev/zero",
         [&](const TempDir& d) {
             WriteIndexDictionary(d.Path(), "a", two);
             fs::remove(d.File("a.dict"));
             // A link to a device that delivers zeros without end. The check must apply to what
             // the link leads to, since reading until the end of such a file would not finish.
             fs::create_symlink("/dev/zero", d.File("a.dict"));
             return d.File("a.index");
         },
         "not a regular file"},
        {"a chunked .dz cut short",
         [&](const TempDir& d) { WriteIndexDictionary(d.Path(), "a", two, Packing::Chunked); Truncate(d.File("a.dict.dz"), 20); return d.File("a.index"); },
         "its chunks run beyond its end: the file is truncated"},
        {"a chunk that unpacks to more than its length",
         [&](const TempDir& d) {
             // Chunks of 512 bytes said to be 64 long: a small file that
             // would unpack to far more than it claims.
             d.Write("a.dict.dz", ChunkedGzip(bigChunks, 512));
             // The four bytes are the version 1 and the chunk length, low byte first: 0x0200 is
             // 512, 0x0040 is 64. The index line then asks for 100 bytes from offset 0 (B is 1, k
             // is 36, and 64 + 36 is 100), so the first chunk is unpacked and found to hold more
             // than the 64 bytes it is said to.
             ReplaceIn(d.File("a.dict.dz"), std::string("\x01\0\0\x02", 4), std::string("\x01\0\x40\0", 4));
             return d.Write("a.index", "word\tA\tBk\n");
         },
         "damaged compressed data (chunk 1)"},
        {"a gzip .dz cut short",
         [&](const TempDir& d) {
             // A gzip header takes at least ten bytes, so at most two bytes of compressed data are
             // left: enough to be recognised as gzip, too few to unpack.
             d.Write("a.dict.dz", PlainGzip(bigChunks).substr(0, 12));
             return d.Write("a.index", "word\tA\tBk\n");
         },
         "the compressed data ends early"},
    };
    for (const ErrorCase& c : cases)
        for (const bool strict : {true, false}) {
            // Faults of one record end the import only when strict. The other faults concern the
            // whole source and must refuse it in both modes, so they run twice.
            if (c.oneRecord && !strict)
                continue; // skipped: see BadRecordsAreSkippedAndNamed
            SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ""));
            TempDir d;
            const std::string source = c.write(d);
            d.Write("d.sdd", "earlier data");
            // Taken after the source and the earlier data file are in place. The comparison after
            // the import then shows an output, a partial file or a removed companion alike.
            const std::vector<std::string> before = Names(d.Path());
            RecordingObserver observer;
            const ImportPaths paths{source, d.File("d.sdd"), d.File("d.sdx"), d.File("d.txt")};
            ImportOptions options;
            options.strict = strict;
            EXPECT_EQ(ImportToDictionary(paths, observer, options), ConvertOutcome::Failed);
            ASSERT_EQ(observer.messages.size(), 1u) << observer.All();
            // The import names files in d, the table in dir, so the folder is exchanged before the
            // comparison. The loop handles a message that names two files, the index and its .dict
            // for example; it ends because the two paths are different folders and the new one
            // does not contain the old.
            std::string message = observer.messages[0];
            // The cases name files of their own folder as dir's.
            for (std::size_t at; (at = message.find(d.Path())) != std::string::npos;)
                message.replace(at, d.Path().size(), dir.Path());
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
            // The sources and their companions are called a with some extension, so this asks that
            // the message names one of them, whatever else it says.
            EXPECT_NE(message.find(dir.Path() + "/a."), std::string::npos) << "names the file: " << message;
            EXPECT_EQ(Names(d.Path()), before);
            EXPECT_EQ(ReadFileBytes(d.File("d.sdd")), "earlier data");
            EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
        }
}

// A record that makes no entry, of every kind in every format: left out
// and named (the first ten, then how many), the other entries made, and
// the count at the end; strict, the first one refuses the whole import.
TEST_F(Import, BadRecordsAreSkippedAndNamed)
{
    // A number as the four bytes of an .idx, highest first. 16 MiB and one byte is 16777217 and
    // gives 01 00 00 01.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF), char(v & 0xFF)};
    };
    const struct {
        const char* name;
        std::function<std::string(const TempDir& d)> write; // the source's path
        // Compared with the end of the warning as well as searched for in it, so a record named in
        // addition after these would be noticed. For more than ten records it closes with the
        // total in parentheses.
        std::string named;      // the English list of the places left out
        std::uint64_t entries;  // made
        std::uint64_t skipped;  // left out
        std::string text;       // of the entries made
        std::string strict;     // a part of the refusal when strict
    } cases[] = {
        {"list",
         [](const TempDir& d) {
             return d.Write("a.tsv", "나무\ttree\nno tab here\n \tempty\nb"s + '\0' + "c\ty\nb\the" + '\0' +
                                         "llo\n사과\tapple \xFF\n가지\tbranch\n");
         },
         "line 2 (no tab between the headword and the definition), line 3 (an empty headword), line 4 (a zero (NUL) "
         "byte in the headword), line 5 (a zero (NUL) byte in the definition), line 6 (not UTF-8 text)",
         2, 5, "나무\ntree\n\n가지\nbranch\n\n", "line 2: no tab between the headword and the definition"},
        {".index",
         [](const TempDir& d) {
             // The pieces lie at 0, 5, 12 and 15, and the index gives them in base 64: F is 5, G
             // is 6, M is 12, P is 15. Bk is 100, beyond the 22 bytes there are, and BAAAB is 64
             // to the 4th and 1, one byte over 16 MiB. A change of this string means new letters
             // in the lines below.
             const std::string dict = "tree\nhe"s + '\0' + "llo\n\xB3\xAA\nbranch\n";
             d.Write("a.dict", dict);
             return d.Write("a.index", "나무\tA\tF\n"         // tree
                                       "bad\tA*\tB\n"          // no number
                                       "w"s + '\0' + "x\tA\tB\n" // a zero byte in the headword
                                       "zero\tF\tG\n"          // a zero byte in the definition
                                       "far\tBk\tB\n"          // beyond the end
                                       "big\tA\tBAAAB\n"       // 16 MiB and a byte more
                                       "bytes\tM\tD\n"         // not UTF-8
                                       " \tA\tF\n"             // an empty headword
                                       "가지\tP\tH\n");
         },
         "line 2 (not a headword, an offset and a length), line 3 (a zero (NUL) byte in the headword), line 4 (a "
         "zero (NUL) byte in the definition), line 5 (its definition lies beyond the end of its file), line 6 (an "
         "entry larger than 16 MiB), line 7 (not UTF-8 text), line 8 (an empty headword)",
         2, 7, "나무\ntree\n\n가지\nbranch\n\n", "line 2: not a headword, an offset and a length"},
        {".ifo",
         [&](const TempDir& d) {
             const std::string ifo = WriteIfoDictionary(
                 d.Path(), "a",
                 {{"나무", "tree"}, {"b\nc", "y"}, {"zero", "he"s + '\0' + "llo"}, {"bytes", "\xB3\xAA"}, {" ", "x"},
                  {"big", "z"}, {"far", "z"}, {"가지", "branch"}});
             // big claims 16 MiB and a byte more, far lies beyond the .dict.
             const std::string offsets = "\0\0\0\x0E"s, size = "\0\0\0\x01"s;
             // The definitions before these two take 14 bytes, so big has the offset 0x0E and far
             // 0x0F, each with the size 1. Big gets a new size and far a new offset. The
             // replacements are as long as what they replace, so the index size stated in the .ifo
             // stays right.
             ReplaceIn(d.File("a.idx"), "big"s + '\0' + offsets + size, "big"s + '\0' + offsets + be32((16u << 20) + 1));
             ReplaceIn(d.File("a.idx"), "far"s + '\0' + "\0\0\0\x0F"s, "far"s + '\0' + be32(0x7FFFFFFF));
             return ifo;
         },
         "entry 2 (the headword holds a line break), entry 3 (a zero (NUL) byte in the definition), entry 4 (not "
         "UTF-8 text), entry 5 (an empty headword), entry 6 (an entry larger than 16 MiB), entry 7 (its definition "
         "lies beyond the end of its file)",
         2, 6, "나무\ntree\n\n가지\nbranch\n\n", "entry 2: the headword holds a line break"},
        {"more than ten",
         [](const TempDir& d) {
             std::string list = "나무\ttree\n";
             // Twelve bad lines, of which the first ten are named, 2 to 11, followed by the total.
             // The count in the last message must still be 12.
             for (int i = 0; i < 12; ++i)
                 list += "line " + std::to_string(i) + " without a tab\n";
             return d.Write("a.tsv", list);
         },
         "line 2 (no tab between the headword and the definition), line 3 (no tab between the headword and the "
         "definition), line 4 (no tab between the headword and the definition), line 5 (no tab between the headword "
         "and the definition), line 6 (no tab between the headword and the definition), line 7 (no tab between the "
         "headword and the definition), line 8 (no tab between the headword and the definition), line 9 (no tab "
         "between the headword and the definition), line 10 (no tab between the headword and the definition), line "
         "11 (no tab between the headword and the definition) (12 in all)",
         1, 12, "나무\ntree\n\n", "line 2: no tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir d;
        const std::string source = c.write(d);
        const ImportPaths paths{source, d.File("d.sdd"), d.File("d.sdx"), d.File("d.txt")};
        RecordingObserver observer;
        ASSERT_EQ(ImportToDictionary(paths, observer), ConvertOutcome::Done) << observer.All();
        // One warning for all the bad records together, and then the count. A message for each
        // record would fail here.
        ASSERT_EQ(observer.messages.size(), 2u) << observer.All();
        const std::string& warning = observer.messages[0];
        EXPECT_TRUE(warning.starts_with("경고: 사전 항목이 되지 못하는 곳을 건너뛰었습니다 - " + source + ": ")) << warning;
        EXPECT_NE(warning.find("\nWarning: records that make no entry were skipped - " + source + ": " + c.named),
                  std::string::npos)
            << warning;
        EXPECT_TRUE(warning.ends_with(c.named)) << warning;
        const std::uint64_t skipped = c.skipped;
        // The English line has "entry" for one and "entries" otherwise; the case with a single
        // good line checks the first form.
        EXPECT_EQ(observer.messages[1], "항목 " + std::to_string(c.entries) + "개, 건너뜀 " + std::to_string(skipped) +
                                            "개 - " + source + "\n" + std::to_string(c.entries) +
                                            (c.entries == 1 ? " entry, " : " entries, ") + std::to_string(skipped) +
                                            " skipped - " + source);
        EXPECT_EQ(ReadFileBytes(d.File("d.txt")), Cp949(c.text));
        EXPECT_EQ(EntriesOf(d.File("d.sdd"), d.File("d.sdx")), EntriesOfText(Cp949(c.text)));

        RecordingObserver refused;
        ImportOptions strict;
        strict.strict = true;
        // Other output names, since the run before has already made d.sdd, and the check that no
        // data file appears needs a name that is free.
        const ImportPaths other{source, d.File("e.sdd"), d.File("e.sdx"), {}};
        EXPECT_EQ(ImportToDictionary(other, refused, strict), ConvertOutcome::Failed);
        ASSERT_EQ(refused.messages.size(), 1u) << refused.All();
        EXPECT_NE(refused.messages[0].find(c.strict), std::string::npos) << refused.All();
        EXPECT_FALSE(fs::exists(d.File("e.sdd")));
    }

    // Only bad records: no dictionary of the format at all, and nothing made.
    const std::string none = dir.Write("none.tsv", "just words\nand more\n");
    RecordingObserver observer;
    EXPECT_EQ(ImportToDictionary(PathsFor(none), observer), ConvertOutcome::Failed);
    // Without strict a bad line is skipped, but when nothing remains the import fails and tells
    // why for each line, instead of leaving an empty dictionary.
    EXPECT_EQ(observer.All(), "Cannot import - " + none + ": no record makes an entry: line 1 (no tab between the "
                              "headword and the definition), line 2 (no tab between the headword and the definition)\n");
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"none.tsv"});
}

// The records may be found by several threads and merged, so the order of arrival says nothing
// about the order in the source. The test adds them unsorted and from two collections.
TEST(BadRecords, TheFirstOfTheSourceAreNamedWhateverTheOrderTheyComeIn)
{
    BadRecords records, other;
    // Twelve numbers, more than the ten that are kept, and the smallest comes last. It has to push
    // out a larger one that was kept before it.
    for (std::uint64_t n : {50, 7, 30, 2, 90, 11, 12, 13, 14, 15, 16, 1})
        records.Add(n, "x");
    for (std::uint64_t n : {3, 100})
        other.Add(n, "y");
    // After the first loop 30 is the largest number kept. The merge brings 3, which takes a place
    // and drives 30 out, and 100, which is too large; both still count, so the total is 12 + 2.
    records.Add(other);
    EXPECT_EQ(records.Count(), 14u);
    std::vector<std::uint64_t> first;
    for (const auto& [n, what] : records.First())
        first.push_back(n);
    EXPECT_EQ(first, (std::vector<std::uint64_t>{1, 2, 3, 7, 11, 12, 13, 14, 15, 16}));
    // The third place belongs to number 3 from the other collection, and its reason has to have
    // come along with it.
    EXPECT_STREQ(records.First()[2].second, "y");
}

// An index whose lines claim more definitions than are made at once (all
// at one stretch of the .dict): made and written a part at a time, in
// order, and a refusal of a line after them still comes after them.
TEST_F(Import, LinesClaimingMuchAreMadeInPartsInOrder)
{
    constexpr int COUNT = 40;
    const std::string stretch = std::string(300 * 1024 - 1, 'x') + "\n"; // 300 KiB: 12 MiB claimed
    dir.Write("a.dict", "head\n" + stretch);
    std::string index, text;
    for (int i = 0; i < COUNT; ++i) {
        // Every third at the stretch's start, the others a line into it.
        const std::uint64_t offset = i % 3 == 0 ? 0 : 5;
        // Both offsets take 307200 bytes. From 0 the definition is "head" and a run of x that
        // stops short of the final line end; from 5 it is the whole stretch with its line end. The
        // same bytes of the .dict are thus used by many lines at different starts.
        index += "w" + std::to_string(i) + "\t" + Base64Number(offset) + "\t" + Base64Number(stretch.size()) + "\n";
        text += "w" + std::to_string(i) + "\n" + ("head\n" + stretch).substr(offset, stretch.size()) + "\n";
        // A definition that ends without a line end has received one by now and needs another to
        // make the blank line. One from offset 5 already ends in two, and a third would not be in
        // the text that the import writes.
        if (text.back() == '\n' && text[text.size() - 2] != '\n')
            text += '\n';
    }
    const std::string source = dir.Write("a.index", index);
    RecordingObserver observer;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), observer), ConvertOutcome::Done) << observer.All();
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), text);

    dir.Write("a.index", index + "bad line\n");
    RecordingObserver refused;
    ImportOptions strict;
    strict.strict = true;
    EXPECT_EQ(ImportToDictionary(PathsFor(source), refused, strict), ConvertOutcome::Failed);
    EXPECT_EQ(refused.All(), "Cannot import - " + source + ": line " + std::to_string(COUNT + 1) +
                                 ": not a headword, an offset and a length\n");
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), text); // the first import's, as it was
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});

    // Not strict: the line is left out and named, found before the parts
    // are made.
    dir.Write("a.index", "bad line\n" + index + "bad line\n");
    RecordingObserver skipped;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), skipped), ConvertOutcome::Done) << skipped.All();
    EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), text);
    EXPECT_NE(skipped.All().find(": line 1 (not a headword, an offset and a length), line " + std::to_string(COUNT + 2) +
                                 " (not a headword"),
              std::string::npos)
        << skipped.All();
    EXPECT_NE(skipped.All().find(std::to_string(COUNT) + " entries, 2 skipped"), std::string::npos) << skipped.All();
}

// The unpacked copy of a plain gzip .dict.dz that a killed run left goes
// with the next import, whatever its format.
TEST_F(Import, AnUnpackedCopyLeftByAKilledRunGoesWithTheNextImport)
{
    // The test needs the number of a process that no longer runs. The child ends with _exit so
    // that it neither runs the exit handlers of the test program nor writes its buffered output a
    // second time, and waitpid removes the last trace of it.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0); // a pid that is gone
    // The name holds the number of the process that made the file, and that is how an import can
    // tell a leftover from a file still in use by another run.
    const std::string left = scratch.File("sendaki-unpacked." + std::to_string(child) + "-0.tmp");
    scratch.Write(fs::path(left).filename().string(), std::string(1000, 'x'));
    // A plain list, which unpacks nothing itself: the clearing up must not depend on the format
    // being imported.
    const std::string source = dir.Write("a.tsv", TabListOf(ENTRIES));
    RecordingObserver observer;
    ImportOptions options;
    options.unencodable = UnencodablePolicy::Replace;
    ASSERT_EQ(ImportToDictionary(PathsFor(source), observer, options), ConvertOutcome::Done) << observer.All();
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(ScratchFiles(), std::vector<std::string>{});
}

// The source of an .index import is two files, and the user names just one. Neither may be given
// as data, index or text, which makes six combinations, and each must be refused before anything
// is written.
TEST_F(Import, OutputsNeverReplaceTheSource)
{
    const std::string source = WriteIndexDictionary(dir.Path(), "a", ENTRIES);
    const std::string dict = ReadFileBytes(dir.File("a.dict"));
    for (const char* name : {"a.index", "a.dict"}) {
        for (int which = 0; which < 3; ++which) {
            // The usual paths with one of the three replaced: the conditional expression in the
            // next statement yields the member itself, so the assignment changes paths.data,
            // paths.index or paths.text according to `which`.
            ImportPaths paths = PathsFor(source);
            (which == 0 ? paths.data : which == 1 ? paths.index : paths.text) = dir.File(name);
            RecordingObserver observer;
            EXPECT_EQ(ImportToDictionary(paths, observer), ConvertOutcome::Failed);
            EXPECT_EQ(observer.All(), "Cannot write over the file being imported - " + dir.File(name) + "\n");
        }
    }
    EXPECT_EQ(ReadFileBytes(dir.File("a.dict")), dict);
}

TEST(ImportMarkup, TagsGoAndReferencesAreDecoded)
{
    // An opening paragraph tag starts a new line, even at the beginning of the text, while a
    // closing one leaves nothing. 44032 is AC00 in hexadecimal, so the three number forms give the
    // same letter. References that name no character, such as zero, a surrogate or a number above
    // 10FFFF, stay as they were written, and so does a "<" that opens no tag.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"<b>bold</b> and <i>italic</i>", "bold and italic"},
        {"one<br>two<BR/>three", "one\ntwo\nthree"},
        {"<p>first</p><p>second</p>", "\nfirst\nsecond"},
        {"&lt;&gt;&amp;&quot;&apos;&nbsp;", "<>&\"' "},
        {"&#44032;&#xAC00;&#XAC00;", "가가가"},
        {"&unknown; &#0; &#xD800; &#x110000; & alone", "&unknown; &#0; &#xD800; &#x110000; & alone"},
        {"a < b", "a < b"},
    };
    for (const auto& [markup, text] : cases)
        EXPECT_EQ(MarkupToText(markup), text) << markup;
}

// A UTF-8 list with one stray byte is refused at its line under the rule,
// saying how to take its bytes as they stand; code page 949 lists, whatever
// UTF-8 their bytes happen to hold, are read as code page 949.
TEST_F(Import, AStrayByteInAUtf8ListIsRefusedAtItsLine)
{
    std::string list;
    for (int i = 0; i < 5000; ++i)
        list += "나무 " + std::to_string(i) + "\t줄기와 가지\n"; // about 110 KB
    // Puts one byte FF, which UTF-8 does not use anywhere, into a copy of the text; the original
    // stays as it is for the other rows.
    auto strayAt = [](std::string text, std::size_t at) { return text.insert(at, "\xFF"); };
    const struct {
        const char* what;
        std::string bytes;
        std::uint64_t line;
    } stray[] = {
        {"first", "\xFF" + list, 1},
        {"in a definition", strayAt(list, list.find("줄기") + 3), 1},
        {"far into the list", strayAt(list, list.find("나무 4000")), 4001},
        {"in the last line", list + "end\t\xFF", 5001},
    };
    for (const auto& c : stray) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const ImportPaths paths{d.Write("a.tsv", c.bytes), d.File("d.sdd"), d.File("d.sdx"), {}};
        RecordingObserver observer;
        ImportOptions strict;
        strict.strict = true;
        EXPECT_EQ(ImportToDictionary(paths, observer, strict), ConvertOutcome::Failed);
        // The hint about taking the bytes as code page 949 is part of the same message and not a
        // second one, so the list must have exactly one element.
        EXPECT_EQ(observer.messages, std::vector<std::string>{InvalidTextMessage(paths.source, TextEncoding::Utf8,
                                                                                 c.line) + TAKE_AS_CP949_HINT});
        // Else the line is left out.
        RecordingObserver skipped;
        EXPECT_EQ(ImportToDictionary(paths, skipped), ConvertOutcome::Done);
        EXPECT_NE(skipped.All().find(": line " + std::to_string(c.line) + " (not UTF-8 text)\n"), std::string::npos)
            << skipped.All();
        ImportOptions asBytes;
        // The way the hint points out: with the encoding stated, the same file is imported and the
        // stray byte no longer stops it.
        asBytes.listEncoding = EncodingChoice::Cp949;
        RecordingObserver taken;
        EXPECT_EQ(ImportToDictionary(paths, taken, asBytes), ConvertOutcome::Done) << taken.All();
    }
    // Lists that must be taken for code page 949 without being told. In the last one the byte FF
    // comes after the third byte, in the middle of the second syllable's pair, and still the list
    // must not be refused as damaged UTF-8. The outcome is checked, not the text.
    const struct {
        const char* what;
        std::string bytes;
    } kept[] = {
        {"code page 949 Hangul", Cp949(list)},
        {"pairs that are valid UTF-8 as well", Cp949("징짖짙짚짜짝\t짠짢짤짧짬짭\n챠챤챦\t가\n")},
        {"a stray byte in code page 949", strayAt(Cp949(list), 3)},
    };
    for (const auto& c : kept) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const ImportPaths paths{d.Write("a.tsv", c.bytes), d.File("d.sdd"), d.File("d.sdx"), d.File("d.txt")};
        RecordingObserver observer;
        EXPECT_EQ(ImportToDictionary(paths, observer), ConvertOutcome::Done) << observer.All();
    }
}

// Runs the program itself, so that options, defaults, messages and exit codes are tested together:
// 0 when a dictionary was made, 1 when the import failed, 2 when the arguments were not accepted.
// The commands change to dir first and name files relative to it, while the messages give the
// complete path.
TEST_F(Import, CommandLine)
{
    dir.Write("words.tsv", TabListOf({{"나무", "tree"}}));
    int exitCode = -1;
    std::string printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import words.tsv", exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(printed, "파일변환을 시작합니다.\n항목 1개, 건너뜀 0개 - " + dir.File("words.tsv") + "\n1 entry, 0 skipped - " +
                           dir.File("words.tsv") + "\n파일변환을 마쳤습니다.\n");
    // Without options the outputs lie beside the source under its name, and no text is kept.
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"words.sdd", "words.sdx", "words.tsv"}));

    // UTF-8 unless asked: every character kept.
    dir.Write("bad.tsv", TabListOf({{"나무", "\xF0\x9F\x98\x80"}}));
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import bad.tsv --data u.sdd --index u.sdx --text u.txt", exitCode);
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_EQ(ReadFileBytes(dir.File("u.txt")), "나무\n\xF0\x9F\x98\x80\n\n");
    // The stored data begins with the mark that tells UTF-8 from code page 949, and mark and text
    // are scrambled together. The kept text of the same import has neither the mark nor the
    // scrambling.
    EXPECT_EQ(ReadFileBytes(dir.File("u.sdd")), Scrambled(std::string(UTF8_MARK) + "나무\n\xF0\x9F\x98\x80\n\n"));
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import bad.tsv --store cp949 --data o.sdd --index o.sdx --text o.txt", exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(printed.find("Characters that code page 949 cannot hold - " + dir.File("bad.tsv") + ": line 1\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("--store utf-8 keeps these characters"), std::string::npos) << printed;
    // The options are written with an equals sign here and with a space above; both forms must be
    // understood.
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import bad.tsv --store=cp949 --unencodable=replace --data o.sdd --index o.sdx --text o.txt",
                  exitCode);
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_EQ(ReadFileBytes(dir.File("o.txt")), Cp949("나무\n?\n\n"));

    // There is no change of folder here, so bad.tsv is probably not to be found. The value of the
    // option must be refused all the same, with the code for wrong arguments.
    printed = RunShell("'" SENDAKI_BINARY "' import bad.tsv --unencodable skip", exitCode);
    EXPECT_EQ(exitCode, 2);
    EXPECT_NE(printed.find("unknown --unencodable: skip (fail or replace)"), std::string::npos) << printed;

    // A line that makes no entry: left out, or with --strict the refusal.
    dir.Write("tabless.tsv", "나무\ttree\nno tab\n");
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import tabless.tsv", exitCode);
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_NE(printed.find(": line 2 (no tab between the headword and the definition)\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("\n1 entry, 1 skipped - "), std::string::npos) << printed;
    // The import before has already made a dictionary from this list, so the strict one gets names
    // of its own. That it made nothing can then be seen from the missing s.sdd.
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import --strict tabless.tsv --data s.sdd --index s.sdx", exitCode);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(printed, "파일변환을 시작합니다.\nCannot import - " + dir.File("tabless.tsv") +
                           ": line 2: no tab between the headword and the definition\n");
    EXPECT_FALSE(fs::exists(dir.File("s.sdd")));
    // Strict is a plain switch of the import command: given twice, given a value or given to
    // convert, it is answered with the usage and the code 2.
    for (const char* arguments : {"import tabless.tsv --strict --strict", "import tabless.tsv --strict=yes",
                                  "convert words.tsv --strict"}) {
        printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' " + arguments, exitCode);
        EXPECT_EQ(exitCode, 2) << arguments;
        EXPECT_NE(printed.find("Usage:"), std::string::npos) << arguments;
    }

    // A list's encoding as asked; UTF-16 lists are none.
    dir.Write("cp.tsv", "\xC7\xA1\t\xB0\xA1\n"); // valid UTF-8 as well
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import cp.tsv --encoding cp949 --store cp949 --text cp.txt", exitCode);
    EXPECT_EQ(exitCode, 0) << printed;
    // Read and stored in code page 949, the bytes of the list pass through unchanged; just the tab
    // has become a line end and the blank line has been added.
    EXPECT_EQ(ReadFileBytes(dir.File("cp.txt")), "\xC7\xA1\n\xB0\xA1\n\n");
    // Stored as UTF-8, a code page 949 list is decoded.
    printed = RunShell("cd '" + dir.Path() + "' && '" SENDAKI_BINARY "' import cp.tsv --encoding cp949 --text cp.txt", exitCode);
    EXPECT_EQ(exitCode, 0) << printed;
    EXPECT_EQ(ReadFileBytes(dir.File("cp.txt")), "퐈\n가\n\n");
    // Refused as an argument, with the accepted names listed, before the file is looked at; the
    // command does not even change to its folder.
    printed = RunShell("'" SENDAKI_BINARY "' import cp.tsv --encoding utf-16", exitCode);
    EXPECT_EQ(exitCode, 2);
    EXPECT_NE(printed.find("unknown encoding for import: utf-16 (auto, cp949 or utf-8)"), std::string::npos) << printed;
}

} // namespace
