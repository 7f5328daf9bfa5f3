/*
 * Runs one command of the program from its arguments to an exit code. The arguments are parsed
 * into one struct, or into the reason they are wrong; usage and version are answered at once, and
 * otherwise the paths are made absolute, missing ones are derived from the input's title, and the
 * conversion is called with an observer that turns its callbacks into lines on the two streams.
 * Output for the caller's use goes to one stream and complaints to the other, so that scripts can
 * separate them. The conversions explain their own failures through the observer, so what comes
 * back is just done or failed.
 */
#include "converter/cli.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "common/version.h"
#include "converter/conversion.h"
#include "converter/import/import.h"
#include "converter/sendakiform.h"

namespace {

// Messages become lines on the error stream, the long headword lines lines
// on the output under the list's caption.
class ConsoleObserver : public ConversionObserver {
public:
    // Both streams are held by reference and must outlive the observer. namedText is passed by
    // totext alone, the one command that writes its output through NamedTheText.
    ConsoleObserver(std::ostream& out, std::ostream& err, bool replaceAllowed, bool namedText = false)
        : m_out(out), m_err(err), m_replaceAllowed(replaceAllowed), m_namedText(namedText)
    {
    }

    // A refusal of characters that code page 949 lacks names the ways on.
    void HintStoreOptions() { m_storeHint = true; }

