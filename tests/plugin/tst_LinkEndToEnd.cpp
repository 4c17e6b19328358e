#include "LinkTestSupport.h"
#include "StandInProcess.h"
#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"
#include "viewer/DCMTransferSyntax.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace linktest;

namespace {

// Noon keeps the calendar day at 1 January for zones from UTC-12 up to just under UTC+12.
const Date kBirth = Date::fromTimeIntervalSince1970(1262347200.0); // 2010-01-01 12:00 UTC

// A small study the viewer opens: one grey secondary-capture image of a known patient.
bool writeStudy(const QString& path)
{
    const auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    if (!object)
        return false;
    // The chain stops at the first setter that fails, and ok carries that result to the end, so a
    // half-filled object is not written. Laterality is taken out here because the test later
    // expects the imported chart to lack it as well.
    bool ok = object->setAttributeValues({QStringLiteral("Doe^Jane")}, QStringLiteral("PatientsName")) &&
              object->setAttributeValues({QStringLiteral("P-0042")}, QStringLiteral("PatientID")) &&
              object->setAttributeValues({QVariant::fromValue(DCMCalendarDate::dicomDateWithDate(kBirth))},
                                         QStringLiteral("PatientsBirthDate")) &&
              object->setAttributeValues({QStringLiteral("20231114")}, QStringLiteral("StudyDate")) &&
              object->setAttributeValues({QStringLiteral("093000")}, QStringLiteral("StudyTime")) &&
              object->setAttributeValues({QStringLiteral("ACC-1")}, QStringLiteral("AccessionNumber")) &&
              object->setAttributeValues({QStringLiteral("S-12")}, QStringLiteral("StudyID")) &&
              object->setAttributeValues({QStringLiteral("CHEST")}, QStringLiteral("BodyPartExamined")) &&
              object->removeAttributeWithName(QStringLiteral("Laterality")) &&
              object->setAttributeValues({2}, QStringLiteral("Rows")) &&
              object->setAttributeValues({2}, QStringLiteral("Columns"));
    // The attribute gets a raw pointer to object, which stays owned by the shared pointer above.
    auto pixels = std::make_shared<DCMPixelDataAttribute>(
        DCMAttributeTag::tagWithName(QStringLiteral("PixelData")), QStringLiteral("OB"), 4, QByteArray(),
        QString(), DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), object.get(), false);
    // The length must be given: the first sample is 0x00, so building the array from the bare
    // literal would stop there and give no bytes. Four bytes match 2 rows by 2 columns at 8 bits.
    pixels->addFrame(QByteArray("\x00\x40\x80\xff", 4));
    ok = ok && object->setAttribute(pixels);
    return ok &&
           object->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true);
}

// The host under test: the build's with the build's plug-ins, or an installed one named by
// PELION_TEST_VIEWER_HOST (the package test), which must find its own installed plug-ins.
QString hostProgram()
{
    const QString installed = qEnvironmentVariable("PELION_TEST_VIEWER_HOST");
    return installed.isEmpty() ? QStringLiteral(PELION_VIEWER_HOST) : installed;
}

QStringList pluginsArguments()
{
    // Without --plugins the host has to rely on its own lookup, which is what the package test is
    // about.
    if (qEnvironmentVariableIsSet("PELION_TEST_VIEWER_HOST"))
        return {};
    return {QStringLiteral("--plugins"), QStringLiteral(PELION_PLUGINS_DIR)};
}

} // namespace

class TestLinkEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void handOffAnswerAndImport();
};

