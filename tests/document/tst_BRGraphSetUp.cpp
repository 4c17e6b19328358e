// The graphs' set-up (titles, caption, intervals) with and without a string table, and the views'
// reference to their document.
#include "document/BRDocument.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"

#include <QTest>
#include <QTranslator>
#include <memory>

class tst_BRGraphSetUp : public QObject
{
    Q_OBJECT

private slots:
    void titles_data();
    void titles();
    void owningDocument();
};

void tst_BRGraphSetUp::titles_data()
{
    QTest::addColumn<bool>("translated");
    QTest::addColumn<QString>("xTitle");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("contributionTitle");
    QTest::newRow("English") << false << "Age (Years)"
                             << "Brasfield et al.  Pediatrics, 1979; 63(1): 24-9"
                             << "Contribution";
    QTest::newRow("German") << true << "Alter (Jahre)"
                            << "Brasfield u. a.  Pediatrics, 1979; 63(1): 24-9"
                            << "Beitrag";
}

void tst_BRGraphSetUp::titles()
{
    QFETCH(bool, translated);
    QFETCH(QString, xTitle);
    QFETCH(QString, caption);
    QFETCH(QString, contributionTitle);
    QTranslator translator;
    if (translated) {
        QVERIFY2(translator.load(QStringLiteral(DOCUMENT_TEST_QM)), DOCUMENT_TEST_QM);
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    const BRCummulativeGraphView cumulative;
    const BRContributionGraphView contribution;
    for (const BRGraphView* graph :
         {static_cast<const BRGraphView*>(&cumulative), static_cast<const BRGraphView*>(&contribution)}) {
        QCOMPARE(graph->xTitle(), xTitle);
        QCOMPARE(graph->referenceTitle(), caption);
        QCOMPARE(graph->minorXInterval(), 1.0);
        QCOMPARE(graph->minorYInterval(), 1.0);
        // The x range is the bases' until the document fits it.
        QCOMPARE(graph->minX(), MLPrimitiveGraphView::kDefaultMinX);
        QCOMPARE(graph->maxX(), MLPrimitiveGraphView::kDefaultMaxX);
        QVERIFY(!graph->owningDocument());
    }
    // "Score" is plain text even when the table translates it.
    QCOMPARE(cumulative.yTitle(), QStringLiteral("Score"));
    QCOMPARE(contribution.yTitle(), contributionTitle);
    if (translated)
        QCoreApplication::removeTranslator(&translator);
}

void tst_BRGraphSetUp::owningDocument()
{
    BRCummulativeGraphView graph;
    BRLegendView legend;
    QVERIFY(legend.isFlipped());
    QVERIFY(!legend.owningDocument());
    auto document = std::make_unique<BRDocument>();
    graph.setOwningDocument(document.get());
    legend.setOwningDocument(document.get());
    QCOMPARE(graph.owningDocument(), document.get());
    QCOMPARE(legend.owningDocument(), document.get());
    // Neither view owns the document, and neither keeps a dangling reference once it is gone.
    document.reset();
    QVERIFY(!graph.owningDocument());
    QVERIFY(!legend.owningDocument());
}

QTEST_MAIN(tst_BRGraphSetUp)
#include "tst_BRGraphSetUp.moc"
