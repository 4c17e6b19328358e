/*
 * Exercises the DICOM object from its creation by the secondary-capture factory to the file on
 * disk. The first tests look at the factory's shapes, default attributes and UIDs, then at which
 * values an attribute converts, refuses or has shortened beforehand. makeImage() then builds
 * complete images, which are written and read back by DCMTK, the dciodvfy validator and pydicom.
 * The last tests make writing fail through a missing folder, a file size limit and a full file
 * system, and check what is left on disk. Files share one temporary directory, where tests keep
 * apart by file or folder name; the full-disk test brings its own file system.
 */
#include "tests/support/Dciodvfy.h"
#include "tests/support/FullFileSystem.h"
#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcmetinf.h>
#include <dcmtk/dcmdata/dcuid.h>
#include <sys/resource.h>

namespace {

// Reads an element as one string, with multiple values joined by backslashes, and decodes it as
// UTF-8. The status is not looked at, so a missing element reads as an empty string.
QString stringOf(DcmItem* dataset, const DcmTagKey& key)
{
    OFString value;
    dataset->findAndGetOFStringArray(key, value);
    return QString::fromUtf8(value.c_str(), qsizetype(value.length()));
}

// Pixel bytes with a recognisable pattern, so a shifted or padded copy shows.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    // The values run 3, 10, 17 and so on, modulo 256. As 7 is odd, they repeat only after 256
    // bytes, so a copy shifted by a few bytes differs.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xFF);
    return bytes;
}

// Fills an object the way the plug-in does: image description, patient and study details, pixels.
std::shared_ptr<DCMObject> makeImage(int samples, int rows, int columns, const QString& patientName,
                                     const QByteArray& pixels, bool pixelsAsValues)
{
    // The factory answers null for a shape it refuses, and this function passes that on. Callers
    // check the result before using it.
    auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, samples, 1);
    if (!object)
        return nullptr;
    // One moment serves study and series alike. Separate calls could fall on either side of
    // midnight, and writesValidFiles() compares the two dates.
    const Date now = Date::now();
    // The values have mixed types on purpose: ints, texts and calendar dates go through the same
    // setter, which converts them for the attribute. The birth date lies 365 days before
    // 2001-01-01, and as 2000 was a leap year that is 2000-01-02 in UTC.
    const QList<std::pair<QString, QVariant>> values = {
        {QStringLiteral("PatientsName"), patientName},
        {QStringLiteral("PatientID"), QStringLiteral("CF-0042")},
        {QStringLiteral("PatientsBirthDate"),
         QVariant::fromValue(DCMCalendarDate::dicomDateWithDate(Date(-86400.0 * 365)))},
        {QStringLiteral("StudyDescription"), QStringLiteral("Brasfield score")},
        {QStringLiteral("SeriesDescription"), QStringLiteral("Brasfield score")},
        {QStringLiteral("StudyDate"), QVariant::fromValue(DCMCalendarDate::dicomDateWithDate(now))},
        {QStringLiteral("StudyTime"), QVariant::fromValue(DCMCalendarDate::dicomTimeWithDate(now))},
        {QStringLiteral("SeriesDate"), QVariant::fromValue(DCMCalendarDate::dicomDateWithDate(now))},
        {QStringLiteral("SeriesTime"), QVariant::fromValue(DCMCalendarDate::dicomTimeWithDate(now))},
        {QStringLiteral("Rows"), rows},
        {QStringLiteral("Columns"), columns},
        {QStringLiteral("SamplesperPixel"), samples},
        {QStringLiteral("PhotometricInterpretation"),
         samples > 1 ? QStringLiteral("RGB") : QStringLiteral("MONOCHROME2")},
        {QStringLiteral("PixelRepresentation"), 0},
        {QStringLiteral("HighBit"), 7},
        {QStringLiteral("BitsAllocated"), 8},
        {QStringLiteral("BitsStored"), 8},
    };
    // The planar configuration belongs in a file only when a pixel has more than one sample, so
    // grey images go without it. Zero means the samples are interleaved, R G B R G B.
    if (samples > 1 && !object->setAttributeValues({0}, QStringLiteral("PlanarConfiguration")))
        return nullptr;
    // Stops at the first refused value and logs its name and the object's reason, as the caller
    // sees just a null pointer.
    for (const auto& [name, value] : values) {
        if (!object->setAttributeValues({value}, name)) {
            qWarning() << name << object->errorString();
            return nullptr;
        }
    }
    // Pixels can reach the object in two ways, and writesValidFiles() covers both: as a plain byte
    // value, or as an attribute object with a frame added.
    if (pixelsAsValues) {
        if (!object->setAttributeValues({pixels}, QStringLiteral("PixelData")))
            return nullptr;
    } else {
        auto attribute = std::make_shared<DCMPixelDataAttribute>(
            DCMAttributeTag::tagWithName(QStringLiteral("PixelData")), QStringLiteral("OB"), pixels.size(),
            QByteArray(), QString(), DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), object.get(),
            false);
        // The frame goes in before the attribute is handed to the object, so the attribute is
        // complete at that point.
        attribute->addFrame(pixels);
        if (!object->setAttribute(attribute))
            return nullptr;
    }
    return object;
}

