#include "inifile.h"

#include <new>

#include "archive.h"
#include "codepage.h"
#include "file.h"
#include "wstr.h"

namespace {

constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;

bool IsHeader(std::u16string_view line)
{
    return line.size() >= 2 && line.front() == u'[' && line.back() == u']';
}

} // namespace

std::int32_t CIniFile::Load()
{
    if (m_strPath.empty())
        return INI_ERR_NO_PATH;
    std::string path;
    if (!platform::WideToUtf8(m_strPath, path))
        return INI_ERR_OPEN;
    platform::File file;
    if (!file.Open(path))
        return INI_ERR_OPEN;
    try {
        platform::LineReader reader(file);
        std::u16string section, line, text;
        bool first = true;
        while (reader.ReadLine(line)) {
            std::u16string_view view(line);
            if (first && !view.empty() && view.front() == BYTE_ORDER_MARK)
                view.remove_prefix(1);
            first = false;
            text = platform::Trim(view);
            if (text.empty())
                continue;
            if (IsHeader(text)) {
                section = text.substr(1, text.size() - 2);
                continue;
            }
            // Lines before the first header, or after an empty one, belong nowhere.
            if (section.empty())
                continue;
            const auto equals = text.find(u'=');
            if (equals == std::u16string::npos)
                m_entries.push_back({section, text, {}});
            else
                m_entries.push_back({section, text.substr(0, equals), text.substr(equals + 1)});
        }
        if (reader.HasFailed())
            return INI_ERR_OPEN;
    } catch (const std::bad_alloc&) {
        return INI_ERR_NO_MEMORY;
    }
    return 0;
}

std::int32_t CIniFile::Save()
{
    if (m_entries.empty())
        return 0;
    if (m_strPath.empty())
        return INI_ERR_NO_PATH;
    try {
        std::string path;
        if (!platform::WideToUtf8(m_strPath, path))
            return INI_ERR_OPEN;
        // The new content replaces the file only once it is whole on disk;
        // any failure before leaves the previous file as it was.
        platform::File file;
        if (!file.CreateReplacing(path))
            return INI_ERR_OPEN;
        const std::int32_t result = WriteTo(file);
        if (result != 0)
            return result;
        if (!file.Commit(true))
            return INI_ERR_OPEN;
    } catch (const std::bad_alloc&) {
        return INI_ERR_NO_MEMORY;
    }
    return 0;
}

// One header per distinct section name (compared with letter case), in the
// order the names first occur, each followed by all of its entries.
std::int32_t CIniFile::WriteTo(platform::File& file) const
{
    platform::LineWriter writer(file);
    std::vector<bool> written(m_entries.size(), false);
    bool ok = true;
    for (std::size_t first = 0; first < m_entries.size() && ok; ++first) {
        if (written[first])
            continue;
        const std::u16string& section = m_entries[first].strSection;
        ok = writer.Write(u"[") && writer.Write(section) && writer.Write(u"]\n");
        for (std::size_t i = first; i < m_entries.size() && ok; ++i) {
            const IniEntry& entry = m_entries[i];
            if (written[i] || entry.strSection != section)
                continue;
            ok = writer.Write(entry.strKey) && writer.Write(u"=") && writer.Write(entry.strValue) &&
                 writer.Write(u"\n");
            written[i] = true;
        }
    }
    ok = writer.Close() && ok;
    return ok ? 0 : INI_ERR_OPEN;
}

std::size_t CIniFile::Find(std::u16string_view strSection, std::u16string_view strKey) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (platform::_wcsicmp(m_entries[i].strSection, strSection) == 0 &&
            platform::_wcsicmp(m_entries[i].strKey, strKey) == 0)
            return i;
    }
    return NOT_FOUND;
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
        IniEntry entry{std::u16string(strSection), std::u16string(strKey), std::u16string(strValue)};
        m_entries.push_back(std::move(entry));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
