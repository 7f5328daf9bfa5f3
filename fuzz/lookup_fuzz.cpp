// The terminal look-up's argument and file handling: arguments and the two
// dictionary files come from the input. It runs in-process once per input,
// its output and error streams captured in files.
//
// Input: [argument bytes length, 2 bytes LE][arguments, NUL-separated]
//        [data length, 2 bytes LE][text][index]
// An argument "@D" becomes the data file's path, "@M" a missing file, "@F" a
// folder; the index file is the data file's title with ".sdx" beside it.
//
// On every input: the status is 0, 1 or 2; trouble (2) says why on stderr;
// --json prints exactly one JSON object on one line for the word; a word
// reported found is the key of some entry of the index, or begins one when
// it ends in '*'. Standard input holds no words, and no dictionary is
// registered.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/codepage.h"
#include "common/dictformat.h"
#include "fuzz/fuzzcheck.h"
#include "viewer/lookup/lookup.h"
#include "common/reader.h"

namespace {

// A strict JSON check of one value: enough to tell that the output parses.
class JsonCheck {
public:
    explicit JsonCheck(std::string_view s) : m_s(s) {}
    bool Document()
    {
        Space();
        if (!Peek('{') || !Value())
            return false;
        Space();
        return m_i == m_s.size();
    }

private:
    bool Peek(char c) const { return m_i < m_s.size() && m_s[m_i] == c; }
    void Space()
    {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r'))
            ++m_i;
    }
    bool Literal(std::string_view word)
    {
        if (m_s.substr(m_i, word.size()) != word)
            return false;
        m_i += word.size();
        return true;
    }
    bool Value()
    {
        if (++m_depth > 64)
            return false;
        Space();
        bool ok = false;
        if (Peek('{'))
            ok = Object();
        else if (Peek('['))
            ok = Array();
        else if (Peek('"'))
            ok = String();
        else if (Peek('t'))
            ok = Literal("true");
        else if (Peek('f'))
            ok = Literal("false");
        else if (Peek('n'))
            ok = Literal("null");
        else
            ok = Number();
        --m_depth;
        return ok;
    }
    bool Object()
    {
        ++m_i;
        Space();
        if (Peek('}'))
            return ++m_i, true;
        for (;;) {
            Space();
            if (!String())
                return false;
            Space();
            if (!Peek(':'))
                return false;
            ++m_i;
            if (!Value())
                return false;
            Space();
            if (Peek('}'))
                return ++m_i, true;
            if (!Peek(','))
                return false;
            ++m_i;
        }
    }
    bool Array()
    {
        ++m_i;
        Space();
        if (Peek(']'))
            return ++m_i, true;
        for (;;) {
            if (!Value())
                return false;
            Space();
            if (Peek(']'))
                return ++m_i, true;
            if (!Peek(','))
                return false;
            ++m_i;
        }
    }
    bool String()
    {
        if (!Peek('"'))
            return false;
        for (++m_i; m_i < m_s.size(); ++m_i) {
            const auto c = static_cast<unsigned char>(m_s[m_i]);
            if (c == '"')
                return ++m_i, true;
            if (c < 0x20)
                return false;
            if (c == '\\') {
                if (++m_i >= m_s.size())
                    return false;
                const char e = m_s[m_i];
                if (e == 'u') {
                    for (int k = 0; k < 4; ++k)
                        if (++m_i >= m_s.size() || !std::isxdigit(static_cast<unsigned char>(m_s[m_i])))
                            return false;
                } else if (!std::strchr("\"\\/bfnrt", e) || e == '\0') {
                    return false;
                }
            }
        }
        return false;
    }
    bool Number()
    {
        const std::size_t start = m_i;
        if (Peek('-'))
            ++m_i;
        while (m_i < m_s.size() && std::isdigit(static_cast<unsigned char>(m_s[m_i])))
            ++m_i;
        return m_i > start && m_s[m_i - 1] != '-';
    }

    std::string_view m_s;
    std::size_t m_i = 0;
    int m_depth = 0;
};

std::uint16_t Length16(std::string_view& in)
{
    std::uint16_t n = 0;
    if (in.size() >= 2)
        n = static_cast<std::uint16_t>(std::uint8_t(in[0]) | (std::uint8_t(in[1]) << 8));
    in.remove_prefix(std::min<std::size_t>(2, in.size()));
    return n;
}

std::string_view Take(std::string_view& in, std::size_t n)
{
    const std::string_view part = in.substr(0, std::min(n, in.size()));
    in.remove_prefix(part.size());
    return part;
}

// Runs the look-up with its output and errors going to files of the scratch
// folder.
struct Captured {
    int status;
    std::string out, err;
};

Captured Run(std::vector<std::string> args)
{
    // No words on standard input, and no settings of the user's: a missing
    // settings file registers nothing.
    static FILE* in = std::fopen("/dev/null", "r");
    static const bool hermetic = ::setenv("SENDALO_INI", (fuzz::ScratchDir() + "/missing.ini").c_str(), 1) == 0;
    FUZZ_CHECK(in && hermetic, "cannot set up the input");
    static FILE* out = std::fopen((fuzz::ScratchDir() + "/stdout").c_str(), "w+");
    static FILE* err = std::fopen((fuzz::ScratchDir() + "/stderr").c_str(), "w+");
    FUZZ_CHECK(out && err, "cannot capture the output");
    for (FILE* f : {out, err}) {
        std::rewind(f);
        FUZZ_CHECK(::ftruncate(fileno(f), 0) == 0, "truncate");
    }
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    const int status = RunLookup(static_cast<int>(args.size()), argv.data(), in, out, err);
    std::fflush(out);
    std::fflush(err);

    Captured c{status, {}, {}};
    c.out = fuzz::ReadWhole(fuzz::ScratchDir() + "/stdout");
    c.err = fuzz::ReadWhole(fuzz::ScratchDir() + "/stderr");
    return c;
}

// What the look-up's options parser would take as the word: the first
// argument that is not an option nor an option's value (or anything after
// "--"); "-" stands for standard input.
bool FindWord(const std::vector<std::string>& args, std::string& word)
{
    bool ended = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!ended && a == "--") {
            ended = true;
        } else if (!ended && (a == "--list" || a == "-u" || a == "--use")) {
            ++i;
        } else if (!ended && a.size() > 1 && a[0] == '-') {
            continue;
        } else {
            word = a;
            return a != "-";
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char*>(bytes), size);
    const std::string_view argBytes = Take(in, Length16(in));
    const std::string text(Take(in, Length16(in)));
    const std::string index(in);