// Hidden files are listed too, so a leftover temporary file with a leading dot would show. Sorting
// by name lets callers compare with a fixed list.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// The DICOM object: the secondary-capture factory, attribute checks and conversions, and files that
// DCMTK, dciodvfy and pydicom accept.
class TestDCMObject : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void factoryRefusesShapes_data();
    void factoryRefusesShapes();
    void factoryDescribesPixels_data();
    void factoryDescribesPixels();
    void factoryGivesEachObjectNewUids();
    void convertsValues_data();
    void convertsValues();
    void refusesValues_data();
    void refusesValues();
    void fitsTextsToTheirAttribute_data();
    void fitsTextsToTheirAttribute();
    void writesValidFiles_data();
    void writesValidFiles();
    void writeFailsForMissingFolder_data();
    void writeFailsForMissingFolder();
    void atomicWriteReplacesWholeFile();
    void failedWriteLeavesNoPartialFile_data();
    void failedWriteLeavesNoPartialFile();
    void fullDiskKeepsTheOldFile_data();
    void fullDiskKeepsTheOldFile();

private:
    // Lives as long as the test object and is deleted with its contents, so the tests need no
    // clean-up of their own.
    QTemporaryDir m_dir;
};

// Qt Test runs this before the other tests and does not run them if it fails. A machine without
// the validator or Python therefore reports a failure, not a pass with checks left out.
void TestDCMObject::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dciodvfy")).isEmpty(),
             "dciodvfy (dicom3tools) is needed");
    QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/python3")), "/usr/bin/python3 with pydicom is needed");
}

void TestDCMObject::factoryRefusesShapes_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("frames");
    QTest::newRow("12 bits") << 12 << 1 << 1;
    QTest::newRow("no bits") << 0 << 1 << 1;
    QTest::newRow("two samples") << 8 << 2 << 1;
    QTest::newRow("four samples") << 8 << 4 << 1;
    QTest::newRow("no samples") << 8 << 0 << 1;
    QTest::newRow("no frames") << 8 << 1 << 0;
    // Both values are fine by themselves: factoryDescribesPixels() accepts 16 bits with one sample
    // and 8 bits with three. It is the combination that is refused.
    QTest::newRow("16-bit colour") << 16 << 3 << 1;
}

void TestDCMObject::factoryRefusesShapes()
{
    QFETCH(int, bits);
    QFETCH(int, samples);
    QFETCH(int, frames);
    // Refusal is a null pointer, so there is no object to ask for an error text.
    QVERIFY(!DCMObject::secondaryCaptureObjectWithBitDepth(bits, samples, frames));
}

void TestDCMObject::factoryDescribesPixels_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("frames");
    QTest::addColumn<QString>("photometric");
    QTest::addColumn<QString>("planar");
    QTest::addColumn<QString>("numberOfFrames");
    // An empty expected text means that no value is there. Planar configuration is expected for
    // colour alone, and the number of frames for more than one frame.
    QTest::newRow("8-bit grey") << 8 << 1 << 1 << "MONOCHROME2"
                                << ""
                                << "";
    QTest::newRow("16-bit grey, 3 frames") << 16 << 1 << 3 << "MONOCHROME2"
                                           << ""
                                           << "3";
    QTest::newRow("8-bit colour") << 8 << 3 << 1 << "RGB"
                                  << "0"
                                  << "";
}

