// The document's series report (gathered from the records, written as PDF or printed) and the window's
// commands around it: the report's File menu items and the Help menu.
#include "cohort/ExaminationTable.h"
#include "document/BRDocument.h"
#include "document/BRScoringGuide.h"
#include "document/BRSeriesReport.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "model/BRScoring.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/SafeFileWriter.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QTabWidget>
#include <optional>

namespace {

QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// Reports what it printed as the page it was, whatever the user does with the window meanwhile.
class ShownPageKeeper
{
public:
    // A null or empty tab widget gives the index -1, and the destructor then restores nothing.
    explicit ShownPageKeeper(QTabWidget* tabs) : m_tabs(tabs), m_index(tabs ? tabs->currentIndex() : -1) {}
    ~ShownPageKeeper()
    {
        if (m_tabs && m_index >= 0)
            m_tabs->setCurrentIndex(m_index);
    }

private:
    QTabWidget* m_tabs;
    int m_index;
};

} // namespace

// Dates, scores and notes come from the stored records, not from the window's fields, so callers
// run synchronizeToData() first or a value still being typed is left out. Without a patient record
// the result is empty.
BRSeriesReport::Contents BRDocument::seriesReportContents()
{
    BRSeriesReport::Contents contents;
    if (!m_patientRecord)
        return contents;
    const std::unique_ptr<DateFormatter> formatter = DateFormatter::createShortStyle();
    // An absent date, or a formatter that could not be created, gives an empty cell, not an error.
    auto dayText = [&](const std::optional<Date>& date) {
        return date && formatter ? formatter->stringFromDate(*date) : QString();
    };
    const PatientRecord& patient = *m_patientRecord;
    contents.identifier = patient.referenceString().value_or(QString());
    contents.birthDate = dayText(patient.birthDate());
    const QString ageFormat = localized("%ldy %ldm");
    const QList<BRRecordPtr>& records = patient.brRecordsArray();
    for (qsizetype i = 0; i < records.size(); ++i) {
        const BRRecordPtr& record = records.at(i);
        BRSeriesReport::Row row;
        row.examDate = dayText(record->examDate());
        // Without both dates the age stays empty, so an unknown age is not mistaken for a
        // newborn's. With them, 75 months gives 75 / 12 = 6 years and 75 % 12 = 3 months.
        if (patient.birthDate() && record->examDate()) {
            // Split as BRScoring::ageYearsAndMonths splits, from the ages the graphs show.
            const std::int64_t months = ageInMonthsForIndex(i);
            row.age = BRScoring::ageText(ageFormat, months / 12, months % 12);
        }
        row.scores[0] = record->airTrapping();
        row.scores[1] = record->linearMarkings();
        row.scores[2] = record->nodularCystic();
        row.scores[3] = record->largeLesions();
        row.scores[4] = record->generalSeverity();
        row.total = BRScoring::totalScore(*record);
        row.note = record->note().value_or(QString());
        contents.rows.append(row);
    }

    // Each graph page as it is shown: the legends colour their lines only while their page is shown.
    if (tabView) {
        // The show callbacks below are kept in the returned contents and outlive this call, so
        // they hold a guarded pointer that turns null if the tab widget is destroyed.
        QPointer<QTabWidget> tabs(tabView);
        // A page never shown has never been laid out: each is shown once to take its measure.
        const ShownPageKeeper keeper(tabView);
        for (int i = 0; i < tabView->count(); ++i) {
            tabView->setCurrentIndex(i);
            // Delivers only the layout requests already posted, so the page has its final geometry
            // before its picture is taken, and no other posted events are handled in the middle of
            // the loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const LoomworkExport::Picture picture = LoomworkExport::pictureOfPage(tabView->widget(i));
            // Pages with nothing to draw are left out, so a graph's place in the list can differ
            // from its tab's index. That is why the callback captures i.
            if (picture.isEmpty())
                continue;
            BRSeriesReport::Graph graph;
            // An ampersand in a tab's text marks its shortcut letter: “&Age” becomes “Age” in the
            // report.
            graph.title = QString(tabView->tabText(i)).remove(QLatin1Char('&'));
            graph.picture = picture;
            // Brings the graph's own page to the front again when the report comes to draw it. By
            // then the keeper above has put the user's page back, so whoever draws the report
            // needs a keeper of its own.
            graph.show = [tabs, i] {
                if (tabs)
                    tabs->setCurrentIndex(i);
            };
            contents.graphs.append(graph);
        }
    }
    return contents;
}

