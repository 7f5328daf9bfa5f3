// Code page 949 <-> UTF-16 through the system's converter, and UTF-8 for
// file names and terminals. Every conversion reports failure: an invalid or
// incomplete sequence is never silently replaced.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool AnsiToWide(std::string_view ansi, std::u16string& wide);
bool WideToAnsi(std::u16string_view wide, std::string& ansi);

// The longest prefix of wide that the code page can encode, encoded.
std::string WideToAnsiPrefix(std::u16string_view wide);

// UTF-8 conversions; invalid input fails.
bool Utf8ToWide(std::string_view utf8, std::u16string& wide);
bool WideToUtf8(std::u16string_view wide, std::string& utf8);

// Convenience forms for texts known to be valid (our own literals, paths we
// built): invalid parts are dropped.
std::u16string FromUtf8(std::string_view utf8);
std::string ToUtf8(std::u16string_view wide);

} // namespace platform
