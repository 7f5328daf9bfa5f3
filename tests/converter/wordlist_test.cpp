// The entry list keeps every key intact across its blocks and says when its
// room runs out.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "converter/wordentry.h"

namespace {

// The key depends on i alone, so the checking loop can rebuild it instead of storing it. i = 997
// gives 1 MiB + 997 bytes, i = 300 an empty key.
std::string KeyFor(std::size_t i)
{
    // Mostly short keys, now and then one larger than a block.
    const std::size_t length = i % 997 == 0 ? (1 << 20) + i : i % 300;
    std::string key(length, static_cast<char>('a' + i % 26));
    // An empty string has no last character to set. At i = 251 the last byte is zero, so a list
    // that stopped at a terminator would lose it.
    if (!key.empty())
        key.back() = static_cast<char>(i % 251);
    return key;
}

TEST(WordList, KeysAndOffsetsSurviveManyBlocks)
{
    WordList list;
    const std::size_t count = 20000;
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_NE(list.Add(KeyFor(i), static_cast<std::uint32_t>(i * 7)), nullptr);
    ASSERT_EQ(list.GetCount(), count);
    // Reading starts only after the last Add, so entries must outlast the blocks added later.
    for (std::size_t i = 0; i < count; ++i) {
        const WordEntry* entry = list.GetAt(i);
        ASSERT_EQ(entry->GetKey(), KeyFor(i)) << i;
        ASSERT_EQ(entry->GetWord(), KeyFor(i)) << i;
        ASSERT_EQ(entry->GetOffset(), i * 7) << i;
    }
}

TEST(WordList, NoRoomIsReportedAndTheEntriesBeforeStay)
{
    WordList list(2 << 20);
    std::size_t added = 0;
    while (list.Add("headword " + std::to_string(added), static_cast<std::uint32_t>(added)))
        ++added;
    // 200000 of these keys would hold about 2.9 MB of text, more than the 2 MiB given.
    EXPECT_GT(added, 10000u);
    EXPECT_LT(added, 200000u);
    EXPECT_EQ(list.GetCount(), added);
    EXPECT_EQ(list.GetAt(added - 1)->GetKey(), "headword " + std::to_string(added - 1));
    EXPECT_EQ(list.Add(std::string(1 << 21, 'x'), 0), nullptr);

    // Clearing must give the room back, or the next Add would still return null.
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_NE(list.Add("again", 1), nullptr);
}

} // namespace
