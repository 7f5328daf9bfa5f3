/*
 * Adds, lists and removes dictionaries in the settings file, giving each caller an outcome and a
 * line of text to print. Registering and unregistering put their edit in a lambda that
 * ChangeSettings runs on the loaded store; the lambda returns false to decline, and variables it
 * captures tell afterwards why. Listing only loads and reads. A dictionary is a numbered section
 * with its name, folder, index file and data file, and a common section holds the count.
 */
#include "viewer/register.h"

#include <cerrno>
#include <climits>
#include <limits>
#include <cstring>
#include <cstdlib>
#include <new>
#include <sys/stat.h>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "viewer/settings/inifile.h"
#include "platform/path.h"
#include "viewer/settings/settingsinuse.h"
#include "viewer/settings/settingskeys.h"
#include "platform/wstr.h"

namespace {

// Whether path names a regular file that may be opened (by the rule of
// links of File), the reason in why when not.
bool OpensAsRegularFile(const std::string& path, std::string& why)
{
    platform::File file;
    if (file.OpenRegular(path))
        return true;
    why = file.GetErrorText();
    return false;
}

// The wide form of a path for the settings file, or false when the file
// could not give it back as it is.
bool SettingsText(const std::string& utf8, std::u16string& wide)
{
    // The conversion must come first: the second test looks at what it has put into wide.
    return platform::Utf8ToWide(utf8, wide) && KeepsInSettingsFile(wide);
}

} // namespace

// Checks everything that needs no settings file first (name, both files, whether the paths can be
// kept), then makes the change. A refusal in the first part therefore leaves the settings
// untouched.
RegisterOutcome RegisterDictionary(const std::string& name, const std::string& dataPath,
                                   const std::u16string& iniPath, std::string& report)
{
    std::u16string wideName;
    // Blanks at the end would be trimmed away when the file is read.
    if (!platform::Utf8ToWide(name, wideName) || platform::Trim(wideName).empty()) {
        // Also the answer to a name that is not valid UTF-8.
        report = "the dictionary needs a name";
        return RegisterOutcome::NotKept;
    }
    // UnregisterDictionary trims its name the same way through StoredName, so "abc " is
    // registered, and found again, as "abc".
    wideName = platform::TrimRight(wideName);
    if (!KeepsInSettingsFile(wideName)) {
        report = "the name holds a line break, which the settings file cannot keep";
        return RegisterOutcome::NotKept;
    }
    std::string why;
    char* resolved = nullptr;
    // realpath runs only after the trial open has succeeded, so an empty why below means that
    // realpath itself failed. The resolved path is absolute, which keeps the entry valid whatever
    // folder the viewer is later started from.
    if (!OpensAsRegularFile(dataPath, why) || !(resolved = ::realpath(dataPath.c_str(), nullptr))) {
        report = "Cannot open - " + dataPath + ": " + (why.empty() ? std::strerror(errno) : why);
        return RegisterOutcome::FileMissing;
    }
    const std::string data(resolved);
    // realpath allocates the result when given a null buffer, and it is ours to free; done here,
    // before the returns further down.
    std::free(resolved);
    const std::string folder = platform::FolderOf(data);
    // Taken from the resolved path: for a link to /d/eng.sdd the index looked for is /d/eng.sdx,
    // not one beside the link.
    const std::string index = platform::TitleOf(data) + ".sdx";
    if (!OpensAsRegularFile(platform::JoinPath(folder, index), why)) {
        report = "Cannot open - " + platform::JoinPath(folder, index) + ": " + why;
        return RegisterOutcome::FileMissing;
    }

    DicInfo info;
    info.strName = wideName;
    // The path is absolute by now, so an empty folder can only mean the root.
    if (!SettingsText(folder.empty() ? std::string("/") : folder, info.strPath) ||
        !SettingsText(index, info.strIndexFile) || !SettingsText(platform::NameOf(data), info.strDataFile)) {
        report = "the path " + data +
                 " is not UTF-8, holds a line break or ends in a blank, which the settings file cannot keep";
        return RegisterOutcome::NotKept;
    }

    // Worked out again from the file as it stands under the lock, so that
    // registrations made meanwhile by others are kept.
    std::int32_t n = -1;
    bool countAtMaximum = false;
    const auto change = [&](CIniFile& ini) {
        // A negative count is treated as none, so the first dictionary then gets number 0.
        std::int32_t count = ReadDicCount(ini);
        if (count < 0)
            count = 0;
        // Without a match the new dictionary takes the number after the last: with a count of 3 it
        // becomes 3 and the count 4. A match at 1 rewrites section 1 and leaves the count at 3.
        n = count;
        for (const std::int32_t i : StoredDicNumbers(ini, count)) {
            const DicInfo old = ReadDicInfo(ini, i);
            // An incomplete section is passed over even if its name matches. Of several with the
            // same name only the first is updated.
            if (old.IsComplete() && old.strName == info.strName) {
                n = i;
                break;
            }
        }
        // A count no program writes (a damaged file) leaves no number after it.
        if (n == std::numeric_limits<std::int32_t>::max()) {
            // count + 1 would overflow below. The flag tells this refusal from a failed SetValue,
            // as both return false.
            countAtMaximum = true;
            return false;
        }
        const std::u16string section = DicSectionName(n);
        bool ok = ini.SetValue(section, DIC_NAME, info.strName);
        // The call stands before "&& ok" so that it is made even after an earlier one failed; the
        // other way round it would be skipped.
        ok = ini.SetValue(section, DIC_PATH, info.strPath) && ok;
        ok = ini.SetValue(section, DIC_INDEX, info.strIndexFile) && ok;
        ok = ini.SetValue(section, DIC_DATA, info.strDataFile) && ok;
        if (n == count)
            ok = ini.SetValue(COMMON, DIC_COUNT, platform::Format(u"%d", count + 1)) && ok;
        return ok;
    };
    const SettingsResult result = ChangeSettings(iniPath, change);
    const std::string settings = platform::ToUtf8(iniPath);
    // Both captured variables are read only from here on, after ChangeSettings has returned.
    switch (result.outcome) {
    case SettingsOutcome::Saved:
        report = "registered \"" + name + "\" (" + data + ") as dictionary " + std::to_string(n) + " in " + settings;
        return RegisterOutcome::Registered;
    case SettingsOutcome::Declined:
        if (countAtMaximum) {
            report = "the dictionary count of " + settings + " is " + std::to_string(n) +
                     ", the largest there is; nothing was registered";
            return RegisterOutcome::CountAtMaximum;
        }
        report = "out of memory";
        return RegisterOutcome::OutOfMemory;
    case SettingsOutcome::Unreadable:
        report = "cannot read the settings file " + settings + " (" + result.reason +
                 "); it is left as it was";
        return RegisterOutcome::SettingsUnreadable;
    case SettingsOutcome::Busy:
    case SettingsOutcome::NotSaved:
        break;
    }
    report = "cannot write the settings file " + settings + " (" + result.reason + ")";
    return RegisterOutcome::SettingsNotSaved;
}

