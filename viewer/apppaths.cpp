#include "viewer/apppaths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"
#include "platform/path.h"

// Constructed in this order, destroyed in the reverse one.
std::u16string g_strAppDir;
std::u16string g_strIniPath;

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsWritableFolder(const std::string& folder)
{
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(folder.c_str(), W_OK) == 0;
}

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
    const std::string override = Env("SENDALO_INI");
    if (!override.empty())
        return platform::FromUtf8(override);

    const std::u16string beside = appDir + u"/sendalo.ini";
    const std::string folder = appDir.empty() ? std::string("/") : platform::ToUtf8(appDir);
    if (IsWritableFolder(folder)) {
        const std::string file = platform::ToUtf8(beside);
        if (::access(file.c_str(), F_OK) != 0 || ::access(file.c_str(), W_OK) == 0)
            return beside;
    }

    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') {
        const std::string home = Env("HOME");
        config = (home.empty() ? std::string("/tmp") : home) + "/.config";
    }
    const std::string dir = config + "/sendalo";
    MakeFolders(dir);
    return platform::FromUtf8(dir + "/sendalo.ini");
}
