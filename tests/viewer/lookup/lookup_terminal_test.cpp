// Entries that hold terminal controls (a new window title, the clipboard set
// through OSC 52, cursor moves) are shown escaped on a terminal and kept as
// they are for a pipe or with --raw.
#include <poll.h>
#include <pty.h>

#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "tests/viewer/lookup/run_lookup.h"
#include "viewer/lookup/terminal.h"
#include "viewer/settings/inifile.h"
#include "viewer/settings/settingskeys.h"

namespace {

TEST(EscapeControls, ControlsBecomeHexAndTextStays)
{
    struct Case {
        const char* what;
        std::string in, out;
    };
    for (const Case& c : {
             Case{"title", "a\x1b]0;x\x07z", "a\\x1b]0;x\\x07z"},
             Case{"tab and line feed kept", "a\tb\nc", "a\tb\nc"},
             Case{"CR, NUL, DEL", std::string("a\rb\0c\x7f", 6), "a\\x0db\\x00c\\x7f"},
             Case{"C1 CSI and OSC", "\xc2\x9b" "2J \xc2\x9d" "52", "\\x9b2J \\x9d52"},
             Case{"first and last C1", "\xc2\x80\xc2\x9f", "\\x80\\x9f"},
             Case{"no-break space and Hangul kept", "\xc2\xa0나무", "\xc2\xa0나무"},
             Case{"bytes that are no UTF-8", "\x9b\xff\xe3\x81", "\\x9b\\xff\\xe3\\x81"},
             Case{"overlong ESC", "\xc0\x9b", "\\xc0\\x9b"},
             Case{"four-byte character kept", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
         }) {
        EXPECT_EQ(EscapeControls(c.in), c.out) << c.what;
    }
}

// What a terminal shows of a look-up run on it (stdin, stdout and stderr).
std::string RunOnTerminal(const std::vector<std::string>& args, const std::string& settings)
{
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        return "forkpty failed";
    if (pid == 0) {
        setenv("SENDALO_INI", settings.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(LOOKUP_PROGRAM)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(LOOKUP_PROGRAM, argv.data());
        _exit(127);
    }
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
    waitpid(pid, nullptr, 0);
    close(master);
    return seen;
}

// Any byte a terminal would act on but tab, line feed and the carriage
// return the terminal itself puts before a line feed.
bool HoldsControls(const std::string& shown)
{
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        if (c == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n')
            continue;
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7f)
            return true;
        if (c == 0xc2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xa0)
            return true;
    }
    return false;
}

class TerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        files = WriteDictionary(dir, "evil",
                                BuildDictionary(EntriesText({{title, "\x1b]52;c;aGk=\x07" "copied"},
                                                             {"plain", "tab\there\x7f"}})));
        // A registered name that holds a control reaches stdout as the
        // dictionary's header and stderr in messages.
        CIniFile ini;
        ini.SetPath(platform::FromUtf8(dir.File("sendalo.ini")));
        EXPECT_TRUE(WriteDicList(ini, {{u"악\u009b" u"2J", platform::FromUtf8(dir.Path()), u"evil.sdx", u"evil.sdd"}}));
        EXPECT_EQ(ini.Save(), 0);
        settings = dir.File("sendalo.ini");
    }
    const std::string title = "t\x1b]0;owned\x07";
    TempDir dir;
    DictionaryFiles files;
    std::string settings;
};

TEST_F(TerminalTest, ATerminalSeesEscapesAndAPipeOrRawTheBytes)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string wanted;
    };
    for (const Case& c : {
             Case{"the entry found", {title, files.dataPath}, "t\\x1b]0;owned\\x07\r\n\\x1b]52;c;aGk=\\x07copied\r\n"},
             Case{"the headwords of a miss", {"s", files.dataPath}, "\"s\" not found; nearby headwords:\r\nplain\r\nt\\x1b]0;owned\\x07\r\n"},
             Case{"a prefix list", {"t*", files.dataPath}, "t\\x1b]0;owned\\x07\r\n"},
             Case{"--list", {"--list", "2", "plain", files.dataPath}, "plain\r\nt\\x1b]0;owned\\x07\r\n"},
             Case{"DEL in a text", {"plain", files.dataPath}, "tab\there\\x7f\r\n"},
             Case{"a registered name", {"plain"}, "[악\\x9b2J]\r\n"},
             Case{"the list of dictionaries", {"-l"}, "악\\x9b2J\t2\t"},
             Case{"a message naming it", {"-u", "x", "plain"}, "(registered: 악\\x9b2J)"},
             Case{"JSON", {"--json", title, files.dataPath}, "\"headword\":\"t\\u001b]0;owned\\u0007\""},
             Case{"JSON of a C1 control", {"--json", "-l"}, "\"name\":\"악\\u009b2J\""},
         }) {
        SCOPED_TRACE(c.what);
        const std::string shown = RunOnTerminal(c.args, settings);
        EXPECT_FALSE(HoldsControls(shown)) << shown;
        EXPECT_NE(shown.find(c.wanted), std::string::npos) << shown;

        // Through a pipe the bytes go as they are; messages stay escaped.
        RunOptions options;
        options.settings = settings;
        const RunResult piped = RunLookup(c.args, options);
        EXPECT_FALSE(HoldsControls(piped.err)) << piped.err;
        std::vector<std::string> raw{"--raw"};
        raw.insert(raw.end(), c.args.begin(), c.args.end());
        const std::string rawShown = RunOnTerminal(raw, settings);
        if (c.args[0] == "--json" || c.args[0] == "-u") {
            EXPECT_FALSE(HoldsControls(piped.out)) << piped.out;
            EXPECT_FALSE(HoldsControls(rawShown)) << rawShown;
        } else {
            EXPECT_TRUE(HoldsControls(piped.out)) << piped.out;
            EXPECT_TRUE(HoldsControls(rawShown)) << rawShown;
        }
    }
    // The very bytes of the entry, for a script that wants them.
    RunOptions options;
    options.settings = settings;
    EXPECT_EQ(RunLookup({title, files.dataPath}, options).out, title + "\n\x1b]52;c;aGk=\x07" "copied\n");
}

} // namespace
