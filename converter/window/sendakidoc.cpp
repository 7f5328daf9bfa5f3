#include "converter/window/sendakidoc.h"

#include "platform/file.h"
#include "platform/path.h"

bool CSendakiDoc::OnNewDocument()
{
    SetTitle(QString::fromUtf8("센달키"));
    return true;
}

bool CSendakiDoc::OnOpenDocument(const QString& path)
{
    // Only a regular file: opening a pipe would hold the window for ever.
    platform::File file;
    const bool opened = file.OpenRegular(path.toStdString());
    m_strRefusal = opened ? QString() : QString::fromStdString(file.GetErrorText());
    if (!opened)
        return false;
    SetTitle(QString::fromStdString(platform::NameOf(path.toStdString())));
    return true;
}
