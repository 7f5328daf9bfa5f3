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

// A dictionary's text is code page 949, or UTF-8 when its data file begins
// with the mark: a byte-order mark and an LF, scrambled as every other byte.
// As code page 949 those bytes would be a Hanja, a lead byte without its
// trail and an LF, which no code page 949 text begins with; a converter
// refuses to write a code page 949 text that does. The text follows the
// mark, so that every record of a UTF-8 dictionary is at least its length.
enum class DictEncoding { Cp949, Utf8 };
inline constexpr std::string_view UTF8_MARK{"\xEF\xBB\xBF\n", 4};

// By the first bytes of a data file, unscrambled: fewer than the mark's are
// code page 949.
DictEncoding EncodingOfDataStart(std::string_view firstBytes);
bool BeginsWithUtf8Mark(std::string_view text);
// Where the text begins in a data file: after the mark of a UTF-8 one.
std::uint32_t TextStartOf(DictEncoding encoding);
// "code page 949", "UTF-8": as messages name them.
const char* DictEncodingName(DictEncoding encoding);

// Whether accents count when a word is matched against UTF-8 headwords:
// "sale" against "salé". Case never counts, nor normalization.
enum class AccentRule { Count, Ignore };

// The order and the prefix test of either encoding: the forms above for
// code page 949, the sort key of unicodekey.h for UTF-8. Ignore compares the
// base forms of UTF-8 keys only; under it every key whose base form is the
// same compares equal, and code page 949 keys compare as they always do.
int CompareHeadwordKeys(DictEncoding encoding, std::string_view a, std::string_view b,
                        AccentRule accents = AccentRule::Count);
bool HeadwordKeyStartsWith(DictEncoding encoding, std::string_view key, std::string_view prefix,
                           AccentRule accents = AccentRule::Count);
// Trailing whitespace bytes are the same in both (UTF-8 holds no such byte
// inside a character).
std::string_view TrimHeadwordKey(DictEncoding encoding, std::string_view line);

// An empty line inside a definition would end the entry; a line that holds
// only an ideographic space stands for one, and readers show it empty.
std::string_view KeptBlankLine(DictEncoding encoding);
// line without its LF and the CRs before it.
bool IsKeptBlankLine(DictEncoding encoding, std::string_view line);

void WriteIndexRecord(std::uint8_t out[4], std::uint32_t offset);
std::uint32_t ReadIndexRecord(const std::uint8_t in[4]);
