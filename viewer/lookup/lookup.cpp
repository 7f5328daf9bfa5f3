// sendalo-lookup: looks words up from a terminal or a script, in the
// dictionaries registered with the viewer or in a data file given. No Qt,
// so that it starts in a few milliseconds.
#include "viewer/lookup/lookup.h"

#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/version.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/program.h"
#include "platform/wstr.h"
#include "viewer/lookup/answer.h"
#include "viewer/lookup/json.h"
#include "viewer/lookup/terminal.h"
#include "viewer/settings/inifile.h"
#include "viewer/settings/settingsinuse.h"
#include "viewer/settings/settingskeys.h"
#include "viewer/settings/settingspath.h"

namespace {

// Printed to stdout by -h and to stderr below a usage mistake. The numbers in it are kept by hand:
// the default of 50 is AnswerStyle::list, and the exit statuses are those of the enum below, so a
// change there needs one here.
const char USAGE[] =
    "Usage: sendalo-lookup [OPTIONS] WORD [DICTIONARY]\n"
    "       sendalo-lookup [OPTIONS] [-]\n"
    "       sendalo-lookup --list-dicts [-u NAME]...\n"
    "Looks WORD up in every dictionary registered with the viewer, in the order\n"
    "of its menu, each answer headed by the dictionary's name; or only in\n"
    "DICTIONARY: a data file DATA.sdd (its index file is DATA.sdx beside it) or\n"
    "the name of a registered dictionary. Every entry of the word is printed.\n"
    "Letter case does not count (in code page 949 dictionaries that of A to Z);\n"
    "in UTF-8 dictionaries neither does how an accented letter is encoded,\n"
    "while accents do unless --ignore-accents is given.\n"
    "WORD* lists the headwords that begin with WORD. Without WORD, or with -,\n"
    "the words come one per line from standard input; from a terminal, after a\n"
    "prompt, until the end of input (Ctrl+D).\n"
    "\n"
    "  -u, --use NAME    look in the registered dictionary NAME (repeatable)\n"
    "  -l, --list-dicts  list the registered dictionaries: name, entries, data\n"
    "                    file and index file, with a tab between them\n"
    "  --list N          print N headwords from the place where WORD is or would\n"
    "                    stand; with WORD*, at most N headwords (default 50)\n"
    "  --ignore-accents  in UTF-8 dictionaries, find headwords whatever their\n"
    "                    accents: sale finds sale and salé, sale* salé and saleté\n"
    "  --json            print the answer to each word as one JSON object on a line\n"
    "  --raw             write the entries' bytes as they are also to a terminal\n"
    "  --version         print the version\n"
    "  -h, --help        print this text\n"
    "  --                the end of the options, before a word that begins with -\n"
    "\n"
    "The registered dictionaries are those of the viewer's settings file:\n"
    "$SENDALO_INI, else a sendalo.ini beside the program, else\n"
    "$XDG_CONFIG_HOME/sendalo/sendalo.ini (sendalo --settings-path prints it).\n"
    "\n"
    "On a terminal, control characters of the entries (ESC, BEL, DEL, U+0080 to\n"
    "U+009F: all but tab and line feed) are shown as \\xHH, HH their code in hex,\n"
    "so that a dictionary cannot drive the terminal; into a pipe or a file they\n"
    "go as they are (JSON escapes them always). Messages always show them so.\n"
    "\n"
    "Exit status: 0 every word was found (its entries are printed), 1 some word\n"
    "was not (the headwords beside it are printed, marked as such), 2 bad usage,\n"
    "a settings file that cannot be read, or a dictionary that cannot be read\n"
    "(the others still answer).\n";

// Session::Run lets trouble outrank absence: one unreadable dictionary gives 2 even when a word
// was missing as well.
enum { EXIT_FOUND = 0, EXIT_ABSENT = 1, EXIT_TROUBLE = 2 };

// A line of standard input longer than this holds no headword (those are
// read 256 bytes at most): it is refused, not kept.
constexpr std::size_t MAX_LINE = 64 * 1024;

// What the command line said, before any file is touched. The first positional is the word or -,
// the second the dictionary; list means something only when listGiven is set.
struct Options {
    bool json = false;
    bool ignoreAccents = false;
    bool raw = false;
    bool listGiven = false;
    long list = 0;
    bool listDicts = false;
    std::vector<std::string> uses;
    std::vector<std::string> positional;
};

// A strict decimal count: digits only, at least 1.
bool ParseCount(const char* text, long& value)
{
    // "--list=" arrives here as an empty text.
    if (!*text)
        return false;
    long v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        v = v * 10 + (*p - '0');
        // Tested after each digit, so a long run of digits is refused early instead of growing on:
        // 1000000000 passes, 1000000001 does not. Leading zeros do no harm, 007 is 7.
        if (v > 1000000000L)
            return false;
    }
    // Written for 0 too, which is then refused by the result; the caller gives up in that case and
    // does not use it.
    value = v;
    return v >= 1;
}

