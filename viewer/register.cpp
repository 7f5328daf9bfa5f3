#include "register.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "codepage.h"
#include "inifile.h"
#include "path.h"
#include "settingskeys.h"
#include "wstr.h"

namespace {

bool IsRegularFile(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

int RegisterDictionary(const std::string& name, const std::string& dataPath,
                       const std::u16string& iniPath, std::string& report)
{
    std::u16string wideName;
    if (!platform::Utf8ToWide(name, wideName) || platform::Trim(wideName).empty()) {
        report = "the dictionary needs a name";
        return 1;
    }
    char* resolved = ::realpath(dataPath.c_str(), nullptr);
    if (!resolved || !IsRegularFile(resolved)) {
        std::free(resolved);
        report = "Cannot open - " + dataPath;
        return 1;
    }
    const std::string data(resolved);
    std::free(resolved);
    const std::string folder = platform::FolderOf(data);
    const std::string index = platform::TitleOf(data) + ".sdx";
    if (!IsRegularFile(platform::JoinPath(folder, index))) {
        report = "Cannot open - " + platform::JoinPath(folder, index);
        return 1;
    }

    DicInfo info;
    info.strName = wideName;
    info.strPath = platform::FromUtf8(folder.empty() ? std::string("/") : folder);
    info.strIndexFile = platform::FromUtf8(index);
    info.strDataFile = platform::FromUtf8(platform::NameOf(data));

    CIniFile ini;
    ini.SetPath(iniPath);
    ini.Load();
    std::int32_t count = ReadDicCount(ini);
    if (count < 0)
        count = 0;
    std::int32_t n = count;
    for (std::int32_t i = 0; i < count && i < MAX_DICTIONARIES; ++i) {
        const DicInfo old = ReadDicInfo(ini, i);
        if (old.IsComplete() && old.strName == info.strName) {
            n = i;
            break;
        }
    }
    if (n >= MAX_DICTIONARIES) {
        report = "no room for another dictionary in the menu";
        return 1;
    }
    const std::u16string section = DicSectionName(n);
    ini.SetValue(section, DIC_NAME, info.strName);
    ini.SetValue(section, DIC_PATH, info.strPath);
    ini.SetValue(section, DIC_INDEX, info.strIndexFile);
    ini.SetValue(section, DIC_DATA, info.strDataFile);
    if (n == count)
        ini.SetValue(COMMON, DIC_COUNT, platform::Format(u"%d", count + 1));
    if (ini.Save() != 0) {
        report = "cannot write the settings file " + platform::ToUtf8(iniPath);
        return 1;
    }
    report = "registered \"" + name + "\" (" + data + ") as dictionary " + std::to_string(n) + " in " +
             platform::ToUtf8(iniPath);
    return 0;
}
