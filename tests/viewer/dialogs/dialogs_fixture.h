// Shared pieces of the dialog tests: a settings file in a temporary folder,
// written through the store, and short names for the Qt texts.
#pragma once

#include <QString>

class QWidget;

#include <string>
#include <tuple>
#include <vector>

#include "viewer/settings/inifile.h"
#include "tests/support/tempdir.h"

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline std::u16string U(const char* utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}

using IniTriple = std::tuple<const char*, const char*, const char*>;

// Writes the entries, in order, as the viewer would save them.
void WriteIni(const std::string& path, const std::vector<IniTriple>& entries);

// Saves a picture of the widget into $SENDA_TEST_OUT, when it is set.
void SaveShot(QWidget& widget, const char* name);

// Loads the file into a fresh store.
CIniFile LoadIni(const std::string& path);
std::string Value(const CIniFile& ini, const char* section, const char* key, const char* fallback = "<absent>");

// Points g_strIniPath at sendalo.ini in a fresh folder for one test.
class SettingsFolder {
public:
    SettingsFolder();
    ~SettingsFolder();
    const std::string& IniPath() const { return m_iniPath; }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_iniPath;
};
