/*
 * Starts the built viewer-host executable as a child process and checks its exit codes, its output
 * and the files it leaves behind. The refusal tests are table-driven: each row is one command line
 * or one plug-in description that has to end in exit code 2 with a telling message. The remaining
 * tests run the test plug-in and follow a DICOM file from the incoming folder into the database
 * folder, and the JSON log in the documents folder shows what the filter saw. Input images and
 * nearly all other folders live in one temporary directory shared by the tests, so each test uses
 * documents folder names of its own. The two images are written before the first test, and the
 * later ones depend on them.
 */
#include "DicomFixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The viewer-host program as scripts use it: its command line, plug-in loading, running a filter and
// importing from the incoming folder.
class TestViewerHost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void refusesArguments_data();
    void refusesArguments();
    void refusesBundles_data();
    void refusesBundles();
    void runsFilterAndImportsItsAnswer_data();
    void runsFilterAndImportsItsAnswer();
    void findsInstalledPluginsWithoutPluginsOption();
    void timesOutWithoutImports();
    void importsFilesDroppedWhileRunning();

private:
    struct Result
    {
        // Stays -1 when the host crashed, did not start or had to be killed, so such a run cannot
        // be mistaken for the codes the tests expect: 0 for success, 1 for a timeout and 2 for a
        // refusal.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    // The default limit of 60000 ms is a last resort against a host that hangs. Tests that expect
    // the host to give up by itself pass it a --timeout as well.
    Result runHost(const QStringList& arguments, int timeoutMs = 60000);
    QString writeImage(const QString& name, const QByteArray& patientName);

    // Removed with its contents when the test object is destroyed, so a test needs no clean-up of
    // its own.
    QTemporaryDir m_dir;
    QString m_imageA;
    QString m_imageB;
};

namespace {

// A file that is missing or does not hold a JSON object yields an empty object. Callers then read
// default values, and their comparisons fail instead of crashing.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Reads the name back through DCMTK rather than through the host. An unreadable file gives a
// marker text, which shows up as the actual value when a comparison fails. A file without a name
// gives an empty string.
QString patientNameOf(const QString& path)
{
    DcmFileFormat file;
    // DCMTK takes the file name as bytes in the local encoding, so the Qt string is encoded first.
    if (file.loadFile(OFFilename(QFile::encodeName(path).constData())).bad())
        return QStringLiteral("(unreadable)");
    OFString value;
    file.getDataset()->findAndGetOFString(DCM_PatientName, value);
    return QString::fromUtf8(value.c_str());
}

// Hidden files are included because the tests check that dot files stay where they are. The result
// is sorted by name, so the expected lists have to be written in that order.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Qt Test calls this before the other slots. If a check fails here, the remaining tests are not
// run, which avoids a long row of failures with one cause.
void TestViewerHost::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(QStringLiteral(VIEWER_HOST)).isExecutable(), VIEWER_HOST);
    m_imageA = writeImage(QStringLiteral("a.dcm"), "Doe^Jane");
    m_imageB = writeImage(QStringLiteral("b.dcm"), "Roe^Richard");
}

// Returns the path of the written image, or an empty string when writing failed. Both images share
// patient ID and study date, so only the patient name tells which one a filter was given.
QString TestViewerHost::writeImage(const QString& name, const QByteArray& patientName)
{
    const QString path = m_dir.filePath(name);
    if (!writeDicomFixture(
            path, {{DCM_PatientName, patientName}, {DCM_PatientID, "CF-1"}, {DCM_StudyDate, "20240102"}}))
        return {};
    return path;
}

// Runs the host to its end and collects both output streams. After a timeout, a crash or a failed
// start the exit code is -1. In the timeout and failed-start cases the output is left empty too.
TestViewerHost::Result TestViewerHost::runHost(const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.start(QStringLiteral(VIEWER_HOST), arguments);
    Result result;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed process to be gone, because destroying a QProcess that is still
        // running prints a warning and blocks.
        process.waitForFinished();
        return result;
    }
    // QProcess::exitCode() means nothing after a crash, so the exit status is looked at first.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Each row holds a full command line and a piece of the expected error text. Placeholders are
