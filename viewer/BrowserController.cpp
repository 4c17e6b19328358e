/*
 * Derives the viewer's folder paths from one documents folder and creates them on request; a
 * file-wide pointer, set on construction, gives access to the latest browser.
 */
#include "viewer/BrowserController.h"

#include <QDir>
#include <QFileInfo>

namespace {
BrowserController* s_currentBrowser = nullptr;
}

// cleanPath removes a trailing slash, so the subfolder names can be appended with their own.
BrowserController::BrowserController(const QString& documentsDirectory, QObject* parent)
    : QObject(parent), m_documentsDirectory(QDir::cleanPath(QFileInfo(documentsDirectory).absoluteFilePath()))
{
    s_currentBrowser = this;
}

BrowserController::~BrowserController()
{
    // An older browser must not clear a newer one's entry. Destroying the current one does not
    // bring back an older browser that still exists.
    if (s_currentBrowser == this)
        s_currentBrowser = nullptr;
}

BrowserController* BrowserController::currentBrowser()
{
    return s_currentBrowser;
}

QString BrowserController::documentsDirectory() const
{
    return m_documentsDirectory;
}

QString BrowserController::incomingDirectory() const
{
    return m_documentsDirectory + QStringLiteral("/INCOMING.noindex");
}

QString BrowserController::databaseDirectory() const
{
    return m_documentsDirectory + QStringLiteral("/DATABASE.noindex");
}

bool BrowserController::createDirectories(QString* error) const
{
    for (const QString& folder : {m_documentsDirectory, incomingDirectory(), databaseDirectory()}) {
        if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
            if (error)
                *error = QStringLiteral("cannot create the folder %1").arg(folder);
            return false;
        }
    }
    return true;
}
