/*
 * Collects headword lines as entries in large memory blocks and writes their offsets as a sorted
 * index. Add makes room in the pointer array, then carves entry and key out of a block; WriteIndex
 * later sorts that array in place. Blocks and array count against one memory limit. RemoveAll
 * frees everything together, so a pointer from Add holds until then.
 */
#include "wordentry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "dictformat.h"

namespace {
constexpr std::size_t BLOCK_BYTES = 1 << 20;
// Keys longer than this get a block of their own, so that the rest of the
// current block is not wasted.
constexpr std::size_t OWN_BLOCK_BYTES = BLOCK_BYTES / 8;
constexpr std::size_t FIRST_CAPACITY = 4096;
constexpr std::size_t ALIGN = alignof(WordEntry);
} // namespace

struct WordList::Block {
    Block* pNext;
    std::size_t nBytes;
};

WordList::WordList(std::size_t memoryLimit) : m_nMemoryLimit(memoryLimit) {}

WordList::~WordList()
{
    RemoveAll();
}

void* WordList::Allocate(std::size_t bytes)
{
    // Rounded up so that the next entry starts aligned: with an alignment of 8, 21 bytes take 24.
    bytes = (bytes + ALIGN - 1) & ~(ALIGN - 1);
    if (static_cast<std::size_t>(m_pLimit - m_pFree) >= bytes) {
        void* p = m_pFree;
        m_pFree += bytes;
        return p;
    }
    const bool own = bytes > OWN_BLOCK_BYTES;
    const std::size_t header = (sizeof(Block) + ALIGN - 1) & ~(ALIGN - 1);
    const std::size_t total = header + (own ? bytes : BLOCK_BYTES);
    // The first test catches a sum that wrapped around. The min keeps the unsigned subtraction
    // from wrapping when the limit is already used up.
    if (total < bytes || total > m_nMemoryLimit - std::min(m_nUsed, m_nMemoryLimit))
        return nullptr;
    auto* block = static_cast<Block*>(std::malloc(total));
    if (!block)
        return nullptr;
    m_nUsed += total;
    block->nBytes = total;
    char* data = reinterpret_cast<char*>(block) + header;
    if (own && m_pBlocks) {
        // Behind the newest block, which keeps taking the small entries.
        block->pNext = m_pBlocks->pNext;
        m_pBlocks->pNext = block;
        return data;
    }
    block->pNext = m_pBlocks;
    m_pBlocks = block;
    m_pFree = data + bytes;
    // A long entry's own block, when it is the first of all, is full at once, so the next entry
    // opens a shared block.
    m_pLimit = data + (own ? bytes : BLOCK_BYTES);
    return data;
}

bool WordList::Reserve()
{
    if (m_nCount < m_nCapacity)
        return true;
    const std::size_t capacity = m_nCapacity ? m_nCapacity * 2 : FIRST_CAPACITY;
    // Only the growth is charged: going from 4096 to 8192 pointers of 8 bytes adds 32768.
    const std::size_t grow = (capacity - m_nCapacity) * sizeof(WordEntry*);
    if (capacity > std::numeric_limits<std::size_t>::max() / sizeof(WordEntry*) ||
        grow > m_nMemoryLimit - std::min(m_nUsed, m_nMemoryLimit))
        return false;
    // A pointer array grows in place or by moving pages, without a copy
    // living beside the old one for long.
    void* grown = std::realloc(m_ppEntries, capacity * sizeof(WordEntry*));
    // A failed realloc leaves the old array valid and still owned by the list.
    if (!grown)
        return false;
    m_ppEntries = static_cast<WordEntry**>(grown);
    m_nCapacity = capacity;
    m_nUsed += grow;
    return true;
}

WordEntry* WordList::Add(std::string_view key, std::uint32_t offset)
{
    // The length is stored in 32 bits. The slot is reserved first, so nothing can fail once the
    // entry is built.
    if (key.size() > std::numeric_limits<std::uint32_t>::max() || !Reserve())
        return nullptr;
    void* p = Allocate(sizeof(WordEntry) + key.size());
    if (!p)
        return nullptr;
    char* keyBytes = static_cast<char*>(p) + sizeof(WordEntry);
    // An empty view may carry a null pointer, which memcpy must not get.
    if (!key.empty())
        std::memcpy(keyBytes, key.data(), key.size());
    auto* entry = new (p) WordEntry(keyBytes, static_cast<std::uint32_t>(key.size()), offset);
    m_ppEntries[m_nCount++] = entry;
    return entry;
}

void WordList::RemoveAll()
{
    // Runs before the blocks go, because the entries lie inside them.
    for (std::size_t i = 0; i < m_nCount; ++i)
        m_ppEntries[i]->~WordEntry();
    std::free(m_ppEntries);
    m_ppEntries = nullptr;
    m_nCount = m_nCapacity = 0;
    while (m_pBlocks) {
        Block* next = m_pBlocks->pNext;
        std::free(m_pBlocks);
        m_pBlocks = next;
    }
    m_pFree = m_pLimit = nullptr;
    m_nUsed = 0;
}

bool WriteIndex(platform::File& index, WordList& list)
{
    // Leaves the list itself in key order. std::sort is not stable, so entries with equal keys may
    // change places.
    std::sort(list.begin(), list.end(), [](const WordEntry* a, const WordEntry* b) {
        return CompareHeadwordKeys(a->GetKey(), b->GetKey()) < 0;
    });
    for (const WordEntry* entry : list) {
        std::uint8_t record[INDEX_RECORD_SIZE];
        WriteIndexRecord(record, entry->GetOffset());
        // Stops at the first failed write; the records before it have already been handed to the
        // file.
        if (!index.Write(record, sizeof record))
            return false;
    }
    return true;
}
