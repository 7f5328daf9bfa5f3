// The headword order of UTF-8 dictionaries, on ICU. A key's sort key is its
// base form, a zero byte and its folded form, compared byte by byte: letters
// without their accents decide first, accents second, case never, so that
// "salé" stands right after "sale", and text that differs only in its
// Unicode normalization is one key. Code point order otherwise: Hangul
// syllables in 가나다 order.
#pragma once

#include <string>
#include <string_view>

// Full case folding and NFC: "Straße" and "STRASSE" fold alike.
std::string Utf8FoldedForm(std::string_view key);
// The folded form without its nonspacing marks (taken apart, dropped, put
// together again): "Salé" -> "sale".
std::string Utf8BaseForm(std::string_view key);
// Base form, 0x00, folded form.
std::string Utf8SortKey(std::string_view key);
// NFC of any UTF-8, for words a user types; bytes that are no UTF-8 become
// U+FFFD, as they do in the forms above.
std::string Utf8Nfc(std::string_view text);

// A key of ASCII and precomposed Hangul syllables only: its forms are the
// key with A-Z folded to a-z, so that plain keys compare as those bytes.
bool IsPlainUtf8Key(std::string_view key);

// The part of the key its order looks at: the bytes before a zero byte.
std::string_view Utf8KeyBytes(std::string_view key);

// Bytes at the end of a piece that begin a UTF-8 character whose other
// bytes are not in it (0 to 3), so that a reader cutting a text there can
// give them back. Bytes that cannot begin a character are no such start.
std::size_t CutUtf8Tail(std::string_view bytes);
