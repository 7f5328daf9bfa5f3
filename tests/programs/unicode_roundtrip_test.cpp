// Random Unicode texts through the programs as a user runs them: sendaki
// convert --store utf-8, every headword looked up with sendalo-lookup, and
// sendaki totext, which gives the text back byte for byte.
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "common/unicodekey.h"
#include "tests/support/tempdir.h"

namespace {

// Hangul outside KS X 1001, Hanja (one past the first plane), IPA, emoji
// with a skin tone, combining marks, Latin with accents, full-width forms.
const std::vector<std::string> PIECES = {
    "똠", "뷁", "햏", "가", "나무", "丁", "漢", "𠀀", "ʃ", "ə", "ː", "ŋ", "😀", "👍🏽", "e\xCC\x81", "a\xCC\x88",
    "é", "ç", "ø", "ß", "Ω", "ж", "ー", "ホ", "Ａ", "a", "Z", "7", "-", "'", " ", "\xC2\xA0", "—", "…"};

std::string RandomRun(std::mt19937& random, int most)
{
    std::string s;
    const int n = 1 + static_cast<int>(random() % most);
    for (int i = 0; i < n; ++i)
        s += PIECES[random() % PIECES.size()];
    return s;
}

struct Entry {
    std::string headword;
    std::string text; // as the look-up gives it: headword line, body, blank line
};

std::string RunCommand(const std::string& command)
{
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    const int status = ::pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command << "\n" << out;
    return out;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

TEST(UnicodeRoundTrip, RandomTextsSurviveConvertLookupAndTotext)
{
    for (unsigned seed = 1; seed <= 5; ++seed) {
        std::mt19937 random(seed);
        std::string text;
        std::vector<Entry> entries;
        std::set<std::string> keys; // headwords that compare equal would answer together
        while (entries.size() < 300) {
            std::string headword = RandomRun(random, 4);
            // Never begins or ends with whitespace: the key would differ from the line.
            if (headword.front() == ' ' || headword.back() == ' ' || !keys.insert(Utf8SortKey(headword)).second)
                continue;
            Entry entry{headword, headword + "\n"};
            const int lines = static_cast<int>(random() % 3);
            for (int i = 0; i < lines; ++i)
                entry.text += "x" + RandomRun(random, 12) + "\n";
            entry.text += "\n";
            text += entry.text;
            entries.push_back(std::move(entry));
        }
        TempDir dir;
        const std::string source = dir.Write("random.txt", text);
        RunCommand(std::string("'") + SENDAKI_PROGRAM + "' convert --store utf-8 '" + source + "' 2>&1");
        std::string words;
        for (const Entry& entry : entries)
            words += entry.headword + "\n";
        const std::string wordsPath = dir.Write("words.txt", words);
        const std::string answers = RunCommand(std::string("'") + LOOKUP_PROGRAM + "' --json - '" + dir.Path() +
                                        "/random.sdd' < '" + wordsPath + "'");
        std::istringstream lines(answers);
        std::string line;
        std::size_t i = 0;
        for (; std::getline(lines, line) && i < entries.size(); ++i) {
            const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            ASSERT_TRUE(answer["found"].toBool()) << seed << ": " << entries[i].headword;
            const QJsonArray matches = answer["matches"].toArray();
            ASSERT_EQ(matches.size(), 1) << entries[i].headword;
            EXPECT_EQ(matches[0].toObject()["text"].toString().toStdString(), entries[i].text);
        }
        EXPECT_EQ(i, entries.size());
        const std::string back = dir.Path() + "/back.txt";
        RunCommand(std::string("'") + SENDAKI_PROGRAM + "' totext '" + dir.Path() + "/random.sdd' --out '" + back + "' 2>&1");
        EXPECT_TRUE(ReadFile(back) == text) << seed;
    }
}

} // namespace
