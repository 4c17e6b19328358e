/*
 * Hands answers to LW_Link and examines the DICOM files it stores, reading them back with pydicom
 * and checking them with dciodvfy. Each test sets up an Environment with a fixed moment and a log,
 * passes an image and its details to doLinkFromLW or writeSecondaryCapture, then compares the
 * folder, the file and the log lines with what it expects. One LW_Link serves the whole suite, and
 * the BrowserController decides which folder it writes to. cleanup empties that folder after each
 * test and data row, so numbering starts again at JTD100001.dcm.
 */
#include "LinkTestSupport.h"
#include "platform/link/BitmapImageRep.h"
#include "plugin/LW_Link.h"
#include "tests/support/FullFileSystem.h"
#include "viewer/BrowserController.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>
#include <memory>

using namespace linktest;

namespace {

// 2025-12-18 23:59:59.75 UTC: a conversion a quarter second before midnight (in UTC).
const Date kConversionMoment = Date::fromTimeIntervalSince1970(1766102399.75);

// Makes a bitmap file whose header claims any size, followed by just 64 zero bytes. The
// malformed-answer rows use it to declare dimensions that no real pixel data backs up.
QByteArray bmpHeader(qint32 width, qint32 height)
{
    QByteArray bytes(54, '\0');
    qToLittleEndian<quint16>(0x4d42, bytes.data());
    qToLittleEndian<quint32>(54, bytes.data() + 2);
    // The pixels start right after the header, so this offset equals the header's own length of
    // 54.
    qToLittleEndian<quint32>(54, bytes.data() + 10);
    qToLittleEndian<quint32>(40, bytes.data() + 14);
    qToLittleEndian<quint32>(quint32(width), bytes.data() + 18);
    qToLittleEndian<quint32>(quint32(height), bytes.data() + 22);
    qToLittleEndian<quint16>(1, bytes.data() + 26);
    qToLittleEndian<quint16>(24, bytes.data() + 28);
    return bytes + QByteArray(64, '\0');
}

// For the 5 by 3 images used here the samples run from 0 to 17 * 4 + 50 * 2 = 168. They fit a byte
// and no two are alike, so a shifted or swapped sample shows.
QImage greyImage(int w, int h)
{
    QImage image(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.scanLine(y)[x] = uchar(17 * x + 50 * y);
    return image;
}

// A PNG of grey-and-alpha pixels (colour type 4), which Qt writes only as colour: built by hand.
QByteArray greyAlphaPng(int w, int h, const QByteArray& greyAlphaRows)
{
    // The CRC-32 that PNG prescribes, worked out bit by bit from the low end. It has to be right,
    // as decoders check it before they accept a chunk.
    auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : bytes) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        return c ^ 0xFFFFFFFFu;
    };
    // A chunk is its length, type, data and checksum. The length counts the data alone while the
    // checksum covers type and data, which is why those two are joined first.
    auto chunk = [&](const char* type, const QByteArray& data) {
        QByteArray out(4, '\0');
        qToBigEndian<quint32>(quint32(data.size()), out.data());
        const QByteArray body = QByteArray(type) + data;
        QByteArray sum(4, '\0');
        qToBigEndian<quint32>(crc(body), sum.data());
        return out + body + sum;
    };
    // The bytes not set below stay zero, which selects PNG's standard compression and filtering
    // and no interlacing.
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(quint32(w), header.data());
    qToBigEndian<quint32>(quint32(h), header.data() + 4);
    header[8] = 8; // bits per sample
    header[9] = 4; // grey with alpha
    QByteArray raw;
    // Each row is preceded by a zero byte, meaning that it is stored unfiltered. With w = 5 a row
    // is 10 bytes of grey and alpha pairs, so row 1 is taken from offset 10 and takes up 11 bytes
    // in raw.
    for (int y = 0; y < h; ++y)
        raw += '\0' + greyAlphaRows.mid(qsizetype(y) * w * 2, qsizetype(w) * 2);
    const QByteArray zlib = qCompress(raw).mid(4); // without Qt's length prefix
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", zlib) +
           chunk("IEND", QByteArray());
}

// A JPEG large enough that its first half ends inside the compressed scan, not in its header.
QByteArray noisyJpeg()
{
    // Three different, quickly changing patterns leave the encoder little to compress away, so the
    // scan makes up most of the file. Cut in half, the JPEG still has a whole header and must be
    // reported as damaged, not as no image.
    QImage image(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * y) % 256, (x ^ y) & 255, (7 * x + 3 * y) % 256));
    return encode(image, "jpeg");
}

// Leaves the sender empty, as these tests pass the notification straight to the conversion.
DistributedNotification answer(const QVariantMap& userInfo)
{
    DistributedNotification n;
    n.name = QStringLiteral("org.example.Linked.osirixLink");
    n.object = QStringLiteral("OsirixLinkReturn");
    n.userInfo = userInfo;
    return n;
}

