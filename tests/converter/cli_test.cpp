// The sendaki program as a script would run it: exit codes, what goes to
// standard output and what to standard error.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "tests/converter/fake_ui.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Runs the converter through the shell in a temporary directory and compares exit codes, both
// output streams and the files left behind, mostly byte for byte. The helper builds one command
// line, sends the streams to files in that directory and returns their contents; the next run
// there overwrites those files, so a result keeps its own copies. The tests hold the program to
// one scheme: 0 for finished work or help, 1 for work that failed, 2 for a command line it does
// not accept.
struct Result {
    int exitCode = -1;
    std::string out, err;
};

// Runs a shell command line in dir; SENDAKI stands for the program.
Result Sendaki(const TempDir& dir, const std::string& arguments, const std::string& prefix = "")
{
    // The cd makes relative names in the arguments fall inside dir. The arguments go in unquoted,
    // so the shell splits them at spaces; the paths are in single quotes and must not contain one.
    // SENDAKI_BINARY has to be a string literal, because it is joined to its neighbours at compile
    // time.
    const std::string command = "cd '" + dir.Path() + "' && " + prefix + "'" SENDAKI_BINARY "' " +
                                arguments + " >'" + dir.File("stdout") + "' 2>'" +
                                dir.File("stderr") + "'";
    const int status = std::system(command.c_str());
    Result run;
    // Anything but a normal exit, including a failure of system itself, becomes -1, which no test
    // expects.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFileBytes(dir.File("stdout"));
    run.err = ReadFileBytes(dir.File("stderr"));
    return run;
}

TEST(SendakiCli, ConvertAndBackWithDefaultNames)
{
    TempDir dir;
    const std::string text = "short\nbody\r\n\r\n" + std::string(40, 'L') + "\nbody\n\nend\n";
    dir.Write("words.dic.txt", text);
    const Result convert = Sendaki(dir, "convert words.dic.txt");
    EXPECT_EQ(convert.exitCode, 0);
    EXPECT_EQ(convert.out, "파일변환을 시작합니다.\n경고: 30 bytes 이상 단어\n4\n파일변환을 마쳤습니다.\n");
    EXPECT_EQ(convert.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File("words.dic.sdd")), Scrambled(text));
    EXPECT_EQ(IndexRecords(ReadFileBytes(dir.File("words.dic.sdx"))),
              (std::vector<std::uint32_t>{61, 14, 0}));

    // Moved away, so that the words.dic.txt read at the end can only come from totext.
    fs::rename(dir.File("words.dic.txt"), dir.File("original.txt"));
    const Result back = Sendaki(dir, "totext words.dic.sdd");
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.out, "텍스트로 변환을 시작합니다.\n텍스트 파일로의 변환을 마쳤습니다.\n");
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(ReadFileBytes(dir.File("words.dic.txt")), text);
}

TEST(SendakiCli, NamedOutputs)
{
    TempDir dir;
    fs::create_directory(dir.File("out"));
    // One output option is written with a space and the other with =. Two headwords of one 4-byte
    // record each make an index of 8 bytes.
    dir.Write("a.txt", "a\n\nb\n");
    const Result convert = Sendaki(dir, "convert a.txt --data out/d.sdd --index=out/i.sdx");
    EXPECT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_EQ(ReadFileBytes(dir.File("out/d.sdd")), Scrambled("a\n\nb\n"));
    EXPECT_EQ(platform::FileSize(dir.File("out/i.sdx")), 8);
    EXPECT_FALSE(fs::exists(dir.File("a.sdd")));

    const Result back = Sendaki(dir, "totext out/d.sdd --out back.txt");
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(ReadFileBytes(dir.File("back.txt")), "a\n\nb\n");
}

