/*
 * Checks the pixel layout that BitmapImageRep reports, both for encoded images it decodes and for
 * raw samples handed to it. Small QImages are drawn, encoded in memory as PNG, JPEG or BMP and
 * passed to imageRepWithData; the samples found through bitmapData and bytesPerRow are then
 * compared with the source image. Raw layouts go through imageRepWithBytes instead. Slots ending
 * in _data fill the table for the slot they are named after, which runs once per row. Refused
 * input is expected to give a null result, not an error of another kind.
 */
#include "platform/link/BitmapImageRep.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>
#include <QtEndian>
#include <cstring>

namespace {

// A negative quality leaves the writer's default in place. A failed write ends the whole run
// through qFatal, because a row with a broken fixture would prove nothing.
QByteArray encode(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot encode a %s fixture: %s", format, qPrintable(writer.errorString()));
    return bytes;
}

// A 5 × 3 image with a different colour in every pixel (odd width, so 24-bit rows would need padding).
QImage colourFixture(QImage::Format format)
{
    QImage image(5, 3, format);
    // The largest samples are red 163, green 145 and blue 73, so none overflows a byte. Alpha
    // falls from 255 at x = 0 to 175 at x = 4; formats without an alpha channel drop it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(40 * x + 3, 70 * y + 5, 11 * (x + y) + 7, 255 - 20 * x));
    return image;
}

QImage greyFixture(QImage::Format format)
{
    QImage image(5, 3, format);
    // Greys rise by 17 per pixel in reading order, from 0 at (0, 0) to 17 * 14 = 238 at (4, 2), so
    // the 15 values are distinct and a swapped row or column shows.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgb(17 * (x + 5 * y), 17 * (x + 5 * y), 17 * (x + 5 * y)));
    return image;
}

// A BMP header (no pixels) declaring an image of width × height in 24 bits.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    // A 14-byte file header followed by a 40-byte info header, zeroed so that fields not set below
    // read as 0.
    QByteArray bytes(54, '\0');
    // BMP fields are little-endian whatever the byte order of the host.
    auto put32 = [&](int at, quint32 v) { qToLittleEndian(v, bytes.data() + at); };
    auto put16 = [&](int at, quint16 v) { qToLittleEndian(v, bytes.data() + at); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, 54);
    // The pixels would start right behind the headers, at byte 54, which is where callers append
    // their filler.
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(width));
    put32(22, quint32(height));
    put16(26, 1);
    put16(28, 24);
    return bytes;
}

} // namespace

class TestBitmapImageRep : public QObject
{
    Q_OBJECT

private slots:
    void layoutOfDecodedImages_data();
    void layoutOfDecodedImages();
    void colourSamplesKeepTheirValues();
    void wideSamplesAreReducedToEightBits();
    void notAnImage_data();
    void notAnImage();
    void rawBytes_data();
    void rawBytes();
};

void TestBitmapImageRep::layoutOfDecodedImages_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<bool>("alpha");
    // Five pixels times the bytes per pixel: 20 for 32 bits, 10 for 16 and 5 for 8. It is a
    // minimum because rows may be padded.
    QTest::addColumn<int>("minimumBytesPerRow");

    QImage indexedGreyAlpha = greyFixture(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8);
    {
        // A grey palette with one translucent entry.
        QList<QRgb> table = indexedGreyAlpha.colorTable();
        // Red, green and blue stay equal, so the palette is still grey and only alpha is added:
        // the row below expects two samples, not four.
        table[0] = qRgba(0, 0, 0, 0);
        indexedGreyAlpha.setColorTable(table);
    }

    // Three samples in 32 bits: opaque colour keeps a fourth, unused byte per pixel, so
    // samplesPerPixel times 8 does not give bitsPerPixel here.
    QTest::newRow("png rgb") << encode(colourFixture(QImage::Format_RGB32), "png") << 3 << 32 << false << 20;
    QTest::newRow("png rgb888") << encode(colourFixture(QImage::Format_RGB888), "png") << 3 << 32 << false
                                << 20;
    QTest::newRow("png rgba") << encode(colourFixture(QImage::Format_ARGB32), "png") << 4 << 32 << true << 20;
    QTest::newRow("jpeg colour") << encode(colourFixture(QImage::Format_RGB32), "jpeg") << 3 << 32 << false
                                 << 20;
    QTest::newRow("png grey") << encode(greyFixture(QImage::Format_Grayscale8), "png") << 1 << 8 << false
                              << 5;
    QTest::newRow("jpeg grey") << encode(greyFixture(QImage::Format_Grayscale8), "jpeg") << 1 << 8 << false
                               << 5;
    // The file stores palette indices, yet a palette of greys alone must come out as one grey
    // sample per pixel.
    QTest::newRow("bmp grey palette")
        << encode(greyFixture(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8), "bmp") << 1
        << 8 << false << 5;
    QTest::newRow("png grey palette with alpha") << encode(indexedGreyAlpha, "png") << 2 << 16 << true << 10;
}

