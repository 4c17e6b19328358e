#pragma once

#include <QString>
#include <QStringList>

// The list of recently opened or saved documents, newest first, kept in the document machinery's own
// settings file (not the application's user defaults). Files that no longer exist are left out when the
// list is read.
class RecentDocuments
{
public:
    static constexpr int maximumCount = 10;

    RecentDocuments();

    // Existing files, newest first.
    QStringList fileNames() const;
    // Moves path (made absolute) to the front.
    void noteNewRecentDocument(const QString& path);
    void clear();

private:
    QStringList stored() const;
    void store(const QStringList& paths) const;
};
