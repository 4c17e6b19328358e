/*
 * Runs one drawing callback, drawPicture, through DrawingOutput into a PNG, a PDF file and a
 * printer that writes PDF, then inspects the files produced. The placement rule is first checked
 * with plain numbers; the page test then uses the same function to work out where a known word
 * must lie. Images are checked by pixel, pages by size, orientation, absence of images and the
 * word's position. Sizes that cannot be drawn must be refused.
 */
#include "platform/widgets/BezierPath.h"
#include "platform/widgets/DrawingOutput.h"
#include "platform/widgets/StringDrawing.h"
#include "tests/support/PdfInspection.h"
#include "tests/support/TestParts.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A graph-sized picture: a filled square at (10, 10), a line and a word whose place can be found again.
const QSizeF kPictureSize(400, 300);

// Both parameters go unused: colours, paths and text draw without naming a painter, so they depend
// on DrawingOutput having made its own current before the call.
void drawPicture(QPainter&, const QSizeF&)
{
    Color::redColor().set();
    BezierPath::bezierPathWithRect(QRectF(10, 10, 20, 20)).fill();
    Color::blackColor().set();
    BezierPath line;
    // A zigzag with x from 50 to 249 and y from 150 to 210, inside the 400 x 300 picture; i = 13
    // gives (63, 210).
    for (int i = 0; i < 200; ++i)
        line.lineToPoint(QPointF(50 + i, 150 + (i % 7) * 10));
    line.stroke();
    // The page test searches for this word and adds 100 and 50 to its expected place, so text,
    // position and font size must change together with it.
    drawAtPoint(QStringLiteral("Marker"), {100, 50}, {Font::labelFontOfSize(12), {}});
}

} // namespace

// The same drawing code paints into images, PDF files and printers, at a point per 1/72 inch on pages.
class TestDrawingOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void placement_data();
    void placement();
    void pngIsPaintedAtScale();
    void pagesAreVectorAndLandscape_data();
    void pagesAreVectorAndLandscape();
    void emptyPictureIsRefused();

private:
    // Shared by all tests of the class, so each output needs a file name of its own.
    QTemporaryDir m_dir;
};

void TestDrawingOutput::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
    // Fixes the font, because the height and position of the word are measured later.
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
}

void TestDrawingOutput::placement_data()
{
    QTest::addColumn<QSizeF>("area");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QRectF>("expected");
    // Left is (770 - 400) / 2 = 185 and top (523 - 300) / 2 = 111.5. There is room to enlarge, but
    // a picture is only ever scaled down.
    QTest::newRow("fits: centred, unscaled")
        << QSizeF(770, 523) << QSizeF(400, 300) << QRectF(185, 111.5, 400, 300);
    // The width sets the factor, 500 / 1000 = 0.5, giving 500 x 125 and a top of (500 - 125) / 2 =
    // 187.5.
    QTest::newRow("too wide: scaled down")
        << QSizeF(500, 500) << QSizeF(1000, 250) << QRectF(0, 187.5, 500, 125);
    QTest::newRow("too tall: scaled down")
        << QSizeF(500, 500) << QSizeF(100, 1000) << QRectF(225, 0, 50, 500);
    // One zero side is enough to give a null rectangle.
    QTest::newRow("empty picture") << QSizeF(500, 500) << QSizeF(0, 100) << QRectF();
}

void TestDrawingOutput::placement()
{
    QFETCH(QSizeF, area);
    QFETCH(QSizeF, size);
    QFETCH(QRectF, expected);
    QCOMPARE(DrawingOutput::placementInArea(area, size), expected);
}

void TestDrawingOutput::pngIsPaintedAtScale()
{
    const QString fileName = m_dir.filePath(QStringLiteral("graph.png"));
    QString error;
    QVERIFY2(DrawingOutput::writePng(fileName, kPictureSize, drawPicture, 2.0, &error), qPrintable(error));
    const QImage image(fileName);
    QCOMPARE(image.size(), QSize(800, 600));
    // The square of 20 points at (10, 10) covers pixels 20..59.
    QCOMPARE(QColor(image.pixel(20, 20)), QColor(Qt::red));
    // At scale 2 the square runs from 10 * 2 = 20 up to, not including, 30 * 2 = 60. Pixels 19 and
    // 60 must therefore be pure background.
    QCOMPARE(QColor(image.pixel(59, 59)), QColor(Qt::red));
    QCOMPARE(QColor(image.pixel(19, 40)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(60, 40)), QColor(Qt::white));
}