void TestBitmapImageRep::layoutOfDecodedImages()
{
    QFETCH(QByteArray, data);
    QFETCH(int, samples);
    QFETCH(int, bitsPerPixel);
    QFETCH(bool, alpha);
    QFETCH(int, minimumBytesPerRow);

    const auto rep = BitmapImageRep::imageRepWithData(data);
    // A failed QVERIFY returns from the slot, so the null result is not dereferenced below.
    QVERIFY(rep);
    QCOMPARE(rep->pixelsWide(), 5);
    QCOMPARE(rep->pixelsHigh(), 3);
    QCOMPARE(rep->samplesPerPixel(), samples);
    QCOMPARE(rep->bitsPerPixel(), bitsPerPixel);
    QCOMPARE(rep->hasAlpha(), alpha);
    QCOMPARE(rep->isPlanar(), false);
    QVERIFY(rep->bytesPerRow() >= minimumBytesPerRow);
    // Widened before multiplying, so the product is not limited to the range of int.
    QVERIFY(rep->bitmapDataLength() >= qsizetype(rep->bytesPerRow()) * rep->pixelsHigh());
    QVERIFY(rep->description().contains(QStringLiteral("5x3")));
}

void TestBitmapImageRep::colourSamplesKeepTheirValues()
{
    const QImage source = colourFixture(QImage::Format_ARGB32);
    for (const bool withAlpha : {false, true}) {
        const QImage image = withAlpha ? source : source.convertToFormat(QImage::Format_RGB32);
        // PNG is lossless, which is what allows exact comparison of samples; a JPEG fixture would
        // need a tolerance.
        const auto rep = BitmapImageRep::imageRepWithData(encode(image, "png"));
        QVERIFY(rep);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x) {
                // Pixels are 4 bytes apart with or without alpha, and rows are bytesPerRow apart:
                // pixel (2, 1) starts at bytesPerRow + 8.
                const uchar* p = rep->bitmapData() + y * rep->bytesPerRow() + x * 4;
                const QRgb expected = image.pixel(x, y);
                QCOMPARE(int(p[0]), qRed(expected));
                QCOMPARE(int(p[1]), qGreen(expected));
                QCOMPARE(int(p[2]), qBlue(expected));
                // Not premultiplied: the colour samples above are the image's own.
                if (withAlpha)
                    QCOMPARE(int(p[3]), qAlpha(expected));
            }
        }
    }
    // Grey samples are the grey values, one byte each.
    const QImage grey = greyFixture(QImage::Format_Grayscale8);
    const auto rep = BitmapImageRep::imageRepWithData(encode(grey, "png"));
    QVERIFY(rep);
    // Only the 5 pixel bytes of each row are compared, since the padding behind them has no
    // defined content and QImage pads its own rows to 8 bytes here.
    for (int y = 0; y < 3; ++y)
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(rep->bitmapData() + y * rep->bytesPerRow()), 5),
                 QByteArray(reinterpret_cast<const char*>(grey.constScanLine(y)), 5));
}

void TestBitmapImageRep::wideSamplesAreReducedToEightBits()
{
    QImage wide(2, 1, QImage::Format_RGBX64);
    // Each 16-bit value repeats one byte, so it reduces exactly whether the high byte is taken or
    // the value is scaled: 0x8080 gives 0x80 and 0x0101 gives 0x01.
    wide.setPixelColor(0, 0, QColor::fromRgba64(0xffff, 0x8080, 0x0000));
    wide.setPixelColor(1, 0, QColor::fromRgba64(0x0101, 0x0000, 0xffff));
    const auto rep = BitmapImageRep::imageRepWithData(encode(wide, "png"));
    QVERIFY(rep);
    QCOMPARE(rep->samplesPerPixel(), 3);
    QCOMPARE(rep->bitsPerSample(), 8);
    const uchar* p = rep->bitmapData();
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(p), 3), QByteArray("\xff\x80\x00", 3));
    // The second pixel starts at byte 4, past the unused byte of the first.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(p + 4), 3), QByteArray("\x01\x00\xff", 3));
}

