#pragma once

#include "frameworks/loomwork/LoomworkExport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFuture>
#include <QImage>
#include <QString>
#include <future>
#include <memory>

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

// The order kept among the pages of one export (Export Both Graphs writes two) whose files are written on
// other threads at once: a page writes its files once the page before has written its own, so that a disk
// that fills up fails the same file whatever the timing, and puts them in place (and tells what failed) once
// the page before is done, so that a failure names what was written before it. The waits for the disk
// overlap. The page's writing gives each turn as it passes it, and gives both however it ends.
class PageTurn
{
public:
    explicit PageTurn(std::shared_ptr<PageTurn> previous) : m_previous(std::move(previous)) {}
    void waitToWrite() const;
    void waitToFinish() const;
    void wrote();
    void finished();

private:
    std::shared_ptr<PageTurn> m_previous;
    std::promise<void> m_wrote;
    std::promise<void> m_finished;
    std::shared_future<void> m_hasWritten = m_wrote.get_future().share();
    std::shared_future<void> m_hasFinished = m_finished.get_future().share();
    bool m_wroteGiven = false;
    bool m_finishedGiven = false;
};

// Writes the rendered export: the PDF as soon as the page before (turn, if any) has written, the PNG once it
// is encoded, both put in place after the page before is done. Claiming free names, the files take the
// held name first, if any.
bool writeRendered(const RenderedExport& rendered, const QString& pdfPath, const QString& pngPath,
                   QString* error, Naming naming, QStringList* written, PageTurn* turn = nullptr,
                   const HeldName* held = nullptr);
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
