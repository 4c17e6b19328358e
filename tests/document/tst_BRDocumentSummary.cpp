// The summary strings the legends draw, and the two exports.
#include "graphs/BRContributionGraphView.h"
#include "tests/support/DocumentTestSupport.h"

#include <QSignalSpy>

using namespace DocumentTestSupport;

// Each test builds its own Fixture and document. Records are changed either directly, which the
// window shows only after synchronizeFromData, or through the controls.
class tst_BRDocumentSummary : public QObject
{
    Q_OBJECT

private slots:
    void newDocumentStrings();
    void stringsShowTheControlsNow();
    void notesKeepTheirLineBreaks_data();
    void notesKeepTheirLineBreaks();
    void doExportStoresEditsAndStaysOnTheLast();
    void doExportWithOneExamination();
    void autoExportEndsOnTheLastTab_data();
    void autoExportEndsOnTheLastTab();
};

void tst_BRDocumentSummary::newDocumentStrings()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    const QString examDate = field(document, "examDateField")->text();
    // Guards the comparison of the exam date string below, which would also pass if both the field
    // and the string lacked the date.
    QVERIFY(!examDate.isEmpty());
    // The tabs after each label belong to the string, so a change in their number fails here.
    QCOMPARE(document->patientIDString(), QStringLiteral("Identifier:\t\t"));
    QCOMPARE(document->birthDateString(), QStringLiteral("Birth Date:\t\t"));
    QCOMPARE(document->examDateString(), QStringLiteral("Exam Date:\t\t") + examDate);
    QCOMPARE(document->ageString(), QStringLiteral("Age:\t\t\t0y 0m"));
    QCOMPARE(document->airTrappingString(), QStringLiteral("Air Trapping:\t0"));
    QCOMPARE(document->linearMarkingsString(), QStringLiteral("Linear Markings:\t0"));
    QCOMPARE(document->nodularCysticString(), QStringLiteral("Nodular Cystic:\t0"));
    QCOMPARE(document->largeLesionsString(), QStringLiteral("Large Lesions:\t0"));
    QCOMPARE(document->generalSeverityString(), QStringLiteral("General Severity:\t0"));
    // All five scores are 0 and the total is 25 less their sum, so it stands at 25.
    QCOMPARE(document->totalScoreString(), QStringLiteral("Total Score:\t\t25"));
    QCOMPARE(document->notesString(), QStringLiteral("Notes:\r"));
}

void tst_BRDocumentSummary::stringsShowTheControlsNow()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    // Typed but not synchronised: already part of the string; the record knows nothing of it yet.
    field(document, "referenceIDField")->setFocus();
    QTest::keyClicks(field(document, "referenceIDField"), "AB-9");
    QCOMPARE(document->patientIDString(), QStringLiteral("Identifier:\t\tAB-9"));
    // The expected optional holds an empty string: a new record has a reference that is present
    // but empty, which differs from an absent one.
    QCOMPARE(document->patientRecord()->referenceString(), std::optional<QString>(QString()));

    // Unlike the typing above, this choice takes effect at once: 25 - 4 gives the 21 checked
    // below.
    choose(document->linearMarkingsPopUp, "4");
    QCOMPARE(document->linearMarkingsString(), QStringLiteral("Linear Markings:\t4"));
    QCOMPARE(document->totalScoreString(), QStringLiteral("Total Score:\t\t21"));

    // A stored score no pop-up item offers is shown as it is.
    document->patientRecord()->brRecordsArray().first()->setAirTrapping(7);
    // The score was set on the record behind the window's back, so it has to be copied into the
    // pop-up before the string can show it.
    document->synchronizeFromData();
    QCOMPARE(document->airTrappingString(), QStringLiteral("Air Trapping:\t7"));
}

void tst_BRDocumentSummary::notesKeepTheirLineBreaks_data()
{
    QTest::addColumn<QString>("note");
    QTest::newRow("empty") << "";
    QTest::newRow("one line") << "stable";
    // The blank line in this note checks that two line breaks in a row are not folded into one.
    QTest::newRow("several lines") << "first line\nsecond line\n\nfourth";
    QTest::newRow("tabs") << "a\tb";
}

void tst_BRDocumentSummary::notesKeepTheirLineBreaks()
{
    QFETCH(QString, note);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->patientRecord()->brRecordsArray().first()->setNote(note);
    document->synchronizeFromData();
    // Only the label ends in a carriage return; the line feeds inside the note come through
    // unchanged.
    QCOMPARE(document->notesString(), QStringLiteral("Notes:\r") + note);
}

void tst_BRDocumentSummary::doExportStoresEditsAndStaysOnTheLast()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
    QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
    // A reference to the patient's own list, so the checks after the export read the records as
    // the export left them.
    QList<BRRecordPtr>& records = document->patientRecord()->brRecordsArray();
    records.last()->setNote(QStringLiteral("latest"));
    document->setCurrentExam(0);
    document->synchronizeFromData();
    document->noteText->setPlainText("older, edited");

    // Nothing synchronises the edited note before this call, and the first examination is current.
    // The export must leave that text in the first record although it ends on index 2, the last of
    // three.
    document->doExport(false);
    QCOMPARE(records.first()->note(), std::optional<QString>("older, edited"));
    QCOMPARE(document->currentExam(), 2);
    QCOMPARE(document->noteText->toPlainText(), QStringLiteral("latest"));
    QCOMPARE(document->notesString(), QStringLiteral("Notes:\rlatest"));
}

void tst_BRDocumentSummary::doExportWithOneExamination()
{
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    document->noteText->setPlainText("only");
    document->doExport(false);
    QCOMPARE(document->currentExam(), 0);
    QCOMPARE(document->patientRecord()->brRecordsArray().first()->note(), std::optional<QString>("only"));
}

void tst_BRDocumentSummary::autoExportEndsOnTheLastTab_data()
{
    // The index of the tab that is current when the export starts.
    QTest::addColumn<int>("selected");
    QTest::newRow("first selected") << 0;
    QTest::newRow("last graph selected") << 1;
    QTest::newRow("examinations table selected") << 2;
}

void tst_BRDocumentSummary::autoExportEndsOnTheLastTab()
{
    QFETCH(int, selected);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
    document->setCurrentExam(0);
    document->synchronizeFromData();
    auto* tabs = part<QTabWidget>(document, "tabView");
    tabs->setCurrentIndex(selected);
    // Created after the tab is selected, so it records only the changes that autoExport makes.
    QSignalSpy shown(tabs, &QTabWidget::currentChanged);

    document->autoExport();
    // The first tab was shown for the first export whatever was selected, the last graph's stays (the
    // examinations table after it has no graph to export).
    QCOMPARE(tabs->currentIndex(), tabs->indexOf(document->componentGraphView->parentWidget()));
    QVERIFY(document->showingContributionGraph());
    QList<int> order;
    for (const QList<QVariant>& args : shown)
        order << args.at(0).toInt();
    // currentChanged is emitted only when the index really changes. Starting on tab 0, showing tab
    // 0 is silent and only 1 is recorded; starting on 1 or 2 gives 0 and then 1.
    QCOMPARE(order, selected == 0 ? QList<int>({1}) : QList<int>({0, 1}));
    QCOMPARE(document->currentExam(), 1);
}

QTEST_MAIN(tst_BRDocumentSummary)
#include "tst_BRDocumentSummary.moc"
