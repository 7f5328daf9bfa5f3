// A dictionary written for a word search test and opened as the viewer
// opens it, ready to be lent to the dialog.
#pragma once

#include <string>

#include "platform/file.h"
#include "tests/support/dictbuilder.h"
#include "tests/support/tempdir.h"
#include "viewer/search/wordsearchdlg.h"

struct OpenDictionary {
    explicit OpenDictionary(const TestDictionary& dict)
    {
        files = WriteDictionary(dir, "dic", dict);
        data.Open(files.dataPath);
        index.Open(files.indexPath);
    }
    explicit OpenDictionary(const std::string& text) : OpenDictionary(BuildDictionary(text)) {}
    void Lend(CWordSearchDlg& dlg)
    {
        dlg.SetIndexFile(&index);
        dlg.SetDataFile(&data);
    }
    TempDir dir;
    DictionaryFiles files;
    platform::File data, index;
};