void TestLinkEndToEnd::handOffAnswerAndImport()
{
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString studyPath = work.filePath(QStringLiteral("study.dcm"));
    QVERIFY(writeStudy(studyPath));
    // 64 is the width and 48 the height, so the import must show Columns 64 and Rows 48, unlike
    // the 2 by 2 study. The same bytes later give the expected pixels.
    const QByteArray jpeg = encode(colourImage(64, 48), "jpeg");
    const QString answerPath = work.filePath(QStringLiteral("answer.jpg"));
    {
        QFile answer(answerPath);
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(jpeg);
    }

    StandInProcess standIn(QStringLiteral("org.example.Linked"),
                           {QStringLiteral("--answer-with"), answerPath, QStringLiteral("--description"),
                            QStringLiteral("Chest PA")});
    // The host runs the plug-in as soon as it is started with --run, so the application must be
    // ready first.
    QVERIFY(standIn.waitReady());

    QProcess host;
    host.start(hostProgram(),
               QStringList{QStringLiteral("--documents"), work.filePath(QStringLiteral("documents"))} +
                   pluginsArguments() +
                   QStringList{QStringLiteral("--set"),
                               QStringLiteral("linkedBundleIdentifier=org.example.Linked"),
                               QStringLiteral("--run"), QStringLiteral("Corvel Link"),
                               QStringLiteral("--exit-after-imports"), QStringLiteral("1"),
                               QStringLiteral("--timeout"), QStringLiteral("60"), studyPath});
    // The wait of 90 s is longer than the 60 s passed as --timeout, which leaves the host time to
    // end by itself and explain why on its output.
    QVERIFY(host.waitForFinished(90000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    const QString err = QString::fromUtf8(host.readAllStandardError());
    QVERIFY2(host.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(err.contains(QLatin1String("rep: ")), qPrintable(err));

    // The linked application got the study of the image shown (the viewer joins name parts with spaces).
    const QString handOffLine = standIn.waitForLine(QStringLiteral("handoff "));
    // The prefix "handoff " is 8 characters, and the rest is JSON. Text that does not parse gives
    // an empty object, so the first comparison below fails.
    const QJsonObject handOff = QJsonDocument::fromJson(handOffLine.mid(8).toUtf8()).object();
    QCOMPARE(handOff.value("Name").toObject().value("value").toString(), QStringLiteral("Doe^Jane"));
    QCOMPARE(handOff.value("Identifier").toObject().value("value").toString(), QStringLiteral("P-0042"));
    QCOMPARE(handOff.value("DateOfBirth").toObject().value("type").toString(), QStringLiteral("date"));
    QCOMPARE(handOff.value("DateOfStudy").toObject().value("type").toString(), QStringLiteral("date"));
    QVERIFY(!standIn.waitForLine(QStringLiteral("answered")).isEmpty());

    // The host's output is the source of the stored path: one line, "imported " followed by the
    // path. A second import would fail the count.
    const QStringList imported =
        out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("imported "));
    QCOMPARE(imported.size(), 1);
    const QString path = imported.constFirst().mid(QStringLiteral("imported ").size());
    QVERIFY2(QFile::exists(path), qPrintable(path));

    const QJsonObject file = readBack(path);
    QVERIFY2(!file.isEmpty(), "pydicom cannot read the imported file");
    // This is the UID of Secondary Capture Image Storage.
    QCOMPARE(file.value("SOPClassUID").toString(), QStringLiteral("1.2.840.10008.5.1.4.1.1.7"));
    QCOMPARE(file.value("PatientName").toString(), QStringLiteral("Doe^Jane"));
    QCOMPARE(file.value("PatientID").toString(), QStringLiteral("P-0042"));
    // The expected text is made with the same conversion writeStudy used, not written as a
    // literal.
    QCOMPARE(file.value("PatientBirthDate").toString(),
             DCMCalendarDate::dicomDateWithDate(kBirth).dateString());
    QCOMPARE(file.value("StudyDescription").toString(), QStringLiteral("Chest PA"));
    // Filed with the study it came from, as a series of its own.
    const auto source = DCMObject::objectWithContentsOfFile(studyPath);
    QVERIFY(source);
    QCOMPARE(file.value("StudyInstanceUID").toString(),
             source->attributeValueWithName(QStringLiteral("StudyInstanceUID")).toString());
    QVERIFY(file.value("SeriesInstanceUID").toString() !=
            source->attributeValueWithName(QStringLiteral("SeriesInstanceUID")).toString());
    QCOMPARE(file.value("AccessionNumber").toString(), QStringLiteral("ACC-1"));
    QCOMPARE(file.value("StudyID").toString(), QStringLiteral("S-12"));
    QCOMPARE(file.value("Rows").toInt(), 48);
    QCOMPARE(file.value("Columns").toInt(), 64);
    // JPEG is lossy, so the expected samples come from decoding the answer again, not from the
    // image that was encoded.
    QCOMPARE(file.value("Pixels").toString(),
             QString::fromLatin1(meshedSamples(QImage::fromData(jpeg, "jpeg"), false).toHex()));
    QCOMPARE(dciodvfyErrors(path), QStringList());
    // Filed with a known study, nothing is left that a validator could warn about: the study's ID and
    // body part are the radiograph's, and Laterality is absent for an unpaired body part.
    QCOMPARE(dciodvfyLines(path, QStringLiteral("Warning")), QStringList());
    QVERIFY(!file.contains("Laterality"));
    QCOMPARE(file.value("BodyPartExamined").toString(), QStringLiteral("CHEST"));
    // Nothing was left behind in the incoming folder, temporary files included.
    QCOMPARE(QDir(work.filePath(QStringLiteral("documents/INCOMING.noindex")))
                 .entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList());
}

// A guiless main creates a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestLinkEndToEnd)
#include "tst_LinkEndToEnd.moc"