// Hands back the exit status, so that a caller can report and leave in one return. The problem is
// escaped because it often quotes an argument.
int Usage(std::FILE* err, const std::string& problem)
{
    std::fprintf(err, "sendalo-lookup: %s\n%s", EscapeControls(problem).c_str(), USAGE);
    return EXIT_TROUBLE;
}

// 0 to go on, otherwise the exit status; help and version end the run well.
int ParseArguments(int argc, char** argv, std::FILE* err, Options& options, bool& help, bool& version)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The value of an option, given after it or after '='.
        auto value = [&](const char* option, const char*& out) {
            // For "--list=5" the option is 6 characters long, the '=' stands at index 6 and the
            // value starts at index 7. It points into argv, not into arg, which is gone after this
            // turn of the loop.
            const std::size_t n = std::char_traits<char>::length(option);
            if (arg.size() > n && arg.compare(0, n, option) == 0 && arg[n] == '=') {
                out = argv[i] + n + 1;
                return true;
            }
            if (i + 1 >= argc)
                return false;
            // The next argument is taken whatever it looks like, so "-u --json" asks for a
            // dictionary named --json. Moving i on keeps the loop from reading it again as an
            // option.
            out = argv[++i];
            return true;
        };
        auto is = [&](const char* option) {
            const std::size_t n = std::char_traits<char>::length(option);
            // Only long options take their value after '=': "--use=NAME" matches, while "-u=NAME"
            // does not and ends as an unknown option.
            return arg == option || (arg.size() > n && arg.compare(0, n, option) == 0 && arg[n] == '=' &&
                                     option[1] == '-');
        };
        // Tested before the options, so that after -- even a second -- is a word. A lone - and an
        // empty argument count as positional as well.
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            options.positional.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            // Leaves at once: what follows -h is not checked, but a mistake before it has already
            // ended the run with a usage message.
            help = true;
            return 0;
        } else if (arg == "--version") {
            version = true;
            return 0;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--ignore-accents") {
            options.ignoreAccents = true;
        } else if (arg == "--raw") {
            options.raw = true;
        } else if (arg == "-l" || arg == "--list-dicts") {
            options.listDicts = true;
        } else if (is("-u") || is("--use")) {
            const char* name = nullptr;
            // value compares the argument with the option's name, so it must be given the spelling
            // that was typed.
            if (!value(arg[1] == '-' ? "--use" : "-u", name))
                return Usage(err, arg + " needs the name of a registered dictionary");
            options.uses.push_back(name);
        } else if (is("--list")) {
            // The second would silently win over the first.
            if (options.listGiven)
                return Usage(err, "--list is given twice");
            const char* count = nullptr;
            if (!value("--list", count))
                return Usage(err, "--list needs a number");
            if (!ParseCount(count, options.list)) {
                std::fprintf(err, "sendalo-lookup: --list needs a number from 1 up, not \"%s\"\n", EscapeControls(count).c_str());
                return EXIT_TROUBLE;
            }
            options.listGiven = true;
        } else {
            return Usage(err, "unknown option " + arg + " (a word that begins with - goes after --)");
        }
    }
    // These checks wait for the end of the loop, since options and words may come in any order.
    if (options.positional.size() > 2)
        return Usage(err, "one word, and at most one dictionary");
    if (options.listDicts && !options.positional.empty())
        return Usage(err, "--list-dicts takes no word");
    if (options.positional.size() == 2 && !options.uses.empty())
        return Usage(err, "a dictionary is given both as " + options.positional[1] + " and with --use");
    return 0;
}

