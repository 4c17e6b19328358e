// The clinic window in Pelion: opened by --clinic and from every window's File menu, its table read in the
// background (sorted, filtered, a double-click opening the document once), the cohort graph (thin lines,
// the selected bold and labelled, the bands behind with their legend, the axis by the patient graphs'
// rules) and its PDF/PNG export, the severity bands kept as a user default only once edited, and the
// research export from the window.
#include "../cohort/CohortTestSupport.h"
#include "app/MainInterface.h"
#include "clinic/ClinicController.h"
#include "clinic/ClinicWindow.h"
#include "clinic/CohortGraphView.h"
#include "cohort/ResearchKey.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/Document.h"
#include "platform/widgets/Guarded.h"
#include "platform/widgets/RecordingDrawingContext.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <sys/stat.h>

using namespace cohort_test;

class TestClinicWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void openedFromTheCommandLineAndTheFileMenu();
    void tableSortsFiltersAndOpensDocuments();
    void tableDrawsAsTheStandardDelegate();
    void cohortGraphDrawsEveryPatient();
    void cohortGraphOnScreenFollowsChanges();
    void graphExportWritesPdfAndPng();
    void bandsAreStoredOnlyWhenEdited();
    void researchExport();
    void readingProgressPaintedAtTheNextTurn();
    void scrollBarsCoverTheirBoxes();

private:
    ClinicWindow* window();

    QTemporaryDir m_dir;
    std::unique_ptr<ApplicationLaunch> m_launch;
    QPointer<ClinicWindow> m_window;
    QStringList m_failures;
};

void TestClinicWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    setFailureReporter(
        [this](QWidget*, const QString& what, const QString& why) { m_failures << what + why; });
    // Four patients: A falls 22 -> 14, B is steady at 24, C has one exam, D has no dated exam.
    QVERIFY(saveDocument(
        m_dir.filePath(QStringLiteral("a.pelion")),
        patient(QStringLiteral("A-1"), day(2000, 1, 10), {{day(2003, 1, 10), 22}, {day(2007, 1, 10), 14}})));
    QVERIFY(saveDocument(m_dir.filePath(QStringLiteral("b.pelion")),
                         patient(QStringLiteral("B-2"), day(2001, 6, 1),
                                 {{day(2004, 6, 1), 24}, {day(2006, 6, 1), 24}, {day(2012, 6, 1), 24}})));
    QVERIFY(saveDocument(m_dir.filePath(QStringLiteral("c.pelion")),
                         patient(QStringLiteral("C-3"), day(2002, 1, 10), {{day(2008, 1, 10), 17}})));
    QVERIFY(saveDocument(m_dir.filePath(QStringLiteral("d.pelion")),
                         patient(QStringLiteral("D-4"), day(2002, 1, 10), {{std::nullopt, 20}})));
    m_launch = std::make_unique<ApplicationLaunch>(pelionApplicationDescription());
    m_launch->loadMainInterface();
}

void TestClinicWindow::cleanupTestCase()
{
    if (m_window)
        delete m_window.data();
    m_launch.reset();
}

ClinicWindow* TestClinicWindow::window()
{
    if (m_window && m_window->clinicFolder()->isLoading()) {
        QSignalSpy finished(m_window->clinicFolder(), &ClinicFolder::loadingFinished);
        finished.wait(20000);
    }
    return m_window;
}

void TestClinicWindow::openedFromTheCommandLineAndTheFileMenu()
{
    ClinicController* clinic = ClinicController::sharedClinicController();
    QVERIFY(clinic);
    QCOMPARE(ClinicController::pathsForArguments({QStringLiteral("one.pelion"), QStringLiteral("--clinic"),
                                                  m_dir.path(), QStringLiteral("--clinic=x"),
                                                  QStringLiteral("two.pelion")}),
             QStringList({QStringLiteral("one.pelion"), m_dir.path(), QStringLiteral("x"),
                          QStringLiteral("two.pelion")}));
    // A folder named at start opens as a clinic window, and no untitled document is made beside it.
    m_launch->openStartupDocuments({m_dir.path()});
    QVERIFY(m_launch->documentController()->documents().isEmpty());
    QCOMPARE(clinic->windows().size(), 1);
    m_window = clinic->windows().first();
    // The same folder again (also written differently) brings that window back.
    QCOMPARE(clinic->openFolder(m_dir.path() + QStringLiteral("/.")), m_window.data());
    QCOMPARE(clinic->windows().size(), 1);
    // A folder that is not there: reported, no window.
    m_failures.clear();
    QVERIFY(!clinic->openFolder(m_dir.filePath(QStringLiteral("gone"))));
    QCOMPARE(m_failures.size(), 1);

    // Every document window's File menu offers the clinic folder.
    Document* document = m_launch->documentController()->newDocument();
    QVERIFY(document);
    auto* documentWindow = qobject_cast<QMainWindow*>(document->window());
    QVERIFY(documentWindow);
    QList<QAction*> fileActions = documentWindow->menuBar()->actions().first()->menu()->actions();
    QVERIFY(fileActions.contains(clinic->openClinicFolderAction()));
    m_launch->documentController()->closeDocument(document);
}

