#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// dciodvfy's error lines for the DICOM file (its exit code says nothing reliable). Shared by the tests
// of the viewer's writer and of the viewer link.
inline QStringList dciodvfyErrors(const QString& path)
{
    QProcess dciodvfy;
    dciodvfy.setProcessChannelMode(QProcess::MergedChannels);
    dciodvfy.start(QStringLiteral("dciodvfy"), {path});
    if (!dciodvfy.waitForFinished(60000))
        return {QStringLiteral("Error: dciodvfy did not finish")};
    QStringList errors;
    for (const QString& line : QString::fromUtf8(dciodvfy.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Error")))
            errors.append(line);
    }
    return errors;
}
