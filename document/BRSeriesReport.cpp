/*
 * Lays out and paints a series report: table pages first, then one page for each graph. layoutOf()
 * measures the rows and decides which row starts each page, and paint() then draws the pages from
 * that result. Measuring and drawing share the same fonts, widths and wrap(), and they must keep
 * doing so, or rows would run over each other or into the footer. pdf() runs the same paint() on a
 * PDF writer that writes to memory. Failures come back as false or an empty result with a
 * localised reason.
 */
#include "document/BRSeriesReport.h"

#include "document/BRScoringGuide.h"
#include "platform/widgets/DrawingContext.h"
#include "platform/widgets/DrawingOutput.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <exception>

namespace BRSeriesReport {

namespace {

QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// Everything is laid out in points (1/72 inch) from the top-left of the page's printable area.
constexpr double kMargin = 36.0;
// Text sizes are in points on paper, like the other measures, because paint() scales the painter
// before anything is drawn.
constexpr int kTextSize = 9;
constexpr int kTitleSize = 14;
constexpr double kCellPadding = 3.0;
constexpr double kTitleGap = 12.0;
constexpr double kFooterHeight = 18.0;

// Column widths; the note takes what is left of the page's width.
constexpr double kDateWidth = 72.0;
constexpr double kAgeWidth = 52.0;
constexpr double kCategoryWidth = 56.0;
constexpr double kTotalWidth = 40.0;
constexpr int kColumnCount = 9;
// The note is the last column. Loops that run up to kNoteColumn therefore cover exactly the eight
// fixed-width columns.
constexpr int kNoteColumn = kColumnCount - 1;

// Used for measuring as well as for painting, so that line breaks and heights worked out
// beforehand match what is drawn.
QFont reportFont(int size, bool bold = false)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size); // the painter is scaled to points, so a pixel here is a point on paper
    font.setBold(bold);
    return font;
}