// The viewer's registered dictionaries, in its menu's order, from the
// settings file the viewer uses.
class Registry {
public:
    // Appends to the list without clearing it, so it is meant to be called once for a Registry;
    // ChooseDictionaries does so on either of its ways.
    bool Load(Trouble& trouble)
    {
        const std::u16string appDir = platform::FolderOf(platform::FromUtf8(platform::ExecutablePath()));
        const std::u16string path = FindSettingsFile(appDir).path;
        // Kept before the file is read, so that the message of a failed load can name it.
        m_path = platform::ToUtf8(path);
        CIniFile ini;
        ini.SetPath(path);
        const std::int32_t loaded = ini.Load();
        // An empty reason means that the settings can be used.
        if (const std::string reason = UnreadableReason(loaded, ini.GetLoadInfo()); !reason.empty()) {
            trouble = {"cannot read the settings file " + m_path + ": " + reason, m_path};
            return false;
        }
        for (const NumberedDicInfo& dic : ReadMenuDictionaries(ini)) {
            m_list.push_back({platform::ToUtf8(dic.info.strName),
                              platform::ToUtf8(platform::JoinPath(dic.info.strPath, dic.info.strDataFile)),
                              platform::ToUtf8(platform::JoinPath(dic.info.strPath, dic.info.strIndexFile))});
        }
        return true;
    }
    const std::string& Path() const { return m_path; }
    const std::vector<DictionarySource>& All() const { return m_list; }
    // Those of the name, as the settings file keeps it (no blanks at its end).
    std::vector<DictionarySource> Named(const std::string& name) const
    {
        // The name asked for loses the blanks at its end too, or "Korean " would miss the
        // dictionary kept as "Korean". A name that is no UTF-8 is compared byte for byte as it
        // came.
        std::u16string wide;
        const std::string kept = platform::Utf8ToWide(name, wide) ? platform::ToUtf8(platform::TrimRight(wide)) : name;
        std::vector<DictionarySource> found;
        // Letter case counts here, and when several dictionaries share the name all of them are
        // returned, in menu order.
        for (const DictionarySource& source : m_list)
            if (source.name == kept)
                found.push_back(source);
        return found;
    }

private:
    std::string m_path;
    std::vector<DictionarySource> m_list;
};

// A dictionary of the run: open, or the trouble that kept it closed.
struct Slot {
    // A copy of its own beside the one in the dictionary: headings and messages need the name and
    // paths also when nothing could be opened.
    DictionarySource source;
    // Null when the dictionary did not open or its name is unknown; trouble then says why. Held by
    // pointer because a LookupDictionary must stay where it was made: its checked view of the data
    // file refers to the file member beside it, while slots move as the vector grows.
    std::unique_ptr<LookupDictionary> dic;
    Trouble trouble;
};

// One run: Run has ChooseDictionaries fill the slots once, then either lists them or sends each
// word through LookUp to every open slot. The dictionaries stay open between words. What goes
// wrong is remembered in m_trouble and m_absent, which are set and not cleared, and Run turns them
// into the exit status at the end. The Options are held by reference and must outlive the session.
class Session {
public:
    Session(const Options& options, std::FILE* in, std::FILE* out, std::FILE* err) : m_options(options), m_in(in)
    {
        m_style.out = out;
        m_style.err = err;
        m_style.json = options.json;
        // JSON needs no escaping here, as its strings escape controls themselves; --raw and output
        // that is no terminal get the bytes as they are.
        m_style.escape = !options.json && !options.raw && ::isatty(::fileno(out)) == 1;
        m_style.listGiven = options.listGiven;
        if (options.listGiven)
            m_style.list = options.list;
    }

    int Run()
    {
        // Must come first: it fills m_slots and settles m_registered, on which everything below
        // relies.
        if (!ChooseDictionaries())
            return EXIT_TROUBLE;
        if (m_options.listDicts)
            return ListDictionaries();
        // Without registered dictionaries there is exactly one slot, so index 0 exists. Its
        // failure was already reported when it was opened, and no word needs to be read.
        if (!m_registered && !m_slots[0].dic) // the one data file given
            return EXIT_TROUBLE;

        // With "- DATA.sdd" the words come from standard input too, and are looked up in that one
        // file.
        const bool fromInput = m_options.positional.empty() || m_options.positional[0] == "-";
        if (!fromInput) {
            LookUp(m_options.positional[0]);
        } else {
            const bool terminal = ::isatty(::fileno(m_in)) == 1;
            // In piped text nothing else would tell which word an answer belongs to. At a terminal
            // the typed word is on the screen, and JSON carries it as a member.
            m_wordHeaders = !terminal && !m_style.json;
            ReadWords(terminal);
        }
        // Output still in the buffer may fail only now, on a full disk for example, and must not
        // end as success.
        if (std::fflush(m_style.out) != 0)
            return EXIT_TROUBLE;
        return m_trouble ? EXIT_TROUBLE : m_absent ? EXIT_ABSENT : EXIT_FOUND;
    }

private:
    // Trouble before any dictionary answers: on stderr, and for scripts
    // that asked for JSON as an object on stdout too.
    void SayTrouble(const Trouble& trouble)
    {
        ::SayTrouble(m_style, nullptr, trouble.message);
        // Inside this class the plain name SayTrouble means this method, which also writes the
        // JSON object and sets m_trouble. Calls to ::SayTrouble only give the message, and leave
        // both to the caller.
        if (m_style.json) {
            std::string out = "{\"error\":" + JsonString(trouble.message);
            if (!trouble.file.empty())
                out += ",\"file\":" + JsonString(trouble.file);
            out += "}\n";
            WriteOut(m_style, out);
        }
        m_trouble = true;
    }