    void Message(const std::string& text) override
    {
        // std::endl flushes, so that a message shows at once even when the stream is a buffered
        // file or pipe.
        m_err << text << std::endl;
        // Just convert and import switch the hint on: totext knows neither --store nor
        // --unencodable, and the advice would lead to a usage error there.
        if (m_storeHint && IsUnencodableRefusal(text))
            m_err << "그 문자들을 그대로 두려면 --store utf-8(UTF-8 사전), ?로 바꾸려면 --unencodable replace.\n"
                     "--store utf-8 keeps these characters (a UTF-8 dictionary); --unencodable replace writes ? "
                     "in their place."
                  << std::endl;
    }
    void LongHeadwordLine(std::uint64_t lineNumber) override
    {
        // The caption waits for the first number, so a text without long headword lines prints no
        // empty list.
        if (!m_labelShown) {
            m_out << SENDAKI_LONG_WORDS_LABEL << '\n';
            m_labelShown = true;
        }
        m_out << std::to_string(lineNumber) << '\n';
    }
    // The user named the file, or said --force.
    bool ReplacesWithoutAsking() const override { return m_replaceAllowed; }
    bool NamedTheText() const override { return m_namedText; }
    bool ConfirmReplace(const std::string& path) override
    {
        // A command line run cannot stop to ask, so the answer is no and the ways on are named
        // here. ConvertToText then fails without a message of its own, and this text is the one
        // the user sees.
        m_err << path << " 파일이 이미 있습니다. 바꾸려면 --force, 다른 파일은 --out FILE.\n"
              << path << " already exists: --force replaces it, --out FILE writes another file." << std::endl;
        return false;
    }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    bool m_replaceAllowed;
    bool m_namedText;
    bool m_storeHint = false;
    bool m_labelShown = false;
};

// What the command line said, before defaults that depend on the input. An empty path means "not
// given", which is why the parser refuses empty values.
struct Arguments {
    std::string command;
    std::string input;
    std::string data, index, out; // the options, empty when not given
    // The stored encoding is left at SourceReading's own default here; import changes it after
    // parsing.
    SourceReading reading{EncodingChoice::Auto, UnencodablePolicy::Fail};
    // Tells an explicit --store from the default. Without it, import --store cp949 could not be
    // told from an import that named no encoding, and would be turned into UTF-8.
    bool storeGiven = false;
    std::optional<TextEncoding> written; // of totext: the dictionary's own unless given
    std::string text; // of import
    bool force = false;
    bool strict = false; // of import
    bool help = false;
    bool version = false;
};

// A usage error: the reason, or empty when the arguments are sound.
std::string ParseArguments(int argc, char** argv, Arguments& args)
{
    // Needs argc of at least 2; RunSendakiCommand has answered a call without arguments before
    // this.
    args.command = argv[1];
    // Help ends the parsing with no error, whatever follows it, so a half-typed command still gets
    // its usage text.
    if (args.command == "--help" || args.command == "-h" || args.command == "help") {
        args.help = true;
        return {};
    }
    // Counts only when alone: "--version x" falls through to the end of the command list and is
    // refused as an unknown command.
    if (args.command == "--version" && argc == 2) {
        args.version = true;
        return {};
    }
    // The options that take a value, for each command. The flags --force and --strict are not
    // among them and are matched on their own below, so a new option with a value has to be added
    // here and stored below.
    std::vector<std::string> options;
    if (args.command == "convert")
        options = {"--data", "--index", "--encoding", "--unencodable", "--store"};
    else if (args.command == "totext")
        options = {"--out", "--encoding"};
    else if (args.command == "import")
        options = {"--data", "--index", "--text", "--encoding", "--unencodable", "--store"};
    else
        return "unknown command: " + args.command;

    // After "--" each argument is taken as the input, so a file named "-a.txt" can be given. A
    // second "--" is then a file name too.
    bool optionsEnd = false;
    std::set<std::string> given; // an option given twice would silently take the last
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Reached just for an argument in option position: in "--out --help" the second word has
        // already been taken as the file name.
        if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            args.help = true;
            return {};
        }
        // The whole argument must match, so "--force=yes" goes on to the branch below, where
        // "--force" is in no list and is refused as unknown.
        if (!optionsEnd && ((arg == "--force" && args.command == "totext") ||
                            (arg == "--strict" && args.command == "import"))) {
            // insert says false in second when the name was there already.
            if (!given.insert(arg).second)
                return "option given twice: " + arg;
            (arg == "--force" ? args.force : args.strict) = true;
            continue;
        }
        // A lone "-" is one character long and so counts as an input file name, not as an option.
        if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            const auto equals = arg.find('=');
            // Without '=' find gives npos and substr takes the whole argument. The split is at the
            // first '=': "--out=a=b.txt" is --out with the value "a=b.txt".
            const std::string name = arg.substr(0, equals);
            bool known = false;
            for (const auto& option : options)
                known = known || option == name;
            if (!known)
                return "unknown option: " + name;
            // The name is stored without its value, so "--out=a --out b" is caught as a repeat as
            // well.
            if (!given.insert(name).second)
                return "option given twice: " + name;
            // Chooses the wording of the two messages below: these four take a file name, the
            // others a word.
            const bool names = name == "--data" || name == "--index" || name == "--out" || name == "--text";
            std::string value;
            // The separate form takes the next argument whatever it begins with, and ++i keeps the
            // loop from reading it again as an option or input.
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return (names ? "missing file after " : "missing value after ") + name;
            // Both "--data=" and an empty next argument end here. Let through, they would look
            // like an option not given, and the default path would be written without a word.
            if (value.empty())
                return (names ? "empty file name after " : "empty value after ") + name;
            if (name == "--encoding") {
                EncodingChoice choice{};
                // For totext the option names the encoding to write, not the one to read, so it
                // goes into args.written and args.reading stays untouched. Auto and Utf16 are
                // refused even though EncodingChoice has them.
                if (args.command == "totext") {
                    if (!ParseEncodingChoice(value, choice) ||
                        (choice != EncodingChoice::Cp949 && choice != EncodingChoice::Utf8))
                        return "unknown encoding for totext: " + value + " (cp949 or utf-8)";
                    args.written = choice == EncodingChoice::Utf8 ? TextEncoding::Utf8 : TextEncoding::Cp949;
                } else if (args.command == "import") {
                    // A value that parses as Utf16 is stored before it is refused; that does no
                    // harm, as the caller drops args on an error.
                    if (!ParseEncodingChoice(value, args.reading.encoding) ||
                        args.reading.encoding == EncodingChoice::Utf16)
                        return "unknown encoding for import: " + value + " (auto, cp949 or utf-8)";
                } else if (!ParseEncodingChoice(value, args.reading.encoding)) {
                    return "unknown encoding: " + value + " (auto, cp949, utf-8 or utf-16)";
                }
                continue;
            }
            // No look at the command is needed: the list above lets --store and --unencodable
            // through for convert and import alone.
            if (name == "--store") {
                if (!ParseStoredEncoding(value, args.reading.stored))
                    return "unknown --store: " + value + " (utf-8 or cp949)";
                args.storeGiven = true;
                continue;
            }
            if (name == "--unencodable") {
                if (!ParseUnencodablePolicy(value, args.reading.unencodable))
                    return "unknown --unencodable: " + value + " (fail or replace)";
                continue;
            }
            (name == "--data" ? args.data : name == "--index" ? args.index : name == "--text" ? args.text : args.out) = value;
            continue;
        }
        // An empty argument leaves input empty, so it does not count as the one file and ends in
        // the "missing" message below.
        if (!args.input.empty())
            return "one input file only: " + arg;
        args.input = arg;
    }
    // The sources of an import are Unicode: kept whole unless asked.
    if (args.command == "import" && !args.storeGiven)
        args.reading.stored = DictEncoding::Utf8;
    // Asked after the loop, so that a wrong option is reported before a missing file.
    if (args.input.empty())
        return args.command == "convert" ? "missing text file"
               : args.command == "import" ? "missing file to import"
                                          : "missing data file";
    return {};
}

