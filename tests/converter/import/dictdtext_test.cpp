// The clean-ups of dictionary-server definitions: the headword that their
// definitions begin with, and paragraphs broken at the source's width.
#include <string>

#include <gtest/gtest.h>

#include "converter/import/import.h"
#include "converter/import/readers.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/importsources.h"
#include "tests/support/tempdir.h"

namespace {

// Lines as the source's formatter wraps them at 76 columns.
const std::string WRAPPED =
    "    Of software, used to emphasize that a program is unaware of some important\n"
    "    fact about its environment, either because it has been fooled into\n"
    "    believing a lie, or because it doesn't care.\n";
// WRAPPED after joining: its two inner line ends, together with the four-space indent that follows
// each, have become single spaces, while the first line's indent and the final line end stay. The
// cases combine the two strings, so a change to the wording of one has to be made in the other as
// well.
const std::string JOINED =
    "    Of software, used to emphasize that a program is unaware of some important fact about its environment, "
    "either because it has been fooled into believing a lie, or because it doesn't care.\n";

// Each row hands the function a headword and a definition and compares the definition afterwards.
// Rows where definition and tidy are equal are as important as the others: they hold the limits of
// the joining and of the headword removal, such as tables, short lines, attributions set to the
// right and a first line that says more than the headword. A looser rule would show up there
// first.
TEST(TidyDictdDefinition, Cases)
{
    // The first row runs both clean-ups in one call: "hacker\n" goes because it repeats the
    // headword, " n.\n\n" stays because it is short and followed by a blank line, and the
    // paragraph after it is joined. A row that should test one clean-up alone uses the headword
    // "x", which its definition does not begin with.
    const struct {
        const char* name;
        // Rows are filled by position, so the order of these three strings matters: swapping
        // definition and tidy would still compile and would turn the row round. They are
        // std::string because several rows are put together at run time from WRAPPED, JOINED or a
        // run of 70 letters.
        std::string headword, definition, tidy;
    } cases[] = {
        {"the headword's line goes", "hacker", "hacker\n n.\n\n" + WRAPPED, " n.\n\n" + JOINED},
        {"compared by letters and digits, case ignored", "23dihydroxybutanedioic acid",
         "2,3-Dihydroxy-butanedioic acid\n\n   Weinsäure {f} [chem.]\n", "\n   Weinsäure {f} [chem.]\n"},
        {"accented capitals", "élan vital", "Élan Vital\n n.\n", " n.\n"},
        {"after blank lines", "leak", "\n\nleak\n n.\n", " n.\n"},
        {"a headword broken over two lines", "70 percent of people regret not learning to play a musical instrument as a child",
         "70 percent of people regret not learning to play a musical instrument as\na child.\n\n"
         "   70 Prozent der Menschen bereuen, als Kind kein Musikinstrument\ngelernt zu haben.\n",
         "\n   70 Prozent der Menschen bereuen, als Kind kein Musikinstrument gelernt zu haben.\n"},
        {"a head line, the longest of its definition, is no paragraph the next line continues", "animate",
         "animate /ˈænɪmeɪt ˈænɪmət ˈænɪmeɪtɪd ˈænɪmeɪtɪŋ ˈænɪmeɪts/ <verb, transitive>\n"
         "(Godan verb with `u' ending)\nアニメーション化す\n",
         "animate /ˈænɪmeɪt ˈænɪmət ˈænɪmeɪtɪd ˈænɪmeɪtɪŋ ˈænɪmeɪts/ <verb, transitive>\n"
         "(Godan verb with `u' ending)\nアニメーション化す\n"},
        {"a line that says more than the headword stays", "accélerer", "accélerer /akseləʀe/ <v>\naccelerate, speed up\n",
         "accélerer /akseləʀe/ <v>\naccelerate, speed up\n"},
        {"only the first lines", "tree", "wood\ntree\n", "wood\ntree\n"},
        {"a headword of no letters", "...", "...\n n.\n", "...\n n.\n"},
        {"paragraphs stay apart", "x", WRAPPED + "\n" + WRAPPED, JOINED + "\n" + JOINED},
        {"items begin lines of their own", "x",
         "    1. [techspeak] A copy of the contents of {core}, produced when a process is\n"
         "    aborted by certain kinds of internal error.\n"
         "    2. By extension, used for humans passing out.\n"
         "    (a) one\n    - two\n    * three\n    [3] four\n",
         "    1. [techspeak] A copy of the contents of {core}, produced when a process is aborted by certain kinds of "
         "internal error.\n"
         "    2. By extension, used for humans passing out.\n"
         "    (a) one\n    - two\n    * three\n    [3] four\n"},
        {"an item's lines indented under its text", "x",
         "   1. indicating the absence of any or all units under\n"
         "      consideration; -- representing the number zero.\n"
         "   (a) The piece of timber which terminates the keel at the\n"
         "       fore end; the forefoot, and so on up to the width of it.\n",
         "   1. indicating the absence of any or all units under consideration; -- representing the number zero.\n"
         "   (a) The piece of timber which terminates the keel at the fore end; the forefoot, and so on up to the "
         "width of it.\n"},
        {"a paragraph after a line indented otherwise, continued less indented", "bash sb",
         "bash sb.\n (harshly critizise) [fig.]\n"
         "   über jdn. herziehen; lästern; ablästern [Jugendsprache]; gegen jdn.\n"
         "vom Leder ziehen; sich über jdn. das Maul zerreißen; jdn. abwatschen\n"
         "[Bayr.] [Ös.] {vt} [übtr.]\n",
         " (harshly critizise) [fig.]\n"
         "   über jdn. herziehen; lästern; ablästern [Jugendsprache]; gegen jdn. vom Leder ziehen; sich über jdn. das "
         "Maul zerreißen; jdn. abwatschen [Bayr.] [Ös.] {vt} [übtr.]\n"},
        {"lines laid out in columns stay", "x",
         "    +------------------------------------------------------------------+\n"
         "    | a  | one thing and another, with more of it as a table   |\n"
         "    | b  | the other                                                   |\n"
         "    o----)||(--+--|<----+   +---------o + D O\n"
         "      L  )||(  |        |   |             C U\n",
         "    +------------------------------------------------------------------+\n"
         "    | a  | one thing and another, with more of it as a table   |\n"
         "    | b  | the other                                                   |\n"
         "    o----)||(--+--|<----+   +---------o + D O\n"
         "      L  )||(  |        |   |             C U\n"},
        {"a quotation's last line with its attribution", "x",
         "            This is the monkey's own giving out; she is persuaded I will\n"
         "            marry her.           --Shak.\n",
         "            This is the monkey's own giving out; she is persuaded I will marry her.           --Shak.\n"},
        {"short lines were never wrapped", "x", "   cat\n   dog\n   mouse\n", "   cat\n   dog\n   mouse\n"},
        {"a line whose first word would have fitted before stays", "x",
         "   A long line of an entry, broken on purpose where it ends: one that is full\n"
         "   and this one\n   short\n   next\n",
         "   A long line of an entry, broken on purpose where it ends: one that is full and this one\n"
         "   short\n   next\n"},
        {"a hanging indent", "virtu",
         "Virtu \\Vir*tu\"\\ (?; 277), n. [It. virt[`u] virtue, excellence,\n"
         "   from L. virtus. See {Virtue}.]\n"
         "   A love of the fine arts; a taste for curiosities. --J.\n"
         "   Spence.\n",
         "Virtu \\Vir*tu\"\\ (?; 277), n. [It. virt[`u] virtue, excellence, from L. virtus. See {Virtue}.]\n"
         "   A love of the fine arts; a taste for curiosities. --J. Spence.\n"},
        {"a line indented otherwise after a continued one stays", "x",
         "   one that goes on to the end of the line as a paragraph does, and\n"
         "   on here as far as the width of the source allows it to go on\n"
         "      [1913 Webster]\n",
         "   one that goes on to the end of the line as a paragraph does, and on here as far as the width of the source "
         "allows it to go on\n"
         "      [1913 Webster]\n"},
        {"an attribution set to the right stays", "x",
         "            Ambition is but avarice on stilts, and masked, and more.\n"
         "                                                  --Landor.\n",
         "            Ambition is but avarice on stilts, and masked, and more.\n"
         "                                                  --Landor.\n"},
        {"a word as long as the width after a short line", "x", "head\n" + std::string(70, 'x') + "\n",
         "head\n" + std::string(70, 'x') + "\n"},
        {"spaces at the ends of joined lines go", "x",
         "    Of software, used to emphasize that a program is unaware of some important  \r\n"
         "    fact about its environment.\n",
         "    Of software, used to emphasize that a program is unaware of some important fact about its environment.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The function rewrites its second argument in place, and the rows are const, so it is
        // given a copy. The headword is passed beside it and is needed to decide whether the first
        // line, or the first two lines taken together, repeat it.
        std::string definition = c.definition;
        TidyDictdDefinition(c.headword, definition);
        EXPECT_EQ(definition, c.tidy);
    }
}

// Through an import: the definitions of a dictionary-server source are
// tidied, those of other formats stay as they are.
TEST(TidyDictdDefinition, OnlyDictionaryServerSources)
{
    TempDir dir;
    // One definition that both clean-ups would change: it begins with its own headword and holds a
    // wrapped paragraph. The empty line in the middle also shows what an import does with a blank
    // line inside an entry.
    const std::vector<SourceEntry> entries = {{"hacker", "hacker\n n.\n\n" + WRAPPED}};
    // Both sources are written before the first round, under the names a and b so that their files
    // do not collide in the one folder. The .index text has the headword once and the paragraph
    // joined; the .ifo text has "hacker" twice, as headword and as first line of the definition,
    // with the line breaks kept. In both, the inner blank line has become an ideographic space,
    // since an empty line would end the entry, and the last "\n" is the blank line that does end
    // it.
    for (const auto& [source, text] :
         {std::pair{WriteIndexDictionary(dir.Path(), "a", entries), "hacker\n n.\n\xE3\x80\x80\n" + JOINED + "\n"},
          std::pair{WriteIfoDictionary(dir.Path(), "b", entries), "hacker\nhacker\n n.\n\xE3\x80\x80\n" + WRAPPED + "\n"}}) {
        SCOPED_TRACE(source);
        // The two rounds share these output names, so the second import runs over the results of
        // the first, and the text has to be read in the same round that made it.
        ImportPaths paths{source, dir.File("d.sdd"), dir.File("d.sdx"), dir.File("d.txt")};
        // An observer is required, but the result is judged by the outcome and the text file, so
        // both reports are dropped. The observer's other questions keep the answers of the base
        // class.
        struct : ConversionObserver {
            void Message(const std::string&) override {}
            void LongHeadwordLine(std::uint64_t) override {}
        } quiet;
        // An ASSERT rather than an EXPECT: after a failed second import, d.txt could still hold
        // the text of the first, and the comparison below would then be about the wrong source.
        ASSERT_EQ(ImportToDictionary(paths, quiet), ConvertOutcome::Done);
        // The whole file is compared, so a stray line before or after the entry fails too. The
        // expected text is written in UTF-8 here and encoded for the comparison, because an import
        // without options keeps its text in code page 949.
        EXPECT_EQ(ReadFileBytes(dir.File("d.txt")), Cp949(text));
    }
}

} // namespace