    // False when there is nothing to go on with, the reason having been given. True does not mean
    // that every dictionary opened: those that failed have a slot without dic.
    bool ChooseDictionaries()
    {
        std::vector<DictionarySource> sources;
        Trouble trouble;
        if (m_options.positional.size() == 2) {
            // A file of that name comes first, as before there were names.
            const std::string& given = m_options.positional[1];
            struct stat st {};
            // Something that looks like a path is taken as one even when it does not exist, so the
            // message is about opening that file and not about an unknown name. The settings file
            // is not read at all on this way.
            if (::stat(given.c_str(), &st) == 0 || LooksLikePath(given)) {
                // The empty name marks a data file given as such; messages then carry no
                // dictionary name.
                sources.push_back({{}, given, platform::IndexPathBeside(given)});
            } else {
                if (!m_registry.Load(trouble)) {
                    SayTrouble(trouble);
                    return false;
                }
                // More than one may come back, and then each of them answers.
                sources = m_registry.Named(given);
                if (sources.empty()) {
                    SayTrouble({"there is no data file " + given + ", nor is a dictionary of that name registered in " +
                                    m_registry.Path() + Registered(),
                                given});
                    return false;
                }
                // From here on the answers take the form for several dictionaries, text headings
                // or a JSON array, even if only one was named.
                m_registered = true;
            }
        } else {
            if (!m_registry.Load(trouble)) {
                SayTrouble(trouble);
                return false;
            }
            m_registered = true;
            if (m_options.uses.empty()) {
                sources = m_registry.All();
            } else {
                // The order of the --use options is kept, and a name given twice answers twice.
                for (const std::string& name : m_options.uses) {
                    std::vector<DictionarySource> named = m_registry.Named(name);
                    if (named.empty()) {
                        // Reported by name like a dictionary that cannot be read.
                        Slot slot{{name, {}, {}}, nullptr,
                                  {"no dictionary of that name is registered in " + m_registry.Path() + Registered(),
                                   m_registry.Path()}};
                        ::SayTrouble(m_style, &slot.source, slot.trouble.message);
                        m_trouble = true;
                        // An unknown name gets its slot at once, while the known ones get theirs
                        // in the loop at the end. With A, X and B asked for and X unknown, the
                        // slots are X, A, B.
                        m_slots.push_back(std::move(slot));
                    }
                    sources.insert(sources.end(), named.begin(), named.end());
                }
            }
            // If slots is not empty, an unknown name was already reported, and the run goes on to
            // show it as an answer of its own.
            if (sources.empty() && m_slots.empty()) {
                if (m_options.listDicts) {
                    ::SayTrouble(m_style, nullptr, "no dictionary is registered in " + m_registry.Path());
                    // An empty list is a valid answer to --list-dicts: m_trouble stays unset, so
                    // the status is 0 and JSON shows an empty array.
                    return true;
                }
                SayTrouble({"no dictionary is registered in " + m_registry.Path() +
                                "; give a data file, or register one with sendalo --register NAME DATA.sdd",
                            m_registry.Path()});
                return false;
            }
        }
        for (DictionarySource& source : sources) {
            Slot slot;
            slot.source = std::move(source);
            // The source was moved into the slot just before, so the dictionary has to be made
            // from slot.source; the loop's own variable is spent.
            auto dic = std::make_unique<LookupDictionary>(slot.source);
            if (dic->Open(slot.trouble)) {
                slot.dic = std::move(dic);
            } else {
                // The run goes on with the other dictionaries, but its exit status will be 2.
                m_trouble = true;
                // For registered dictionaries the JSON object of the failure comes later, inside
                // the array of each word or of the list; one written here would stand outside
                // them.
                if (m_registered || m_options.listDicts || !m_style.json)
                    ::SayTrouble(m_style, &slot.source, slot.trouble.message);
                else
                    SayTrouble(slot.trouble); // as one object, as always for a data file given
            }
            m_slots.push_back(std::move(slot));
        }
        return true;
    }

