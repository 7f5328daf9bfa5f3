// The check that a dictionary's index fits its data file, which the viewer
// makes once when a dictionary opens: CheckIndexFit over the whole index
// against a plain read of the same file in the same blocks (the floor any
// check of every record has), median of the runs, with the index in the page
// cache and, after it was dropped from the cache (POSIX_FADV_DONTNEED on the
// index file alone), as read from the disk.
//
//   index_fit_bench DATA.sdd [RUNS]
//
// The index is the file of the same title with ".sdx" beside the data file.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/file.h"
#include "platform/path.h"
#include "common/reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void DropFromCache(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

// Every block of the file read and nothing else done with it.
std::uint64_t PlainRead(const std::string& path)
{
    platform::File file;
    if (!file.OpenRegular(path))
        return 0;
    const auto block = std::make_unique<char[]>(INDEX_CHECK_BLOCK);
    std::uint64_t total = 0;
    for (std::uint32_t got; (got = file.Read(block.get(), INDEX_CHECK_BLOCK)) > 0;)
        total += got;
    return total;
}

IndexFit Check(const std::string& indexPath, const std::string& dataPath)
{
    // As the viewer does it: both files open, the data file's length known.
    platform::File data, index;
    if (!data.OpenRegular(dataPath) || !index.OpenRegular(indexPath))
        return {};
    return CheckIndexFit(index, data.GetLength());
}

template <typename Body>
double Milliseconds(Body body)
{
    const auto start = Clock::now();
    body();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: index_fit_bench DATA.sdd [RUNS]\n");
        return 2;
    }
    const std::string dataPath = argv[1];
    const std::string indexPath = platform::IndexPathBeside(dataPath);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;

    const IndexFit fit = Check(indexPath, dataPath);
    if (fit.indexLength == 0) {
        std::fprintf(stderr, "index_fit_bench: cannot read %s and %s\n", dataPath.c_str(), indexPath.c_str());
        return 1;
    }
    std::printf("index %s: %llu records, %s (%llu past the end)\n", indexPath.c_str(),
                (unsigned long long)(fit.indexLength / INDEX_RECORD_SIZE), fit.Fits() ? "fits" : "does not fit",
                (unsigned long long)fit.pastEnd);

    for (const bool cold : {false, true}) {
        std::vector<double> check, plain;
        // Interleaved, so that the machine's load falls on both alike.
        for (int i = 0; i < runs; ++i) {
            if (cold)
                DropFromCache(indexPath);
            check.push_back(Milliseconds([&] { Check(indexPath, dataPath); }));
            if (cold)
                DropFromCache(indexPath);
            plain.push_back(Milliseconds([&] { PlainRead(indexPath); }));
        }
        const double c = Median(check), p = Median(plain);
        std::printf("%s: check %.2f ms, plain read %.2f ms, ratio %.2f (median of %d)\n",
                    cold ? "dropped from the cache" : "in the page cache", c, p, c / p, runs);
    }
    return 0;
}
