// The terminal look-up over the dictionaries registered with the viewer:
// menu order, choice by name, the list, a dictionary that cannot be read,
// and the settings file found as the viewer finds it.
#include <QJsonArray>
#include <filesystem>

#include "platform/codepage.h"
#include "tests/support/dictbuilder.h"
#include "tests/viewer/lookup/run_lookup.h"
#include "viewer/settings/inifile.h"
#include "viewer/settings/settingskeys.h"

namespace {

// Runs the look-up program against a settings file that registers several dictionaries, and checks
// its exit status, stdout, stderr and JSON. SetUp builds three small dictionaries in a temporary
// folder and registers them beside two records that cannot be used; Run hands the path held in
// settings to RunLookup and returns what the process gave. A test that needs another registry
// writes one with WriteSettings and assigns the returned path to settings before its next Run. The
// last test calls RunLookup itself, because there the program has to find the file without being
// told.
class RegistryLookupTest : public ::testing::Test {
protected:
    // 나무 is a headword in korean and english, 바다 only in korean and 배 only in english, so the
    // words tell which dictionary answered. In hanja, 나무 and 바다 occur in the texts but are no
    // headwords, and must come out as not found.
    void SetUp() override
    {
        WriteDictionary(dir, "korean", BuildDictionary(EntriesText({{"나무", "줄기가 단단한 식물"}, {"바다", "짠물"}})));
        WriteDictionary(dir, "english", BuildDictionary(EntriesText({{"나무", "tree"}, {"배", "ship"}})));
        WriteDictionary(dir, "hanja", BuildDictionary(EntriesText({{"木", "나무 목"}, {"海", "바다 해"}})));
        // The menu's order, with an incomplete record (no index file) the
        // menu leaves out and a dictionary whose files are gone.
        const std::u16string folder = platform::FromUtf8(dir.Path());
        settings = WriteSettings({{u"국어", folder, u"korean.sdx", u"korean.sdd"},
                                  {u"반쪽", folder, u"", u"korean.sdd"},
                                  {u"영한", folder, u"english.sdx", u"english.sdd"},
                                  {u"사라진", folder, u"gone.sdx", u"gone.sdd"},
                                  {u"한자", folder, u"hanja.sdx", u"hanja.sdd"}});
    }
    // Returns the path of the file written under dir; a subfolder in name must exist already. The
    // checks are EXPECT because an ASSERT cannot stand in a function that returns a value.
    std::string WriteSettings(const std::vector<DicInfo>& list, const std::string& name = "sendalo.ini") const
    {
        CIniFile ini;
        ini.SetPath(platform::FromUtf8(dir.File(name)));
        EXPECT_TRUE(WriteDicList(ini, list));
        EXPECT_EQ(ini.Save(), 0);
        return dir.File(name);
    }
    RunResult Run(const std::vector<std::string>& args, const std::string& input = {}) const
    {
        RunOptions options;
        options.settings = settings;
        options.input = input;
        return RunLookup(args, options);
    }
    TempDir dir;
    std::string settings;
};

TEST_F(RegistryLookupTest, EveryRegisteredDictionaryAnswersInMenuOrder)
{
    RunResult r = Run({"나무"});
    // 나무 sorts ahead of both Hanja headwords, so 木, the one after its place, is the only neighbour
    // there is to show.
    EXPECT_EQ(r.out, "[국어]\n나무\n줄기가 단단한 식물\n"
                     "\n[영한]\n나무\ntree\n"
                     "\n[한자]\n\"나무\" not found; nearby headwords:\n木\n");
    // The one that cannot be read is named; the others still answer.
    EXPECT_NE(r.err.find("사라진: cannot open the data file " + dir.File("gone.sdd")), std::string::npos) << r.err;
    // Trouble outranks success: 나무 was found in two dictionaries, yet the unreadable one makes the
    // status 2.
    EXPECT_EQ(r.status, 2);

    r = Run({"--json", "나무"});
    EXPECT_EQ(r.status, 2);
    const QJsonObject o = ParseJson(r.out);
    EXPECT_EQ(o["word"].toString(), Q("나무"));
    EXPECT_TRUE(o["found"].toBool());
    const QJsonArray dics = o["dictionaries"].toArray();
    // In JSON the unreadable dictionary keeps its place, index 2, with an error of its own, where
    // the plain text has only three blocks; the incomplete record appears in neither.
    ASSERT_EQ(dics.size(), 4) << r.out;
    const char* names[] = {"국어", "영한", "사라진", "한자"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(dics[i].toObject()["name"].toString(), Q(names[i]));
    EXPECT_TRUE(dics[0].toObject()["found"].toBool());
    EXPECT_EQ(dics[1].toObject()["matches"].toArray()[0].toObject()["text"].toString(), Q("나무\ntree\n\n"));
    EXPECT_EQ(dics[2].toObject()["file"].toString().toStdString(), dir.File("gone.sdd"));
    EXPECT_FALSE(dics[2].toObject()["error"].toString().isEmpty());
    EXPECT_FALSE(dics[3].toObject()["found"].toBool());
    EXPECT_EQ(dics[3].toObject()["dictionary"].toString().toStdString(), dir.File("hanja.sdd"));
}

TEST_F(RegistryLookupTest, DictionariesChosenByName)
{
    // -u in the order given; found in one of them is found.
    RunResult r = Run({"-u", "한자", "--use", "국어", "바다"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[한자]\n\"바다\" not found; nearby headwords:\n木\n\n[국어]\n바다\n짠물\n");
    r = Run({"--use=영한", "바다"});
    // 영한 can be read and merely lacks 바다, so this is a plain miss: 1, not 2.
    EXPECT_EQ(r.status, 1);
    // A name where the data file goes, as a user tries it first.
    r = Run({"배", "영한"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[영한]\n배\nship\n");

    // A name that is not registered says which are.
    r = Run({"배", "영어"});
    EXPECT_EQ(r.status, 2);
    // The names offered come from the records alone: 사라진 is among them though its files are gone,
    // 반쪽 is not.
    EXPECT_NE(r.err.find("there is no data file 영어, nor is a dictionary of that name registered in " + settings +
                         " (registered: 국어, 영한, 사라진, 한자)"),
              std::string::npos)
        << r.err;
    r = Run({"-u", "영어", "-u", "영한", "배"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "[영한]\n배\nship\n");
    EXPECT_NE(r.err.find("영어: no dictionary of that name is registered"), std::string::npos) << r.err;
    EXPECT_EQ(RunLookup({"-u", "국어", "배", dir.File("english.sdd")}).status, 2); // two choices
}

TEST_F(RegistryLookupTest, ListOfDictionaries)
{
    RunResult r = Run({"-l"});
    // One line of the plain list: name, entry count, data file and index file, parted by tabs. A
    // dictionary that cannot be read has - for its count.
    auto line = [&](const char* name, const char* count, const std::string& title) {
        return std::string(name) + "\t" + count + "\t" + dir.File(title + ".sdd") + "\t" + dir.File(title + ".sdx") +
               "\n";
    };
    EXPECT_EQ(r.out, line("국어", "2", "korean") + line("영한", "2", "english") + line("사라진", "-", "gone") +
                         line("한자", "2", "hanja"));
    EXPECT_NE(r.err.find("사라진: cannot open"), std::string::npos) << r.err;
    EXPECT_EQ(r.status, 2);

    // Narrowed to 영한, the list does not meet the missing files, hence 0 where the full list gave
    // 2.
    r = Run({"--list-dicts", "--json", "-u", "영한"});
    EXPECT_EQ(r.status, 0) << r.err;
    const QJsonObject o = ParseJson(r.out);
    EXPECT_EQ(o["settings"].toString().toStdString(), settings);
    const QJsonArray dics = o["dictionaries"].toArray();
    ASSERT_EQ(dics.size(), 1);
    EXPECT_EQ(dics[0].toObject()["entries"].toInt(), 2);
    EXPECT_EQ(dics[0].toObject()["index"].toString().toStdString(), dir.File("english.sdx"));

    // No limit to their number: the 242nd is listed and looked in.
    const std::u16string folder = platform::FromUtf8(dir.Path());
    // The first 241 records share one name, so finding 뒤 proves that the last record was reached.
    std::vector<DicInfo> many(241, DicInfo{u"국어", folder, u"korean.sdx", u"korean.sdd"});
    many.push_back({u"뒤", folder, u"english.sdx", u"english.sdd"});
    settings = WriteSettings(many, "many.ini");
    r = Run({"-l"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("뒤\t2\t"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    r = Run({"-u", "뒤", "배"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST_F(RegistryLookupTest, NoDictionaryOrUnreadableSettingsIsTrouble)
{
    settings = WriteSettings({}, "empty.ini");
    RunResult r = Run({"나무"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no dictionary is registered in " + settings + "; give a data file, or register one"),
              std::string::npos)
        << r.err;
    // Listing an empty registry is a success with nothing to print, while looking up a word in it
    // is trouble.
    r = Run({"-l"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");

    // A settings file in another encoding.
    settings = dir.Write("utf8.ini", "[COMMON]\nDIC_COUNT=1\n");
    // An unreadable settings file must not pass for an empty registry: the message is a different
    // one, and with --json it comes in the object on stdout.
    r = Run({"--json", "나무"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(ParseJson(r.out)["error"].toString().startsWith(
        QString::fromStdString("cannot read the settings file " + settings)))
        << r.out;
}

TEST_F(RegistryLookupTest, SettingsFileFoundAsTheViewerFindsIt)
{
    // Without $SENDALO_INI: the config folder, unless a sendalo.ini lies
    // beside the program.
    std::filesystem::create_directories(dir.File("config/sendalo"));
    std::filesystem::copy_file(settings, dir.File("config/sendalo/sendalo.ini"));
    std::filesystem::create_directories(dir.File("bin"));
    const std::string program = dir.File("bin/sendalo-lookup");
    // The program runs from a copy, so that a settings file can be laid beside it without touching
    // the folder it was built in.
    std::filesystem::copy_file(LOOKUP_PROGRAM, program);
    RunOptions options;
    options.settings.clear();
    options.env = {{"XDG_CONFIG_HOME", dir.File("config")}, {"HOME", dir.File("home")}};
    options.program = program;
    RunResult r = RunLookup({"--json", "-l"}, options);
    EXPECT_EQ(ParseJson(r.out)["settings"].toString().toStdString(), dir.File("config/sendalo/sendalo.ini"));
    EXPECT_EQ(ParseJson(r.out)["dictionaries"].toArray().size(), 4);

    // This has to come after the first run: once bin/sendalo.ini exists it is taken before the one
    // in the config folder. The header [휴대], a name found only in this file, shows which was read.
    const std::string portable = WriteSettings({{u"휴대", platform::FromUtf8(dir.Path()), u"hanja.sdx", u"hanja.sdd"}},
                                               "bin/sendalo.ini");
    r = RunLookup({"木"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "[휴대]\n木\n나무 목\n");
    // Reading makes nothing: no folder, no lock.
    EXPECT_FALSE(std::filesystem::exists(dir.File("home")));
    EXPECT_FALSE(std::filesystem::exists(portable + ".lock"));
}

} // namespace
