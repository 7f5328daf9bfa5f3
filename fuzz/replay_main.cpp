// The plain build of a fuzz target: runs LLVMFuzzerTestOneInput over every
// file given, or every file of every folder given, in name order. No clang
// or libFuzzer needed, so the test suite replays the corpora with it.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/fuzzcheck.h"

namespace fs = std::filesystem;

namespace {

// Every input must finish well within this; a hang is a finding too.
constexpr unsigned SECONDS_PER_INPUT = 20;

const char* g_current = "";

void OnAlarm(int)
{
    const char msg[] = "replay: input took too long (a hang): ";
    ssize_t ignored = ::write(2, msg, sizeof msg - 1);
    ignored = ::write(2, g_current, std::char_traits<char>::length(g_current));
    ignored = ::write(2, "\n", 1);
    (void)ignored;
    std::_Exit(3);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg = argv[i];
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else if (fs::is_regular_file(arg, ec)) {
            inputs.push_back(arg);
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        // An empty corpus would pass without testing anything.
        std::fprintf(stderr, "usage: %s FILE-OR-FOLDER... (at least one input file)\n", argv[0]);
        return 2;
    }
    std::signal(SIGALRM, OnAlarm);
    for (const fs::path& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string name = path.string();
        g_current = name.c_str();
        ::alarm(SECONDS_PER_INPUT);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ::alarm(0);
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
