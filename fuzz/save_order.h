// The order in which CIniFile::Save writes entries, worked out apart from it:
// sections in the order their names first occur (letter case counts), each
// with all of its entries in their own order. The settings fuzz target and
// the settings tests check a save against it.
#pragma once

#include <vector>

#include "viewer/settings/inifile.h"

inline std::vector<IniEntry> InSaveOrder(const std::vector<IniEntry>& entries)
{
    std::vector<IniEntry> out;
    std::vector<bool> done(entries.size(), false);
    for (std::size_t first = 0; first < entries.size(); ++first) {
        if (done[first])
            continue;
        for (std::size_t i = first; i < entries.size(); ++i) {
            if (!done[i] && entries[i].strSection == entries[first].strSection) {
                out.push_back(entries[i]);
                done[i] = true;
            }
        }
    }
    return out;
}