// Expected dates follow the time zone of the machine running the test. Noon UTC on 2010-01-01 is
// 20100101 in most zones but 20100102 at UTC+13.
QString localDicomDate(const Date& d)
{
    return d.toQDateTime().toLocalTime().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

class TestLW_Link : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void conversion_data();
    void conversion();
    void detailsOfTheAnswer_data();
    void detailsOfTheAnswer();
    void malformedAnswerWritesNothing_data();
    void malformedAnswerWritesNothing();
    void photoIsTurnedAsItsOrientationSays();
    void textsAreFittedAndTheChangesLogged_data();
    void textsAreFittedAndTheChangesLogged();
    void answerIsFiledWithItsStudy_data();
    void answerIsFiledWithItsStudy();
    void answersNeverReplaceWaitingFiles();
    void failedWriteIsLogged();
    void fullDiskIsLoggedAndLeavesNothing();

private:
    QString incoming() const { return m_documents.filePath(QStringLiteral("INCOMING.noindex")); }
    QStringList incomingEntries() const
    {
        // Hidden and system entries are listed too, so a temporary file left behind breaks the
        // comparison. Sorting by name lets tests compare with a fixed list.
        return QDir(incoming()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    // Declared before m_browser and so destroyed after it: the directory outlives the browser that
    // uses it.
    QTemporaryDir m_documents;
    std::unique_ptr<BrowserController> m_browser;
    LW_Link m_link;
};

void TestLW_Link::initTestCase()
{
    QVERIFY(m_documents.isValid());
    // m_link is never told where to write. It finds the folder through the browser, so one must
    // exist before the first conversion.
    m_browser = std::make_unique<BrowserController>(m_documents.path());
    QVERIFY(m_browser->createDirectories());
    QVERIFY(QDir(incoming()).exists());
}

void TestLW_Link::cleanup()
{
    QDir dir(incoming());
    // failedWriteIsLogged deletes the folder itself, and later tests need it back.
    dir.mkpath(QStringLiteral("."));
    for (const QString& name : incomingEntries())
        dir.remove(name);
}

// A row gives either an encoded image, sent as an answer, or raw bytes with a layout, for
// arrangements of pixels that an image file cannot dictate. The expected pixels are written sample
// by sample per pixel in both cases.
void TestLW_Link::conversion_data()
{
    QTest::addColumn<QByteArray>("encoded"); // sent as "JPEG" when not empty
    QTest::addColumn<QByteArray>("raw");     // otherwise a bitmap over these bytes
    QTest::addColumn<QList<int>>("layout");  // w, h, samples, bits per pixel, bytes per row
    QTest::addColumn<bool>("planar");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<int>("samples");
    QTest::addColumn<QString>("photometric");
    QTest::addColumn<int>("planarConfiguration"); // -1: absent
    QTest::addColumn<QByteArray>("pixels");       // meshed, as a reader unpacks them

    {
        // 5 RGB pixels in 15 bytes, each row padded to 16 with a byte that must not appear.
        QByteArray raw;
        QByteArray pixels;
        for (int y = 0; y < 3; ++y) {
            // Five pixels of three samples make 15 bytes, and the padding byte makes the 16 given
            // as bytes per row. Sample i of row y is 16 * y + i, so pixel 2 of row 1 is 22, 23,
            // 24.
            for (int i = 0; i < 15; ++i) {
                raw.append(char(16 * y + i));
                pixels.append(char(16 * y + i));
            }
            raw.append('\xee');
        }
        QTest::newRow("rgb rows with padding") << QByteArray() << raw << QList<int>{5, 3, 3, 24, 16} << false
                                               << false << 3 << "RGB" << 0 << pixels;
    }
    {
        // Three planes of 3 rows, each row 5 samples and a padding byte.
        QByteArray raw;
        QByteArray pixels(5 * 3 * 3, '\0');
        for (int plane = 0; plane < 3; ++plane) {
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 5; ++x) {
                    // The value tells where it came from: plane 2, row 1, column 3 gives 213. It
                    // is appended to raw in plane order but expected at index (1 * 5 + 3) * 3 + 2
                    // = 26 of pixels.
                    const char v = char(100 * plane + 10 * y + x);
                    raw.append(v);
                    pixels[(y * 5 + x) * 3 + plane] = v;
                }
                raw.append('\xee');
            }
        }
        // Bits per pixel is 8 because each plane holds one sample per pixel, and a row is 5
        // samples and a padding byte. The file is expected to stay planar, with configuration 1,
        // although the reader returns meshed pixels.
        QTest::newRow("planar rgb") << QByteArray() << raw << QList<int>{5, 3, 3, 8, 6} << true << false << 3
                                    << "RGB" << 1 << pixels;
    }
    const QImage colour = colourImage(5, 3);
    QTest::newRow("rgb in 32-bit pixels") << encode(colour, "png") << QByteArray() << QList<int>() << false
                                          << false << 3 << "RGB" << 0 << meshedSamples(colour, false);
    const QImage translucent = colourImage(5, 3, true);
    QTest::newRow("rgba, alpha dropped")
        << encode(translucent, "png") << QByteArray() << QList<int>() << false << false << 3 << "RGB" << 0
        << meshedSamples(translucent, false);
    const QImage grey = greyImage(5, 3);
    QTest::newRow("grey") << encode(grey, "png") << QByteArray() << QList<int>() << false << false << 1
                          << "MONOCHROME2" << -1 << meshedSamples(grey, true);
    QImage greyAlpha = grey.convertToFormat(QImage::Format_Indexed8);
    QList<QRgb> table = greyAlpha.colorTable();
    // Makes one palette entry transparent, which gives the PNG an alpha channel. Using the red
    // value for all three colours keeps the entry grey, and the expected samples come from the
    // untouched grey image.
    table[0] = qRgba(qRed(table[0]), qRed(table[0]), qRed(table[0]), 0);
    greyAlpha.setColorTable(table);
    QTest::newRow("grey with alpha, alpha dropped")
        << encode(greyAlpha, "png") << QByteArray() << QList<int>() << false << false << 1 << "MONOCHROME2"
        << -1 << meshedSamples(grey, true);
    {
        // Decoders hand grey-and-alpha files over as colour; the samples say they are grey.
        QByteArray greyAlpha;
        QByteArray pixels;
        // Grey rises from 0 to 238 while alpha falls from 255 to 115; pixel 3, for example, is the
        // pair 51, 225. The expected pixels take the first of each pair.
        for (int i = 0; i < 15; ++i) {
            greyAlpha.append(char(17 * i)).append(char(255 - 10 * i));
            pixels.append(char(17 * i));
        }
        QTest::newRow("grey and alpha file, alpha dropped")
            << greyAlphaPng(5, 3, greyAlpha) << QByteArray() << QList<int>() << false << false << 1
            << "MONOCHROME2" << -1 << pixels;
    }
    const QByteArray jpeg = encode(colourImage(16, 8), "jpeg");
    // JPEG loses detail, so the expected samples come from decoding the same bytes and not from
    // the image that was encoded.
    QTest::newRow("jpeg") << jpeg << QByteArray() << QList<int>() << false << false << 3 << "RGB" << 0
                          << meshedSamples(QImage::fromData(jpeg, "jpeg"), false);
}