void TestDCMObject::factoryDescribesPixels()
{
    QFETCH(int, bits);
    QFETCH(int, samples);
    QFETCH(int, frames);
    QFETCH(QString, photometric);
    QFETCH(QString, planar);
    QFETCH(QString, numberOfFrames);
    auto object = DCMObject::secondaryCaptureObjectWithBitDepth(bits, samples, frames);
    QVERIFY(object);
    QCOMPARE(object->attributeValueWithName(QStringLiteral("BitsAllocated")).toInt(), bits);
    QCOMPARE(object->attributeValueWithName(QStringLiteral("BitsStored")).toInt(), bits);
    // Bits count from zero, so the highest of 8 stored bits is 7 and of 16 is 15.
    QCOMPARE(object->attributeValueWithName(QStringLiteral("HighBit")).toInt(), bits - 1);
    QCOMPARE(object->attributeValueWithName(QStringLiteral("SamplesperPixel")).toInt(), samples);
    QCOMPARE(object->attributeValueWithName(QStringLiteral("PixelRepresentation")).toString(),
             QStringLiteral("0"));
    QCOMPARE(object->attributeValueWithName(QStringLiteral("PhotometricInterpretation")).toString(),
             photometric);
    // The value list is joined so that an attribute without values compares as an empty text.
    QCOMPARE(object->attributeValuesWithName(QStringLiteral("PlanarConfiguration")).join(QString()), planar);
    QCOMPARE(object->attributeValuesWithName(QStringLiteral("NumberofFrames")).join(QString()),
             numberOfFrames);
}

void TestDCMObject::factoryGivesEachObjectNewUids()
{
    auto first = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    auto second = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    QVERIFY(first && second);
    // UIDs under 2.25 hold a UUID as one decimal number without leading zeros. A 128-bit number
    // has at most 39 digits, which makes 44 characters with the prefix, well within the limit of
    // 64 checked below.
    const QRegularExpression uuidUid(QStringLiteral("^2\\.25\\.(0|[1-9][0-9]*)$"));
    QStringList uids;
    for (const auto& object : {first, second}) {
        // This UID is the standard's Secondary Capture Image Storage class.
        QCOMPARE(object->attributeValueWithName(QStringLiteral("SOPClassUID")).toString(),
                 QStringLiteral("1.2.840.10008.5.1.4.1.1.7"));
        QCOMPARE(object->attributeValueWithName(QStringLiteral("Modality")).toString(), QStringLiteral("OT"));
        QCOMPARE(object->attributeValueWithName(QStringLiteral("ConversionType")).toString(),
                 QStringLiteral("WSD"));
        for (const char* name : {"SOPInstanceUID", "StudyInstanceUID", "SeriesInstanceUID"}) {
            const QString uid = object->attributeValueWithName(QLatin1String(name)).toString();
            QVERIFY2(uuidUid.match(uid).hasMatch(), qPrintable(uid));
            QVERIFY(uid.size() <= 64);
            uids.append(uid);
        }
        // The type 2 attributes a valid file needs are there, empty until the caller fills them.
        DcmDataset* dataset = object->dcmFileFormat()->getDataset();
        // The dataset is asked directly because tagExists() is also true for an element without a
        // value. What matters here is presence, not content.
        for (const DcmTagKey& key : {DCM_PatientName, DCM_PatientID, DCM_PatientBirthDate, DCM_PatientSex,
                                     DCM_StudyDate, DCM_StudyTime, DCM_ReferringPhysicianName, DCM_StudyID,
                                     DCM_AccessionNumber, DCM_PatientOrientation, DCM_Laterality})
            QVERIFY2(dataset->tagExists(key), key.toString().c_str());
    }
    uids.removeDuplicates();
    // Two objects with three UIDs each make six. A UID shared between the objects, or used for two
    // levels of one object, would leave fewer.
    QCOMPARE(uids.size(), 6);
}