// An edited text beside the dictionary is the user's work: the conversion
// back replaces it only when told to, or when it holds the same bytes.
TEST(SendakiCli, ConversionBackReplacesAnotherTextOnlyWhenTold)
{
    const std::string text = "word\nbody\n";
    const auto refusal = [](const std::string& path) {
        return path + " 파일이 이미 있습니다. 바꾸려면 --force, 다른 파일은 --out FILE.\n" + path +
               " already exists: --force replaces it, --out FILE writes another file.\n";
    };
    // replaced tells what a.txt holds afterwards; where it already had the same bytes, the test
    // cannot tell whether it was written again. Naming the file with --out counts as permission,
    // just as --force does.
    const struct {
        const char* existing; // nullptr: no a.txt
        const char* arguments;
        int exitCode;
        bool replaced;
        bool refused;
    } cases[] = {
        {nullptr, "totext a.sdd", 0, true, false},
        {"word\nbody\n", "totext a.sdd", 0, true, false},
        {"word\nbody\nthe user's edit\n", "totext a.sdd", 1, false, true},
        {"word\nbody\nthe user's edit\n", "totext --force a.sdd", 0, true, false},
        {"word\nbody\nthe user's edit\n", "totext a.sdd --out a.txt", 0, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        TempDir dir;
        dir.Write("a.sdd", Scrambled(text));
        if (c.existing)
            dir.Write("a.txt", c.existing);
        const Result run = Sendaki(dir, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // existing is null only in a row where replaced is true, so the conditional does not
        // evaluate the std::string made from it, which must not get a null pointer.
        EXPECT_EQ(ReadFileBytes(dir.File("a.txt")), c.replaced ? text : std::string(c.existing));
        EXPECT_EQ(run.err, c.refused ? refusal(dir.File("a.txt")) : "");
    }
}

TEST(SendakiCli, FailuresExitWithOneAndSayWhyOnStandardError)
{
    TempDir dir;
    const Result missing = Sendaki(dir, "convert missing.txt");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Cannot open - " + dir.File("missing.txt") + ": No such file or directory\n");
    // The opening line is printed before the input is opened, so it appears even here; the closing
    // line must not.
    EXPECT_EQ(missing.out, "파일변환을 시작합니다.\n");

    dir.Write("a.txt", "a\n\nb\n");
    // /dev/full can be opened but fails writes with ENOSPC, so this reaches the write error and
    // not the open error.
    const Result full = Sendaki(dir, "convert a.txt --data /dev/full");
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "Cannot write - /dev/full: No space left on device\n");
    EXPECT_EQ(full.out, "파일변환을 시작합니다.\n");
    EXPECT_FALSE(fs::exists(dir.File("a.sdx")));

    const std::string textReady = "텍스트로 변환을 시작합니다.\n";
    const Result missingData = Sendaki(dir, "totext missing.sdd");
    EXPECT_EQ(missingData.exitCode, 1);
    EXPECT_EQ(missingData.err, "Cannot open - " + dir.File("missing.sdd") + ": No such file or directory\n");
    EXPECT_EQ(missingData.out, textReady);

    // Written directly, because the failed conversion above sent its data to /dev/full and there
    // is no a.sdd to read.
    dir.Write("a.sdd", Scrambled("a\n\nb\n"));
    const Result fullText = Sendaki(dir, "totext a.sdd --out /dev/full");
    EXPECT_EQ(fullText.exitCode, 1);
    EXPECT_EQ(fullText.err, "Cannot write - /dev/full: No space left on device\n");
    EXPECT_EQ(fullText.out, textReady);
}

TEST(SendakiCli, FileSizeLimitOfTheShell)
{
    TempDir dir;
    std::string text;
    // 17 bytes plus the digits of the number for each entry come to 428890 bytes, far past the
    // limit of 65536, so writing fails partway through the data file.
    for (int i = 0; i < 20000; ++i)
        text += "entry " + std::to_string(i) + "\nits body\n\n";
    dir.Write("big.txt", text);
    // 64 blocks of 1024 bytes; the signal is ignored so that write fails.
    const Result run = Sendaki(dir, "convert big.txt", "bash -c 'trap \"\" XFSZ; ulimit -f 64; exec \"$0\" \"$@\"' ");
    // In the prefix, bash -c receives the program as $0 and its arguments as $@, and both the
    // limit and the ignored signal carry over through exec. The default action of SIGXFSZ would
    // end the program before it could report the error or remove the partial data file.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Cannot write - " + dir.File("big.sdd") + ": File too large\n");
    EXPECT_FALSE(fs::exists(dir.File("big.sdd")));
    EXPECT_FALSE(fs::exists(dir.File("big.sdx")));
}

TEST(SendakiCli, UsageErrorsExitWithTwo)
{
    TempDir dir;
    // The named inputs do not exist in dir, so exit code 2 instead of 1 shows that the command
    // line is judged before a file is opened. The empty standard output shows that the opening
    // line has not been printed either. A repeated option is refused also when its two spellings
    // are mixed.
    for (const char* arguments : {"convert", "convert a.txt b.txt", "convert a.txt --out x.txt",
                                  "convert a.txt --data", "totext", "frobnicate x",
                                  "convert a.txt --data x.sdd --data y.sdd", "import a.tsv --text=x --text y",
                                  "convert a.txt --encoding utf-8 --encoding=cp949", "totext a.sdd --force --force"}) {
        const Result run = Sendaki(dir, arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_EQ(run.out, "") << arguments;
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << arguments;
    }
    // rfind with position 0 tests for the start of the string; the usage text comes after this
    // message.
    EXPECT_EQ(Sendaki(dir, "convert a.txt --data x.sdd --data y.sdd").err.rfind("sendaki: option given twice: --data\n", 0), 0u);
    EXPECT_FALSE(fs::exists(dir.File("x.sdd")) || fs::exists(dir.File("y.sdd")));
    const Result help = Sendaki(dir, "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("사용법:"), std::string::npos);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
    EXPECT_NE(help.out.find("sendaki convert TEXT [--data FILE.sdd] [--index FILE.sdx]"),
              std::string::npos);
#ifndef SENDAKI_HAS_WINDOW
    // Checked only in a build without the window, since the other build starts the window program
    // here.
    const Result none = Sendaki(dir, "");
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("Usage:"), std::string::npos);
#endif
}

// A UTF-8 text by default becomes the dictionary of its code page 949 form;
// characters code page 949 lacks fail it, or become ? with a warning.
// --store: what the dictionary holds. A text converts to code page 949
// unless asked, an import to UTF-8; the option is parsed as the others.
TEST(SendakiCli, StoreOption)
{
    TempDir dir;
    // 똠 lies outside KS X 1001 but inside code page 949, so both forms of the dictionary can hold
    // these words.
    const std::string words = "나무\n tree\n\n똠방\n x\n";
    dir.Write("words.txt", words);
    dir.Write("list.tsv", "나무\ttree\n");
    const std::string utf8 = Scrambled(std::string(UTF8_MARK) + words), cp949 = Scrambled(Cp949(words));
    // A tab-separated line becomes one entry: headword line, body line, blank line.
    const std::string listUtf8 = Scrambled(std::string(UTF8_MARK) + "나무\ntree\n\n");
    const std::string listCp949 = Scrambled(Cp949("나무\ntree\n\n"));
    const struct {
        const char* arguments;
        int exitCode;
        std::string data; // of d.sdd when done
        const char* error; // the start of the usage error
    } cases[] = {
        {"convert words.txt", 0, cp949, nullptr},
        {"convert words.txt --store utf-8", 0, utf8, nullptr},
        {"convert words.txt --store=UTF8", 0, utf8, nullptr},
        {"convert words.txt --store cp949", 0, cp949, nullptr},
        {"convert words.txt --encoding cp949 --store utf-8", 1, {}, nullptr}, // UTF-8 bytes are no code page 949 text
        {"import list.tsv", 0, listUtf8, nullptr},
        {"import list.tsv --store cp949", 0, listCp949, nullptr},
        {"convert words.txt --store latin1", 2, {}, "sendaki: unknown --store: latin1 (utf-8 or cp949)\n"},
        {"convert words.txt --store utf-8 --store cp949", 2, {}, "sendaki: option given twice: --store\n"},
        {"convert words.txt --store", 2, {}, "sendaki: missing value after --store\n"},
        {"convert words.txt --store=", 2, {}, "sendaki: empty value after --store\n"},
        {"totext words.sdd --store utf-8", 2, {}, "sendaki: unknown option: --store\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // The cases share one directory, so a d.sdd left from an earlier case could pass for the
        // output of this one.
        fs::remove(dir.File("d.sdd"));
        // The outputs right after the input, so that an option at the end stays there.
        std::string arguments = c.arguments;
        // Finds the second space, the one after the input name. In "convert words.txt --store" it
        // is at 17, and inserting there leaves --store last, without a value. With no second space
        // find gives npos, on which insert would throw, so min turns it into the end of the
        // string.
        const std::size_t afterInput = arguments.find(' ', arguments.find(' ') + 1);
        if (!arguments.starts_with("totext"))
            arguments.insert(std::min(afterInput, arguments.size()), " --data d.sdd --index d.sdx");
        const Result run = Sendaki(dir, arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(ReadFileBytes(dir.File("d.sdd")), c.data);
        } else {
            EXPECT_FALSE(fs::exists(dir.File("d.sdd")));
        }
        if (c.error) {
            EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
        }
    }
}

TEST(SendakiCli, EncodingsOfTheText)
{
    TempDir dir;
    const std::string words = "나무\n tree\n\n漢字\n Chinese characters\n\n";
    dir.Write("cp949.txt", Cp949(words));
    ASSERT_EQ(Sendaki(dir, "convert cp949.txt").exitCode, 0);
    dir.Write("words.txt", words);
    const Result utf8 = Sendaki(dir, "convert words.txt");
    EXPECT_EQ(utf8.exitCode, 0);
    EXPECT_EQ(utf8.err, "");
    // The index has to match too: its offsets count bytes of the stored code page 949 text, not of
    // the UTF-8 input.
    EXPECT_EQ(ReadFileBytes(dir.File("words.sdd")), ReadFileBytes(dir.File("cp949.sdd")));
    EXPECT_EQ(ReadFileBytes(dir.File("words.sdx")), ReadFileBytes(dir.File("cp949.sdx")));
    // As code page 949 when told: the bytes as they stand.
    ASSERT_EQ(Sendaki(dir, "convert words.txt --encoding cp949 --data raw.sdd --index raw.sdx").exitCode, 0);
    EXPECT_EQ(ReadFileBytes(dir.File("raw.sdd")), Scrambled(words));
    // And back as UTF-8.
    const Result back = Sendaki(dir, "totext words.sdd --out back.txt --encoding utf-8");
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_EQ(ReadFileBytes(dir.File("back.txt")), words);

    const std::string cafe = "café\n coffee\n\n나무\n tree 😀\n\n";
    dir.Write("cafe.txt", cafe);
    const Result refused = Sendaki(dir, "convert cafe.txt");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "파일변환을 시작합니다.\n");
    EXPECT_EQ(refused.err, "코드 페이지 949에 없는 문자가 있습니다 - " + dir.File("cafe.txt") +
                               ": 줄 1, 5\nCharacters that code page 949 cannot hold - " + dir.File("cafe.txt") +
                               ": lines 1, 5\n"
                               "그 문자들을 그대로 두려면 --store utf-8(UTF-8 사전), ?로 바꾸려면 --unencodable replace.\n"
                               "--store utf-8 keeps these characters (a UTF-8 dictionary); --unencodable replace "
                               "writes ? in their place.\n");
    EXPECT_FALSE(fs::exists(dir.File("cafe.sdd")));
    EXPECT_FALSE(fs::exists(dir.File("cafe.sdx")));
    const Result replaced = Sendaki(dir, "convert cafe.txt --unencodable=replace");
    EXPECT_EQ(replaced.exitCode, 0);
    EXPECT_EQ(replaced.out, "파일변환을 시작합니다.\n파일변환을 마쳤습니다.\n");
    EXPECT_EQ(replaced.err, "경고: 코드 페이지 949에 없는 문자를 ?로 바꾸었습니다 - " + dir.File("cafe.txt") +
                                ": 줄 1, 5\nWarning: characters that code page 949 cannot hold were written as ? - " +
                                dir.File("cafe.txt") + ": lines 1, 5\n경고: 코드 페이지 949에 없는 문자 0자는 같은 뜻의 문자로, 2자는 ?로 썼습니다 - " +
                                dir.File("cafe.txt") + "\nWarning: of the characters that code page 949 cannot hold, 0 were written as "
                                "their equivalents there and 2 as ? - " + dir.File("cafe.txt") + "\n");
    // One ? replaces one character, not one byte: the emoji takes four bytes in UTF-8 and leaves a
    // single ?.
    EXPECT_EQ(ReadFileBytes(dir.File("cafe.sdd")), Scrambled(Cp949("caf?\n coffee\n\n나무\n tree ?\n\n")));

    for (const char* arguments : {"convert words.txt --encoding latin1", "convert words.txt --encoding",
                                  "convert words.txt --unencodable skip", "totext words.sdd --encoding utf-16",
                                  "totext words.sdd --unencodable replace"}) {
        const Result run = Sendaki(dir, arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.err.find("Usage:"), std::string::npos) << arguments;
    }
}

#ifdef SENDAKI_HAS_WINDOW
// Without arguments sendaki becomes the window program beside it; the command
// line needs nothing but itself.
TEST(SendakiCli, NoArgumentsStartsTheWindowProgramBesideIt)
{
    TempDir dir;
    // env -u takes the display variables away, so the outcome does not depend on whether the tests
    // run on a desktop.
    const Result window = Sendaki(dir, "", "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ");
    EXPECT_EQ(window.exitCode, 1);
    EXPECT_NE(window.err.find("no display to open the window on"), std::string::npos) << window.err;

    const std::string alone = dir.File("alone");
    fs::create_directory(alone);
    fs::copy_file(SENDAKI_BINARY, alone + "/sendaki");
    dir.Write("a.txt", "word\nbody\n");
    // The helper above runs SENDAKI_BINARY where it was built, so this repeats its command for the
    // copy, which has no window program beside it. Starting the window must then fail with 1,
    // while convert has to work as before.
    const auto run = [&](const std::string& arguments) {
        const std::string command = "cd '" + dir.Path() + "' && '" + alone + "/sendaki' " + arguments +
                                    " >'" + dir.File("stdout") + "' 2>'" + dir.File("stderr") + "'";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run(""), 1);
    EXPECT_NE(ReadFileBytes(dir.File("stderr")).find("cannot open the converter window"), std::string::npos)
        << ReadFileBytes(dir.File("stderr"));
    EXPECT_EQ(run("convert a.txt"), 0);
    EXPECT_EQ(ReadFileBytes(dir.File("a.sdx")).size(), 4u);
}
#endif

} // namespace
