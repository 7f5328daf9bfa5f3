// sendalo-lookup: looks a word up in a dictionary from a terminal or a script.
// No Qt, so that it starts in a few milliseconds.
//
// Exit status: 0 the word was found, 1 it was not (its neighbours are
// printed), 2 bad usage or a missing or damaged file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "codepage.h"
#include "dictformat.h"
#include "file.h"
#include "headword.h"
#include "path.h"
#include "reader.h"

namespace {

const char USAGE[] =
    "Usage: sendalo-lookup [--list N] [--json] WORD DATA.sdd\n"
    "Looks WORD up in the dictionary DATA.sdd; its index file is the file of\n"
    "the same title with the extension .sdx in the same folder.\n"
    "\n"
    "  --list N  print N headwords from the place where WORD was found\n"
    "  --json    print the result as one JSON object\n"
    "  --help    print this text\n"
    "\n"
    "Exit status: 0 found (the entry's text is printed), 1 not found (the\n"
    "neighbouring headwords are printed), 2 bad usage or a missing or\n"
    "damaged file.\n";

enum { EXIT_FOUND = 0, EXIT_ABSENT = 1, EXIT_TROUBLE = 2 };

// The data file as the reading rules see it, noting every seek to an offset
// at or past its end: no headword line of a sound dictionary starts there.
class CheckedData : public IReadSeek {
public:
    explicit CheckedData(platform::File& file) : m_file(file), m_length(file.GetLength()) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override { return m_file.Read(buffer, count); }
    bool Seek(std::uint64_t position) override
    {
        if (position >= m_length && !m_badOffset) {
            m_badOffset = true;
            m_firstBadOffset = position;
        }
        return m_file.Seek(position);
    }
    bool SeekRelative(std::int64_t delta) override { return m_file.SeekRelative(delta); }
    std::uint64_t GetLength() override { return m_length; }

    bool m_badOffset = false;
    std::uint64_t m_firstBadOffset = 0;

private:
    platform::File& m_file;
    std::uint64_t m_length;
};

struct Options {
    bool json = false;
    bool listGiven = false;
    long list = 0;
    std::string word;
    std::string dataPath;
};

void AppendJsonString(std::string& out, std::string_view utf8)
{
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

std::string JsonString(std::string_view utf8)
{
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}

// Prints the trouble on stderr and, for scripts that asked for JSON, as an
// object on stdout too.
int Trouble(const Options& options, const std::string& message, const std::string& file = {})
{
    std::fprintf(stderr, "sendalo-lookup: %s\n", message.c_str());
    if (options.json) {
        std::string out = "{\"error\":" + JsonString(message);
        if (!file.empty())
            out += ",\"file\":" + JsonString(file);
        out += "}\n";
        std::fputs(out.c_str(), stdout);
    }
    return EXIT_TROUBLE;
}

// A strict decimal count: digits only, at least 1.
bool ParseCount(const char* text, long& value)
{
    if (!*text)
        return false;
    long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        if (v > 1000000000L)
            return false;
    }
    value = v;
    return v >= 1;
}

// 0 to go on, otherwise the exit status.
int ParseArguments(int argc, char** argv, Options& options, bool& help)
{
    std::vector<std::string> positional;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            help = true;
            return 0;
        } else if (!optionsEnded && arg == "--json") {
            options.json = true;
        } else if (!optionsEnded && (arg == "--list" || arg.rfind("--list=", 0) == 0)) {
            const char* value = nullptr;
            if (arg == "--list") {
                if (i + 1 >= argc) {
                    std::fprintf(stderr, "sendalo-lookup: --list needs a number\n%s", USAGE);
                    return EXIT_TROUBLE;
                }
                value = argv[++i];
            } else {
                value = argv[i] + 7;
            }
            if (!ParseCount(value, options.list)) {
                std::fprintf(stderr, "sendalo-lookup: --list needs a number from 1 up, not \"%s\"\n", value);
                return EXIT_TROUBLE;
            }
            options.listGiven = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(stderr, "sendalo-lookup: unknown option %s\n%s", arg.c_str(), USAGE);
            return EXIT_TROUBLE;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::fputs(USAGE, stderr);
        return EXIT_TROUBLE;
    }
    options.word = positional[0];
    options.dataPath = positional[1];
    return 0;
}