// allowed in both, because the real paths are known only when the test runs.
void TestViewerHost::refusesArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    // @DOCS@, @PLUGINS@, @A@ and @TEXT@ stand for a documents folder, the plug-ins folder, a DICOM
    // file and a text file.
    const QStringList base = {"--documents", "@DOCS@", "--plugins", "@PLUGINS@", "--run", "TestFilter"};
    QTest::newRow("nothing") << QStringList{} << "--documents DIR is required";
    // Without --plugins the build's host looks for the installed plug-ins beside it, where there are none.
    QTest::newRow("no installed plug-ins")
        << QStringList{"--documents", "@DOCS@", "--run", "TestFilter", "@A@"}
        << "viewer-host/plugins does not exist";
    QTest::newRow("empty plug-ins folder")
        << QStringList{"--documents", "@DOCS@", "--plugins", "", "--run", "TestFilter", "@A@"}
        << "--plugins takes a folder";
    QTest::newRow("no plug-in to run")
        << QStringList{"--documents", "@DOCS@", "--plugins", "@PLUGINS@", "@A@"} << "--run NAME is required";
    QTest::newRow("no file") << base << "no DICOM file given";
    QTest::newRow("unknown option") << base + QStringList{"--colour", "@A@"} << "colour";
    // The option has to come last here. With the file after it, the file's path would be taken as
    // the option's value.
    QTest::newRow("option without value") << base + QStringList{"@A@", "--image"} << "image";
    // Image numbers count from 0, so with a single file 0 is the only valid one and 1 is the first
    // past the end.
    QTest::newRow("image past the files") << base + QStringList{"--image", "1", "@A@"} << "--image 1";
    QTest::newRow("negative image") << base + QStringList{"--image", "-1", "@A@"} << "--image -1";
    QTest::newRow("image not a number") << base + QStringList{"--image", "first", "@A@"} << "--image first";
    QTest::newRow("setting without value")
        << base + QStringList{"--set", "linkedBundleIdentifier", "@A@"} << "KEY=VALUE";
    QTest::newRow("setting without key") << base + QStringList{"--set", "=org.example", "@A@"} << "KEY=VALUE";
    QTest::newRow("negative import count")
        << base + QStringList{"--exit-after-imports", "-2", "@A@"} << "--exit-after-imports";
    QTest::newRow("zero timeout") << base + QStringList{"--timeout", "0", "@A@"} << "--timeout";
    QTest::newRow("timeout not a number") << base + QStringList{"--timeout", "soon", "@A@"} << "--timeout";
    // The base arguments already hold one --run, so this row adds the second.
    QTest::newRow("run given twice") << base + QStringList{"--run", "Other", "@A@"}
                                     << "--run given more than once";
    QTest::newRow("plug-ins folder missing")
        << QStringList{"--documents", "@DOCS@", "--plugins", "@DOCS@/none", "--run", "TestFilter", "@A@"}
        << "does not exist";
    // The image is an existing regular file, so no folder can be made at its path.
    QTest::newRow("documents folder is a file")
        << QStringList{"--documents", "@A@", "--plugins", "@PLUGINS@", "--run", "TestFilter", "@A@"}
        << "cannot create the folder";
    QTest::newRow("unknown plug-in") << QStringList{"--documents", "@DOCS@",     "--plugins", "@PLUGINS@",
                                                    "--run",       "CorvelLink", "@A@"}
                                     << "no plug-in named \"CorvelLink\"";
    // A readable image comes first, so the row also shows that one good file does not make up for
    // a bad one. The message has to name the bad file.
    QTest::newRow("not a DICOM file") << base + QStringList{"@A@", "@TEXT@"} << "@TEXT@";
    QTest::newRow("missing file") << base + QStringList{"@DOCS@/missing.dcm"} << "@DOCS@/missing.dcm";
}

// Checks one refused command line: exit code 2, the reason on standard error and nothing on
// standard output, where a script would look for import lines.
void TestViewerHost::refusesArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString docs = m_dir.filePath(QStringLiteral("refused-docs"));
    // The text file carries the .dcm suffix, so its name gives no hint that the content is not
    // DICOM.
    const QString text = m_dir.filePath(QStringLiteral("notes.dcm"));
    QFile textFile(text);
    QVERIFY(textFile.open(QIODevice::WriteOnly));
    textFile.write("no image here\n");
    textFile.close();
    // Takes its argument by value because QString::replace changes the string in place. The
    // plug-ins folder is the parent of the test bundle: for /build/plugins/TestFilter.plugin it is
    // /build/plugins.
    auto expand = [&](QString s) {
        return s.replace(QLatin1String("@DOCS@"), docs)
            .replace(QLatin1String("@PLUGINS@"), QFileInfo(QStringLiteral(TEST_PLUGIN_BUNDLE)).absolutePath())
            .replace(QLatin1String("@A@"), m_imageA)
            .replace(QLatin1String("@TEXT@"), text);
    };
    for (QString& argument : arguments)
        argument = expand(argument);
    const Result result = runHost(arguments);
    QCOMPARE(result.exitCode, 2);
    // The message is expanded as well, since some rows expect a real path in it. For example,
    // @DOCS@/missing.dcm turns into the path inside the temporary directory.
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(expand(message)), result.err.constData());
    QVERIFY(result.out.isEmpty());
}

