// JSON strings for the look-up's output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/codepage.h"

// Controls and quotes escaped; UTF-8 passed through, and bytes that are no
// UTF-8 (a word typed in another encoding) left out, so that the output
// stays valid JSON. DEL and the C1 controls (U+0080..U+009F) are escaped
// too, as JSON allows, so that the output is safe on a terminal as well.
inline void AppendJsonString(std::string& out, std::string_view utf8)
{
    std::u16string wide;
    std::string valid;
    if (!platform::Utf8ToWide(utf8, wide)) {
        valid = platform::ToUtf8(platform::FromUtf8(utf8));
        utf8 = valid;
    }
    out += '"';
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        const char ch = utf8[at];
        const auto c = static_cast<unsigned char>(ch);
        if (c == 0x7F || (c == 0xC2 && at + 1 < utf8.size() && static_cast<unsigned char>(utf8[at + 1]) < 0xA0)) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c == 0x7F ? 0x7F : static_cast<unsigned char>(utf8[++at]));
            out += hex;
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\u%04x", c);
                out += hex;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

inline std::string JsonString(std::string_view utf8)
{
    std::string out;
    AppendJsonString(out, utf8);
    return out;
}
