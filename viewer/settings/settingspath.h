// Where the settings file lies, for the viewer and the terminal look-up
// alike. No Qt.
#pragma once

#include <string>

struct SettingsLocation {
    std::u16string path;
    // In the user's config folder, which a save may have to make first.
    bool bConfigFolder = false;
};

// $SENDALO_INI when set; otherwise a sendalo.ini that already lies in the
// program folder (a portable copy); otherwise
// $XDG_CONFIG_HOME/sendalo/sendalo.ini (~/.config/... when that is unset or
// relative). Nothing is made.
SettingsLocation FindSettingsFile(const std::u16string& appDir);
