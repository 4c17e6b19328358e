// The document file through the document machinery: saving, opening, reverting, nil roots, damage.
#include "model/PatientRecordArchive.h"
#include "platform/core/ArchiveError.h"
#include "tests/support/DocumentTestSupport.h"
#include "tests/support/FullFileSystem.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QItemSelectionModel>
#include <QMainWindow>
#include <QTableView>
#include <QTemporaryDir>

using namespace DocumentTestSupport;

namespace {

// A stream whose root object is nil.
QByteArray nilRootStream()
{
    // A hex escape takes in as many hex digits as follow it. Here the letter s and the @ sign end
    // the escapes before them, so text placed right after an escape must not begin with 0-9 or
    // a-f.
    static const char bytes[] = "\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x85";
    // sizeof also counts the NUL that closes the literal, so one is taken off; the length is
    // passed because the data is bytes, not text that ends at a NUL.
    return QByteArray(bytes, sizeof bytes - 1);
}

// Puts a copy of a stored vector into the test's own folder, so that a save writes there and the
// vector stays as it is. An empty string means the copy failed, which is also what comes of a
// vector that cannot be found.
QString copyOfVector(const QTemporaryDir& dir, const QString& name)
{
    const QString source = QFINDTESTDATA("../data/" + name);
    // replace() changes the string it is called on, so it works on a copy of the name:
    // patient-v2.typedstream gives patient-v2.pelion.
    const QString copy = dir.filePath(QString(name).replace(".typedstream", ".pelion"));
    // QFile::copy does not write over an existing file, so an earlier copy of the same name has to
    // go first.
    QFile::remove(copy);
    return QFile::copy(source, copy) ? copy : QString();
}

} // namespace

// Qt Test runs the private slots in the order declared here, and a slot named like another plus
// _data supplies its rows instead of being a test. The class has no fields: each test builds its
// own Fixture, so none depends on what an earlier one left open.
class tst_BRDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void openAndSaveWritesTheSameBytes();
    void savedFilesReadBackTheSame_data();
    void savedFilesReadBackTheSame();
    void saveAndReopen();
    void storedScoresSurviveASave();
    void nilRootGivesAFreshPatient();
    void damagedDataLeavesTheDocumentAsItWas();
    void damagedFileOpensNoWindow();
    void saveAsOffersTheIdentifierAsFileName_data();
    void saveAsOffersTheIdentifierAsFileName();
    void revertShowsTheFileAgain();
    void saveOntoAFullDiskKeepsTheFileAndTheEdits();
};

void tst_BRDocumentFile::openAndSaveWritesTheSameBytes()
{
    QTemporaryDir dir;
    const QString path = copyOfVector(dir, "patient-v2.typedstream");
    QVERIFY(!path.isEmpty());
    // Taken before the document is opened, so it cannot already contain anything that opening or
    // saving wrote.
    const QByteArray original = readFile(path);
    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY(document);
    // Walk through the examinations, then save: nothing the user did not touch moves.
    QVERIFY(document->performCommand(LoomworkDocument::Command::PreviousExamination));
    // The vector holds two examinations and opens at the second, as revertShowsTheFileAgain
    // expects too. Going back and then forward therefore shows both and ends where it began.
    QVERIFY(document->performCommand(LoomworkDocument::Command::NextExamination));
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(fixture.controller.saveDocument(document));
    // Comparing the whole file is stricter than comparing values: it also fails when a value reads
    // back the same but is encoded in another way or place.
    QCOMPARE(readFile(path), original);
}

void tst_BRDocumentFile::savedFilesReadBackTheSame_data()
{
    // One column is enough, because the expected content is not listed: the test reads it from the
    // vector itself. A new vector needs just a row here, provided its root is a patient and not
    // nil.
    QTest::addColumn<QString>("vector");
    QTest::newRow("v2") << "patient-v2.typedstream";
    QTest::newRow("v1") << "patient-v1.typedstream";
    QTest::newRow("big-endian") << "patient-v2-be.typedstream";
    QTest::newRow("shared") << "patient-v2-shared.typedstream";
    QTest::newRow("empty") << "patient-v0-empty.typedstream";
}

