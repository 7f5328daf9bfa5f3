/*
 * Turns the text entries of a settings store into typed records and back. Dictionary records and
 * the last-chosen record pass through one shared pair of section helpers, so both use the same
 * four keys. Dictionary lookups begin with the stored count, which limits the numbers taken from
 * the section names actually in the store; each number is then read as a record and tested for
 * completeness. Nothing here loads or saves, so a reader sees what the caller loaded, and a
 * writer's false leaves earlier changes in the store.
 */
#include "viewer/settings/settingskeys.h"

#include <algorithm>

#include "platform/wstr.h"

std::u16string DicSectionName(std::int32_t n)
{
    return platform::Format(DIC_SECTION_FORMAT, n);
}

namespace {

// A missing key reads as an empty string, so a partial or absent section yields a record that
// IsComplete rejects.
DicInfo ReadDicSection(const CIniFile& ini, const std::u16string& section)
{
    DicInfo info;
    info.strName = ini.GetValue(section, DIC_NAME, u"");
    info.strPath = ini.GetValue(section, DIC_PATH, u"");
    info.strIndexFile = ini.GetValue(section, DIC_INDEX, u"");
    info.strDataFile = ini.GetValue(section, DIC_DATA, u"");
    return info;
}

bool WriteDicSection(CIniFile& ini, const std::u16string& section, const DicInfo& info)
{
    bool ok = ini.SetValue(section, DIC_NAME, info.strName);
    // The call stands before "&& ok" so that the remaining keys are still written after one fails.
    ok = ini.SetValue(section, DIC_PATH, info.strPath) && ok;
    ok = ini.SetValue(section, DIC_INDEX, info.strIndexFile) && ok;
    return ini.SetValue(section, DIC_DATA, info.strDataFile) && ok;
}

} // namespace

std::int32_t ReadDicCount(const CIniFile& ini)
{
    return platform::_wtol(ini.GetValue(COMMON, DIC_COUNT, DEFAULT_DIC_COUNT));
}

// n is not checked against the count; a number without a section gives an empty record.
DicInfo ReadDicInfo(const CIniFile& ini, std::int32_t n)
{
    return ReadDicSection(ini, DicSectionName(n));
}

bool WriteDicList(CIniFile& ini, const std::vector<DicInfo>& list)
{
    bool ok = ini.SetValue(COMMON, DIC_COUNT, platform::Format(u"%d", list.size()));
    for (std::size_t i = 0; i < list.size(); ++i)
        ok = WriteDicSection(ini, DicSectionName(static_cast<std::int32_t>(i)), list[i]) && ok;
    return ok;
}

std::u16string LastDicPath(const std::u16string& iniPath)
{
    return iniPath + u".last";
}

DicInfo ReadLastDic(const CIniFile& last)
{
    return ReadDicSection(last, std::u16string(LAST_DIC));
}

bool WriteLastDic(CIniFile& last, const DicInfo& info)
{
    return WriteDicSection(last, std::u16string(LAST_DIC), info);
}

std::int32_t FindDicNumber(const CIniFile& ini, const DicInfo& info)
{
    // Without this, an empty last-chosen record could match a stored section whose values are
    // empty too.
    if (!info.IsComplete())
        return -1;
    for (const std::int32_t n : StoredDicNumbers(ini, ReadDicCount(ini)))
        if (ReadDicInfo(ini, n) == info)
            return n;
    return -1;
}

std::vector<std::int32_t> StoredDicNumbers(const CIniFile& ini, std::int32_t count)
{
    std::vector<std::int32_t> numbers;
    for (const IniEntry& entry : ini.GetEntries()) {
        const std::u16string& section = entry.strSection;
        // "DIC" plus one to ten digits, ten being the length of the largest 32-bit number,
        // 2147483647.
        if (section.size() < 4 || section.size() > 13 || platform::_wcsicmp(section.substr(0, 3), u"DIC") != 0)
            continue;
        const std::u16string digits = section.substr(3);
        if (!std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
            continue;
        // With count 10, "dic7" gives 7 and is kept, while "DIC007" also gives 7 but formats back
        // as "DIC7" and is dropped.
        const std::int32_t n = platform::_wtol(digits);
        // Only the canonical spelling is what a lookup of "DIC%d" finds.
        if (n < count && DicSectionName(n) == u"DIC" + digits)
            numbers.push_back(n);
    }
    // Each key is an entry of its own, so a full section adds its number four times; sorting puts
    // the repeats side by side for unique.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::vector<NumberedDicInfo> ReadMenuDictionaries(const CIniFile& ini)
{
    std::vector<NumberedDicInfo> list;
    for (const std::int32_t n : StoredDicNumbers(ini, ReadDicCount(ini))) {
        DicInfo info = ReadDicInfo(ini, n);
        // Numbers keep their gaps: if DIC1 of three is incomplete, the list holds 0 and 2.
        if (info.IsComplete())
            list.push_back({n, std::move(info)});
    }
    return list;
}

bool KeepsInSettingsFile(std::u16string_view value)
{
    // The explicit length 3 keeps the NUL in the set; a plain literal would end before it.
    if (value.find_first_of(std::u16string_view(u"\r\n\0", 3)) != std::u16string_view::npos)
        return false;
    return value.empty() || !platform::IsWideSpace(value.back());
}

FontInfo ReadFontInfo(const CIniFile& ini)
{
    FontInfo font;
    font.strFace = ini.GetValue(FONT_INFO, FONT_FACE, DEFAULT_FONT_FACE);
    font.nSize = platform::_wtol(ini.GetValue(FONT_INFO, FONT_SIZE, DEFAULT_FONT_SIZE));
    // Both limits are accepted: 0 and 20 stay, 21 and -1 become 9.
    if (font.nSize < FONT_SIZE_MIN || font.nSize > FONT_SIZE_MAX)
        font.nSize = FONT_SIZE_FALLBACK;
    font.bBold = platform::_wtol(ini.GetValue(FONT_INFO, FONT_BOLD, DEFAULT_FONT_BOLD)) != 0;
    font.bItalic = platform::_wtol(ini.GetValue(FONT_INFO, FONT_ITALIC, DEFAULT_FONT_ITALIC)) != 0;
    return font;
}

bool WriteFontInfo(CIniFile& ini, const FontInfo& font)
{
    bool ok = ini.SetValue(FONT_INFO, FONT_FACE, font.strFace);
    ok = ini.SetValue(FONT_INFO, FONT_SIZE, platform::Format(u"%d", font.nSize)) && ok;
    ok = ini.SetValue(FONT_INFO, FONT_BOLD, font.bBold ? u"1" : u"0") && ok;
    ok = ini.SetValue(FONT_INFO, FONT_ITALIC, font.bItalic ? u"1" : u"0") && ok;
    return ok;
}

bool ReadSearchIgnoresAccents(const CIniFile& ini)
{
    return platform::_wtol(ini.GetValue(SEARCH_INFO, SEARCH_IGNORE_ACCENTS, DEFAULT_SEARCH_IGNORE_ACCENTS)) != 0;
}

bool WriteSearchIgnoresAccents(CIniFile& ini, bool ignore)
{
    return ini.SetValue(SEARCH_INFO, SEARCH_IGNORE_ACCENTS, ignore ? u"1" : u"0");
}
