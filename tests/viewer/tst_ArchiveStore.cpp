// The viewer's sending to a DICOM archive, against Debian's Orthanc: what waits from an earlier run
// goes first, confirmed files leave the outgoing folder, a file the archive refuses for good is set
// aside, and an archive that is down is retried.
#include "tests/viewer/OrthancServer.h"
#include "viewer/ArchiveStore.h"
#include "viewer/DCMObject.h"
#include "viewer/DCMTransferSyntax.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>
#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>

namespace {

// A one-pixel grey secondary capture, or with another SOP class (one no archive knows).
bool writeObject(const QString& path, const QString& patientID, const char* sopClass = nullptr)
{
    const auto object = DCMObject::secondaryCaptureObjectWithBitDepth(8, 1, 1);
    // The pixel is one byte, 0x80; the zero after it pads the value to the even length DICOM
    // demands. The size 2 is given because the literal holds a NUL.
    if (!object || !object->setAttributeValues({patientID}, QStringLiteral("PatientID")) ||
        !object->setAttributeValues({1}, QStringLiteral("Rows")) ||
        !object->setAttributeValues({1}, QStringLiteral("Columns")) ||
        !object->setAttributeValues({QByteArray("\x80\x00", 2)}, QStringLiteral("PixelData")))
        return false;
    // Put straight into the DCMTK dataset, and before writing, so that the file carries the
    // replaced class.
    if (sopClass != nullptr)
        object->dcmFileFormat()->getDataset()->putAndInsertString(DCM_SOPClassUID, sopClass);
    return object->writeToFile(path, DCMTransferSyntax::ExplicitVRLittleEndianTransferSyntax(), 0, true);
}

} // namespace

// The address checks need no server; the storing test runs a real archive and is skipped where
// none is installed.
class TestArchiveStore : public QObject
{
    Q_OBJECT

private slots:
    void addresses_data();
    void addresses();
    void storesRefusesAndRetries();
};

// The second column is what toString() gives back after parsing, not a copy of the input.
void TestArchiveStore::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("parsed"); // empty: refused
    QTest::newRow("plain") << "PACS@pacs.example.org:104"
                           << "PACS@pacs.example.org:104";
    // The brackets only part the IPv6 address from the port when reading; the printed form drops
    // them.
    QTest::newRow("IPv6") << "PACS@[::1]:11112"
                          << "PACS@::1:11112";
    QTest::newRow("no port") << "PACS@host"
                             << "";
    QTest::newRow("port zero") << "PACS@host:0"
                               << "";
    // One past the largest port, 65535.
    QTest::newRow("port too large") << "PACS@host:65536"
                                    << "";
    QTest::newRow("no title") << "@host:104"
                              << "";
    // Seventeen characters, where DICOM allows an AE title 16.
    QTest::newRow("title too long") << "ABCDEFGHIJKLMNOPQ@host:104"
                                    << "";
    // The backslash separates values in DICOM, so a title cannot contain it.
    QTest::newRow("backslash in the title") << "PA\\CS@host:104"
                                            << "";
}

void TestArchiveStore::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, parsed);
    QString error;
    const std::optional<ArchiveAddress> address = ArchiveAddress::fromString(text, &error);
    QCOMPARE(address ? address->toString() : QString(), parsed);
    // An error text must be set exactly when the address is refused.
    QCOMPARE(error.isEmpty(), !parsed.isEmpty());
}

