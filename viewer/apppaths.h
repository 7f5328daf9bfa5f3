// Where the viewer lives and where its settings go. No Qt.
#pragma once

#include <string>

// The folder of the running executable, without a trailing '/'.
extern std::u16string g_strAppDir;
// The settings file; set once at start-up.
extern std::u16string g_strIniPath;

// The folder of an executable path: the part before its last '/', empty for
// a program in the root folder or a path without a folder.
std::u16string ProgramFolderOf(const std::u16string& exePath);

// The settings file as FindSettingsFile (settings/settingspath.h) finds it;
// a folder in the user's config folder is created so that a later save can
// succeed.
std::u16string SettingsPathFor(const std::u16string& appDir);
