#include "viewer/apppaths.h"

#include "platform/codepage.h"
#include "platform/path.h"
#include "viewer/settings/settingsinuse.h"
#include "viewer/settings/settingspath.h"

// Constructed in this order, destroyed in the reverse one.
std::u16string g_strAppDir;
std::u16string g_strIniPath;

std::u16string ProgramFolderOf(const std::u16string& exePath)
{
    return platform::FolderOf(exePath);
}

std::u16string SettingsPathFor(const std::u16string& appDir)
{
    const SettingsLocation where = FindSettingsFile(appDir);
    // Failures show up later as a failed save, which says why.
    if (where.bConfigFolder)
        MakeSettingsFolder(platform::ToUtf8(platform::FolderOf(where.path)));
    return where.path;
}
