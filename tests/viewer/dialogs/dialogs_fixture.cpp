/*
 * Gives the dialog tests their settings files and the global path that the dialogs read. Writing
 * and reading back each use a CIniFile of their own, so what a test checks has come from disk, not
 * from a store still in memory. A SettingsFolder has to outlive the dialogs of its test, because
 * its destructor clears the path.
 */
#include "tests/viewer/dialogs/dialogs_fixture.h"

#include <QPixmap>
#include <QWidget>

#include <cstdlib>
#include <filesystem>

#include "platform/codepage.h"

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

// m_dir is declared before m_iniPath, so the folder object exists when File() is called on it.
SettingsFolder::SettingsFolder() : m_iniPath(m_dir.File("sendalo.ini"))
{
    g_strIniPath = platform::FromUtf8(m_iniPath);
}

SettingsFolder::~SettingsFolder()
{
    g_strIniPath.clear();
}

void SaveShot(QWidget& widget, const char* name)
{
    const char* out = std::getenv("SENDA_TEST_OUT");
    if (!out)
        return;
    // QPixmap::save creates no folders, so the target has to exist first.
    std::filesystem::create_directories(out);
    widget.grab().save(QString::fromUtf8(out) + "/" + QString::fromUtf8(name));
}