// The report's notes come from any platform: carriage returns end lines too.
QString withLineFeeds(QString text)
{
    // Pairs are replaced first. The other way round, each "\r\n" would become two line feeds and
    // leave a blank line in the note.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Text broken into lines that fit a width; with a height limit, what does not fit is cut and the last
// line shown ends with an ellipsis.
struct Wrapped
{
    QStringList lines;
    double lineHeight = 0.0;
    double height() const { return lines.size() * lineHeight; }
};

// Each paragraph is broken by a QTextLayout of its own, and its lines are collected as plain
// strings that drawLines() can place. A maxHeight of 0 means no limit. Words longer than the width
// are broken inside the word.
Wrapped wrap(const QString& text, const QFont& font, double width, double maxHeight = 0.0)
{
    Wrapped wrapped;
    const QFontMetricsF metrics(font);
    wrapped.lineHeight = metrics.lineSpacing();
    // Whole lines only, and at least one: a height of 50 with lines of 12 gives 4. The value -1
    // stands for no limit.
    const qsizetype maxLines =
        maxHeight > 0.0 ? std::max<qsizetype>(1, static_cast<qsizetype>(maxHeight / wrapped.lineHeight)) : -1;
    const QStringList paragraphs = withLineFeeds(text).split(QLatin1Char('\n'));
    bool cut = false;
    for (const QString& paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            any = true;
            // The limit is tested once a further line exists, not when the last allowed one is
            // added. Text that fills the limit exactly is therefore not marked as cut; with a
            // limit of 4, only a fifth line marks it.
            if (maxLines >= 0 && wrapped.lines.size() == maxLines) {
                cut = true;
                break;
            }
            wrapped.lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // A blank line in the text keeps its place: if the layout yields no line for an empty
        // paragraph, an empty one is added here, under the same limit.
        if (!any) {
            if (maxLines >= 0 && wrapped.lines.size() == maxLines)
                cut = true;
            else
                wrapped.lines << QString();
        }
        if (cut)
            break;
    }
    if (cut && !wrapped.lines.isEmpty()) {
        QString& last = wrapped.lines.last();
        // The ellipsis is appended before eliding so that it shows even when the last line has
        // room to spare. If eliding ends the line with something other than this character, the
        // line is shortened again to leave room and the character is added.
        last = metrics.elidedText(last + QStringLiteral(" …"), Qt::ElideRight, width);
        if (!last.endsWith(QChar(0x2026)))
            last =
                metrics.elidedText(last, Qt::ElideRight, width - metrics.horizontalAdvance(QChar(0x2026))) +
                QChar(0x2026);
    }
    return wrapped;
}

// x holds the left edge of each column plus one more entry, the right edge of the table, which
// backgrounds and the header's rule run to.
struct Geometry
{
    QSizeF area;      // the printable area, in points
    double body = 0.; // height for table rows below the header row, on pages after the first
    double columns[kColumnCount] = {};
    double x[kColumnCount + 1] = {};
};

// The titles must come in column order and number kColumnCount: two, the five categories, then two
// more make nine.
QStringList headerTitles()
{
    QStringList titles{localized("Exam Date"), localized("Age")};
    for (BRScoringGuide::Category category : BRScoringGuide::kCategories)
        titles << BRScoringGuide::categoryName(category);
    titles << localized("Total") << localized("Note");
    return titles;
}

// Gives the eight cells before the note, in the order of headerTitles(). The note is left out
// because drawRow() wraps it, while these are single lines.
QStringList cellsOf(const Row& row)
{
    QStringList cells{row.examDate, row.age};
    for (std::int64_t score : row.scores)
        cells << QString::number(score);
    cells << QString::number(row.total);
    return cells;
}

// The eight fixed columns add up to 72 + 52 + 5 × 56 + 40 = 444 points. On landscape A4, about 842
// points wide, the margins leave 770, so the note gets about 326. It never gets less than 80.
Geometry geometryOf(const QPageLayout& layout)
{
    Geometry g;
    g.area = layout.paintRect(QPageLayout::Point).size();
    const double fixed[] = {kDateWidth,     kAgeWidth,      kCategoryWidth, kCategoryWidth,
                            kCategoryWidth, kCategoryWidth, kCategoryWidth, kTotalWidth};
    double used = 0.0;
    for (int i = 0; i < kNoteColumn; ++i) {
        g.columns[i] = fixed[i];
        used += fixed[i];
    }
    g.columns[kNoteColumn] = std::max(80.0, g.area.width() - used);
    // Running sums of the widths: x[1] is 72, x[2] is 124, and x[8], where the note starts, is
    // 444.
    for (int i = 0; i < kColumnCount; ++i)
        g.x[i + 1] = g.x[i] + g.columns[i];
    return g;
}

double cellTextWidth(const Geometry& g, int column)
{
    return std::max(1.0, g.columns[column] - 2 * kCellPadding);
}

// The tallest wrapped title sets the height for the whole row. Titles depend on the language, so
// the height is measured rather than fixed.
double headerRowHeight(const Geometry& g)
{
    const QFont font = reportFont(kTextSize, true);
    const QStringList titles = headerTitles();
    double height = 0.0;
    for (int c = 0; c < kColumnCount; ++c)
        height = std::max(height, wrap(titles.at(c), font, cellTextWidth(g, c)).height());
    return height + 2 * kCellPadding;
}

// Room for the two lines of drawTitleBlock(), which returns this same height, so the table starts
// where layoutOf() assumed it would.
double titleBlockHeight()
{
    return 2 * QFontMetricsF(reportFont(kTitleSize, true)).lineSpacing() + kTitleGap;
}

double runningHeaderHeight()
{
    return QFontMetricsF(reportFont(kTextSize)).lineSpacing() + kTitleGap / 2;
}

// The height a row takes, its note cut to what fits on one page.
double rowHeight(const Geometry& g, const Row& row, double pageBody)
{
    // The note alone decides the height, since the other cells are drawn as one elided line each.
    // The line minimum keeps room for those cells.
    const double maxNote = pageBody - 2 * kCellPadding;
    const Wrapped note = wrap(row.note, reportFont(kTextSize), cellTextWidth(g, kNoteColumn), maxNote);
    return std::max(note.height(), QFontMetricsF(reportFont(kTextSize)).lineSpacing()) + 2 * kCellPadding;
}

// The result of measuring, handed to the drawing functions. firstBody and otherBody are the
// heights left for rows on the first page and on later ones; they differ because the title block
// is taller than the running header.
struct Layout
{
    Geometry g;
    double header = 0.0;
    double firstBody = 0.0;
    double otherBody = 0.0;
    QList<qsizetype> starts;
};

// Fills pages from the top. With 100 points left and rows of 60 and 50, the first row leaves 40,
// so the second opens a new page and its 50 is taken from otherBody. starts begins with 0 even
// without rows, which is why an empty table still has a page.
Layout layoutOf(const Contents& contents, const QPageLayout& pageLayout)
{
    Layout l;
    l.g = geometryOf(pageLayout);
    l.header = headerRowHeight(l.g);
    l.firstBody = std::max(1.0, l.g.area.height() - kFooterHeight - titleBlockHeight() - l.header);
    l.otherBody = std::max(1.0, l.g.area.height() - kFooterHeight - runningHeaderHeight() - l.header);
    l.starts << 0;
    double left = l.firstBody;
    for (qsizetype i = 0; i < contents.rows.size(); ++i) {
        // Measured against otherBody on every page, the first included, because drawRow() uses the
        // same limit. A different value in either place would make the painted height differ from
        // the one counted here.
        const double h = rowHeight(l.g, contents.rows.at(i), l.otherBody);
        // The second condition keeps a row that already opens a page where it is, however tall, so
        // the same index is never listed twice.
        if (h > left && i > l.starts.last()) {
            l.starts << i;
            left = l.otherBody;
        }
        left -= h;
    }
    return l;
}

// Text is placed by its baseline, so the first line starts one ascent below the top of the box.
// The painter's font must already be the one the text was wrapped with. Only horizontal centring
// is looked at; other alignments draw from the left edge.
void drawLines(QPainter& painter, const Wrapped& text, const QRectF& box, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(painter.font());
    double y = box.top() + metrics.ascent();
    for (const QString& line : text.lines) {
        double x = box.left();
        if (alignment & Qt::AlignHCenter)
            x += (box.width() - metrics.horizontalAdvance(line)) / 2.0;
        painter.drawText(QPointF(x, y), line);
        y += text.lineHeight;
    }
}

// The strip used here is the kFooterHeight that layoutOf() takes off every page's row space.
void drawFooter(QPainter& painter, const Geometry& g, int page, int pages)
{
    painter.setFont(reportFont(kTextSize));
    const QString number = QStringLiteral("%1 / %2").arg(page).arg(pages);
    const QRectF box(0, g.area.height() - kFooterHeight, g.area.width(), kFooterHeight);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, number);
}

