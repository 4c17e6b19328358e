// The commands in docs/link-protocol.md, run as a reader would run them, against the real plug-in.
#include "LinkTestSupport.h"
#include "platform/link/DistributedNotificationCenter.h"
#include "plugin/CorvelLink.h"
#include "tests/support/TestParts.h"
#include "viewer/BrowserController.h"
#include "viewer/ViewerController.h"
#include "viewer/ViewerImage.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

using namespace linktest;

namespace {
// Given to the viewer's image as its study and expected again in the file made from the second
// answer.
const QString kStudyUID = QStringLiteral("1.2.826.0.1.3680043.8.498.777");
}

// Extracts the marked shell and Python blocks from the protocol document into files, then runs
// them by name against a plug-in living in this process. Qt Test calls initTestCase first and the
// other slots in the order declared, and that order matters: both tests share one documents
// folder, the first expects it to hold no incoming files, and the second counts up from there to
// one and then two.
class TestLinkProtocolDoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gdbusAnswerHasTheDocumentedFormButIsNotTheOwners();
    void exampleLinkedApplicationCompletesTheLink();

private:
    // Runs a documented shell block in the work folder; its exit code.
    int runShell(const QString& block, QByteArray* output = nullptr)
    {
        // Returns -1 when the shell cannot start or runs past 30 s, and then leaves output
        // untouched. The wait blocks this thread without running its event loop, so callers look
        // for the effects of a block with QTRY_ checks afterwards.
        QProcess shell;
        // Blocks run beside answer.jpg, so a relative file name in them resolves.
        shell.setWorkingDirectory(m_work.path());
        shell.setProcessChannelMode(QProcess::MergedChannels);
        shell.start(QStringLiteral("/bin/sh"), {m_work.filePath(block)});
        if (!shell.waitForFinished(30000))
            return -1;
        if (output != nullptr)
            *output = shell.readAll();
        return shell.exitCode();
    }
    QStringList incomingEntries() const
    {
        // Hidden and system entries are included so that leftover dot files count too. A folder
        // that does not exist also gives an empty list.
        return QDir(m_documents.filePath(QStringLiteral("INCOMING.noindex")))
            .entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_work;
    QTemporaryDir m_documents;
    // Declared after m_documents, so it is destroyed before its folder is removed.
    std::unique_ptr<BrowserController> m_browser;
    // The exact content of answer.jpg, kept to compare with what arrives and what is stored.
    QByteArray m_jpeg;
};

void TestLinkProtocolDoc::initTestCase()
{
    // A failure in initTestCase keeps Qt Test from running the other slots.
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus");
    QFile doc(QStringLiteral(PELION_LINK_PROTOCOL_DOC));
    QVERIFY(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    // Each checked block follows a "<!-- checked: NAME -->" line.
    const QRegularExpression block(QStringLiteral("<!-- checked: ([\\w-]+) -->\\n```\\w+\\n(.*?)```"),
                                   QRegularExpression::DotMatchesEverythingOption);
    QStringList names;
    // Capture 1 is the block's name and becomes its file name; capture 2 is the text up to the
    // next three backticks, over as many lines as it takes. A block marked "checked: hand-off" is
    // thus written to the file hand-off, which runShell is later given by that name. The opening
    // fence must carry a language word, or the block is not matched.
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QFile out(m_work.filePath(match.captured(1)));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(match.captured(2).toUtf8());
        names.append(match.captured(1));
    }
    // Sorting makes the order in the document irrelevant, so the list below has to stay
    // alphabetical. A block that is missing, renamed, added or marked twice fails here.
    names.sort();
    QCOMPARE(names, (QStringList{"emit-answer", "hand-off", "linked-app", "monitor"}));

    m_jpeg = encode(colourImage(12, 8), "jpeg");
    QFile answer(m_work.filePath(QStringLiteral("answer.jpg")));
    QVERIFY(answer.open(QIODevice::WriteOnly));
    answer.write(m_jpeg);
    // Closing flushes the bytes before other processes read the file.
    answer.close();
    m_browser = std::make_unique<BrowserController>(m_documents.path());
    QVERIFY(m_browser->createDirectories());
}

