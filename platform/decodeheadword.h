// A headword read from a dictionary as text for a list: the bytes that are
// shown (headword.h) decoded from code page 949.
#pragma once

#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "common/headword.h"

// False when the bytes are not valid code page 949 text.
inline bool DecodeHeadword(std::string_view bytes, std::u16string& wide)
{
    return platform::AnsiToWide(HeadwordDisplayBytes(bytes), wide);
}
