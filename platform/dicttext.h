// A dictionary's text decoded for showing or printing, by the encoding its
// data file is in: a byte that is no character becomes U+FFFD, so that one
// damaged stretch never hides an entry.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/dictformat.h"

namespace platform {

// As the lenient decodings of codepage.h: appends to wide, returns the bytes
// decoded (all, unless more is set and the bytes end in a character cut short).
std::size_t AppendDictTextToWide(DictEncoding encoding, std::string_view bytes, std::u16string& wide,
                                 bool more = false);
std::u16string DecodeDictText(DictEncoding encoding, std::string_view bytes);

// An entry's text as the entry view shows it and the look-up prints it: a
// body line that holds only the stand-in of a kept blank line comes out
// empty (its line end stays), so that a definition's paragraphs stand apart
// as in its source. cut: the text stopped at a read limit, so that the first
// bytes of a character at its end lost the rest to the limit and are left out.
std::u16string DecodeEntryText(DictEncoding encoding, std::string_view bytes, bool cut = false);

// A word typed for a search in the dictionary's encoding: UTF-8 in NFC for a
// UTF-8 dictionary; for a code page 949 one its code page bytes or, where the
// code page cannot hold all of it, those of its longest start that it can.
// whole, when given, tells whether the bytes are all of the word.
std::string WordInDictEncoding(DictEncoding encoding, std::u16string_view word, bool* whole = nullptr);

} // namespace platform