void TestDCMObject::convertsValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QStringList>("expected");
    // TZ is UTC in the test environment.
    QTest::newRow("integer") << "Rows" << QVariantList{512} << QStringList{"512"};
    // 65535 is the largest number an unsigned 16-bit attribute holds; refusesValues() tries 65536.
    QTest::newRow("64-bit integer") << "Columns" << QVariantList{qlonglong(65535)} << QStringList{"65535"};
    // A real number is accepted when it has no fraction, and is stored as 12, not 12.0. The
    // counterpart 2.5 is refused.
    QTest::newRow("integral real") << "Rows" << QVariantList{12.0} << QStringList{"12"};
    QTest::newRow("decimal text") << "Rows" << QVariantList{QStringLiteral("64")} << QStringList{"64"};
    QTest::newRow("integer string") << "InstanceNumber" << QVariantList{7} << QStringList{"7"};
    QTest::newRow("calendar date") << "PatientsBirthDate"
                                   << QVariantList{QVariant::fromValue(
                                          DCMCalendarDate::dicomDateWithDate(Date(0)))}
                                   << QStringList{"20010101"};
    // A Date counts seconds from 2001-01-01 UTC, so 31 days later is 1 February. The attribute
    // decides which half of the moment is stored: the date here, the time in the next row.
    QTest::newRow("moment as date") << "StudyDate" << QVariantList{QVariant::fromValue(Date(86400.0 * 31))}
                                    << QStringList{"20010201"};
    // 3723.5 seconds are 1 hour (3600), 2 minutes (120) and 3.5 seconds, hence 010203.500000.
    QTest::newRow("moment as time") << "StudyTime" << QVariantList{QVariant::fromValue(Date(3723.5))}
                                    << QStringList{"010203.500000"};
    // A null calendar date is accepted and leaves the attribute without a value, as an empty list
    // does. It differs from a moment that cannot be written, which refusesValues() expects to
    // fail.
    QTest::newRow("no date") << "PatientsBirthDate" << QVariantList{QVariant::fromValue(DCMCalendarDate())}
                             << QStringList{};
    QTest::newRow("no values") << "PatientID" << QVariantList{} << QStringList{};
    QTest::newRow("two values") << "PatientOrientation"
                                << QVariantList{QStringLiteral("L"), QStringLiteral("F")}
                                << QStringList{"L", "F"};
    QTest::newRow("person name") << "PatientsName" << QVariantList{QStringLiteral("Doe^Jane")}
                                 << QStringList{"Doe^Jane"};
    // The limit of this attribute is 64, so this is the longest ASCII text that fits. The next row
    // reaches the same limit with 32 characters of two bytes each.
    QTest::newRow("64 characters") << "PatientID" << QVariantList{QString(64, QLatin1Char('x'))}
                                   << QStringList{QString(64, QLatin1Char('x'))};
    QTest::newRow("64 bytes of UTF-8")
        << "PatientID" << QVariantList{QString(32, QChar(0x00E9))} << QStringList{QString(32, QChar(0x00E9))};
}

void TestDCMObject::convertsValues()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, values);
    QFETCH(QStringList, expected);
    auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    QVERIFY2(object->setAttributeValues(values, name), qPrintable(object->errorString()));
    // Values are read back as a list, so a text split in two or an empty value in place of none
    // would show.
    QCOMPARE(object->attributeValuesWithName(name), expected);
}

// Each row is a value that setAttributeValues() must turn down whole; none may be shortened,
// rounded or partly stored.
void TestDCMObject::refusesValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("values");
    QTest::newRow("unknown name") << "PatientName" << QVariantList{QStringLiteral("Doe")};
    QTest::newRow("empty name") << "" << QVariantList{1};
    QTest::newRow("too large for US") << "Rows" << QVariantList{65536};
    QTest::newRow("negative US") << "Columns" << QVariantList{-1};
    QTest::newRow("fraction for US") << "Rows" << QVariantList{2.5};
    QTest::newRow("text for US") << "Rows" << QVariantList{QStringLiteral("many")};
    // A QVariant holding true would convert to the integer 1, so the conversion has to look at the
    // type and not just at whether a number comes out.
    QTest::newRow("bool for US") << "HighBit" << QVariantList{true};
    QTest::newRow("two values for one") << "Rows" << QVariantList{1, 2};
    // Patient orientation takes exactly two values, for the row and the column direction, so one
    // is as wrong as three.
    QTest::newRow("one value for two") << "PatientOrientation" << QVariantList{QStringLiteral("L")};
    // The backslash separates values in DICOM text, so this single value would be read back as
    // two.
    QTest::newRow("backslash splits a value") << "PatientID" << QVariantList{QStringLiteral("a\\b")};
    QTest::newRow("control character") << "PatientsName" << QVariantList{QStringLiteral("Doe\nJane")};
    // Code strings allow just upper-case letters, digits, space and underscore, whatever character
    // set the file declares. The lower-case row below breaks the same rule.
    QTest::newRow("non-ASCII code string")
        << "PhotometricInterpretation" << QVariantList{QStringLiteral("RGB\u00C9")};
    QTest::newRow("lower-case code string") << "Modality" << QVariantList{QStringLiteral("ot")};
    QTest::newRow("long identifier") << "PatientID" << QVariantList{QString(65, QLatin1Char('x'))};
    // 33 characters of two bytes make 66 bytes. Counting characters would let this pass.
    QTest::newRow("long non-ASCII identifier") << "PatientID" << QVariantList{QString(33, QChar(0x00E9))};
    // Validators count bytes: 64 characters of three bytes each are 192.
    QTest::newRow("64 CJK characters in a name")
        << "PatientsName" << QVariantList{QString(64, QChar(0x5C71))};
    // The text has the right length and holds digits alone, but its month is 13, so the date
    // itself has to be checked.
    QTest::newRow("impossible date") << "StudyDate" << QVariantList{QStringLiteral("20011301")};
    // A calendar date knows whether it is a date or a time, and the kind must suit the attribute.
    QTest::newRow("time for a date") << "StudyDate"
                                     << QVariantList{
                                            QVariant::fromValue(DCMCalendarDate::dicomTimeWithDate(Date(0)))};
    QTest::newRow("date for a name") << "PatientsName"
                                     << QVariantList{
                                            QVariant::fromValue(DCMCalendarDate::dicomDateWithDate(Date(0)))};
    QTest::newRow("moment past 9999") << "StudyDate" << QVariantList{QVariant::fromValue(Date(1e13))};
    QTest::newRow("bytes for a text") << "PatientID" << QVariantList{QByteArray("abc")};
    QTest::newRow("text for pixels") << "PixelData" << QVariantList{QStringLiteral("pixels")};
    // UID components may hold digits alone and must not begin with a zero unless they are just 0.
    // This last component breaks both rules.
    QTest::newRow("bad UID") << "SOPInstanceUID" << QVariantList{QStringLiteral("2.25.01x")};
    // Non-ASCII texts are stored as UTF-8 and declared as ISO_IR 192, so another declaration would
    // make readers decode them wrongly.
    QTest::newRow("other character set")
        << "SpecificCharacterSet" << QVariantList{QStringLiteral("ISO_IR 100")};
}

