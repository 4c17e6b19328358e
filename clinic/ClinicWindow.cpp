/*
 * Shows one folder's documents as a sortable, filtered table and as a graph, both fed by the one
 * model that the folder object holds. The constructor builds and connects the widgets first and
 * starts the reading last. Progress signals go through updateProgress, which thins them out, to
 * showProgress; loadingFinished then hides the bar and lets showStatus write the totals. The
 * selection travels from the table to the graph as file paths. Each export has a choose method
 * that asks the user for paths and a second method that does the work with the paths it is given.
 */
#include "clinic/ClinicWindow.h"

#include "clinic/BandedPaintStyle.h"
#include "clinic/ClinicTableDelegate.h"
#include "clinic/CohortGraphView.h"
#include "clinic/SeverityBandsDialog.h"
#include "clinic/SteadyScrollBar.h"
#include "cohort/ResearchKey.h"
#include "cohort/ResearchTable.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "platform/core/SafeFileWriter.h"
#include "platform/core/UserDefaults.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/Guarded.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtConcurrent>

ClinicWindow::ClinicWindow(const QString& folder, const QString& extension, QWidget* parent)
    : QMainWindow(parent)
{
    // Closing the window deletes it, so it must be created with new, and a plain pointer to it
    // kept elsewhere dangles after the close.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("ClinicWindow"));
    // The model is reached through the folder object, which must therefore exist before the table,
    // the graph and the menus are set up.
    m_folder = new ClinicFolder(this);
    ClinicModel* model = m_folder->model();
    // The stored bands go in before the folder is opened, so they are in place when the first rows
    // arrive.
    model->setSeverityBands(SeverityBands::bands(UserDefaults::standardUserDefaults()));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    m_search = new QLineEdit(central);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(tr("Search identifiers, files, bands and problems"));
    m_search->setClearButtonEnabled(true);
    layout->addWidget(m_search);

    m_tabs = new QTabWidget(central);
    // Without a frame around the pages: the tabs fill the window, and a frame that size is drawn, at every
    // layout of the window, with fills the raster painter hands to other threads and waits for.
    m_tabs->setDocumentMode(true);
    // The proxy sorts and filters for the table alone; the graph is given the model itself, so a
    // search does not take lines out of it. Indexes that come from the table are proxy indexes.
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(model);
    // Without a role of its own the sort would compare the displayed values, and as texts "10"
    // comes before "9".
    m_proxy->setSortRole(ClinicModel::SortRole);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // -1 makes the filter look in every column; the default is the first column only.
    m_proxy->setFilterKeyColumn(-1);
    m_table = new QTableView(m_tabs);
    m_table->setObjectName(QStringLiteral("clinicTable"));
    m_table->setModel(m_proxy);
    // A view does not take ownership of its delegate, so the table is given as the parent that
    // deletes it.
    m_table->setItemDelegate(new ClinicTableDelegate(m_table));
    m_table->setSortingEnabled(true);
    // Turning sorting on sorts by whatever column the header marks at that moment, so the starting
    // order is set after it. The proxy sorts dynamically by default, which puts rows that arrive
    // later in their place.
    m_table->sortByColumn(ClinicModel::IdentifierColumn, Qt::AscendingOrder);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With no edit triggers a double-click cannot open a cell editor; it is left to the activated
    // signal, which opens the document.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The scroll bars are repainted at every step of a reading; see SteadyScrollBar and BandedPaintStyle.
    m_table->setVerticalScrollBar(new SteadyScrollBar(Qt::Vertical, m_table));
    m_table->setHorizontalScrollBar(new SteadyScrollBar(Qt::Horizontal, m_table));
    // Setting a widget's style does not hand over ownership, so the window becomes the parent of
    // the one style that both bars share.
    auto* bandedStyle = new BandedPaintStyle;
    bandedStyle->setParent(this);
    m_table->verticalScrollBar()->setStyle(bandedStyle);
    m_table->horizontalScrollBar()->setStyle(bandedStyle);
    // Each bar draws every pixel of its box (its groove is opaque) and fills the box that holds it, so
    // neither needs what is behind it painted first. Otherwise a change of a bar, and the view's raising
    // of the horizontal bar's box above the vertical one's at every relayout, have the window, the tabs
    // and the table's frame paint their backgrounds behind the bars again, in fills as tall as the bars.
    for (QScrollBar* bar : {m_table->verticalScrollBar(), m_table->horizontalScrollBar()}) {
        bar->setAttribute(Qt::WA_OpaquePaintEvent);
        // The table puts each bar in a small container, and that is the box meant here. Were the
        // parent the table itself, marking it opaque would promise that it paints all of its own
        // area, so it is left out.
        if (QWidget* box = bar->parentWidget(); box && box != m_table)
            box->setAttribute(Qt::WA_OpaquePaintEvent);
    }
    m_tabs->addTab(m_table, tr("Patients"));

    m_graph = new CohortGraphView(m_tabs);
    m_graph->setObjectName(QStringLiteral("cohortGraphView"));
    // exportGraph uses the view's current size for the picture, so this minimum also bounds how
    // small an exported graph can be.
    m_graph->setMinimumSize(480, 320);
    m_graph->setModel(model);
    m_tabs->addTab(m_graph, tr("Cohort Graph"));
    layout->addWidget(m_tabs);
    setCentralWidget(central);

    m_status = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("readingProgress"));
    m_progress->setMaximumWidth(240);
    // Shows counts such as "40 of 200" in place of the default percentage.
    m_progress->setFormat(tr("%v of %m"));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // The stretch gives the label all the room that the bar and the button leave. Those two are
    // permanent widgets, so they sit at the right and a temporary status message does not cover
    // them.
    statusBar()->addWidget(m_status, 1);
    statusBar()->addPermanentWidget(m_progress);
    statusBar()->addPermanentWidget(m_cancel);

    connect(m_search, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    connect(m_table, &QAbstractItemView::activated, this, &ClinicWindow::openDocumentAt);
    // The selection model is made by setModel, so this must come after it. Giving the table
    // another model later would replace the selection model and leave this connection on the old
    // one.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ClinicWindow::selectionChanged);
    connect(m_cancel, &QPushButton::clicked, m_folder, &ClinicFolder::cancel);
    connect(m_folder, &ClinicFolder::progressChanged, this, &ClinicWindow::updateProgress);
    m_progressTimer.setObjectName(QStringLiteral("clinicProgressTimer"));
    m_progressTimer.setSingleShot(true);
    connect(&m_progressTimer, &QTimer::timeout, this, &ClinicWindow::showProgress);
    connect(m_folder, &ClinicFolder::loadingFinished, this, &ClinicWindow::loadingFinished);
    connect(m_folder, &ClinicFolder::filesUpdated, this, &ClinicWindow::showStatus);
    // A removed document must also leave the graph's selection. The proxy connected itself to the
    // model earlier and slots run in the order of connection, so it has already dropped the rows
    // when this one reads the table.
    connect(model, &QAbstractItemModel::rowsRemoved, this, &ClinicWindow::selectionChanged);

    // Comes after the graph and the search field are made, because the menu actions connect to the
    // graph and use the field.
    buildMenus();
    // fileName() is empty for a root folder or a path that ends in a slash. "/data/clinic" gives
    // the title part "clinic", while "/data/clinic/" is shown whole.
    setWindowTitle(tr("Clinic \u2013 %1")
                       .arg(QFileInfo(folder).fileName().isEmpty() ? folder : QFileInfo(folder).fileName()));
    setWindowFilePath(folder);
    resize(1000, 620);
    // Last, so that every widget and connection is ready for the first signal of the reading.
    m_folder->open(folder, extension);
}

