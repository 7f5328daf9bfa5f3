// The settings loader on arbitrary bytes: a load never fails on content, and
// what a save writes loads back to the same entries, grouped by section, and
// saves to the same bytes: save(load(save(x))) == save(x). Lookups give what
// a search of the whole list in order gives, letter case of ASCII aside.
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "fuzz/fuzzcheck.h"
#include "viewer/settings/inifile.h"
#include "fuzz/save_order.h"
#include "platform/wstr.h"

namespace {

// The first entry of the list whose names match, as _wcsicmp compares them.
const IniEntry* FirstMatch(const std::vector<IniEntry>& entries, std::u16string_view section, std::u16string_view key)
{
    for (const IniEntry& e : entries) {
        if (platform::_wcsicmp(e.strSection, section) == 0 && platform::_wcsicmp(e.strKey, key) == 0)
            return &e;
    }
    return nullptr;
}

// ASCII letters in the other case; everything else as it is.
std::u16string SwapAsciiCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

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

    // The index answers as the list in order does, also for names in the
    // other letter case, and after a value is replaced or added.
    for (const IniEntry& e : loaded) {
        for (const std::u16string& section : {e.strSection, SwapAsciiCase(e.strSection)}) {
            const std::u16string key = SwapAsciiCase(e.strKey);
            const IniEntry* match = FirstMatch(first.GetEntries(), section, key);
            FUZZ_CHECK(match && first.GetValue(section, key, u"") == match->strValue,
                       "a lookup differs from the first match in the list");
        }
    }
    if (!loaded.empty()) {
        const IniEntry& last = loaded.back();
        FUZZ_CHECK(first.SetValue(SwapAsciiCase(last.strSection), last.strKey, u"replaced"), "SetValue failed");
        FUZZ_CHECK(first.GetEntries().size() == loaded.size(), "a replacement added an entry");
        FUZZ_CHECK(FirstMatch(first.GetEntries(), last.strSection, last.strKey)->strValue == u"replaced",
                   "the replacement went to another entry than the first match");
        FUZZ_CHECK(first.SetValue(last.strSection + u"\x1F", last.strKey, u"new"), "SetValue failed");
        FUZZ_CHECK(first.GetValue(last.strSection + u"\x1F", last.strKey, u"") == u"new", "an added entry is not found");
    }

    second.SetPath(Wide(twice));
    FUZZ_CHECK(second.Save() == 0, "the second save failed");
    const std::string savedTwice = fuzz::ReadWhole(twice);
    FUZZ_CHECK(savedTwice == savedOnce, "save(load(save(x))) differs from save(x): %zu and %zu bytes",
               savedTwice.size(), savedOnce.size());
    return 0;
}
