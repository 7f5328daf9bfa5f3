/*
 * Loads the settings file and changes it under a lock, replaying in memory the changes that could
 * not be saved. A reader loads, then replays what is kept for that path. A writer makes the
 * folder, takes the lock, loads, checks that the file may be replaced, replays, applies its own
 * change and saves. Both share one table, keyed by path, which a successful save clears for its
 * path.
 */
#include "viewer/settings/settingsinuse.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <sys/stat.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/lockfile.h"
#include "platform/path.h"

namespace {

// Per settings file, the changes whose save failed, in the order made.
std::map<std::u16string, std::vector<SettingsChange>>& Unsaved()
{
    static std::map<std::u16string, std::vector<SettingsChange>> changes;
    return changes;
}

void ApplyUnsaved(CIniFile& ini, const std::u16string& path)
{
    const auto& unsaved = Unsaved();
    const auto at = unsaved.find(path);
    if (at == unsaved.end())
        return;
    // Oldest first, so that the later of two changes to one key wins; one that returns false does
    // not stop the rest.
    for (const SettingsChange& change : at->second)
        change(ini);
}

// mkdir -p, private to the user like the configuration folder; the reason
// when the folder is not there afterwards.
std::string MakeFolders(const std::string& folder)
{
    int error = 0;
    // Starting at 1 skips a leading slash: /a/b tries /a, then /a/b. A failed step is only noted,
    // since the stat below decides.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        if (::mkdir(folder.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST)
            error = errno;
    }
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return {};
    // With no error noted, each step existed already, so something other than a folder holds the
    // name.
    return "cannot make the folder " + folder + ": " + std::strerror(error ? error : ENOTDIR);
}

} // namespace

std::string UnreadableReason(std::int32_t loadResult, const IniLoadInfo& info)
{
    if (loadResult != 0 && !info.bMissing)
        return info.strError.empty() ? std::string("cannot be read") : info.strError;
    // Three content lines without an entry are refused; a blank file counts 0 and 0 and may be
    // replaced.
    if (loadResult == 0 && info.nContentLines > 0 && info.nEntries == 0)
        return "not a settings file in UTF-16: no setting could be read from it";
    return {};
}

void LoadSettingsInUse(CIniFile& ini, const std::u16string& path)
{
    ini.SetPath(path);
    // Load appends and lookups take the first match, so entries already in ini would hide the
    // file's.
    ini.Load();
    ApplyUnsaved(ini, path);
}

namespace {

SettingsResult ChangeLocked(const std::u16string& path, const SettingsChange& change)
{
    std::string file;
    if (!platform::WideToUtf8(path, file))
        return {SettingsOutcome::NotSaved, "the path is no valid file name"};
    const std::string folder = platform::FolderOf(file);
    if (!folder.empty()) {
        if (std::string reason = MakeFolders(folder); !reason.empty())
            return {SettingsOutcome::NotSaved, reason};
    }
    platform::LockFile lock;
    const std::string lockPath = platform::LockPathFor(file);
    switch (lock.Acquire(lockPath, SETTINGS_LOCK_WAIT_MS)) {
    case platform::LockFile::Result::Acquired:
        break;
    case platform::LockFile::Result::Busy:
        return {SettingsOutcome::Busy, "another program keeps " + lockPath + " locked"};
    case platform::LockFile::Result::Failed:
        return {SettingsOutcome::NotSaved, "cannot lock " + lockPath + ": " + lock.GetErrorText()};
    }

    CIniFile ini;
    ini.SetPath(path);
    const std::int32_t loaded = ini.Load();
    if (std::string reason = UnreadableReason(loaded, ini.GetLoadInfo()); !reason.empty())
        return {SettingsOutcome::Unreadable, reason};
    // Replayed before the new change, which thus sees the earlier ones and has the last word.
    ApplyUnsaved(ini, path);
    if (!change(ini))
        return {SettingsOutcome::Declined, {}};
    if (ini.Save() != 0)
        return {SettingsOutcome::NotSaved, ini.GetSaveError()};
    return {SettingsOutcome::Saved, {}};
}

} // namespace

SettingsResult ChangeSettings(const std::u16string& path, const SettingsChange& change, KeepUnsaved keep)
{
    SettingsResult result = ChangeLocked(path, change);
    if (result.outcome == SettingsOutcome::Saved) {
        // They went into the file with this change.
        Unsaved().erase(path);
    } else if (result.outcome != SettingsOutcome::Declined && keep == KeepUnsaved::Yes) {
        // The copy runs again at later loads, so whatever it captured by reference must live that
        // long.
        Unsaved()[path].push_back(change);
    }
    return result;
}
