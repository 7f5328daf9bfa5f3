#include "viewer/apppaths.h"

#include <sys/stat.h>

#include "platform/codepage.h"
#include "platform/path.h"
#include "viewer/settings/settingspath.h"

// Constructed in this order, destroyed in the reverse one.
std::u16string g_strAppDir;
std::u16string g_strIniPath;

namespace {

// mkdir -p; failures show up later as a failed save.
void MakeFolders(const std::string& folder)
{
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at == folder.size() || folder[at] == '/')
            ::mkdir(folder.substr(0, at).c_str(), 0700);
    }
}

} // namespace

std::u16string ProgramFolderOf(const std::u16string& exePath)
{
    return platform::FolderOf(exePath);
}

std::u16string SettingsPathFor(const std::u16string& appDir)
{
    const SettingsLocation where = FindSettingsFile(appDir);
    if (where.bConfigFolder)
        MakeFolders(platform::ToUtf8(platform::FolderOf(where.path)));
    return where.path;
}
