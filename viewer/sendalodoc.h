// The viewer's one document: a text that the entry view shows. A file named
// on the command line (or opened with Ctrl+O) becomes the view's text.
#pragma once

#include <string>

class CSendaloView;

namespace platform {
class File;
}

class CSendaloDoc {
public:
    explicit CSendaloDoc(CSendaloView* view) : m_pView(view) {}

    CSendaloView* GetFirstView() const { return m_pView; }
    const std::string& GetPathName() const { return m_strPathName; }

    // Empties the view's text.
    bool OnNewDocument();
    // Loads the file as the view's text; a file that cannot be read or is
    // not code page 949 text gives "Cannot open - " and its path, and the
    // view keeps what it showed.
    bool OnOpenDocument(const std::string& path);
    // Loading: the file's bytes, decoded from code page 949, become the
    // view's text. False if they cannot be read or decoded.
    bool Serialize(platform::File& file);

private:
    CSendaloView* m_pView;
    std::string m_strPathName;
};