// Both ways into the conversion end in the same checks: the folder, the log and the file must look
// alike whether the image came encoded or raw.
void TestLW_Link::conversion()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QByteArray, raw);
    QFETCH(QList<int>, layout);
    QFETCH(bool, planar);
    QFETCH(bool, alpha);
    QFETCH(int, samples);
    QFETCH(QString, photometric);
    QFETCH(int, planarConfiguration);
    QFETCH(QByteArray, pixels);

    Environment environment(kConversionMoment);
    int w = 0;
    int h = 0;
    if (!encoded.isEmpty()) {
        // The test's own decoding supplies the expected size; rows with raw bytes take it from the
        // layout.
        const QImage decoded = QImage::fromData(encoded);
        w = decoded.width();
        h = decoded.height();
        m_link.doLinkFromLW(answer({{QStringLiteral("JPEG"), encoded}}));
    } else {
        w = layout[0];
        h = layout[1];
        auto bitmap =
            BitmapImageRep::imageRepWithBytes(raw, w, h, layout[2], layout[3], layout[4], planar, alpha);
        QVERIFY(bitmap);
        // The bitmap is moved in and must not be used afterwards. The returned path is empty when
        // nothing was stored.
        QVERIFY(!m_link.writeSecondaryCapture(std::move(bitmap), {}).isEmpty());
    }

    // The listing must match exactly, so an extra file fails the test as well as a missing one.
    QCOMPARE(incomingEntries(), QStringList{QStringLiteral("JTD100001.dcm")});
    QCOMPARE(environment.log.size(), 1);
    QVERIFY(environment.log.constFirst().startsWith(QLatin1String("rep: ")));

    const QString path = QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm"));
    const QJsonObject file = readBack(path);
    QVERIFY2(!file.isEmpty(), "pydicom cannot read the file");
    QCOMPARE(file.value(QStringLiteral("TransferSyntaxUID")).toString(),
             QStringLiteral("1.2.840.10008.1.2.1"));
    QCOMPARE(file.value(QStringLiteral("SOPClassUID")).toString(),
             QStringLiteral("1.2.840.10008.5.1.4.1.1.7"));
    QCOMPARE(file.value(QStringLiteral("Rows")).toInt(), h);
    QCOMPARE(file.value(QStringLiteral("Columns")).toInt(), w);
    QCOMPARE(file.value(QStringLiteral("SamplesPerPixel")).toInt(), samples);
    QCOMPARE(file.value(QStringLiteral("PhotometricInterpretation")).toString(), photometric);
    // A missing keyword must not pass for a stored 0. Hence contains() here, and a default of -1
    // wherever 0 is an expected value.
    if (planarConfiguration < 0)
        QVERIFY(!file.contains(QStringLiteral("PlanarConfiguration")));
    else
        QCOMPARE(file.value(QStringLiteral("PlanarConfiguration")).toInt(-1), planarConfiguration);
    QCOMPARE(file.value(QStringLiteral("PixelRepresentation")).toInt(-1), 0);
    QCOMPARE(file.value(QStringLiteral("HighBit")).toInt(), 7);
    QCOMPARE(file.value(QStringLiteral("BitsAllocated")).toInt(), 8);
    QCOMPARE(file.value(QStringLiteral("BitsStored")).toInt(), 8);
    const int length = w * h * samples;
    // DICOM values have an even length, so odd pixel data gets one more byte: 5 * 3 grey samples
    // are stored as 16 bytes and 5 * 3 * 3 colour samples as 46.
    QCOMPARE(file.value(QStringLiteral("PixelDataLength")).toInt(), length + length % 2);
    QCOMPARE(file.value(QStringLiteral("Pixels")).toString(), QString::fromLatin1(pixels.toHex()));
    QCOMPARE(dciodvfyErrors(path), QStringList());
}