// There is no default branch, so a compiler that warns about switches can point here when
// ConvertOutcome gains a value. Until it is handled, such a value exits as a failure, not as a
// success.
int ExitCode(ConvertOutcome outcome)
{
    switch (outcome) {
    case ConvertOutcome::Done: return SENDAKI_EXIT_OK;
    case ConvertOutcome::Failed: break;
    }
    return SENDAKI_EXIT_FAILED;
}

// Full paths, as the file dialog gives them and as the messages show them.
std::string FullPath(const std::string& path)
{
    // With an error code, absolute reports a failure instead of throwing. The path is then used as
    // it was given, and opening it later tells what is wrong. The file need not exist, which
    // matters for outputs.
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.string();
}

} // namespace

// The same text twice, Korean and then English, in one stream. Nothing ties it to ParseArguments:
// a change of commands, options or defaults there has to be made in both halves here, and the exit
// codes at the end of each half repeat the constants of the header.
void PrintSendakiUsage(std::ostream& out, bool windowBuilt)
{
    out << "사용법:\n";
    // The call without arguments is listed just where it opens a window; in other builds it prints
    // this usage and fails. The English half has the same test.
    if (windowBuilt)
        out << "  sendaki\n"
               "      변환 창을 엽니다.\n";
    out << "  sendaki convert TEXT [--data FILE.sdd] [--index FILE.sdx]\n"
           "                 [--encoding auto|cp949|utf-8|utf-16] [--unencodable fail|replace]\n"
           "                 [--store cp949|utf-8]\n"
           "      텍스트 파일을 센달로 사전으로 변환합니다. 파일을 지정하지 않으면 텍스트\n"
           "      파일과 같은 폴더에 제목.sdd(데이타)와 제목.sdx(인덱스)를 만듭니다.\n"
           "      30 bytes 이상인 단어의 줄 번호를 알려 줍니다.\n"
           "      --encoding auto(기본): 바이트 순서 표시가 있으면 그대로, 없으면 올바른\n"
           "      UTF-8이고 ASCII가 아닌 바이트가 있는 텍스트는 UTF-8, 나머지는 코드 페이지\n"
           "      949입니다. UTF-8과 UTF-16 텍스트는 코드 페이지 949로 바꾸어 변환합니다.\n"
           "      올바른 UTF-8 문자가 잘못된 바이트보다 많고 코드 페이지 949 텍스트도 아니면\n"
           "      손상된 UTF-8로 보고 잘못된 바이트의 줄을 알리며 실패합니다.\n"
           "      코드 페이지 949에 없는 문자가 있으면 그 줄(처음 10개)을 알리고 실패합니다.\n"
           "      --unencodable replace는 그 문자를 ?로 쓰고 줄을 경고로 알립니다.\n"
           "      --store utf-8은 모든 문자를 그대로 두는 UTF-8 사전을 만듭니다(기본 cp949:\n"
           "      코드 페이지 949 사전). 가나다 순서의 인덱스, 코드 페이지 949 텍스트는 UTF-8로\n"
           "      바꿉니다.\n"
           "  sendaki import FILE [--data FILE.sdd] [--index FILE.sdx] [--text FILE.txt]\n"
           "                [--encoding auto|cp949|utf-8] [--unencodable fail|replace]\n"
           "                [--store utf-8|cp949] [--strict]\n"
           "      다른 형식의 사전을 한 번에 센달로 사전으로 만듭니다: 탭으로 나눈 목록(표제어,\n"
           "      탭, 뜻풀이; 뜻풀이 안의 \\n \\t \\\\; UTF-8 또는 코드 페이지 949), FILE.ifo\n"
           "      (+ .idx, .dict 또는 .dict.dz), FILE.index(+ .dict 또는 .dict.dz). 기본은\n"
           "      UTF-8 사전이고, --store cp949이면 코드 페이지 949 사전입니다. --text는\n"
           "      중간의 텍스트도 남깁니다. --store cp949에서 코드 페이지 949에 없는 문자가\n"
           "      있으면 실패하고, --unencodable replace이면 ?로 바꾸고 경고합니다. 줄 번호는\n"
           "      원본의 번호(목록과 .index의 줄, .idx의 항목)입니다.\n"
           "      --encoding은 목록을 읽는 방법입니다(기본 auto: convert와 같은 규칙).\n"
           "      항목이 되지 못하는 줄(탭이 없는 줄, 빈 표제어, 잘못된 바이트 등)은 건너뛰고\n"
           "      경고로 알리며, --strict이면 실패합니다. 끝에 항목과 건너뛴 수를 알립니다.\n"
           "  sendaki totext DATA.sdd [--out FILE.txt] [--force] [--encoding cp949|utf-8]\n"
           "      센달로 데이타 파일을 텍스트 파일로 되돌립니다. 기본 파일은 같은 폴더의\n"
           "      제목.txt입니다. 내용이 다른 제목.txt가 이미 있으면 --force일 때만 바꿉니다.\n"
           "      기본은 사전의 텍스트 그대로입니다(UTF-8 사전은 표시 뒤의 UTF-8 텍스트).\n"
           "      --encoding utf-8 또는 cp949는 텍스트를 그 인코딩으로 바꾸어 씁니다.\n"
           "  sendaki --version\n"
           "      버전을 알려 줍니다.\n"
           "  종료 코드: 0 성공, 1 실패, 2 잘못된 사용법\n"
           "\n"
           "Usage:\n";
    if (windowBuilt)
        out << "  sendaki\n"
               "      Opens the converter window.\n";
    out << "  sendaki convert TEXT [--data FILE.sdd] [--index FILE.sdx]\n"
           "                 [--encoding auto|cp949|utf-8|utf-16] [--unencodable fail|replace]\n"
           "                 [--store cp949|utf-8]\n"
           "      Converts a text file into a dictionary. Without the options the data\n"
           "      file TITLE.sdd and the index file TITLE.sdx are written beside the\n"
           "      text. Lists the line numbers of headword lines longer than 30 bytes.\n"
           "      --encoding auto (the default): a byte-order mark decides; else a text\n"
           "      that is valid UTF-8 and holds non-ASCII bytes is UTF-8; else it is\n"
           "      code page 949. UTF-8 and UTF-16 texts are converted to code page 949.\n"
           "      A text with more valid UTF-8 characters than bytes that begin none,\n"
           "      and no valid code page 949 text either, is damaged UTF-8: it fails,\n"
           "      naming the line of the first such byte.\n"
           "      Characters that code page 949 cannot hold fail the conversion, naming\n"
           "      the first 10 lines; --unencodable replace writes ? and warns instead.\n"
           "      --store utf-8 makes a UTF-8 dictionary that keeps every character, its\n"
           "      index in 가나다 order, a code page 949 text decoded (default cp949: a\n"
           "      code page 949 dictionary).\n"
           "  sendaki import FILE [--data FILE.sdd] [--index FILE.sdx] [--text FILE.txt]\n"
           "                [--encoding auto|cp949|utf-8] [--unencodable fail|replace]\n"
           "                [--store utf-8|cp949] [--strict]\n"
           "      Makes a dictionary of another format in one step: a tab-separated list\n"
           "      (headword, tab, definition with \\n, \\t and \\\\; UTF-8 or code page\n"
           "      949), FILE.ifo (with .idx and .dict or .dict.dz), or FILE.index (with\n"
           "      .dict or .dict.dz). The dictionary is UTF-8 unless --store cp949 asks\n"
           "      for code page 949. --text also keeps the text made on the way. With\n"
           "      --store cp949, characters code page 949 cannot hold fail the import, or\n"
           "      with --unencodable replace become ? with a warning. Line numbers are those\n"
           "      of the source (lines of a list or an .index, entries of an .idx).\n"
           "      --encoding says how a list is read (default auto: the rule of convert).\n"
           "      Records that make no entry (a line without a tab, an empty headword,\n"
           "      bytes that are no text, ...) are skipped with a warning; --strict\n"
           "      fails the import instead. It ends with the count of entries and skips.\n"
           "  sendaki totext DATA.sdd [--out FILE.txt] [--force] [--encoding cp949|utf-8]\n"
           "      Converts a data file back into text, by default TITLE.txt beside it;\n"
           "      a TITLE.txt that holds something else is replaced only with --force.\n"
           "      By default the text is the dictionary's own (a UTF-8 dictionary's after\n"
           "      its mark); --encoding utf-8 or cp949 converts it to that encoding.\n"
           "  sendaki --version\n"
           "      Prints the version.\n"
           "  Exit status: 0 success, 1 failure, 2 usage error\n";
}