// Rows give a text, the expected fitted text and whether a change must be reported. Limits count
// UTF-8 bytes, and cuts fall between whole characters. In the odd-offset row, "x" and 31 two-byte
// letters make 63 bytes and a 32nd would end at 65. In the accent row, 62 letters, "e" and a
// two-byte accent make 65; dropping the accent alone would fit, but would change the letter, so
// both go.
void TestDCMObject::fitsTextsToTheirAttribute_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fitted");
    QTest::addColumn<bool>("changed");
    const QString x64(64, QLatin1Char('x'));
    QTest::newRow("fits already") << "PatientsName"
                                  << "Doe^Jane"
                                  << "Doe^Jane" << false;
    QTest::newRow("64 ASCII bytes") << "PatientID" << x64 << x64 << false;
    QTest::newRow("long identifier") << "PatientID" << x64 + "yz" << x64 << true;
    QTest::newRow("long description") << "StudyDescription" << x64 + x64 << x64 << true;
    // The backslash and the line break each become one space, since the attribute would refuse
    // both.
    QTest::newRow("backslash and line break in a name") << "PatientsName"
                                                        << "Doe\\Jane\nM"
                                                        << "Doe Jane M" << true;
    QTest::newRow("tab in an identifier") << "PatientID"
                                          << "P\t42"
                                          << "P 42" << true;
    // 64 three-byte characters: 21 fit in 64 bytes, none is split.
    QTest::newRow("CJK name") << "PatientsName" << QString(64, QChar(0x5C71)) << QString(21, QChar(0x5C71))
                              << true;
    // Two-byte characters from an odd offset: the cut falls before the character that would straddle it.
    QTest::newRow("cut on a character boundary")
        << "PatientID"
        << "x" + QString(40, QChar(0x00E9)) << "x" + QString(31, QChar(0x00E9)) << true;
    // A letter and its combining accent stay together.
    QTest::newRow("combining accent kept with its letter")
        << "PatientID" << QString(62, QLatin1Char('x')) + "e\u0301" << QString(62, QLatin1Char('x')) << true;
    // The limit applies to each group between equals signs, not to the whole name. The first group
    // drops from 65 to 64 bytes, the second from 90 to 63 (21 characters of three bytes). The
    // result is 128 bytes long with its separator and still valid.
    QTest::newRow("each name group on its own") << "PatientsName" << x64 + "z=" + QString(30, QChar(0x5C71))
                                                << x64 + "=" + QString(21, QChar(0x5C71)) << true;
    // Accession numbers have a limit of 16, so the limit must come from the attribute and not be a
    // fixed 64.
    QTest::newRow("short string limit") << "AccessionNumber"
                                        << "1234567890ABCDEFG"
                                        << "1234567890ABCDEF" << true;
}