// Each row is the content of a bundle's Info.json, the name given to --run, and a piece of the
// expected error text.
void TestViewerHost::refusesBundles_data()
{
    QTest::addColumn<QByteArray>("description");
    QTest::addColumn<QString>("runName");
    QTest::addColumn<QString>("message");
    QTest::newRow("no module") << QByteArray(R"({"principalClass": "TestFilter", "menuTitles": ["T"]})")
                               << "TestFilter"
                               << "names no module";
    QTest::newRow("module missing") << QByteArray(
                                           R"({"principalClass": "TestFilter", "executable": "gone.so"})")
                                    << "TestFilter"
                                    << "gone.so is missing";
    // A real module.so lies in the bundle itself, so the row fails for the path that leads out of
    // the bundle and not for want of a module.
    QTest::newRow("module outside the bundle")
        << QByteArray(R"({"principalClass": "TestFilter", "executable": "../module.so"})") << "TestFilter"
        << "not a file name inside the bundle";
    // With no class in the description, the menu title is the only name left to ask for.
    QTest::newRow("no class") << QByteArray(R"({"executable": "module.so", "menuTitles": ["T"]})") << "T"
                              << "names no principal class";
    // The module file exists here, so the fault shows only when the class is looked up in it.
    QTest::newRow("unknown class") << QByteArray(
                                          R"({"principalClass": "CorvelLink", "executable": "module.so"})")
                                   << "CorvelLink"
                                   << "has no class CorvelLink";
    QTest::newRow("not JSON") << QByteArray("principalClass = TestFilter") << "TestFilter"
                              << "not a JSON object";
    QTest::newRow("menu titles not a list")
        << QByteArray(R"({"principalClass": "TestFilter", "executable": "module.so", "menuTitles": "T"})")
        << "TestFilter"
        << "not a list";
}

// Builds a bundle around the row's description in a plug-ins folder of its own, so no other
// plug-in can answer to the name. The module is a copy of the real one, which leaves the
// description as the cause of the refusal.
void TestViewerHost::refusesBundles()
{
    QFETCH(QByteArray, description);
    QFETCH(QString, runName);
    QFETCH(QString, message);
    QTemporaryDir plugins;
    const QString bundle = plugins.filePath(QStringLiteral("Broken.plugin"));
    QVERIFY(QDir().mkpath(bundle));
    // The module's file name is looked up rather than fixed. If the bundle holds no .so file,
    // value(0) gives an empty name and the copy below fails the test.
    const QString module =
        QDir(QStringLiteral(TEST_PLUGIN_BUNDLE)).entryList({QStringLiteral("*.so")}, QDir::Files).value(0);
    QVERIFY(QFile::copy(QDir(QStringLiteral(TEST_PLUGIN_BUNDLE)).filePath(module),
                        bundle + QStringLiteral("/module.so")));
    QFile info(bundle + QStringLiteral("/Info.json"));
    QVERIFY(info.open(QIODevice::WriteOnly));
    info.write(description);
    // Closing writes out the buffered text, so the host finds the whole description when it
    // starts.
    info.close();
    const Result result =
        runHost({QStringLiteral("--documents"), m_dir.filePath(QStringLiteral("bundle-docs")),
                 QStringLiteral("--plugins"), plugins.path(), QStringLiteral("--run"), runName, m_imageA});
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(QString::fromLocal8Bit(result.err).contains(message), result.err.constData());
}

// A filter can be asked for by class name or by menu title. The log shows the menu title in both
// cases: asking for the class TestFilter has to give the menu name "Test Filter". The patient is
// the one in the image with the given number.
void TestViewerHost::runsFilterAndImportsItsAnswer_data()
{
    QTest::addColumn<QString>("runName");
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<int>("image");
    QTest::addColumn<QString>("patient");
    QTest::newRow("by class, first image") << "TestFilter"
                                           << "Test Filter" << 0 << "Doe^Jane";
    QTest::newRow("by menu title, second image") << "Second Entry"
                                                 << "Second Entry" << 1 << "Roe^Richard";
}

