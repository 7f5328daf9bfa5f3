// sendalo-lookup: looks a word up in a dictionary from a terminal or a script.
// No Qt, so that it starts in a few milliseconds.
#include "viewer/lookup/lookup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "common/dictformat.h"
#include "common/version.h"
#include "platform/file.h"
#include "platform/decodeheadword.h"
#include "platform/path.h"
#include "common/reader.h"

namespace {

const char USAGE[] =
    "Usage: sendalo-lookup [--list N] [--json] WORD DATA.sdd\n"
    "Looks WORD up in the dictionary DATA.sdd; its index file is the file of\n"
    "the same title with the extension .sdx in the same folder.\n"
    "\n"
    "  --list N  print N headwords from the place where WORD was found\n"
    "  --json    print the result as one JSON object\n"
    "  --version print the version\n"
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
        if (!IsOffsetInData(position, m_length) && !m_badOffset) {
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
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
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
    std::fprintf(options.err, "sendalo-lookup: %s\n", message.c_str());
    if (options.json) {
        std::string out = "{\"error\":" + JsonString(message);
        if (!file.empty())
            out += ",\"file\":" + JsonString(file);
        out += "}\n";
        std::fputs(out.c_str(), options.out);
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
int ParseArguments(int argc, char** argv, Options& options, bool& help, bool& version)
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
        } else if (!optionsEnded && arg == "--version") {
            version = true;
            return 0;
        } else if (!optionsEnded && arg == "--json") {
            options.json = true;
        } else if (!optionsEnded && (arg == "--list" || arg.rfind("--list=", 0) == 0)) {
            const char* value = nullptr;
            if (arg == "--list") {
                if (i + 1 >= argc) {
                    std::fprintf(options.err, "sendalo-lookup: --list needs a number\n%s", USAGE);
                    return EXIT_TROUBLE;
                }
                value = argv[++i];
            } else {
                value = argv[i] + 7;
            }
            if (!ParseCount(value, options.list)) {
                std::fprintf(options.err, "sendalo-lookup: --list needs a number from 1 up, not \"%s\"\n", value);
                return EXIT_TROUBLE;
            }
            options.listGiven = true;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            std::fprintf(options.err, "sendalo-lookup: unknown option %s\n%s", arg.c_str(), USAGE);
            return EXIT_TROUBLE;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2) {
        std::fputs(USAGE, options.err);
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

// Records of the index read at a time while listing.
constexpr std::uint32_t LIST_BATCH = 1024;

class Lookup {
public:
    Lookup(const Options& options, platform::File& index, platform::File& data)
        : m_options(options), m_index(index), m_data(data), m_checked(data)
    {
    }

    // Lack of memory is trouble like any other; a JSON list already begun
    // is ended first, so that the output stays one object.
    int Run(const std::string& indexPath)
    {
        try {
            return Search(indexPath);
        } catch (const std::bad_alloc&) {
            if (m_listOpen)
                return ListTrouble("out of memory", {});
            return Trouble(m_options, "out of memory");
        }
    }

private:
    int Search(const std::string& indexPath)
    {
        const std::uint64_t indexLength = m_index.GetLength();
        if (!IsWholeRecords(indexLength))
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
            return Trouble(m_options, BadOffsetMessage(m_checked.m_firstBadOffset), m_data.GetPath());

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
            return Trouble(m_options, BadOffsetMessage(m_checked.m_firstBadOffset), m_data.GetPath());
        if (equal)
            return PrintFound(found, headwordBytes);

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
        if (first <= last && !ReadNeighbours(first, last - first + 1, neighbours))
            return m_status;
        return PrintAbsent(found, neighbours);
    }

    std::string BadOffsetMessage(std::uint64_t offset)
    {
        return "damaged dictionary: the index file " + m_indexPath + " points past the end of the data file " +
               m_data.GetPath() + " (offset " + std::to_string(offset) + ", length " +
               std::to_string(m_checked.GetLength()) + ")";
    }

    std::string NotTextMessage(std::int64_t entry) const
    {
        return "damaged data file " + m_data.GetPath() + ": entry " + std::to_string(entry) +
               " is not code page 949 text";
    }

    // Trouble met while a JSON list is being written: the list and the
    // object end with an "error" member.
    int ListTrouble(const std::string& message, const std::string& file)
    {
        std::fprintf(m_options.err, "sendalo-lookup: %s\n", message.c_str());
        if (m_options.json) {
            std::string out = "],\"error\":" + JsonString(message);
            if (!file.empty())
                out += ",\"file\":" + JsonString(file);
            out += "}\n";
            std::fputs(out.c_str(), m_options.out);
        }
        m_listOpen = false;
        return EXIT_TROUBLE;
    }

    // The headwords from entry first, as many as count and the index have,
    // each handed to onItem as it is read; a damaged record or headword ends
    // the list with trouble. 0, or the exit status.
    template <typename OnItem>
    int EachHeadword(std::int64_t first, long count, OnItem onItem, bool inList)
    {
        auto trouble = [&](const std::string& message, const std::string& file) {
            return inList ? ListTrouble(message, file) : Trouble(m_options, message, file);
        };
        if (first >= m_count)
            return 0;
        if (!m_index.Seek(static_cast<std::uint64_t>(first) * INDEX_RECORD_SIZE))
            return trouble("cannot read the index file " + m_indexPath, m_indexPath);
        std::uint8_t records[LIST_BATCH * INDEX_RECORD_SIZE];
        std::vector<std::uint32_t> offsets;
        std::int64_t entry = first;
        long left = count;
        while (left > 0) {
            // Records one after another from the index, a batch at a time;
            // the headwords of a batch that lie close come from one read.
            const auto want = static_cast<std::uint32_t>(std::min<long>(left, LIST_BATCH));
            const std::uint32_t got = m_index.Read(records, want * INDEX_RECORD_SIZE) / INDEX_RECORD_SIZE;
            offsets.clear();
            std::uint32_t bad = got; // the first record past the data file's end
            for (std::uint32_t i = 0; i < got && bad == got; ++i) {
                const std::uint32_t offset = ReadIndexRecord(records + std::size_t(i) * INDEX_RECORD_SIZE);
                if (IsOffsetInData(offset, m_checked.GetLength()))
                    offsets.push_back(offset);
                else
                    bad = i;
            }
            const std::vector<std::string> lines = ReadHeadwordsBytes(m_checked, offsets);
            for (const std::string& bytes : lines) {
                std::u16string wide;
                if (!DecodeHeadword(bytes, wide))
                    return trouble(NotTextMessage(entry), m_data.GetPath());
                onItem(Listed{entry++, platform::ToUtf8(wide)});
                if (std::ferror(m_options.out))
                    return EXIT_TROUBLE; // nobody reads any more
            }
            if (bad < got)
                return trouble(BadOffsetMessage(ReadIndexRecord(records + std::size_t(bad) * INDEX_RECORD_SIZE)),
                               m_data.GetPath());
            if (got < want)
                break; // the end of the index
            left -= static_cast<long>(got);
        }
        return 0;
    }

    // A few headwords, kept; false with m_status set on trouble.
    bool ReadNeighbours(std::int64_t first, long count, std::vector<Listed>& out)
    {
        m_status = EachHeadword(first, count, [&](Listed item) { out.push_back(std::move(item)); }, false);
        return m_status == 0;
    }

    static void AppendItem(std::string& out, const Listed& item)
    {
        out += "{\"entry\":" + std::to_string(item.entry) + ",\"headword\":";
        AppendJsonString(out, item.headword);
        out += '}';
    }

    static void AppendList(std::string& out, const std::vector<Listed>& list)
    {
        out += '[';
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i)
                out += ',';
            AppendItem(out, list[i]);
        }
        out += ']';
    }

    void Write(const std::string& out) const { std::fwrite(out.data(), 1, out.size(), m_options.out); }

    // --list: up to N headwords from entry first, written as they are read
    // (N may be far more than memory holds), as lines or as the members of
    // a JSON array that the caller has opened. 0, or the exit status.
    int StreamList(std::int64_t first)
    {
        bool firstItem = true;
        m_listOpen = m_options.json;
        const int status = EachHeadword(
            first, m_options.list,
            [&](const Listed& item) {
                std::string out;
                if (m_options.json) {
                    if (!firstItem)
                        out += ',';
                    AppendItem(out, item);
                } else {
                    out = item.headword + '\n';
                }
                firstItem = false;
                Write(out);
            },
            m_options.json);
        if (status == 0)
            m_listOpen = false;
        return status;
    }

    std::string JsonStart(bool found) const
    {
        std::string out = "{\"word\":" + JsonString(m_options.word) +
                          ",\"dictionary\":" + JsonString(m_data.GetPath()) +
                          ",\"entries\":" + std::to_string(m_count) +
                          ",\"found\":" + (found ? "true" : "false");
        return out;
    }

    int PrintFound(std::int64_t entry, const std::string& headwordBytes)
    {
        std::u16string headword;
        if (!DecodeHeadword(headwordBytes, headword))
            return Trouble(m_options, NotTextMessage(entry), m_data.GetPath());
        std::string text;
        bool cut = false;
        if (!m_options.listGiven || m_options.json) {
            std::uint32_t offset = 0;
            ReadEntryOffset(m_index, entry, offset);
            // Decoded whole, so that no character is split between two chunks;
            // bounded, so that a data file without end marks is not read to
            // its end.
            std::string bytes = ReadEntryTextBytes(m_checked, offset, ENTRY_TEXT_LIMIT, &cut);
            if (cut && DanglingLeadByte(bytes))
                bytes.pop_back(); // its trail lies past the cut
            std::u16string wide;
            if (!platform::AnsiToWide(bytes, wide))
                return Trouble(m_options, NotTextMessage(entry), m_data.GetPath());
            text = platform::ToUtf8(wide);
        }
        if (cut)
            std::fprintf(m_options.err, "sendalo-lookup: entry %lld of %s has no end within %llu bytes: its text is cut there\n",
                         static_cast<long long>(entry), m_data.GetPath().c_str(),
                         static_cast<unsigned long long>(ENTRY_TEXT_LIMIT));
        if (m_options.json) {
            std::string out = JsonStart(true) + ",\"entry\":" + std::to_string(entry) + ",\"headword\":";
            AppendJsonString(out, platform::ToUtf8(headword));
            out += ",\"text\":";
            AppendJsonString(out, text);
            out += cut ? ",\"cut\":true" : ",\"cut\":false";
            if (m_options.listGiven) {
                Write(out + ",\"list\":[");
                if (const int status = StreamList(entry))
                    return status;
                out = "]";
            }
            Write(out + "}\n");
        } else if (m_options.listGiven) {
            if (const int status = StreamList(entry))
                return status;
        } else {
            Write(ForTerminal(text));
        }
        return EXIT_FOUND;
    }

    int PrintAbsent(std::int64_t position, const std::vector<Listed>& neighbours)
    {
        if (m_options.json) {
            std::string out = JsonStart(false) + ",\"position\":" + std::to_string(position) + ",\"neighbours\":";
            AppendList(out, neighbours);
            if (m_options.listGiven) {
                Write(out + ",\"list\":[");
                if (const int status = StreamList(position))
                    return status;
                out = "]";
            }
            Write(out + "}\n");
        } else {
            std::fprintf(m_options.err, "sendalo-lookup: \"%s\" is not in %s\n", m_options.word.c_str(),
                         m_data.GetPath().c_str());
            if (m_options.listGiven) {
                if (const int status = StreamList(position))
                    return status;
            } else {
                std::string out;
                for (const Listed& item : neighbours)
                    out += item.headword + '\n';
                Write(out);
            }
        }
        return EXIT_ABSENT;
    }

    const Options& m_options;
    platform::File& m_index;
    platform::File& m_data;
    CheckedData m_checked;
    std::string m_indexPath;
    std::int64_t m_count = 0;
    int m_status = 0;
    bool m_listOpen = false; // a JSON list has been begun on stdout and not ended
};

} // namespace

int RunLookup(int argc, char** argv, std::FILE* out, std::FILE* err)
{
    Options options;
    options.out = out;
    options.err = err;
    try {
        bool help = false, version = false;
        if (const int status = ParseArguments(argc, argv, options, help, version))
            return status;
        if (help || version) {
            std::fputs(help ? USAGE : VersionText("sendalo-lookup").c_str(), options.out);
            return 0;
        }

        // Only regular files: a pipe would hold the look-up for ever, a
        // device never end.
        platform::File data, index;
        if (!data.OpenRegular(options.dataPath))
            return Trouble(options, "cannot open the data file " + options.dataPath + ": " + data.GetErrorText(),
                           options.dataPath);
        const std::string indexPath = IndexPathFor(options.dataPath);
        if (!index.OpenRegular(indexPath))
            return Trouble(options, "cannot open the index file " + indexPath + ": " + index.GetErrorText(),
                           indexPath);
        const int status = Lookup(options, index, data).Run(indexPath);
        if (std::fflush(options.out) != 0)
            return EXIT_TROUBLE;
        return status;
    } catch (const std::bad_alloc&) {
        return Trouble(options, "out of memory");
    }
}
