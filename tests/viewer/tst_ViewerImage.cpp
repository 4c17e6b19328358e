/*
 * Writes small DICOM files with chosen values, opens them as ViewerImage objects and checks what
 * their key paths return. Expected dates are given as local wall-clock text together with the
 * Auckland offset for that day, and two helpers turn them into moments for the zone the test runs
 * in. Other tests cover values that are absent or malformed, text in a non-ASCII character set,
 * and files that have to be refused with an error naming the path.
 */
#include "DicomFixture.h"
#include "platform/core/Date.h"
#include "viewer/ViewerImage.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// Image objects answer the study's details by key path, read from the DICOM file. Runs in UTC and in
// Pacific/Auckland: DICOM dates and times are local, so the same file means other moments there.
class TestViewerImage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void readsStudyValues_data();
    void readsStudyValues();
    void absentValuesAreInvalid();
    void decodesCharacterSet();
    void refusesFiles_data();
    void refusesFiles();

private:
    QTemporaryDir m_dir;
};

namespace {

// The moment of a local wall-clock time, given the zone's offset from UTC then (hours).
Date localMoment(const QString& localIso, int utcOffsetHours)
{
    // Reads the text as if it were UTC and then takes the offset away. With offset 13,
    // 2024-02-29T13:45:00.25 becomes 00:45:00.25 UTC on the same day; with 12, midnight on
    // 2001-07-15 becomes noon UTC on the 14th. Text that cannot be parsed gives NaN, which equals
    // no real time.
    Date utc;
    if (!Date::fromIsoString(localIso + QStringLiteral("Z"), &utc))
        return Date(qQNaN());
    return Date(utc.timeIntervalSinceReferenceDate() - utcOffsetHours * 3600.0);
}

// Picks the row's offset when TZ names Auckland exactly. With another value, or none, the offset
// is 0, so the expected moments are then right only where local time is UTC.
int offsetHere(int aucklandOffset)
{
    return qgetenv("TZ") == "Pacific/Auckland" ? aucklandOffset : 0;
}

} // namespace

// The offsets are 13 on dates in New Zealand's daylight saving time and 12 otherwise. They are
// given separately for birth and study, because one row can fall on both sides of the change.
void TestViewerImage::readsStudyValues_data()
{
    QTest::addColumn<QByteArray>("patientName");
    QTest::addColumn<QByteArray>("birthDate");
    QTest::addColumn<QByteArray>("studyDate");
    QTest::addColumn<QByteArray>("studyTime");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("localBirth");
    QTest::addColumn<int>("aucklandBirthOffset");
    QTest::addColumn<QString>("localStudy");
    QTest::addColumn<int>("aucklandStudyOffset");
    QTest::newRow("full, fractional time")
        << QByteArray("Doe^Jane^Q") << QByteArray("20010715") << QByteArray("20240229")
        << QByteArray("134500.25") << "Doe^Jane^Q"
        << "2001-07-15T00:00:00" << 12 << "2024-02-29T13:45:00.25" << 13;
    QTest::newRow("hours and minutes") << QByteArray("Roe^Richard") << QByteArray("19991231")
                                       << QByteArray("20230615") << QByteArray("0930") << "Roe^Richard"
                                       << "1999-12-31T00:00:00" << 13 << "2023-06-15T09:30:00" << 12;
    QTest::newRow("old time with colons") << QByteArray("Poe") << QByteArray("20100101")
                                          << QByteArray("20100102") << QByteArray("23:59:59") << "Poe"
                                          << "2010-01-01T00:00:00" << 13 << "2010-01-02T23:59:59" << 13;
    // Without a study time the date stands for local midnight at the start of that day.
    QTest::newRow("no study time") << QByteArray("Yamada^Taro") << QByteArray("20150505")
                                   << QByteArray("20200101") << QByteArray() << "Yamada^Taro"
                                   << "2015-05-05T00:00:00" << 12 << "2020-01-01T00:00:00" << 13;
    // The trailing space is padding and has to go, while the empty components between the carets
    // belong to the name and stay.
    QTest::newRow("empty components, padding") << QByteArray("Doe^^^Dr ") << QByteArray("20000229")
                                               << QByteArray("20000301") << QByteArray("000000") << "Doe^^^Dr"
                                               << "2000-02-29T00:00:00" << 13 << "2000-03-01T00:00:00" << 13;
}

