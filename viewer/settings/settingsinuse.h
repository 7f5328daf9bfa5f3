// The settings the viewer works with. Readers load the file as it stands and
// see over it the changes this program could not save yet, so that a failed
// save loses nothing while the program runs. Writers change the file under
// its lock (load, change, save), so that registrations made at the same time
// by other processes all survive, and never save over a file they could not
// read. No Qt.
#pragma once

#include <functional>
#include <string>

#include "viewer/settings/inifile.h"

// Changes a loaded store; false: nothing is to be saved.
using SettingsChange = std::function<bool(CIniFile&)>;

// Sets ini's path and loads it, then applies the unsaved changes of path.
void LoadSettingsInUse(CIniFile& ini, const std::u16string& path);

enum class SettingsOutcome {
    Saved,
    Declined,   // the change saved nothing
    Unreadable, // the file is there but could not be read: it was left alone
    Busy,       // another process kept the lock
    NotSaved,   // the folder, the lock or the file could not be made or written
};

struct SettingsResult {
    SettingsOutcome outcome = SettingsOutcome::NotSaved;
    std::string reason; // the system's words, for a message
};

enum class KeepUnsaved { No, Yes };

// Takes the lock of path (waiting a few seconds for another holder), loads
// the file, applies the unsaved changes and change, and saves. With
// KeepUnsaved::Yes a change that is not saved (for any reason but Declined)
// stays in force for LoadSettingsInUse and is saved with the next change
// that succeeds. The folder of path is made when missing (MakeSettingsFolder).
// A settings file of another owner is refused (NotSaved, "the settings file
// belongs to NAME"): replacing it would hand it to this user.
SettingsResult ChangeSettings(const std::u16string& path, const SettingsChange& change,
                              KeepUnsaved keep = KeepUnsaved::No);

// mkdir -p of the settings file's folder, private to the user, making
// nothing in a folder of another owner than the user or root (root run with
// another user's HOME would leave that user folders that are root's). The
// reason when the folder is not there afterwards, or belongs to another
// owner, so that no file may be made in it; empty when it will do.
std::string MakeSettingsFolder(const std::string& folder);

// A loaded file that must not be saved over: it could not be opened or read
// (and is there), or it has content but not one entry came of it (a file in
// another encoding). The reason is empty when the file may be saved over.
std::string UnreadableReason(std::int32_t loadResult, const IniLoadInfo& info);

// How long a writer waits for the lock of the settings file.
inline constexpr int SETTINGS_LOCK_WAIT_MS = 10000;
