/*
 * Turns message box and file-open calls into requests for the current responder and hands its
 * answer back. The filter string is rewritten for Qt on each DoModal, and the request carries both
 * forms. A chosen path is kept in the dialog object, and the file name and title are worked out
 * from it when asked for.
 */
#include "platform/ui/prompts.h"

#include <QApplication>
#include <QWidget>

#include "platform/ui/application.h"
#include "platform/path.h"
#include "platform/ui/responder.h"

namespace platform::ui {

int AfxMessageBox(const QString& text, unsigned type)
{
    return MessageBox(QApplication::activeWindow(), text, AppTitle(), type);
}

int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned type)
{
    return CurrentResponder().ShowMessageBox({parent, text, caption, type});
}

QStringList NameFiltersFromFilter(const QString& filter)
{
    QStringList parts = filter.split(QLatin1Char('|'));
    while (!parts.isEmpty() && parts.back().isEmpty())
        parts.pop_back();
    QStringList filters;
    // Parts are read in pairs of description and patterns. "A|*.a||" splits into four parts, and
    // the two empty ones at the end are already dropped; a last description without patterns is
    // skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i].trimmed();
        // Qt reads the patterns from the parentheses at the end, so the
        // description's own "(*.txt)" gives way to the real patterns.
        if (description.endsWith(QLatin1Char(')'))) {
            const qsizetype open = description.lastIndexOf(QLatin1Char('('));
            // A description that is nothing but parentheses stays whole rather than becoming
            // empty.
            if (open > 0)
                description = description.left(open).trimmed();
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString trimmed = pattern.trimmed();
            patterns << (trimmed == QLatin1String("*.*") ? QStringLiteral("*") : trimmed);
        }
        // An empty pattern field between two filters, as in "A||B|*.b", lets A match everything.
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

FileOpenDialog::FileOpenDialog(const QString& filter, QWidget* parent)
    : m_parent(parent), m_filter(filter), m_caption(QString::fromUtf8("열기"))
{
}

int FileOpenDialog::DoModal()
{
    FileDialogRequest request{m_parent, m_caption, m_filter, NameFiltersFromFilter(m_filter), m_directory};
    const std::optional<QString> path = CurrentResponder().ShowFileOpen(request);
    // Cancelling leaves the path of an earlier run in place.
    if (!path)
        return IDCANCEL;
    m_path = *path;
    return IDOK;
}

QString FileOpenDialog::GetFileName() const
{
    return QString::fromStdU16String(platform::NameOf(m_path.toStdU16String()));
}

QString FileOpenDialog::GetFileTitle() const
{
    return QString::fromStdU16String(platform::TitleOf(m_path.toStdU16String()));
}

} // namespace platform::ui