void TestDCMObject::fitsTextsToTheirAttribute()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, fitted);
    QFETCH(bool, changed);
    // Receives a description of what was altered. It has to stay empty when the text fits as it
    // is, so a caller can use it to decide whether to tell the user.
    QString changes;
    QCOMPARE(DCMObject::textFittedForAttribute(text, name, &changes), fitted);
    QCOMPARE(!changes.isEmpty(), changed);
    // What comes out is what the attribute takes.
    auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    // The setter refuses long texts and does not shorten them, so this fails if the fitting and
    // the checking ever disagree on a limit.
    QVERIFY2(object->setAttributeValues({fitted}, name), qPrintable(object->errorString()));
    QCOMPARE(object->attributeValueWithName(name).toString(), fitted);
}

void TestDCMObject::refusesValues()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, values);
    auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    // An unrelated attribute is set first, so that a refusal which resets or replaces other data
    // is noticed.
    QVERIFY(object->setAttributeValues({QStringLiteral("kept")}, QStringLiteral("StudyDescription")));
    // Taken from the object and not assumed empty, because the factory already fills some of the
    // attributes tried, such as Modality and SOPInstanceUID.
    const QStringList before = object->attributeValuesWithName(name);
    QVERIFY(!object->setAttributeValues(values, name));
    QVERIFY(!object->errorString().isEmpty());
    QCOMPARE(object->attributeValuesWithName(name), before);
    // A refusal changes nothing else either: no character set switched on by a refused text.
    QVERIFY(!object->dcmFileFormat()->getDataset()->tagExists(DCM_SpecificCharacterSet));
    QCOMPARE(object->attributeValueWithName(QStringLiteral("StudyDescription")).toString(),
             QStringLiteral("kept"));
}

void TestDCMObject::writesValidFiles_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("patientName");
    QTest::addColumn<bool>("pixelsAsValues");
    // 3 samples, 5 rows and 7 columns make 105 bytes. The odd length forces a padding byte, as do
    // the 15 bytes of the next row; the others are even.
    QTest::newRow("RGB, odd length") << 3 << 5 << 7 << "Doe^Jane" << false;
    QTest::newRow("MONOCHROME2, odd length") << 1 << 3 << 5 << "Doe^John" << false;
    QTest::newRow("MONOCHROME2, pixels as values") << 1 << 16 << 16 << "Roe^Richard" << true;
    QTest::newRow("accented name") << 1 << 4 << 4 << QStringLiteral("M\u00FCller^J\u00F6rg") << false;
    QTest::newRow("CJK name") << 3 << 2 << 2 << QStringLiteral("\u5C71\u7530^\u592A\u90CE") << false;
}

