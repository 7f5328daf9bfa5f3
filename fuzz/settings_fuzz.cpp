// The settings loader on arbitrary bytes: a load never fails on content, and
// what a save writes loads back to the same entries, grouped by section, and
// saves to the same bytes: save(load(save(x))) == save(x).
#include <string>
#include <vector>

#include "codepage.h"
#include "fuzzcheck.h"
#include "inifile.h"
#include "save_order.h"

namespace {

std::u16string Wide(const std::string& path)
{
    std::u16string wide;
    FUZZ_CHECK(platform::Utf8ToWide(path, wide), "path %s", path.c_str());
    return wide;
}

std::string Describe(const std::vector<IniEntry>& entries)
{
    std::string out;
    for (const IniEntry& e : entries) {
        std::string s, k, v;
        platform::WideToUtf8(e.strSection, s);
        platform::WideToUtf8(e.strKey, k);
        platform::WideToUtf8(e.strValue, v);
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict)
        // about "literal" + temporary string.
        out.append("[").append(fuzz::Shown(s)).append("] ").append(fuzz::Shown(k));
        out.append(" = ").append(fuzz::Shown(v)).append("\n  ");
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = fuzz::ScratchDir() + "/input.ini";
    static const std::string once = fuzz::ScratchDir() + "/once.ini";
    static const std::string twice = fuzz::ScratchDir() + "/twice.ini";
    fuzz::WriteScratch("input.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    std::remove(once.c_str());
    std::remove(twice.c_str());

    CIniFile first;
    first.SetPath(Wide(input));
    FUZZ_CHECK(first.Load() == 0, "the load of %zu bytes failed", size);
    // Loading appends: a second load doubles the list.
    const std::vector<IniEntry> loaded = first.GetEntries();
    first.SetPath(Wide(once));
    FUZZ_CHECK(first.Save() == 0, "the save of %zu entries failed", loaded.size());
    bool exists = false;
    const std::string savedOnce = fuzz::ReadWhole(once, &exists);
    if (loaded.empty()) {
        FUZZ_CHECK(!exists, "an empty store wrote a file");
        return 0;
    }
    FUZZ_CHECK(exists && !savedOnce.empty(), "the save wrote no file");
    FUZZ_CHECK(savedOnce.size() % 2 == 0, "odd save of %zu bytes", savedOnce.size());

    CIniFile second;
    second.SetPath(Wide(once));
    FUZZ_CHECK(second.Load() == 0, "the saved file does not load");
    FUZZ_CHECK(second.GetEntries() == InSaveOrder(loaded), "a save loads back as other entries:\n  %s\nbecame\n  %s",
               Describe(InSaveOrder(loaded)).c_str(), Describe(second.GetEntries()).c_str());

    // Every entry is found again by its section and key (the first of equal ones).
    for (const IniEntry& e : loaded) {
        // Two defaults: a value that is found comes back the same from both.
        FUZZ_CHECK(second.GetValue(e.strSection, e.strKey, u"a") == second.GetValue(e.strSection, e.strKey, u"b"),
                   "an entry is not found after loading its save");
    }

    second.SetPath(Wide(twice));
    FUZZ_CHECK(second.Save() == 0, "the second save failed");
    const std::string savedTwice = fuzz::ReadWhole(twice);
    FUZZ_CHECK(savedTwice == savedOnce, "save(load(save(x))) differs from save(x): %zu and %zu bytes",
               savedTwice.size(), savedOnce.size());
    return 0;
}
