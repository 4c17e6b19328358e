// The document under a loaded string table: what follows the translation, what compares with it.
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "tests/support/DocumentTestSupport.h"

#include <QTranslator>

using namespace DocumentTestSupport;

// All tests here share one translator, installed once, while each builds its own document.
class tst_BRDocumentTranslation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void translatedWindow();
    void showingContributionGraph_data();
    void showingContributionGraph();
    void translatedStrings();

private:
    // A member because installing a translator does not hand over ownership: it has to live as
    // long as the tests that look up strings through it.
    QTranslator m_translator;
};

// Qt Test runs this before the other slots, so the table is in place before a document window is
// made and takes its titles.
void tst_BRDocumentTranslation::initTestCase()
{
    QVERIFY2(m_translator.load(QStringLiteral(DOCUMENT_TEST_QM)), DOCUMENT_TEST_QM);
    QVERIFY(QCoreApplication::installTranslator(&m_translator));
}

void tst_BRDocumentTranslation::translatedWindow()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    auto* tabs = part<QTabWidget>(document, "tabView");
    QCOMPARE(tabs->tabText(1), QStringLiteral("Beitrag"));
    QCOMPARE(document->componentGraphView->yTitle(), QStringLiteral("Beitrag"));
    // The cumulative graph's y title is never looked up, although the table has an entry for it.
    QCOMPARE(document->cummulativeGraphView->yTitle(), QStringLiteral("Score"));
    QCOMPARE(document->cummulativeGraphView->xTitle(), QStringLiteral("Alter (Jahre)"));
    QCOMPARE(document->componentGraphView->referenceTitle(),
             QStringLiteral("Brasfield u. a.  Pediatrics, 1979; 63(1): 24-9"));

    PatientRecord& patient = *document->patientRecord();
    patient.setBirthDate(localDate(2001, 3, 15));
    patient.brRecordsArray().first()->setExamDate(localDate(2008, 6, 20));
    // The age is worked out from the records, so refreshing the display is enough: 15 March 2001
    // to 20 June 2008 is 7 years and 3 months.
    document->updateDisplay();
    QCOMPARE(field(document, "ageField")->text(), QStringLiteral("7 J. 3 M."));
}

void tst_BRDocumentTranslation::showingContributionGraph_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("expected");
    QTest::newRow("contribution tab") << 1 << QString() << true;
    QTest::newRow("score tab") << 0 << QString() << false;
    // The English key is not the label any more.
    QTest::newRow("untranslated label") << 1 << "Contribution" << false;
}

void tst_BRDocumentTranslation::showingContributionGraph()
{
    QFETCH(int, tab);
    QFETCH(QString, label);
    QFETCH(bool, expected);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    auto* tabs = part<QTabWidget>(document, "tabView");
    tabs->setCurrentIndex(tab);
    // An empty label means that the tab keeps the title the window gave it.
    if (!label.isEmpty())
        tabs->setTabText(tab, label);
    QCOMPARE(document->showingContributionGraph(), expected);
}

void tst_BRDocumentTranslation::translatedStrings()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->patientRecord()->brRecordsArray().first()->setNote(QStringLiteral("n"));
    // The note was set on the record directly; this brings it into the view that the notes string
    // is checked against.
    document->synchronizeFromData();
    QCOMPARE(document->totalScoreString(), QStringLiteral("Gesamtpunkte:\t\t25"));
    QCOMPARE(document->notesString(), QStringLiteral("Notizen:\rn"));
    // Keys without an entry show the key itself.
    QCOMPARE(document->largeLesionsString(), QStringLiteral("Large Lesions:\t0"));
}

QTEST_MAIN(tst_BRDocumentTranslation)
#include "tst_BRDocumentTranslation.moc"
