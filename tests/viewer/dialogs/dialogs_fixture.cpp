#include "dialogs_fixture.h"

#include "codepage.h"

// The program defines it; the dialogs read it.
std::u16string g_strIniPath;

void WriteIni(const std::string& path, const std::vector<IniTriple>& entries)
{
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(path));
    for (const auto& [section, key, value] : entries)
        ini.SetValue(U(section), U(key), U(value));
    ini.Save();
}

CIniFile LoadIni(const std::string& path)
{
    CIniFile ini;
    ini.SetPath(platform::FromUtf8(path));
    ini.Load();
    return ini;
}

std::string Value(const CIniFile& ini, const char* section, const char* key, const char* fallback)
{
    return platform::ToUtf8(ini.GetValue(U(section), U(key), U(fallback)));
}

SettingsFolder::SettingsFolder() : m_iniPath(m_dir.File("sendalo.ini"))
{
    g_strIniPath = platform::FromUtf8(m_iniPath);
}

SettingsFolder::~SettingsFolder()
{
    g_strIniPath.clear();
}
