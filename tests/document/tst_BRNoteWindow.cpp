// The note window of a document: named after it, beside it, closing with it and on Escape, and
// carrying the document's shortcuts. Run on a wide offscreen screen, with room beside each window.
#include "tests/support/DocumentTestSupport.h"

#include <QAction>
#include <QScreen>
#include <QTemporaryDir>

using namespace DocumentTestSupport;

class tst_BRNoteWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void noteWindowBelongsToItsDocument();
};

void tst_BRNoteWindow::noteWindowBelongsToItsDocument()
{
    QTemporaryDir dir;
    Fixture fixture;
    BRDocument* first = fixture.newDocument();
    BRDocument* second = fixture.newDocument();
    QVERIFY(first && second);
    QVERIFY(fixture.controller.saveDocumentToFile(second, dir.filePath(QStringLiteral("CF-042.pelion"))));
    QVERIFY(first->window()->screen()->availableGeometry().width() >= 2000);
    first->doInfo();
    second->doInfo();

    // Named after its document, and renamed with it.
    QVERIFY2(first->noteWindow->windowTitle().contains(QStringLiteral("Untitled")),
             qPrintable(first->noteWindow->windowTitle()));
    QVERIFY2(second->noteWindow->windowTitle().contains(QStringLiteral("CF-042.pelion")),
             qPrintable(second->noteWindow->windowTitle()));

    // Beside its own document window, not on the same spot as the other note.
    QVERIFY(first->noteWindow->frameGeometry().topLeft() != second->noteWindow->frameGeometry().topLeft());
    for (BRDocument* document : {first, second}) {
        const QRect note = document->noteWindow->frameGeometry();
        QVERIFY2(!note.intersects(document->window()->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2").arg(note.x()).arg(note.y())));
        QCOMPARE(note.top(), document->window()->frameGeometry().top());
    }

    // The document's commands, with their shortcuts, work from the note window.
    QStringList shortcuts;
    for (const QAction* action : second->noteWindow->actions()) {
        for (const QKeySequence& key : action->shortcuts())
            shortcuts << key.toString();
    }
    for (const char* key : {"Ctrl+S", "Ctrl+W", "Ctrl+PgDown", "Ctrl+Z"})
        QVERIFY2(shortcuts.contains(QString::fromLatin1(key)), key);
    second->noteWindow->activateWindow();
    QTRY_VERIFY(second->noteWindow->isActiveWindow());
    second->noteText->setFocus();
    QTest::keyClicks(second->noteText, "seen");
    QTest::keyClick(second->noteText, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!second->isDocumentEdited());
    QVERIFY(readFile(second->fileName()).contains("seen"));
    // Escape closes it.
    QTest::keyClick(second->noteText, Qt::Key_Escape);
    QVERIFY(!second->noteWindow->isVisible());

    // And it closes with its document.
    QVERIFY(first->noteWindow->isVisible());
    QVERIFY(fixture.controller.closeDocument(first));
    QVERIFY(!first->noteWindow->isVisible());
    QVERIFY(fixture.errors.isEmpty());
}

QTEST_MAIN(tst_BRNoteWindow)
#include "tst_BRNoteWindow.moc"
