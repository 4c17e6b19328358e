/*
 * Builds the labelled lines of text that describe the examination in the window, and runs the
 * export of its graph pages. The lines are read from the widgets, not from the records, so they
 * say what the window shows at that moment. For this reason an export first stores the edits,
 * moves to the last examination and refills the widgets, and only then calls the base class. The
 * automatic export does this for two pages in turn and announces the files once.
 */
#include "document/BRDocument.h"
#include "frameworks/loomwork/LoomworkExport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace {

// The key includes its tabs or line break, so changing the spacing also changes the text that
// translations are looked up by. The value is appended afterwards and is not translated.
QString labelled(const char* key, const QString& text)
{
    return QCoreApplication::translate("BRDocument", key) + text;
}

// A field that does not exist gives an empty string, so the label still appears alone.
QString textOf(const QLineEdit* field)
{
    return field ? field->text() : QString();
}

// The selected item's title; nothing when no item is selected.
QString titleOfSelectedItem(const QComboBox* popUp)
{
    return popUp && popUp->currentIndex() >= 0 ? popUp->currentText() : QString();
}

} // namespace

QString BRDocument::patientIDString() const
{
    return labelled("Identifier:\t\t", textOf(referenceIDField));
}

QString BRDocument::birthDateString() const
{
    return labelled("Birth Date:\t\t", textOf(birthDateField));
}

QString BRDocument::examDateString() const
{
    return labelled("Exam Date:\t\t", textOf(examDateField));
}

QString BRDocument::ageString() const
{
    return labelled("Age:\t\t\t", textOf(ageField));
}

QString BRDocument::notesString() const
{
    return labelled("Notes:\r", noteText ? noteText->toPlainText() : QString());
}

QString BRDocument::airTrappingString() const
{
    return labelled("Air Trapping:\t", titleOfSelectedItem(airTrappingPopUp));
}

QString BRDocument::linearMarkingsString() const
{
    return labelled("Linear Markings:\t", titleOfSelectedItem(linearMarkingsPopUp));
}

QString BRDocument::nodularCysticString() const
{
    return labelled("Nodular Cystic:\t", titleOfSelectedItem(nodularCysticPopUp));
}

QString BRDocument::largeLesionsString() const
{
    return labelled("Large Lesions:\t", titleOfSelectedItem(largeLesionsPopUp));
}

QString BRDocument::generalSeverityString() const
{
    return labelled("General Severity:\t", titleOfSelectedItem(generalSeverityPopUp));
}

QString BRDocument::totalScoreString() const
{
    return labelled("Total Score:\t\t", textOf(totalScoreField));
}

void BRDocument::doExport(bool flag)
{
    // Must come before the move, while the fields still belong to the examination being left. The
    // document stays on the last examination afterwards.
    synchronizeToData();
    setCurrentExam(lastExam());
    synchronizeFromData();
    LoomworkDocument::doExport(flag);
}

void BRDocument::autoExport()
{
    // A failure of the second page names the files of the first.
    LoomworkExport::ExportRecord record;
    tabView->setCurrentIndex(0);
    doExport(false);
    // The last graph's page: the examinations table after it has nothing to draw.
    tabView->setCurrentIndex(lastGraphTab());
    doExport(false);
    LoomworkExport::announceExport(window(), *record.files);
}
