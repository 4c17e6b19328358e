#pragma once

#include <QString>
#include <QStringList>

// The list of recently opened or saved documents, newest first, kept in the document machinery's own
// settings file (not the application's user defaults). Files that no longer exist are left out when the
// list is read. Writing the file waits for the disk (it is locked and flushed), so it is written on a
// thread of its own; the list noted last is what every RecentDocuments of the process reads meanwhile, and
// it is on disk once the last RecentDocuments has gone or the application object ends.
class RecentDocuments
{
public:
    static constexpr int maximumCount = 10;

    RecentDocuments();
    ~RecentDocuments();
    RecentDocuments(const RecentDocuments&) = delete;
    RecentDocuments& operator=(const RecentDocuments&) = delete;

    // Existing files, newest first.
    QStringList fileNames() const;
    // Moves path (made absolute) to the front, unless recording is off.
    void noteNewRecentDocument(const QString& path);
    void clear();
    // Off: documents opened or saved are not put on the list (a batch run leaves the user's list as it
    // was). On by default.
    void setRecording(bool recording) { m_recording = recording; }
    // Waits until the list noted last is on disk.
    static void waitForWritten();

private:
    QStringList stored() const;
    void store(const QStringList& paths) const;

    bool m_recording = true;
};
