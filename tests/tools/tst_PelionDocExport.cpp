// pelion-doc export and report: both graphs of each document as PDF and PNG, or its series report as PDF,
// written where Pelion's own automatic export writes them (or into one folder), with no display and no
// dialog; a damaged or missing file is named and the others are still done.
#include "PelionDocRun.h"
#include "tests/support/FullFileSystem.h"
#include "tests/support/PdfInspection.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace pelion_doc_test;

namespace {

// The program's environment without any display or chosen platform: it must pick the offscreen one.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

QStringList fileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QStringList exportNames(const QStringList& stems)
{
    QStringList names;
    for (const QString& stem : stems)
        names << stem + QStringLiteral(".pdf") << stem + QStringLiteral(".png");
    names.sort();
    return names;
}

} // namespace

class tst_PelionDocExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void exportsIntoOneFolderAndNamesFailures();
    void exportsBesideEachDocument();
    void exportFailureIsPrintedNotShown();
    void reportsIntoOneFolderAndNamesFailures();
    void refusesBadUsage_data();
    void refusesBadUsage();
    void fullDiskIsNamedAndLeavesNoFile();
    void failurePartWayNamesTheFilesWritten();
    void concurrentExportsKeepEveryFile_data();
    void concurrentExportsKeepEveryFile();
    void oneRunWritesInParallelInOrder();
    void exportLoadsNoImagePlugin();
    void batchTitlesEachPdfAsItsFileIsNamed_data();
    void batchTitlesEachPdfAsItsFileIsNamed();
    void batchLeavesTheLastDocumentFolder_data();
    void batchLeavesTheLastDocumentFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_v2;
    QString m_v1;
    QString m_other;
    QString m_damaged;
};

void tst_PelionDocExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("a")) &&
            QDir(m_dir->path()).mkpath(QStringLiteral("b")));
    m_v2 = m_dir->filePath(QStringLiteral("a/v2.pelion"));
    m_v1 = m_dir->filePath(QStringLiteral("b/v1.pelion"));
    m_other = m_dir->filePath(QStringLiteral("b/other.pelion"));
    m_damaged = m_dir->filePath(QStringLiteral("b/damaged.pelion"));
    QVERIFY(QFile::copy(QFINDTESTDATA("../data/patient-v2.typedstream"), m_v2));
    QVERIFY(QFile::copy(QFINDTESTDATA("../data/patient-v1.typedstream"), m_v1));
    QVERIFY(makeDocument(m_other, readFile(QFINDTESTDATA("../data/export-other.json"))));
    QByteArray cut = readFile(m_other);
    cut.chop(10);
    QVERIFY(writeFile(m_damaged, cut));
}

void tst_PelionDocExport::exportsIntoOneFolderAndNamesFailures()
{
    const QString out = m_dir->filePath(QStringLiteral("out/graphs"));
    const QString missing = m_dir->filePath(QStringLiteral("missing.pelion"));
    const QByteArray v2Before = readFile(m_v2);
    const QStringList files{m_v2, m_damaged, m_v1, missing, m_other};
    const Run run = pelionDoc(QStringList{QStringLiteral("export"), QStringLiteral("--to"), out} + files,
                              withoutDisplay());
    QCOMPARE(run.exitCode, 1);

    // One progress line per file, as there are more than a few.
    QStringList progress;
    for (qsizetype i = 0; i < files.size(); ++i)
        progress << QStringLiteral("[%1/%2] %3").arg(i + 1).arg(files.size()).arg(files.at(i));
    QCOMPARE(QString::fromUtf8(run.out).trimmed().split(QLatin1Char('\n')), progress);

    // Each failure names its file; the last line names them all; the exported ones are not named.
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QStringLiteral("pelion-doc: %1: ").arg(m_damaged)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("pelion-doc: %1: ").arg(missing)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("2 of 5 documents not exported: %1, %2").arg(m_damaged, missing)),
             qPrintable(err));
    for (const QString& exported : {m_v2, m_v1, m_other})
        QVERIFY2(!err.contains(exported), qPrintable(err));

    // Two documents of the same patient get unused names instead of replacing each other's files.
    QCOMPARE(fileNames(out),
             exportNames({QStringLiteral("AB123 Score"), QStringLiteral("AB123 Contribution"),
                          QStringLiteral("AB123 Score 2"), QStringLiteral("AB123 Contribution 2"),
                          QStringLiteral("P2 Score"), QStringLiteral("P2 Contribution")}));
    for (const QString& name : fileNames(out)) {
        const QString path = QDir(out).filePath(name);
        if (name.endsWith(QLatin1String(".pdf"))) {
            QVERIFY2(readFile(path).startsWith("%PDF-"), qPrintable(name));
        } else {
            const QImage image(path);
            QVERIFY2(!image.isNull(), qPrintable(name));
            QVERIFY2(image.width() > image.height(), qPrintable(name)); // graph and legend side by side
        }
    }
    // The two tabs are two different pictures.
    QVERIFY(QImage(QDir(out).filePath(QStringLiteral("P2 Score.png"))) !=
            QImage(QDir(out).filePath(QStringLiteral("P2 Contribution.png"))));
    // Pelion's Open Recent list (in the test's own settings folder) does not list the batch.
    QDirIterator settings(qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::Files, QDirIterator::Subdirectories);
    while (settings.hasNext()) {
        const QByteArray contents = readFile(settings.next());
        for (const QString& exported : {m_v2, m_v1, m_other})
            QVERIFY2(!contents.contains(QFileInfo(exported).fileName().toUtf8()),
                     qPrintable(settings.filePath()));
    }
    // Nothing was written beside the documents, and no document was saved.
    QCOMPARE(fileNames(m_dir->filePath(QStringLiteral("a"))), QStringList{QStringLiteral("v2.pelion")});
    QCOMPARE(readFile(m_v2), v2Before);
}