void TestLW_Link::detailsOfTheAnswer_data()
{
    QTest::addColumn<QVariantMap>("details");
    QTest::addColumn<QVariantMap>("expected"); // pydicom keyword -> value; absent keywords listed as null

    const Date birth = Date::fromTimeIntervalSince1970(1262304000.0 + 12 * 3600); // 2010-01-01 12:00 UTC
    const QString birthText = localDicomDate(birth);
    // The study description is expected twice, as the series has no description of its own and
    // takes the study's.
    QTest::newRow("all details") << QVariantMap{{"Name", "Doe^Jane"},
                                                {"Identifier", "P-0042"},
                                                {"StudyDescription", "Chest PA"},
                                                {"DateOfBirth", QVariant::fromValue(birth)}}
                                 << QVariantMap{{"PatientName", "Doe^Jane"},
                                                {"PatientID", "P-0042"},
                                                {"StudyDescription", "Chest PA"},
                                                {"SeriesDescription", "Chest PA"},
                                                {"PatientBirthDate", birthText}};
    // A null value demands that the keyword is missing from the file, which is different from
    // being there and empty.
    QTest::newRow("no study description") << QVariantMap{{"Name", "Doe^Jane"}, {"Identifier", "P-0042"}}
                                          << QVariantMap{{"PatientName", "Doe^Jane"},
                                                         {"StudyDescription", QVariant()},
                                                         {"SeriesDescription", QVariant()}};
    QTest::newRow("nothing but the image") << QVariantMap{}
                                           << QVariantMap{{"PatientID", QString()},
                                                          {"PatientName", QString()},
                                                          {"StudyDescription", QVariant()},
                                                          {"PatientBirthDate", QString()}};
    // Letters outside ASCII require the file to declare its character set; ISO_IR 192 is DICOM's
    // term for UTF-8.
    QTest::newRow("name outside ASCII")
        << QVariantMap{{"Name", "Müller^Zoë"}}
        << QVariantMap{{"PatientName", "Müller^Zoë"}, {"SpecificCharacterSet", "ISO_IR 192"}};
}

void TestLW_Link::detailsOfTheAnswer()
{
    QFETCH(QVariantMap, details);
    QFETCH(QVariantMap, expected);

    Environment environment(kConversionMoment);
    QVariantMap userInfo = details;
    // Added after the details are copied, so every row has a readable image and differs only in
    // its texts and dates.
    userInfo.insert(QStringLiteral("JPEG"), encode(colourImage(4, 2), "png"));
    m_link.doLinkFromLW(answer(userInfo));

    const QString path = QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm"));
    const QJsonObject file = readBack(path);
    QVERIFY2(!file.isEmpty(), "pydicom cannot read the file");
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.value().isNull())
            QVERIFY2(!file.contains(it.key()), qPrintable(it.key()));
        else
            QCOMPARE(file.value(it.key()).toString(), it.value().toString());
    }
    // Study and series carry the moment of the conversion, read once.
    const QDateTime local = kConversionMoment.toQDateTime().toLocalTime();
    QCOMPARE(file.value(QStringLiteral("StudyDate")).toString(), local.toString(QStringLiteral("yyyyMMdd")));
    // DICOM writes the fraction after the seconds, here with six digits. On a machine set to UTC
    // the date is 20251218 and the time 235959.750000.
    QCOMPARE(file.value(QStringLiteral("StudyTime")).toString(),
             local.toString(QStringLiteral("HHmmss")) + QStringLiteral(".750000"));
    // Right before midnight a second look at the clock could give the series the next day's date,
    // so series and study must match exactly.
    QCOMPARE(file.value(QStringLiteral("SeriesDate")), file.value(QStringLiteral("StudyDate")));
    QCOMPARE(file.value(QStringLiteral("SeriesTime")), file.value(QStringLiteral("StudyTime")));
    QCOMPARE(dciodvfyErrors(path), QStringList());
}

