/*
 * Draws the printable views of a page as one picture and turns it into a PDF and a PNG, or sends
 * it to a printer. renderExport() draws on the calling thread and leaves the PNG's encoding to a
 * thread pool; writeRendered() waits for that result and commits both files together. A PageTurn
 * ties a page to the one before it, so that pages prepared side by side still take effect in
 * order. Exceptions from drawing are kept by GuardedDraw and come back as error text. The write
 * scheduler and the current ExportRecord are shared by the whole process.
 */
#include "frameworks/loomwork/LoomworkExport.h"
#include "frameworks/loomwork/LoomworkExportSupport.h"
#include "frameworks/loomwork/LoomworkPrintable.h"
#include "platform/core/CoreBudget.h"
#include "platform/core/SafeFileWriter.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/PngEncoder.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent>
#include <algorithm>
#include <exception>
#include <utility>

using namespace LoomworkExport::detail;

namespace {

constexpr double kPngScale = 2.0;
// In points, 72 to the inch, so half an inch on each side.
constexpr double kPageMargin = 36.0;

QString describeCurrentException()
{
    try {
        // Rethrows the exception being handled, so this may be called only from within a catch
        // block; elsewhere the bare throw would end the program.
        throw;
    } catch (const std::exception& e) {
        return detail::describeException(e);
    } catch (...) {
        return tr("An unexpected internal error occurred.");
    }
}

// The picture's drawing with its failure kept instead of thrown through the painter's saved states.
struct GuardedDraw
{
    // Only a reference, so the picture must outlive this object. function() captures this as well,
    // so the object must stay where it is until the drawing is done.
    const LoomworkExport::Picture& picture;
    std::exception_ptr failure;

    DrawFunction function()
    {
        return [this](QPainter& painter, const QSizeF& size) {
            try {
                picture.draw(painter, size);
            } catch (...) {
                // The painter's owner sees a normal return and can unwind its own save and restore
                // pairs. Callers must therefore ask failed() afterwards, or a broken drawing would
                // pass for a good one.
                failure = std::current_exception();
            }
        };
    }
    bool failed(QString* error) const
    {
        if (!failure)
            return false;
        try {
            // Thrown again only to give describeCurrentException() a current exception to
            // describe.
            std::rethrow_exception(failure);
        } catch (...) {
            *error = describeCurrentException();
        }
        return true;
    }
};

bool renderPdf(const LoomworkExport::Picture& picture, const QString& title, QByteArray* out, QString* error)
{
    QBuffer buffer(out);
    buffer.open(QIODevice::WriteOnly);
    // Buffer, writer and painter are declared in this order so that they are destroyed in reverse,
    // each before the device it writes to.
    QPdfWriter writer(&buffer);
    writer.setCreator(QCoreApplication::applicationName());
    writer.setTitle(title);
    writer.setPageLayout(QPageLayout(LoomworkExport::defaultPageSize(), QPageLayout::Landscape,
                                     QMarginsF(kPageMargin, kPageMargin, kPageMargin, kPageMargin),
                                     QPageLayout::Point));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = tr("The PDF page could not be started.");
        return false;
    }
    GuardedDraw draw{picture, nullptr};
    DrawingOutput::drawOnPage(painter, writer.pageLayout(), picture.size, draw.function());
    // The painter is ended even when the drawing failed. The drawing's own error is looked at
    // first, as it tells more than a failed end.
    const bool ended = painter.end();
    if (draw.failed(error))
        return false;
    if (!ended) {
        *error = tr("The PDF page could not be finished.");
        return false;
    }
    return true;
}

// Encodings run beside the thread that draws, one on each of the other cores at most (CoreBudget).
QThreadPool* encodingPool()
{
    struct Pool : QThreadPool
    {
        // One core is left to the drawing thread: 8 cores give 7 threads. A single core still
        // gives 1, since a pool with no threads would never run the encoding.
        Pool() { setMaxThreadCount(std::max(1, CoreBudget::cores() - 1)); }
    };
    static Pool pool;
    return &pool;
}

