#include "viewer/settings/settingspath.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/codepage.h"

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

} // namespace

SettingsLocation FindSettingsFile(const std::u16string& appDir)
{
    const std::string override = Env("SENDALO_INI");
    if (!override.empty())
        return {platform::FromUtf8(override), false};

    // A portable copy (a memory card) keeps its settings beside it; an
    // installed viewer never writes into its program folder, even when it
    // could (installed by root, run as root).
    const std::u16string beside = appDir + u"/sendalo.ini";
    struct stat st {};
    if (::stat(platform::ToUtf8(beside).c_str(), &st) == 0)
        return {beside, false};

    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = HomeFolder() + "/.config";
    return {platform::FromUtf8(config + "/sendalo/sendalo.ini"), true};
}