void TestLinkProtocolDoc::gdbusAnswerHasTheDocumentedFormButIsNotTheOwners()
{
    const QString name = QStringLiteral("org.example.Linked.osirixLink");
    // Someone owns the identifier, and it is not gdbus.
    QDBusConnection owner =
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("owner"));
    // The name belongs to a connection of this process, while the signal below is sent by gdbus
    // over another one. The sender is therefore not the owner of the identifier the plug-in is set
    // to.
    QVERIFY(owner.registerService(QStringLiteral("org.example.Linked")));
    CorvelLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));
    plugin.initPlugin();
    QList<DistributedNotification> seen;
    DistributedNotificationCenter* center = DistributedNotificationCenter::defaultCenter();
    // This observer is the control: it shows that the signal did arrive and was well formed, so an
    // empty incoming folder cannot be put down to a signal that got lost. The address of seen
    // serves as the key for removing it.
    QVERIFY(center->addObserver(
        &seen, [&](const DistributedNotification& n) { seen.append(n); }, name,
        QStringLiteral("OsirixLinkReturn")));

    QByteArray output;
    QCOMPARE(runShell(QStringLiteral("emit-answer"), &output), 0);
    QTRY_COMPARE(seen.size(), 1);
    const QVariantMap info = seen.constFirst().userInfo;
    QCOMPARE(info.value(QStringLiteral("JPEG")).toByteArray(), m_jpeg);
    QCOMPARE(info.value(QStringLiteral("Name")).toString(), QStringLiteral("Doe^Jane"));
    QCOMPARE(info.value(QStringLiteral("Identifier")).toString(), QStringLiteral("P-0042"));
    QCOMPARE(info.value(QStringLiteral("StudyDescription")).toString(), QStringLiteral("Chest PA"));
    QCOMPARE(info.value(QStringLiteral("DateOfBirth")).value<Date>(),
             Date::fromTimeIntervalSince1970(1262347200.0));

    // The plug-in heard the same signal and dropped it.
    bool drained = false;
    // An empty folder proves little until the plug-in has had its turn, so the check waits for
    // this call to run on the main thread first.
    MainThread::perform([&] { drained = true; });
    QTRY_VERIFY(drained);
    QCOMPARE(incomingEntries(), QStringList());
    // The callback refers to the local list, so it must be gone before the list is.
    center->removeObserver(&seen);
    // A named connection outlives this variable and would go on holding the name, which the next
    // test needs for the example application.
    owner.unregisterService(QStringLiteral("org.example.Linked"));
}

