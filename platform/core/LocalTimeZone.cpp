/*
 * Works out the system's time zone name from a link into the zoneinfo folder and puts it in TZ.
 * fixForThisProcess picks the folder and asks nameOfLink for the name; an empty name leaves the
 * environment as it is.
 */
#include "platform/core/LocalTimeZone.h"

#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

QString LocalTimeZone::nameOfLink(const QString& link, const QString& zoneinfoFolder)
{
    const QFileInfo info(link);
    if (!info.isSymLink() || !info.exists())
        return {};
    const QString zone = QFileInfo(info.symLinkTarget()).canonicalFilePath();
    const QString folder = QFileInfo(zoneinfoFolder).canonicalFilePath();
    if (zone.isEmpty() || folder.isEmpty() || !zone.startsWith(folder + QLatin1Char('/')))
        return {};
    // With the folder /usr/share/zoneinfo (19 characters), mid(20) of
    // /usr/share/zoneinfo/Europe/Paris gives Europe/Paris.
    const QString name = zone.mid(folder.size() + 1);
    if (name.startsWith(QLatin1String("posix/")) || name.startsWith(QLatin1String("right/")))
        return {};
    // Zone names are plain: letters, digits and a few marks, in at most three parts.
    for (const QChar c : name) {
        // isLetterOrNumber also accepts letters beyond ASCII, hence the limit of 127, which makes
        // toLatin1 below lossless.
        if (!(c.isLetterOrNumber() || c == QLatin1Char('/') || c == QLatin1Char('_') ||
              c == QLatin1Char('-') || c == QLatin1Char('+')) ||
            c.unicode() > 127)
            return {};
    }
    // A folder such as Europe passes the checks above but is no zone.
    return QFileInfo(zone).isFile() ? name : QString();
}

void LocalTimeZone::fixForThisProcess()
{
    if (qEnvironmentVariableIsSet("TZ"))
        return;
    const QString folder = qEnvironmentVariableIsSet("TZDIR") ? qEnvironmentVariable("TZDIR")
                                                              : QStringLiteral("/usr/share/zoneinfo");
    const QString name = nameOfLink(QStringLiteral("/etc/localtime"), folder);
    if (!name.isEmpty())
        qputenv("TZ", name.toLatin1());
}
