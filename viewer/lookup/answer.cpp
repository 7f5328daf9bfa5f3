#include "viewer/lookup/answer.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "common/dictformat.h"
#include "common/reader.h"
#include "common/unicodekey.h"
#include "platform/codepage.h"
#include "viewer/lookup/json.h"
#include "viewer/lookup/terminal.h"

bool MakeQuery(const std::string& word, Query& query, AccentRule accents)
{
    query = Query{};
    query.word = word;
    query.accents = accents;
    query.prefix = !word.empty() && word.back() == '*';
    query.text = query.prefix ? word.substr(0, word.size() - 1) : word;
    std::u16string wide;
    if (!platform::Utf8ToWide(query.text, wide))
        return false;
    // A word the code page cannot hold cannot be in the dictionary: its
    // encodable start finds the place where it would stand.
    query.nfc = Utf8Nfc(query.text);
    query.whole = platform::WideToAnsi(wide, query.ansi);
    query.key = query.ansi;
    if (!query.whole) {
        query.ansi = platform::WideToAnsiPrefix(wide);
        // The word sorts after its encodable start: it stands after the
        // headwords equal to that start, before those that go on after it
        // (no character is below 1).
        query.key = query.ansi + '\x01';
    }
    return true;
}

void SayTrouble(const AnswerStyle& style, const DictionarySource* source, const std::string& message)
{
    const std::string name = source && !source->name.empty() ? source->name + ": " : std::string();
    const std::string line = "sendalo-lookup: " + EscapeControls(name + message) + "\n";
    std::fwrite(line.data(), 1, line.size(), style.err);
}

void WriteOut(const AnswerStyle& style, std::string_view text)
{
    if (style.escape) {
        const std::string shown = EscapeControls(text);
        std::fwrite(shown.data(), 1, shown.size(), style.out);
    } else {
        std::fwrite(text.data(), 1, text.size(), style.out);
    }
}

