// In-process figures of the terminal look-up, side by side in one run: a
// word in one data file, the same word in every registered dictionary, and
// a prefix listing of 50 headwords (WORD*) in both. Each look-up is a whole
// RunLookup, from its arguments to the last line written (to /dev/null);
// the modes take turns word by word. Prints medians and 90th percentiles.
//
//   lookup_inprocess_bench WORDS.txt DATA.sdd RUNS
//
// SENDALO_INI names the settings file of the registered dictionaries. A
// prefix is the word's first character (a Hangul syllable), or its first two
// letters.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "viewer/lookup/lookup.h"

namespace {

using Clock = std::chrono::steady_clock;

using Arguments = std::vector<std::string> (*)(const std::string& word, const std::string& prefix,
                                               const std::string& data);

struct Mode {
    Mode(const char* n, Arguments a) : name(n), args(a) {}
    const char* name;
    Arguments args;
    std::vector<double> ms;
    int status[3] = {};
};

std::string PrefixOf(const std::string& word)
{
    const auto lead = static_cast<unsigned char>(word[0]);
    const std::size_t length = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : std::min<std::size_t>(2, word.size());
    return word.substr(0, length) + "*";
}

double Quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * v.size()))];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: lookup_inprocess_bench WORDS.txt DATA.sdd RUNS\n");
        return 2;
    }
    std::vector<std::string> words;
    std::ifstream in(argv[1]);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            words.push_back(line);
    const std::string data = argv[2];
    const int runs = std::atoi(argv[3]);
    if (words.empty() || runs <= 0) {
        std::fprintf(stderr, "no words or no runs\n");
        return 2;
    }
    std::FILE* none = std::fopen("/dev/null", "r+");
    if (!none) {
        std::perror("/dev/null");
        return 2;
    }
    Mode modes[] = {
        {"word, one file", [](const std::string& w, const std::string&, const std::string& d) {
             return std::vector<std::string>{"sendalo-lookup", w, d};
         }},
        {"word, registered", [](const std::string& w, const std::string&, const std::string&) {
             return std::vector<std::string>{"sendalo-lookup", w};
         }},
        {"prefix 50, one file", [](const std::string&, const std::string& p, const std::string& d) {
             return std::vector<std::string>{"sendalo-lookup", "--list", "50", p, d};
         }},
        {"prefix 50, registered", [](const std::string&, const std::string& p, const std::string&) {
             return std::vector<std::string>{"sendalo-lookup", "--list", "50", p};
         }},
    };
    constexpr int MODES = sizeof modes / sizeof modes[0];
    for (int i = 0; i < runs; ++i) {
        const std::string& word = words[static_cast<std::size_t>(i) % words.size()];
        const std::string prefix = PrefixOf(word);
        for (int k = 0; k < MODES; ++k) {
            Mode& mode = modes[(k + i) % MODES]; // each goes first in turn
            std::vector<std::string> args = mode.args(word, prefix, data);
            std::vector<char*> argv2;
            for (std::string& a : args)
                argv2.push_back(a.data());
            argv2.push_back(nullptr);
            const auto t0 = Clock::now();
            const int status = RunLookup(static_cast<int>(args.size()), argv2.data(), none, none, none);
            const auto t1 = Clock::now();
            mode.ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            ++mode.status[status >= 0 && status <= 2 ? status : 2];
        }
    }
    for (const Mode& mode : modes)
        std::printf("%-22s median %.4f ms, p90 %.4f ms, exit 0/1/2: %d/%d/%d\n", mode.name, Quantile(mode.ms, 0.5),
                    Quantile(mode.ms, 0.9), mode.status[0], mode.status[1], mode.status[2]);
    return 0;
}
