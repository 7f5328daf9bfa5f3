// A headword read from a dictionary as text for a list: the bytes that are
// shown (headword.h) decoded from code page 949.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "common/headword.h"

// False when the bytes are not valid code page 949 text.
inline bool DecodeHeadword(std::string_view bytes, std::u16string& wide)
{
    return platform::AnsiToWide(HeadwordDisplayBytes(bytes), wide);
}

// The headwords of a window at once, in one conversion: the lines joined by
// LF, which no headword line holds and the code page keeps as it is. False
// when any of them is not valid text; the caller then decodes one by one to
// learn which.
inline bool DecodeHeadwords(const std::vector<std::string>& lines, std::vector<std::u16string>& wide)
{
    wide.clear();
    std::string joined;
    for (const std::string& line : lines) {
        const std::string_view shown = HeadwordDisplayBytes(line);
        if (shown.find('\n') != std::string_view::npos)
            return false;
        joined.append(shown);
        joined += '\n';
    }
    std::u16string all;
    if (!platform::AnsiToWide(joined, all))
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = all.find(u'\n', start);
        if (end == std::u16string::npos) {
            wide.clear();
            return false;
        }
        wide.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return start == all.size();
}
