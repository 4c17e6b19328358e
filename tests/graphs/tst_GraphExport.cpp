// Export and printing of a patient window's graph page: the shown examination's edits are stored first,
// the window stays on the last examination, files are named from the identifier and the tab without
// replacing earlier ones, and what is written is the graph and legend as drawn, landscape and vector.
#include "GraphsTestSupport.h"
#include "frameworks/loomwork/LoomworkExport.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"
#include "tests/support/PdfInspection.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace GraphsTestSupport;
using namespace PdfInspection;

namespace {

class PrintToFile : public LoomworkExportUserInterface
{
public:
    QString path;
    bool runPrintDialog(QWidget*, QPrinter& printer) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        return true;
    }
};

QString landscapeVectorProblem(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF"))
        return QStringLiteral("not a PDF");
    const QSizeF page = pdfPageSize(pdf);
    if (!(page.width() > page.height()))
        return QStringLiteral("page %1 x %2 is not landscape").arg(page.width()).arg(page.height());
    if (embedsBitmap(pdf))
        return QStringLiteral("the page embeds a bitmap");
    if (pdf.size() > 100000)
        return QStringLiteral("%1 bytes is not a small vector page").arg(pdf.size());
    return {};
}

} // namespace

class TestGraphExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportStoresEditsFirstAndStaysOnTheLastExamination();
    void autoExportWritesBothTabsUnderNewNames();
    void printCommandPrintsTheSelectedPage();

private:
    std::unique_ptr<Fixture> m_fixture;
    HiliteDocument* m_document = nullptr;
    std::unique_ptr<QTemporaryDir> m_folder;
    QDir m_documents;
};

void TestGraphExport::init()
{
    m_fixture = std::make_unique<Fixture>();
    m_document = m_fixture->newDocument();
    QVERIFY(m_document);
    setPatient(m_document,
               {Exam{24, 0, 1, 1, 1, 1, 1}, Exam{36, 0, 2, 2, 2, 2, 2}, Exam{48, 0, 1, 2, 3, 0, 2}}, 0);
    for (int i = 0; i < 3; ++i)
        m_document->patientRecord()->brRecordsArray().at(i)->setNote(QStringLiteral("note %1").arg(i));
    m_document->synchronizeFromData();
    // A saved document exports beside its file.
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_fixture->controller.saveDocumentToFile(m_document,
                                                     m_folder->filePath(QStringLiteral("AB123.pelion"))));
    m_documents.setPath(m_folder->path());
    m_documents.setNameFilters({QStringLiteral("*.pdf"), QStringLiteral("*.png")});
}

void TestGraphExport::cleanup()
{
    LoomworkExport::setUserInterface(nullptr);
    QVERIFY2(m_fixture->errors.isEmpty(), qPrintable(m_fixture->errors.join(u'\n')));
    m_fixture.reset();
    m_folder.reset();
}

void TestGraphExport::exportStoresEditsFirstAndStaysOnTheLastExamination()
{
    tabsOf(m_document)->setCurrentIndex(0);
    QCOMPARE(m_document->noteText->toPlainText(), QStringLiteral("note 0"));
    m_document->noteText->setPlainText(QStringLiteral("typed, not yet stored"));
    const QSize shown = m_document->cummulativeGraphView->size();

    m_document->doExport(false);
    QCOMPARE(*m_document->patientRecord()->brRecordsArray().at(0)->note(),
             QStringLiteral("typed, not yet stored"));
    QCOMPARE(m_document->currentExam(), 2);
    QCOMPARE(m_document->noteText->toPlainText(), QStringLiteral("note 2"));

    QCOMPARE(m_documents.entryList(QDir::Files), (QStringList{"AB123 Score.pdf", "AB123 Score.png"}));
    const QByteArray pdf = readAll(m_documents.filePath(QStringLiteral("AB123 Score.pdf")));
    const QString problem = landscapeVectorProblem(pdf);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The picture is the graph beside its legend, as laid out in the window; the export's notice in the
    // status bar leaves that layout as it was.
    QCOMPARE(m_document->cummulativeGraphView->size(), shown);
    QImage png;
    QVERIFY(png.load(m_documents.filePath(QStringLiteral("AB123 Score.png"))));
    const QWidget* graph = m_document->cummulativeGraphView;
    const QWidget* legend = m_document->cummulativeLegendView;
    QCOMPARE(png.width(), 2 * (legend->geometry().right() + 1 - graph->geometry().left()));
    QCOMPARE(png.height(), 2 * std::max(graph->height(), legend->height()));
}

void TestGraphExport::autoExportWritesBothTabsUnderNewNames()
{
    m_document->doExport(false);
    tabsOf(m_document)->setCurrentIndex(1);
    m_document->autoExport();
    // The last graph's page stays shown.
    QCOMPARE(tabsOf(m_document)->currentIndex(),
             tabsOf(m_document)->indexOf(m_document->componentGraphView->parentWidget()));
    QCOMPARE(m_documents.entryList(QDir::Files),
             (QStringList{"AB123 Contribution.pdf", "AB123 Contribution.png", "AB123 Score 2.pdf",
                          "AB123 Score 2.png", "AB123 Score.pdf", "AB123 Score.png"}));

    // The score page has no category colours; the contribution page has them in its bars and its legend.
    QImage score;
    QImage contribution;
    QVERIFY(score.load(m_documents.filePath(QStringLiteral("AB123 Score 2.png"))));
    QVERIFY(contribution.load(m_documents.filePath(QStringLiteral("AB123 Contribution.png"))));
    QCOMPARE(countPixels(score, Qt::red), 0);
    QCOMPARE(countPixels(score, Qt::blue), 0);
    QVERIFY(countPixels(contribution, Qt::red) > 100);
    QVERIFY(countPixels(contribution, Qt::blue) > 100);
    // The legend's blue line (air trapping) lies in the legend's part of the picture.
    const int legendLeft = 2 * (m_document->componentLegendView->x() - m_document->componentGraphView->x());
    QVERIFY(countPixels(
                contribution.copy(legendLeft, 0, contribution.width() - legendLeft, contribution.height()),
                Qt::blue, 120) > 0);
}

void TestGraphExport::printCommandPrintsTheSelectedPage()
{
    QTemporaryDir folder;
    auto ui = std::make_unique<PrintToFile>();
    ui->path = QDir(folder.path()).filePath(QStringLiteral("printed.pdf"));
    const QString printed = ui->path;
    LoomworkExport::setUserInterface(std::move(ui));

    QAction* print = m_document->window()->findChild<QAction*>(QStringLiteral("Print"));
    QVERIFY(print);
    QCOMPARE(print->shortcut(), QKeySequence(QKeySequence::Print));
    QVERIFY(m_document->window()->findChild<QAction*>(QStringLiteral("PrintPreview")));
    tabsOf(m_document)->setCurrentIndex(1);
    print->trigger();
    const QString problem = landscapeVectorProblem(readAll(printed));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // Printing is not an edit and does not move to another examination.
    QCOMPARE(m_document->currentExam(), 0);
    QVERIFY(!m_document->isDocumentEdited());
}

QTEST_MAIN(TestGraphExport)
#include "tst_GraphExport.moc"
