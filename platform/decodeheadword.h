// A headword read from a dictionary as text for a list: the bytes that are
// shown (headword.h) decoded by the dictionary's encoding, a byte that is no
// character shown as U+FFFD, so that one damaged line never hides a dictionary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/headword.h"
#include "platform/dicttext.h"

inline std::u16string DecodeHeadword(std::string_view bytes, DictEncoding encoding = DictEncoding::Cp949)
{
    return platform::DecodeDictText(encoding, HeadwordDisplayBytes(bytes, encoding));
}

// The headwords of a window at once, in one conversion: the lines joined by
// LF, which no headword line holds and the decodings keep as it is (a
// replaced byte never takes the LF after it), so that each comes out as
// DecodeHeadword gives it.
inline std::vector<std::u16string> DecodeHeadwords(const std::vector<std::string>& lines,
                                                   DictEncoding encoding = DictEncoding::Cp949)
{
    std::vector<std::u16string> wide;
    wide.reserve(lines.size());
    std::string joined;
    for (const std::string& line : lines) {
        const std::string_view shown = HeadwordDisplayBytes(line, encoding);
        if (shown.find('\n') != std::string_view::npos) {
            // Not a line as the reading rules give it: one by one.
            wide.clear();
            for (const std::string& each : lines)
                wide.push_back(DecodeHeadword(each, encoding));
            return wide;
        }
        joined.append(shown);
        joined += '\n';
    }
    const std::u16string all = platform::DecodeDictText(encoding, joined);
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t end = all.find(u'\n', start);
        wide.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return wide;
}