    static bool LooksLikePath(const std::string& given)
    {
        // "words.sdd" and "dir/words" are paths, "words" is a name. The size test asks for
        // something before the ending, so ".sdd" alone is a name.
        return given.find('/') != std::string::npos ||
               (given.size() > 4 && given.compare(given.size() - 4, 4, ".sdd") == 0);
    }

    // " (registered: a, b)", or nothing.
    std::string Registered() const
    {
        std::string names;
        for (const DictionarySource& source : m_registry.All())
            names += (names.empty() ? "" : ", ") + source.name;
        // With a and b registered the message ends in " (registered: a, b)", with none in " (none
        // is)".
        return names.empty() ? std::string(" (none is)") : " (registered: " + names + ")";
    }

    int ListDictionaries()
    {
        // The whole list is gathered in one string and written once, unlike the answers to a word,
        // which are written piece by piece.
        std::string out = m_style.json ? "{\"settings\":" + JsonString(m_registry.Path()) + ",\"dictionaries\":[" : "";
        bool first = true;
        for (const Slot& slot : m_slots) {
            const DictionarySource& s = slot.source;
            if (m_style.json) {
                out += first ? "{" : ",{";
                out += "\"name\":" + JsonString(s.name);
                // The slot of an unknown name has no paths, so both members are left out.
                if (!s.dataPath.empty())
                    out += ",\"dictionary\":" + JsonString(s.dataPath) + ",\"index\":" + JsonString(s.indexPath);
                if (slot.dic) {
                    out += ",\"entries\":" + std::to_string(slot.dic->Count());
                } else {
                    out += ",\"error\":" + JsonString(slot.trouble.message);
                    if (!slot.trouble.file.empty())
                        out += ",\"file\":" + JsonString(slot.trouble.file);
                }
                out += "}";
            } else {
                // Every line has four fields: a dictionary that is not open shows - for its count,
                // and an unknown name has its last two fields empty.
                out += s.name + '\t' + (slot.dic ? std::to_string(slot.dic->Count()) : std::string("-")) + '\t' +
                       s.dataPath + '\t' + s.indexPath + '\n';
            }
            first = false;
        }
        if (m_style.json)
            out += "]}\n";
        WriteOut(m_style, out);
        if (std::fflush(m_style.out) != 0)
            return EXIT_TROUBLE;
        return m_trouble ? EXIT_TROUBLE : EXIT_FOUND;
    }

    void Put(const std::string& text) { WriteOut(m_style, text); }

