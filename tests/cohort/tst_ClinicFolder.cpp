// A clinic folder read into the clinic table: every document below the folder, damaged files listed with
// their reason among the good ones, cancelling; and the watcher, which brings a saved, added or removed
// document (also in a new subfolder) into the table by touching that document's row only.
#include "CohortTestSupport.h"
#include "cohort/ClinicFolder.h"

#include <QDir>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

using namespace cohort_test;

namespace {

const QString kExtension = QStringLiteral("pelion");

PatientRecord simplePatient(const QString& id, int lastScore)
{
    return patient(id, day(2000, 1, 10), {{day(2004, 1, 10), 24}, {day(2006, 1, 10), lastScore}});
}

bool waitForLoading(ClinicFolder& folder)
{
    if (!folder.isLoading())
        return true;
    QSignalSpy finished(&folder, &ClinicFolder::loadingFinished);
    return finished.wait(20000);
}

// Rows touched by model signals, recorded until cleared.
struct RowLog : QObject
{
    explicit RowLog(ClinicModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, this,
                         [this](const QModelIndex& a, const QModelIndex& b) {
                             for (int r = a.row(); r <= b.row(); ++r)
                                 changed << r;
                         });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, this,
                         [this](const QModelIndex&, int a, int b) { inserted += b - a + 1; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, this,
                         [this](const QModelIndex&, int a, int b) { removed += b - a + 1; });
        QObject::connect(model, &QAbstractItemModel::modelReset, this, [this] { ++resets; });
    }
    QSet<int> changed;
    int inserted = 0;
    int removed = 0;
    int resets = 0;
};

} // namespace

class TestClinicFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void readsEveryDocumentAndNamesTheDamagedOnes();
    void cancelKeepsWhatWasRead();
    void watcherUpdatesOnlyTheChangedRows();
    void anotherFolderEndsTheWatchOfTheFirst();
    void rowTextsFollowTheirRows();
};

