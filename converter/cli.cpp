#include "cli.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "conversion.h"

namespace {

// Message boxes become lines on the error stream, the status line and the
// list of over-long headword lines lines on the output.
class ConsoleUi : public ISendakiUi {
public:
    ConsoleUi(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    void MessageBox(const std::string& text) override { m_err << text << std::endl; }
    void DeleteAllLongWords() override
    {
        m_nLongWords = 0;
        m_bLabelShown = false;
    }
    int GetLongWordCount() override { return m_nLongWords; }
    void InsertLongWord(int, const std::string& text) override
    {
        if (!m_bLabelShown) {
            m_out << SENDAKI_LONG_WORDS_LABEL << '\n';
            m_bLabelShown = true;
        }
        m_out << text << '\n';
        ++m_nLongWords;
    }
    void ShowMembers(const SendakiFields& fields) override
    {
        // The choice of a file only prepares the fields; its "press the
        // button" text means nothing here.
        if (m_bQuiet)
            return;
        m_out << fields.m_strStatus << std::endl;
    }
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }
    // The user named the file, or said --force.
    void SetReplaceAllowed(bool allowed) { m_bReplaceAllowed = allowed; }
    bool ReplacesWithoutAsking() const override { return m_bReplaceAllowed; }
    bool ConfirmReplace(const std::string& path) override
    {
        m_err << path << " 파일이 이미 있습니다. 바꾸려면 --force, 다른 파일은 --out FILE.\n"
              << path << " already exists: --force replaces it, --out FILE writes another file." << std::endl;
        return false;
    }

private:
    std::ostream& m_out;
    std::ostream& m_err;
    int m_nLongWords = 0;
    bool m_bLabelShown = false;
    bool m_bQuiet = false;
    bool m_bReplaceAllowed = false;
};

struct Arguments {
    std::string command;
    std::string input;
    std::string data, index, out; // the options, empty when not given
    bool force = false;
    bool help = false;
};

// A usage error: the reason, or empty when the arguments are sound.
std::string ParseArguments(int argc, char** argv, Arguments& args)
{
    args.command = argv[1];
    if (args.command == "--help" || args.command == "-h" || args.command == "help") {
        args.help = true;
        return {};
    }
    std::vector<std::string> options;
    if (args.command == "convert")
        options = {"--data", "--index"};
    else if (args.command == "totext")
        options = {"--out"};
    else
        return "unknown command: " + args.command;

    bool optionsEnd = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnd && arg == "--") {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && (arg == "--help" || arg == "-h")) {
            args.help = true;
            return {};
        }
        if (!optionsEnd && arg == "--force" && args.command == "totext") {
            args.force = true;
            continue;
        }
        if (!optionsEnd && arg.size() > 1 && arg[0] == '-') {
            const auto equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            bool known = false;
            for (const auto& option : options)
                known = known || option == name;
            if (!known)
                return "unknown option: " + name;
            std::string value;
            if (equals != std::string::npos)
                value = arg.substr(equals + 1);
            else if (i + 1 < argc)
                value = argv[++i];
            else
                return "missing file after " + name;
            if (value.empty())
                return "empty file name after " + name;
            (name == "--data" ? args.data : name == "--index" ? args.index : args.out) = value;
            continue;
        }
        if (!args.input.empty())
            return "one input file only: " + arg;
        args.input = arg;
    }
    if (args.input.empty())
        return args.command == "convert" ? "missing text file" : "missing data file";
    return {};
}

// Full paths, as the file dialog gives them and as the messages show them.
std::string FullPath(const std::string& path)
{
    std::error_code ec;
    const auto full = std::filesystem::absolute(path, ec);
    return ec ? path : full.string();
}

} // namespace

void PrintSendakiUsage(std::ostream& out, bool windowBuilt)
{
    out << "사용법:\n";
    if (windowBuilt)
        out << "  sendaki\n"
               "      변환 창을 엽니다.\n";
    out << "  sendaki convert TEXT [--data FILE.sdd] [--index FILE.sdx]\n"
           "      텍스트 파일(코드 페이지 949)을 센달로 사전으로 변환합니다. 파일을 지정하지\n"
           "      않으면 텍스트 파일과 같은 폴더에 제목.sdd(데이타)와 제목.sdx(인덱스)를\n"
           "      만듭니다. 30 bytes 이상인 단어의 줄 번호를 알려 줍니다.\n"
           "  sendaki totext DATA.sdd [--out FILE.txt] [--force]\n"
           "      센달로 데이타 파일을 텍스트 파일로 되돌립니다. 기본 파일은 같은 폴더의\n"
           "      제목.txt입니다. 내용이 다른 제목.txt가 이미 있으면 --force일 때만 바꿉니다.\n"
           "  종료 코드: 0 성공, 1 실패, 2 잘못된 사용법\n"
           "\n"
           "Usage:\n";
    if (windowBuilt)
        out << "  sendaki\n"
               "      Opens the converter window.\n";
    out << "  sendaki convert TEXT [--data FILE.sdd] [--index FILE.sdx]\n"
           "      Converts a text file (code page 949) into a dictionary. Without the\n"
           "      options the data file TITLE.sdd and the index file TITLE.sdx are\n"
           "      written beside the text. Lists the line numbers of headword lines\n"
           "      longer than 30 bytes.\n"
           "  sendaki totext DATA.sdd [--out FILE.txt] [--force]\n"
           "      Converts a data file back into text, by default TITLE.txt beside it;\n"
           "      a TITLE.txt that holds something else is replaced only with --force.\n"
           "  Exit status: 0 success, 1 failure, 2 usage error\n";
}

int RunSendakiCommand(int argc, char** argv, std::ostream& out, std::ostream& err,
                      bool windowBuilt)
{
    if (argc < 2) {
        PrintSendakiUsage(err, windowBuilt);
        return SENDAKI_EXIT_USAGE;
    }
    Arguments args;
    const std::string error = ParseArguments(argc, argv, args);
    if (!error.empty()) {
        err << "sendaki: " << error << "\n\n";
        PrintSendakiUsage(err, windowBuilt);
        return SENDAKI_EXIT_USAGE;
    }
    if (args.help) {
        PrintSendakiUsage(out, windowBuilt);
        return SENDAKI_EXIT_OK;
    }

    ConsoleUi ui(out, err);
    SendakiFields fields;
    int result;
    ui.SetQuiet(true);
    if (args.command == "convert") {
        SelectTextFile(fields, ui, FullPath(args.input));
        if (!args.data.empty())
            fields.m_strDataPath = FullPath(args.data);
        if (!args.index.empty())
            fields.m_strIndexPath = FullPath(args.index);
        ui.SetQuiet(false);
        result = OnConvertToDictionary(fields, ui);
    } else {
        SelectDataFile(fields, ui, FullPath(args.input));
        ui.SetQuiet(false);
        ui.SetReplaceAllowed(args.force || !args.out.empty());
        if (args.out.empty())
            result = OnConvertToText(fields, ui);
        else
            result = ConvertToTextFile(fields, ui, FullPath(args.out));
    }
    out.flush();
    return result == 0 ? SENDAKI_EXIT_OK : SENDAKI_EXIT_FAILED;
}