void TestViewerImage::readsStudyValues()
{
    QFETCH(QByteArray, patientName);
    QFETCH(QByteArray, birthDate);
    QFETCH(QByteArray, studyDate);
    QFETCH(QByteArray, studyTime);
    QFETCH(QString, name);
    QFETCH(QString, localBirth);
    QFETCH(int, aucklandBirthOffset);
    QFETCH(QString, localStudy);
    QFETCH(int, aucklandStudyOffset);
    // The row's name becomes the file name, so row names have to differ and must not contain a
    // slash.
    const QString path = m_dir.filePath(QStringLiteral("%1.dcm").arg(QTest::currentDataTag()));
    DicomValues values = {{DCM_PatientName, patientName},
                          {DCM_PatientID, "CF-0042"},
                          {DCM_PatientBirthDate, birthDate},
                          {DCM_StudyDate, studyDate},
                          {DCM_StudyDescription, "Chest"}};
    // For an empty time the attribute is left out of the file altogether, rather than written with
    // an empty value.
    if (!studyTime.isEmpty())
        values.append({DCM_StudyTime, studyTime});
    QVERIFY(writeDicomFixture(path, values));

    const auto image = ViewerImage::imageWithContentsOfFile(path);
    QVERIFY(image);
    QCOMPARE(image->valueForKeyPath(QStringLiteral("series.study.name")), QVariant(name));
    QCOMPARE(image->valueForKeyPath(QStringLiteral("series.study.patientID")),
             QVariant(QStringLiteral("CF-0042")));
    QCOMPARE(image->valueForKeyPath(QStringLiteral("series.study.studyName")),
             QVariant(QStringLiteral("Chest")));
    const QVariant birth = image->valueForKeyPath(QStringLiteral("series.study.dateOfBirth"));
    const QVariant study = image->valueForKeyPath(QStringLiteral("series.study.date"));
    // The types are checked before the values are taken out, because QVariant::value gives a
    // default-constructed Date when the content cannot be converted.
    QCOMPARE(birth.metaType(), QMetaType::fromType<Date>());
    QCOMPARE(study.metaType(), QMetaType::fromType<Date>());
    QCOMPARE(birth.value<Date>(), localMoment(localBirth, offsetHere(aucklandBirthOffset)));
    // Compared as floating-point seconds, where QCOMPARE allows a tiny relative difference, so
    // rounding of a fractional time such as 00.25 does not fail the row.
    QCOMPARE(study.value<Date>().timeIntervalSinceReferenceDate(),
             localMoment(localStudy, offsetHere(aucklandStudyOffset)).timeIntervalSinceReferenceDate());
    QCOMPARE(image->completePath(), QFileInfo(path).absoluteFilePath());
}

void TestViewerImage::absentValuesAreInvalid()
{
    const QString path = m_dir.filePath(QStringLiteral("bare.dcm"));
    // The birth date has month 13, and the study time comes without a study date. Neither gives a
    // usable moment, so both date keys have to be invalid.
    QVERIFY(writeDicomFixture(path, {{DCM_PatientBirthDate, "20011301"}, {DCM_StudyTime, "120000"}}));
    const auto image = ViewerImage::imageWithContentsOfFile(path);
    QVERIFY(image);
    // Covers values that are absent, an unknown last key, a path that lacks its first step, and an
    // empty path. Each has to give an invalid QVariant, not an empty string or a default date.
    for (const char* keyPath : {"series.study.name", "series.study.patientID", "series.study.dateOfBirth",
                                "series.study.date", "series.study.unknownKey", "study.name", ""})
        QVERIFY2(!image->valueForKeyPath(QLatin1String(keyPath)).isValid(), keyPath);
}

void TestViewerImage::decodesCharacterSet()
{
    const QString path = m_dir.filePath(QStringLiteral("latin1.dcm"));
    QVERIFY(writeDicomFixture(
        path, {{DCM_SpecificCharacterSet, "ISO_IR 100"}, {DCM_PatientName, "M\xFCller^J\xF6rg"}}));
    const auto image = ViewerImage::imageWithContentsOfFile(path);
    QVERIFY(image);
    QCOMPARE(image->valueForKeyPath(QStringLiteral("series.study.name")).toString(),
             QStringLiteral("M\u00FCller^J\u00F6rg"));
}

void TestViewerImage::refusesFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << "notes.dcm" << QByteArray("These are not the images you are looking for.\n");
    QTest::newRow("empty") << "empty.dcm" << QByteArray();
    // A DICOM file has a 128-byte preamble followed by the letters DICM. This one stops after 130
    // bytes, in the middle of those letters.
    QTest::newRow("cut-off preamble") << "cut.dcm" << QByteArray(128, '\0') + "DI";
    // The content column is not used for this row or the next: the test recognises both by file
    // name, leaving one file unwritten and building the other as a fixture.
    QTest::newRow("missing") << "missing.dcm" << QByteArray();
    QTest::newRow("no SOP class") << "nosop.dcm" << QByteArray();
}

void TestViewerImage::refusesFiles()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    const QString path = m_dir.filePath(fileName);
    if (fileName == QLatin1String("nosop.dcm")) {
        QVERIFY(writeDicomFixture(path, {{DCM_PatientName, "Doe"}}, false));
    } else if (fileName != QLatin1String("missing.dcm")) {
        // The file object lives only in this block, so it is closed and its content written out
        // before the image is opened below.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QString error;
    QVERIFY(!ViewerImage::imageWithContentsOfFile(path, &error));
    // The error has to contain the path, so that a user who passed several files can tell which
    // one was refused.
    QVERIFY2(error.contains(path), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestViewerImage)
#include "tst_ViewerImage.moc"