// An answer comes in two parts: values that could be read, and keys whose bus type could not be,
// listed with their signature. The reason is a piece of text the log line must contain.
void TestLW_Link::malformedAnswerWritesNothing_data()
{
    QTest::addColumn<QVariantMap>("userInfo");
    const QByteArray png = encode(colourImage(4, 2), "png");
    QTest::addColumn<QVariantMap>("unreadable"); // key -> D-Bus signature, as the bus delivers it
    QTest::addColumn<QString>("reason");
    const QByteArray jpeg = noisyJpeg();
    QTest::newRow("no image") << QVariantMap{{"Name", "Doe^Jane"}} << QVariantMap() << "no JPEG entry";
    QTest::newRow("image as text") << QVariantMap{{"JPEG", QString::fromLatin1(png.toBase64())}}
                                   << QVariantMap() << "JPEG is not data";
    // The key is missing from the user info, yet the reason must not be "no JPEG entry": a key
    // that came with an unreadable type counts as sent.
    QTest::newRow("image of a type the bus has no value for")
        << QVariantMap() << QVariantMap{{"JPEG", "ai"}} << "JPEG is not data (D-Bus type ai)";
    QTest::newRow("not an image") << QVariantMap{{"JPEG", QByteArray("GIF89a, or so it says")}}
                                  << QVariantMap() << "not an image";
    QTest::newRow("cut-off header") << QVariantMap{{"JPEG", png.left(40)}} << QVariantMap() << "not an image";
    // The header is whole, so decoding starts and breaks off partway. A partly decoded picture
    // must not be filed.
    QTest::newRow("first half of a JPEG")
        << QVariantMap{{"JPEG", jpeg.left(jpeg.size() / 2)}} << QVariantMap() << "damaged";
    QTest::newRow("zero-sized image")
        << QVariantMap{{"JPEG", bmpHeader(0, 7)}} << QVariantMap() << "not an image";
    // A file of 118 bytes claims pixels that would take 60000 * 60000 * 3 bytes, over 10 GB. It
    // must be turned down like any other unreadable image.
    QTest::newRow("absurd size") << QVariantMap{{"JPEG", bmpHeader(60000, 60000)}} << QVariantMap()
                                 << "not an image";
    // A name, identifier or birth date of the wrong type costs the whole answer, even with a good
    // image. A study description of the wrong type does not; see
    // textsAreFittedAndTheChangesLogged.
    QTest::newRow("name as integer") << QVariantMap{{"JPEG", png}, {"Name", qlonglong(7)}} << QVariantMap()
                                     << "Name is not a text";
    QTest::newRow("name as a 32-bit integer on the bus")
        << QVariantMap{{"JPEG", png}} << QVariantMap{{"Name", "i"}} << "Name is not a text (D-Bus type i)";
    QTest::newRow("identifier as integer") << QVariantMap{{"JPEG", png}} << QVariantMap{{"Identifier", "i"}}
                                           << "Identifier is not a text (D-Bus type i)";
    QTest::newRow("birth date as text") << QVariantMap{{"JPEG", png}, {"DateOfBirth", "2010-01-01"}}
                                        << QVariantMap() << "DateOfBirth is not a date";
    // The signature (x) is a structure holding one 64-bit integer. It is near enough to a date to
    // be mistaken for one but must be refused.
    QTest::newRow("birth date in seconds as an integer")
        << QVariantMap{{"JPEG", png}} << QVariantMap{{"DateOfBirth", "(x)"}}
        << "DateOfBirth is not a date (D-Bus type (x))";
}

void TestLW_Link::malformedAnswerWritesNothing()
{
    QFETCH(QVariantMap, userInfo);
    QFETCH(QVariantMap, unreadable);
    QFETCH(QString, reason);
    Environment environment(kConversionMoment);
    DistributedNotification notification = answer(userInfo);
    // Puts the signatures where the conversion looks for them, as no bus is involved in these
    // tests.
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        notification.unreadableKeys.insert(it.key(), it.value().toString());
    m_link.doLinkFromLW(notification);
    QCOMPARE(incomingEntries(), QStringList());
    // One line, and it says why.
    QCOMPARE(environment.log.size(), 1);
    QVERIFY2(environment.log.constFirst().startsWith(QLatin1String("answer dropped: ")),
             qPrintable(environment.log.constFirst()));
    // The reason is looked for anywhere in the line, so wording around it may change without
    // breaking the rows.
    QVERIFY2(environment.log.constFirst().contains(reason), qPrintable(environment.log.constFirst()));
}

