// The bytes of a headword read from a dictionary that a list shows: shared
// by the search dialog and the terminal look-up, which decode them with the
// platform's code page (decodeheadword.h).
#pragma once

#include <string_view>

#include "common/dictformat.h"
#include "common/reader.h"
#include "common/unicodekey.h"

// The bytes that are shown: those before a zero byte (the decoding takes a
// zero-terminated string), without a double-byte character that the
// 256-byte read cut in half, so that a long headword line still decodes.
// A UTF-8 character cut there is dropped the same way.
inline std::string_view HeadwordDisplayBytes(std::string_view bytes, DictEncoding encoding = DictEncoding::Cp949)
{
    const std::size_t zero = bytes.find('\0');
    if (zero != std::string_view::npos)
        return bytes.substr(0, zero);
    if (encoding == DictEncoding::Utf8)
        return bytes.size() == HEADWORD_READ ? bytes.substr(0, bytes.size() - CutUtf8Tail(bytes)) : bytes;
    if (bytes.size() == HEADWORD_READ) {
        std::size_t last = 0;
        for (std::size_t i = 0; i < bytes.size(); i += CharLength(bytes, i))
            last = i;
        if (last + 1 == bytes.size() && IsLeadByte(static_cast<std::uint8_t>(bytes[last])))
            return bytes.substr(0, last);
    }
    return bytes;
}
