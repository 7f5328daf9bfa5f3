// The headwords a conversion collects: one WordEntry per headword line, kept
// in large blocks together with its key, and the array of items that is
// sorted to become the index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/dictformat.h"
#include "platform/file.h"

// A plain value: the blocks it lives in are freed without visiting it.
class WordEntry {
public:
    // The key bytes stay where they are: the entry list owns them.
    WordEntry(const char* key, std::uint32_t length, std::uint32_t offset)
        : m_key(key), m_length(length), m_offset(offset)
    {
    }

    std::string GetWord() const { return std::string(m_key, m_length); }
    std::string_view GetKey() const { return std::string_view(m_key, m_length); }
    std::uint32_t GetOffset() const { return m_offset; }

private:
    const char* m_key;
    std::uint32_t m_length;
    std::uint32_t m_offset;
};

static_assert(std::is_trivially_destructible_v<WordEntry>);
static_assert(sizeof(WordEntry) == sizeof(const char*) + 2 * sizeof(std::uint32_t), "no hidden members");

// The order prefix of a UTF-8 sort key (Utf8SortKey): its first eight bytes,
// each one higher, then zero bytes. A sort key holds no byte above 0xF4, so
// the prefixes order as the keys do where they differ, and a zero lowest
// byte means the whole key is in the prefix, as with HeadwordOrderPrefix.
std::uint64_t SortKeyOrderPrefix(std::string_view sortKey);

// The entry list: entries appended in text order. Entries and their keys are
// carved out of blocks of a megabyte, so that two million headwords cost a
// few hundred allocations, not two million. Beside each entry's number the
// list keeps its key's order prefix, so that the sort compares integers and
// looks at a key only when two prefixes are equal.
class WordList {
public:
    // 16 bytes: the offset beside the prefix, so that the records of the
    // sorted items are made without a visit to each entry.
    struct Item {
        std::uint64_t prefix; // HeadwordOrderPrefix, or SortKeyOrderPrefix, of the key kept
        std::uint32_t offset; // the entry's
        std::uint32_t entry;  // where the entry lies: see Entry
    };

    // memoryLimit caps the bytes taken for entries, keys and the array. The
    // key kept of a code page 949 headword is the key itself, of a UTF-8 one
    // its sort key, which the index is ordered by byte by byte.
    explicit WordList(std::size_t memoryLimit = std::numeric_limits<std::size_t>::max(),
                      DictEncoding encoding = DictEncoding::Cp949);
    ~WordList();
    WordList(const WordList&) = delete;
    WordList& operator=(const WordList&) = delete;

    // A new entry at the end, or nullptr when there is no room for it.
    WordEntry* Add(std::string_view key, std::uint32_t offset);
    // The same with the key to keep and its prefix worked out beforehand.
    WordEntry* Add(std::string_view kept, std::uint32_t offset, std::uint64_t prefix);

    DictEncoding Encoding() const { return m_encoding; }

    std::size_t GetCount() const { return m_count; }
    WordEntry* GetAt(std::size_t i) const { return Entry(m_items[i]); }
    // An item's entry: the block it lies in and its place there.
    WordEntry* Entry(const Item& item) const
    {
        return m_entryBlocks[item.entry >> ENTRY_PLACE_BITS] + (item.entry & ((1u << ENTRY_PLACE_BITS) - 1));
    }
    const Item* begin() const { return m_items; }
    const Item* end() const { return m_items + m_count; }

    // Gives back all memory; the entries go with their blocks.
    void RemoveAll();

private:
    friend class SortedIndex;
    char* AllocateKey(std::size_t bytes);
    bool NewBlock();
    bool Reserve();

    // A block of a megabyte holds fewer entries than this.
    static constexpr unsigned ENTRY_PLACE_BITS = 16;

    struct Block;
    Block* m_blocks = nullptr;
    std::vector<WordEntry*> m_entryBlocks; // the first entry of each block that holds entries
    // The newest block takes entries from its start upwards and keys from
    // its end downwards, so that keys need no alignment padding.
    char* m_free = nullptr;
    char* m_keys = nullptr;
    Item* m_items = nullptr;
    std::size_t m_count = 0;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0; // bytes taken from the system
    std::size_t m_memoryLimit;
    DictEncoding m_encoding;
};

// The index of a list: the list put in the order of its keys, on
// several threads when it is large, and then one 4-byte record per entry.
// Entries whose keys compare equal end up in an order that depends on the
// order they were added in, never on the threads.
class SortedIndex {
public:
    class Crew; // threads kept between the steps

    explicit SortedIndex(WordList& list);
    ~SortedIndex();
    SortedIndex(const SortedIndex&) = delete;
    SortedIndex& operator=(const SortedIndex&) = delete;

    // False when a write failed; the file tells why.
    bool Write(platform::File& index) const;

private:
    template <typename Order>
    void Sort();

    const WordList& m_list;
    unsigned m_threads;
    std::unique_ptr<Crew> m_crew; // the threads of the sort, kept for the records
};

// Both steps at once.
bool WriteIndex(platform::File& index, WordList& list);
