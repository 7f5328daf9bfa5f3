// Imports stored as UTF-8: every character of the source kept, a code page
// 949 list decoded, the index in the UTF-8 order, the text made meanwhile or
// first into a file.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "common/dictformat.h"
#include "converter/import/import.h"
#include "tests/converter/fake_ui.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/importsources.h"
#include "tests/support/tempdir.h"

namespace {

namespace fs = std::filesystem;

// Hangul outside KS X 1001, Hanja, IPA, an emoji, accents, a blank line
// inside a definition.
const std::vector<SourceEntry> ENTRIES = {
    {"똠방각하", "a petty official"},
    {"漢字", "한자 (Hanja)"},
    {"salé", "salted\n\n\xC9\x99 (IPA)"},
    {"웃음", "smile \xF0\x9F\x98\x80"},
};
// The blank line kept as a line of one ideographic space.
const std::string TEXT = "똠방각하\na petty official\n\n漢字\n한자 (Hanja)\n\nsalé\nsalted\n\xE3\x80\x80\n\xC9\x99 (IPA)\n\n"
                         "웃음\nsmile \xF0\x9F\x98\x80\n\n";

std::string Write(const std::string& folder, const std::string& name, const std::string& bytes)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(Utf8Import, EveryFormatKeepsEveryCharacter)
{
    const std::vector<SourceEntry> fits = {{"나무", "tree\n\nwood"}, {"가방", "bag"}};
    const std::string fitsText = "나무\ntree\n\xE3\x80\x80\nwood\n\n가방\nbag\n\n";
    const struct {
        const char* name;
        std::function<std::string(const std::string&)> write;
        std::string text;
    } cases[] = {
        {"list, UTF-8", [&](const std::string& f) { return Write(f, "a.tsv", TabListOf(ENTRIES)); }, TEXT},
        {"list, code page 949", [&](const std::string& f) { return Write(f, "a.tsv", Cp949(TabListOf(fits))); }, fitsText},
        {".ifo", [&](const std::string& f) { return WriteIfoDictionary(f, "a", ENTRIES); }, TEXT},
        {".index, chunked .dict.dz",
         [&](const std::string& f) { return WriteIndexDictionary(f, "a", ENTRIES, Packing::Chunked); }, TEXT},
    };
    TempDir scratch;
    const char* oldTmp = std::getenv("TMPDIR");
    const std::string keptTmp = oldTmp ? oldTmp : "";
    ::setenv("TMPDIR", scratch.Path().c_str(), 1);
    for (const auto& c : cases) {
        for (const bool meanwhile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (meanwhile ? ", made meanwhile" : ", made first"));
            TempDir folder;
            const std::string source = c.write(folder.Path());
            // Made first without a text to keep, it goes to a scratch file.
            const ImportPaths paths{source, folder.File("d.sdd"), folder.File("d.sdx"),
                                    meanwhile ? folder.File("d.txt") : std::string()};
            ImportOptions options;
            options.stored = DictEncoding::Utf8;
            options.makeTextMeanwhile = meanwhile;
            RecordingObserver observer;
            ASSERT_EQ(ImportToDictionary(paths, observer, options), ConvertOutcome::Done)
                << (observer.messages.empty() ? "" : observer.messages[0]);
            // Only the count of entries, none left out.
            const std::size_t entries = c.text == TEXT ? ENTRIES.size() : fits.size();
            ASSERT_EQ(observer.messages.size(), 1u) << observer.messages[0];
            EXPECT_TRUE(observer.messages[0].ends_with("\n" + std::to_string(entries) + " entries, 0 skipped - " + source))
                << observer.messages[0];
            if (meanwhile) {
                EXPECT_EQ(ReadFileBytes(paths.text), c.text);
            }
            EXPECT_EQ(ReadFileBytes(paths.data), Scrambled(std::string(UTF8_MARK) + c.text));
            const TestDictionary expected = BuildDictionary(c.text, DictEncoding::Utf8);
            EXPECT_EQ(ReadFileBytes(paths.index), expected.index);
            // Nothing of the import's left behind in the scratch folder.
            for (const auto& entry : fs::directory_iterator(scratch.Path()))
                EXPECT_FALSE(entry.path().filename().string().starts_with("sendaki-")) << entry.path();
        }
    }
    if (oldTmp)
        ::setenv("TMPDIR", keptTmp.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

// Bytes that are no text of the list's encoding are refused at their line
// when the import is strict, a code page 949 one's as well as a UTF-8 one's;
// else the line is left out and named.
TEST(Utf8Import, BytesThatAreNoTextAreRefusedAtTheirLine)
{
    const struct {
        const char* name;
        std::string list;
        EncodingChoice encoding;
        std::string message; // its start
        std::string named;   // the line left out
    } cases[] = {
        {"UTF-8", "a\tb\nc\t\xC3\n", EncodingChoice::Utf8, "UTF-8 텍스트가 아닙니다 - ", "line 2 (not UTF-8 text)"},
        {"code page 949", "a\tb\n\xB0\xA1\t\xB0\n", EncodingChoice::Cp949, "code page 949 텍스트가 아닙니다 - ",
         "line 2 (not code page 949 text)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        const std::string source = Write(folder.Path(), "a.tsv", c.list);
        ImportOptions options;
        options.stored = DictEncoding::Utf8;
        options.listEncoding = c.encoding;
        options.strict = true;
        RecordingObserver observer;
        EXPECT_EQ(ImportToDictionary({source, folder.File("d.sdd"), folder.File("d.sdx"), {}}, observer, options),
                  ConvertOutcome::Failed);
        ASSERT_FALSE(observer.messages.empty());
        EXPECT_NE(observer.messages[0].find(c.message + source + ": 줄 2"), std::string::npos) << observer.messages[0];
        EXPECT_FALSE(fs::exists(folder.File("d.sdd")));

        options.strict = false;
        RecordingObserver skipped;
        EXPECT_EQ(ImportToDictionary({source, folder.File("d.sdd"), folder.File("d.sdx"), {}}, skipped, options),
                  ConvertOutcome::Done);
        ASSERT_FALSE(skipped.messages.empty());
        EXPECT_TRUE(skipped.messages[0].ends_with(": " + c.named)) << skipped.messages[0];
    }
}

} // namespace