void TestClinicFolder::readsEveryDocumentAndNamesTheDamagedOnes()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("ward b/older")));
    QVERIFY(saveDocument(dir.filePath(QStringLiteral("a.pelion")), simplePatient(QStringLiteral("A"), 20)));
    QVERIFY(saveDocument(dir.filePath(QStringLiteral("ward b/b.PELION")),
                         simplePatient(QStringLiteral("B"), 15)));
    QVERIFY(saveDocument(dir.filePath(QStringLiteral("ward b/older/c.pelion")),
                         simplePatient(QStringLiteral("C"), 10)));
    // A document cut short, and a text file with the document extension, among the good ones.
    const QByteArray good =
        PatientRecordArchive::archivedDataWithRootObject(simplePatient(QStringLiteral("D"), 9));
    QFile cut(dir.filePath(QStringLiteral("ward b/cut.pelion")));
    QVERIFY(cut.open(QIODevice::WriteOnly) && cut.write(good.left(good.size() / 2)) > 0);
    cut.close();
    QFile text(dir.filePath(QStringLiteral("notes.pelion")));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("shopping list\n") > 0);
    text.close();
    // Not documents of this kind, or hidden: not listed.
    QVERIFY(
        saveDocument(dir.filePath(QStringLiteral("a.pelion.bak")), simplePatient(QStringLiteral("X"), 1)));
    QVERIFY(
        saveDocument(dir.filePath(QStringLiteral(".hidden.pelion")), simplePatient(QStringLiteral("Y"), 1)));

    ClinicFolder folder;
    folder.setWatching(false);
    QSignalSpy progress(&folder, &ClinicFolder::progressChanged);
    folder.open(dir.path(), kExtension);
    QVERIFY(waitForLoading(folder));
    QCOMPARE(progress.last().at(0).toInt(), 5);
    QCOMPARE(progress.last().at(1).toInt(), 5);

    ClinicModel* model = folder.model();
    QCOMPARE(model->rowCount(), 5);
    QStringList readable;
    QStringList damaged;
    for (const PatientSummary& s : model->summaries()) {
        if (s.isReadable())
            readable << *s.identifier;
        else
            damaged << QDir(dir.path()).relativeFilePath(s.filePath);
    }
    readable.sort();
    damaged.sort();
    QCOMPARE(readable, QStringList({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QCOMPARE(damaged, QStringList({QStringLiteral("notes.pelion"), QStringLiteral("ward b/cut.pelion")}));
    // The reason shows in the table's problem column; the file column is relative to the folder.
    const int row = model->rowForFile(dir.filePath(QStringLiteral("ward b/cut.pelion")));
    QVERIFY(row >= 0);
    QVERIFY(model->index(row, ClinicModel::ProblemColumn)
                .data()
                .toString()
                .contains(QLatin1String("not a readable document")));
    QCOMPARE(model->index(row, ClinicModel::FileColumn).data().toString(),
             QStringLiteral("ward b/cut.pelion"));
    const int c = model->rowForFile(dir.filePath(QStringLiteral("ward b/older/c.pelion")));
    QCOMPARE(model->index(c, ClinicModel::LastTotalScoreColumn).data().toString(), QStringLiteral("10"));
    QCOMPARE(model->index(c, ClinicModel::SeverityBandColumn).data().toString(), QStringLiteral("severe"));
    QCOMPARE(model->index(c, ClinicModel::ChangePerYearColumn).data().toString(), QStringLiteral("-7.0"));
}

void TestClinicFolder::cancelKeepsWhatWasRead()
{
    QTemporaryDir dir;
    for (int i = 0; i < 40; ++i)
        QVERIFY(saveDocument(dir.filePath(QStringLiteral("p%1.pelion").arg(i)),
                             simplePatient(QString::number(i), 20)));
    // One reading thread, held until the cancel has been made: nothing can finish before it.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore hold;
    pool.start([&hold] { hold.acquire(); });

    ClinicFolder folder;
    folder.setThreadPool(&pool);
    QSignalSpy finished(&folder, &ClinicFolder::loadingFinished);
    folder.open(dir.path(), kExtension);
    QVERIFY(folder.isLoading());
    folder.cancel();
    hold.release();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!folder.isLoading());
    QVERIFY(folder.wasCancelled());
    QVERIFY(!folder.isWatching());
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(folder.model()->rowCount(), 0);
    QCOMPARE(finished.size(), 1);
}

void TestClinicFolder::watcherUpdatesOnlyTheChangedRows()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    for (int i = 0; i < 6; ++i)
        QVERIFY(saveDocument(dir.filePath(QStringLiteral("%1/p%2.pelion")
                                              .arg(i % 2 ? QStringLiteral("sub") : QStringLiteral("."))
                                              .arg(i)),
                             simplePatient(QString::number(i), 20)));
    ClinicFolder folder;
    folder.open(dir.path(), kExtension);
    QVERIFY(waitForLoading(folder));
    QVERIFY(folder.isWatching());
    ClinicModel* model = folder.model();
    QCOMPARE(model->rowCount(), 6);
    QSignalSpy updated(&folder, &ClinicFolder::filesUpdated);

    // Saved (a new file renamed over the old one): only its row changes.
    auto log = std::make_unique<RowLog>(model);
    const QString saved = QDir::cleanPath(dir.filePath(QStringLiteral("sub/p3.pelion")));
    QVERIFY(saveDocument(saved, simplePatient(QStringLiteral("3"), 12)));
    QTRY_VERIFY_WITH_TIMEOUT(*model->summaryForFile(saved)->lastTotalScore == 12, 10000);
    QCOMPARE(log->changed, QSet<int>({model->rowForFile(saved)}));
    // The row shows the new reading's texts, made with it.
    QCOMPARE(model->index(model->rowForFile(saved), ClinicModel::LastTotalScoreColumn).data().toString(),
             QStringLiteral("12"));
    QCOMPARE(model->index(model->rowForFile(saved), ClinicModel::SeverityBandColumn).data().toString(),
             QStringLiteral("severe"));
    QCOMPARE(model->index(model->rowForFile(saved), ClinicModel::ChangePerYearColumn).data().toString(),
             QStringLiteral("-6.0"));
    QCOMPARE(log->inserted + log->removed + log->resets, 0);

    // Written in place, twice: the second write is seen too (the watch survived the first).
    for (int score : {11, 9}) {
        const QByteArray data =
            PatientRecordArchive::archivedDataWithRootObject(simplePatient(QStringLiteral("3"), score));
        QFile file(saved);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size());
        file.close();
        QTRY_VERIFY_WITH_TIMEOUT(*model->summaryForFile(saved)->lastTotalScore == score, 10000);
    }

    // Added and removed: one row in, one row out, the others untouched.
    log = std::make_unique<RowLog>(model);
    updated.clear();
    const QString added = QDir::cleanPath(dir.filePath(QStringLiteral("new.pelion")));
    QVERIFY(saveDocument(added, simplePatient(QStringLiteral("N"), 25)));
    QTRY_VERIFY_WITH_TIMEOUT(model->summaryForFile(added) != nullptr, 10000);
    const QString removed = QDir::cleanPath(dir.filePath(QStringLiteral("p0.pelion")));
    QVERIFY(QFile::remove(removed));
    QTRY_VERIFY_WITH_TIMEOUT(model->summaryForFile(removed) == nullptr, 10000);
    QCOMPARE(model->rowCount(), 6);
    QCOMPARE(log->inserted, 1);
    QCOMPARE(log->removed, 1);
    QCOMPARE(log->resets, 0);

    // A damaged save shows its reason in the row instead of dropping it.
    QFile damaged(added);
    QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate) && damaged.write("garbage") > 0);
    damaged.close();
    QTRY_VERIFY_WITH_TIMEOUT(!model->summaryForFile(added)->isReadable(), 10000);

    // A new subfolder with a document in it, then the whole subfolder gone.
    const QString deep = QDir::cleanPath(dir.filePath(QStringLiteral("later/deeper")));
    QVERIFY(QDir().mkpath(deep));
    const QString deepFile = deep + QStringLiteral("/d.pelion");
    QVERIFY(saveDocument(deepFile, simplePatient(QStringLiteral("D"), 18)));
    QTRY_VERIFY_WITH_TIMEOUT(model->summaryForFile(deepFile) != nullptr, 10000);
    // And a document saved into it afterwards: the new folder is watched as well.
    const QString deepSecond = deep + QStringLiteral("/e.pelion");
    QVERIFY(saveDocument(deepSecond, simplePatient(QStringLiteral("E"), 18)));
    QTRY_VERIFY_WITH_TIMEOUT(model->summaryForFile(deepSecond) != nullptr, 10000);
    QVERIFY(QDir(dir.filePath(QStringLiteral("later"))).removeRecursively());
    QTRY_VERIFY_WITH_TIMEOUT(
        model->summaryForFile(deepFile) == nullptr && model->summaryForFile(deepSecond) == nullptr, 10000);
    QCOMPARE(model->rowCount(), 6);
}