// The export's PNG is opaque (white behind the picture), encoded for speed on another core.
bool renderPng(const LoomworkExport::Picture& picture, QFuture<EncodedPng>* png, QString* error)
{
    GuardedDraw draw{picture, nullptr};
    const QImage image =
        DrawingOutput::renderImage(picture.size, draw.function(), kPngScale, Qt::white, QImage::Format_RGB32);
    // Checked before the null image, so that a failed drawing is not reported as a picture that is
    // too large.
    if (draw.failed(error))
        return false;
    if (image.isNull()) {
        *error = tr("The picture is too large for an image.");
        return false;
    }
    *png = QtConcurrent::run(encodingPool(), [image] {
        // Claimed inside the job, so the core counts as used while the encoding runs and not while
        // the job waits in the queue. The image is captured by value because renderPng() has
        // returned by then. An encoding error travels in the result and is reported by
        // writeRendered().
        const CoreBudget::Claim core(1);
        EncodedPng encoded;
        if (!PngEncoder::encode(image, &encoded.bytes, &encoded.error))
            encoded.error = thenSentence(tr("The image could not be encoded."), encoded.error);
        return encoded;
    });
    return true;
}

QString cannotWrite(const QString& path, const QString& reason)
{
    return tr("“%1” could not be written: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

LoomworkExport::Picture LoomworkExport::pictureOfPage(QWidget* page)
{
    struct Placed
    {
        // The picture may be drawn after a view is gone. The QPointer turns null then, and
        // printable, which points into the same object, must not be touched without checking it
        // first.
        QPointer<QWidget> widget;
        LoomworkPrintable* printable;
        QRectF rect;
    };
    Picture picture;
    if (!page)
        return picture;
    QList<QWidget*> candidates{page};
    candidates += page->findChildren<QWidget*>();
    QList<Placed> placed;
    QRectF bounds;
    for (QWidget* widget : candidates) {
        auto* printable = dynamic_cast<LoomworkPrintable*>(widget);
        // isVisibleTo() asks whether the view would show if the page did, so a page on a tab
        // behind another can still be exported. The page itself is exempt from that test.
        if (!printable || (widget != page && !widget->isVisibleTo(page)) || widget->size().isEmpty())
            continue;
        // A printable view inside another draws as part of it, not a second time.
        bool nested = false;
        for (QWidget* parent = widget->parentWidget(); parent && !nested; parent = parent->parentWidget()) {
            // For a view below the page, the walk up takes in the page and stops there, so a
            // printable page rules out every view inside it.
            nested = dynamic_cast<LoomworkPrintable*>(parent) != nullptr;
            if (parent == page)
                break;
        }
        if (nested)
            continue;
        const QRectF rect(widget == page ? QPointF() : QPointF(widget->mapTo(page, QPoint(0, 0))),
                          QSizeF(widget->size()));
        placed.append({widget, printable, rect});
        // Uniting with the null rectangle at the start gives the first view's rectangle unchanged,
        // so the page's origin is not drawn into the bounds.
        bounds = bounds.united(rect);
    }
    if (placed.isEmpty())
        return picture;
    // Moves the views so that their common corner is the origin. Views of 100 x 80 at (10, 20) and
    // (10, 120) have bounds of 100 x 180 and end up at (0, 0) and (0, 100); the empty margin
    // around them is dropped.
    for (Placed& p : placed)
        p.rect.translate(-bounds.topLeft());
    picture.size = bounds.size();
    // The list is copied into the function, which outlives this call. The views are not copied:
    // they draw what they hold at that time, so this must run on their thread.
    picture.draw = [placed](QPainter& painter, const QSizeF&) {
        for (const Placed& p : placed) {
            if (!p.widget)
                continue;
            painter.save();
            try {
                painter.translate(p.rect.topLeft());
                // Intersecting keeps a clip the caller has already set, where replacing it would
                // let a view draw outside.
                painter.setClipRect(QRectF(QPointF(0, 0), p.rect.size()), Qt::IntersectClip);
                // Each view starts from a fresh context, as each view's drawing does on screen.
                PainterContextGuard guard(painter);
                p.printable->drawForOutput(painter);
            } catch (...) {
                // The painter's state is balanced before the exception goes on to GuardedDraw. The
                // context guard belongs to the try block, so it is gone before restore() on either
                // path.
                painter.restore();
                throw;
            }
            painter.restore();
        }
    };
    return picture;
}

QPageSize LoomworkExport::defaultPageSize()
{
    // Only the US system selects Letter; the UK's imperial system gets A4 like the metric one.
    return QPageSize(QLocale().measurementSystem() == QLocale::ImperialUSSystem ? QPageSize::Letter
                                                                                : QPageSize::A4);
}

// Returning true means that both pictures are drawn, not that the PNG is encoded: rendered->png
// may still be running, and its error appears only in writeRendered(). If the PDF fails, the PNG
// is not drawn at all.
bool LoomworkExport::detail::renderExport(const Picture& picture, const QString& title,
                                          RenderedExport* rendered, QString* error)
{
    if (picture.isEmpty()) {
        *error = tr("The page shows nothing to export.");
        return false;
    }
    // Both pictures are drawn here, on the views' thread, one after the other; only the PNG's encoding
    // runs elsewhere, and the window may change while it does.
    return renderPdf(picture, title, &rendered->pdf, error) && renderPng(picture, &rendered->png, error);
}

void LoomworkExport::detail::PageTurn::waitToWrite() const
{
    // The first page has no page before it and goes straight on.
    if (m_previous)
        m_previous->m_hasWritten.wait();
}

void LoomworkExport::detail::PageTurn::waitToFinish() const
{
    if (m_previous)
        m_previous->m_hasFinished.wait();
}

void LoomworkExport::detail::PageTurn::wrote()
{
    // A promise throws when it is set twice. The flag makes a repeated call harmless, which
    // finished() relies on.
    if (!std::exchange(m_wroteGiven, true))
        m_wrote.set_value();
}

void LoomworkExport::detail::PageTurn::finished()
{
    // Gives the earlier signal too. An export that fails before its files are written never
    // reaches wrote() in writeRendered(), and a page waiting to write must still be let through.
    wrote();
    if (!std::exchange(m_finishedGiven, true))
        m_finished.set_value();
}

bool LoomworkExport::detail::writeRendered(const RenderedExport& rendered, const QString& pdfPath,
                                           const QString& pngPath, QString* error, Naming naming,
                                           QStringList* written, PageTurn* turn, const HeldName* held)
{
    // Both files are complete on disk before either is put in place. The PDF is written before the PNG is
    // encoded, and goes to the disk while the encoding goes on; the two are flushed together.
    const auto mode =
        naming == Naming::Replace ? SafeFileWriter::Mode::Replace : SafeFileWriter::Mode::ClaimName;
    SafeFileWriter pdfFile(pdfPath, mode);
    SafeFileWriter pngFile(pngPath, mode);
    // The two claim together, numbered as the first.
    if (held && mode == SafeFileWriter::Mode::ClaimName)
        held->startNumbering(pdfFile);
    auto writeFile = [error](SafeFileWriter& file, const QByteArray& bytes) {
        // A short write counts as a failure, just like a file that does not open.
        if (file.open() && file.write(bytes) == bytes.size())
            return true;
        *error = cannotWrite(file.path(), file.errorString());
        return false;
    };
    if (turn)
        turn->waitToWrite();
    if (!writeFile(pdfFile, rendered.pdf))
        return false;
    pdfFile.startWriteback();
    // Blocks until the encoding is done. The PDF's bytes are already on their way to the disk by
    // then, so the two waits overlap.
    const EncodedPng encoded = rendered.png.result();
    if (!encoded.error.isEmpty()) {
        *error = encoded.error;
        // Leaving before commitAll() means that the PDF already written is not put in place
        // without its PNG.
        return false;
    }
    if (!writeFile(pngFile, encoded.bytes))
        return false;
    pngFile.startWriteback();
    if (turn) {
        // Lets the next page write its files while this one is still being flushed.
        turn->wrote();
        // Flushed before waiting for the page before: the waits overlap. A refusal is told below, where
        // commitAll fails with it.
        if (pdfFile.syncToDisk())
            pngFile.syncToDisk();
        // Committing only after the page before has finished keeps names claimed in page order.
        turn->waitToFinish();
    }
    if (!SafeFileWriter::commitAll({&pdfFile, &pngFile})) {
        // The PDF is blamed if it carries an error number; otherwise the failure is put down to
        // the PNG.
        const SafeFileWriter& failed = pdfFile.errorNumber() != 0 ? pdfFile : pngFile;
        *error = cannotWrite(failed.path(), failed.errorString());
        // The PDF can already be in place when the PNG fails, and the user has to know about that
        // file. Its committed path is shown because claiming a name may have changed the number.
        if (pdfFile.isCommitted())
            *error = thenSentence(
                *error, tr("“%1” was written.").arg(QDir::toNativeSeparators(pdfFile.committedPath())));
        return false;
    }
    // Filled in only on success, PDF first, with the names really used.
    if (written)
        *written = {pdfFile.committedPath(), pngFile.committedPath()};
    return true;
}

bool LoomworkExport::writeExport(const Picture& picture, const QString& pdfPath, const QString& pngPath,
                                 const QString& title, QString* error, Naming naming, QStringList* written)
{
    QString ignored;
    // Gives the functions below somewhere to write their message when the caller passed no error
    // string.
    QString& why = error ? *error : ignored;
    RenderedExport rendered;
    return renderExport(picture, title, &rendered, &why) &&
           writeRendered(rendered, pdfPath, pngPath, &why, naming, written);
}

namespace {
LoomworkExport::WriteScheduler& installedScheduler()
{
    static LoomworkExport::WriteScheduler scheduler;
    return scheduler;
}
} // namespace

void LoomworkExport::setWriteScheduler(WriteScheduler scheduler)
{
    // Takes effect for callers still holding the reference from writeScheduler(), as that refers
    // to this same object.
    installedScheduler() = std::move(scheduler);
}

const LoomworkExport::WriteScheduler& LoomworkExport::detail::writeScheduler()
{
    return installedScheduler();
}

namespace {
LoomworkExport::ExportRecord*& currentRecord()
{
    // One pointer for the whole process, not one per thread.
    static LoomworkExport::ExportRecord* record = nullptr;
    return record;
}
} // namespace

LoomworkExport::ExportRecord::ExportRecord() : m_previous(currentRecord())
{
    // Records nest: the newest is current, and its destructor brings back the one before. They
    // must be destroyed in reverse order, or an older pointer would be put back after its record
    // is gone.
    currentRecord() = this;
}

LoomworkExport::ExportRecord::~ExportRecord()
{
    currentRecord() = m_previous;
}

LoomworkExport::ExportRecord* LoomworkExport::ExportRecord::current()
{
    return currentRecord();
}

bool LoomworkExport::printPicture(QPrinter& printer, const Picture& picture, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    if (picture.isEmpty()) {
        why = tr("The page shows nothing to print.");
        return false;
    }
    GuardedDraw draw{picture, nullptr};
    const bool printed = DrawingOutput::print(printer, picture.size, draw.function(), &why);
    // failed() is asked first, so that an exception from the drawing replaces whatever message
    // print() left. It also turns the result to false when print() itself reported success.
    return !draw.failed(&why) && printed;
}