ClinicWindow::~ClinicWindow() = default;

QString ClinicWindow::folder() const
{
    return m_folder->folder();
}

void ClinicWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // Without a shared controller the menu still works and holds only this window's own items.
    // Adding an existing action to a menu does not transfer its ownership, so the controller's
    // actions are not deleted with this window.
    if (DocumentController* controller = DocumentController::sharedDocumentController()) {
        file->addAction(controller->newAction());
        file->addAction(controller->openAction());
        for (QAction* action : controller->fileMenuActions())
            file->addAction(action);
    }
    file->addSeparator();
    QAction* exportGraph = file->addAction(tr("Export Graph\u2026"));
    exportGraph->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    connect(exportGraph, &QAction::triggered, this, &ClinicWindow::chooseGraphExport);
    // Kept in a member because exportForResearch disables it for as long as an export runs.
    m_researchAction = file->addAction(tr("Export for Research\u2026"));
    connect(m_researchAction, &QAction::triggered, this, &ClinicWindow::chooseResearchExport);
    file->addSeparator();
    QAction* close = file->addAction(tr("&Close"));
    close->setShortcuts(QKeySequence::keyBindings(QKeySequence::Close) << QKeySequence(Qt::CTRL | Qt::Key_W));
    connect(close, &QAction::triggered, this, &QWidget::close);
    if (DocumentController* controller = DocumentController::sharedDocumentController()) {
        file->addSeparator();
        file->addAction(controller->quitAction());
    }

    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    QAction* find = edit->addAction(tr("&Find"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_search->setFocus();
        // Selects the old search text, so that typing replaces it.
        m_search->selectAll();
    });

    QMenu* view = menuBar()->addMenu(tr("&View"));
    m_bandsAction = view->addAction(tr("Severity &Bands"));
    m_bandsAction->setCheckable(true);
    // toggled, unlike triggered, is also emitted when code changes the check mark, so the graph
    // follows severityBandsAction()->setChecked() as well.
    connect(m_bandsAction, &QAction::toggled, m_graph, &CohortGraphView::setBandsShown);
    QAction* editBands = view->addAction(tr("Edit Severity Bands\u2026"));
    connect(editBands, &QAction::triggered, this, &ClinicWindow::editSeverityBands);
}