void tst_PelionDocExport::exportsBesideEachDocument()
{
    const Run run = pelionDoc({QStringLiteral("export"), m_v2, m_other}, withoutDisplay());
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(run.out.isEmpty()); // no progress for a few files
    QStringList inA = exportNames({QStringLiteral("AB123 Score"), QStringLiteral("AB123 Contribution")}) +
                      QStringList{QStringLiteral("v2.pelion")};
    inA.sort();
    QCOMPARE(fileNames(m_dir->filePath(QStringLiteral("a"))), inA);
    QStringList inB = exportNames({QStringLiteral("P2 Score"), QStringLiteral("P2 Contribution")}) +
                      QStringList{QStringLiteral("damaged.pelion"), QStringLiteral("other.pelion"),
                                  QStringLiteral("v1.pelion")};
    inB.sort();
    QCOMPARE(fileNames(m_dir->filePath(QStringLiteral("b"))), inB);
}

void tst_PelionDocExport::exportFailureIsPrintedNotShown()
{
    // Every name the toolkit would give the score graph is taken: that export fails with a message that
    // Pelion shows in a message box (which would wait here for ever); the contribution graph is still
    // written, and so is the next document.
    const QString out = m_dir->filePath(QStringLiteral("full"));
    QVERIFY(QDir().mkpath(out));
    for (int n = 1; n <= 9999; ++n) {
        const QString stem = n == 1 ? QStringLiteral("AB123 Score") : QStringLiteral("AB123 Score %1").arg(n);
        QVERIFY(writeFile(QDir(out).filePath(stem + QStringLiteral(".pdf")), QByteArray()));
    }
    const Run run =
        pelionDoc({QStringLiteral("export"), QStringLiteral("--to"), out, m_v2, m_other}, withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QStringLiteral("pelion-doc: %1: ").arg(m_v2)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("too many exports")), qPrintable(err));
    QVERIFY2(!err.contains(m_other), qPrintable(err));
    const QStringList written = fileNames(out).filter(QRegularExpression(QStringLiteral("Contribution|P2")));
    QCOMPARE(written, exportNames({QStringLiteral("AB123 Contribution"), QStringLiteral("P2 Contribution"),
                                   QStringLiteral("P2 Score")}));
}

void tst_PelionDocExport::reportsIntoOneFolderAndNamesFailures()
{
    const QString out = m_dir->filePath(QStringLiteral("reports"));
    const Run run =
        pelionDoc({QStringLiteral("report"), QStringLiteral("--to"), out, m_v2, m_damaged, m_v1, m_other},
                  withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QStringLiteral("pelion-doc: %1: ").arg(m_damaged)), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("1 of 4 documents without a report: %1").arg(m_damaged)),
             qPrintable(err));
    // The two documents of one patient get two reports; none replaces another.
    QCOMPARE(fileNames(out),
             (QStringList{QStringLiteral("AB123 Report 2.pdf"), QStringLiteral("AB123 Report.pdf"),
                          QStringLiteral("P2 Report.pdf")}));
    for (const QString& name : fileNames(out))
        QVERIFY2(readFile(QDir(out).filePath(name)).startsWith("%PDF-"), qPrintable(name));
}

