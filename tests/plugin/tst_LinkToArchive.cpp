// The whole link with a real DICOM archive behind the viewer: viewer-host with the plug-in and
// --store-to, the example linked application of the protocol page, and Debian's Orthanc on free
// loopback ports with storage of its own. The archive is down when the chart is imported and comes up
// afterwards; the chart must then be stored under the source study, with the right patient.
#include "LinkTestSupport.h"
#include "tests/viewer/OrthancServer.h"
#include "viewer/DCMAttributeTag.h"
#include "viewer/DCMCalendarDate.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMPixelDataAttribute.h"
#include "viewer/DCMTransferSyntax.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace linktest;

namespace {

// Writes a tiny DICOM study, hands it to the host process and at the end asks the archive over
// REST what it holds. One temporary folder carries the data between the processes: the study, the
// linked application's script, its answer image and the host's documents. The order of starts is
// the point: the linked application first, then the host, and the archive only once the host has
// reported it unreachable. The study's own UID, read back from the file, is what the archive's
// answer is compared with.
const QString kArchiveAET = QStringLiteral("PELIONTEST");

// The && chain stops at the first attribute that is refused, and nothing is written then; false
// therefore means there is no usable file at path.
bool writeStudy(const QString& path)
{
    const auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    if (!object)
        return false;
    // Noon UTC on 1 January 2010. Midday rather than midnight keeps the calendar day the same in
    // time zones up to almost twelve hours either side.
    const Date birth = Date::fromTimeIntervalSince1970(1262347200.0);
    bool ok = object->setAttributeValues({QStringLiteral("Doe^Jane")}, QStringLiteral("PatientsName")) &&
              object->setAttributeValues({QStringLiteral("P-0042")}, QStringLiteral("PatientID")) &&
              object->setAttributeValues({QVariant::fromValue(DCMCalendarDate::dicomDateWithDate(birth))},
                                         QStringLiteral("PatientsBirthDate")) &&
              object->setAttributeValues({QStringLiteral("20231114")}, QStringLiteral("StudyDate")) &&
              object->setAttributeValues({QStringLiteral("093000")}, QStringLiteral("StudyTime")) &&
              object->setAttributeValues({QStringLiteral("ACC-1")}, QStringLiteral("AccessionNumber")) &&
              object->setAttributeValues({QStringLiteral("S-12")}, QStringLiteral("StudyID")) &&
              object->setAttributeValues({2}, QStringLiteral("Rows")) &&
              object->setAttributeValues({2}, QStringLiteral("Columns"));
    // Two rows by two columns of one 8-bit sample give 4 bytes, which is also the length of the
    // frame added below.
    auto pixels = std::make_shared<DCMPixelDataAttribute>(
        DCMAttributeTag::tagWithName(QStringLiteral("PixelData")), QStringLiteral("OB"), 4, QByteArray(),
        QString(), DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), object.get(), false);
    // The explicit length is needed because the first pixel is a zero byte, which would otherwise
    // end the string at once.
    pixels->addFrame(QByteArray("\x00\x40\x80\xff", 4));
    ok = ok && object->setAttribute(pixels);
    return ok &&
           object->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true);
}