// The watcher is kept from one folder to the next: the first folder's changes must not reach the table
// of the second, while the second's do.
void TestClinicFolder::anotherFolderEndsTheWatchOfTheFirst()
{
    QTemporaryDir first;
    QTemporaryDir second;
    const QString old = QDir::cleanPath(first.filePath(QStringLiteral("a.pelion")));
    QVERIFY(saveDocument(old, simplePatient(QStringLiteral("A"), 20)));
    const QString kept = QDir::cleanPath(second.filePath(QStringLiteral("b.pelion")));
    QVERIFY(saveDocument(kept, simplePatient(QStringLiteral("B"), 20)));
    ClinicFolder folder;
    folder.open(first.path(), kExtension);
    QVERIFY(waitForLoading(folder));
    QVERIFY(folder.isWatching());
    folder.open(second.path(), kExtension);
    QVERIFY(waitForLoading(folder));
    QVERIFY(folder.isWatching());
    ClinicModel* model = folder.model();
    QCOMPARE(model->rowCount(), 1);

    QSignalSpy updated(&folder, &ClinicFolder::filesUpdated);
    QVERIFY(saveDocument(old, simplePatient(QStringLiteral("A"), 11)));
    QVERIFY(
        saveDocument(first.filePath(QStringLiteral("new.pelion")), simplePatient(QStringLiteral("N"), 25)));
    // Then a change in the folder shown, which is seen: by then the first folder's would have been too.
    QVERIFY(saveDocument(kept, simplePatient(QStringLiteral("B"), 12)));
    QTRY_VERIFY_WITH_TIMEOUT(*model->summaryForFile(kept)->lastTotalScore == 12, 10000);
    QTest::qWait(400);
    QCOMPARE(model->rowCount(), 1);
    for (const QList<QVariant>& signal : std::as_const(updated)) {
        for (const QString& path : signal.at(0).toStringList())
            QVERIFY2(path.startsWith(QDir::cleanPath(second.path())), qPrintable(path));
    }
}

