// JSON strings for the look-up's output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/codepage.h"

// Controls and quotes escaped; UTF-8 passed through, and bytes that are no
// UTF-8 (a word typed in another encoding) left out, so that the output
// stays valid JSON.
inline void AppendJsonString(std::string& out, std::string_view utf8)
{
    std::u16string wide;
    std::string valid;
    if (!platform::Utf8ToWide(utf8, wide)) {
        valid = platform::ToUtf8(platform::FromUtf8(utf8));
        utf8 = valid;
    }
    out += '"';
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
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