    static const bool folder = ::mkdir((fuzz::ScratchDir() + "/folder").c_str(), 0700) == 0;
    (void)folder;
    std::string scrambled = text;
    ScrambleBuffer(scrambled.data(), scrambled.size());
    const std::string dataPath = fuzz::WriteScratch("dic.sdd", scrambled);
    fuzz::WriteScratch("dic.sdx", index);

    std::vector<std::string> args{"sendalo-lookup"};
    bool json = false, help = false, listDicts = false, ignoreAccents = false;
    std::size_t start = 0;
    while (start < argBytes.size() && args.size() < 12) {
        std::size_t end = argBytes.find('\0', start);
        if (end == std::string_view::npos)
            end = argBytes.size();
        std::string a(argBytes.substr(start, end - start));
        if (a == "@D")
            a = dataPath;
        else if (a == "@M")
            a = fuzz::ScratchDir() + "/missing.sdd";
        else if (a == "@F")
            a = fuzz::ScratchDir() + "/folder";
        args.push_back(a);
        start = end + 1;
    }

    // The options as the look-up reads them: none after "--", and the value
    // of --list is no option.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--")
            break;
        if (args[i] == "--list" || args[i] == "-u" || args[i] == "--use")
            ++i;
        else if (args[i] == "--json")
            json = true;
        else if (args[i] == "--help" || args[i] == "-h" || args[i] == "--version")
            help = true;
        else if (args[i] == "-l" || args[i] == "--list-dicts")
            listDicts = true;
        else if (args[i] == "--ignore-accents")
            ignoreAccents = true;
    }

    const Captured r = Run(args);
    FUZZ_CHECK(r.status >= 0 && r.status <= 2, "exit status %d", r.status);
    if (r.status == 2)
        FUZZ_CHECK(!r.err.empty(), "trouble without a word on stderr");
    if (help)
        return 0;
    std::string word;
    const bool hasWord = FindWord(args, word);
    if (json && (r.status != 2 || !r.out.empty()) && (hasWord || !r.out.empty())) {
        FUZZ_CHECK(!r.out.empty() && r.out.back() == '\n' && r.out.find('\n') == r.out.size() - 1,
                   "JSON output is not one line: %s", fuzz::Shown(r.out).c_str());
        FUZZ_CHECK(JsonCheck(std::string_view(r.out).substr(0, r.out.size() - 1)).Document(),
                   "output is not a JSON object: %s", fuzz::Shown(r.out, 400).c_str());
        // Trouble, also part way through a list, is said in the object.
        FUZZ_CHECK((r.status == 2) == (r.out.find("\"error\":") != std::string::npos),
                   "status %d, but the object %s an \"error\" member: %s", r.status,
                   r.status == 2 ? "lacks" : "has", fuzz::Shown(r.out, 400).c_str());
    }
    if (r.status == 0 && hasWord && !listDicts) {
        // Found: the word, in the dictionary's encoding, is the key of an
        // entry, or begins one when it ends in '*'.
        const bool prefix = !word.empty() && word.back() == '*';
        if (prefix)
            word.pop_back();
        const DictEncoding encoding = EncodingOfDataStart(text);
        const AccentRule accents = ignoreAccents ? AccentRule::Ignore : AccentRule::Count;
        std::string key = word;
        std::u16string wide;
        if (encoding == DictEncoding::Cp949) {
            FUZZ_CHECK(platform::Utf8ToWide(word, wide) && platform::WideToAnsi(wide, key),
                       "found a word that code page 949 cannot hold: %s", fuzz::Shown(word).c_str());
        } else {
            FUZZ_CHECK(platform::Utf8ToWide(word, wide), "found a word that is no UTF-8: %s", fuzz::Shown(word).c_str());
        }
        bool isKey = false;
        for (std::size_t k = 0; k + 4 <= index.size() && !isKey; k += 4) {
            const std::uint32_t offset = ReadIndexRecord(reinterpret_cast<const std::uint8_t*>(index.data()) + k);
            if (!IsOffsetInData(offset, text.size(), TextStartOf(encoding)))
                continue;
            const std::string head = text.substr(offset, HEADWORD_READ);
            const std::string line = head.substr(0, head.find_first_of("\r\n"));
            const std::string_view headKey = TrimHeadwordKey(encoding, line);
            isKey = prefix ? HeadwordKeyStartsWith(encoding, headKey, key, accents)
                           : CompareHeadwordKeys(encoding, key, headKey, accents) == 0;
        }
        FUZZ_CHECK(isKey, "reported found, but %s %s", fuzz::Shown(word).c_str(),
                   prefix ? "begins no headword of the index" : "is no headword of the index");
        FUZZ_CHECK(!r.out.empty(), "found, but nothing printed");
    }
    return 0;
}