void TestDCMObject::writesValidFiles()
{
    QFETCH(int, samples);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(QString, patientName);
    QFETCH(bool, pixelsAsValues);
    const QByteArray pixels = pattern(rows * columns * samples);
    auto object = makeImage(samples, rows, columns, patientName, pixels, pixelsAsValues);
    QVERIFY(object);
    // The row's name becomes the file name, so rows do not overwrite each other's files.
    const QString path = m_dir.filePath(QStringLiteral("%1.dcm").arg(QTest::currentDataTag()));
    QVERIFY2(object->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true),
             qPrintable(object->errorString()));

    // DCMTK reads back what was set.
    DcmFileFormat file;
    // ERM_fileOnly demands a file with a meta header, so a bare dataset would not load.
    QVERIFY(file.loadFile(OFFilename(QFile::encodeName(path).constData()), EXS_Unknown, EGL_noChange,
                          DCM_MaxReadLength, ERM_fileOnly)
                .good());
    // This UID stands for Explicit VR Little Endian, the syntax passed to writeToFile().
    QCOMPARE(stringOf(file.getMetaInfo(), DCM_TransferSyntaxUID), QStringLiteral("1.2.840.10008.1.2.1"));
    // The instance UID stands in the meta header as well as in the dataset, and the two must be
    // equal.
    QCOMPARE(stringOf(file.getMetaInfo(), DCM_MediaStorageSOPInstanceUID),
             object->attributeValueWithName(QStringLiteral("SOPInstanceUID")).toString());
    DcmDataset* dataset = file.getDataset();
    // ASCII takes one byte per character in UTF-8 and anything else takes more than its UTF-16
    // length. The accented name has 11 characters but 13 bytes.
    const bool ascii = patientName.toUtf8().size() == patientName.size();
    // The character set is declared only when a text needs it, so a plain ASCII file must not
    // contain the element.
    QCOMPARE(dataset->tagExists(DCM_SpecificCharacterSet), !ascii);
    if (!ascii)
        QCOMPARE(stringOf(dataset, DCM_SpecificCharacterSet), QStringLiteral("ISO_IR 192"));
    // The stored bytes decode as UTF-8 to the name given.
    QCOMPARE(stringOf(dataset, DCM_PatientName), patientName);
    QCOMPARE(stringOf(dataset, DCM_Rows), QString::number(rows));
    QCOMPARE(stringOf(dataset, DCM_Columns), QString::number(columns));
    QCOMPARE(stringOf(dataset, DCM_StudyDate), stringOf(dataset, DCM_SeriesDate));
    const Uint8* written = nullptr;
    unsigned long count = 0;
    // The pointer refers to memory of the dataset and is valid while the file object lives;
    // nothing is to be freed.
    QVERIFY(dataset->findAndGetUint8Array(DCM_PixelData, written, &count).good());
    QCOMPARE(count, static_cast<unsigned long>(pixels.size() + pixels.size() % 2)); // padded to even
    // Compares the image's own bytes and leaves out the padding byte, which is no pixel.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(written), pixels.size()), pixels);

    const QStringList errors = dciodvfyErrors(path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));

    // An independent reader agrees on the name and every pixel.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral(
                      "import sys, json, pydicom\n"
                      "d = pydicom.dcmread(sys.argv[1])\n"
                      "print(json.dumps({'name': str(d.PatientName), 'pixels': d.pixel_array.tobytes().hex(),"
                      " 'shape': list(d.pixel_array.shape)}))\n"),
                  path});
    // Also false when the interpreter could not be started, so the exit code below belongs to a
    // process that ran.
    QVERIFY(python.waitForFinished(60000));
    QVERIFY2(python.exitCode() == 0, python.readAllStandardError().constData());
    const QJsonObject read = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    QCOMPARE(read.value(QStringLiteral("name")).toString(), patientName);
    // The script prints the pixels as hex because JSON cannot carry raw bytes.
    QCOMPARE(read.value(QStringLiteral("pixels")).toString().toLatin1(), pixels.toHex());
    // Rows come first in the array shape for grey (rows, columns) and colour (rows, columns,
    // samples) alike, so one check serves both.
    QCOMPARE(read.value(QStringLiteral("shape")).toArray().first().toInt(), rows);
}

void TestDCMObject::writeFailsForMissingFolder_data()
{
    QTest::addColumn<bool>("atomically");
    QTest::newRow("atomically") << true;
    QTest::newRow("in place") << false;
}

void TestDCMObject::writeFailsForMissingFolder()
{
    QFETCH(bool, atomically);
    auto object = makeImage(1, 2, 2, QStringLiteral("Doe^Jane"), pattern(4), false);
    QVERIFY(object);
    // The flag becomes 1 or 0 in the name, which gives each row a folder of its own.
    const QString folder = m_dir.filePath(QStringLiteral("missing-%1").arg(atomically));
    QVERIFY(!object->writeToFile(folder + QStringLiteral("/JTD100001.dcm"),
                                 DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, atomically));
    // The message must name the path, so that a user can tell which folder is missing.
    QVERIFY2(object->errorString().contains(folder), qPrintable(object->errorString()));
    // A failed write must not create the missing folder on the way.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDCMObject::atomicWriteReplacesWholeFile()
{
    const QString folder = m_dir.filePath(QStringLiteral("replace"));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/JTD100001.dcm");
    // The larger image, with 12288 pixel bytes, is written first and the one with 4 bytes second.
    // In the other order, remains of the old file would be overwritten and go unnoticed.
    auto large = makeImage(3, 64, 64, QStringLiteral("Large^Image"), pattern(64 * 64 * 3), false);
    auto small = makeImage(1, 2, 2, QStringLiteral("Small^Image"), pattern(4), false);
    QVERIFY(large && small);
    QVERIFY(large->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true));
    QVERIFY(small->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true));
    // Only the new file is there, whole (nothing of the larger old one left at its end), and no
    // temporary file stays behind.
    QCOMPARE(filesIn(folder), QStringList{QStringLiteral("JTD100001.dcm")});
    DcmFileFormat file;
    QVERIFY(file.loadFile(OFFilename(QFile::encodeName(path).constData())).good());
    QCOMPARE(stringOf(file.getDataset(), DCM_PatientName), QStringLiteral("Small^Image"));
    QCOMPARE(stringOf(file.getDataset(), DCM_SOPInstanceUID),
             small->attributeValueWithName(QStringLiteral("SOPInstanceUID")).toString());
    // Temporary files are often created readable by their owner alone. After a rename such rights
    // would stay on the image and keep other users from opening it.
    QVERIFY(QFileInfo(path).permissions().testFlag(QFileDevice::ReadOther));
}

