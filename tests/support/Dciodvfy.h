#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// dciodvfy's lines starting with kind ("Error", "Warning") for the DICOM file (its exit code says
// nothing reliable). Shared by the tests of the viewer's writer and of the viewer link.
inline QStringList dciodvfyLines(const QString& path, const QString& kind)
{
    QProcess dciodvfy;
    dciodvfy.setProcessChannelMode(QProcess::MergedChannels);
    dciodvfy.start(QStringLiteral("dciodvfy"), {path});
    if (!dciodvfy.waitForFinished(60000))
        return {kind + QStringLiteral(": dciodvfy did not finish")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(dciodvfy.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(kind))
            lines.append(line);
    }
    return lines;
}

inline QStringList dciodvfyErrors(const QString& path)
{
    return dciodvfyLines(path, QStringLiteral("Error"));
}
