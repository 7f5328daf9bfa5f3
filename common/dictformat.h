// The dictionary format shared by the converter and the viewer: the mask,
// the byte classes, the headword order and the 4-byte index records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One fixed byte; a dictionary made with one value reads only with the same.
inline constexpr std::uint8_t DATA_MASK = 0x5A;

// Index records are 4-byte little-endian offsets; offsets must fit them.
inline constexpr std::uint64_t MAX_TEXT_SIZE = 0xFFFFFFFFull;

inline constexpr std::uint32_t INDEX_RECORD_SIZE = 4;

// XOR with the mask; scrambling and unscrambling are the same operation.
void ScrambleBuffer(void* buffer, std::size_t count);

// Tab, LF, VT, FF, CR and space, and nothing else.
bool IsTextSpace(std::uint8_t byte);

// Lead bytes of code page 949 start a double-byte character.
bool IsLeadByte(std::uint8_t byte);

// Byte length of the character that starts at key[i] (1 or 2). A lead byte
// pairs only with a real trail byte, so that an LF, a zero byte or any
// control byte after a stray lead byte is never swallowed.
std::size_t CharLength(std::string_view key, std::size_t i);

// 1 when the bytes, walked character by character from their start, end in
// a lead byte with no trail after it, else 0: a text cut there would split
// the character. The high-bit count of the reading rules misses such a byte
// when the trail is an ASCII letter (the additional Hangul syllables).
std::size_t DanglingLeadByte(std::string_view bytes);

// The headword order: code page 949 characters walked one by one, single-byte
// A-Z folded to a-z, double-byte characters compared by value without folding,
// a zero byte ending a key. Negative, zero or positive as a < b, a == b, a > b.
int CompareHeadwordKeys(std::string_view a, std::string_view b);

// Whether key begins with the characters of prefix, compared as
// CompareHeadwordKeys compares them. The keys that do follow one another in
// the headword order, from where prefix itself would stand.
bool HeadwordKeyStartsWith(std::string_view key, std::string_view prefix);

// The first bytes of the same character walk, packed into one integer for
// sorting without touching the keys: a character below 0x80 is one byte, a
// single byte from 0x80 is 0x80 and the byte, a double-byte character is its
// lead and trail, and the end is zero bytes. Where the prefixes of two keys
// differ, their integer order is the order of CompareHeadwordKeys. Equal
// prefixes whose lowest byte is zero belong to keys that compare equal;
// otherwise the full comparison decides.
std::uint64_t HeadwordOrderPrefix(std::string_view key);

// The line without its trailing whitespace bytes, walked character by
// character so that no byte of a double-byte character is taken for space.
std::string_view TrimHeadwordKey(std::string_view line);

void WriteIndexRecord(std::uint8_t out[4], std::uint32_t offset);
std::uint32_t ReadIndexRecord(const std::uint8_t in[4]);
