// A headword read from a dictionary as text for a list: the bytes that are
// shown (headword.h) decoded from code page 949, a byte that is no character
// shown as U+FFFD, so that one damaged line never hides a dictionary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "common/headword.h"

inline std::u16string DecodeHeadword(std::string_view bytes)
{
    return platform::AnsiToWideLenient(HeadwordDisplayBytes(bytes));
}

// The headwords of a window at once, in one conversion: the lines joined by
// LF, which no headword line holds and the decoding keeps as it is (a
// replaced byte never takes the LF after it), so that each comes out as
// DecodeHeadword gives it.
inline std::vector<std::u16string> DecodeHeadwords(const std::vector<std::string>& lines)
{
    std::vector<std::u16string> wide;
    wide.reserve(lines.size());
    std::string joined;
    for (const std::string& line : lines) {
        const std::string_view shown = HeadwordDisplayBytes(line);
        if (shown.find('\n') != std::string_view::npos) {
            // Not a line as the reading rules give it: one by one.
            wide.clear();
            for (const std::string& each : lines)
                wide.push_back(DecodeHeadword(each));
            return wide;
        }
        joined.append(shown);
        joined += '\n';
    }
    const std::u16string all = platform::AnsiToWideLenient(joined);
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = all.find(u'\n', start);
        wide.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return wide;
}
