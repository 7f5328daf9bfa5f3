// Message boxes and the file-open dialog, all through the responder.
#pragma once

#include <QString>
#include <QStringList>

#include "platform/ui/ids.h"

class QWidget;

namespace platform::ui {

// The application's message box: text, OK, the program's title as caption.
int AfxMessageBox(const QString& text, unsigned type = MB_OK);

// A window's message box, e.g. MessageBox(this, text, caption, MB_YESNO | MB_ICONQUESTION).
int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type = MB_OK);

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||" → {"Text Files (*.txt)", "All Files (*)"}.
// "*.*" becomes "*" so that files without an extension stay visible.
QStringList NameFiltersFromFilter(const QString& filter);

// The file-open dialog: filter in the programs' form, no default
// extension, no initial name. A typed name need not exist.
class FileOpenDialog {
public:
    explicit FileOpenDialog(const QString& filter, QWidget* parent = nullptr);

    void SetCaption(const QString& caption) { m_caption = caption; }
    void SetDirectory(const QString& directory) { m_directory = directory; }

    int DoModal(); // IDOK or IDCANCEL
    QString GetPathName() const { return m_path; }  // full path
    QString GetFileName() const;                    // without the folder
    QString GetFileTitle() const;                   // without the folder and the last extension

private:
    QWidget* m_parent;
    QString m_filter;
    QString m_caption;
    QString m_directory;
    QString m_path;
};

} // namespace platform::ui
