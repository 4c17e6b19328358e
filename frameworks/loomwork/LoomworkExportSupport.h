#pragma once

#include "frameworks/loomwork/LoomworkExport.h"

#include <QByteArray>
#include <QCoreApplication>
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

// An export drawn but not yet written: the PDF page and the PNG's pixels. Drawing needs the views, so it
// runs on their thread; encoding and writing may run on any.
struct RenderedExport
{
    QByteArray pdf;
    QImage image;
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