// Follows one complete run: the filter gets two images and a setting, leaves an answer in the
// incoming folder, and the host imports it, prints its new path and exits after that one import.
void TestViewerHost::runsFilterAndImportsItsAnswer()
{
    QFETCH(QString, runName);
    QFETCH(QString, menuName);
    QFETCH(int, image);
    QFETCH(QString, patient);
    // A documents folder that does not exist yet: the host makes it, with its incoming folder.
    const QString docs = m_dir.filePath(QStringLiteral("docs-%1").arg(image));
    QVERIFY(!QFileInfo::exists(docs));
    const Result result = runHost(
        {"--documents", docs, "--plugins", QFileInfo(QStringLiteral(TEST_PLUGIN_BUNDLE)).absolutePath(),
         "--set", "linkedBundleIdentifier=org.example.Linked", "--run", runName, "--image",
         QString::number(image), "--exit-after-imports", "1", "--timeout", "30", m_imageA, m_imageB});
    QVERIFY2(result.exitCode == 0, result.err.constData());

    const QString database = QFileInfo(docs).absoluteFilePath() + QStringLiteral("/DATABASE.noindex");
    const QString incoming = QFileInfo(docs).absoluteFilePath() + QStringLiteral("/INCOMING.noindex");
    // Comparing the whole output also proves that nothing else was printed and that exactly one
    // file was imported. The printed path is absolute.
    QCOMPARE(QString::fromLocal8Bit(result.out), QStringLiteral("imported %1/ANSWER.dcm\n").arg(database));
    QCOMPARE(filesIn(database), QStringList{QStringLiteral("ANSWER.dcm")});
    // The answer moved out; the files still being written stayed.
    QCOMPARE(filesIn(incoming), (QStringList{".hidden.dcm", "partial.dcm.part", "partial.dcm.tmp"}));
    // The answer carries the patient name of the chosen image, which ties the imported file to the
    // image number on the command line.
    QCOMPARE(patientNameOf(database + QStringLiteral("/ANSWER.dcm")), patient);

    const QJsonObject log = readJson(docs + QStringLiteral("/filter-log.json"));
    QCOMPARE(log.value(QStringLiteral("menuName")).toString(), menuName);
    QCOMPARE(log.value(QStringLiteral("curImage")).toInt(), image);
    // Also guards the line above: a missing log would read as 0 there and pass for the first
    // image, but it cannot pass as 2.
    QCOMPARE(log.value(QStringLiteral("images")).toInt(), 2);
    QCOMPARE(log.value(QStringLiteral("name")).toString(), patient);
    QCOMPARE(log.value(QStringLiteral("setting")).toString(), QStringLiteral("org.example.Linked"));
    QCOMPARE(log.value(QStringLiteral("documents")).toString(), QFileInfo(docs).absoluteFilePath());
    // A key missing from the log reads as false, so these three checks fail unless the filter
    // wrote true for each.
    QVERIFY(log.value(QStringLiteral("initialised")).toBool());
    QVERIFY(log.value(QStringLiteral("mainThread")).toBool());
    QVERIFY(log.value(QStringLiteral("inEventLoop")).toBool());
}

void TestViewerHost::findsInstalledPluginsWithoutPluginsOption()
{
    // An installation in a folder of its own: the host in its programs folder, the plug-in bundle in
    // the plug-ins folder of its library folder. Moved as a whole, the host still finds it.
    const QDir installation(m_dir.filePath(QStringLiteral("moved/installation")));
    // QDir::filePath returns an absolute argument unchanged, so the configured install folders
    // have to be relative for the copies to land in the temporary directory.
    const QString host = installation.filePath(QStringLiteral(PELION_INSTALL_BINDIR "/viewer-host"));
    const QString bundle =
        installation.filePath(QStringLiteral(PELION_VIEWER_PLUGINS_INSTALL_DIR "/TestFilter.plugin"));
    QVERIFY(QDir().mkpath(QFileInfo(host).absolutePath()));
    QVERIFY(QDir().mkpath(bundle));
    // QFile::copy takes over the permissions too, so the copied host stays executable.
    QVERIFY(QFile::copy(QStringLiteral(VIEWER_HOST), host));
    const QDir builtBundle(QStringLiteral(TEST_PLUGIN_BUNDLE));
    // Copies only the files directly in the bundle. A bundle with subfolders would need a
    // recursive copy here.
    for (const QString& name : builtBundle.entryList(QDir::Files))
        QVERIFY(QFile::copy(builtBundle.filePath(name), bundle + QLatin1Char('/') + name));

    const QString docs = m_dir.filePath(QStringLiteral("installed-docs"));
    QProcess process;
    // Starts the copied host directly, since runHost always uses the one in the build folder.
    process.start(host, {"--documents", docs, "--run", "Test Filter", "--exit-after-imports", "1",
                         "--timeout", "30", m_imageA});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());
    const QString database = QFileInfo(docs).absoluteFilePath() + QStringLiteral("/DATABASE.noindex");
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardOutput()),
             QStringLiteral("imported %1/ANSWER.dcm\n").arg(database));
    QCOMPARE(readJson(docs + QStringLiteral("/filter-log.json")).value(QStringLiteral("menuName")).toString(),
             QStringLiteral("Test Filter"));
}

