// The viewer's settings store: an ordered list of (section, key, value)
// triples read from and written back to a small UTF-16 text file.
//
// File format: UTF-16 little-endian, no byte-order mark, every line ended by
// LF; "[section]" lines open a section, "key=value" lines follow. The list
// only grows, lookups take the first match ignoring letter case, and a save
// writes every entry, grouped under the first header of its section.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class File;
}

inline constexpr std::int32_t INI_ERR_NO_PATH = -1000;
inline constexpr std::int32_t INI_ERR_OPEN = -1001;
inline constexpr std::int32_t INI_ERR_NO_MEMORY = -1002;

struct IniEntry {
    std::u16string strSection; // as written in the file or passed to SetValue
    std::u16string strKey;
    std::u16string strValue;

    bool operator==(const IniEntry&) const = default;
};

// What the last Load found, for a caller that must not save over a file it
// could not read.
struct IniLoadInfo {
    bool bMissing = false;         // no file at the path (nothing to lose)
    std::string strError;          // why it could not be opened or read; empty when read
    std::size_t nContentLines = 0; // lines that were not blank
    std::size_t nEntries = 0;      // entries the load added
};

class CIniFile {
public:
    CIniFile() = default;
    virtual ~CIniFile() = default;

    // The settings file; converted to UTF-8 for the file system.
    void SetPath(std::u16string_view strPath) { m_strPath = strPath; }
    const std::u16string& GetPath() const { return m_strPath; }

    // Appends the file's entries to the list (it is not emptied first).
    // 0, INI_ERR_NO_PATH, INI_ERR_OPEN (cannot open, not a regular file, or
    // a read error part way: the entries read so far stay) or
    // INI_ERR_NO_MEMORY (likewise). GetLoadInfo tells more.
    std::int32_t Load();
    const IniLoadInfo& GetLoadInfo() const { return m_loadInfo; }

    // Rewrites the file with every entry. An empty list writes nothing and
    // returns 0. The new text goes to a temporary file beside the old one,
    // which replaces it only once complete and on disk, so a failure leaves
    // the old file as it was: INI_ERR_OPEN when the file cannot be created,
    // written or put in place, INI_ERR_NO_MEMORY when memory runs out.
    std::int32_t Save();
    // The system's reason for the last failed Save, or empty.
    const std::string& GetSaveError() const { return m_strSaveError; }

    std::u16string GetValue(std::u16string_view strSection, std::u16string_view strKey,
                            std::u16string_view strDefault) const;
    // Replaces the first matching entry's value, or appends a new entry.
    // False only when memory ran out; the list is then unchanged.
    bool SetValue(std::u16string_view strSection, std::u16string_view strKey,
                  std::u16string_view strValue);

    const std::vector<IniEntry>& GetEntries() const { return m_entries; }

private:
    static constexpr std::size_t NOT_FOUND = static_cast<std::size_t>(-1);
    // The first entry whose section and key match, ignoring letter case.
    std::size_t Find(std::u16string_view strSection, std::u16string_view strKey) const;
    std::size_t FindHashed(std::uint32_t hash, std::u16string_view strSection, std::u16string_view strKey) const;
    // Adds an entry and keeps the index in step; on lack of memory both
    // stay as they were (and bad_alloc is thrown).
    void Append(IniEntry entry);
    void GrowIndex();
    std::int32_t WriteTo(platform::File& file) const;

    std::u16string m_strPath;
    std::vector<IniEntry> m_entries;
    // The index of the first entry of every distinct (section, key), folded
    // as lookups compare, so that a large file is searched in constant time
    // rather than entry by entry: open addressing, each slot the pair's
    // hash in its upper half and the entry's number + 1 below (0: empty).
    std::vector<std::uint64_t> m_index;
    std::size_t m_nIndexed = 0;
    IniLoadInfo m_loadInfo;
    std::string m_strSaveError;
};