void TestClinicWindow::tableSortsFiltersAndOpensDocuments()
{
    ClinicWindow* w = window();
    QVERIFY(w);
    QSortFilterProxyModel* proxy = w->proxyModel();
    QCOMPARE(proxy->rowCount(), 4);

    // Sorted by last total score, by value.
    w->tableView()->sortByColumn(ClinicModel::LastTotalScoreColumn, Qt::AscendingOrder);
    QStringList order;
    for (int row = 0; row < proxy->rowCount(); ++row)
        order << proxy->index(row, ClinicModel::IdentifierColumn).data().toString();
    QCOMPARE(order, QStringList({QStringLiteral("A-1"), QStringLiteral("C-3"), QStringLiteral("D-4"),
                                 QStringLiteral("B-2")}));

    // The search field filters on any column: a band name, an identifier.
    w->searchField()->setText(QStringLiteral("MODERATE"));
    QCOMPARE(proxy->rowCount(), 2); // A-1 at 14, C-3 at 17
    w->searchField()->setText(QStringLiteral("b-2"));
    QCOMPARE(proxy->rowCount(), 1);
    w->searchField()->clear();
    QCOMPARE(proxy->rowCount(), 4);

    // Opening a row opens its document, once.
    DocumentController* controller = m_launch->documentController();
    const int before = static_cast<int>(controller->documents().size());
    const QModelIndex row = proxy->index(0, ClinicModel::FileColumn);
    w->openDocumentAt(row);
    w->openDocumentAt(row);
    QCOMPARE(controller->documents().size(), before + 1);
    Document* opened =
        controller->documentForFileName(QDir::cleanPath(m_dir.filePath(QStringLiteral("a.pelion"))));
    QVERIFY(opened);
    controller->closeDocument(opened);
}

void TestClinicWindow::cohortGraphDrawsEveryPatient()
{
    ClinicWindow* w = window();
    CohortGraphView* graph = w->graphView();
    graph->resize(600, 400);
    // Ages 3 to 11 years: the axis of the patient graphs' rules, 0 to 20.
    QCOMPARE(graph->minX(), 0.0);
    QCOMPARE(graph->maxX(), 20.0);

    w->tableView()->sortByColumn(ClinicModel::IdentifierColumn, Qt::AscendingOrder);
    w->tableView()->selectRow(0);
    RecordingDrawingContext plain;
    QVERIFY(graph->drawInContext(plain));
    QList<double> widths;
    for (const DrawingOperation& op : plain.operations(DrawingOperation::Kind::Stroke)) {
        if (op.lineWidth() == CohortGraphView::kLineWidth ||
            op.lineWidth() == CohortGraphView::kSelectedLineWidth)
            widths << op.lineWidth();
    }
    // Three patients have a line (D-4 has no age); A-1's is bold, and its identifier is drawn.
    QCOMPARE(widths.count(CohortGraphView::kSelectedLineWidth), 1);
    QCOMPARE(widths.count(CohortGraphView::kLineWidth), 2);
    bool labelled = false;
    for (const DrawingOperation& op : plain.operations(DrawingOperation::Kind::Text))
        labelled = labelled || op.text == QLatin1String("A-1");
    QVERIFY(labelled);

    // With the bands: one fill per band in its colour, and the legend naming the convention.
    w->severityBandsAction()->setChecked(true);
    RecordingDrawingContext banded;
    QVERIFY(graph->drawInContext(banded));
    int bandFills = 0;
    for (const DrawingOperation& op : banded.operations(DrawingOperation::Kind::Fill)) {
        for (qsizetype i = 0; i < 4; ++i)
            bandFills += op.color == CohortGraphView::bandColor(i) ? 1 : 0;
    }
    QCOMPARE(bandFills, 8); // behind the lines, and as the legend's swatches
    QStringList texts;
    for (const DrawingOperation& op : banded.operations(DrawingOperation::Kind::Text))
        texts << op.text;
    QVERIFY(texts.contains(QStringLiteral("Severity bands: one centre's published convention")));
    QVERIFY(texts.contains(QStringLiteral("severe (below 13)")));
    QVERIFY(texts.contains(QStringLiteral("normal (23\u201325)")));
    w->severityBandsAction()->setChecked(false);
}

