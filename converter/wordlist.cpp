/*
 * Stores headwords for a conversion in append order, handing out memory from a chain of malloc'd
 * blocks under one byte limit. Adding an entry first secures a slot in the item array, then room
 * for the entry and its key bytes, and only then writes both and counts the item. The chain, the
 * two fill pointers and the byte count are shared by these steps, and the head of the chain is the
 * block being filled. Failure shows as a null pointer or false, with the item count unchanged.
 */
#include "converter/wordentry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/dictformat.h"
#include "common/unicodekey.h"

namespace {
constexpr std::size_t BLOCK_BYTES = 1 << 20;
// Keys longer than this get a block of their own, so that the rest of the
// current block is not wasted.
constexpr std::size_t OWN_BLOCK_BYTES = BLOCK_BYTES / 8;
constexpr std::size_t FIRST_CAPACITY = 4096;
constexpr std::size_t ALIGN = alignof(WordEntry);
static_assert(sizeof(WordEntry) % ALIGN == 0);
static_assert(sizeof(WordList::Item) == 16);
} // namespace

struct WordList::Block {
    Block* next;
    std::size_t bytes;
};

namespace {
// Block headers are rounded up so that the entries after them are aligned.
constexpr std::size_t HeaderBytes(std::size_t header)
{
    return (header + ALIGN - 1) & ~(ALIGN - 1);
}
} // namespace

// Each byte is raised by one so that a zero can only mean the key has ended: "ab" gives
// 0x6263000000000000, which sorts before the prefix of "ab" followed by a zero byte,
// 0x6263010000000000.
std::uint64_t SortKeyOrderPrefix(std::string_view sortKey)
{
    std::uint64_t prefix = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = i < sortKey.size() ? static_cast<std::uint8_t>(sortKey[i]) : 0;
        prefix = prefix << 8 | (i < sortKey.size() ? std::min<std::uint32_t>(byte + 1u, 0xFF) : 0);
    }
    return prefix;
}

WordList::WordList(std::size_t memoryLimit, DictEncoding encoding) : m_memoryLimit(memoryLimit), m_encoding(encoding)
{
}

WordList::~WordList()
{
    RemoveAll();
}

bool WordList::NewBlock()
{
    // A place must fit in 16 bits: with 16-byte entries a block has at most 65536 of them,
    // numbered 0 to 65535.
    static_assert(BLOCK_BYTES / sizeof(WordEntry) <= std::size_t(1) << ENTRY_PLACE_BITS);
    // Entry numbers name the block in the bits above the place: 64 GiB of
    // entries, beyond any text's.
    if (BLOCK_BYTES > m_memoryLimit - std::min(m_used, m_memoryLimit) ||
        m_entryBlocks.size() >= std::size_t(1) << (32 - ENTRY_PLACE_BITS))
        return false;
    try {
        // Room is made before the block is allocated, so the push_back below cannot throw once the
        // block is linked in.
        m_entryBlocks.reserve(m_entryBlocks.size() + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    auto* block = static_cast<Block*>(std::malloc(BLOCK_BYTES));
    if (!block)
        return false;
    m_used += BLOCK_BYTES;
    block->bytes = BLOCK_BYTES;
    block->next = m_blocks;
    m_blocks = block;
    m_free = reinterpret_cast<char*>(block) + HeaderBytes(sizeof(Block));
    m_keys = reinterpret_cast<char*>(block) + BLOCK_BYTES;
    m_entryBlocks.push_back(reinterpret_cast<WordEntry*>(m_free));
    return true;
}

// A key too long for the shared blocks, in a block of its own.
char* WordList::AllocateKey(std::size_t bytes)
{
    const std::size_t total = HeaderBytes(sizeof(Block)) + bytes;
    // The first test catches a sum that wrapped around. The min keeps the subtraction from
    // wrapping when the limit is already used up.
    if (total < bytes || total > m_memoryLimit - std::min(m_used, m_memoryLimit))
        return nullptr;
    auto* block = static_cast<Block*>(std::malloc(total));
    if (!block)
        return nullptr;
    m_used += total;
    block->bytes = total;
    // Behind the newest block, which keeps taking the small entries.
    if (m_blocks) {
        block->next = m_blocks->next;
        m_blocks->next = block;
    } else {
        block->next = nullptr;
        m_blocks = block;
    }
    return reinterpret_cast<char*>(block) + HeaderBytes(sizeof(Block));
}

bool WordList::Reserve()
{
    if (m_count < m_capacity)
        return true;
    const std::size_t capacity = m_capacity ? m_capacity * 2 : FIRST_CAPACITY;
    // Only the growth counts against the limit: 65536 bytes for the first 4096 items, as much
    // again for the next step to 8192. Growing may move the items, so pointers to them do not
    // outlast an Add, while entries stay put.
    const std::size_t grow = (capacity - m_capacity) * sizeof(Item);
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(Item) ||
        grow > m_memoryLimit - std::min(m_used, m_memoryLimit))
        return false;
    // The array grows in place or by moving pages, without a copy living
    // beside the old one for long.
    void* grown = std::realloc(m_items, capacity * sizeof(Item));
    if (!grown)
        return false;
    m_items = static_cast<Item*>(grown);
    m_capacity = capacity;
    m_used += grow;
    return true;
}

WordEntry* WordList::Add(std::string_view key, std::uint32_t offset)
{
    if (m_encoding == DictEncoding::Utf8) {
        // The sort key is a local string; its bytes are copied into a block before it goes.
        const std::string sortKey = Utf8SortKey(key);
        return Add(sortKey, offset, SortKeyOrderPrefix(sortKey));
    }
    return Add(key, offset, HeadwordOrderPrefix(key));
}

WordEntry* WordList::Add(std::string_view key, std::uint32_t offset, std::uint64_t prefix)
{
    if (key.size() > std::numeric_limits<std::uint32_t>::max() || !Reserve())
        return nullptr;
    const bool own = key.size() > OWN_BLOCK_BYTES;
    const std::size_t here = sizeof(WordEntry) + (own ? 0 : key.size());
    // A fresh block needs no second check, since a shared key is at most 128 KiB. What was left of
    // the old block stays unused.
    if (static_cast<std::size_t>(m_keys - m_free) < here && !NewBlock())
        return nullptr;
    char* keyBytes;
    if (own) {
        keyBytes = AllocateKey(key.size());
        if (!keyBytes)
            return nullptr;
    } else {
        m_keys -= key.size();
        keyBytes = m_keys;
    }
    if (!key.empty())
        std::memcpy(keyBytes, key.data(), key.size());
    auto* entry = new (m_free) WordEntry(keyBytes, static_cast<std::uint32_t>(key.size()), offset);
    m_free += sizeof(WordEntry);
    const auto block = static_cast<std::uint32_t>(m_entryBlocks.size() - 1);
    const auto place = static_cast<std::uint32_t>(entry - m_entryBlocks.back());
    // Block 2, place 5 becomes 2 << 16 | 5 = 131077, which Entry splits again.
    m_items[m_count++] = Item{prefix, offset, block << ENTRY_PLACE_BITS | place};
    return entry;
}

void WordList::RemoveAll()
{
    std::free(m_items);
    m_items = nullptr;
    m_count = m_capacity = 0;
    while (m_blocks) {
        Block* next = m_blocks->next;
        std::free(m_blocks);
        m_blocks = next;
    }
    // With both pointers null the room left is zero, so a later Add starts a new block.
    m_free = m_keys = nullptr;
    std::vector<WordEntry*>().swap(m_entryBlocks);
    m_used = 0;
}
