#include "document/BRDocument.h"
#include "document/PrintInfo.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"
#include "model/BRScoring.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/GregorianCalendar.h"
#include "platform/widgets/Guarded.h"
#include "ui_MyDocument.h"
#include "ui_NoteWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// The property that marks a date field whose text did not parse.
constexpr char kRejectedDateProperty[] = "rejectedDate";

bool isRejectedDate(const QLineEdit* field)
{
    return field->property(kRejectedDateProperty).toBool();
}

// The line numbers the Mac program's assertion reports give for a missing date formatter in each
// synchronisation; kept so that logs and crash reports read the same on both programs.
constexpr int kSynchronizeFromDataAssertionLine = 523;
constexpr int kSynchronizeToDataAssertionLine = 556;

// Marks a pop-up item that shows a stored score none of the offered items has.
constexpr int kNotOfferedRole = Qt::UserRole + 1;

// Selects the item titled with the value in decimal. A stored value that no item offers (a file may hold
// any number) gets an item of its own, marked as not offered, so that it is shown and read back as it is
// instead of whatever was selected before. Such items last until the pop-up shows another value.
void selectItemWithValue(QComboBox* popUp, std::int64_t value)
{
    for (int i = popUp->count() - 1; i >= 0; --i) {
        if (popUp->itemData(i, kNotOfferedRole).toBool())
            popUp->removeItem(i);
    }
    const QString title = QString::number(value);
    int index = popUp->findText(title, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (index < 0) {
        popUp->addItem(title);
        index = popUp->count() - 1;
        popUp->setItemData(index, true, kNotOfferedRole);
        popUp->setItemData(index, localized("Stored value; not one of the points offered"), Qt::ToolTipRole);
    }
    popUp->setCurrentIndex(index);
}

// The integer value of a text the platform's way: leading white space skipped, an optional sign and
// decimal digits read, 0 when there are none; saturating instead of overflowing.
std::int64_t integerValueOfText(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    for (; i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'); ++i) {
        const unsigned digit = text.at(i).unicode() - u'0';
        magnitude = magnitude > (limit + 1 - digit) / 10 ? limit + 1 : magnitude * 10 + digit;
    }
    if (negative)
        return magnitude > limit ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
    return magnitude > limit ? std::numeric_limits<std::int64_t>::max()
                             : static_cast<std::int64_t>(magnitude);
}

std::int64_t valueOfSelectedItem(const QComboBox* popUp)
{
    if (popUp->currentIndex() < 0)
        return 0;
    return integerValueOfText(popUp->currentText());
}

// Centres the window on its screen; one larger than the screen starts at the screen's top-left corner
// instead of off the screen.
void centerOnScreen(QWidget* widget)
{
    QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = widget->frameGeometry().size();
    const QPoint centred = area.center() - QPoint(size.width() / 2, size.height() / 2);
    widget->move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

} // namespace

struct BRDocument::Snapshot
{
    std::optional<QString> referenceString;
    std::optional<Date> birthDate;
    BRRecordPtr record;
    std::optional<Date> examDate;
    std::int64_t scores[5] = {};

    bool operator==(const Snapshot& other) const = default;
};

void BRDocument::loadWindowContents(QMainWindow* window)
{
    auto* contents = new QWidget(window);
    Ui::MyDocument ui;
    ui.setupUi(contents);
    window->setCentralWidget(contents);
    window->setObjectName(windowNibName());

    referenceIDField = ui.referenceIDField;
    birthDateField = ui.birthDateField;
    examDateField = ui.examDateField;
    ageField = ui.ageField;
    tabView = ui.tabView;
    airTrappingPopUp = ui.airTrappingPopUp;
    largeLesionsPopUp = ui.largeLesionsPopUp;
    nodularCysticPopUp = ui.nodularCysticPopUp;
    linearMarkingsPopUp = ui.linearMarkingsPopUp;
    generalSeverityPopUp = ui.generalSeverityPopUp;
    totalScoreField = ui.totalScoreField;
    cummulativeGraphView = ui.cummulativeGraphView;
    componentGraphView = ui.componentGraphView;
    cummulativeLegendView = ui.cummulativeLegendView;
    componentLegendView = ui.componentLegendView;

    tabView->setTabText(tabView->indexOf(ui.contributionTab), localized("Contribution"));

    // The note window is a window of its own, destroyed with the document's window.
    noteWindow = new QWidget(window, Qt::Window);
    Ui::NoteWindow noteUi;
    noteUi.setupUi(noteWindow);
    noteText = noteUi.noteText;

    cummulativeGraphView->setOwningDocument(this);
    componentGraphView->setOwningDocument(this);
    cummulativeLegendView->setOwningDocument(this);
    componentLegendView->setOwningDocument(this);

    const std::pair<QToolButton*, Command> buttons[] = {
        {ui.addExaminationButton, Command::AddExamination},
        {ui.deleteExaminationButton, Command::DeleteExamination},
        {ui.previousExaminationButton, Command::PreviousExamination},
        {ui.nextExaminationButton, Command::NextExamination},
        {ui.sortByDateButton, Command::SortByDate},
        {ui.showNoteButton, Command::ShowNote},
        {ui.exportButton, Command::Export},
        {ui.exportBothButton, Command::ExportBothGraphs},
    };
    for (const auto& [button, command] : buttons)
        button->setDefaultAction(commandAction(command));

    connectWindow();

    const QSize wanted = window->sizeHint().expandedTo(QSize(960, 680));
    QScreen* screen = QGuiApplication::primaryScreen();
    window->resize(screen ? wanted.boundedTo(screen->availableGeometry().size()) : wanted);
}

void BRDocument::connectWindow()
{
    auto commit = [this] { commitWindowEdits(); };
    for (QLineEdit* field : {referenceIDField, birthDateField, examDateField})
        connect(field, &QLineEdit::editingFinished, this, commit);
    // A rejected date stays marked until the user changes it.
    for (QLineEdit* field : {birthDateField, examDateField})
        connect(field, &QLineEdit::textEdited, this, [this, field] { clearRejectedDate(field); });
    for (QComboBox* popUp :
         {airTrappingPopUp, linearMarkingsPopUp, nodularCysticPopUp, largeLesionsPopUp, generalSeverityPopUp})
        connect(popUp, &QComboBox::activated, this, commit);
    connect(noteText, &QPlainTextEdit::textChanged, this, [this] {
        guarded(window(), localized("The note could not be updated."), [this] { textDidChange(); });
    });
}

void BRDocument::disconnectWindow()
{
    QMainWindow* w = window();
    if (!w)
        return;
    for (QObject* child : w->findChildren<QObject*>())
        child->disconnect(this);
    for (BRGraphView* view :
         {static_cast<BRGraphView*>(cummulativeGraphView), static_cast<BRGraphView*>(componentGraphView)}) {
        if (view)
            view->setOwningDocument(nullptr);
    }
    for (BRLegendView* view : {cummulativeLegendView, componentLegendView}) {
        if (view)
            view->setOwningDocument(nullptr);
    }
}

void BRDocument::windowControllerDidLoadNib(QMainWindow* window)
{
    LoomworkDocument::windowControllerDidLoadNib(window);
    PrintInfo::sharedPrintInfo().setOrientation(QPageLayout::Landscape);
    if (window)
        centerOnScreen(window);
    if (noteWindow)
        centerOnScreen(noteWindow);
    if (m_patientRecord) {
        ensureShowablePatient();
        setXAxisForData();
    } else {
        m_patientRecord = std::make_shared<PatientRecord>();
        setCurrentExam(0);
        setLookUpRequired(true);
    }
    synchronizeFromData();
}

// A fresh formatter for one synchronisation; without one, the assertion handler hears of it (its default
// throws, which ends the operation before anything was copied).
std::unique_ptr<DateFormatter> BRDocument::dateFormatterFor(const char* method, int line) const
{
    std::unique_ptr<DateFormatter> formatter = createDateFormatter();
    if (!formatter)
        AssertionHandler::currentHandler()->handleFailureInMethod(QString::fromLatin1(method), this,
                                                                  QStringLiteral("BRDocument"), line,
                                                                  QStringLiteral("Value==Nil"));
    return formatter;
}

void BRDocument::synchronizeFromData()
{
    const std::unique_ptr<DateFormatter> formatter =
        dateFormatterFor("synchronizeFromData", kSynchronizeFromDataAssertionLine);
    if (!formatter)
        return;
    PatientRecord& patient = *m_patientRecord;
    const BRRecordPtr record = currentRecord();
    const bool samePatient = m_shownPatient.lock() == m_patientRecord;
    const bool sameRecord = samePatient && m_shownRecord.lock() == record;

    referenceIDField->setText(patient.referenceString().value_or(QString()));
    m_shownReferenceText = referenceIDField->text();
    m_shownReference = patient.referenceString();

    // A date the user typed that did not parse stays in its field, marked, while the record is still
    // without that date: rewriting it with an empty text would throw the typing away.
    const std::optional<Date>& birthDate = patient.birthDate();
    if (!(isRejectedDate(birthDateField) && samePatient && !birthDate)) {
        birthDateField->setText(birthDate ? formatter->stringFromDate(*birthDate) : QString());
        clearRejectedDate(birthDateField);
        m_shownBirthDateText = birthDateField->text();
        m_shownBirthDate = birthDate;
    }

    const std::optional<Date>& examDate = record->examDate();
    if (!(isRejectedDate(examDateField) && sameRecord && !examDate)) {
        examDateField->setText(examDate ? formatter->stringFromDate(*examDate) : QString());
        clearRejectedDate(examDateField);
        m_shownExamDateText = examDateField->text();
        m_shownExamDate = examDate;
    }

    selectItemWithValue(airTrappingPopUp, record->airTrapping());
    selectItemWithValue(linearMarkingsPopUp, record->linearMarkings());
    selectItemWithValue(nodularCysticPopUp, record->nodularCystic());
    selectItemWithValue(largeLesionsPopUp, record->largeLesions());
    selectItemWithValue(generalSeverityPopUp, record->generalSeverity());

    {
        // Showing the note is not typing: no change notice.
        const QSignalBlocker blocker(noteText);
        noteText->setPlainText(record->note().value_or(QString()));
    }
    m_shownNoteText = noteText->toPlainText();
    m_shownNote = record->note();

    m_shownPatient = m_patientRecord;
    m_shownRecord = record;
    updateDisplay();
}

void BRDocument::synchronizeToData()
{
    const std::unique_ptr<DateFormatter> formatter =
        dateFormatterFor("synchronizeToData", kSynchronizeToDataAssertionLine);
    if (!formatter)
        return;
    PatientRecord& patient = *m_patientRecord;
    const BRRecordPtr record = currentRecord();
    const bool samePatient = m_shownPatient.lock() == m_patientRecord;
    const bool sameRecord = samePatient && m_shownRecord.lock() == record;

    const QString reference = referenceIDField->text();
    if (!(samePatient && reference == m_shownReferenceText && patient.referenceString() == m_shownReference))
        patient.setReferenceString(reference);

    const QString birthText = birthDateField->text();
    if (!(samePatient && birthText == m_shownBirthDateText && patient.birthDate() == m_shownBirthDate)) {
        if (birthText.isEmpty()) {
            patient.setBirthDate(std::nullopt);
            clearRejectedDate(birthDateField);
        } else {
            const std::optional<Date> parsed = formatter->dateFromString(birthText);
            patient.setBirthDate(parsed);
            if (parsed)
                clearRejectedDate(birthDateField);
            else
                markRejectedDate(birthDateField, formatter->lastError());
        }
    }

    const QString examText = examDateField->text();
    if (!(sameRecord && examText == m_shownExamDateText && record->examDate() == m_shownExamDate)) {
        const std::optional<Date> parsed = formatter->dateFromString(examText);
        record->setExamDate(parsed);
        // An emptied field is a date taken away on purpose, not a typing to point out.
        if (parsed || examText.trimmed().isEmpty())
            clearRejectedDate(examDateField);
        else
            markRejectedDate(examDateField, formatter->lastError());
    }

    record->setAirTrapping(valueOfSelectedItem(airTrappingPopUp));
    record->setLinearMarkings(valueOfSelectedItem(linearMarkingsPopUp));
    record->setNodularCystic(valueOfSelectedItem(nodularCysticPopUp));
    record->setLargeLesions(valueOfSelectedItem(largeLesionsPopUp));
    record->setGeneralSeverity(valueOfSelectedItem(generalSeverityPopUp));

    const QString note = noteText->toPlainText();
    if (!(sameRecord && note == m_shownNoteText && record->note() == m_shownNote))
        record->setNote(note);
}

void BRDocument::updateDisplay()
{
    LoomworkDocument::updateDisplay();
    if (!ageField || !m_patientRecord)
        return;
    const BRRecordPtr record = currentRecord();
    const GregorianCalendar::YearsMonths span =
        BRScoring::ageYearsAndMonths(m_patientRecord->birthDate(), record->examDate());
    ageField->setText(BRScoring::ageText(localized("%ldy %ldm"), span.years, span.months));
    totalScoreField->setText(QString::number(scoreForIndex(currentExam())));
    cummulativeGraphView->update();
    componentGraphView->update();
    cummulativeLegendView->update();
    componentLegendView->update();
}

void BRDocument::setXAxisForData()
{
    const double lower = BRScoring::xAxisLowerBound(ageForIndex(0));
    cummulativeGraphView->setMinX(lower);
    componentGraphView->setMinX(lower);
    if (const std::optional<double> upper = BRScoring::xAxisUpperBound(ageForIndex(lastExam()))) {
        cummulativeGraphView->setMaxX(*upper);
        componentGraphView->setMaxX(*upper);
    }
}

bool BRDocument::showingContributionGraph() const
{
    if (!tabView || tabView->currentIndex() < 0)
        return false;
    return tabView->tabText(tabView->currentIndex()) == localized("Contribution");
}

void BRDocument::textDidChange()
{
    updateDisplay();
    updateChangeCount(ChangeDone);
}

void BRDocument::doInfo()
{
    if (!noteWindow)
        return;
    noteWindow->show();
    noteWindow->raise();
    noteWindow->activateWindow();
}

BRDocument::Snapshot BRDocument::snapshot() const
{
    Snapshot s;
    s.referenceString = m_patientRecord->referenceString();
    s.birthDate = m_patientRecord->birthDate();
    s.record = currentRecord();
    s.examDate = s.record->examDate();
    s.scores[0] = s.record->airTrapping();
    s.scores[1] = s.record->linearMarkings();
    s.scores[2] = s.record->nodularCystic();
    s.scores[3] = s.record->largeLesions();
    s.scores[4] = s.record->generalSeverity();
    return s;
}

void BRDocument::commitWindowEdits()
{
    guarded(window(), localized("The edit could not be stored."), [this] {
        if (!m_patientRecord)
            return;
        const Snapshot before = snapshot();
        synchronizeToData();
        updateDisplay();
        const Snapshot after = snapshot();
        if (!(after == before))
            updateChangeCount(ChangeDone);
        if (after.examDate != before.examDate)
            updateArrayOrder();
    });
}

void BRDocument::markRejectedDate(QLineEdit* field, const QString& reason)
{
    const QString why = reason.isEmpty() ? localized("This is not a date.") : reason;
    field->setProperty(kRejectedDateProperty, true);
    field->setToolTip(why);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, QColor(255, 222, 222));
    field->setPalette(palette);
    if (QMainWindow* w = window())
        w->statusBar()->showMessage(why);
}

void BRDocument::clearRejectedDate(QLineEdit* field)
{
    if (!isRejectedDate(field))
        return;
    field->setProperty(kRejectedDateProperty, false);
    field->setToolTip(QString());
    field->setPalette(QPalette());
    if (QMainWindow* w = window())
        w->statusBar()->clearMessage();
}
