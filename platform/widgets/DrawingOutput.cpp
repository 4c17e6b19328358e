/*
 * Turns a size in points and a draw callback into an image, a PNG file, a PDF page or a printed
 * page. PNG export goes through renderImage(), which scales points to pixels; PDF and print begin
 * a painter on their device and share drawOnPage(), which takes its rectangle from
 * placementInArea(). Both routes end in runDraw(), so the callback draws in the same coordinates
 * for each target. Failure comes back as a null image, or as false with an optional message.
 */
#include "platform/widgets/DrawingOutput.h"

#include "platform/widgets/DrawingContext.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxImageSide = 32768.0;

bool isDrawableSize(const QSizeF& size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 0.0 &&
           size.height() > 0.0;
}

QString translated(const char* text)
{
    return QCoreApplication::translate("DrawingOutput", text);
}

void runDraw(QPainter& painter, const QSizeF& size, const DrawFunction& draw)
{
    PainterContextGuard guard(painter);
    draw(painter, size);
}

} // namespace

QRectF DrawingOutput::placementInArea(const QSizeF& area, const QSizeF& size)
{
    if (!isDrawableSize(size) || !isDrawableSize(area))
        return {};
    // The 1.0 keeps small pictures at their own size. A 1400 × 500 picture in a 700 × 500 area
    // gets min(1, 0.5, 1) = 0.5, so it takes 700 × 250 at (0, 125).
    const double scale = std::min({1.0, area.width() / size.width(), area.height() / size.height()});
    const QSizeF placed = size * scale;
    return QRectF(QPointF((area.width() - placed.width()) / 2.0, (area.height() - placed.height()) / 2.0),
                  placed);
}

void DrawingOutput::drawOnPage(QPainter& painter, const QPageLayout& layout, const QSizeF& size,
                               const DrawFunction& draw)
{
    const QRectF placement = placementInArea(layout.paintRect(QPageLayout::Point).size(), size);
    if (placement.isEmpty())
        return;
    // The painter's origin is the top-left of the printable area, in device pixels.
    painter.save();
    // Makes one unit a point: at 1200 dpi it is 1200 / 72, about 16.7 device pixels. This must
    // come before the translation, whose offset is in points.
    painter.scale(painter.device()->logicalDpiX() / 72.0, painter.device()->logicalDpiY() / 72.0);
    painter.translate(placement.topLeft());
    // Both factors equal the scale chosen in placementInArea(), so proportions hold and draw still
    // works in its own `size`.
    painter.scale(placement.width() / size.width(), placement.height() / size.height());
    runDraw(painter, size, draw);
    painter.restore();
}

QImage DrawingOutput::renderImage(const QSizeF& size, const DrawFunction& draw, double scale,
                                  const QColor& background, QImage::Format format)
{
    if (!isDrawableSize(size) || !std::isfinite(scale) || !(scale > 0.0))
        return {};
    // Rounded up so that a partly covered last pixel is kept: 100.2 points at scale 2 give 201
    // pixels. The limit is tested on the doubles because converting one beyond int's range is
    // undefined.
    const double width = std::ceil(size.width() * scale);
    const double height = std::ceil(size.height() * scale);
    if (width > kMaxImageSide || height > kMaxImageSide)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull())
        return {};
    // A new QImage has uninitialised pixels, so the fill has to come before any drawing.
    image.fill(background);
    QPainter painter(&image);
    painter.scale(scale, scale);
    runDraw(painter, size, draw);
    // Ended before the image is handed out, so that no active painter still refers to it.
    painter.end();
    return image;
}

bool DrawingOutput::writePng(const QString& fileName, const QSizeF& size, const DrawFunction& draw,
                             double scale, QString* errorMessage)
{
    const QImage image = renderImage(size, draw, scale);
    if (image.isNull()) {
        if (errorMessage)
            *errorMessage = translated("The picture is empty or too large to export.");
        return false;
    }
    if (!image.save(fileName, "PNG")) {
        if (errorMessage)
            *errorMessage = translated("Could not write the file “%1”.").arg(fileName);
        return false;
    }
    return true;
}

bool DrawingOutput::writePdf(const QString& fileName, const QSizeF& size, const DrawFunction& draw,
                             const QPageSize& pageSize, QString* errorMessage)
{
    if (!isDrawableSize(size)) {
        if (errorMessage)
            *errorMessage = translated("The picture is empty.");
        return false;
    }
    QPdfWriter writer(fileName);
    writer.setCreator(QCoreApplication::applicationName());
    const QPageLayout layout(pageSize, QPageLayout::Landscape,
                             QMarginsF(kPdfMargin, kPdfMargin, kPdfMargin, kPdfMargin), QPageLayout::Point);
    // Set before the painter begins, so that the first and only page already has this size and
    // these margins.
    writer.setPageLayout(layout);
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (errorMessage)
            *errorMessage = translated("Could not write the file “%1”.").arg(fileName);
        return false;
    }
    drawOnPage(painter, writer.pageLayout(), size, draw);
    return painter.end();
}

bool DrawingOutput::print(QPrinter& printer, const QSizeF& size, const DrawFunction& draw,
                          QString* errorMessage)
{
    if (!isDrawableSize(size)) {
        if (errorMessage)
            *errorMessage = translated("The picture is empty.");
        return false;
    }
    // Replaces whatever orientation the printer came with, and does so before begin() starts the
    // page.
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (errorMessage)
            *errorMessage = translated("The printer could not be started.");
        return false;
    }
    drawOnPage(painter, printer.pageLayout(), size, draw);
    return painter.end();
}
