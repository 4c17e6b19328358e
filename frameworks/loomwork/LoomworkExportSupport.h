#pragma once

#include "frameworks/loomwork/LoomworkExport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QString>

// What the export's own files share (file names, rendering, dialogs, commands, menus); not for other code.
namespace LoomworkExport::detail {

// Byte budgets of the two parts of an export's file name, well inside every file system's limit.
constexpr int kIdentifierBytes = 120;
constexpr int kLabelBytes = 60;

inline QString tr(const char* text)
{
    return QCoreApplication::translate("LoomworkExport", text);
}

// The text followed by another sentence: the system's messages come without a full stop.
inline QString thenSentence(const QString& text, const QString& sentence)
{
    return text + (text.endsWith(QLatin1Char('.')) ? QStringLiteral(" ") : QStringLiteral(". ")) + sentence;
}

// Whether a file or a link (even a dangling one) has this path.
bool pathIsTaken(const QString& path);

// A PNG file's bytes, or why it could not be encoded.
struct EncodedPng
{
    QByteArray bytes;
    QString error;
};

// An export drawn but not yet written: the PDF page and the PNG being encoded. Drawing needs the views, so
// it runs on their thread; the PNG is encoded on another core from the moment it is drawn (while the next
// page draws), and the files may be written on any thread.
struct RenderedExport
{
    QByteArray pdf;
    QFuture<EncodedPng> png;
};
bool renderExport(const Picture& picture, const QString& title, RenderedExport* rendered, QString* error);
bool writeRendered(const RenderedExport& rendered, const QString& pdfPath, const QString& pngPath,
                   QString* error, Naming naming, QStringList* written);
// The scheduler set with setWriteScheduler; empty for none.
const WriteScheduler& writeScheduler();

// A tab's label without its mnemonic marks ("&&" stands for a literal "&").
inline QString withoutMnemonic(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('&')) {
            result += text.at(i);
        } else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
            result += QLatin1Char('&');
            ++i;
        }
    }
    return result;
}

} // namespace LoomworkExport::detail
