// The viewer's one document: a text that the entry view shows. A file named
// on the command line (or opened with Ctrl+O) becomes the view's text.
#pragma once

#include <cstddef>
#include <string>

class CSendaloView;

namespace platform {
class File;
}

class CSendaloDoc {
public:
    // The most bytes of a file that become the view's text: a view holds a
    // text, not a disk.
    static constexpr std::size_t MAX_DOCUMENT_BYTES = 16 * 1024 * 1024;

    explicit CSendaloDoc(CSendaloView* view) : m_pView(view) {}

    CSendaloView* GetFirstView() const { return m_pView; }
    const std::string& GetPathName() const { return m_strPathName; }

    // Empties the view's text.
    bool OnNewDocument();
    // Loads the file as the view's text; a file that cannot be read, is not
    // a regular file or is not code page 949 text gives "Cannot open - " and
    // its path, and the view keeps what it showed. A file longer than
    // MAX_DOCUMENT_BYTES shows its beginning and says so.
    bool OnOpenDocument(const std::string& path);
    // Loading: the file's bytes, up to MAX_DOCUMENT_BYTES and never half a
    // double-byte character, decoded from code page 949, become the view's
    // text. False if they cannot be read or decoded.
    bool Serialize(platform::File& file);
    // Whether the last Serialize left bytes of the file out.
    bool WasCut() const { return m_bCut; }

private:
    CSendaloView* m_pView;
    std::string m_strPathName;
    bool m_bCut = false;
};
