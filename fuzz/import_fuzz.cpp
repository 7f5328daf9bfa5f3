// Arbitrary bytes as a dictionary to import. The first byte picks the
// format (a tab-separated list, an .ifo dictionary, an .index one); the rest
// is cut at "@@@@" into its files (.ifo, .idx, .dict or, starting as gzip
// does, .dict.dz; .index, .dict). On every input: the import ends, done or
// failed with a message saying why; a done one leaves a text whose entries
// are those of the dictionary, a failed one nothing at all, and no scratch
// file is left either way.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/dictformat.h"
#include "converter/import/import.h"
#include "fuzz/fuzzcheck.h"

namespace {

namespace fs = std::filesystem;

class RecordingObserver : public ConversionObserver {
public:
    void Message(const std::string& text) override { messages.push_back(text); }
    void LongHeadwordLine(std::uint64_t) override {}
    std::vector<std::string> messages;
};

std::vector<std::string> Parts(std::string_view bytes)
{
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t cut = bytes.find("@@@@");
        parts.emplace_back(bytes.substr(0, cut));
        if (cut == std::string_view::npos)
            return parts;
        bytes.remove_prefix(cut + 4);
    }
}

// Headword lines of a text by its grammar: the first non-blank line after
// blank ones, never a last line without LF.
std::size_t HeadwordLines(const std::string& text)
{
    std::size_t count = 0;
    bool expected = true;
    for (std::size_t start = 0, lf; (lf = text.find('\n', start)) != std::string::npos; start = lf + 1) {
        const bool blank = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(start),
                                       text.begin() + static_cast<std::ptrdiff_t>(lf),
                                       [](char c) { return IsTextSpace(static_cast<std::uint8_t>(c)); });
        if (blank)
            expected = true;
        else if (expected) {
            ++count;
            expected = false;
        }
    }
    return count;
}

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string dir = fuzz::ScratchDir() + "/import";
    const std::string scratch = fuzz::ScratchDir() + "/tmp";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::create_directories(scratch);
    ::setenv("TMPDIR", scratch.c_str(), 1);

    const std::vector<std::string> parts = Parts(std::string_view(reinterpret_cast<const char*>(bytes) + 1, size - 1));
    auto write = [&](const std::string& name, std::size_t part) {
        const std::string path = dir + "/" + name;
        fuzz::WriteScratch("import/" + name, part < parts.size() ? parts[part] : std::string());
        return path;
    };
    auto dictName = [&](std::size_t part) {
        return part < parts.size() && parts[part].starts_with("\x1F\x8B") ? "a.dict.dz" : "a.dict";
    };
    std::string source;
    switch (bytes[0] % 3) {
    case 0: source = write("a.tsv", 0); break;
    case 1:
        source = write("a.ifo", 0);
        write("a.idx", 1);
        write(dictName(2), 2);
        break;
    default:
        source = write("a.index", 0);
        write(dictName(1), 1);
        break;
    }
    const std::vector<std::string> inputs = Names(dir);

    ImportPaths paths{source, dir + "/a.sdd", dir + "/a.sdx", dir + "/a.txt"};
    ImportOptions options;
    options.unencodable = bytes[0] & 0x80 ? UnencodablePolicy::Fail : UnencodablePolicy::Replace;
    options.strict = bytes[0] & 0x40;
    RecordingObserver observer;
    const ConvertOutcome outcome = ImportToDictionary(paths, observer, options);

    std::vector<std::string> names = inputs;
    if (outcome == ConvertOutcome::Done) {
        // Warnings, then the count of entries and of records left out.
        FUZZ_CHECK(!observer.messages.empty(), "done without the count of entries");
        for (std::size_t i = 0; i + 1 < observer.messages.size(); ++i)
            FUZZ_CHECK(observer.messages[i].starts_with("경고:"), "done, yet a message other than a warning: %s",
                       observer.messages[i].c_str());
        const std::string text = fuzz::ReadWhole(paths.text);
        unsigned long long entries = 0, skipped = 0;
        FUZZ_CHECK(std::sscanf(observer.messages.back().c_str(), "항목 %llu개, 건너뜀 %llu개", &entries, &skipped) == 2,
                   "done, yet no count of entries last: %s", observer.messages.back().c_str());
        FUZZ_CHECK(entries == HeadwordLines(text), "%llu entries counted for %zu headword lines", entries,
                   HeadwordLines(text));
        FUZZ_CHECK(!options.strict || skipped == 0, "a strict import skipped %llu records", skipped);
        FUZZ_CHECK(text.empty() || text.ends_with("\n\n"), "the text does not end its last entry: %s",
                   fuzz::Shown(text.substr(text.size() > 40 ? text.size() - 40 : 0)).c_str());
        const std::size_t records = fuzz::ReadWhole(paths.index).size() / INDEX_RECORD_SIZE;
        FUZZ_CHECK(records == HeadwordLines(text), "%zu records for %zu headword lines", records, HeadwordLines(text));
        FUZZ_CHECK(fuzz::ReadWhole(paths.data).size() == text.size(), "the data file is not as long as the text");
        names.insert(names.end(), {"a.sdd", "a.sdx", "a.txt"});
        std::sort(names.begin(), names.end());
    } else {
        FUZZ_CHECK(!observer.messages.empty() && !observer.messages.back().starts_with("경고:"),
                   "failed without saying why");
        // The readers refuse zero bytes at their place in the source; none
        // reaches the conversion, which could name only a line of the text.
        const std::string zero = ZeroByteMessage({}, 0);
        FUZZ_CHECK(!observer.messages.back().starts_with(zero.substr(0, zero.find(" - "))),
                   "a zero byte reached the conversion: %s", observer.messages.back().c_str());
    }
    FUZZ_CHECK(Names(dir) == names, "files left in the folder after %s",
               outcome == ConvertOutcome::Done ? "an import" : "a failed import");
    FUZZ_CHECK(Names(scratch).empty(), "a scratch file is left: %s", Names(scratch).front().c_str());
    return 0;
}
