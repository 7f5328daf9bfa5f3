// UTF-8 into code page 949 for the imports, characters the code page cannot
// hold written as '?'.
#pragma once

#include <string>
#include <string_view>

enum class Transcoded {
    Done,     // every character held
    Replaced, // some written as '?'
    Invalid,  // not UTF-8: out is empty
};

Transcoded Utf8ToCodePage949(std::string_view utf8, std::string& out);
