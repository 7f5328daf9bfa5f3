#include "viewer/settings/inifile.h"

#include <cerrno>
#include <new>
#include <sys/stat.h>

#include "platform/archive.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/wstr.h"

namespace {

constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;

bool IsHeader(std::u16string_view line)
{
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

// Folds as _wcsicmp does (ASCII letters only), so that names equal to it
// hash alike.
char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// FNV-1a over the folded code units (a value above any code unit marks the
// end of the section), mixed at the end so that the low bits, which pick
// the slot, depend on every unit.
std::uint32_t KeyHash(std::u16string_view section, std::u16string_view key)
{
    std::uint64_t hash = 14695981039346656037ull;
    const auto add = [&hash](std::uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    for (const char16_t c : section)
        add(Fold(c));
    add(0x10000);
    for (const char16_t c : key)
        add(Fold(c));
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
}

// White space at both ends off, as platform::Trim, without a copy.
std::u16string_view TrimView(std::u16string_view text)
{
    while (!text.empty() && platform::IsWideSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && platform::IsWideSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether a path names nothing at all, so that a failed open lost nothing.
bool NamesNoFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0)
        return false;
    return errno == ENOENT || errno == ENOTDIR;
}

} // namespace

std::int32_t CIniFile::Load()
{
    m_loadInfo = {};
    if (m_strPath.empty()) {
        m_loadInfo.strError = "no settings file named";
        return INI_ERR_NO_PATH;
    }
    std::string path;
    if (!platform::WideToUtf8(m_strPath, path)) {
        m_loadInfo.strError = "the path is no valid file name";
        return INI_ERR_OPEN;
    }
    // Only a regular file: a FIFO or a device must not hold the viewer up.
    platform::File file;
    if (!file.OpenRegular(path)) {
        m_loadInfo.strError = file.GetErrorText();
        m_loadInfo.bMissing = NamesNoFile(path);
        return INI_ERR_OPEN;
    }
    try {
        platform::LineReader reader(file);
        std::u16string section, line;
        bool first = true;
        while (reader.ReadLine(line)) {
            std::u16string_view view(line);
            if (first && !view.empty() && view.front() == BYTE_ORDER_MARK)
                view.remove_prefix(1);
            first = false;
            const std::u16string_view text = TrimView(view);
            if (text.empty())
                continue;
            ++m_loadInfo.nContentLines;
            if (IsHeader(text)) {
                section.assign(text.substr(1, text.size() - 2));
                continue;
            }
            // Lines before the first header, or after an empty one, belong nowhere.
            if (section.empty())
                continue;
            const auto equals = text.find(u'=');
            if (equals == std::u16string_view::npos)
                Append({section, std::u16string(text), {}});
            else
                Append({section, std::u16string(text.substr(0, equals)), std::u16string(text.substr(equals + 1))});
            ++m_loadInfo.nEntries;
        }
        if (reader.HasFailed()) {
            m_loadInfo.strError = file.GetErrorText();
            return INI_ERR_OPEN;
        }
    } catch (const std::bad_alloc&) {
        m_loadInfo.strError = "out of memory";
        return INI_ERR_NO_MEMORY;
    }
    return 0;
}

std::int32_t CIniFile::Save()
{
    m_strSaveError.clear();
    if (m_entries.empty())
        return 0;
    if (m_strPath.empty()) {
        m_strSaveError = "no settings file named";
        return INI_ERR_NO_PATH;
    }
    try {
        std::string path;
        if (!platform::WideToUtf8(m_strPath, path)) {
            m_strSaveError = "the path is no valid file name";
            return INI_ERR_OPEN;
        }
        // The new content replaces the file only once it is whole on disk;
        // any failure before leaves the previous file as it was.
        platform::File file;
        if (!file.CreateReplacing(path)) {
            m_strSaveError = file.GetErrorText();
            return INI_ERR_OPEN;
        }
        const std::int32_t result = WriteTo(file);
        if (result == 0 && file.Commit(true))
            return 0;
        m_strSaveError = file.GetErrorText();
        return result != 0 ? result : INI_ERR_OPEN;
    } catch (const std::bad_alloc&) {
        m_strSaveError = "out of memory";
        return INI_ERR_NO_MEMORY;
    }
}

// One header per distinct section name (compared with letter case), in the
// order the names first occur, each followed by all of its entries. The
// entries are put in that order first, in one pass over the list.
std::int32_t CIniFile::WriteTo(platform::File& file) const
{
    const std::size_t count = m_entries.size();
    std::unordered_map<std::u16string_view, std::size_t> groupOf;
    std::vector<std::size_t> group(count);
    std::vector<std::size_t> groupStart(1, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [at, added] = groupOf.try_emplace(m_entries[i].strSection, groupStart.size() - 1);
        if (added)
            groupStart.push_back(0);
        group[i] = at->second;
        ++groupStart[group[i] + 1];
    }
    for (std::size_t g = 1; g < groupStart.size(); ++g)
        groupStart[g] += groupStart[g - 1];
    std::vector<std::size_t> order(count);
    {
        std::vector<std::size_t> next(groupStart.begin(), groupStart.end() - 1);
        for (std::size_t i = 0; i < count; ++i)
            order[next[group[i]]++] = i;
    }

    platform::LineWriter writer(file);
    bool ok = true;
    for (std::size_t g = 0; g + 1 < groupStart.size() && ok; ++g) {
        const std::u16string& section = m_entries[order[groupStart[g]]].strSection;
        ok = writer.Write(u"[") && writer.Write(section) && writer.Write(u"]\n");
        for (std::size_t at = groupStart[g]; at < groupStart[g + 1] && ok; ++at) {
            const IniEntry& entry = m_entries[order[at]];
            ok = writer.Write(entry.strKey) && writer.Write(u"=") && writer.Write(entry.strValue) &&
                 writer.Write(u"\n");
        }
    }
    ok = writer.Close() && ok;
    return ok ? 0 : INI_ERR_OPEN;
}

std::size_t CIniFile::Find(std::u16string_view strSection, std::u16string_view strKey) const
{
    return FindHashed(KeyHash(strSection, strKey), strSection, strKey);
}

std::size_t CIniFile::FindHashed(std::uint32_t hash, std::u16string_view strSection,
                                 std::u16string_view strKey) const
{
    if (m_index.empty())
        return NOT_FOUND;
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const std::uint64_t slot = m_index[at];
        if (slot == 0)
            return NOT_FOUND;
        if (static_cast<std::uint32_t>(slot >> 32) != hash)
            continue;
        const std::size_t i = static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1;
        const IniEntry& entry = m_entries[i];
        if (platform::_wcsicmp(entry.strSection, strSection) == 0 && platform::_wcsicmp(entry.strKey, strKey) == 0)
            return i;
    }
}

namespace {

void PutSlot(std::vector<std::uint64_t>& index, std::uint64_t slot)
{
    const std::size_t mask = index.size() - 1;
    std::size_t at = static_cast<std::uint32_t>(slot >> 32) & mask;
    while (index[at] != 0)
        at = (at + 1) & mask;
    index[at] = slot;
}

} // namespace

void CIniFile::GrowIndex()
{
    std::vector<std::uint64_t> grown(m_index.empty() ? 64 : m_index.size() * 2, 0);
    for (const std::uint64_t slot : m_index) {
        if (slot != 0)
            PutSlot(grown, slot);
    }
    m_index.swap(grown);
}

void CIniFile::Append(IniEntry entry)
{
    // At most half full, so that probes stay short.
    if ((m_nIndexed + 1) * 2 > m_index.size())
        GrowIndex();
    const std::uint32_t hash = KeyHash(entry.strSection, entry.strKey);
    const std::size_t mask = m_index.size() - 1;
    std::size_t at = hash & mask;
    for (; m_index[at] != 0; at = (at + 1) & mask) {
        const std::uint64_t slot = m_index[at];
        if (static_cast<std::uint32_t>(slot >> 32) != hash)
            continue;
        const IniEntry& known = m_entries[static_cast<std::size_t>(slot & 0xFFFFFFFFu) - 1];
        // Only the first entry of a pair is indexed: lookups take the first.
        if (platform::_wcsicmp(known.strSection, entry.strSection) == 0 &&
            platform::_wcsicmp(known.strKey, entry.strKey) == 0) {
            m_entries.push_back(std::move(entry));
            return;
        }
    }
    // A slot holds the entry's number in 32 bits.
    if (m_entries.size() >= 0xFFFFFFFFu - 1)
        throw std::bad_alloc();
    m_entries.push_back(std::move(entry));
    m_index[at] = static_cast<std::uint64_t>(hash) << 32 | m_entries.size();
    ++m_nIndexed;
}

std::u16string CIniFile::GetValue(std::u16string_view strSection, std::u16string_view strKey,
                                  std::u16string_view strDefault) const
{
    const std::size_t at = Find(strSection, strKey);
    return std::u16string(at == NOT_FOUND ? strDefault : std::u16string_view(m_entries[at].strValue));
}

bool CIniFile::SetValue(std::u16string_view strSection, std::u16string_view strKey,
                        std::u16string_view strValue)
{
    try {
        const std::size_t at = Find(strSection, strKey);
        if (at != NOT_FOUND) {
            m_entries[at].strValue.assign(strValue);
            return true;
        }
        Append({std::u16string(strSection), std::u16string(strKey), std::u16string(strValue)});
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