void TestLW_Link::photoIsTurnedAsItsOrientationSays()
{
    // Orientation 6: the camera was held turned; the picture is to be shown turned a quarter clockwise.
    // An EXIF segment with that one tag goes right after the JPEG's start marker.
    const QByteArray stored = encode(colourImage(16, 8), "jpeg");
    // The length is given because the literal contains zero bytes, at which the constructor would
    // otherwise stop.
    const QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0\x06\0\0\0\0\0\0\0", 32);
    QByteArray segment("\xff\xe1", 2);
    // The segment's length field counts its own two bytes, so it says 34 for 32 bytes of EXIF. The
    // high byte can be a fixed 0 as the sum stays below 256.
    segment.append(char(0)).append(char(exif.size() + 2)).append(exif);
    // The first two bytes of a JPEG are its start marker, and the segment has to go between them
    // and the rest.
    const QByteArray photo = stored.left(2) + segment + stored.mid(2);
    Environment environment(kConversionMoment);
    m_link.doLinkFromLW(answer({{QStringLiteral("JPEG"), photo}}));
    const QJsonObject file = readBack(QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm")));
    QVERIFY2(!file.isEmpty(), "pydicom cannot read the file");
    // Stored 16 wide and 8 high, the picture becomes 8 wide and 16 high after the quarter turn, so
    // rows and columns change places.
    QCOMPARE(file.value(QStringLiteral("Rows")).toInt(), 16);
    QCOMPARE(file.value(QStringLiteral("Columns")).toInt(), 8);
    // Decoded from the JPEG without the EXIF segment, so the expected picture is turned once, by
    // the test itself.
    const QImage asStored = QImage::fromData(stored, "jpeg");
    QCOMPARE(asStored.size(), QSize(16, 8));
    const QImage upright = asStored.transformed(QTransform().rotate(90));
    QCOMPARE(file.value(QStringLiteral("Pixels")).toString(),
             QString::fromLatin1(meshedSamples(upright, false).toHex()));
}

void TestLW_Link::textsAreFittedAndTheChangesLogged_data()
{
    QTest::addColumn<QVariantMap>("details");
    QTest::addColumn<QVariantMap>("expected"); // pydicom keyword -> value; null: absent
    QTest::addColumn<QStringList>("changed");  // keys named in the log line of changes

    const QString x64(64, QLatin1Char('x'));
    // The name has 4 + 70 = 74 characters; 64 remain, which is "Doe^" and 60 of the letters.
    QTest::newRow("long name") << QVariantMap{{"Name", "Doe^" + QString(70, QLatin1Char('j'))}}
                               << QVariantMap{{"PatientName", "Doe^" + QString(60, QLatin1Char('j'))}}
                               << QStringList{"Name"};
    // DICOM uses the backslash to separate values, so one left in the name would split it in two.
    // Each offending character becomes a space.
    QTest::newRow("backslash and line break in a name")
        << QVariantMap{{"Name", "Doe\\Jane\nMarie"}} << QVariantMap{{"PatientName", "Doe Jane Marie"}}
        << QStringList{"Name"};
    // 64 characters of three bytes: 21 fit the 64 bytes.
    QTest::newRow("64 CJK characters")
        << QVariantMap{{"Name", QString(64, QChar(0x5C71))}}
        << QVariantMap{{"PatientName", QString(21, QChar(0x5C71))}, {"SpecificCharacterSet", "ISO_IR 192"}}
        << QStringList{"Name"};
    // The identifier is cut from 66 to 64 characters and the description from 128 to 64. The
    // series description receives the shortened text, and both keys must show up in the one log
    // line.
    QTest::newRow("long identifier and description")
        << QVariantMap{{"Identifier", x64 + "-2"}, {"StudyDescription", x64 + x64}}
        << QVariantMap{{"PatientID", x64}, {"StudyDescription", x64}, {"SeriesDescription", x64}}
        << QStringList{"Identifier", "StudyDescription"};
    // Unlike a name of the wrong type, this does not cost the image: the description is left out
    // and the omission is logged.
    QTest::newRow("description as data counts as absent")
        << QVariantMap{{"Name", "Doe^Jane"}, {"StudyDescription", QByteArray("x")}}
        << QVariantMap{{"PatientName", "Doe^Jane"},
                       {"StudyDescription", QVariant()},
                       {"SeriesDescription", QVariant()}}
        << QStringList{"StudyDescription"};
}

// Texts that do not fit are no reason to lose the image. The file must exist, pass the checker and
// be accompanied by a log line naming what was changed.
void TestLW_Link::textsAreFittedAndTheChangesLogged()
{
    QFETCH(QVariantMap, details);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, changed);
    Environment environment(kConversionMoment);
    QVariantMap userInfo = details;
    userInfo.insert(QStringLiteral("JPEG"), encode(colourImage(4, 2), "png"));
    m_link.doLinkFromLW(answer(userInfo));

    const QString path = QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm"));
    const QJsonObject file = readBack(path);
    QVERIFY2(!file.isEmpty(), "the image was not kept");
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (it.value().isNull())
            QVERIFY2(!file.contains(it.key()), qPrintable(it.key()));
        else
            QCOMPARE(file.value(it.key()).toString(), it.value().toString());
    }
    QCOMPARE(dciodvfyErrors(path), QStringList());
    // The first line is the one about the decoded image. All changes share the second, however
    // many keys they touch.
    QCOMPARE(environment.log.size(), 2);
    const QString line = environment.log.at(1);
    QVERIFY2(line.startsWith(QLatin1String("JTD100001.dcm stored with changes: ")), qPrintable(line));
    // The space or colon after the key keeps a longer word that merely begins with it from
    // counting as a match.
    for (const QString& key : changed)
        QVERIFY2(line.contains(key + QLatin1Char(' ')) || line.contains(key + QLatin1Char(':')),
                 qPrintable(line));
}

