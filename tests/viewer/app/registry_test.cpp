// The registry from the command line: sendalo --list and --unregister, as a
// script runs them, beside --register.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/wait.h>

#include "viewer/register.h"
#include "tests/support/viewer_fixture.h"

namespace {

// A status of -1 means the program did not start or did not end by itself, which no expected exit
// code matches.
struct Ran {
    int status = -1;
    std::string out, err;
};

// The viewer program with the given arguments and the fixture's settings
// file ($SENDALO_INI, inherited).
Ran RunSendalo(const TempDir& dir, const std::vector<std::string>& args)
{
    // The quotes keep a name with a blank, such as 영한 사전, one argument, and keep the blanks at a
    // name's end. An argument must not hold a single quote itself.
    std::string command = "'" SENDALO_EXE "'";
    for (const std::string& a : args)
        command += " '" + a + "'";
    // The pipe carries standard output alone, so errors go to a file and the two can be checked
    // apart.
    command += " 2>'" + dir.File("stderr") + "'";
    Ran ran;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return ran;
    char buffer[4096];
    // Reads until the output ends, before pclose() is called, so the program is not cut off while
    // still writing. Appending by count keeps the bytes as they came.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        ran.out.append(buffer, got);
    // Waits for the program to end, so the error file is complete when it is read below. A program
    // ended by a signal has no exit code and gives -1.
    const int wstatus = ::pclose(pipe);
    ran.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    ran.err = ReadFileBytes(dir.File("stderr"));
    return ran;
}

class RegistryTest : public ViewerTest {
protected:
    void SetUp() override
    {
        ViewerTest::SetUp();
        // The listing prints paths with links resolved, so the expected lines must be built from
        // the same form of the folder.
        m_folder = std::filesystem::canonical(m_dir.Path()).string();
        for (const char* title : {"a", "b", "c"})
            WriteDictionary(m_dir.Path(), title, NumberedEntries(2));
    }
    // Registers inside the test's own process; the program started later finds the result through
    // the settings file.
    void Register(const std::string& name, const std::string& title)
    {
        std::string report;
        ASSERT_EQ(RegisterDictionary(name, m_dir.File(title + ".sdd"), platform::FromUtf8(m_iniPath), report),
                  RegisterOutcome::Registered)
            << report;
    }
    // One line of the listing: name, data file and index file, with tabs between, so that blanks
    // in a name do not split it.
    std::string Line(const std::string& name, const std::string& title) const
    {
        return name + "\t" + m_folder + "/" + title + ".sdd\t" + m_folder + "/" + title + ".sdx\n";
    }
    std::string m_folder;
};

TEST_F(RegistryTest, ListShowsTheMenuOrderAndUnregisterRenumbersTheRest)
{
    Register("국어사전", "a");
    Register("영한 사전", "b");
    Register("한자", "c");

    Ran r = RunSendalo(m_dir, {"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Line("국어사전", "a") + Line("영한 사전", "b") + Line("한자", "c"));

    r = RunSendalo(m_dir, {"--unregister", "영한 사전"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("unregistered \"영한 사전\""), std::string::npos) << r.out;
    r = RunSendalo(m_dir, {"--list"});
    EXPECT_EQ(r.out, Line("국어사전", "a") + Line("한자", "c"));
    // Numbered anew as the dialog saves them; the files stay.
    CIniFile store;
    store.SetPath(platform::FromUtf8(m_iniPath));
    store.Load();
    // 한자 was record 2 and closes the gap as record 1; without that, a count of 2 would leave it
    // out of reach.
    EXPECT_EQ(ReadDicCount(store), 2);
    EXPECT_EQ(ReadDicInfo(store, 1).strName, u"한자");
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("b.sdd")));
    EXPECT_FALSE(std::filesystem::exists(m_iniPath + ".lock"));

    // Again: nothing of that name is left, and the file is not touched.
    const std::string before = ReadFileBytes(m_iniPath);
    r = RunSendalo(m_dir, {"--unregister", "영한 사전"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("no dictionary named \"영한 사전\""), std::string::npos) << r.err;
    // The bytes are compared, so even saving the same records again in another form would fail.
    EXPECT_EQ(ReadFileBytes(m_iniPath), before);

    // Blanks at the end of a name are not kept, so they do not count.
    r = RunSendalo(m_dir, {"--unregister", "한자  "});
    EXPECT_EQ(r.status, 0) << r.err;
    r = RunSendalo(m_dir, {"--list"});
    EXPECT_EQ(r.out, Line("국어사전", "a"));
}

TEST_F(RegistryTest, NothingRegisteredAndUnreadableSettingsAreSaid)
{
    Ran r = RunSendalo(m_dir, {"--list"});
    // An empty registry is no error: the status is 0 and the note goes to the error output, so a
    // script reading the list gets no lines.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("no dictionary is registered in " + m_iniPath), std::string::npos) << r.err;

    // A settings file in another encoding is never saved over.
    const std::string utf8 = "[COMMON]\nDIC_COUNT=1\n[DIC0]\nDIC_NAME=x\n";
    Write("sendalo.ini", utf8);
    r = RunSendalo(m_dir, {"--list"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot read the settings file " + m_iniPath), std::string::npos) << r.err;
    // The text does hold a dictionary named x, so the refusal comes from the encoding and not from
    // a name that was not found.
    r = RunSendalo(m_dir, {"--unregister", "x"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("left as it was"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(m_iniPath), utf8);
}

// No limit to the number of dictionaries (the menu once had commands for
// 241): a registration past them is kept and listed, as are the ones a file
// numbers there; a count no number follows is refused, the file unchanged.
TEST_F(RegistryTest, RegistrationsPastTwoHundredFortyOneAreKeptAndListed)
{
    const std::u16string folder = platform::FromUtf8(m_folder);
    std::vector<DicInfo> list(241, DicInfo{u"d", folder, u"a.sdx", u"a.sdd"});
    for (int i = 0; i < 9; ++i)
        list.push_back({u"past " + platform::FromUtf8(std::to_string(i)), folder, u"a.sdx", u"a.sdd"});
    list.push_back({u"incomplete", folder, u"", u"a.sdd"});
    {
        CIniFile store;
        store.SetPath(platform::FromUtf8(m_iniPath));
        ASSERT_TRUE(WriteDicList(store, list));
        ASSERT_EQ(store.Save(), 0);
    }
    Ran r = RunSendalo(m_dir, {"--register", "하나 더", m_dir.File("b.sdd")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE((r.out + r.err).find("as dictionary 251 in"), std::string::npos) << r.out << r.err;
    r = RunSendalo(m_dir, {"--list"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 251); // the incomplete one is not offered
    EXPECT_NE(r.out.find("past 8\t"), std::string::npos);
    EXPECT_NE(r.out.find("하나 더\t" + m_dir.File("b.sdd")), std::string::npos) << r.out;

    CIniFile store;
    store.SetPath(platform::FromUtf8(m_iniPath));
    ASSERT_EQ(store.Load(), 0);
    store.SetValue(COMMON, DIC_COUNT, u"2147483647");
    ASSERT_EQ(store.Save(), 0);
    const std::string damaged = ReadFileBytes(m_iniPath);
    r = RunSendalo(m_dir, {"--register", "또 하나", m_dir.File("b.sdd")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is 2147483647, the largest there is; nothing was registered"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFileBytes(m_iniPath), damaged);
    // The name of one that is there is updated in place.
    r = RunSendalo(m_dir, {"--register", "하나 더", m_dir.File("b.sdd")});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(RegistryTest, MissingOrExtraArgumentsAreUsageErrors)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--unregister"}, {"--unregister", "a", "b"}, {"--list", "x"},
          {"--list", "--list"}, {"--register", "a", "a.sdd", "--register", "b", "b.sdd"}, {"a.txt", "b.txt"},
          {"--open"}, {"--open", "a", "word", "more"}}) {
        const Ran r = RunSendalo(m_dir, args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("usage: sendalo"), std::string::npos) << r.err;
    }
}

} // namespace