void tst_BRDocumentFile::savedFilesReadBackTheSame()
{
    QFETCH(QString, vector);
    QTemporaryDir dir;
    const QString path = copyOfVector(dir, vector);
    QVERIFY(!path.isEmpty());
    Fixture fixture;
    BRDocument* first = fixture.open(path);
    QVERIFY(first);
    const QString once = dir.filePath("once.pelion");
    // Saving to a second name leaves the copied vector untouched, so it can still be read below as
    // the reference.
    QVERIFY(fixture.controller.saveDocumentToFile(first, once));
    QVERIFY(fixture.controller.closeDocument(first));
    // The reference is decoded by the archive alone, without a document, so nothing the window
    // does to a patient can slip into it. A nil root would give null here, and the comparisons
    // below dereference the result.
    const auto stored = PatientRecordArchive::unarchiveObjectWithData(readFile(path));

    BRDocument* second = fixture.open(once);
    QVERIFY(second);
    QVERIFY(second != first);
    const QString twice = dir.filePath("twice.pelion");
    QVERIFY(fixture.controller.saveDocumentToFile(second, twice));
    // The second save is held against the first, not against the vector. The rows for older and
    // big-endian files thus need not keep their original bytes, but what a save writes must be
    // stable once it is opened and saved again.
    QCOMPARE(readFile(twice), readFile(once));

    // The content is the stored one (an empty list got its one examination).
    const PatientRecord& patient = *second->patientRecord();
    // value_or makes a missing reference string and an empty one count as equal, so a vector
    // without one passes even if the document stores an empty text.
    QCOMPARE(patient.referenceString().value_or(QString()), stored->referenceString().value_or(QString()));
    QCOMPARE(patient.birthDate(), stored->birthDate());
    // For the vector with no examinations this gives max(1, 0) = 1, for one with two it gives 2.
    // The type is spelled out because std::max needs both arguments to be of one type.
    const qsizetype expected = std::max<qsizetype>(1, stored->brRecordsArray().size());
    QCOMPARE(patient.brRecordsArray().size(), expected);
    // The bound is the stored size, not the patient's: with an empty stored list the loop does not
    // run, and the added examination has nothing to be compared with.
    for (qsizetype i = 0; i < stored->brRecordsArray().size(); ++i) {
        const BRRecord& a = *stored->brRecordsArray().at(i);
        const BRRecord& b = *patient.brRecordsArray().at(i);
        QCOMPARE(b.note(), a.note());
        QCOMPARE(b.examDate(), a.examDate());
        QCOMPARE(b.generalSeverity(), a.generalSeverity());
        QCOMPARE(b.airTrapping(), a.airTrapping());
    }
}