// filed says whether the answer joins the study it names. That takes a valid StudyInstanceUID sent
// as text; an accession number is neither needed nor enough.
void TestLW_Link::answerIsFiledWithItsStudy_data()
{
    QTest::addColumn<QVariantMap>("details");
    QTest::addColumn<bool>("filed");
    const QString uid = QStringLiteral("1.2.826.0.1.3680043.8.498.12345");
    QTest::newRow("study UID and accession number")
        << QVariantMap{{"StudyInstanceUID", uid}, {"AccessionNumber", "A-77"}} << true;
    QTest::newRow("study UID alone") << QVariantMap{{"StudyInstanceUID", uid}} << true;
    QTest::newRow("no study") << QVariantMap{{"AccessionNumber", "A-77"}} << false;
    // Not a UID on two counts: a component may not start with a zero, as 03 does, and x is not a
    // digit.
    QTest::newRow("not a UID") << QVariantMap{{"StudyInstanceUID", "1.2.03.x"}, {"AccessionNumber", "A-77"}}
                               << false;
    // The bytes spell a valid UID, but data is not text and does not count.
    QTest::newRow("UID as data") << QVariantMap{{"StudyInstanceUID", uid.toLatin1()}} << false;
}

void TestLW_Link::answerIsFiledWithItsStudy()
{
    QFETCH(QVariantMap, details);
    QFETCH(bool, filed);
    Environment environment(kConversionMoment);
    // Calls writeSecondaryCapture directly because it returns the path. It runs twice with equal
    // details, to see which identifiers the two files share.
    auto convert = [&] {
        QVariantMap userInfo = details;
        userInfo.insert(QStringLiteral("Name"), QStringLiteral("Doe^Jane"));
        userInfo.insert(QStringLiteral("JPEG"), encode(colourImage(4, 2), "png"));
        return m_link.writeSecondaryCapture(
            BitmapImageRep::imageRepWithData(userInfo.value("JPEG").toByteArray()), userInfo);
    };
    const QString first = convert();
    const QString second = convert();
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    const QJsonObject a = readBack(first);
    const QJsonObject b = readBack(second);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    // For the row that sends the UID as data this still yields the same text, so the comparison
    // further down really shows that it was not used.
    const QString studyUID = details.value(QStringLiteral("StudyInstanceUID")).toString();
    if (filed) {
        QCOMPARE(a.value("StudyInstanceUID").toString(), studyUID);
        QCOMPARE(b.value("StudyInstanceUID").toString(), studyUID);
        // With the study UID alone both sides are empty, so an accession number must not be made
        // up.
        QCOMPARE(a.value("AccessionNumber").toString(), details.value("AccessionNumber").toString());
        QCOMPARE(a.value("ImageType").toString(), QStringLiteral("DERIVED\\SECONDARY"));
        QCOMPARE(a.value("BurnedInAnnotation").toString(), QStringLiteral("YES"));
    } else {
        // A study of its own for each, as without the keys.
        QVERIFY(a.value("StudyInstanceUID").toString() != studyUID);
        QVERIFY(a.value("StudyInstanceUID") != b.value("StudyInstanceUID"));
        // An accession number belongs to the study it came with, so it is dropped when that study
        // is not used.
        QCOMPARE(a.value("AccessionNumber").toString(), QString());
        QVERIFY(!a.contains("ImageType"));
        QVERIFY(!a.contains("BurnedInAnnotation"));
    }
    // A series of its own per answer, always.
    QVERIFY(a.value("SeriesInstanceUID").toString().startsWith(QLatin1String("2.25.")));
    // Two answers to one study must stay apart in the viewer, even when all their details are
    // equal.
    QVERIFY(a.value("SeriesInstanceUID") != b.value("SeriesInstanceUID"));
    QCOMPARE(dciodvfyErrors(first), QStringList());
}