void ClinicWindow::openDocumentAt(const QModelIndex& index)
{
    // The proxy passes the role on to the model, so the index need not be mapped first. An invalid
    // index has no data, gives an empty path and opens nothing.
    const QString path = index.data(ClinicModel::FilePathRole).toString();
    if (path.isEmpty())
        return;
    if (DocumentController* controller = DocumentController::sharedDocumentController())
        controller->openDocumentWithContentsOfFile(path);
}

// Hands the graph file paths, not row numbers, since a row number changes with sorting, filtering
// and arriving documents. An empty selection sends an empty list, which clears the highlighting.
void ClinicWindow::selectionChanged()
{
    QStringList files;
    for (const QModelIndex& row : m_table->selectionModel()->selectedRows())
        files << row.data(ClinicModel::FilePathRole).toString();
    m_graph->setSelectedFiles(files);
}

// Keeps the newest numbers and decides when they are shown. With steps at 0, 30 and 60 ms, the
// first is shown at once, the second starts the timer for the remaining 70 ms, and the third only
// replaces the numbers; at 100 ms the timer shows those of the third.
void ClinicWindow::updateProgress(int done, int total)
{
    constexpr qint64 kProgressIntervalMs = 100;
    m_progressDone = done;
    m_progressTotal = total;
    // Before anything has been shown the clock is not valid; this counts as a full interval, so
    // the first step does not wait.
    const qint64 since = m_progressShown.isValid() ? m_progressShown.elapsed() : kProgressIntervalMs;
    // The first and the last step at once; those between at the next interval, the latest of them.
    if (since >= kProgressIntervalMs || done == 0 || done == total)
        showProgress();
    else if (!m_progressTimer.isActive())
        m_progressTimer.start(static_cast<int>(kProgressIntervalMs - since));
}

void ClinicWindow::showProgress()
{
    // A direct call makes a waiting one needless, and restarting the clock measures the next
    // interval from this showing, whichever way it was reached.
    m_progressTimer.stop();
    m_progressShown.start();
    // A call after the end of the reading must not bring back the bar and button that
    // loadingFinished hides.
    if (!m_folder->isLoading())
        return;
    const int done = m_progressDone;
    const int total = m_progressTotal;
    m_progress->show();
    m_cancel->show();
    // A progress bar repaints itself at once when its value moves far enough, and a repaint at once
    // paints everything else waiting to be painted in the window as well, inside this step; with its
    // updates held for the change, it is painted with the rest at the next turn of the event loop.
    m_progress->setUpdatesEnabled(false);
    m_progress->setRange(0, total); // 0 of 0: busy while the files are being listed
    m_progress->setValue(done);
    m_progress->setUpdatesEnabled(true);
    // The count read so far is in the bar, and the text stays as it is: a label given a new text asks
    // the window for a new layout, and the window is then painted twice, at every step.
    const QString text =
        total == 0 ? tr("Looking for documents\u2026") : tr("Reading %1 documents\u2026").arg(total);
    if (m_status->text() != text)
        m_status->setText(text);
}

// Puts the window in its final state before any warning, because the message box is modal and
// holds this method until it is closed.
void ClinicWindow::loadingFinished()
{
    m_progressTimer.stop();
    m_progress->hide();
    m_cancel->hide();
    // showStatus returns early while the folder is loading, so isLoading() has to be false by the
    // time this signal is handled.
    showStatus();
    const QStringList problems = m_folder->listingProblems();
    if (!problems.isEmpty()) {
        QMessageBox::warning(this, tr("Some folders could not be read"),
                             tr("These folders could not be read, so their documents are not listed:\n%1")
                                 .arg(problems.join(QLatin1Char('\n'))));
    }
}

