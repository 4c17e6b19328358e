#pragma once

#include <QColor>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;

// Draws a picture of `size` points with its origin at (0, 0) into the painter. The painter has a painter
// drawing context current while the function runs.
using DrawFunction = std::function<void(QPainter& painter, const QSizeF& size)>;

// Renders one drawing to the screen's image formats, to PDF and to a printer by painting with the same
// drawing code, never by grabbing a widget (a grabbed widget would put a large bitmap into PDF and print).
// On a page a point is 1/72 inch: the picture is centred in the printable area of a landscape page and
// scaled down, never up, only when it does not fit.
namespace DrawingOutput {

// Margins for PDF pages, in points.
inline constexpr double kPdfMargin = 36.0;

// The rectangle, in points from the top-left of the printable area, that a picture of `size` takes.
QRectF placementInArea(const QSizeF& area, const QSizeF& size);

// Paints into an active painter whose device is a page (a printer or a PDF writer), placed as above.
void drawOnPage(QPainter& painter, const QPageLayout& layout, const QSizeF& size, const DrawFunction& draw);

// An image of size × scale pixels on the given background, in the given format (an opaque one such as
// Format_RGB32 for an opaque background); a null image for an empty, non-finite or unreasonably large size.
QImage renderImage(const QSizeF& size, const DrawFunction& draw, double scale = 1.0,
                   const QColor& background = Qt::white,
                   QImage::Format format = QImage::Format_ARGB32_Premultiplied);
bool writePng(const QString& fileName, const QSizeF& size, const DrawFunction& draw, double scale = 1.0,
              QString* errorMessage = nullptr);
// A one-page vector PDF, landscape.
bool writePdf(const QString& fileName, const QSizeF& size, const DrawFunction& draw,
              const QPageSize& pageSize = QPageSize(QPageSize::A4), QString* errorMessage = nullptr);
// Prints one landscape page on a printer the caller has set up (and maybe shown a dialog for).
bool print(QPrinter& printer, const QSizeF& size, const DrawFunction& draw, QString* errorMessage = nullptr);

} // namespace DrawingOutput
