// What the fuzz targets share: a property check that stops the run loudly
// (libFuzzer and the replay program both treat the abort as a finding), and
// a scratch folder in memory for the targets that need real files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(cond, ...)                                                              \
    do {                                                                                   \
        if (!(cond)) {                                                                     \
            std::fprintf(stderr, "%s:%d: property failed: %s\n  ", __FILE__, __LINE__, #cond); \
            std::fprintf(stderr, __VA_ARGS__);                                             \
            std::fputc('\n', stderr);                                                      \
            std::abort();                                                                  \
        }                                                                                  \
    } while (0)

namespace fuzz {

// A folder of this process, on tmpfs when there is one, so that the targets
// that write files stay fast; removed at exit.
const std::string& ScratchDir();

// Writes bytes to a file of the scratch folder (replacing it); its path.
std::string WriteScratch(const std::string& name, std::string_view bytes);

// The whole file, or an empty string with exists = false.
std::string ReadWhole(const std::string& path, bool* exists = nullptr);

// Printable form of a short byte string for failure messages.
std::string Shown(std::string_view bytes, std::size_t limit = 80);

} // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
