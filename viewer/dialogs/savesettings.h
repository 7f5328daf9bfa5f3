// Saving a change of the settings where the user made it: under the file's
// lock and never over a file that could not be read (see ChangeSettings).
// A change that is not saved is said, naming the file, and stays in force
// while the viewer runs, to be saved with the next change that succeeds.
#pragma once

#include <string>

#include "viewer/settings/settingsinuse.h"

// True when the change is in the file.
bool SaveSettingsChange(const std::u16string& path, const SettingsChange& change);