void TestDCMObject::failedWriteLeavesNoPartialFile_data()
{
    QTest::addColumn<bool>("atomically");
    QTest::newRow("atomically") << true;
    QTest::newRow("in place") << false;
}

void TestDCMObject::failedWriteLeavesNoPartialFile()
{
    QFETCH(bool, atomically);
    const QString folder = m_dir.filePath(QStringLiteral("full-%1").arg(atomically));
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/JTD100001.dcm");
    auto old = makeImage(1, 2, 2, QStringLiteral("Old^Image"), pattern(4), false);
    // The old file is written atomically in both rows; the flag under test applies to the failing
    // write alone.
    QVERIFY(old->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true));
    QFile oldFile(path);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();

    // A file size limit makes the disk "full" part-way through the pixel data.
    auto big = makeImage(1, 256, 256, QStringLiteral("Big^Image"), pattern(256 * 256), false);
    QVERIFY(big);
    struct rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    struct rlimit limited = saved;
    // 16 KiB is enough for the header but not for the 65536 pixel bytes, so the write breaks off
    // after it has begun. Only the soft limit is lowered, as a process may raise that again
    // without special rights.
    limited.rlim_cur = 16384;
    // Going past the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write call fails with an error that the writer can report.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    QVERIFY(::setrlimit(RLIMIT_FSIZE, &limited) == 0);
    // The result is kept and checked further down. A failing QVERIFY returns at once and would
    // leave the limit in force for the tests that follow.
    const bool written =
        big->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, atomically);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // The handler comes back after the limit is lifted, so the signal cannot strike in between.
    std::signal(SIGXFSZ, previousHandler);

    QVERIFY(!written);
    QVERIFY(!big->errorString().isEmpty());
    if (atomically) {
        // The old file is untouched and the temporary one is gone.
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("JTD100001.dcm")});
        QVERIFY(oldFile.open(QIODevice::ReadOnly));
        QCOMPARE(oldFile.readAll(), oldBytes);
    } else {
        // Written in place, the old file is lost, but no cut-off file is left posing as an image.
        QCOMPARE(filesIn(folder), QStringList{});
    }
}

void TestDCMObject::fullDiskKeepsTheOldFile_data()
{
    // Tells two ways of writing apart: replacing the file at the path, or claiming a free name
    // beside it.
    QTest::addColumn<bool>("claim");
    QTest::newRow("replacing") << false;
    QTest::newRow("at a free name") << true;
}

void TestDCMObject::fullDiskKeepsTheOldFile()
{
    QFETCH(bool, claim);
    // A real file system of 256 KiB that runs out of space. The size limit in the test before
    // fails with a different error, so it could not check the message for a full disk.
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString path = disk.filePath(QStringLiteral("JTD100001.dcm"));
    auto old = makeImage(1, 2, 2, QStringLiteral("Old^Image"), pattern(4), false);
    QVERIFY(old->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true));
    QFile oldFile(path);
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    const QByteArray oldBytes = oldFile.readAll();
    oldFile.close();
    // Filling comes after the old file is in place. Without it the new image, with 64 KiB of
    // pixels, would fit and the write would succeed.
    QVERIFY(disk.fill());

    auto big = makeImage(1, 256, 256, QStringLiteral("Big^Image"), pattern(256 * 256), false);
    QVERIFY(big);
    // writeToFreeName() answers the name it wrote to, or an empty text on failure, so the result
    // is turned into the same bool as writeToFile() gives. The path itself is taken by the old
    // file, which must not be replaced in this case.
    const bool written =
        claim ? !big->writeToFreeName(path, SafeFileWriter::numberedFileName, 10,
                                      DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax())
                     .isEmpty()
              : big->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true);
    QVERIFY(!written);
    // The system's own reason has to come through at the end of the message. A general "could not
    // write" would not tell the user to free some space.
    QVERIFY2(big->errorString().endsWith(QStringLiteral(": No space left on device")),
             qPrintable(big->errorString()));
    // Neither a numbered file nor a temporary one may remain. The filler is the file that took up
    // the space, so it belongs in the list.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("JTD100001.dcm"), QStringLiteral("filler")}));
    QVERIFY(oldFile.open(QIODevice::ReadOnly));
    // Being listed is not enough: the old image must still have its exact bytes, as it is the one
    // copy left after the failure.
    QCOMPARE(oldFile.readAll(), oldBytes);
}

QTEST_GUILESS_MAIN(TestDCMObject)
#include "tst_DCMObject.moc"