void ClinicWindow::showStatus()
{
    // During a reading the label belongs to showProgress, and an update of single files must not
    // overwrite its text.
    if (m_folder->isLoading())
        return;
    int unreadable = 0;
    for (const PatientSummary& summary : m_folder->model()->summaries())
        unreadable += summary.isReadable() ? 0 : 1;
    // Counts the model's rows, not the proxy's, so a search does not change the total. Unreadable
    // documents are part of it: 12 rows of which 2 failed read "Documents: 12; could not be read:
    // 2 (see the Problem column)".
    const int count = m_folder->model()->rowCount();
    QString text = tr("Documents: %1").arg(count);
    if (unreadable > 0)
        text += QStringLiteral("; ") + tr("could not be read: %1 (see the Problem column)").arg(unreadable);
    if (m_folder->wasCancelled())
        text += QStringLiteral("; ") +
                tr("reading was cancelled: the list is incomplete and not kept up to date");
    m_status->setText(text);
}

// Writes both files without asking about existing ones; chooseGraphExport asks before it calls
// this.
bool ClinicWindow::exportGraph(const QString& pdfPath, QString* error)
{
    const QFileInfo info(pdfPath);
    // Only the last suffix is dropped: "score.v2.pdf" becomes the base "score.v2", from which the
    // .pdf and .png names are made. A name without a suffix is used as it is.
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    LoomworkExport::Picture picture;
    picture.size = QSizeF(m_graph->size());
    // The drawing function holds a guarded pointer, so if the view is gone when it is called, it
    // draws nothing.
    QPointer<CohortGraphView> graph = m_graph;
    picture.draw = [graph](QPainter& painter, const QSizeF&) {
        if (graph)
            graph->drawForOutput(painter);
    };
    return LoomworkExport::writeExport(picture, base + QStringLiteral(".pdf"), base + QStringLiteral(".png"),
                                       windowTitle(), error);
}

void ClinicWindow::chooseGraphExport()
{
    LoomworkExportUserInterface& ui = LoomworkExport::userInterface();
    const QString suggested = QDir(folder()).filePath(tr("Cohort Score") + QStringLiteral(".pdf"));
    const QString chosen = ui.chooseExportFileName(this, suggested);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    // Must form the base name exactly as exportGraph does, or the question about replacing would
    // name other files than those written. Both names are checked, though the user chose only one.
    const QString base = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
    QStringList existing;
    for (const QString& suffix : {QStringLiteral(".pdf"), QStringLiteral(".png")}) {
        if (QFileInfo::exists(base + suffix))
            existing << QFileInfo(base + suffix).fileName();
    }
    if (!existing.isEmpty() && !ui.confirmReplace(this, existing))
        return;
    QString error;
    if (!exportGraph(chosen, &error))
        reportFailure(this, tr("The cohort graph could not be exported."), error);
}

// Opens the key, gathers the readable files, builds the table on another thread and writes it from
// the finished handler, back on the window's thread. If the window is closed before that, the
// handler does not run and no CSV file is written.
void ClinicWindow::exportForResearch(const QString& keyFile, const QString& csvPath, bool keepNotes)
{
    // One export at a time: a second call returns without a message or a signal of its own.
    if (m_exporting)
        return;
    QString error;
    bool created = false;
    // The key comes first, so that a bad key file ends the export before the busy state is set and
    // there is nothing to undo.
    const std::optional<ResearchKey> key = ResearchKey::openOrCreate(keyFile, &error, &created);
    if (!key) {
        const QString message = tr("The key file %1 cannot be used: %2").arg(keyFile, error);
        reportFailure(this, tr("The research export was not made."), message);
        emit researchExportFinished(false, message);
        return;
    }
    // The background work gets its own list of paths and does not touch the model, which may
    // change on this thread in the meantime.
    QStringList files;
    for (const PatientSummary& summary : m_folder->model()->summaries()) {
        if (summary.isReadable())
            files << summary.filePath;
    }
    m_exporting = true;
    m_researchAction->setEnabled(false);
    m_status->setText(tr("Exporting for research\u2026"));
    auto* watcher = new QFutureWatcher<ResearchTable>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, csvPath, created, keyFile] {
        // Deleted later, not now: the watcher is still emitting this signal, and its result is
        // read below.
        watcher->deleteLater();
        m_exporting = false;
        m_researchAction->setEnabled(true);
        showStatus();
        const ResearchTable table = watcher->result();
        QString writeError;
        if (!SafeFileWriter::writeFile(csvPath, table.csv, &writeError)) {
            const QString message = tr("%1 could not be written: %2").arg(csvPath, writeError);
            reportFailure(this, tr("The research export was not made."), message);
            emit researchExportFinished(false, message);
            return;
        }
        // The path goes in last because each chained arg() scans the whole text again; a "%1"
        // inside a path inserted earlier would be taken for a place to fill.
        QString message = tr("Examinations exported: %1, of %2 patients, to %3.")
                              .arg(table.examinations)
                              .arg(table.patients)
                              .arg(QDir::toNativeSeparators(csvPath));
        if (created)
            message +=
                QLatin1Char('\n') +
                tr("A new key was made in %1. Keep it private, and use it again for exports that must join "
                   "with this one.")
                    .arg(QDir::toNativeSeparators(keyFile));
        if (!table.problems.isEmpty())
            message +=
                QLatin1Char('\n') + tr("These documents could not be read and are not in the table:\n%1")
                                        .arg(table.problems.join(QLatin1Char('\n')));
        // The signal says false when some documents could not be read, although the CSV file has
        // been written with the others; the message names those left out.
        emit researchExportFinished(table.problems.isEmpty(), message);
        // Not modal: the window stays usable while the user reads it.
        auto* box = new QMessageBox(QMessageBox::Information, tr("Export for Research"), message,
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    });
    const ResearchKey keyCopy = *key;
    // The future is set only after finished is connected, so even an export that ends at once is
    // noticed. The lambda copies all it needs, since this method returns while it runs.
    watcher->setFuture(QtConcurrent::run(
        [files, keyCopy, keepNotes] { return ResearchTable::make(files, keyCopy, keepNotes); }));
}

