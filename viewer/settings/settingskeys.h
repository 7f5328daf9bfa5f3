// What the viewer keeps in its settings file: the registered dictionaries and
// the display font. Every section name, key, default and rule lives here.
//
// Each accessor works on a store the caller has pointed at the settings file
// and loaded; the writers change the store only, and the caller saves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/settings/inifile.h"

// Names are matched ignoring letter case when read and written as shown.
inline constexpr std::u16string_view COMMON = u"COMMON";
inline constexpr std::u16string_view DIC_COUNT = u"DIC_COUNT";
inline constexpr std::u16string_view DIC_SECTION_FORMAT = u"DIC%d"; // dictionary n, from 0
inline constexpr std::u16string_view DIC_NAME = u"DIC_NAME";
inline constexpr std::u16string_view DIC_PATH = u"DIC_PATH";   // folder of both files
inline constexpr std::u16string_view DIC_INDEX = u"DIC_INDEX"; // file name only
inline constexpr std::u16string_view DIC_DATA = u"DIC_DATA";   // file name only
inline constexpr std::u16string_view FONT_INFO = u"FONT_INFO";
inline constexpr std::u16string_view FONT_FACE = u"FONT_FACE";
inline constexpr std::u16string_view FONT_SIZE = u"FONT_SIZE"; // points
inline constexpr std::u16string_view FONT_BOLD = u"FONT_BOLD";
inline constexpr std::u16string_view FONT_ITALIC = u"FONT_ITALIC";
// The word search's own options.
inline constexpr std::u16string_view SEARCH_INFO = u"SEARCH_INFO";
inline constexpr std::u16string_view SEARCH_IGNORE_ACCENTS = u"SEARCH_IGNORE_ACCENTS"; // 0 or 1

inline constexpr std::u16string_view DEFAULT_DIC_COUNT = u"0";
inline constexpr std::u16string_view DEFAULT_FONT_FACE = u"Tahoma";
inline constexpr std::u16string_view DEFAULT_FONT_SIZE = u"9";
inline constexpr std::u16string_view DEFAULT_FONT_BOLD = u"0";
inline constexpr std::u16string_view DEFAULT_FONT_ITALIC = u"0";
inline constexpr std::u16string_view DEFAULT_SEARCH_IGNORE_ACCENTS = u"0";

// A stored size outside MIN..MAX reads as FONT_SIZE_FALLBACK.
inline constexpr std::int32_t FONT_SIZE_MIN = 0;
inline constexpr std::int32_t FONT_SIZE_MAX = 20;
inline constexpr std::int32_t FONT_SIZE_FALLBACK = 9;

struct DicInfo {
    std::u16string strName;      // menu text and window title
    std::u16string strPath;      // folder holding both files
    std::u16string strIndexFile; // index file name, without folder
    std::u16string strDataFile;  // data file name, without folder

    // Only complete dictionaries are offered; an incomplete one keeps its
    // number and its section.
    bool IsComplete() const
    {
        return !strName.empty() && !strPath.empty() && !strIndexFile.empty() && !strDataFile.empty();
    }
    bool operator==(const DicInfo&) const = default;
};

struct FontInfo {
    std::u16string strFace = std::u16string(DEFAULT_FONT_FACE);
    std::int32_t nSize = FONT_SIZE_FALLBACK;
    bool bBold = false;
    bool bItalic = false;

    bool operator==(const FontInfo&) const = default;
};

// "DIC0", "DIC1", ... "DIC10".
std::u16string DicSectionName(std::int32_t n);

// Not validated: zero or less means no dictionary.
std::int32_t ReadDicCount(const CIniFile& ini);
DicInfo ReadDicInfo(const CIniFile& ini, std::int32_t n);
// The list becomes dictionaries 0..size-1 and the count; sections of higher
// numbers stay in the store unread. False if memory ran out.
bool WriteDicList(CIniFile& ini, const std::vector<DicInfo>& list);

// The dictionary chosen last is remembered beside the settings file, never in
// it (that file holds the registry and the font only): in the file PATH.last,
// whose one record names the dictionary by its four strings, so that a
// renumbered list still finds it and a removed one is forgotten.
inline constexpr std::u16string_view LAST_DIC = u"LAST_DIC"; // the record's section there
std::u16string LastDicPath(const std::u16string& iniPath);
DicInfo ReadLastDic(const CIniFile& last);
bool WriteLastDic(CIniFile& last, const DicInfo& info);
// The number of the complete dictionary whose four strings are info's, -1
// when none is (the list was renumbered or the dictionary removed).
std::int32_t FindDicNumber(const CIniFile& ini, const DicInfo& info);

// The numbers below count whose "DIC%d" section is in the store, ascending.
// A number without a section reads as an empty, incomplete record, so
// skipping it changes nothing but keeps a huge or damaged count from
// stalling the reader.
std::vector<std::int32_t> StoredDicNumbers(const CIniFile& ini, std::int32_t count);

struct NumberedDicInfo {
    std::int32_t nNumber = -1; // n of its "DIC%d" section
    DicInfo info;
    bool operator==(const NumberedDicInfo&) const = default;
};
// The dictionaries the dictionary menu offers, in its order: the complete
// ones among the numbers below the count.
std::vector<NumberedDicInfo> ReadMenuDictionaries(const CIniFile& ini);

// Whether a value comes back from the settings file as it went in: a line
// break (CR, LF) would end its line and begin another, a NUL ends it for
// the system, and blanks at its end are trimmed away when the file is read.
bool KeepsInSettingsFile(std::u16string_view value);

FontInfo ReadFontInfo(const CIniFile& ini);
// The size is written as given; the range rule applies on reading only.
bool WriteFontInfo(CIniFile& ini, const FontInfo& font);

// Whether the word search finds headwords whatever their accents (sale as
// salé); off unless the user turned it on.
bool ReadSearchIgnoresAccents(const CIniFile& ini);
bool WriteSearchIgnoresAccents(CIniFile& ini, bool ignore);