// Goes through one outage and recovery: the store starts while nothing listens on the port, the
// archive comes up later on that same port, and the three files must then end as two stored and
// one refused.
void TestArchiveStore::storesRefusesAndRetries()
{
    if (!OrthancServer::isInstalled())
        QSKIP("Orthanc is not installed (tools/setup.sh installs the orthanc package)");
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QString outgoing = work.filePath(QStringLiteral("OUTGOING.noindex"));
    QVERIFY(QDir().mkpath(outgoing));
    // Left by an earlier run; then imported now: a good one and one of a class the archive refuses.
    QVERIFY(writeObject(outgoing + QStringLiteral("/left.dcm"), QStringLiteral("P-LEFT")));
    QVERIFY(writeObject(work.filePath(QStringLiteral("good.dcm")), QStringLiteral("P-GOOD")));
    QVERIFY(writeObject(work.filePath(QStringLiteral("odd.dcm")), QStringLiteral("P-ODD"),
                        "1.2.826.0.1.3680043.8.498.999"));

    const quint16 port = OrthancServer::freePort();
    QVERIFY(port != 0);
    OrthancServer orthanc(QStringLiteral("STORETEST"), port);
    QString error;
    const std::optional<ArchiveAddress> address = ArchiveAddress::fromString(orthanc.address(), &error);
    QVERIFY2(address, qPrintable(error));

    ArchiveStore store(*address, QStringLiteral("VIEWERTEST"), outgoing);
    // Keeps the waits short enough for two retries within the 20 seconds allowed below.
    store.setMaximumRetryInterval(1.0);
    // The spies are connected before start(), so no signal from the first attempts is missed.
    QSignalSpy stored(&store, &ArchiveStore::stored);
    QSignalSpy refused(&store, &ArchiveStore::refused);
    QSignalSpy retrying(&store, &ArchiveStore::retrying);
    QVERIFY2(store.start(&error), qPrintable(error));
    QVERIFY(store.enqueue(work.filePath(QStringLiteral("good.dcm"))));
    QVERIFY(store.enqueue(work.filePath(QStringLiteral("odd.dcm"))));

    // Down: nothing leaves, and it is tried again.
    QTRY_VERIFY_WITH_TIMEOUT(retrying.size() >= 2, 20000);
    QCOMPARE(stored.size(), 0);
    // left.dcm and the two queued files, all still in the folder.
    QCOMPARE(QDir(outgoing).entryList(QDir::Files).size(), 3);

    QVERIFY2(orthanc.start(&error), qPrintable(error));
    // Counting both outcomes together ends the wait once each file is settled; the split is
    // checked afterwards.
    QTRY_COMPARE_WITH_TIMEOUT(stored.size() + refused.size(), 3, 30000);
    QCOMPARE(stored.size(), 2);
    // The earlier run's file went first.
    QCOMPARE(QFileInfo(stored.at(0).at(0).toString()).fileName(), QStringLiteral("left.dcm"));
    QCOMPARE(QFileInfo(stored.at(1).at(0).toString()).fileName(), QStringLiteral("good.dcm"));
    QCOMPARE(refused.size(), 1);
    // The signal names the file at its new place in the refused folder, not where it was queued.
    QCOMPARE(refused.at(0).at(0).toString(), outgoing + QStringLiteral("/refused/odd.dcm"));
    QVERIFY(QFileInfo::exists(outgoing + QStringLiteral("/refused/odd.dcm")));
    // QDir::Files leaves out folders, so "refused" itself does not count here.
    QCOMPARE(QDir(outgoing).entryList(QDir::Files), QStringList());
    // The imported files themselves stay where they were.
    QVERIFY(QFileInfo::exists(work.filePath(QStringLiteral("good.dcm"))));

    // Asks the archive itself instead of relying on the signals. /patients lists Orthanc's own
    // identifiers, so each needs a second request for its PatientID.
    QStringList patients;
    for (const QJsonValue& id : orthanc.rest("GET", QStringLiteral("/patients")).array())
        patients.append(orthanc.rest("GET", QStringLiteral("/patients/") + id.toString())
                            .object()
                            .value("MainDicomTags")
                            .toObject()
                            .value("PatientID")
                            .toString());
    // Sorted because the order of the list is not part of the check. P-ODD must be absent, as its
    // only object was refused.
    patients.sort();
    QCOMPARE(patients, (QStringList{"P-GOOD", "P-LEFT"}));
}

QTEST_GUILESS_MAIN(TestArchiveStore)
#include "tst_ArchiveStore.moc"