void tst_BRDocumentFile::saveAndReopen()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("child.pelion");
    // The time of day is part of the test: an examination date has to keep it through the window
    // and the file. The fraction .125 is an eighth, which a binary floating-point number holds
    // exactly, so the comparison after reopening can be for equality.
    const Date examTime = localDate(2004, 2, 29, 10, 5, 30.125);
    {
        Fixture fixture;
        BRDocument* document = fixture.newDocument();
        typeIntoField(field(document, "referenceIDField"), "CF-7");
        typeIntoField(field(document, "birthDateField"), "3/15/01");
        document->patientRecord()->brRecordsArray().first()->setExamDate(examTime);
        // The date was set on the record behind the window's back. This brings it into the fields,
        // so that copying the window back later does not store the date shown before.
        document->synchronizeFromData();
        choose(document->nodularCysticPopUp, "2");
        // The new examination becomes the current one. The pop-up value 2 chosen above belongs to
        // the first, and what is entered from here on goes to the second.
        QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
        typeIntoField(field(document, "examDateField"), "6/20/08");
        choose(document->generalSeverityPopUp, "5");
        // Set without any step that commits it, so it reaches the record through the copying that
        // the save does.
        document->noteText->setPlainText("two\nlines");
        // Saving copies the window into the records first.
        QVERIFY(fixture.controller.saveDocumentToFile(document, path));
        QVERIFY(!document->isDocumentEdited());
    }
    // The first Fixture ended with the block above, so what is checked from here on can have come
    // from nowhere but the file.
    Fixture fixture;
    BRDocument* reopened = fixture.open(path);
    QVERIFY(reopened);
    const PatientRecord& patient = *reopened->patientRecord();
    QCOMPARE(patient.referenceString(), std::optional<QString>("CF-7"));
    QCOMPARE(patient.birthDate(), std::optional(localDate(2001, 3, 15)));
    QCOMPARE(patient.brRecordsArray().size(), 2);
    QCOMPARE(patient.brRecordsArray().at(0)->examDate(), std::optional(examTime));
    QCOMPARE(patient.brRecordsArray().at(0)->nodularCystic(), 2);
    QCOMPARE(patient.brRecordsArray().at(1)->examDate(), std::optional(localDate(2008, 6, 20)));
    QCOMPARE(patient.brRecordsArray().at(1)->generalSeverity(), 5);
    QCOMPARE(patient.brRecordsArray().at(1)->note(), std::optional<QString>("two\nlines"));
    QCOMPARE(reopened->noteText->toPlainText(), QStringLiteral("two\nlines"));
    // From 15 March 2001 to 20 June 2008 is 7 years and 3 full months; the 5 days left over are
    // dropped.
    QCOMPARE(field(reopened, "ageField")->text(), QStringLiteral("7y 3m"));
    // 25 minus the general severity of 5. The 2 chosen for nodularCystic is in the first
    // examination and does not count in this one.
    QCOMPARE(reopened->totalScoreField->text(), QStringLiteral("20"));
    // The table, built while the file was still being decoded, lists both, the last one current.
    QCOMPARE(reopened->examinationsTable->model()->rowCount(), 2);
    QCOMPARE(reopened->examinationsTable->selectionModel()->currentIndex().row(), 1);
}