// The texts are kept beside the rows: rows removed, replaced and added between them must leave every
// row showing its own summary, in the order the sort values give.
void TestClinicFolder::rowTextsFollowTheirRows()
{
    ClinicModel model;
    model.setRootFolder(QStringLiteral("/clinic"));
    auto summary = [](const QString& id, int lastYear, int lastScore) {
        PatientSummary s = summarizePatient(
            patient(id, day(2000, 1, 10), {{day(2004, 1, 10), 24}, {day(lastYear, 1, 10), lastScore}}));
        s.filePath = QStringLiteral("/clinic/ward/%1.pelion").arg(id);
        return s;
    };
    model.setSummaries({summary(QStringLiteral("E"), 2009, 21), summary(QStringLiteral("B"), 2006, 12),
                        summary(QStringLiteral("D"), 2011, 18), summary(QStringLiteral("A"), 2008, 24),
                        summary(QStringLiteral("C"), 2007, 15)});
    model.removeFiles({QStringLiteral("/clinic/ward/B.pelion"), QStringLiteral("/clinic/ward/D.pelion")});
    // C saved again with a later, better examination; F is new.
    model.setSummaries({summary(QStringLiteral("C"), 2012, 23), summary(QStringLiteral("F"), 2005, 9)});

    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortRole(ClinicModel::SortRole);
    proxy.sort(ClinicModel::LastExamColumn);
    QStringList order;
    QStringList shown;
    for (int row = 0; row < proxy.rowCount(); ++row) {
        order << proxy.index(row, ClinicModel::IdentifierColumn).data().toString();
        shown << QStringLiteral("%1 %2 %3 %4")
                     .arg(proxy.index(row, ClinicModel::FileColumn).data().toString(),
                          proxy.index(row, ClinicModel::LastTotalScoreColumn).data().toString(),
                          proxy.index(row, ClinicModel::SeverityBandColumn).data().toString(),
                          proxy.index(row, ClinicModel::AgeAtLastExamColumn).data().toString());
    }
    QCOMPARE(order, QStringList({QStringLiteral("F"), QStringLiteral("A"), QStringLiteral("E"),
                                 QStringLiteral("C")}));
    QCOMPARE(shown, QStringList({QStringLiteral("ward/F.pelion 9 severe 5y 0m"),
                                 QStringLiteral("ward/A.pelion 24 normal 8y 0m"),
                                 QStringLiteral("ward/E.pelion 21 mild 9y 0m"),
                                 QStringLiteral("ward/C.pelion 23 normal 12y 0m")}));
    // By the file column's text, too, which the root folder decides.
    model.setRootFolder(QStringLiteral("/clinic/ward"));
    proxy.sort(ClinicModel::FileColumn, Qt::DescendingOrder);
    QCOMPARE(proxy.index(0, ClinicModel::FileColumn).data().toString(), QStringLiteral("F.pelion"));
    QCOMPARE(proxy.index(3, ClinicModel::FileColumn).data().toString(), QStringLiteral("A.pelion"));
}

QTEST_GUILESS_MAIN(TestClinicFolder)
#include "tst_ClinicFolder.moc"
