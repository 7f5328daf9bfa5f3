// Registering a dictionary from the command line (sendalo --register), for
// scripts and first setups without the management dialog. No Qt.
#pragma once

#include <string>

// Adds the dictionary whose data file is dataPath (its index file beside it,
// the same name with .sdx) to the settings file iniPath under the display
// name, or updates the complete record that already has that name. Both
// files must exist, and the name and paths must be texts the settings file
// keeps. The file is changed under its lock and never saved over when it
// could not be read. What happened, in words, goes to report.
enum class RegisterOutcome {
    Registered,
    NotKept,            // a name or path the settings file cannot give back
    FileMissing,        // the data or index file is not a regular file
    CountAtMaximum,     // the stored count leaves no number for another (a damaged file)
    OutOfMemory,
    SettingsUnreadable, // left as it was
    SettingsNotSaved,
};
RegisterOutcome RegisterDictionary(const std::string& name, const std::string& dataPath,
                                   const std::u16string& iniPath, std::string& report);

// The dictionaries of the settings file iniPath as the dictionary menu
// offers them, in its order: one line per dictionary in listing, its name,
// data file and index file separated by tabs. A missing file lists none;
// report then says so, or why the file could not be read.
enum class ListOutcome {
    Listed,
    SettingsUnreadable,
};
ListOutcome ListDictionaries(const std::u16string& iniPath, std::string& listing, std::string& report);

// Removes every complete record named name from the settings file iniPath
// and numbers the others anew in their order, as the management dialog
// saves them. The dictionary's files stay where they are.
enum class UnregisterOutcome {
    Unregistered,
    NotRegistered,      // no dictionary of that name: the file is left alone
    OutOfMemory,
    SettingsUnreadable, // left as it was
    SettingsNotSaved,
};
UnregisterOutcome UnregisterDictionary(const std::string& name, const std::u16string& iniPath, std::string& report);