// The index beside the data file: its title with ".sdx", in the same folder.
std::string IndexPathFor(const std::string& dataPath)
{
    const std::string name = platform::TitleOf(dataPath) + ".sdx";
    if (platform::LastSeparator(dataPath) == std::string::npos)
        return name;
    return platform::JoinPath(platform::FolderOf(dataPath), name);
}

// Terminal form of an entry: LF line ends, no trailing blank lines.
std::string ForTerminal(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    out += '\n';
    return out;
}

struct Listed {
    std::int64_t entry;
    std::string headword; // UTF-8
};

class Lookup {
public:
    Lookup(const Options& options, platform::File& index, platform::File& data)
        : m_options(options), m_index(index), m_data(data), m_checked(data)
    {
    }

    int Run(const std::string& indexPath)
    {
        const std::uint64_t indexLength = m_index.GetLength();
        if (indexLength % INDEX_RECORD_SIZE != 0)
            return Trouble(m_options,
                           "damaged index file " + indexPath + ": its size (" +
                               std::to_string(indexLength) + " bytes) is not a multiple of 4",
                           indexPath);
        m_indexPath = indexPath;
        m_count = ReadEntryCount(m_index);

        std::u16string wide;
        if (!platform::Utf8ToWide(m_options.word, wide))
            return Trouble(m_options, "the word is not valid UTF-8");
        // A word the code page cannot hold cannot be in the dictionary: its
        // encodable start finds the place where it would stand.
        std::string ansi;
        const bool whole = platform::WideToAnsi(wide, ansi);
        if (!whole)
            ansi = platform::WideToAnsiPrefix(wide);

        const std::int64_t found = FindHeadword(m_index, m_checked, ansi);
        if (m_checked.m_badOffset)
            return BadOffset();

        std::string headwordBytes;
        bool equal = false;
        int order = 0;
        if (found < m_count) {
            std::uint32_t offset = 0;
            if (!ReadEntryOffset(m_index, found, offset))
                return Trouble(m_options, "cannot read the index file " + m_indexPath, m_indexPath);
            headwordBytes = ReadHeadwordBytes(m_checked, offset);
            order = CompareHeadwordKeys(ansi, TrimHeadwordKey(headwordBytes));
            equal = whole && order == 0;
        }
        if (m_checked.m_badOffset)
            return BadOffset();

        std::vector<Listed> list;
        if (m_options.listGiven) {
            if (!ReadList(found, m_options.list, list))
                return m_status;
        }
        if (equal)
            return PrintFound(found, headwordBytes, list);

        // The two headwords between which the word would stand.
        std::int64_t first = found, last = found;
        if (found >= m_count)
            first = last = m_count - 1;
        else if (order < 0)
            first = found - 1;
        else
            last = found + 1;
        std::vector<Listed> neighbours;
        if (first < 0)
            first = 0;
        if (last >= m_count)
            last = m_count - 1;
        if (first <= last && !ReadList(first, last - first + 1, neighbours))
            return m_status;
        return PrintAbsent(found, neighbours, list);
    }

private:
    int BadOffset()
    {
        return Trouble(m_options,
                       "damaged dictionary: the index file " + m_indexPath +
                           " points past the end of the data file " + m_data.GetPath() + " (offset " +
                           std::to_string(m_checked.m_firstBadOffset) + ", length " +
                           std::to_string(m_checked.GetLength()) + ")",
                       m_data.GetPath());
    }

    int NotText(std::int64_t entry)
    {
        return Trouble(m_options,
                       "damaged data file " + m_data.GetPath() + ": entry " + std::to_string(entry) +
                           " is not code page 949 text",
                       m_data.GetPath());
    }

