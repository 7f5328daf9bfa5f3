// In-process figures of the code page 949 decoding the viewer makes: the
// first decoding of a run (it opens the converter or learns the table), a
// window of 20 headwords joined by LF as the word search decodes it, and one
// 4 KB entry.
//
//   decode_bench DATA.sdd [ROUNDS]
//
// The index is the file of the same title with ".sdx" beside the data file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/headword.h"
#include "common/reader.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/path.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds per decoding of text, in batches of 10 to stay above the
// clock's own cost; the total of units decoded goes to sink.
std::vector<double> Time(const std::string& text, int rounds, std::size_t& sink)
{
    std::vector<double> us;
    std::u16string wide;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        for (int k = 0; k < 10; ++k) {
            if (!platform::AnsiToWide(text, wide))
                std::abort(); // the bench's texts are valid
            sink += wide.size();
        }
        const auto t1 = Clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / 10);
    }
    return us;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_bench DATA.sdd [ROUNDS]\n");
        return 2;
    }
    const auto first0 = Clock::now();
    std::u16string firstWide;
    const bool firstOk = platform::AnsiToWide("\xB0\xA1", firstWide);
    const auto first1 = Clock::now();
    if (!firstOk)
        return 1;

    const std::string dataPath = argv[1];
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 2000;
    const std::string indexPath = platform::IndexPathBeside(dataPath);
    platform::File data, index;
    if (!data.Open(dataPath) || !index.Open(indexPath)) {
        std::fprintf(stderr, "cannot open %s or %s\n", dataPath.c_str(), indexPath.c_str());
        return 2;
    }
    const std::int64_t n = ReadEntryCount(index);
    if (n < 20) {
        std::fprintf(stderr, "%s holds fewer than 20 entries\n", indexPath.c_str());
        return 2;
    }

    // Windows of 20 neighbouring headwords from places spread over the index.
    std::vector<std::string> windows;
    for (int w = 0; w < 16; ++w) {
        std::string joined;
        const std::int64_t start = (n - 20) * w / 15;
        for (std::int64_t k = start; k < start + 20; ++k) {
            std::uint32_t offset = 0;
            if (!ReadEntryOffset(index, k, offset))
                return 2;
            joined.append(HeadwordDisplayBytes(ReadHeadwordBytes(data, offset)));
            joined += '\n';
        }
        windows.push_back(joined);
    }
    std::string entry = "\xB1\xE4\xB8\xBB\n"; // 긴말
    while (entry.size() < 4096)
        entry += "\xB0\xA1\xB3\xAA\xB4\xD9 abc \xB6\xF3\xB8\xB6 def.\n"; // 가나다 abc 라마 def.
    entry += "\n";

    std::size_t sink = 0, bytes = 0;
    std::vector<double> windowUs;
    for (const std::string& w : windows) {
        const std::vector<double> us = Time(w, rounds / static_cast<int>(windows.size()) + 1, sink);
        windowUs.insert(windowUs.end(), us.begin(), us.end());
        bytes += w.size();
    }
    const std::vector<double> entryUs = Time(entry, rounds, sink);

    std::printf("first decoding: %.1f us\n", std::chrono::duration<double, std::micro>(first1 - first0).count());
    std::printf("20 headwords (%.0f bytes on average): median %.3f us\n",
                static_cast<double>(bytes) / windows.size(), Median(windowUs));
    std::printf("entry of %zu bytes: median %.3f us\n", entry.size(), Median(entryUs));
    std::printf("(%zu units)\n", sink);
    return 0;
}