void TestLW_Link::answersNeverReplaceWaitingFiles()
{
    Environment environment(kConversionMoment);
    // The number of rows marks each answer, so the tests can tell from the file's height which one
    // it holds.
    auto answerOf = [](int rows) {
        return answer({{QStringLiteral("JPEG"), encode(colourImage(3, rows), "png")}});
    };
    m_link.doLinkFromLW(answerOf(1));
    m_link.doLinkFromLW(answerOf(2));
    QCOMPARE(incomingEntries(), (QStringList{"JTD100001.dcm", "JTD100002.dcm"}));
    QCOMPARE(readBack(QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm"))).value("Rows").toInt(), 1);
    QCOMPARE(readBack(QDir(incoming()).filePath(QStringLiteral("JTD100002.dcm"))).value("Rows").toInt(), 2);

    // Once the importer has taken the first, its name is free again.
    QVERIFY(QFile::remove(QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm"))));
    // The lowest free number is used, so this answer becomes 1 again and not 3, and the waiting
    // file 2 stays as it is.
    m_link.doLinkFromLW(answerOf(3));
    QCOMPARE(incomingEntries(), (QStringList{"JTD100001.dcm", "JTD100002.dcm"}));
    QCOMPARE(readBack(QDir(incoming()).filePath(QStringLiteral("JTD100001.dcm"))).value("Rows").toInt(), 3);

    QCOMPARE(LW_Link::incomingFileName(1), QStringLiteral("JTD100001.dcm"));
    // The number is appended without padding, so names grow longer from 10 on and their
    // alphabetical order is no longer the numeric one.
    QCOMPARE(LW_Link::incomingFileName(10), QStringLiteral("JTD1000010.dcm"));
}

void TestLW_Link::failedWriteIsLogged()
{
    Environment environment(kConversionMoment);
    // Takes the folder away so that decoding succeeds and storing cannot. cleanup puts it back.
    QVERIFY(QDir(incoming()).removeRecursively());
    m_link.doLinkFromLW(answer({{QStringLiteral("JPEG"), encode(colourImage(3, 2), "png")}}));
    // The folder must not be created again by the conversion.
    QVERIFY(!QDir(incoming()).exists());
    QCOMPARE(environment.log.size(), 2);
    // The image line comes first, which shows that the failure arose in storing and not in
    // decoding.
    QVERIFY(environment.log.at(0).startsWith(QLatin1String("rep: ")));
    QVERIFY2(environment.log.at(1).startsWith(QLatin1String("answer dropped: not stored in ")),
             qPrintable(environment.log.at(1)));
}

void TestLW_Link::fullDiskIsLoggedAndLeavesNothing()
{
    // Declared outside the block below, so the small file system outlives the browser that works
    // on it.
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    Environment environment(kConversionMoment);
    {
        // The viewer's documents on the small disk, one image waiting in its incoming folder.
        BrowserController browser(disk.path());
        // While this browser exists m_link writes to the small disk, without being told about it.
        QVERIFY(browser.createDirectories());
        const QDir folder(disk.filePath(QStringLiteral("INCOMING.noindex")));
        m_link.doLinkFromLW(answer({{QStringLiteral("JPEG"), encode(colourImage(3, 2), "png")}}));
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("JTD100001.dcm")});
        // Filled only after the first answer has been stored, so there is a file the failed one
        // could damage.
        QVERIFY(disk.fill());
        // Drops the first answer's lines, so the count below covers the second answer alone.
        environment.log.clear();
        // 200 rows against the 2 of the waiting file, so the height read back afterwards shows
        // which image the file holds.
        m_link.doLinkFromLW(answer({{QStringLiteral("JPEG"), encode(colourImage(3, 200), "png")}}));
        // Neither a second file nor a hidden partial one may remain, as an importer could pick it
        // up.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("JTD100001.dcm")});
        QCOMPARE(readBack(folder.filePath(QStringLiteral("JTD100001.dcm"))).value("Rows").toInt(), 2);
        QCOMPARE(environment.log.size(), 2);
        // The system's own error text must reach the log, so that a full disk can be told from
        // other failures to store.
        QVERIFY2(environment.log.at(1).endsWith(QLatin1String("No space left on device")),
                 qPrintable(environment.log.at(1)));
    }
    // The suite's own viewer again.
    m_browser = std::make_unique<BrowserController>(m_documents.path());
}

// Needs no display: images are encoded and decoded here but never shown.
QTEST_GUILESS_MAIN(TestLW_Link)
#include "tst_LW_Link.moc"