void TestDrawingOutput::pagesAreVectorAndLandscape_data()
{
    QTest::addColumn<bool>("throughPrinter");
    QTest::newRow("PDF writer") << false;
    QTest::newRow("printer") << true;
}

void TestDrawingOutput::pagesAreVectorAndLandscape()
{
    PELION_TEST_PART();
    QFETCH(bool, throughPrinter);
    const QString fileName =
        m_dir.filePath(throughPrinter ? QStringLiteral("printed.pdf") : QStringLiteral("export.pdf"));
    QString error;
    QSizeF area;
    if (throughPrinter) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(fileName);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait); // print() turns the page
        QVERIFY2(DrawingOutput::print(printer, kPictureSize, drawPicture, &error), qPrintable(error));
        // Read only after print() has turned the page; before that it would be the portrait area.
        area = printer.pageLayout().paintRect(QPageLayout::Point).size();
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Landscape);
    } else {
        QVERIFY2(
            DrawingOutput::writePdf(fileName, kPictureSize, drawPicture, QPageSize(QPageSize::A4), &error),
            qPrintable(error));
        // A4 on its side in points, less 36 points of margin on each edge: 769.89 x 523.28.
        area = QSizeF(841.89 - 72, 595.28 - 72);
    }
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // Painted, not grabbed: a few kilobytes and no image at all.
    QVERIFY2(pdf.size() < 40000, qPrintable(QString::number(pdf.size())));
    // PDF allows the name with or without a space before it, so both spellings are searched.
    QVERIFY(!pdf.contains("/Subtype /Image") && !pdf.contains("/Subtype/Image"));
    const QSizeF page = PdfInspection::pdfPageSize(pdf);
    QVERIFY2(page.width() > page.height(),
             qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    QVERIFY(qAbs(page.width() - 841.89) < 1.0);

    // The word lies where the picture's point (100, 50) falls on the page at one point per 1/72 inch.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // Skips only the position checks; size, orientation and the absence of images have been
    // verified by now.
    if (pdftotext.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess process;
    // With -bbox the tool writes each word with its box in points from the top left of the page,
    // and "-" sends that to standard output.
    process.start(pdftotext, {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">Marker</word>)re"));
    const QRegularExpressionMatch match = word.match(html);
    QVERIFY2(match.hasMatch(), qPrintable(html));
    const QRectF placement = DrawingOutput::placementInArea(area, kPictureSize);
    // Halving the difference assumes equal margins on opposite edges. For the PDF writer the
    // margin is 36, so the word is expected at about 36 + 184.9 + 100 = 321 from the left and 36 +
    // 111.6 + 50 = 197.6 from the top.
    const double margin = (page.width() - area.width()) / 2.0;
    const double expectedLeft = margin + placement.left() + 100;
    const double expectedTop = (page.height() - area.height()) / 2.0 + placement.top() + 50;
    QVERIFY2(qAbs(match.captured(1).toDouble() - expectedLeft) < 2.0, qPrintable(match.captured(0)));
    QVERIFY2(qAbs(match.captured(2).toDouble() - expectedTop) < 4.0, qPrintable(match.captured(0)));
    // 12 units of text are 12 points on paper.
    const double height = match.captured(4).toDouble() - match.captured(2).toDouble();
    // Catches text sized in device pixels: at 1200 dots per inch, 12 pixels would be only 0.72
    // points high.
    QVERIFY2(height > 10 && height < 16, qPrintable(match.captured(0)));
}

void TestDrawingOutput::emptyPictureIsRefused()
{
    QString error;
    QVERIFY(!DrawingOutput::writePdf(m_dir.filePath(QStringLiteral("empty.pdf")), QSizeF(0, 0), drawPicture,
                                     QPageSize(QPageSize::A4), &error));
    QVERIFY(!error.isEmpty());
    // This call takes no error string, so a null image is the sign that the huge width was
    // refused.
    QVERIFY(DrawingOutput::renderImage(QSizeF(1e9, 10), drawPicture).isNull());
}

QTEST_MAIN(TestDrawingOutput)
#include "tst_DrawingOutput.moc"