namespace {

// A loaded store that may be read, or the reason why not.
std::string LoadForReading(CIniFile& ini, const std::u16string& iniPath)
{
    ini.SetPath(iniPath);
    const std::int32_t loaded = ini.Load();
    // An empty string means that the store may be read; callers test for that.
    return UnreadableReason(loaded, ini.GetLoadInfo());
}

// The name as the settings file keeps it: blanks at the end dropped.
std::u16string StoredName(const std::string& name)
{
    std::u16string wide;
    // Text that is not UTF-8 gives an empty name.
    if (!platform::Utf8ToWide(name, wide))
        return {};
    return platform::TrimRight(wide);
}

} // namespace

ListOutcome ListDictionaries(const std::u16string& iniPath, std::string& listing, std::string& report)
{
    // Cleared before loading, so that a caller who prints the listing after a failure prints
    // nothing.
    listing.clear();
    CIniFile ini;
    if (std::string reason = LoadForReading(ini, iniPath); !reason.empty()) {
        report = "cannot read the settings file " + platform::ToUtf8(iniPath) + " (" + reason + ")";
        return ListOutcome::SettingsUnreadable;
    }
    const std::vector<NumberedDicInfo> list = ReadMenuDictionaries(ini);
    for (const NumberedDicInfo& dic : list) {
        listing += platform::ToUtf8(dic.info.strName) + '\t' +
                   platform::ToUtf8(platform::JoinPath(dic.info.strPath, dic.info.strDataFile)) + '\t' +
                   platform::ToUtf8(platform::JoinPath(dic.info.strPath, dic.info.strIndexFile)) + '\n';
    }
    report.clear();
    // An empty list still counts as Listed; the report is then a notice, not an error.
    if (list.empty())
        report = "no dictionary is registered in " + platform::ToUtf8(iniPath);
    return ListOutcome::Listed;
}

UnregisterOutcome UnregisterDictionary(const std::string& name, const std::u16string& iniPath, std::string& report)
{
    const std::u16string wideName = StoredName(name);
    std::size_t removed = 0;
    bool noMemory = false;
    const auto change = [&](CIniFile& ini) {
        // Starts from zero on each call, so that the number reported belongs to the last run
        // alone.
        removed = 0;
        std::vector<DicInfo> kept;
        // Copying names and growing the list may throw; caught here, that becomes a declined
        // change and not an exception passing through ChangeSettings.
        try {
            for (const std::int32_t n : StoredDicNumbers(ini, ReadDicCount(ini))) {
                DicInfo info = ReadDicInfo(ini, n);
                if (!info.IsComplete())
                    continue; // dropped from the numbering, as the dialog drops it
                // Every dictionary of that name goes, whereas RegisterDictionary updates just the
                // first.
                if (info.strName == wideName)
                    ++removed;
                else
                    kept.push_back(std::move(info));
            }
        } catch (const std::bad_alloc&) {
            noMemory = true;
            return false;
        }
        // Declining here also means that incomplete sections are dropped only along with a real
        // removal.
        if (removed == 0)
            return false;
        noMemory = !WriteDicList(ini, kept);
        return !noMemory;
    };
    const SettingsResult result = ChangeSettings(iniPath, change);
    const std::string settings = platform::ToUtf8(iniPath);
    switch (result.outcome) {
    case SettingsOutcome::Saved:
        report = "unregistered \"" + name + "\" from " + settings;
        if (removed > 1)
            report += " (" + std::to_string(removed) + " dictionaries of that name)";
        return UnregisterOutcome::Unregistered;
    case SettingsOutcome::Declined:
        // The lambda declines for two reasons; if memory did not run out, nothing matched the
        // name.
        if (noMemory) {
            report = "out of memory";
            return UnregisterOutcome::OutOfMemory;
        }
        report = "no dictionary named \"" + name + "\" is registered in " + settings;
        return UnregisterOutcome::NotRegistered;
    case SettingsOutcome::Unreadable:
        report = "cannot read the settings file " + settings + " (" + result.reason + "); it is left as it was";
        return UnregisterOutcome::SettingsUnreadable;
    // Both share the message below, where result.reason tells them apart.
    case SettingsOutcome::Busy:
    case SettingsOutcome::NotSaved:
        break;
    }
    report = "cannot write the settings file " + settings + " (" + result.reason + ")";
    return UnregisterOutcome::SettingsNotSaved;
}