// Waits for one import that does not come, as the setting answer=none keeps the filter from
// leaving a file. Exit code 1 rather than 2 sets this apart from a refused command line, and shows
// that a fractional timeout is accepted.
void TestViewerHost::timesOutWithoutImports()
{
    const Result result =
        runHost({"--documents", m_dir.filePath(QStringLiteral("quiet-docs")), "--plugins",
                 QFileInfo(QStringLiteral(TEST_PLUGIN_BUNDLE)).absolutePath(), "--set", "answer=none",
                 "--run", "TestFilter", "--exit-after-imports", "1", "--timeout", "0.5", m_imageA});
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    QVERIFY2(result.err.contains("timed out"), result.err.constData());
}

// Plays the part of an outside sender while the host is running. The filter itself leaves no
// answer, so the two imports the host waits for have to be the files dropped here.
void TestViewerHost::importsFilesDroppedWhileRunning()
{
    const QString docs = m_dir.filePath(QStringLiteral("drop-docs"));
    QProcess host;
    host.start(QStringLiteral(VIEWER_HOST),
               {"--documents", docs, "--plugins",
                QFileInfo(QStringLiteral(TEST_PLUGIN_BUNDLE)).absolutePath(), "--set", "answer=none", "--run",
                "TestFilter", "--exit-after-imports", "2", "--timeout", "30", m_imageA});
    QVERIFY(host.waitForStarted());
    // The log appears once the filter has run. Dropping files any earlier could fail, because the
    // host is what creates the incoming folder.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(docs + QStringLiteral("/filter-log.json")), 20000);
    const QString incoming = docs + QStringLiteral("/INCOMING.noindex");
    const QString database = QFileInfo(docs).absoluteFilePath() + QStringLiteral("/DATABASE.noindex");

    // Not to be imported: a hidden file and a file DCMTK cannot read (set aside instead).
    QVERIFY(writeDicomFixture(incoming + QStringLiteral("/.writing.dcm"), {{DCM_PatientName, "Hidden"}}));
    QFile junk(incoming + QStringLiteral("/junk.dcm"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("not DICOM at all");
    junk.close();
    // Two files of the same name, one after the other: the second gets the next free name. Each is
    // written under a name the importer skips and then moved into place, as senders do, so that no
    // scan meets a half-written file.
    const auto deliver = [&](const QByteArray& patient) {
        const QString part = incoming + QStringLiteral("/X.dcm.part");
        return writeDicomFixture(part, {{DCM_PatientName, patient}}) &&
               QFile::rename(part, incoming + QStringLiteral("/X.dcm"));
    };
    QVERIFY(deliver("First"));
    // The first file has to be gone before the second is delivered: QFile::rename does not
    // overwrite, so it would return false while X.dcm is still there.
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(incoming + QStringLiteral("/X.dcm")), 10000);
    QVERIFY(deliver("Second"));

    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitCode(), 0);
    // Two lines in this order show that the hidden file and the junk file did not count towards
    // the two imports.
    QCOMPARE(QString::fromLocal8Bit(host.readAllStandardOutput()),
             QStringLiteral("imported %1/X.dcm\nimported %1/X-1.dcm\n").arg(database));
    QCOMPARE(patientNameOf(database + QStringLiteral("/X.dcm")), QStringLiteral("First"));
    QCOMPARE(patientNameOf(database + QStringLiteral("/X-1.dcm")), QStringLiteral("Second"));
    QCOMPARE(filesIn(incoming), QStringList{QStringLiteral(".writing.dcm")});
    QCOMPARE(filesIn(docs + QStringLiteral("/NOT READABLE")), QStringList{QStringLiteral("junk.dcm")});
    QVERIFY(host.readAllStandardError().contains("junk.dcm"));
}

// Runs the tests with a QCoreApplication, so no display is needed. The test class is declared in a
// .cpp file, which is why its moc file is included at the end.
QTEST_GUILESS_MAIN(TestViewerHost)
#include "tst_ViewerHost.moc"