    // One line without its line end; false at the end of the input.
    bool ReadLine(std::string& line, bool& tooLong)
    {
        line.clear();
        tooLong = false;
        // Tells an empty line from the end of the input: a lone line feed sets it and yields an
        // empty line. A last line without a line feed is still returned.
        bool any = false;
        for (int c; (c = std::getc(m_in)) != EOF;) {
            any = true;
            if (c == '\n')
                break;
            // An overlong line is read to its end though only the first 65536 bytes are kept;
            // stopping earlier would make its rest look like the next word.
            if (line.size() < MAX_LINE)
                line.push_back(static_cast<char>(c));
            else
                tooLong = true;
        }
        if (!any)
            return false;
        // Lines that end in CR LF would otherwise carry the CR into the search.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    }

    void ReadWords(bool terminal)
    {
        std::string line;
        bool tooLong = false;
        // Counts empty and refused lines too, so that the number in a message is that of the line
        // in the input.
        for (std::size_t number = 1;; ++number) {
            if (terminal) {
                // The answers go to out and the prompt to err, two streams with buffers of their
                // own; without this flush the prompt could appear before the last answer.
                std::fflush(m_style.out);
                std::fputs("> ", m_style.err);
                std::fflush(m_style.err);
            }
            if (!ReadLine(line, tooLong))
                break;
            if (tooLong) {
                SayTrouble({"line " + std::to_string(number) + " of the input is longer than " +
                                std::to_string(MAX_LINE) + " bytes: no headword is that long",
                            {}});
                continue;
            }
            // An empty line gives no output at all, not even a JSON object, so answers cannot be
            // matched to input by counting lines.
            if (line.empty())
                continue;
            LookUp(line);
            // The stream's error mark stays set, so a write that failed anywhere in the answer is
            // noticed here.
            if (std::ferror(m_style.out)) {
                m_trouble = true; // nobody reads any more
                return;
            }
        }
        if (terminal)
            std::fputs("\n", m_style.err); // the shell's prompt on a line of its own
    }

    void LookUp(const std::string& word)
    {
        // Caught for each word, so that one answer too big for memory does not end the run: the
        // words after it are still looked up.
        try {
            LookUpWord(word);
        } catch (const std::bad_alloc&) {
            SayTrouble({"out of memory", {}});
        }
    }

    void LookUpWord(const std::string& word)
    {
        Query query;
        // Refused before any heading or opening bracket is written, so nothing is left to close.
        // The word is not counted in m_words either.
        if (!MakeQuery(word, query, m_options.ignoreAccents ? AccentRule::Ignore : AccentRule::Count)) {
            Trouble trouble{"the word is not valid UTF-8", {}};
            ::SayTrouble(m_style, nullptr, trouble.message);
            if (m_style.json)
                Put("{\"word\":" + JsonString(word) + ",\"error\":" + JsonString(trouble.message) + "}\n");
            m_trouble = true;
            return;
        }
        if (m_wordHeaders)
            Put((m_words > 0 ? "\n== " : "== ") + word + " ==\n");
        ++m_words;
        // The object is written in pieces around the dictionaries' answers:
        // {"word":"sale","dictionaries":[{...},{...}],"found":true}. For a data file given as such
        // this frame is left out, and the one answer is the whole line.
        if (m_registered && m_style.json)
            Put("{\"word\":" + JsonString(word) + ",\"dictionaries\":[");
        bool found = false, answered = false;
        for (Slot& slot : m_slots) {
            // Comes before the test for a closed dictionary, since that one writes an object into
            // the array as well.
            if (m_registered && m_style.json && (&slot != &m_slots.front()))
                Put(",");
            if (!slot.dic) {
                if (m_style.json)
                    WriteUnopened(slot.source, slot.trouble, m_registered ? nullptr : &query, m_style);
                continue; // said when it would not open
            }
            // answered is set by open dictionaries only, so the first heading shown has no blank
            // line above it even when closed slots came before.
            if (m_registered && !m_style.json)
                Put((answered ? "\n[" : "[") + slot.source.name + "]\n");
            answered = true;
            // Without the frame of a registered look-up the word has to be a member of the
            // dictionary's own object, hence the last argument.
            switch (AnswerFrom(*slot.dic, query, m_style, !m_registered)) {
            case Answered::Found:
                found = true;
                break;
            case Answered::Absent:
                break;
            // A damaged dictionary does not stop the loop; those after it still answer.
            case Answered::Trouble:
                m_trouble = true;
                break;
            }
        }
        if (m_registered && m_style.json)
            Put(std::string("],\"found\":") + (found ? "true" : "false") + "}");
        // Ends the line for both forms, so that each word is one line of output.
        if (m_style.json)
            Put("\n");
        // One dictionary that has the word is enough. When none has it because of trouble, this is
        // set too, but Run looks at m_trouble first.
        if (!found)
            m_absent = true;
    }

    const Options& m_options;
    std::FILE* m_in;
    AnswerStyle m_style;
    Registry m_registry;
    std::vector<Slot> m_slots;
    bool m_registered = false;  // the dictionaries are the viewer's, by name
    bool m_wordHeaders = false; // each word's answers headed by the word
    // Words answered so far; LookUpWord uses it to put a blank line above every heading but the
    // first.
    std::size_t m_words = 0;
    bool m_trouble = false;
    bool m_absent = false;
};

} // namespace

int RunLookup(int argc, char** argv, std::FILE* in, std::FILE* out, std::FILE* err)
{
    try {
        Options options;
        bool help = false, version = false;
        // A status other than 0 means that the mistake was already reported on err.
        if (const int status = ParseArguments(argc, argv, err, options, help, version))
            return status;
        if (help || version) {
            // The string behind c_str() lives until the end of this statement, so fputs can still
            // read it.
            std::fputs(help ? USAGE : VersionText("sendalo-lookup").c_str(), out);
            return std::fflush(out) == 0 ? 0 : EXIT_TROUBLE;
        }
        // The session refers to options, which is declared in this block and so outlives it.
        return Session(options, in, out, err).Run();
    } catch (const std::bad_alloc&) {
        // Takes in what LookUp does not catch, such as memory running out while the settings are
        // read. The message is a fixed text, so no string has to be built for it.
        std::fputs("sendalo-lookup: out of memory\n", err);
        return EXIT_TROUBLE;
    }
}