void tst_PelionDocExport::refusesBadUsage_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("arguments");
    for (const char* name : {"export", "report"}) {
        const QString command = QString::fromLatin1(name);
        QTest::addRow("%s: no file", name) << command << QStringList{};
        QTest::addRow("%s: folder only", name)
            << command << QStringList{QStringLiteral("--to"), QStringLiteral("x")};
        QTest::addRow("%s: folder missing", name) << command << QStringList{QStringLiteral("--to")};
        QTest::addRow("%s: empty folder", name)
            << command << QStringList{QStringLiteral("--to="), QStringLiteral("f.pelion")};
        QTest::addRow("%s: unknown option", name)
            << command << QStringList{QStringLiteral("--into"), QStringLiteral("f.pelion")};
    }
}

void tst_PelionDocExport::refusesBadUsage()
{
    QFETCH(QString, command);
    QFETCH(QStringList, arguments);
    const Run run = pelionDoc(QStringList{command} + arguments, withoutDisplay());
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.contains("usage: pelion-doc " + command.toLatin1()), run.err.constData());
    QVERIFY(run.out.isEmpty());
}

void tst_PelionDocExport::fullDiskIsNamedAndLeavesNoFile()
{
    FullFileSystem disk(256 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString out = disk.filePath(QStringLiteral("graphs"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(disk.fill());
    const Run run =
        pelionDoc({QStringLiteral("export"), QStringLiteral("--to"), out, m_v2}, withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(err.contains(QStringLiteral("AB123 Score.pdf” could not be written: No space left on device")),
             qPrintable(err));
    QVERIFY2(
        err.contains(QStringLiteral("AB123 Contribution.pdf” could not be written: No space left on device")),
        qPrintable(err));
    QVERIFY2(!err.contains(QStringLiteral("Unknown error")), qPrintable(err));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

void tst_PelionDocExport::failurePartWayNamesTheFilesWritten()
{
    // How much room each graph's files take, measured on an ordinary disk.
    const QString measured = m_dir->filePath(QStringLiteral("measured"));
    QVERIFY(pelionDoc({QStringLiteral("export"), QStringLiteral("--to"), measured, m_v2}, withoutDisplay())
                .exitCode == 0);
    auto pages = [&](const char* name) {
        return (QFileInfo(QDir(measured).filePath(QString::fromUtf8(name))).size() + 4095) / 4096 * 4096;
    };
    // Room for the score graph and the contribution graph's PDF, not for its PNG.
    const qint64 size = pages("AB123 Score.pdf") + pages("AB123 Score.png") +
                        pages("AB123 Contribution.pdf") + pages("AB123 Contribution.png") / 2;
    FullFileSystem disk(size);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString out = disk.filePath(QStringLiteral("graphs"));
    QVERIFY(QDir().mkpath(out));
    const Run run =
        pelionDoc({QStringLiteral("export"), QStringLiteral("--to"), out, m_v2}, withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    const QString err = QString::fromUtf8(run.err);
    QVERIFY2(
        err.contains(QStringLiteral("AB123 Contribution.png” could not be written: No space left on device. "
                                    "Written for this document: “AB123 Score.pdf”, “AB123 Score.png”.")),
        qPrintable(err));
    QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
             exportNames({QStringLiteral("AB123 Score")}));
}

void tst_PelionDocExport::concurrentExportsKeepEveryFile_data()
{
    QTest::addColumn<int>("processes");
    QTest::newRow("2 processes") << 2;
    QTest::newRow("8 processes") << 8;
}

void tst_PelionDocExport::concurrentExportsKeepEveryFile()
{
    // Several exports of documents with one identifier into one folder, all let go at the same moment: a
    // barrier lock that each process waits on (flock(1)) until the test releases it.
    QFETCH(int, processes);
    constexpr int kRounds = 5;
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        QSKIP("flock(1) (util-linux) is needed for the barrier");
    QStringList documents;
    for (int i = 0; i < processes; ++i) {
        documents << m_dir->filePath(QStringLiteral("same-%1.pelion").arg(i));
        QVERIFY(QFile::copy(i % 2 == 0 ? m_v2 : QFINDTESTDATA("../data/patient-v2-be.typedstream"),
                            documents.last()));
    }
    QStringList expected;
    for (int n = 1; n <= processes; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral(" %1").arg(n);
        expected << exportNames(
            {QStringLiteral("AB123 Score") + suffix, QStringLiteral("AB123 Contribution") + suffix});
    }
    expected.sort();

    QStringList figures;
    for (int round = 1; round <= kRounds; ++round) {
        const QString out = m_dir->filePath(QStringLiteral("together-%1-%2").arg(processes).arg(round));
        QVERIFY(QDir().mkpath(out));
        QFile barrier(m_dir->filePath(QStringLiteral("barrier-%1-%2").arg(processes).arg(round)));
        QVERIFY(barrier.open(QIODevice::WriteOnly));
        QCOMPARE(::flock(barrier.handle(), LOCK_EX), 0);
        struct stat lockFile;
        QCOMPARE(::fstat(barrier.handle(), &lockFile), 0);

        std::vector<std::unique_ptr<QProcess>> running;
        for (const QString& document : std::as_const(documents)) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(withoutDisplay());
            process->start(flock, {QStringLiteral("--shared"), barrier.fileName(),
                                   QStringLiteral(PELION_DOC_PROGRAM), QStringLiteral("export"),
                                   QStringLiteral("--to"), out, document});
            QVERIFY(process->waitForStarted());
            running.push_back(std::move(process));
        }
        // Every process waits at the barrier (the kernel lists each blocked request with "->").
        const QByteArray inode = ':' + QByteArray::number(qulonglong(lockFile.st_ino)) + ' ';
        auto waiting = [&] {
            int count = 0;
            for (const QByteArray& line : readFile(QStringLiteral("/proc/locks")).split('\n'))
                count += line.contains("->") && line.contains(inode) ? 1 : 0;
            return count;
        };
        QTRY_COMPARE_WITH_TIMEOUT(waiting(), processes, 30000);
        QCOMPARE(::flock(barrier.handle(), LOCK_UN), 0);

        for (const auto& process : running) {
            QVERIFY(process->waitForFinished(120000));
            QVERIFY2(process->exitCode() == 0, process->readAllStandardError().constData());
        }
        const QStringList written = fileNames(out);
        figures << QStringLiteral("%1/%2").arg(written.size()).arg(expected.size());
        if (written != expected)
            qWarning("round %d: %s", round, qPrintable(written.join(QStringLiteral(", "))));
    }
    qInfo("%d processes at once, files kept per round: %s", processes,
          qPrintable(figures.join(QStringLiteral(", "))));
    QCOMPARE(figures, QStringList(kRounds, QStringLiteral("%1/%1").arg(expected.size())));
}

void tst_PelionDocExport::oneRunWritesInParallelInOrder()
{
    // Twelve documents of one patient in one run: their files are written on several threads at once, yet
    // every document keeps its own files, and the progress lines and the one failure come out in order.
    QStringList documents;
    for (int i = 0; i < 12; ++i) {
        documents << m_dir->filePath(QStringLiteral("one-%1.pelion").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(QFile::copy(m_v2, documents.last()));
    }
    documents.insert(6, m_damaged);
    const QString out = m_dir->filePath(QStringLiteral("parallel"));
    const Run run = pelionDoc(QStringList{QStringLiteral("export"), QStringLiteral("--to"), out} + documents,
                              withoutDisplay());
    QCOMPARE(run.exitCode, 1);
    QStringList progress;
    for (qsizetype i = 0; i < documents.size(); ++i)
        progress << QStringLiteral("[%1/%2] %3").arg(i + 1).arg(documents.size()).arg(documents.at(i));
    QCOMPARE(QString::fromUtf8(run.out).trimmed().split(QLatin1Char('\n')), progress);
    const QStringList errors = QString::fromUtf8(run.err).trimmed().split(QLatin1Char('\n'));
    QCOMPARE(errors.size(), 2);
    QVERIFY2(errors.at(0).startsWith(QStringLiteral("pelion-doc: %1: ").arg(m_damaged)),
             qPrintable(errors.at(0)));
    QVERIFY2(errors.at(1).contains(QStringLiteral("1 of 13 documents not exported: %1").arg(m_damaged)),
             qPrintable(errors.at(1)));

    QStringList expected;
    for (int n = 1; n <= 12; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral(" %1").arg(n);
        expected << exportNames(
            {QStringLiteral("AB123 Score") + suffix, QStringLiteral("AB123 Contribution") + suffix});
    }
    expected.sort();
    QCOMPARE(fileNames(out), expected);
    for (const QString& name : fileNames(out)) {
        if (name.endsWith(QLatin1String(".png")))
            QVERIFY2(!QImage(QDir(out).filePath(name)).isNull(), qPrintable(name));
    }
}

void tst_PelionDocExport::exportLoadsNoImagePlugin()
{
    // The window's standard icons come from Qt's own resources; the plug-ins for reading image files, and
    // the libraries they bring, are no part of an export's time.
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_DEBUG_PLUGINS"), QStringLiteral("1"));
    const QString out = m_dir->filePath(QStringLiteral("plugins"));
    const Run run = pelionDoc({QStringLiteral("export"), QStringLiteral("--to"), out, m_v2}, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QCOMPARE(fileNames(out).size(), 4);
    // Plug-ins are looked for and named at all (the platform's), so the absence below means something.
    QVERIFY2(run.err.contains("/platforms"), run.err.constData());
    QVERIFY2(!run.err.contains("/imageformats"), run.err.constData());
}

void tst_PelionDocExport::batchTitlesEachPdfAsItsFileIsNamed_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("takenBefore");
    QTest::addColumn<int>("pdfsPerDocument");
    QTest::newRow("export") << QStringLiteral("export") << QStringLiteral("AB123 Score 2.pdf") << 2;
    QTest::newRow("report") << QStringLiteral("report") << QStringLiteral("AB123 Report 2.pdf") << 1;
}

void tst_PelionDocExport::batchTitlesEachPdfAsItsFileIsNamed()
{
    // Documents of one patient in one run, into a folder where one numbered name is taken already: the
    // pages of later documents are drawn while the files of earlier ones are still being written, yet
    // every PDF carries the name its file got as its title.
    QFETCH(QString, command);
    QFETCH(QString, takenBefore);
    QFETCH(int, pdfsPerDocument);
    constexpr int kDocuments = 12;
    QStringList documents;
    for (int i = 0; i < kDocuments; ++i) {
        documents << m_dir->filePath(QStringLiteral("same-%1.pelion").arg(i, 2, 10, QLatin1Char('0')));
        QVERIFY(QFile::copy(m_v2, documents.last()));
    }
    const QString out = m_dir->filePath(QStringLiteral("titled"));
    QVERIFY(QDir().mkpath(out));
    QVERIFY(writeFile(QDir(out).filePath(takenBefore), QByteArray("someone else's")));
    // On two cores, as on a busy machine, the writing of the files falls behind the drawing of the pages.
    cpu_set_t allowed;
    QCOMPARE(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < 2; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &two);
            ++kept;
        }
    }
    const Run run = pelionDoc(QStringList{command, QStringLiteral("--to"), out} + documents, withoutDisplay(),
                              [two] { ::sched_setaffinity(0, sizeof two, &two); });
    QVERIFY2(run.exitCode == 0, run.err.constData());

    QStringList pdfs = fileNames(out).filter(QRegularExpression(QStringLiteral("\\.pdf$")));
    pdfs.removeOne(takenBefore);
    QCOMPARE(pdfs.size(), kDocuments * pdfsPerDocument);
    for (const QString& name : std::as_const(pdfs))
        QCOMPARE(PdfInspection::pdfTitle(readFile(QDir(out).filePath(name))),
                 QFileInfo(name).completeBaseName());
    QCOMPARE(readFile(QDir(out).filePath(takenBefore)), QByteArray("someone else's"));
}

void tst_PelionDocExport::batchLeavesTheLastDocumentFolder_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("folderKnown");
    for (const char* name : {"export", "report"}) {
        QTest::addRow("%s, a last folder set", name) << QString::fromLatin1(name) << true;
        QTest::addRow("%s, none set yet", name) << QString::fromLatin1(name) << false;
    }
}

void tst_PelionDocExport::batchLeavesTheLastDocumentFolder()
{
    // Where Pelion's Open dialog starts is the user's own; documents a batch reads elsewhere do not move
    // it. A home of the test's own, whose settings say where the dialog starts (or say nothing yet).
    QFETCH(QString, command);
    QFETCH(bool, folderKnown);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString known = m_dir->filePath(QStringLiteral("known"));
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(known));
    const QString settingsFile = home + QStringLiteral("/config/Pelion/Pelion.conf");
    const QString key = QStringLiteral("Last Document Folder");
    if (folderKnown) {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setValue(key, known);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));

    // Documents in two other folders, written beside themselves.
    const Run run = pelionDoc({command, m_v2, m_other}, environment);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    QVERIFY(!fileNames(m_dir->filePath(QStringLiteral("a"))).filter(QStringLiteral(".pdf")).isEmpty());

    const QSettings settings(settingsFile, QSettings::IniFormat);
    if (folderKnown)
        QCOMPARE(settings.value(key).toString(), known);
    else
        QVERIFY2(!settings.contains(key), qPrintable(settings.value(key).toString()));
}

QTEST_GUILESS_MAIN(tst_PelionDocExport)
#include "tst_PelionDocExport.moc"
