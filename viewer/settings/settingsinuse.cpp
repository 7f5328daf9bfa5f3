#include "viewer/settings/settingsinuse.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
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

// The login name of uid, else its number.
std::string OwnerName(uid_t uid)
{
    passwd entry {};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name &&
        found->pw_name[0])
        return found->pw_name;
    return std::to_string(uid);
}

// Whether what stands in a folder of this owner may be made by the user:
// the folder is the user's own, or root's (a shared folder such as /tmp).
// So root, run with another user's HOME, makes nothing in that user's
// folders that the user could then not change or remove.
bool MayMakeIn(uid_t owner)
{
    return owner == ::geteuid() || owner == 0;
}

} // namespace

std::string MakeSettingsFolder(const std::string& folder)
{
    int error = 0;
    struct stat st {};
    const std::string root = folder[0] == '/' ? "/" : ".";
    uid_t parentOwner = ::stat(root.c_str(), &st) == 0 ? st.st_uid : ::geteuid();
    std::string parent = root;
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at != folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::stat(part.c_str(), &st) == 0) {
            parentOwner = st.st_uid;
            parent = part;
            continue;
        }
        if (!MayMakeIn(parentOwner))
            return "the folder " + parent + " belongs to " + OwnerName(parentOwner);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            error = errno;
        parentOwner = ::geteuid();
        parent = part;
    }
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return "cannot make the folder " + folder + ": " + std::strerror(error ? error : ENOTDIR);
    // The lock and the new file are made in it.
    if (!MayMakeIn(st.st_uid))
        return "the folder " + folder + " belongs to " + OwnerName(st.st_uid);
    return {};
}

namespace {

// The settings file is replaced by a new one of the user's: one of another
// owner would change hands. Empty when it may be written.
std::string OwnerRefusal(const std::string& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0 && st.st_uid != ::geteuid())
        return "the settings file belongs to " + OwnerName(st.st_uid);
    return {};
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
    if (std::string reason = OwnerRefusal(file); !reason.empty())
        return {SettingsOutcome::NotSaved, reason};
    const std::string folder = platform::FolderOf(file);
    if (std::string reason = MakeSettingsFolder(folder.empty() ? std::string(".") : folder); !reason.empty())
        return {SettingsOutcome::NotSaved, reason};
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
