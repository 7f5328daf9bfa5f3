// The two conversions of the converter, written once for the window and the
// command line. Both report through ISendakiUi and keep the view's fields in
// SendakiFields. Strings are UTF-8; file contents stay bytes.
#pragma once

#include <string>

struct SendakiFields {
    std::string m_strTextPath;    // source text to convert
    std::string m_strIndexPath;   // index file to write
    std::string m_strDataPath;    // data file to write
    std::string m_strReversePath; // data file to convert back
    std::string m_strStatus;      // status line
    std::string m_strTextName;    // file name of the text written back
};

// What a conversion needs of the window: an OK message box, the list of
// over-long headword lines, and showing the fields in the controls.
class ISendakiUi {
public:
    virtual ~ISendakiUi() = default;
    virtual void MessageBox(const std::string& text) = 0;
    virtual void DeleteAllLongWords() = 0;
    virtual int GetLongWordCount() = 0;
    virtual void InsertLongWord(int index, const std::string& text) = 0;
    virtual void ShowMembers(const SendakiFields& fields) = 0;
};
