// Settings files as the tests write and read them: UTF-16LE bytes.
#pragma once

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "viewer/settings/inifile.h"
#include "tests/support/tempdir.h"

inline std::string Utf16Bytes(std::u16string_view text)
{
    std::string bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    return bytes;
}

inline std::u16string Wide(const std::string& utf8)
{
    return std::u16string(utf8.begin(), utf8.end()); // test paths are ASCII
}

// A store pointed at name in dir, loaded from the given text when it is set.
inline CIniFile LoadText(const TempDir& dir, std::u16string_view text, const std::string& name = "sendalo.ini")
{
    CIniFile ini;
    ini.SetPath(Wide(dir.Write(name, Utf16Bytes(text))));
    EXPECT_EQ(ini.Load(), 0);
    return ini;
}
