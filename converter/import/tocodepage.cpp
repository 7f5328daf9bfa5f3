#include "converter/import/tocodepage.h"

#include <algorithm>

#include "platform/codepage.h"

Transcoded Utf8ToCodePage949(std::string_view utf8, std::string& out)
{
    // ASCII is itself in the code page: most headwords of most lists.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.assign(utf8);
        return Transcoded::Done;
    }
    thread_local std::u16string wide;
    if (!platform::Utf8ToWide(utf8, wide)) {
        out.clear();
        return Transcoded::Invalid;
    }
    if (platform::WideToAnsi(wide, out))
        return Transcoded::Done;
    // Character by character: what goes, and '?' for what does not.
    out.clear();
    std::string piece;
    for (std::size_t i = 0; i < wide.size();) {
        const std::size_t len = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() ? 2 : 1;
        if (platform::WideToAnsi(std::u16string_view(wide).substr(i, len), piece))
            out += piece;
        else
            out += '?';
        i += len;
    }
    return Transcoded::Replaced;
}
