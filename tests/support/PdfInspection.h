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

namespace detail {

// The string object that starts at pdf[at] ("(literal)" with its escapes, or "<hex>"), as bytes; at is
// moved past it. Empty, with ok false, when there is none.
inline QByteArray pdfString(const QByteArray& pdf, qsizetype& at, bool* ok)
{
    *ok = false;
    QByteArray bytes;
    if (at < pdf.size() && pdf.at(at) == '<') {
        const qsizetype end = pdf.indexOf('>', at);
        if (end < 0)
            return {};
        QByteArray digits = pdf.mid(at + 1, end - at - 1).simplified().replace(' ', QByteArray());
        if (digits.size() % 2 == 1)
            digits += '0'; // a missing last digit is 0
        at = end + 1;
        *ok = true;
        return QByteArray::fromHex(digits);
    }
    if (at >= pdf.size() || pdf.at(at) != '(')
        return {};
    int depth = 1;
    for (++at; at < pdf.size(); ++at) {
        const char c = pdf.at(at);
        if (c == '\\' && at + 1 < pdf.size()) {
            const char e = pdf.at(++at);
            if (e >= '0' && e <= '7') {
                int value = 0;
                for (int digits = 0; digits < 3 && at < pdf.size() && pdf.at(at) >= '0' && pdf.at(at) <= '7';
                     ++digits, ++at)
                    value = value * 8 + (pdf.at(at) - '0');
                --at;
                bytes += char(value & 0xff);
            } else if (e == '\r' || e == '\n') {
                if (e == '\r' && at + 1 < pdf.size() && pdf.at(at + 1) == '\n')
                    ++at; // a line continued: nothing
            } else {
                switch (e) {
                case 'n':
                    bytes += '\n';
                    break;
                case 'r':
                    bytes += '\r';
                    break;
                case 't':
                    bytes += '\t';
                    break;
                case 'b':
                    bytes += '\b';
                    break;
                case 'f':
                    bytes += '\f';
                    break;
                default:
                    bytes += e; // "\(", "\)", "\\" and unknown escapes stand for themselves
                }
            }
            continue;
        }
        if (c == '(')
            ++depth;
        else if (c == ')' && --depth == 0) {
            ++at;
            *ok = true;
            return bytes;
        }
        bytes += c;
    }
    return {};
}

} // namespace detail

// The document title in a PDF's information dictionary (the one the trailer names), decoded from UTF-16
// (with its byte order mark) or else read as Latin-1; a null string when the file has none.
inline QString pdfTitle(const QByteArray& pdf)
{
    static const QRegularExpression info(QStringLiteral(R"(/Info\s+(\d+)\s+(\d+)\s+R)"));
    QRegularExpressionMatch match;
    const QString text = QString::fromLatin1(pdf);
    for (auto it = info.globalMatch(text); it.hasNext();)
        match = it.next(); // the last trailer's
    if (!match.hasMatch())
        return {};
    const QRegularExpression object(
        QStringLiteral(R"((?:^|\s)%1\s+%2\s+obj\b)").arg(match.captured(1), match.captured(2)));
    const QRegularExpressionMatch start = object.match(text);
    if (!start.hasMatch())
        return {};
    const qsizetype end = text.indexOf(QLatin1String("endobj"), start.capturedEnd());
    static const QRegularExpression title(QStringLiteral(R"(/Title\s*)"));
    const QRegularExpressionMatch key = title.match(text, start.capturedEnd());
    if (!key.hasMatch() || (end >= 0 && key.capturedStart() > end))
        return {};
    qsizetype at = key.capturedEnd();
    bool ok = false;
    const QByteArray bytes = detail::pdfString(pdf, at, &ok);
    if (!ok)
        return {};
    if (bytes.startsWith("\xfe\xff")) {
        QString decoded;
        for (qsizetype i = 2; i + 1 < bytes.size(); i += 2)
            decoded += QChar(char16_t((uchar(bytes.at(i)) << 8) | uchar(bytes.at(i + 1))));
        return decoded;
    }
    return QString::fromLatin1(bytes);
}

} // namespace PdfInspection
