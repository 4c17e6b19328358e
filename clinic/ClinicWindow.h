#pragma once

#include "cohort/ClinicFolder.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class CohortGraphView;
class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

// The clinic window: every Pelion document under one folder in a table (sortable, filtered by a search
// field; a double-click opens the document or brings its window to the front) and the cohort graph in a
// second tab. The folder is read in the background with a progress bar and a Cancel button, and then
// kept in step with the disk. From here the graph is exported as PDF and PNG, and the examinations of
// the whole clinic are exported de-identified for research. Owns the clinic folder (and so the model) and
// its widgets; the documents it opens belong to the document controller.
class ClinicWindow : public QMainWindow
{
    Q_OBJECT

public:
    // Starts reading folder at once; documents are files with the given extension.
    ClinicWindow(const QString& folder, const QString& extension, QWidget* parent = nullptr);
    ~ClinicWindow() override;

    QString folder() const;
    ClinicFolder* clinicFolder() const { return m_folder; }
    QTableView* tableView() const { return m_table; }
    QSortFilterProxyModel* proxyModel() const { return m_proxy; }
    QLineEdit* searchField() const { return m_search; }
    CohortGraphView* graphView() const { return m_graph; }
    QTabWidget* tabView() const { return m_tabs; }
    QAction* severityBandsAction() const { return m_bandsAction; }

    // Opens the document of the table row (a row of the proxy model), or brings it to the front.
    void openDocumentAt(const QModelIndex& index);
    // The cohort graph as a PDF and a PNG of the same name; false with *error.
    bool exportGraph(const QString& pdfPath, QString* error);
    // The examinations of every readable document, de-identified under the key in keyFile (made when
    // absent), as a CSV file. Reads the documents again in the background and writes when done; the
    // result is reported to the user, and through researchExportFinished.
    void exportForResearch(const QString& keyFile, const QString& csvPath, bool keepNotes);
    // Applies an edited band table: stored as the user's default, shown in the table and graph.
    void applySeverityBands(const QList<SeverityBand>& bands);

signals:
    void researchExportFinished(bool ok, const QString& message);

private:
    void buildMenus();
    void chooseGraphExport();
    void chooseResearchExport();
    void editSeverityBands();
    void updateProgress(int done, int total);
    void showProgress();
    void loadingFinished();
    void selectionChanged();
    void showStatus();

    ClinicFolder* m_folder = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QTableView* m_table = nullptr;
    QLineEdit* m_search = nullptr;
    QTabWidget* m_tabs = nullptr;
    CohortGraphView* m_graph = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
    QAction* m_bandsAction = nullptr;
    QAction* m_researchAction = nullptr;
    bool m_exporting = false;
    // Progress is shown a few times a second at most: each step repaints the status bar.
    int m_progressDone = 0;
    int m_progressTotal = 0;
    QElapsedTimer m_progressShown;
    QTimer m_progressTimer;
};