// The table keeps its texts laid out between repaints; what it draws is what the standard delegate draws,
// selected rows, elided and right-aligned texts included.
void TestClinicWindow::tableDrawsAsTheStandardDelegate()
{
    ClinicWindow* w = window();
    QTableView* table = w->tableView();
    w->show();
    table->sortByColumn(ClinicModel::IdentifierColumn, Qt::AscendingOrder);
    table->selectRow(1);
    const int fileWidth = table->columnWidth(ClinicModel::FileColumn);
    const int birthWidth = table->columnWidth(ClinicModel::BirthDateColumn);
    // Narrow enough that the file names and dates are cut short.
    table->setColumnWidth(ClinicModel::FileColumn, 40);
    table->setColumnWidth(ClinicModel::BirthDateColumn, 30);
    const QImage ours = table->viewport()->grab().toImage();
    QAbstractItemDelegate* delegate = table->itemDelegate();
    QStyledItemDelegate standard;
    table->setItemDelegate(&standard);
    const QImage theirs = table->viewport()->grab().toImage();
    table->setItemDelegate(delegate);
    table->setColumnWidth(ClinicModel::FileColumn, fileWidth);
    table->setColumnWidth(ClinicModel::BirthDateColumn, birthWidth);
    table->clearSelection();
    w->hide();
    if (ours != theirs) {
        ours.save(QDir::temp().filePath(QStringLiteral("clinic-table-ours.png")));
        theirs.save(QDir::temp().filePath(QStringLiteral("clinic-table-standard.png")));
    }
    QCOMPARE(ours, theirs);
}

// The view repaints from a cached picture: every change that alters the drawing must make a new one.
void TestClinicWindow::cohortGraphOnScreenFollowsChanges()
{
    ClinicWindow* w = window();
    w->show();
    w->tabView()->setCurrentWidget(w->graphView());
    CohortGraphView* graph = w->graphView();
    graph->resize(600, 400);
    w->tableView()->sortByColumn(ClinicModel::IdentifierColumn, Qt::AscendingOrder);
    w->tableView()->clearSelection();
    const QImage plain = graph->grab().toImage();
    w->tableView()->selectRow(0);
    const QImage selected = graph->grab().toImage();
    QVERIFY(selected != plain);
    w->severityBandsAction()->setChecked(true);
    const QImage banded = graph->grab().toImage();
    QVERIFY(banded != selected);
    w->severityBandsAction()->setChecked(false);
    w->tableView()->clearSelection();
    QCOMPARE(graph->grab().toImage(), plain);
    w->tabView()->setCurrentWidget(w->tableView());
    w->hide();
}

void TestClinicWindow::graphExportWritesPdfAndPng()
{
    ClinicWindow* w = window();
    w->graphView()->resize(600, 400);
    QString error;
    const QString pdf = m_dir.filePath(QStringLiteral("out/Cohort.pdf"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("out"))));
    QVERIFY2(w->exportGraph(pdf, &error), qPrintable(error));
    QVERIFY(QFile(pdf).size() > 0);
    QFile file(pdf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.read(5) == "%PDF-");
    const QImage png(m_dir.filePath(QStringLiteral("out/Cohort.png")));
    QCOMPARE(png.size(), QSize(1200, 800));
    // Into a folder that does not exist: a clean failure with the reason.
    QVERIFY(!w->exportGraph(m_dir.filePath(QStringLiteral("none/Cohort.pdf")), &error));
    QVERIFY(!error.isEmpty());
}

void TestClinicWindow::bandsAreStoredOnlyWhenEdited()
{
    ClinicWindow* w = window();
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.synchronize();
    const QString key = QString::fromLatin1(SeverityBands::kDefaultsKey);
    QVERIFY(!QSettings().contains(key));
    QCOMPARE(SeverityBands::bands(defaults), SeverityBands::defaultBands());

    const QList<SeverityBand> strict = {{QStringLiteral("good"), 24, 25}, {QStringLiteral("poor"), {}, 23}};
    w->applySeverityBands(strict);
    defaults.synchronize();
    QVERIFY(QSettings().contains(key));
    ClinicModel* model = w->clinicFolder()->model();
    const int b = model->rowForFile(QDir::cleanPath(m_dir.filePath(QStringLiteral("b.pelion"))));
    const int a = model->rowForFile(QDir::cleanPath(m_dir.filePath(QStringLiteral("a.pelion"))));
    QCOMPARE(model->index(b, ClinicModel::SeverityBandColumn).data().toString(), QStringLiteral("good"));
    QCOMPARE(model->index(a, ClinicModel::SeverityBandColumn).data().toString(), QStringLiteral("poor"));
    w->applySeverityBands(SeverityBands::defaultBands());
    defaults.synchronize();
    QVERIFY(!QSettings().contains(key));
    QCOMPARE(model->index(a, ClinicModel::SeverityBandColumn).data().toString(), QStringLiteral("moderate"));
}