namespace {

// The object's first members: who answers, and for which word.
std::string JsonHead(const DictionarySource& source, const Query* word)
{
    std::string out = "{";
    if (word)
        out += "\"word\":" + JsonString(word->word) + ",";
    // A name that named no dictionary has no files: the name is all there is.
    if (!source.name.empty() || source.dataPath.empty())
        out += "\"name\":" + JsonString(source.name) + ",";
    if (!source.dataPath.empty())
        out += "\"dictionary\":" + JsonString(source.dataPath) + ",\"index\":" + JsonString(source.indexPath);
    if (out.back() == ',')
        out.pop_back();
    return out;
}

std::string JsonTrouble(const Trouble& trouble)
{
    std::string out = ",\"error\":" + JsonString(trouble.message);
    if (!trouble.file.empty())
        out += ",\"file\":" + JsonString(trouble.file);
    return out;
}

std::string JsonHeadword(std::int64_t entry, const std::string& utf8)
{
    return "{\"entry\":" + std::to_string(entry) + ",\"headword\":" + JsonString(utf8) + "}";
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

constexpr std::int64_t ALL = std::numeric_limits<std::int64_t>::max();

class Answer {
public:
    Answer(LookupDictionary& dic, const Query& query, const AnswerStyle& style)
        : m_dic(dic), m_query(query), m_style(style)
    {
    }

    Answered Run(bool withWord)
    {
        if (m_style.json)
            Put(JsonHead(m_dic.Source(), withWord ? &m_query : nullptr) + ",\"entries\":" +
                std::to_string(m_dic.Count()));
        try {
            // A prefix at the folded form's level is no range of the index:
            // it is looked for in the range of its base form (see Prefix).
            const AccentRule accents = m_query.prefix ? AccentRule::Ignore : m_query.accents;
            std::int64_t at = 0;
            if (!m_dic.FindFirst(Utf8() ? m_query.nfc : m_query.key, at, m_trouble, accents))
                return Fail();
            return m_query.prefix ? Prefix(at) : Exact(at);
        } catch (const std::bad_alloc&) {
            // What a long text took is given back by now.
            m_trouble = {"out of memory", {}};
            return Fail();
        }
    }

private:
    void Put(const std::string& text)
    {
        WriteOut(m_style, text);
        if (std::ferror(m_style.out))
            m_unwritable = true;
    }
    // A JSON array as a member of the object, written item by item.
    void OpenArray(const char* name)
    {
        Put(std::string(",\"") + name + "\":[");
        m_inArray = true;
        m_firstItem = true;
    }
    void Item(const std::string& json)
    {
        Put(m_firstItem ? json : "," + json);
        m_firstItem = false;
    }
    void CloseArray()
    {
        Put("]");
        m_inArray = false;
    }
    Answered End(Answered answer)
    {
        if (m_style.json) {
            if (m_inArray)
                CloseArray();
            Put("}");
        }
        return m_unwritable ? Answered::Trouble : answer;
    }
    // Trouble ends the object with an "error" member, also part way through
    // a list, so that the output stays one object.
    Answered Fail()
    {
        SayTrouble(m_style, &m_dic.Source(), m_trouble.message);
        if (m_style.json) {
            if (m_inArray)
                CloseArray();
            Put(JsonTrouble(m_trouble) + "}");
        }
        return Answered::Trouble;
    }

    bool Utf8() const { return m_dic.Encoding() == DictEncoding::Utf8; }

    bool Equal(std::string_view bytes) const
    {
        if (Utf8())
            return CompareHeadwordKeys(DictEncoding::Utf8, m_query.nfc, TrimHeadwordKey(DictEncoding::Utf8, bytes),
                                       m_query.accents) == 0;
        return m_query.whole && CompareHeadwordKeys(m_query.ansi, TrimHeadwordKey(bytes)) == 0;
    }
    // Whether the headword begins with the word, accents counted or not; and
    // whether it still stands among those whose base form begins with the
    // word's, where every headword that begins with it stands.
    bool Begins(std::string_view bytes, AccentRule accents) const
    {
        if (Utf8())
            return HeadwordKeyStartsWith(DictEncoding::Utf8, TrimHeadwordKey(DictEncoding::Utf8, bytes), m_query.nfc,
                                         accents);
        return m_query.whole && HeadwordKeyStartsWith(TrimHeadwordKey(bytes), m_query.ansi);
    }
    bool Begins(std::string_view bytes) const { return Begins(bytes, m_query.accents); }
    bool InPrefixRange(std::string_view bytes) const { return Begins(bytes, AccentRule::Ignore); }

    void SayCut(std::int64_t entry) const
    {
        SayTrouble(m_style, &m_dic.Source(),
                   "entry " + std::to_string(entry) + " of " + m_dic.Source().dataPath + " has no end within " +
                       std::to_string(ENTRY_TEXT_LIMIT) + " bytes: its text is cut there");
    }

    // Every entry equal to the word, in index order from the first.
    Answered Exact(std::int64_t first)
    {
        bool found = false;
        if (!m_dic.EachHeadword(first, 1, [&](const ListedHeadword& h) { return found = Equal(h.bytes); },
                                m_trouble))
            return Fail();
        if (!found)
            return Absent(first);

        if (m_style.json || !m_style.listGiven) {
            bool firstMatch = true;
            const bool read = m_dic.EachHeadword(
                first, ALL,
                [&](const ListedHeadword& h) {
                    if (!Equal(h.bytes) || m_unwritable)
                        return false;
                    bool cut = false;
                    const std::string text = m_dic.EntryText(h.offset, cut);
                    if (cut)
                        SayCut(h.entry);
                    if (m_style.json) {
                        const std::string fields = "\"entry\":" + std::to_string(h.entry) +
                                                   ",\"headword\":" + JsonString(h.utf8) +
                                                   ",\"text\":" + JsonString(text) +
                                                   (cut ? ",\"cut\":true" : ",\"cut\":false");
                        if (firstMatch) {
                            // The first match as the object's own members, as
                            // before there were several; then all of them.
                            Put(",\"found\":true," + fields);
                            OpenArray("matches");
                        }
                        Item("{" + fields + "}");
                    } else {
                        Put(firstMatch ? ForTerminal(text) : "\n" + ForTerminal(text));
                    }
                    firstMatch = false;
                    return true;
                },
                m_trouble);
            if (!read)
                return Fail();
            if (m_style.json)
                CloseArray();
        }
        if (m_style.listGiven && !List(first))
            return Fail();
        return End(Answered::Found);
    }

    // The headwords between which the word would stand, marked as such.
    Answered Absent(std::int64_t at)
    {
        if (m_style.json)
            Put(",\"found\":false,\"position\":" + std::to_string(at));
        else
            Put(JsonString(m_query.word) + " not found; nearby headwords:\n");
        if (m_style.json || !m_style.listGiven) {
            if (!Neighbours(at))
                return Fail();
        }
        if (m_style.listGiven && !List(at))
            return Fail();
        return End(Answered::Absent);
    }

    bool Neighbours(std::int64_t at)
    {
        const std::int64_t first = std::max<std::int64_t>(at - 1, 0);
        const std::int64_t last = std::min(at, m_dic.Count() - 1);
        return Headwords("neighbours", first, last - first + 1);
    }

    // --list N: N headwords from the place, whatever they are.
    bool List(std::int64_t from) { return Headwords("list", from, m_style.list); }

    // count headwords from entry first: a line each, or the JSON array name.
    bool Headwords(const char* name, std::int64_t first, std::int64_t count)
    {
        if (m_style.json)
            OpenArray(name);
        const bool read = m_dic.EachHeadword(
            first, count,
            [&](const ListedHeadword& h) {
                if (m_style.json)
                    Item(JsonHeadword(h.entry, h.utf8));
                else
                    Put(h.utf8 + "\n");
                return !m_unwritable;
            },
            m_trouble);
        if (read && m_style.json)
            CloseArray();
        return read;
    }

    // WORD*: the headwords that begin with it, from where it would stand;
    // one more is read to tell whether the list ends there. In a UTF-8
    // dictionary those whose base form begins with the word's stand together
    // (salé among sale, sales): the ones that begin with it, accents
    // counted, are taken from them.
    Answered Prefix(std::int64_t from)
    {
        if (m_style.json) {
            Put(",\"prefix\":" + JsonString(m_query.text) + ",\"position\":" + std::to_string(from));
            OpenArray("list");
        }
        std::int64_t shown = 0;
        bool more = false;
        const bool read = m_dic.EachHeadword(
            from, ALL,
            [&](const ListedHeadword& h) {
                if (!InPrefixRange(h.bytes) || m_unwritable)
                    return false;
                if (!Begins(h.bytes))
                    return true;
                if (shown == m_style.list) {
                    more = true;
                    return false;
                }
                ++shown;
                if (m_style.json)
                    Item(JsonHeadword(h.entry, h.utf8));
                else
                    Put(h.utf8 + "\n");
                return true;
            },
            m_trouble);
        if (!read)
            return Fail();
        const bool found = shown > 0;
        if (m_style.json) {
            CloseArray();
            Put(std::string(",\"more\":") + (more ? "true" : "false") + ",\"found\":" + (found ? "true" : "false"));
        } else if (more) {
            SayTrouble(m_style, &m_dic.Source(),
                       "more headwords begin with " + JsonString(m_query.text) + " than the " +
                           std::to_string(m_style.list) + " shown (--list N shows more)");
        }
        if (!found) {
            if (!m_style.json)
                Put("no headword begins with " + JsonString(m_query.text) + "; nearby headwords:\n");
            if (!Neighbours(from))
                return Fail();
        }
        return End(found ? Answered::Found : Answered::Absent);
    }

    LookupDictionary& m_dic;
    const Query& m_query;
    const AnswerStyle& m_style;
    Trouble m_trouble;
    bool m_inArray = false;
    bool m_firstItem = true;
    bool m_unwritable = false;  // nobody reads the output any more
};

} // namespace

Answered AnswerFrom(LookupDictionary& dic, const Query& query, const AnswerStyle& style, bool withWord)
{
    return Answer(dic, query, style).Run(withWord);
}

void WriteUnopened(const DictionarySource& source, const Trouble& trouble, const Query* query,
                   const AnswerStyle& style)
{
    WriteOut(style, JsonHead(source, query) + JsonTrouble(trouble) + "}");
}
