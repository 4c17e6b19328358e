/*
 * Encodes sample images with PngEncoder and holds the result against the source image and against
 * what Qt's own PNG writer stores. Both files go back through Qt's reader and are brought to one
 * 32-bit format before their pixels are compared. Further tests bound the file size, compare the
 * bytes written with cores free and with cores claimed, and check what a refused image leaves in
 * the outputs.
 */
#include "platform/core/CoreBudget.h"
#include "platform/widgets/PngEncoder.h"
#include "tests/support/SampleChart.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QtTest>

namespace {

// Returns an empty array when Qt cannot write the image, which then decodes to a null image.
QByteArray encodedByQt(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? bytes : QByteArray();
}

// QImage's comparison also looks at the format, so both sides are converted to ARGB32 first.
// Unreadable bytes give a null image.
QImage decoded(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The colour type in the IHDR chunk: 2 for RGB, 6 for RGBA.
int colourType(const QByteArray& png)
{
    // Offset 25 follows from 8 signature bytes, 4 of chunk length, 4 of chunk type, 4 of width, 4
    // of height and 1 of bit depth. Shorter data gives -1, which matches no expected type.
    return png.size() > 25 ? static_cast<unsigned char>(png.at(25)) : -1;
}

} // namespace

// PNG files written for speed decode to the very pixels Qt's own writer stores, with the resolution kept,
// and stay close to its size.
class TestPngEncoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void samePixelsAsQtsWriter_data();
    void samePixelsAsQtsWriter();
    void drawingStaysSmall();
    void sameBytesWhicheverCoresAreFree_data();
    void sameBytesWhicheverCoresAreFree();
    void nullImageIsRefused();
};

void TestPngEncoder::samePixelsAsQtsWriter_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<int>("expectedColourType");

    QTest::newRow("opaque chart") << sampleChart(QImage::Format_RGB32, Qt::white) << 2;
    QTest::newRow("premultiplied, partly transparent")
        << sampleChart(QImage::Format_ARGB32_Premultiplied, QColor(0, 128, 0, 90), QSize(611, 311)) << 6;
    // The channels of each pixel differ, so swapping red and blue would show.
    QImage odd(3, 1, QImage::Format_RGB32);
    odd.setPixel(0, 0, qRgb(255, 0, 0));
    odd.setPixel(1, 0, qRgb(0, 255, 1));
    odd.setPixel(2, 0, qRgb(1, 2, 253));
    QTest::newRow("three pixels") << odd << 2;
    // The width of 37 leaves padding at the end of each 40-byte scan line. Values wrap past 255:
    // the last pixel is 36 * 7 + 18 * 3 = 306, stored as 50.
    QImage gray(37, 19, QImage::Format_Grayscale8);
    for (int y = 0; y < gray.height(); ++y)
        for (int x = 0; x < gray.width(); ++x)
            gray.scanLine(y)[x] = static_cast<uchar>(x * 7 + y * 3);
    QTest::newRow("grayscale") << gray << 2;
    QImage texts = sampleChart(QImage::Format_RGB888, Qt::white, QSize(301, 77));
    // The dash is outside Latin-1, so the text must survive in a wider encoding.
    texts.setText(QStringLiteral("Title"), QStringLiteral("Score – AB123"));
    QTest::newRow("RGB888 with a text") << texts << 2;
}

void TestPngEncoder::samePixelsAsQtsWriter()
{
    QFETCH(QImage, image);
    QFETCH(int, expectedColourType);

    QByteArray png;
    QString error;
    QVERIFY2(PngEncoder::encode(image, &png, &error), qPrintable(error));
    QCOMPARE(colourType(png), expectedColourType);

    const QImage ours = decoded(png);
    const QImage qts = decoded(encodedByQt(image));
    QVERIFY(!qts.isNull());
    QCOMPARE(ours.size(), image.size());
    QVERIFY2(ours == qts, "the decoded pixels differ from those of Qt's writer");

    QImage read;
    QVERIFY(read.loadFromData(png, "PNG"));
    QCOMPARE(read.dotsPerMeterX(), image.dotsPerMeterX());
    QCOMPARE(read.dotsPerMeterY(), image.dotsPerMeterY());
    for (const QString& key : image.textKeys())
        QCOMPARE(read.text(key), image.text(key));
}

void TestPngEncoder::drawingStaysSmall()
{
    const QImage image = sampleChart(QImage::Format_RGB32, Qt::white);
    QByteArray png;
    QVERIFY(PngEncoder::encode(image, &png));
    const QByteArray reference = encodedByQt(image);
    QVERIFY(!reference.isEmpty());
    // Multiplying before dividing keeps the factor of 1.5 in integers; 3 / 2 by itself would be 1.
    QVERIFY2(png.size() <= reference.size() * 3 / 2,
             qPrintable(QStringLiteral("%1 bytes against Qt's %2").arg(png.size()).arg(reference.size())));
}

void TestPngEncoder::sameBytesWhicheverCoresAreFree_data()
{
    QTest::addColumn<QImage>("image");
    QTest::newRow("opaque, 32-bit") << sampleChart(QImage::Format_RGB32, Qt::white);
    QTest::newRow("opaque, 24-bit") << sampleChart(QImage::Format_RGB888, Qt::white, QSize(917, 600));
    QTest::newRow("partly transparent")
        << sampleChart(QImage::Format_ARGB32, QColor(0, 0, 90, 40), QSize(917, 600));
}

void TestPngEncoder::sameBytesWhicheverCoresAreFree()
{
    // The strips are deflated on however many cores are free; the file must not tell how many were.
    QFETCH(QImage, image);
    QByteArray spread;
    QVERIFY(PngEncoder::encode(image, &spread));
    QByteArray alone;
    {
        // Held until the block ends, so the second encoding runs while all the budget's cores are
        // claimed.
        const CoreBudget::Claim everyCore(CoreBudget::cores());
        QVERIFY(PngEncoder::encode(image, &alone));
    }
    QCOMPARE(alone.size(), spread.size());
    QVERIFY(alone == spread);
    // None of these formats is premultiplied, so the source converts without rounding and can
    // itself be the reference.
    QCOMPARE(decoded(spread), image.convertToFormat(QImage::Format_ARGB32));
}

void TestPngEncoder::nullImageIsRefused()
{
    // Filled beforehand to show that a refusal clears the output.
    QByteArray png("left over");
    QString error;
    QVERIFY(!PngEncoder::encode(QImage(), &png, &error));
    QVERIFY(png.isEmpty());
    QVERIFY(!error.isEmpty());
}

QTEST_MAIN(TestPngEncoder)
#include "tst_PngEncoder.moc"
