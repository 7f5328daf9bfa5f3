// Saving the settings where the user changed them: a failed save is said,
// naming the file, instead of passing in silence. The file keeps what it held.
#pragma once

#include "inifile.h"

// The result of CIniFile::Save.
std::int32_t SaveSettings(CIniFile& ini);