// Stays on one line, elided if necessary, because runningHeaderHeight() allows for one only. Table
// pages pass an empty text and show just the identifier.
void drawRunningHeader(QPainter& painter, const Contents& contents, const Geometry& g, const QString& what)
{
    painter.setFont(reportFont(kTextSize));
    const QString text =
        what.isEmpty() ? contents.identifier : contents.identifier + QStringLiteral(" — ") + what;
    painter.drawText(QRectF(0, 0, g.area.width(), runningHeaderHeight()), Qt::AlignLeft | Qt::AlignTop,
                     QFontMetricsF(painter.font()).elidedText(text, Qt::ElideRight, g.area.width()));
}

double drawTitleBlock(QPainter& painter, const Contents& contents, const Geometry& g)
{
    const QFont font = reportFont(kTitleSize, true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString identifier = localized("Identifier: %1").arg(contents.identifier);
    const QString birth = localized("Birth Date: %1").arg(contents.birthDate);
    painter.drawText(QPointF(0, metrics.ascent()),
                     metrics.elidedText(identifier, Qt::ElideRight, g.area.width()));
    painter.drawText(QPointF(0, metrics.lineSpacing() + metrics.ascent()), birth);
    return titleBlockHeight();
}

void drawRowBackground(QPainter& painter, const Geometry& g, double y, double height, const QColor& fill)
{
    painter.fillRect(QRectF(0, y, g.x[kColumnCount], height), fill);
}

// Returns the y below the row, as drawRow() does, so the caller can pass it on to whatever is
// drawn next.
double drawHeaderRow(QPainter& painter, const Layout& l, double y)
{
    const QFont font = reportFont(kTextSize, true);
    painter.setFont(font);
    drawRowBackground(painter, l.g, y, l.header, QColor(230, 230, 230));
    const QStringList titles = headerTitles();
    for (int c = 0; c < kColumnCount; ++c) {
        const QRectF box(l.g.x[c] + kCellPadding, y + kCellPadding, cellTextWidth(l.g, c), l.header);
        drawLines(painter, wrap(titles.at(c), font, box.width()), box,
                  c == kNoteColumn || c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    painter.setPen(QPen(Qt::black, 0.75));
    painter.drawLine(QPointF(0, y + l.header), QPointF(l.g.x[kColumnCount], y + l.header));
    return y + l.header;
}

// Works out the height again with the call layoutOf() made, and wraps the note with the same width
// and limit. The background is painted first so that it does not cover the text.
double drawRow(QPainter& painter, const Layout& l, const Row& row, double y, bool shaded)
{
    const QFont font = reportFont(kTextSize);
    painter.setFont(font);
    const double height = rowHeight(l.g, row, l.otherBody);
    if (shaded)
        drawRowBackground(painter, l.g, y, height, QColor(245, 245, 245));
    const QStringList cells = cellsOf(row);
    for (int c = 0; c < kNoteColumn; ++c) {
        const QRectF box(l.g.x[c] + kCellPadding, y + kCellPadding, cellTextWidth(l.g, c), height);
        Wrapped one;
        one.lineHeight = QFontMetricsF(font).lineSpacing();
        one.lines << QFontMetricsF(font).elidedText(cells.at(c), Qt::ElideRight, box.width());
        drawLines(painter, one, box, c == 0 ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    const QRectF noteBox(l.g.x[kNoteColumn] + kCellPadding, y + kCellPadding, cellTextWidth(l.g, kNoteColumn),
                         height);
    drawLines(painter, wrap(row.note, font, noteBox.width(), l.otherBody - 2 * kCellPadding), noteBox,
              Qt::AlignLeft);
    return y + height;
}

// Call only from within a catch block: it rethrows the exception being handled to learn its type,
// and without one the program would terminate. Anything not derived from std::exception gets a
// general message.
QString describeCurrentException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return localized("The graph could not be drawn.");
    }
}

} // namespace

QPageLayout pageLayout()
{
    return QPageLayout(LoomworkExport::defaultPageSize(), QPageLayout::Landscape,
                       QMarginsF(kMargin, kMargin, kMargin, kMargin), QPageLayout::Point);
}

QList<qsizetype> tablePages(const Contents& contents, const QPageLayout& layout)
{
    return layoutOf(contents, layout).starts;
}

// Lays out the whole table to count its pages. The number agrees with the "i / N" that paint()
// prints as long as the device takes the layout as given.
int pageCount(const Contents& contents, const QPageLayout& layout)
{
    return static_cast<int>(tablePages(contents, layout).size() + contents.graphs.size());
}

// A null error is allowed; the reason then goes into a local string. *error is written only on
// failure, so an earlier text in it survives success.
bool paint(QPagedPaintDevice& device, const Contents& contents, const QPageLayout& layout, QString* error)
{
    QString ignored;
    QString& why = error ? *error : ignored;
    // The page layout has to be set before the painter begins, so that it holds for the first
    // page. The rows are then laid out from what the device reports back, since a printer may not
    // accept every layout.
    device.setPageLayout(layout);
    const Layout l = layoutOf(contents, device.pageLayout());
    const int pages = static_cast<int>(l.starts.size() + contents.graphs.size());

    QPainter painter;
    if (!painter.begin(&device)) {
        why = localized("The report could not be started.");
        return false;
    }
    // Points from the top-left of the printable area.
    painter.scale(device.logicalDpiX() / 72.0, device.logicalDpiY() / 72.0);
    painter.setRenderHint(QPainter::Antialiasing);

    int page = 0;
    for (qsizetype p = 0; p < l.starts.size(); ++p) {
        // The device starts out on its first page, so a new one is requested only from the second
        // on. The graph loop needs no such test because at least one table page always comes
        // first.
        if (page > 0)
            device.newPage();
        ++page;
        double y = 0.0;
        if (p == 0) {
            y = drawTitleBlock(painter, contents, l.g);
        } else {
            drawRunningHeader(painter, contents, l.g, QString());
            y = runningHeaderHeight();
        }
        y = drawHeaderRow(painter, l, y);
        // A page ends where the next one starts, and the last page at the end of the rows. With
        // starts 0, 12, 25 and 30 rows, the pages hold rows 0–11, 12–24 and 25–29. Shading follows
        // the row's index in the whole table, so the stripes carry on across pages.
        const qsizetype end = p + 1 < l.starts.size() ? l.starts.at(p + 1) : contents.rows.size();
        for (qsizetype r = l.starts.at(p); r < end; ++r)
            y = drawRow(painter, l, contents.rows.at(r), y, r % 2 == 1);
        if (contents.rows.isEmpty()) {
            painter.setFont(reportFont(kTextSize));
            painter.drawText(QPointF(kCellPadding, y + kCellPadding + QFontMetricsF(painter.font()).ascent()),
                             localized("No examinations."));
        }
        drawFooter(painter, l.g, page, pages);
    }

    for (const Graph& graph : contents.graphs) {
        device.newPage();
        ++page;
        drawRunningHeader(painter, contents, l.g, graph.title);
        const double top = runningHeaderHeight();
        const QSizeF area(l.g.area.width(), l.g.area.height() - top - kFooterHeight);
        const QRectF placement = DrawingOutput::placementInArea(area, graph.picture.size);
        // A graph with nothing to draw still gets its page with header and footer, so the total
        // printed on every page stays right.
        if (!graph.picture.isEmpty() && !placement.isEmpty()) {
            painter.save();
            painter.translate(placement.left(), top + placement.top());
            // Lets the picture draw in its own size while it fills the placement: a picture 400
            // wide placed at 600 is scaled by 1.5.
            painter.scale(placement.width() / graph.picture.size.width(),
                          placement.height() / graph.picture.size.height());
            try {
                if (graph.show)
                    graph.show();
                // The guard lives inside the try block, so it is gone before either restore()
                // runs, also when drawing throws. That keeps the painter's saved states in order.
                PainterContextGuard guard(painter);
                graph.picture.draw(painter, graph.picture.size);
            } catch (...) {
                why = describeCurrentException();
                painter.restore();
                // The painter is ended here by hand because the report stops at the first graph
                // that fails. Pages already painted are not taken back from the device.
                painter.end();
                return false;
            }
            painter.restore();
        }
        drawFooter(painter, l.g, page, pages);
    }
    if (!painter.end()) {
        why = localized("The report could not be finished.");
        return false;
    }
    return true;
}

QByteArray pdf(const Contents& contents, const QString& title, QString* error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(title);
        // Must be set before paint(), which reads the device's resolution for its scale: 1200 / 72
        // is about 16.7 device units to a point. Sizes on paper do not depend on it.
        writer.setResolution(1200);
        // A failed report gives an empty array rather than the pages written so far. On success
        // the writer is destroyed at the end of the block, before the bytes are returned.
        if (!paint(writer, contents, pageLayout(), error))
            return {};
    }
    return bytes;
}

} // namespace BRSeriesReport
