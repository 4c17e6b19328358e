#pragma once

// Reading back what a PDF export or print wrote: the tests of every folder that writes pages use these.
#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

namespace PdfInspection {

// The file's bytes, or none when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first page's size in points from a PDF's MediaBox, or an empty size when there is none.
inline QSizeF pdfPageSize(const QByteArray& pdf)
{
    static const QRegularExpression box(
        QStringLiteral(R"(/MediaBox\s*\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])"));
    const QRegularExpressionMatch match = box.match(QString::fromLatin1(pdf));
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
}

// An image XObject: a bitmap inside the page instead of vector drawing.
inline bool embedsBitmap(const QByteArray& pdf)
{
    static const QRegularExpression image(QStringLiteral(R"(/Subtype\s*/Image)"));
    return image.match(QString::fromLatin1(pdf)).hasMatch();
}

} // namespace PdfInspection