    // Up to count headwords from entry first; false with m_status set on trouble.
    bool ReadList(std::int64_t first, long count, std::vector<Listed>& out)
    {
        if (first >= m_count)
            return true;
        std::uint32_t offset = 0;
        if (!m_index.Seek(static_cast<std::uint64_t>(first) * INDEX_RECORD_SIZE)) {
            m_status = Trouble(m_options, "cannot read the index file " + m_indexPath, m_indexPath);
            return false;
        }
        // Records one after another; the data file is sought for each headword.
        std::vector<std::uint32_t> offsets;
        for (long i = 0; i < count && ReadNextOffset(m_index, offset); ++i)
            offsets.push_back(offset);
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const std::string bytes = ReadHeadwordBytes(m_checked, offsets[i]);
            if (m_checked.m_badOffset) {
                m_status = BadOffset();
                return false;
            }
            std::u16string wide;
            if (!DecodeHeadword(bytes, wide)) {
                m_status = NotText(first + static_cast<std::int64_t>(i));
                return false;
            }
            out.push_back({first + static_cast<std::int64_t>(i), platform::ToUtf8(wide)});
        }
        return true;
    }

    static void AppendList(std::string& out, const std::vector<Listed>& list)
    {
        out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out += ',';
            out += "{\"entry\":" + std::to_string(list[i].entry) + ",\"headword\":";
            AppendJsonString(out, list[i].headword);
            out += '}';
        }
        out += ']';
    }

    std::string JsonStart(bool found) const
    {
        std::string out = "{\"word\":" + JsonString(m_options.word) +
                          ",\"dictionary\":" + JsonString(m_data.GetPath()) +
                          ",\"entries\":" + std::to_string(m_count) +
                          ",\"found\":" + (found ? "true" : "false");
        return out;
    }

    int PrintFound(std::int64_t entry, const std::string& headwordBytes, const std::vector<Listed>& list)
    {
        std::u16string headword;
        if (!DecodeHeadword(headwordBytes, headword))
            return NotText(entry);
        std::string text;
        if (!m_options.listGiven || m_options.json) {
            std::uint32_t offset = 0;
            ReadEntryOffset(m_index, entry, offset);
            // Decoded whole, so that no character is split between two chunks.
            const std::string bytes = ReadEntryTextBytes(m_checked, offset);
            std::u16string wide;
            if (!platform::AnsiToWide(bytes, wide))
                return NotText(entry);
            text = platform::ToUtf8(wide);
        }
        std::string out;
        if (m_options.json) {
            out = JsonStart(true) + ",\"entry\":" + std::to_string(entry) + ",\"headword\":";
            AppendJsonString(out, platform::ToUtf8(headword));
            out += ",\"text\":";
            AppendJsonString(out, text);
            if (m_options.listGiven) {
                out += ",\"list\":";
                AppendList(out, list);
            }
            out += "}\n";
        } else if (m_options.listGiven) {
            for (const Listed& item : list)
                out += item.headword + '\n';
        } else {
            out = ForTerminal(text);
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return EXIT_FOUND;
    }

    int PrintAbsent(std::int64_t position, const std::vector<Listed>& neighbours, const std::vector<Listed>& list)
    {
        std::string out;
        if (m_options.json) {
            out = JsonStart(false) + ",\"position\":" + std::to_string(position) + ",\"neighbours\":";
            AppendList(out, neighbours);
            if (m_options.listGiven) {
                out += ",\"list\":";
                AppendList(out, list);
            }
            out += "}\n";
        } else {
            std::fprintf(stderr, "sendalo-lookup: \"%s\" is not in %s\n", m_options.word.c_str(),
                         m_data.GetPath().c_str());
            for (const Listed& item : m_options.listGiven ? list : neighbours)
                out += item.headword + '\n';
        }
        std::fwrite(out.data(), 1, out.size(), stdout);
        return EXIT_ABSENT;
    }

    const Options& m_options;
    platform::File& m_index;
    platform::File& m_data;
    CheckedData m_checked;
    std::string m_indexPath;
    std::int64_t m_count = 0;
    int m_status = 0;
};

} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    if (const int status = ParseArguments(argc, argv, options, help))
        return status;
    if (help) {
        std::fputs(USAGE, stdout);
        return 0;
    }

    platform::File data, index;
    if (!data.Open(options.dataPath))
        return Trouble(options, "cannot open the data file " + options.dataPath + ": " + data.GetErrorText(),
                       options.dataPath);
    const std::string indexPath = IndexPathFor(options.dataPath);
    if (!index.Open(indexPath))
        return Trouble(options, "cannot open the index file " + indexPath + ": " + index.GetErrorText(),
                       indexPath);
    const int status = Lookup(options, index, data).Run(indexPath);
    if (std::fflush(stdout) != 0)
        return EXIT_TROUBLE;
    return status;
}
