// The release of all four programs, set once by project(... VERSION) in the
// top CMakeLists.txt, and what --version prints.
#pragma once

#include <string>

#ifndef SENDA_VERSION
#error "SENDA_VERSION is defined by the build (the top CMakeLists.txt)"
#endif

// "PROGRAM VERSION", then the copyright and license lines.
inline std::string VersionText(const char* program)
{
    return std::string(program) + " " SENDA_VERSION "\n"
           "Copyright (c) 2026 the senda developers\n"
           "MIT License: https://opensource.org/licenses/MIT\n";
}
