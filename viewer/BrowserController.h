#pragma once

#include <QObject>
#include <QString>

// The viewer's database browser: where its documents folder is. The folder holds the incoming
// folder "INCOMING.noindex", from which the viewer imports files, and the database folder
// "DATABASE.noindex", where imported files end up. The most recently created browser is the current
// one; destroying it leaves no current browser.
class BrowserController : public QObject
{
    Q_OBJECT
public:
    explicit BrowserController(const QString& documentsDirectory, QObject* parent = nullptr);
    ~BrowserController() override;

    static BrowserController* currentBrowser();

    // Absolute path of the documents folder, without a trailing slash.
    QString documentsDirectory() const;
    QString incomingDirectory() const;
    QString databaseDirectory() const;

    // Creates the documents folder with its incoming and database folders where missing; false and
    // a reason in *error when a folder cannot be created.
    bool createDirectories(QString* error = nullptr) const;

private:
    QString m_documentsDirectory;
};