// Serves as the PDF's base file name, its fallback title and the print job's name. Without a
// patient record the name is built from an empty identifier.
QString BRDocument::seriesReportTitle() const
{
    const QString identifier =
        m_patientRecord ? m_patientRecord->referenceString().value_or(QString()) : QString();
    return LoomworkExport::exportBaseName(identifier, localized("Report"));
}

// Returns the path of the file written, or an empty string when the user cancels or a step fails.
// Interactive mode asks for a name and may replace a file; otherwise the report goes to the
// default folder under a name not yet taken.
QString BRDocument::exportSeriesReport(bool interactive)
{
    QString written;
    QWidget* parent = window();
    const QString what = localized("The series report could not be exported.");
    // Each return inside this block leaves only the lambda, so the synchronizeFromData() at the
    // end still runs after a cancel or a reported failure.
    guarded(parent, what, [&] {
        synchronizeToData();
        // Covers the drawing as well as the gathering, because the graphs' callbacks change the
        // page while the PDF is made.
        const ShownPageKeeper keeper(tabView);
        const QString baseName = seriesReportTitle();
        const QString folder = LoomworkExport::defaultExportFolder(fileName());
        QString path;
        if (interactive) {
            const QString chosen = LoomworkExport::userInterface().chooseExportFileName(
                parent, QDir(folder).filePath(baseName + QStringLiteral(".pdf")));
            if (chosen.isEmpty())
                return;
            // “scan” becomes “scan.pdf”, while “scan.PDF” is kept as typed. The check for an
            // existing file comes after this, so it tests the name that will really be written.
            path = chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                       ? chosen
                       : chosen + QStringLiteral(".pdf");
            if (QFileInfo::exists(path) &&
                !LoomworkExport::userInterface().confirmReplace(parent, {QFileInfo(path).fileName()}))
                return;
        } else if (!QDir().mkpath(folder)) {
            reportFailure(
                parent, what,
                localized("The folder “%1” could not be created.").arg(QDir::toNativeSeparators(folder)));
            return;
        }
        // Without asking, the report takes the first free name, which is its title too, and never replaces
        // an earlier one, even one another program writes at the same moment.
        std::optional<LoomworkExport::HeldName> held;
        // The name is taken before the PDF is made because the title goes into it, and it stays
        // held until the lambda ends, after the file is committed.
        if (!interactive)
            held.emplace(folder, baseName, QStringList{QStringLiteral(".pdf")});
        const QString title = held && !held->name().isEmpty() ? held->name() : baseName;
        QString error;
        // Empty bytes mean failure, with the reason in error. Nothing has been opened on disk yet.
        const QByteArray bytes = BRSeriesReport::pdf(seriesReportContents(), title, &error);
        if (bytes.isEmpty()) {
            reportFailure(parent, what, error);
            return;
        }
        // The path is still empty only when nobody was asked. It starts from the plain base name;
        // the name finally used is read back after the commit.
        if (path.isEmpty())
            path = QDir(folder).filePath(baseName + QStringLiteral(".pdf"));
        SafeFileWriter file(path,
                            interactive ? SafeFileWriter::Mode::Replace : SafeFileWriter::Mode::ClaimName);
        if (held)
            held->startNumbering(file);
        // The order matters: a short write counts as a failure and stops before the commit, so an
        // incomplete report is not put in place.
        if (!file.open() || file.write(bytes) != bytes.size() || !file.commit()) {
            reportFailure(parent, what,
                          localized("“%1” could not be written: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
            return;
        }
        // The committed name can differ from the requested one, so the announcement and the return
        // value both use this one.
        path = file.committedPath();
        LoomworkExport::announceExport(window(), {path});
        written = path;
    });
    synchronizeFromData();
    return written;
}

// Always asks for a name, and returns an empty string on cancel, on failure or without a patient
// record. It needs no page keeper, since the table is built from the records without showing any
// tab.
QString BRDocument::exportTable()
{
    QString written;
    QWidget* parent = window();
    const QString what = localized("The table could not be exported.");
    guarded(parent, what, [&] {
        synchronizeToData();
        if (!m_patientRecord)
            return;
        const QString identifier = m_patientRecord->referenceString().value_or(QString());
        const QString folder = LoomworkExport::defaultExportFolder(fileName());
        const QString suggested = QDir(folder).filePath(
            LoomworkExport::exportBaseName(identifier, localized("Table")) + QStringLiteral(".csv"));
        QString path = LoomworkExport::userInterface().chooseTableFileName(parent, suggested);
        if (path.isEmpty())
            return;
        if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            path += QStringLiteral(".csv");
        if (QFileInfo::exists(path) &&
            !LoomworkExport::userInterface().confirmReplace(parent, {QFileInfo(path).fileName()}))
            return;
        // The very table pelion-doc csv writes, from the same code.
        const ExaminationTable table;
        const QByteArray bytes = (table.header() + table.rows(*m_patientRecord)).toUtf8();
        QString error;
        if (!SafeFileWriter::writeFile(path, bytes, &error)) {
            reportFailure(
                parent, what,
                localized("“%1” could not be written: %2").arg(QDir::toNativeSeparators(path), error));
            return;
        }
        written = path;
        LoomworkExport::announceExport(window(), {path});
    });
    synchronizeFromData();
    return written;
}

// Follows the same course as the export: store the edits, keep the page, gather, draw, then refill
// the fields, even when the dialog is cancelled.
void BRDocument::printSeriesReport()
{
    QWidget* parent = window();
    const QString what = localized("The series report could not be printed.");
    guarded(parent, what, [&] {
        synchronizeToData();
        const ShownPageKeeper keeper(tabView);
        QPrinter printer(QPrinter::HighResolution);
        // Orientation and name are set before the dialog opens, so it starts from them.
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(seriesReportTitle());
        if (!LoomworkExport::userInterface().runPrintDialog(parent, printer))
            return;
        // The paper the user chose, turned to landscape, with the report's own margins.
        QPageLayout layout = BRSeriesReport::pageLayout();
        layout.setPageSize(printer.pageLayout().pageSize());
        QString error;
        if (!BRSeriesReport::paint(printer, seriesReportContents(), layout, &error))
            reportFailure(parent, what, error);
    });
    synchronizeFromData();
}

// Meant to run once for a window, since each call adds another set of items and another Help menu.
// The report actions use the document as their context, so their connections end with it.
void BRDocument::installReportCommands(QMainWindow* window)
{
    QPointer<BRDocument> self(this);
    auto* exportReport = new QAction(localized("&Export Series Report…"), window);
    exportReport->setObjectName(QStringLiteral("ExportSeriesReport"));
    connect(exportReport, &QAction::triggered, this, [self] {
        if (self)
            self->exportSeriesReport(true);
    });
    auto* printReport = new QAction(localized("Print Series Repor&t…"), window);
    printReport->setObjectName(QStringLiteral("PrintSeriesReport"));
    connect(printReport, &QAction::triggered, this, [self] {
        if (self)
            self->printSeriesReport();
    });
    auto* exportTable = new QAction(localized("Export Ta&ble…"), window);
    exportTable->setObjectName(QStringLiteral("ExportTable"));
    connect(exportTable, &QAction::triggered, this, [self] {
        if (self)
            self->exportTable();
    });
    LoomworkExport::insertIntoFileMenu(window, {exportReport, printReport, exportTable});

    QMenu* help = window->menuBar()->addMenu(localized("&Help"));
    help->setObjectName(QStringLiteral("HelpMenu"));
    QAction* guide = help->addAction(localized("&Scoring Guide"));
    guide->setObjectName(QStringLiteral("ScoringGuide"));
    // The Help items have the window as their context and use nothing of the document.
    connect(guide, &QAction::triggered, window, [window] {
        QWidget* shown = BRScoringGuide::createGuideWindow(window);
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    QAction* about = help->addAction(localized("&About Pelion"));
    about->setObjectName(QStringLiteral("AboutPelion"));
    // Lets macOS move the item to the application menu, whatever its translated text.
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, window,
            [window] { QMessageBox::about(window, localized("About Pelion"), aboutText()); });
}

QString BRDocument::aboutText()
{
    const QString version = QCoreApplication::applicationVersion();
    // Both values are escaped because the text is HTML. They go in through one arg() call, so a
    // “%2” inside the version would not be taken for a placeholder.
    return localized("<p><b>Pelion</b> %1</p>"
                     "<p>Chest radiograph scores of children with cystic fibrosis, after the method of "
                     "%2.</p>")
        .arg(version.toHtmlEscaped(), BRScoringGuide::reference().toHtmlEscaped());
}