void TestClinicWindow::researchExport()
{
    ClinicWindow* w = window();
    const QString keyFile = m_dir.filePath(QStringLiteral("research.key"));
    const QString csv = m_dir.filePath(QStringLiteral("out/research.csv"));
    QSignalSpy finished(w, &ClinicWindow::researchExportFinished);
    w->exportForResearch(keyFile, csv, false);
    QVERIFY(finished.wait(20000));
    QVERIFY2(finished.first().at(0).toBool(), qPrintable(finished.first().at(1).toString()));
    struct stat info = {};
    QCOMPARE(::stat(QFile::encodeName(keyFile).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));

    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray table = file.readAll();
    QVERIFY(table.startsWith("Pseudonym,Birth Date,Exam Date,"));
    QVERIFY(!table.contains("Note"));
    QVERIFY(!table.contains("note of"));
    QFile keyText(keyFile);
    QVERIFY(keyText.open(QIODevice::ReadOnly));
    const QByteArray keyContent = keyText.readAll().trimmed();
    const std::optional<ResearchKey> key = ResearchKey::fromKeyFileText(keyContent);
    QVERIFY(key);
    QVERIFY(!table.contains(keyContent));
    for (const char* id : {"A-1", "B-2", "C-3", "D-4"}) {
        QVERIFY(!table.contains(id));
        QVERIFY(table.contains(key->pseudonym(QString::fromLatin1(id)).toLatin1()));
    }
    // 2 + 3 + 1 + 1 examinations and the header.
    QCOMPARE(table.count("\r\n"), 8);
}

void TestClinicWindow::readingProgressPaintedAtTheNextTurn()
{
    ClinicWindow w(m_dir.path(), QStringLiteral("pelion"));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    ClinicFolder* folder = w.clinicFolder();
    // The reading held back behind a task of the window's own pool, so the folder stays being read.
    folder->threadPool()->setMaxThreadCount(1);
    QSemaphore release;
    folder->threadPool()->start([&release] { release.acquire(); });
    // A check that fails returns early: the held task must still end, or the pool waits for it forever.
    auto unblock = qScopeGuard([&release] { release.release(); });
    folder->open(m_dir.path(), QStringLiteral("pelion"));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    auto* progress = w.findChild<QProgressBar*>(QStringLiteral("readingProgress"));
    QVERIFY(progress);
    QVERIFY(folder->isLoading());
    int paints = 0;
    struct Counter : QObject
    {
        int* paints;
        bool eventFilter(QObject*, QEvent* event) override
        {
            *paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } filter;
    filter.paints = &paints;
    progress->installEventFilter(&filter);
    // The last step is shown at once, whenever the one before was, and the bar moves all the way: a move
    // the bar would repaint for at once.
    emit folder->progressChanged(4, 4);
    // Not within the step: a paint there would paint every other waiting change of the window with it.
    QCOMPARE(paints, 0);
    QCOMPARE(progress->maximum(), 4);
    QCOMPARE(progress->value(), 4);
    QTRY_VERIFY(paints > 0);
    progress->removeEventFilter(&filter);
    unblock.dismiss();
    release.release();
    QSignalSpy finished(folder, &ClinicFolder::loadingFinished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(folder->model()->rowCount(), 4);
}

// The table's scroll bars and their boxes are painted without what is behind them: that holds only while
// each bar draws every pixel of its box opaque, in every state it is in while the table fills.
void TestClinicWindow::scrollBarsCoverTheirBoxes()
{
    ClinicWindow w(m_dir.path(), QStringLiteral("pelion"));
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.resize(360, 260); // small enough for both bars
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy finished(w.clinicFolder(), &ClinicFolder::loadingFinished);
    QVERIFY(w.clinicFolder()->isLoading() ? finished.wait(20000) : true);
    QTableView* table = w.tableView();
    // Four rows taller and eleven columns wider than the table.
    table->verticalHeader()->setDefaultSectionSize(120);
    for (int column = 0; column < ClinicModel::ColumnCount; ++column)
        table->setColumnWidth(column, 120);
    QCoreApplication::processEvents();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    for (QScrollBar* bar : {table->verticalScrollBar(), table->horizontalScrollBar()}) {
        QVERIFY(bar->isVisible());
        QWidget* box = bar->parentWidget();
        QVERIFY(box && box != table);
        for (const bool pressed : {false, true}) {
            if (pressed)
                QTest::mousePress(bar, Qt::LeftButton, {}, bar->rect().center());
            QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            box->render(&image, {}, {}, QWidget::DrawChildren);
            if (pressed)
                QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->rect().center());
            int seeThrough = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    seeThrough += qAlpha(image.pixel(x, y)) == 255 ? 0 : 1;
            }
            QCOMPARE(seeThrough, 0);
        }
    }
}

QTEST_MAIN(TestClinicWindow)
#include "tst_ClinicWindow.moc"