// Stops a child process when the test leaves, however it leaves: asked first, then killed.
class ChildGuard
{
public:
    // Keeps only a reference, so the guard must be declared after its process: locals are
    // destroyed in reverse order, and the process must still exist when the guard runs.
    explicit ChildGuard(QProcess& process) : m_process(process) {}
    ~ChildGuard()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        // Up to 15 seconds for an orderly exit; after a kill, 5 more so that the process is gone
        // before its QProcess is destroyed.
        if (!m_process.waitForFinished(15000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess& m_process;
};

} // namespace

class TestLinkToArchive : public QObject
{
    Q_OBJECT

private slots:
    void chartIsStoredUnderTheSourceStudy();
};

// QVERIFY, QCOMPARE and QSKIP return from this function when they trigger, so cleanup rests on
// destructors. The temporary folder is declared before the processes that use it and is therefore
// removed after they have been stopped.
void TestLinkToArchive::chartIsStoredUnderTheSourceStudy()
{
    if (!OrthancServer::isInstalled())
        QSKIP("Orthanc is not installed (tools/setup.sh installs the orthanc package)");
    QProcess check;
    // Uses the same interpreter path as the linked application below, so a module installed only
    // for another Python does not count.
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gi")});
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        QSKIP("python3-gi is not installed");
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");

    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString studyPath = work.filePath(QStringLiteral("study.dcm"));
    QVERIFY(writeStudy(studyPath));
    const auto source = DCMObject::objectWithContentsOfFile(studyPath);
    QVERIFY(source);
    // writeStudy sets no StudyInstanceUID itself, so the one the file ended up with is read back.
    const QString studyUID = source->attributeValueWithName(QStringLiteral("StudyInstanceUID")).toString();
    {
        // The inner block closes the file, and so flushes it, before another process reads it.
        QFile answer(work.filePath(QStringLiteral("answer.jpg")));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.write(encode(colourImage(64, 48), "jpeg"));
    }
    // The protocol page's example linked application, as its readers run it.
    {
        QFile doc(QStringLiteral(PELION_LINK_PROTOCOL_DOC));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        // The marker must stand on the line directly above the code fence. The lazy group stops at
        // the next three backticks, so only that one block is captured, without its fence lines.
        const QRegularExpression block(QStringLiteral("<!-- checked: linked-app -->\\n```\\w+\\n(.*?)```"),
                                       QRegularExpression::DotMatchesEverythingOption);
        const QRegularExpressionMatch match = block.match(QString::fromUtf8(doc.readAll()));
        QVERIFY(match.hasMatch());
        QFile app(work.filePath(QStringLiteral("linked-app.py")));
        QVERIFY(app.open(QIODevice::WriteOnly));
        app.write(match.captured(1).toUtf8());
    }

    // Chosen before the archive runs because the host needs the port on its command line.
    const quint16 dicomPort = OrthancServer::freePort();
    QVERIFY(dicomPort != 0);
    OrthancServer orthanc(kArchiveAET, dicomPort);

    QProcess linked;
    ChildGuard linkedGuard(linked);
    linked.setWorkingDirectory(work.path());
    linked.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    linked.start(QStringLiteral("/usr/bin/python3"),
                 {work.filePath(QStringLiteral("linked-app.py")), QStringLiteral("answer.jpg")});
    // A whole line must have arrived before readLine is called, or part of the word could be
    // compared.
    QTRY_VERIFY_WITH_TIMEOUT(linked.canReadLine(), 20000);
    QCOMPARE(linked.readLine().trimmed(), QByteArray("ready"));

    // The archive is not up yet: the chart must wait for it.
    const QString documents = work.filePath(QStringLiteral("documents"));
    QProcess host;
    ChildGuard hostGuard(host);
    host.start(QStringLiteral(PELION_VIEWER_HOST),
               {QStringLiteral("--documents"), documents, QStringLiteral("--plugins"),
                QStringLiteral(PELION_PLUGINS_DIR), QStringLiteral("--set"),
                QStringLiteral("linkedBundleIdentifier=org.example.Linked"), QStringLiteral("--run"),
                QStringLiteral("Corvel Link"), QStringLiteral("--store-to"),
                QStringLiteral("%1@127.0.0.1:%2").arg(kArchiveAET).arg(dicomPort),
                QStringLiteral("--calling-aet"), QStringLiteral("LINKTEST"),
                QStringLiteral("--exit-after-imports"), QStringLiteral("1"), QStringLiteral("--timeout"),
                QStringLiteral("120"), studyPath});
    QByteArray hostErrors;
    // Each read drains the pipe, so the pieces are added up; the message may arrive split over two
    // polls. The text is kept for the checks after the host ends.
    QTRY_VERIFY_WITH_TIMEOUT((hostErrors += host.readAllStandardError()).contains("not reachable"), 60000);
    QCOMPARE(QDir(documents + QStringLiteral("/OUTGOING.noindex")).entryList(QDir::Files).size(), 1);

    // Now the archive, reachable on loopback only.
    QString error;
    QVERIFY2(orthanc.start(&error), qPrintable(error));
    // The radiograph's study is in the archive, as in a hospital's.
    {
        // The host is still running and may deliver the chart before this upload. Both orders must
        // end in the same single study.
        QFile study(studyPath);
        QVERIFY(study.open(QIODevice::ReadOnly));
        QVERIFY(!orthanc.rest("POST", QStringLiteral("/instances"), study.readAll()).isNull());
    }

    QVERIFY(host.waitForFinished(120000));
    const QString out = QString::fromUtf8(host.readAllStandardOutput());
    hostErrors += host.readAllStandardError();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0, qPrintable(out + hostErrors));
    QVERIFY2(out.contains(QLatin1String("archived ")), qPrintable(out));
    QVERIFY2(hostErrors.contains("stored by " + kArchiveAET.toLatin1()), hostErrors.constData());
    // Confirmed, so the copy waiting for the archive is gone.
    QCOMPARE(QDir(documents + QStringLiteral("/OUTGOING.noindex")).entryList(QDir::Files), QStringList());

    // One study in the archive: the radiograph's, with the patient's, holding the chart's series too.
    const QJsonArray studies = orthanc.rest("GET", QStringLiteral("/studies")).array();
    // A chart sent under a study UID of its own would make this 2.
    QCOMPARE(studies.size(), 1);
    const QJsonObject study =
        orthanc.rest("GET", QStringLiteral("/studies/") + studies.at(0).toString()).object();
    const QJsonObject studyTags = study.value("MainDicomTags").toObject();
    QCOMPARE(studyTags.value("StudyInstanceUID").toString(), studyUID);
    QCOMPARE(studyTags.value("AccessionNumber").toString(), QStringLiteral("ACC-1"));
    const QJsonObject patientTags = study.value("PatientMainDicomTags").toObject();
    QCOMPARE(patientTags.value("PatientID").toString(), QStringLiteral("P-0042"));
    QCOMPARE(patientTags.value("PatientName").toString(), QStringLiteral("Doe^Jane"));
    const QJsonArray series =
        orthanc.rest("GET", QStringLiteral("/studies/%1/series").arg(studies.at(0).toString())).array();
    // One series for the radiograph and one for the chart; a count of 1 would mean that the chart
    // is missing or was merged into the radiograph's series.
    QCOMPARE(series.size(), 2);
    QStringList descriptions;
    // The position of the chart in the list is not relied on, so the descriptions are collected
    // and searched.
    for (const QJsonValue& one : series)
        descriptions.append(
            one.toObject().value("MainDicomTags").toObject().value("SeriesDescription").toString());
    QVERIFY2(descriptions.contains(QStringLiteral("Chest PA")),
             qPrintable(descriptions.join(QLatin1Char(','))));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file rather than in a header.
QTEST_GUILESS_MAIN(TestLinkToArchive)
#include "tst_LinkToArchive.moc"