// Collects the key file, the notes choice and the CSV path, and starts the export only when all
// are known; cancelling either dialog leaves no new key file behind.
void ClinicWindow::chooseResearchExport()
{
    QDialog dialog(this);
    dialog.setWindowTitle(tr("Export for Research"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* about = new QLabel(
        tr("Writes the examinations of every readable document as one CSV table. Identifiers become "
           "pseudonyms made with the secret key in the key file (a new key is made when the file does not "
           "exist); every date of a patient moves by the same number of days (up to a year either way), so "
           "ages and intervals stay exact. Notes are left out unless you keep them: they are free text and "
           "may name the patient or others. Ages, scores and the year of each date stay close to the real "
           "ones. Keep the key file private and apart from the table."),
        &dialog);
    about->setWordWrap(true);
    layout->addWidget(about);
    auto* form = new QFormLayout;
    auto* keyRow = new QHBoxLayout;
    auto* keyField = new QLineEdit(&dialog);
    auto* chooseKey = new QPushButton(tr("Choose\u2026"), &dialog);
    keyRow->addWidget(keyField);
    keyRow->addWidget(chooseKey);
    form->addRow(tr("Key file:"), keyRow);
    auto* keepNotes = new QCheckBox(tr("Keep the notes"), &dialog);
    form->addRow(QString(), keepNotes);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Captures locals by reference, which holds because the dialog is run by exec() below, while
    // they are all alive.
    connect(chooseKey, &QPushButton::clicked, &dialog, [&] {
        // An existing key is to be used, not replaced: no question about replacing.
        const QString chosen = QFileDialog::getSaveFileName(
            &dialog, tr("Key File"), keyField->text(), QString(), nullptr, QFileDialog::DontConfirmOverwrite);
        if (!chosen.isEmpty())
            keyField->setText(chosen);
    });
    // A name made only of spaces counts as empty, which matches the trimming when the name is
    // passed on.
    auto okEnabled = [&] {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!keyField->text().trimmed().isEmpty());
    };
    connect(keyField, &QLineEdit::textChanged, &dialog, okEnabled);
    // textChanged has not been emitted for the field's initial empty text, so OK has to be
    // disabled by hand once.
    okEnabled();
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString csvPath =
        QFileDialog::getSaveFileName(this, tr("Export for Research"),
                                     QDir(folder()).filePath(tr("Research.csv")), tr("CSV table (*.csv)"));
    if (csvPath.isEmpty())
        return;
    exportForResearch(keyField->text().trimmed(), csvPath, keepNotes->isChecked());
}

// Stores the bands, from which windows opened later start, and then updates this window's model.
// The graph reads its bands from the model at each drawing, so it only has to be asked to redraw.
void ClinicWindow::applySeverityBands(const QList<SeverityBand>& bands)
{
    SeverityBands::setBands(UserDefaults::standardUserDefaults(), bands);
    m_folder->model()->setSeverityBands(bands);
    m_graph->setNeedsDisplay();
}

void ClinicWindow::editSeverityBands()
{
    SeverityBandsDialog dialog(m_folder->model()->severityBands(), this);
    // Accepting the dialog without a change stores nothing and redraws nothing.
    if (dialog.exec() == QDialog::Accepted && dialog.bands() != m_folder->model()->severityBands())
        applySeverityBands(dialog.bands());
}
