#include "viewer/apppaths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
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

// $HOME when absolute, else the password database's; never a shared folder.
std::string HomeFolder()
{
    const std::string home = Env("HOME");
    if (!home.empty() && home[0] == '/')
        return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return {};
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

    // A portable copy (a memory card) keeps its settings beside it; an
    // installed viewer never writes into its program folder, even when it
    // could (installed by root, run as root).
    const std::u16string beside = appDir + u"/sendalo.ini";
    struct stat st {};
    if (::stat(platform::ToUtf8(beside).c_str(), &st) == 0)
        return beside;

    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = HomeFolder() + "/.config";
    const std::string dir = config + "/sendalo";
    MakeFolders(dir);
    return platform::FromUtf8(dir + "/sendalo.ini");
}
