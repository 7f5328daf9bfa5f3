#include "inifile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

#include "archive.h"
#include "codepage.h"
#include "file.h"
#include "path.h"
#include "wstr.h"

namespace {

constexpr char16_t BYTE_ORDER_MARK = 0xFEFF;

// Where the bytes of a save go: through a link to the file it names, so that
// a settings file kept elsewhere and linked here stays linked.
std::string SaveTarget(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string target(resolved);
    std::free(resolved);
    return target;
}

// A new file beside the target, created exclusively; removed again unless
// it has been renamed into place.
class TempFile {
public:
    explicit TempFile(const std::string& target)
    {
        const std::string stem = target + "." + std::to_string(::getpid()) + "-";
        for (int n = 0; n < 100; ++n) {
            std::string name = stem + std::to_string(n) + ".tmp";
            m_fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (m_fd >= 0) {
                m_path = std::move(name);
                return;
            }
            if (errno != EEXIST)
                return;
        }
    }
    ~TempFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        if (!m_path.empty())
            ::unlink(m_path.c_str());
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }

    // The old file's permissions carry over; then the data goes to disk
    // before the name changes, so that the rename never exposes an empty file.
    bool Commit(const std::string& target)
    {
        struct stat st {};
        if (::stat(target.c_str(), &st) == 0)
            ::fchmod(m_fd, st.st_mode & 07777);
        if (::fsync(m_fd) != 0)
            return false;
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0)
            return false;
        if (::rename(m_path.c_str(), target.c_str()) != 0)
            return false;
        m_path.clear();
        // The rename itself reaches the disk with the folder.
        std::string folder = platform::FolderOf(target);
        if (folder.empty())
            folder = target.front() == '/' ? "/" : ".";
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }

private:
    int m_fd = -1;
    std::string m_path;
};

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
        const std::string target = SaveTarget(path);
        TempFile temp(target);
        if (!temp.IsOpen())
            return INI_ERR_OPEN;
        const std::int32_t result = WriteTo(temp.GetPath());
        if (result != 0)
            return result;
        if (!temp.Commit(target))
            return INI_ERR_OPEN;
    } catch (const std::bad_alloc&) {
        return INI_ERR_NO_MEMORY;
    }
    return 0;
}

// One header per distinct section name (compared with letter case), in the
// order the names first occur, each followed by all of its entries.
std::int32_t CIniFile::WriteTo(const std::string& path) const
{
    platform::File file;
    if (!file.Create(path))
        return INI_ERR_OPEN;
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
    ok = file.Close() && ok;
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
