// The terminal look-up run as a process: exit status, what it prints, JSON.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "testdict.h"

namespace {

struct RunResult {
    int status = -1; // exit status; -1 killed or timed out
    std::string out;
    std::string err;
};

RunResult RunLookup(const std::vector<std::string>& args, const std::string& cwd = {})
{
    TempDir io;
    const std::string outPath = io.File("out"), errPath = io.File("err");
    const pid_t pid = fork();
    if (pid == 0) {
        if (!cwd.empty() && chdir(cwd.c_str()) != 0)
            _exit(127);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(LOOKUP_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LOOKUP_PROGRAM, argv.data());
        _exit(127);
    }
    RunResult result;
    int wstatus = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const pid_t r = waitpid(pid, &wstatus, WNOHANG);
        if (r == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            ADD_FAILURE() << "the look-up hung";
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus))
        result.status = WEXITSTATUS(wstatus);
    result.out = ReadFileBytes(outPath);
    result.err = ReadFileBytes(errPath);
    return result;
}

QJsonObject ParseJson(const std::string& text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

class LookupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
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
    EXPECT_EQ(r.out, "Apple\n사과\n둘째 줄\n");

    const RunResult hangul = RunLookup({"FIG", files.dataPath});
    EXPECT_EQ(hangul.status, 0);
    EXPECT_EQ(hangul.out, "fig\n무화과\n");
}

TEST_F(LookupTest, AbsentWordPrintsNeighboursAndExitsOne)
{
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
        const RunResult r = RunLookup({c.word, files.dataPath});
        EXPECT_EQ(r.status, 1) << c.word;
        EXPECT_EQ(r.out, c.neighbours) << c.word;
        EXPECT_NE(r.err.find("not in"), std::string::npos) << c.word;
    }
}

TEST_F(LookupTest, ListPrintsHeadwordsFromTheFoundPlace)
{
    RunResult r = RunLookup({"--list", "3", "BANANA", files.dataPath});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "banana\ncherry\ndate\n");
    r = RunLookup({"--list=10", "date", files.dataPath});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "date\nfig\n");
    r = RunLookup({"--list", "2", "zebra", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
}

TEST_F(LookupTest, WordOutsideTheCodePageSearchesWithItsEncodablePrefix)
{
    // U+1F600 has no code page 949 form; "cat" finds the place.
    RunResult r = RunLookup({"cat\xF0\x9F\x98\x80", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "banana\ncherry\n");
    // An equal prefix is no match of the whole word.
    r = RunLookup({"fig\xF0\x9F\x98\x80", files.dataPath});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "fig\n");
}

TEST_F(LookupTest, JsonIsOneValidObject)
{
    RunResult r = RunLookup({"--json", "apple", files.dataPath});
    EXPECT_EQ(r.status, 0);
    QJsonObject o = ParseJson(r.out);
    EXPECT_TRUE(o["found"].toBool());
    EXPECT_EQ(o["entry"].toInt(), 0);
    EXPECT_EQ(o["entries"].toInt(), 5);
    EXPECT_EQ(o["headword"].toString(), "Apple");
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
    EXPECT_EQ(list[0].toObject()["entry"].toInt(), o["position"].toInt());
}

TEST(LookupJson, EscapesQuotesBackslashesAndControls)
{
    TempDir dir;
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
    for (int i = 0; i < 300; ++i)
        body += "x가나다라";
    TempDir dir;
    const DictionaryFiles files =
        WriteDictionary(dir, "long", BuildDictionary(Cp949("긴말\n" + body + "\n\n끝\n\n")));
    const RunResult r = RunLookup({"긴말", files.dataPath});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "긴말\n" + body + "\n");
}

TEST(LookupFiles, IndexIsFoundBesideARelativeDataPath)
{
    TempDir dir;
    WriteDictionary(dir, "d", BuildDictionary("one\n1\n\ntwo\n2\n\n"));
    const RunResult r = RunLookup({"two", "d.sdd"}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "two\n2\n");
}

TEST(LookupFiles, EmptyDictionaryHasNoNeighbours)
{
    TempDir dir;
    const DictionaryFiles files = WriteDictionary(dir, "e", BuildDictionary(""));
    const RunResult r = RunLookup({"--json", "a", files.dataPath});
    EXPECT_EQ(r.status, 1);
    const QJsonObject o = ParseJson(r.out);
    EXPECT_EQ(o["entries"].toInt(), 0);
    EXPECT_TRUE(o["neighbours"].toArray().isEmpty());
}

TEST(LookupFiles, MissingOrDamagedFilesExitTwoNamingTheFile)
{
    TempDir dir;
    const TestDictionary good = BuildDictionary("alpha\na\n\nbeta\nb\n\n");
    const TestDictionary notText = BuildDictionary("\xFF\xFF\xFF\n\n");
    std::string pastEnd = good.index;
    pastEnd[4] = '\x7F'; // entry 1 now points far beyond the data
    const struct {
        const char* name;
        std::string data;
        std::string index;
        const char* blamed; // extension of the file the message names
    } cases[] = {
        {"oddsize", good.data, good.index + "\x01\x02", ".sdx"},
        {"pastend", good.data, pastEnd, ".sdd"},
        {"emptydata", "", good.index, ".sdd"},
        {"notcp949", notText.data, notText.index, ".sdd"},
    };
    for (const auto& c : cases) {
        const std::string data = dir.Write(std::string(c.name) + ".sdd", c.data);
        dir.Write(std::string(c.name) + ".sdx", c.index);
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
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        std::string data(rng() % 3000, '\0'), index(rng() % 200, '\0');
        for (char& c : data)
            c = static_cast<char>(rng());
        for (char& c : index)
            c = static_cast<char>(rng() % 4 == 0 ? rng() : rng() % 8); // some offsets in range
        const std::string path = dir.Write("r.sdd", data);
        dir.Write("r.sdx", index);
        const RunResult r = RunLookup({"--list", "5", "word", path});
        EXPECT_TRUE(r.status == 0 || r.status == 1 || r.status == 2) << round << ": " << r.status;
    }
}

TEST(LookupUsage, BadArgumentsAndHelp)
{
    EXPECT_EQ(RunLookup({}).status, 2);
    EXPECT_EQ(RunLookup({"one"}).status, 2);
    EXPECT_EQ(RunLookup({"--list", "0", "a", "b.sdd"}).status, 2);
    EXPECT_EQ(RunLookup({"--list", "x", "a", "b.sdd"}).status, 2);
    EXPECT_EQ(RunLookup({"--frobnicate", "a", "b.sdd"}).status, 2);
    const RunResult help = RunLookup({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: sendalo-lookup"), std::string::npos);
}

} // namespace