void TestBitmapImageRep::notAnImage_data()
{
    QTest::addColumn<QByteArray>("data");
    const QByteArray jpeg = encode(colourFixture(QImage::Format_RGB32), "jpeg");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("this is no image");
    // Twenty bytes still begin like a JPEG but hold no picture data, so recognising the format
    // must not be enough.
    QTest::newRow("jpeg cut after the header") << jpeg.left(20);
    // At 3 bytes per pixel this header promises 10.8 billion bytes, with 64 behind it.
    QTest::newRow("bmp declaring 60000 x 60000") << bmpHeader(60000, 60000) + QByteArray(64, '\0');
    QTest::newRow("bmp declaring zero width") << bmpHeader(0, 10) + QByteArray(64, '\0');
}

void TestBitmapImageRep::notAnImage()
{
    QFETCH(QByteArray, data);
    QVERIFY(!BitmapImageRep::imageRepWithData(data));
}

void TestBitmapImageRep::rawBytes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("bytesPerRow");
    QTest::addColumn<bool>("planar");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<bool>("accepted");

    // Two pixels take 6 bytes of each 8-byte row; 3 rows make the 24 bytes supplied.
    QTest::newRow("meshed rgb padded rows") << 3 * 8 << 2 << 3 << 3 << 24 << 8 << false << false << true;
    // Each sample has a plane of its own, so bitsPerPixel is 8 and a row is 2 bytes: 3 planes * 3
    // rows * 2 bytes = 18.
    QTest::newRow("planar rgb") << 3 * 3 * 2 << 2 << 3 << 3 << 8 << 2 << true << false << true;
    QTest::newRow("planar rgb one plane short")
        << 3 * 3 * 2 - 1 << 2 << 3 << 3 << 8 << 2 << true << false << false;
    // Two 24-bit pixels need 6 bytes, but the row has 5. The 100 bytes supplied are ample, so only
    // the layout can be the reason for refusal.
    QTest::newRow("row shorter than its pixels") << 100 << 2 << 3 << 3 << 24 << 5 << false << false << false;
    QTest::newRow("pixel smaller than its samples")
        << 100 << 2 << 3 << 3 << 16 << 8 << false << false << false;
    // With one sample in all, counting it as alpha would leave none for the picture.
    QTest::newRow("alpha without colour") << 100 << 2 << 3 << 1 << 8 << 2 << false << true << false;
    QTest::newRow("zero height") << 100 << 2 << 0 << 1 << 8 << 2 << false << false << false;
    // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits and would then seem to fit into 100
    // bytes.
    QTest::newRow("rows past 2^31 bytes")
        << 100 << 65536 << 65536 << 1 << 8 << 65536 << false << false << false;
}

void TestBitmapImageRep::rawBytes()
{
    QFETCH(int, size);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, samples);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, bytesPerRow);
    QFETCH(bool, planar);
    QFETCH(bool, alpha);
    QFETCH(bool, accepted);

    QByteArray data(size, '\x5a');
    const auto rep = BitmapImageRep::imageRepWithBytes(data, width, height, samples, bitsPerPixel,
                                                       bytesPerRow, planar, alpha);
    QCOMPARE(bool(rep), accepted);
    if (rep) {
        QCOMPARE(rep->numberOfPlanes(), planar ? samples : 1);
        // Padding and all planes count towards the length: 8 * 3 * 1 = 24 for the meshed row, 2 *
        // 3 * 3 = 18 for the planar one.
        QCOMPARE(rep->bitmapDataLength(), qsizetype(bytesPerRow) * height * rep->numberOfPlanes());
        QCOMPARE(std::memcmp(rep->bitmapData(), data.constData(), size_t(rep->bitmapDataLength())), 0);
    }
}

QTEST_GUILESS_MAIN(TestBitmapImageRep)
#include "tst_BitmapImageRep.moc"