void TestLinkProtocolDoc::exampleLinkedApplicationCompletesTheLink()
{
    PELION_TEST_PART();
    QProcess check;
    check.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import gi")});
    // A missing interpreter and a missing module both end in a skip, not a failure.
    if (!check.waitForFinished(30000) || check.exitCode() != 0)
        QSKIP("python3-gi is not installed");

    Environment environment(Date::fromTimeIntervalSince1970(1766000000.0));
    QProcess monitor;
    monitor.setProcessChannelMode(QProcess::MergedChannels);
    // dbus-monitor buffers a pipe by blocks; a terminal, as a reader has, gets each line at once.
    monitor.start(QStringLiteral("stdbuf"), {QStringLiteral("-oL"), QStringLiteral("/bin/sh"),
                                             m_work.filePath(QStringLiteral("monitor"))});
    // Each readAll empties the process buffer, so the pieces are gathered here; otherwise text
    // split between two reads, or read during an earlier wait, would be missed. stdbuf passes its
    // setting through the environment, so it reaches the commands the shell starts.
    QByteArray monitored;
    // It prints the bus's greeting once it watches.
    QTRY_VERIFY_WITH_TIMEOUT((monitored += monitor.readAll()).contains("NameAcquired"), 20000);

    QProcess app;
    app.setWorkingDirectory(m_work.path());
    // Errors go straight to the test's own error output, which leaves standard output to the lines
    // read below.
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral("/usr/bin/python3"),
              {m_work.filePath(QStringLiteral("linked-app")), QStringLiteral("answer.jpg")});
    QTRY_VERIFY_WITH_TIMEOUT(app.canReadLine(), 20000);
    // The hand-off must wait for this line, since a signal sent before the application listens
    // would not be repeated.
    QCOMPARE(app.readLine().trimmed(), QByteArray("ready"));

    // The patient differs from the document's Doe^Jane, so the two stored files can be told apart.
    // The viewer is declared before the plug-in, which is given its address, and so outlives it.
    ViewerController viewer({ViewerImage::imageWithValues(
        {{QStringLiteral("series.study.name"), QStringLiteral("Roe^Richard")},
         {QStringLiteral("series.study.patientID"), QStringLiteral("P-7")},
         {QStringLiteral("series.study.studyInstanceUID"), kStudyUID},
         {QStringLiteral("series.study.accessionNumber"), QStringLiteral("A-9")},
         {QStringLiteral("series.study.id"), QStringLiteral("S7")}})});
    CorvelLink plugin;
    plugin.setSetting(CorvelLink::kIdentifierSetting, QStringLiteral("org.example.Linked"));
    plugin.initPlugin();
    plugin.setViewerController(&viewer);

    // The documented hand-off reaches the example application, whose answer the plug-in stores.
    QCOMPARE(runShell(QStringLiteral("hand-off")), 0);
    QTRY_VERIFY_WITH_TIMEOUT(app.canReadLine(), 20000);
    QVERIFY(app.readLine().contains("'Doe^Jane'"));
    QTRY_COMPARE_WITH_TIMEOUT(incomingEntries().size(), 1, 20000);
    // The name is the one in the documented hand-off, not that of the viewer's patient, so it came
    // through the answer.
    QCOMPARE(
        readBack(m_documents.filePath(QStringLiteral("INCOMING.noindex/JTD100001.dcm"))).value("PatientName"),
        QStringLiteral("Doe^Jane"));

    // The real plug-in's own hand-off gets an answer too.
    QCOMPARE(plugin.filterImage(QString()), std::int64_t(0));
    // The count is cumulative: the file from the documented hand-off is still there, and this
    // answer adds JTD100002.dcm.
    QTRY_COMPARE_WITH_TIMEOUT(incomingEntries().size(), 2, 20000);
    const QJsonObject file = readBack(m_documents.filePath(QStringLiteral("INCOMING.noindex/JTD100002.dcm")));
    QCOMPARE(file.value("PatientName").toString(), QStringLiteral("Roe^Richard"));
    // The viewer's values hold no description, so this one was supplied by the example
    // application.
    QCOMPARE(file.value("StudyDescription").toString(), QStringLiteral("Chest PA"));
    // The example echoes the study's keys, so the chart is filed with the study it came from.
    QCOMPARE(file.value("StudyInstanceUID").toString(), kStudyUID);
    QCOMPARE(file.value("AccessionNumber").toString(), QStringLiteral("A-9"));
    QCOMPARE(file.value("StudyID").toString(), QStringLiteral("S7"));
    // The C++ literal holds one backslash, which in DICOM separates values: DERIVED, then
    // SECONDARY.
    QCOMPARE(file.value("ImageType").toString(), QStringLiteral("DERIVED\\SECONDARY"));
    QCOMPARE(dciodvfyErrors(m_documents.filePath(QStringLiteral("INCOMING.noindex/JTD100002.dcm"))),
             QStringList());
    QCOMPARE(file.value("Pixels").toString(),
             QString::fromLatin1(meshedSamples(QImage::fromData(m_jpeg), false).toHex()));

    // The monitor saw the plug-in's hand-off, which went to the application alone.
    QTRY_VERIFY_WITH_TIMEOUT((monitored += monitor.readAll()).contains("Roe^Richard"), 20000);
    // The closing quote matters: without it the text would also match OsirixLinkReturn, the name
    // on the answers.
    QVERIFY(monitored.contains("string \"OsirixLink\""));
    app.kill();
    monitor.kill();
    // kill does not wait, so each process is waited for before its QProcess is destroyed.
    app.waitForFinished();
    monitor.waitForFinished();
}

QTEST_GUILESS_MAIN(TestLinkProtocolDoc)
#include "tst_LinkProtocolDoc.moc"
