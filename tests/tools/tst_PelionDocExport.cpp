// pelion-doc export: both graphs of each document as PDF and PNG, written where Pelion's own automatic
// export writes them (or into one folder), with no display and no dialog; a damaged or missing file is
// named and the others are still exported.
#include "PelionDocRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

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
    void refusesBadUsage_data();
    void refusesBadUsage();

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

void tst_PelionDocExport::refusesBadUsage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("no file") << QStringList{};
    QTest::newRow("folder only") << QStringList{QStringLiteral("--to"), QStringLiteral("x")};
    QTest::newRow("folder missing") << QStringList{QStringLiteral("--to")};
    QTest::newRow("empty folder") << QStringList{QStringLiteral("--to="), QStringLiteral("f.pelion")};
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--into"), QStringLiteral("f.pelion")};
}

void tst_PelionDocExport::refusesBadUsage()
{
    QFETCH(QStringList, arguments);
    const Run run = pelionDoc(QStringList{QStringLiteral("export")} + arguments, withoutDisplay());
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.err.contains("usage: pelion-doc export"));
    QVERIFY(run.out.isEmpty());
}

QTEST_GUILESS_MAIN(tst_PelionDocExport)
#include "tst_PelionDocExport.moc"