void tst_BRDocumentFile::storedScoresSurviveASave()
{
    // Scores no pop-up offers, as another program or a hand-made file may hold them.
    PatientRecord patient;
    // A newly built patient already has one examination, so first() is valid without adding one.
    BRRecord& record = *patient.brRecordsArray().first();
    record.setAirTrapping(7);
    record.setLinearMarkings(-2);
    record.setLargeLesions(4);
    record.setGeneralSeverity(2'000'000'000);
    QTemporaryDir dir;
    const QString path = dir.filePath("scores.pelion");
    QVERIFY(writeFile(path, PatientRecordArchive::archivedDataWithRootObject(patient)));
    const QByteArray original = readFile(path);

    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY(document);
    // A stored value that is not among the pop-up's choices has to be shown as its own number. If
    // the pop-up fell back to a listed choice, the next save would copy that choice over the 7.
    QCOMPARE(document->airTrappingPopUp->currentText(), QStringLiteral("7"));
    QCOMPARE(document->generalSeverityPopUp->currentText(), QStringLiteral("2000000000"));
    // An edit elsewhere, then a save: the other scores are written as they were.
    choose(document->nodularCysticPopUp, "1");
    QVERIFY(fixture.controller.saveDocument(document));
    const auto saved = PatientRecordArchive::unarchiveObjectWithData(readFile(path));
    const BRRecord& back = *saved->brRecordsArray().first();
    QCOMPARE(back.airTrapping(), 7);
    QCOMPARE(back.linearMarkings(), -2);
    QCOMPARE(back.nodularCystic(), 1);
    QCOMPARE(back.largeLesions(), 4);
    QCOMPARE(back.generalSeverity(), 2'000'000'000);
    QVERIFY(readFile(path) != original);
}

void tst_BRDocumentFile::nilRootGivesAFreshPatient()
{
    // Shows first that the archive answers a nil root with null and does not throw. The fresh
    // patient found below is therefore the work of the document, not of the reader.
    QVERIFY(!PatientRecordArchive::unarchiveObjectWithData(nilRootStream()));
    QTemporaryDir dir;
    const QString path = dir.filePath("nil.pelion");
    QVERIFY(writeFile(path, nilRootStream()));
    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY2(document, qPrintable(fixture.errors.join('\n')));
    QVERIFY(document->patientRecord());
    QCOMPARE(document->patientRecord()->brRecordsArray().size(), 1);
    QCOMPARE(document->currentExam(), 0);
    QVERIFY(document->lookUpRequired());
    // The full score: with the five categories of a fresh examination at 0, nothing is taken from
    // 25.
    QCOMPARE(document->totalScoreField->text(), QStringLiteral("25"));
    // Replacing the nil root by a fresh patient does not count as an edit, although the document
    // now differs from its file.
    QVERIFY(!document->isDocumentEdited());
}

void tst_BRDocumentFile::damagedDataLeavesTheDocumentAsItWas()
{
    const QByteArray good = readFile(QFINDTESTDATA("../data/patient-v2.typedstream"));
    QVERIFY(!good.isEmpty());
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    // Holding a share keeps the old patient alive, so its address cannot be used again. The
    // pointer comparison below then proves that the document has the same object, not merely an
    // equal one.
    const std::shared_ptr<PatientRecord> before = document->patientRecord();
    // Nine bytes are missing at the end, so decoding gets through most of the stream before it
    // fails. A patient filled in step by step inside the document would be left half changed.
    QVERIFY_THROWS_EXCEPTION(ArchiveError, document->loadDataRepresentation(good.left(good.size() - 9), {}));
    QCOMPARE(document->patientRecord(), before);
    // The same document must still accept whole data after the failure.
    QVERIFY(document->loadDataRepresentation(good, {}));
    QCOMPARE(document->patientRecord()->referenceString(), std::optional<QString>("AB123"));
}

void tst_BRDocumentFile::damagedFileOpensNoWindow()
{
    const QByteArray good = readFile(QFINDTESTDATA("../data/patient-v2.typedstream"));
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.pelion");
    // Unlike the cut of nine bytes above, this keeps just the first 40, and it goes through the
    // controller, where the failure has to come out as a null document and a message instead of an
    // exception.
    QVERIFY(writeFile(path, good.left(40)));
    Fixture fixture;
    QVERIFY(!fixture.open(path));
    QVERIFY(fixture.controller.documents().isEmpty());
    // Nor one built beside the decoding and left behind.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<const QMainWindow*>(widget), qPrintable(widget->objectName()));
    QCOMPARE(fixture.errors.size(), 1);
    // Plain words first; the reader's reason only as the details, here after the message.
    const QString error = fixture.errors.first();
    // The message is checked in two pieces, which leaves out the word between them. The file name
    // has to appear without its folder, directly inside the curly quotes.
    QVERIFY2(error.contains(QStringLiteral("\u201ccut.pelion\u201d is not a ")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("document, or it is damaged. (")), qPrintable(error));
}

void tst_BRDocumentFile::saveAsOffersTheIdentifierAsFileName_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "CF-7"
                           << "CF-7";
    // The blanks around the text and the leading ../ are dropped, the slash and the colon inside
    // each become a hyphen, and the blank inside stays.
    QTest::newRow("separators and blanks") << "  ../ward 3/CF:7  "
                                           << "ward 3-CF-7";
    QTest::newRow("empty") << ""
                           << "Untitled";
    // Dots alone leave nothing to use as a name, so the result is the same as for an empty
    // identifier.
    QTest::newRow("nothing left") << "..."
                                  << "Untitled";
}

void tst_BRDocumentFile::saveAsOffersTheIdentifierAsFileName()
{
    QFETCH(QString, identifier);
    QFETCH(QString, name);
    Fixture fixture;
    BRDocument* document = fixture.newDocument();
    QVERIFY(document);
    typeIntoField(field(document, "referenceIDField"), identifier);
    const QString offered = document->suggestedFileBaseName();
    // Checked apart from the exact name because a slash would turn the rest into a path to another
    // folder; on failure the offered name is printed.
    QVERIFY2(!offered.contains(QLatin1Char('/')), qPrintable(offered));
    QCOMPARE(offered, name);
}

void tst_BRDocumentFile::revertShowsTheFileAgain()
{
    QTemporaryDir dir;
    const QString path = copyOfVector(dir, "patient-v2.typedstream");
    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY(document);
    typeIntoField(field(document, "referenceIDField"), "changed");
    // The patient now has three examinations, so the size of 2 expected after the revert shows
    // that the list was replaced and not just the typed field.
    QVERIFY(document->performCommand(LoomworkDocument::Command::AddExamination));
    QVERIFY(document->isDocumentEdited());

    QVERIFY(fixture.controller.revertDocumentToSaved(document));
    QCOMPARE(field(document, "referenceIDField")->text(), QStringLiteral("AB123"));
    QCOMPARE(document->patientRecord()->brRecordsArray().size(), 2);
    // Reverting ends like opening does, on the last examination: index 1 of two.
    QCOMPARE(document->currentExam(), 1);
    QVERIFY(!document->isDocumentEdited());

    // A file that now holds no patient gives a fresh one to show.
    QVERIFY(writeFile(path, nilRootStream()));
    QVERIFY(fixture.controller.revertDocumentToSaved(document));
    QCOMPARE(document->patientRecord()->brRecordsArray().size(), 1);
    QCOMPARE(field(document, "referenceIDField")->text(), QString());
    QVERIFY(fixture.errors.isEmpty());
}

void tst_BRDocumentFile::saveOntoAFullDiskKeepsTheFileAndTheEdits()
{
    FullFileSystem disk(512 * 1024);
    PELION_REQUIRE_FILE_SYSTEM(disk);
    const QString path = disk.filePath(QStringLiteral("child.pelion"));
    QVERIFY(QFile::copy(QFINDTESTDATA("../data/patient-v2.typedstream"), path));
    const QByteArray original = readFile(path);
    Fixture fixture;
    BRDocument* document = fixture.open(path);
    QVERIFY(document);
    typeIntoField(field(document, "referenceIDField"), "CF-8");
    QVERIFY(document->window()->isWindowModified());
    // Filled after opening and editing, so that the save is the step that finds no room.
    QVERIFY(disk.fill());

    // File > Save, as Ctrl+S triggers it.
    QAction* save = nullptr;
    // The action is looked up by its shortcut, so the test does not depend on the menu's texts.
    // findChildren also searches below the direct children.
    for (QAction* action : document->window()->findChildren<QAction*>()) {
        if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_S)))
            save = action;
    }
    QVERIFY(save);
    save->trigger();

    // The old content must still be complete after the failed save, which rules out emptying or
    // overwriting the file before the new data has been written.
    QCOMPARE(readFile(path), original);
    QVERIFY(document->isDocumentEdited());
    QVERIFY(document->window()->isWindowModified());
    QCOMPARE(fixture.errors.size(), 1);
    QVERIFY2(fixture.errors.first().endsWith(QStringLiteral(": No space left on device")),
             qPrintable(fixture.errors.first()));
    // Hidden files are listed too, so a partly written temporary file left behind would show up.
    // QDir sorts by name unless told otherwise, which gives this order.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("child.pelion"), QStringLiteral("filler")}));

    // With room again the same command saves.
    QVERIFY(disk.empty());
    save->trigger();
    QVERIFY(!document->isDocumentEdited());
    QVERIFY(readFile(path) != original);
}

// The tests need widgets, so the main() made here has to create a QApplication. The .moc include
// below is required because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(tst_BRDocumentFile)
#include "tst_BRDocumentFile.moc"
