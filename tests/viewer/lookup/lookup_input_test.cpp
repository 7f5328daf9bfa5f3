// Words from standard input: a pipe or "-" looks up one word per line, a
// terminal gets a prompt.
#include <QJsonArray>
#include <poll.h>
#include <pty.h>
#include <sstream>

#include "tests/support/dictbuilder.h"
#include "tests/viewer/lookup/run_lookup.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = WriteDictionary(dir, "korean",
                                BuildDictionary(EntriesText({{"나무", "줄기가 단단한 식물"}, {"바다", "짠물"}})));
    }
    RunResult Run(const std::vector<std::string>& args, const std::string& input) const
    {
        RunOptions options;
        options.input = input;
        return RunLookup(args, options);
    }
    TempDir dir;
    DictionaryFiles files;
};

TEST_F(InputTest, OneLookUpPerLineEachHeadedByItsWord)
{
    // CR LF line ends, an empty line skipped, a last line without its end.
    RunResult r = Run({"-", files.dataPath}, "나무\r\n\n바다*\nsea");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "== 나무 ==\n나무\n줄기가 단단한 식물\n"
                     "\n== 바다* ==\n바다\n"
                     "\n== sea ==\n\"sea\" not found; nearby headwords:\n나무\n");
    r = Run({"-", files.dataPath}, "바다\n나무\n");
    EXPECT_EQ(r.status, 0) << r.err;
    r = Run({"-", files.dataPath}, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    // JSON: one object per line, one line per word.
    r = Run({"--json", "-", files.dataPath}, "바다\nsea\n");
    EXPECT_EQ(r.status, 1);
    std::istringstream lines(r.out);
    std::vector<QJsonObject> objects;
    for (std::string line; std::getline(lines, line);)
        objects.push_back(ParseJson(line));
    ASSERT_EQ(objects.size(), 2u) << r.out;
    EXPECT_EQ(objects[0]["word"].toString(), Q("바다"));
    EXPECT_TRUE(objects[0]["found"].toBool());
    EXPECT_FALSE(objects[1]["found"].toBool());
}

TEST_F(InputTest, ABadLineIsTroubleAndTheOthersStillAnswer)
{
    const std::string tooLong(70000, 'x');
    RunResult r = Run({"--json", "-", files.dataPath}, "\xff\xfe\n" + tooLong + "\n나무\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("not valid UTF-8"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("line 2 of the input is longer than"), std::string::npos) << r.err;
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    EXPECT_TRUE(ParseJson(last)["found"].toBool()) << r.out;
    EXPECT_EQ(ParseJson(r.out.substr(0, r.out.find('\n')))["error"].toString(), "the word is not valid UTF-8");
}

// Reads what the look-up writes to its terminal until it ends.
std::string ReadTerminal(int master)
{
    std::string seen;
    char buffer[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            break; // EIO once the look-up has gone
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return seen;
}

TEST_F(InputTest, ATerminalGetsAPromptPerWord)
{
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("SENDALO_INI", "/nonexistent/sendalo.ini", 1);
        execl(LOOKUP_PROGRAM, LOOKUP_PROGRAM, "-", files.dataPath.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Typed as a user types: a word, another, then Ctrl+D.
    const std::string typed = "바다\n없음\n\x04";
    ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    const std::string seen = ReadTerminal(master);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    close(master);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    // The terminal echoes what was typed and ends lines with CR LF; no word
    // headers: the word is on the line above.
    EXPECT_NE(seen.find("> "), std::string::npos) << seen;
    EXPECT_NE(seen.find("바다\r\n짠물\r\n> "), std::string::npos) << seen;
    EXPECT_NE(seen.find("\"없음\" not found; nearby headwords:\r\n바다\r\n> "), std::string::npos) << seen;
    EXPECT_EQ(seen.find("=="), std::string::npos) << seen;
}

} // namespace
