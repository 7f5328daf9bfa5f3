// The reading of the text and its scan: by this thread alone, or on several.
//
// On several threads: The text is read in groups of the data
// writer's slots and cut into pieces; worker threads look through the whole
// lines of each piece for headword lines while this thread reads on, and the
// TextScan takes what they found in text order, together with the bytes of
// the lines that cross a piece's edge. So the entries, the long headword
// lines, the stop for lack of room and every offset come out as the scan of
// one thread gives them, in the same order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/datawriter.h"
#include "converter/textscan.h"

// The text read in one go, and by default one piece.
inline constexpr std::size_t SCAN_GROUP_BYTES = 512 * 1024;
static_assert(SCAN_GROUP_BYTES % DataWriter::SLOT_BYTES == 0);

// The slots of the writer's ring that ScanInPieces needs with these threads.
std::size_t PieceScanSlots(unsigned threads);

// Reads the text into the writer's slots to its end, a failure or the stop
// of the scan, block by block, each looked through before the next is read.
// Commits what the scan is done with as it goes; a text longer than
// maxTextSize is refused before its bytes past the limit are looked at.
ScanEnd ScanInBlocks(TextInput& text, TextScan& scan, DataWriter& writer, std::uint64_t maxTextSize);

// The same with the work spread over threads (this one among them): the
// text is read on a thread of its own, in groups; pieces of pieceBytes, 0 for
// one a group. The writer's ring must have PieceScanSlots(threads) slots.
ScanEnd ScanInPieces(TextInput& text, TextScan& scan, DataWriter& writer, std::uint64_t maxTextSize, unsigned threads,
                     std::size_t pieceBytes);
