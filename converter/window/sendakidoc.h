// The converter's document: it stores and loads nothing; it gives the
// caption its title.
#pragma once

#include <QString>

class CSendakiDoc {
public:
    bool OnNewDocument();
    // Opening loads nothing: the file only names the document.
    bool OnOpenDocument(const QString& path);
    // Why the last open failed ("not a regular file", "Permission denied"),
    // or empty.
    const QString& GetRefusal() const { return m_strRefusal; }

    QString GetTitle() const { return m_strTitle; }
    void SetTitle(const QString& title) { m_strTitle = title; }

private:
    QString m_strTitle;
    QString m_strRefusal;
};