int RunSendakiCommand(int argc, char** argv, std::ostream& out, std::ostream& err,
                      bool windowBuilt)
{
    // A call without a command is an error here, so the usage goes to err with exit code 2; usage
    // that was asked for goes to out with 0. This also guarantees argv[1] for ParseArguments.
    if (argc < 2) {
        PrintSendakiUsage(err, windowBuilt);
        return SENDAKI_EXIT_USAGE;
    }
    Arguments args;
    const std::string error = ParseArguments(argc, argv, args);
    if (!error.empty()) {
        // The reason comes first, then a blank line, so that it is not lost in the long usage
        // text.
        err << "sendaki: " << error << "\n\n";
        PrintSendakiUsage(err, windowBuilt);
        return SENDAKI_EXIT_USAGE;
    }
    // Help is looked at ahead of the other fields, since parsing stopped at it and the input may
    // be empty. Help and version both return before the status line, so their output holds nothing
    // else.
    if (args.help) {
        PrintSendakiUsage(out, windowBuilt);
        return SENDAKI_EXIT_OK;
    }
    if (args.version) {
        out << VersionText("sendaki");
        return SENDAKI_EXIT_OK;
    }

    // The status line of the window, as lines: started, then done.
    const bool toText = args.command == "totext";
    // Flushed, so that the line is visible while a long conversion runs.
    out << (toText ? SENDAKI_STATUS_TEXT_STARTED : SENDAKI_STATUS_STARTED) << std::endl;
    // Set in each of the three branches; a new command needs its own, or it would be run as
    // convert.
    ConvertOutcome outcome;
    if (toText) {
        const std::string dataPath = FullPath(args.input);
        // Without --out, "/d/a.sdd" gives "/d/a.txt". The data path is made absolute first, so the
        // text lands beside the data file.
        const std::string textPath = args.out.empty() ? TextPathBeside(dataPath) : FullPath(args.out);
        // Naming the file counts as consent to replace it, as --force does. The last argument is
        // about --out alone: it makes ConvertToText wait for a reader when the output is a pipe.
        // With neither option, a differing text is kept and the exit code is 1.
        ConsoleObserver observer(out, err, args.force || !args.out.empty(), !args.out.empty());
        outcome = ConvertToText(dataPath, textPath, observer, args.written);
    } else if (args.command == "import") {
        // The paths for data and index start as the source's title with .sdd and .sdx in its
        // folder; each option then replaces its own path, so giving --data alone leaves the index
        // beside the source.
        const ConvertPaths beside = DictionaryPathsBeside(FullPath(args.input));
        ImportPaths paths{beside.text, beside.data, beside.index, {}};
        if (!args.data.empty())
            paths.data = FullPath(args.data);
        if (!args.index.empty())
            paths.index = FullPath(args.index);
        // The text made on the way has no default path: it is named just when --text asks for it.
        if (!args.text.empty())
            paths.text = FullPath(args.text);
        // Import has an options type of its own, so the parsed reading is copied field by field. A
        // field added to SourceReading does not reach the import unless it is copied here too.
        ImportOptions options;
        options.unencodable = args.reading.unencodable;
        options.listEncoding = args.reading.encoding;
        options.stored = args.reading.stored;
        options.strict = args.strict;
        ConsoleObserver observer(out, err, false);
        // Has to come before the conversion, since the hint is added while a refusal is being
        // reported.
        observer.HintStoreOptions();
        outcome = ImportToDictionary(paths, observer, options);
    } else {
        // paths.text is the input itself, and only the two outputs can be moved by options.
        ConvertPaths paths = DictionaryPathsBeside(FullPath(args.input));
        if (!args.data.empty())
            paths.data = FullPath(args.data);
        if (!args.index.empty())
            paths.index = FullPath(args.index);
        // The false asks for no question: ConvertToDictionary does not consult ConfirmReplace, and
        // an earlier dictionary of these names is replaced once the new files are complete.
        ConsoleObserver observer(out, err, false);
        observer.HintStoreOptions();
        outcome = ConvertToDictionary(paths, args.reading, observer);
    }
    // The window's "press the button" text would be no help here: a failure
    // ends with its message on the error stream.
    if (outcome == ConvertOutcome::Done)
        out << (toText ? SENDAKI_STATUS_TEXT_DONE : SENDAKI_STATUS_DONE) << std::endl;
    // A failed conversion gives 1, which scripts can tell from the 2 of a usage error.
    return ExitCode(outcome);
}
