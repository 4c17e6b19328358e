#include "document/BRDocument.h"
#include "document/BRExaminationTableModel.h"
#include "document/BRScoringGuide.h"
#include "document/PrintInfo.h"
#include "graphs/BRContributionGraphView.h"
#include "graphs/BRCummulativeGraphView.h"
#include "graphs/BRLegendView.h"
#include "model/BRScoring.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/GregorianCalendar.h"
#include "platform/widgets/DocumentController.h"
#include "platform/widgets/FlowLayout.h"
#include "platform/widgets/Guarded.h"
#include "ui_MyDocument.h"
#include "ui_NoteWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QUndoStack>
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

constexpr char kRejectedReasonProperty[] = "rejectedReason";
// The property that marks a date field whose date reads but looks wrong.
constexpr char kDateWarningProperty[] = "dateWarning";

bool isRejectedDate(const QLineEdit* field)
{
    return field->property(kRejectedDateProperty).toBool();
}

// The line numbers the Mac program's assertion reports give for a missing date formatter in each
// synchronisation; kept so that logs and crash reports read the same on both programs.
constexpr int kSynchronizeFromDataAssertionLine = 523;
constexpr int kSynchronizeToDataAssertionLine = 556;

// Replacing a field's text resets its own undo history and its modified flag; an unchanged text the
// user did not touch is left alone, so that a selection made by tabbing into the field stays.
void showText(QLineEdit* field, const QString& text)
{
    if (field->text() != text || field->isModified())
        field->setText(text);
}

// The local calendar day of a moment.
QDate localDay(const Date& date)
{
    return date.toQDateTime().toLocalTime().date();
}

bool isCategory(BRField field)
{
    switch (field) {
    case BRField::AirTrapping:
    case BRField::LinearMarkings:
    case BRField::NodularCystic:
    case BRField::LargeLesions:
    case BRField::GeneralSeverity:
        return true;
    default:
        return false;
    }
}

bool matchesShortcut(const QAction* action, const QKeyEvent* event)
{
    if (!action)
        return false;
    const QKeySequence pressed(event->keyCombination());
    for (const QKeySequence& shortcut : action->shortcuts()) {
        if (shortcut == pressed)
            return true;
    }
    return false;
}

// Places the note window beside its document window (right, else left), inside the screen.
void placeBeside(QWidget* note, const QWidget* main)
{
    QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    constexpr int gap = 8;
    const QRect area = screen->availableGeometry();
    const QRect frame = main->frameGeometry();
    const QSize size = note->frameGeometry().size();
    int x = frame.right() + 1 + gap;
    if (x + size.width() > area.right() + 1)
        x = frame.left() - gap - size.width();
    if (x < area.left())
        x = std::max(area.left(), area.right() + 1 - size.width());
    const int y =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height()));
    note->move(x, y);
}

// Marks a pop-up item that shows a stored score none of the offered items has.
constexpr int kNotOfferedRole = Qt::UserRole + 1;

// Selects the item titled with the value in decimal. A stored value that no item offers (a file may hold
// any number) gets an item of its own, marked as not offered, so that it is shown and read back as it is
// instead of whatever was selected before. Such items last until the pop-up shows another value. True
// when the value needed such an item.
bool selectItemWithValue(QComboBox* popUp, std::int64_t value)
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
        popUp->setCurrentIndex(index);
        return true;
    }
    popUp->setCurrentIndex(index);
    return false;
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

// Lays the box's child widgets out in a flow, in the window file's order, in at most the given rows at
// the window's narrowest.
void flowChildren(QWidget* box, FlowLayout::RowFill fill, int rows)
{
    auto* flow = new FlowLayout(box);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setRowFill(fill);
    flow->setMaximumRows(rows);
    for (QObject* child : box->children()) {
        if (auto* widget = qobject_cast<QWidget*>(child))
            flow->addWidget(widget);
    }
}

} // namespace

void BRDocument::loadWindowContents(QMainWindow* window)
{
    auto* contents = new QWidget(window);
    Ui::MyDocument ui;
    ui.setupUi(contents);
    // The scores and the command buttons move onto further rows where the window is narrow (beside a
    // viewer, say); a flow layout cannot be given in the window's file.
    flowChildren(ui.scoreBox, FlowLayout::RowFill::Justify, 2);
    flowChildren(ui.commandBar, FlowLayout::RowFill::Natural, 3);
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
    tabView->setTabText(tabView->indexOf(ui.examinationsTab), localized("Examinations"));
    setUpExaminationsTable(ui.examinationsTable);
    BRScoringGuide::describeItems(airTrappingPopUp, BRScoringGuide::Category::AirTrapping);
    BRScoringGuide::describeItems(linearMarkingsPopUp, BRScoringGuide::Category::LinearMarkings);
    BRScoringGuide::describeItems(nodularCysticPopUp, BRScoringGuide::Category::NodularCystic);
    BRScoringGuide::describeItems(largeLesionsPopUp, BRScoringGuide::Category::LargeLesions);
    BRScoringGuide::describeItems(generalSeverityPopUp, BRScoringGuide::Category::GeneralSeverity);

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
    for (QLineEdit* field : {referenceIDField, birthDateField, examDateField}) {
        connect(field, &QLineEdit::editingFinished, this, commit);
        connect(field, &QLineEdit::textEdited, this, [this] { updateEditActions(); });
        field->installEventFilter(this);
    }
    // A rejected date stays marked until the user changes it.
    for (QLineEdit* field : {birthDateField, examDateField})
        connect(field, &QLineEdit::textEdited, this, [this, field] { clearRejectedDate(field); });
    for (QComboBox* popUp :
         {airTrappingPopUp, linearMarkingsPopUp, nodularCysticPopUp, largeLesionsPopUp, generalSeverityPopUp})
        connect(popUp, &QComboBox::activated, this, commit);
    // The note's typing is undone through the document's steps, not the text view's own history.
    noteText->setUndoRedoEnabled(false);
    noteText->installEventFilter(this);
    connect(noteText, &QPlainTextEdit::textChanged, this, [this] {
        guarded(window(), localized("The note could not be updated."), [this] { textDidChange(); });
    });
    if (QMainWindow* w = window())
        w->installEventFilter(this);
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
    if (m_examinationTable)
        m_examinationTable->setDocument(nullptr);
}

void BRDocument::windowControllerDidLoadNib(QMainWindow* window)
{
    LoomworkDocument::windowControllerDidLoadNib(window);
    if (window)
        installReportCommands(window);
    PrintInfo::sharedPrintInfo().setOrientation(QPageLayout::Landscape);
    if (window) {
        // The first window comes up in the centre; the controller steps each further one down from the
        // window opened before it.
        centerOnScreen(window);
        createEditMenu(window);
    }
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

    showText(referenceIDField, patient.referenceString().value_or(QString()));
    m_shownReferenceText = referenceIDField->text();
    m_shownReference = patient.referenceString();

    // A date the user typed that did not parse stays in its field, marked, while the same patient and
    // examination are shown: the record kept its date, and rewriting the field would throw the typing
    // away. Leaving it is asked about first (commitEditing).
    const std::optional<Date>& birthDate = patient.birthDate();
    const QString birthText = birthDate ? formatter->stringFromDate(*birthDate) : QString();
    if (!(isRejectedDate(birthDateField) && samePatient)) {
        showText(birthDateField, birthText);
        clearRejectedDate(birthDateField);
    }
    m_shownBirthDateText = birthText;
    m_shownBirthDate = birthDate;

    const std::optional<Date>& examDate = record->examDate();
    const QString examText = examDate ? formatter->stringFromDate(*examDate) : QString();
    if (!(isRejectedDate(examDateField) && sameRecord)) {
        showText(examDateField, examText);
        clearRejectedDate(examDateField);
    }
    m_shownExamDateText = examText;
    m_shownExamDate = examDate;

    bool notOffered = selectItemWithValue(airTrappingPopUp, record->airTrapping());
    notOffered |= selectItemWithValue(linearMarkingsPopUp, record->linearMarkings());
    notOffered |= selectItemWithValue(nodularCysticPopUp, record->nodularCystic());
    notOffered |= selectItemWithValue(largeLesionsPopUp, record->largeLesions());
    notOffered |= selectItemWithValue(generalSeverityPopUp, record->generalSeverity());
    // The marked item's tooltip explains it only to a user who points at it; the status bar says it at once.
    if (QMainWindow* w = window()) {
        const QString notice =
            localized("This examination holds a stored score that is not one of the points "
                      "offered; it is shown and kept as stored.");
        if (notOffered)
            w->statusBar()->showMessage(notice);
        else if (w->statusBar()->currentMessage() == notice)
            w->statusBar()->clearMessage();
    }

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
    updateEditActions();
}

void BRDocument::synchronizeToData()
{
    const std::unique_ptr<DateFormatter> formatter =
        dateFormatterFor("synchronizeToData", kSynchronizeToDataAssertionLine);
    if (!formatter)
        return;
    pushWindowChanges(windowChanges(*formatter));
}

std::vector<std::unique_ptr<BRChangeFieldCommand>> BRDocument::windowChanges(const DateFormatter& formatter)
{
    std::vector<std::unique_ptr<BRChangeFieldCommand>> changes;
    PatientRecord& patient = *m_patientRecord;
    const BRRecordPtr record = currentRecord();
    const bool samePatient = m_shownPatient.lock() == m_patientRecord;
    const bool sameRecord = samePatient && m_shownRecord.lock() == record;
    auto change = [&](BRField field, BRFieldValue value) {
        auto command = std::make_unique<BRChangeFieldCommand>(this, record, field, std::move(value));
        if (command->changesAnything())
            changes.push_back(std::move(command));
    };

    const QString reference = referenceIDField->text();
    if (!(samePatient && reference == m_shownReferenceText && patient.referenceString() == m_shownReference))
        change(BRField::Identifier, std::optional<QString>(reference));

    // A date field's new value, or nothing when the record keeps the one it has: untouched, the same
    // calendar day typed again (the stored moment and its time of day stay), or typing that does not
    // read (the field is marked instead). An emptied field takes the date away on purpose.
    auto readDate = [&](QLineEdit* field, bool same, const QString& shownText,
                        const std::optional<Date>& shownValue,
                        const std::optional<Date>& stored) -> std::optional<std::optional<Date>> {
        const QString text = field->text();
        if (same && text == shownText && stored == shownValue)
            return std::nullopt;
        if (text.trimmed().isEmpty()) {
            clearRejectedDate(field);
            return std::optional<Date>();
        }
        const std::optional<Date> parsed = formatter.dateFromString(text);
        if (!parsed) {
            markRejectedDate(field, formatter.lastError());
            return std::nullopt;
        }
        clearRejectedDate(field);
        if (stored && formatter.stringFromDate(*stored) == formatter.stringFromDate(*parsed))
            return std::nullopt;
        return parsed;
    };
    if (const auto birth = readDate(birthDateField, samePatient, m_shownBirthDateText, m_shownBirthDate,
                                    patient.birthDate()))
        change(BRField::BirthDate, *birth);
    if (const auto exam =
            readDate(examDateField, sameRecord, m_shownExamDateText, m_shownExamDate, record->examDate()))
        change(BRField::ExamDate, *exam);

    change(BRField::AirTrapping, valueOfSelectedItem(airTrappingPopUp));
    change(BRField::LinearMarkings, valueOfSelectedItem(linearMarkingsPopUp));
    change(BRField::NodularCystic, valueOfSelectedItem(nodularCysticPopUp));
    change(BRField::LargeLesions, valueOfSelectedItem(largeLesionsPopUp));
    change(BRField::GeneralSeverity, valueOfSelectedItem(generalSeverityPopUp));

    const QString note = noteText->toPlainText();
    if (!(sameRecord && note == m_shownNoteText && record->note() == m_shownNote))
        change(BRField::Note, std::optional<QString>(note));
    return changes;
}

void BRDocument::pushWindowChanges(std::vector<std::unique_ptr<BRChangeFieldCommand>> changes)
{
    m_storingWindowEdits = true;
    const auto done = qScopeGuard([this] { m_storingWindowEdits = false; });
    for (std::unique_ptr<BRChangeFieldCommand>& command : changes)
        undoStack()->push(command.release());
}

void BRDocument::showChangedRecord(const BRRecordPtr& record, std::optional<BRField> field)
{
    if (!m_patientRecord)
        return;
    const std::int64_t shownBefore = currentExam();
    if (record)
        setCurrentRecordFromRecord(record);
    // Another examination shown is more than the field changed.
    if (currentExam() != shownBefore)
        field.reset();
    ensureShowablePatient();
    if (!window() || !cummulativeGraphView)
        return;
    // Every change that moves an age fits the axis again, the window's own edits included.
    setXAxisForData();
    if (m_storingWindowEdits)
        return;
    if (field && record)
        synchronizeFromDataAfter({{record, *field}});
    else
        synchronizeFromData();
    updateCommandEnabling();
}

void BRDocument::synchronizeFromDataAfter(const ChangedFields& fields)
{
    // An identifier or a note changes the legends alone; a birth date moves every age in the table.
    const bool summaryOnly = std::all_of(fields.begin(), fields.end(), [](const ChangedField& changed) {
        return changed.field == BRField::Identifier || changed.field == BRField::Note;
    });
    const bool everyRow = std::any_of(fields.begin(), fields.end(), [](const ChangedField& changed) {
        return changed.field == BRField::BirthDate;
    });
    m_refreshChanges = summaryOnly ? SummaryChanged : EverythingChanged;
    if (!everyRow)
        m_refreshFields = fields;
    const auto restore = qScopeGuard([this] {
        m_refreshChanges = EverythingChanged;
        m_refreshFields.reset();
    });
    synchronizeFromData();
}

void BRDocument::updateDisplay()
{
    refreshWindow(m_refreshChanges, m_refreshFields);
}

void BRDocument::refreshWindow(Changes changes, const std::optional<ChangedFields>& fields)
{
    LoomworkDocument::updateDisplay();
    if (!ageField || !m_patientRecord)
        return;
    const std::int64_t months = ageInMonthsForIndex(currentExam());
    // Split as BRScoring::ageYearsAndMonths splits.
    ageField->setText(BRScoring::ageText(localized("%ldy %ldm"), months / 12, months % 12));
    totalScoreField->setText(QString::number(scoreForIndex(currentExam())));
    // A note typed changes only the legends' notes and the note's cell in the table.
    const bool notesOnly = fields && !fields->empty() &&
                           std::all_of(fields->begin(), fields->end(), [](const ChangedField& changed) {
                               return changed.field == BRField::Note;
                           });
    // The dates' warnings stay as they are for a note (each key typed would otherwise look them up again).
    if (!notesOnly)
        updateDateWarnings();
    // Points chosen for known examinations change nothing else the graphs show: each graph draws again
    // only where those examinations stand.
    const bool pointsOnly =
        fields && std::all_of(fields->begin(), fields->end(), [](const ChangedField& changed) {
            return isCategory(changed.field) || changed.field == BRField::Identifier ||
                   changed.field == BRField::Note;
        });
    for (BRGraphView* view :
         {static_cast<BRGraphView*>(cummulativeGraphView), static_cast<BRGraphView*>(componentGraphView)}) {
        if (!pointsOnly) {
            view->graphDataDidChange(changes);
            continue;
        }
        for (const ChangedField& changed : *fields) {
            const qsizetype row = rowOfRecord(changed.record);
            if (isCategory(changed.field) && row >= 0)
                view->examinationScoresDidChange(row);
        }
    }
    for (BRLegendView* legend : {cummulativeLegendView, componentLegendView}) {
        if (notesOnly)
            legend->notesDidChange();
        else
            legend->graphDataDidChange(changes);
    }
    // The table fits its columns to the cells it is told changed: a known field (a note typed, a score
    // chosen) costs its few cells, not a pass over every row.
    if (fields)
        fieldsChanged(*fields);
    else
        examinationsChanged();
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
    noteTyped();
    // The note shows only in the legends and its table cell: the graphs keep the picture they have.
    if (m_patientRecord && noteText)
        refreshWindow(SummaryChanged, ChangedFields{{currentRecord(), BRField::Note}});
}

void BRDocument::noteTyped()
{
    if (!m_patientRecord || !noteText)
        return;
    const BRRecordPtr record = currentRecord();
    const QString note = noteText->toPlainText();
    // Each key typed after the first of a run goes into the run's step directly.
    if (!continueNoteTyping(record, note)) {
        auto command =
            std::make_unique<BRChangeFieldCommand>(this, record, BRField::Note, std::optional(note));
        if (command->changesAnything())
            pushWindowChanges([&] {
                std::vector<std::unique_ptr<BRChangeFieldCommand>> one;
                one.push_back(std::move(command));
                return one;
            }());
    }
    m_shownNoteText = note;
    m_shownNote = record->note();
}

bool BRDocument::continueNoteTyping(const BRRecordPtr& record, const QString& note)
{
    QUndoStack* stack = undoStack();
    // Where pushing would not merge into the latest step (canUndo() is false while a macro is open).
    if (!stack->canUndo() || stack->index() != stack->count() || stack->index() == stack->cleanIndex())
        return false;
    // The stack holds its commands as const; this one is the document's own.
    auto* typing =
        dynamic_cast<BRChangeFieldCommand*>(const_cast<QUndoCommand*>(stack->command(stack->index() - 1)));
    return typing && typing->continueTyping(m_patientRecord, record, note);
}

void BRDocument::doInfo()
{
    if (!noteWindow)
        return;
    if (!noteWindow->isVisible() && window())
        placeBeside(noteWindow, window());
    noteWindow->show();
    noteWindow->raise();
    noteWindow->activateWindow();
}

void BRDocument::commitWindowEdits()
{
    guarded(window(), localized("The edit could not be stored."), [this] {
        if (!m_patientRecord)
            return;
        const std::unique_ptr<DateFormatter> formatter =
            dateFormatterFor("synchronizeToData", kSynchronizeToDataAssertionLine);
        if (!formatter)
            return;
        std::vector<std::unique_ptr<BRChangeFieldCommand>> changes = windowChanges(*formatter);
        ChangedFields fields;
        for (const auto& command : changes)
            fields.push_back({command->record(), command->field()});
        const bool examDateChanged = std::any_of(changes.begin(), changes.end(), [](const auto& command) {
            return command->field() == BRField::ExamDate;
        });
        // A new exam date puts the examination in its place: one step for both.
        if (examDateChanged)
            undoStack()->beginMacro(fieldChangeName(BRField::ExamDate));
        pushWindowChanges(std::move(changes));
        bool reordered = false;
        if (examDateChanged) {
            reordered = pushSortByDate();
            undoStack()->endMacro();
        }
        // Examinations put in another order change rows the fields do not name.
        if (reordered)
            synchronizeFromData();
        else
            synchronizeFromDataAfter(fields);
        setXAxisForData();
    });
}

bool BRDocument::pushSortByDate()
{
    QList<BRRecordPtr> sorted = BRReorderCommand::sortedByDate(m_patientRecord->brRecordsArray());
    if (sorted == m_patientRecord->brRecordsArray())
        return false;
    undoStack()->push(new BRReorderCommand(this, std::move(sorted)));
    return true;
}

bool BRDocument::changeSeries(Command command)
{
    if (!m_patientRecord)
        return false;
    const int before = undoStack()->index();
    switch (command) {
    case Command::AddExamination:
        undoStack()->push(new BRAddExaminationCommand(this));
        break;
    case Command::DeleteExamination:
        undoStack()->push(new BRDeleteExaminationCommand(this, currentExam()));
        break;
    case Command::SortByDate:
        updateArrayOrder();
        break;
    default:
        return LoomworkDocument::changeSeries(command);
    }
    return undoStack()->index() != before;
}

void BRDocument::commonFieldEdited()
{
    // The typing becomes an undo step, and the document edited, once the field commits it.
}

bool BRDocument::commitEditing(EditingPurpose purpose)
{
    if (!m_patientRecord || !window() || !birthDateField)
        return true;
    commitWindowEdits();
    for (QLineEdit* field : {examDateField, birthDateField}) {
        if (!isRejectedDate(field))
            continue;
        // Another examination leaves the patient's own fields as they are, the typing included.
        if (purpose == EditingPurpose::ChangeExamination && field == birthDateField)
            continue;
        if (!askToKeepStoredDate(field, purpose)) {
            if (QWidget* w = field->window())
                w->activateWindow();
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            return false;
        }
        dropRejectedTyping(field);
    }
    return true;
}

bool BRDocument::askToKeepStoredDate(QLineEdit* field, EditingPurpose purpose)
{
    const bool birth = field == birthDateField;
    const QString name = birth ? localized("birth date") : localized("exam date");
    const std::optional<Date> kept = birth ? m_patientRecord->birthDate() : currentRecord()->examDate();
    const std::unique_ptr<DateFormatter> formatter = createDateFormatter();
    const QString text = localized("“%1” is not a date, so the %2 was not changed.").arg(field->text(), name);
    const QString informative =
        kept && formatter ? localized("The %1 %2 is kept.").arg(name, formatter->stringFromDate(*kept))
                          : localized("The %1 stays empty.").arg(name);
    QString proceed;
    switch (purpose) {
    case EditingPurpose::Save:
        proceed = localized("Save with Kept Date");
        break;
    case EditingPurpose::Close:
        proceed = localized("Close with Kept Date");
        break;
    case EditingPurpose::ChangeExamination:
        proceed = localized("Go On with Kept Date");
        break;
    }
    static DocumentUserInterface standalone;
    DocumentUserInterface& ui = controller() ? controller()->userInterface() : standalone;
    return ui.askToProceed(field->window(), text, informative, proceed, localized("Go Back to Editing"));
}

void BRDocument::dropRejectedTyping(QLineEdit* field)
{
    field->setProperty(kRejectedDateProperty, false);
    field->setModified(true); // rewritten by the next line even when the texts agree
    synchronizeFromData();
}

void BRDocument::markRejectedDate(QLineEdit* field, const QString& reason)
{
    const QString why = reason.isEmpty() ? localized("This is not a date.") : reason;
    field->setProperty(kRejectedDateProperty, true);
    field->setProperty(kRejectedReasonProperty, why);
    updateDateFieldLook(field, QString());
    if (QMainWindow* w = window())
        w->statusBar()->showMessage(why);
}

void BRDocument::clearRejectedDate(QLineEdit* field)
{
    if (!isRejectedDate(field))
        return;
    const QString why = field->property(kRejectedReasonProperty).toString();
    field->setProperty(kRejectedDateProperty, false);
    field->setProperty(kRejectedReasonProperty, QVariant());
    // Only the field's own message goes: a notice shown since (an export, a stored score) stays.
    if (QMainWindow* w = window(); w && w->statusBar()->currentMessage() == why)
        w->statusBar()->clearMessage();
    updateDateWarnings();
}

void BRDocument::updateDateWarnings()
{
    if (!m_patientRecord || !birthDateField || !examDateField)
        return;
    const QDate today = QDate::currentDate();
    const std::optional<Date>& birth = m_patientRecord->birthDate();
    const std::optional<Date>& exam = currentRecord()->examDate();
    QString birthWarning;
    if (birth && localDay(*birth) > today)
        birthWarning = localized("This birth date lies in the future.");
    QString examWarning;
    if (exam && localDay(*exam) > today)
        examWarning = localized("This exam date lies in the future.");
    else if (exam && birth && localDay(*exam) < localDay(*birth))
        examWarning = localized("This exam date lies before the birth date.");
    updateDateFieldLook(birthDateField, birthWarning);
    updateDateFieldLook(examDateField, examWarning);
}

void BRDocument::updateDateFieldLook(QLineEdit* field, const QString& warning)
{
    QPalette palette;
    QString tip;
    const bool rejected = isRejectedDate(field);
    if (rejected) {
        palette.setColor(QPalette::Base, QColor(255, 222, 222));
        tip = field->property(kRejectedReasonProperty).toString();
    } else if (!warning.isEmpty()) {
        palette.setColor(QPalette::Base, QColor(255, 240, 190));
        tip = warning;
    }
    field->setProperty(kDateWarningProperty, !rejected && !warning.isEmpty());
    field->setPalette(palette);
    field->setToolTip(tip);
}

// ---------------------------------------------------------------------------------------------------------
// The Edit menu and the note window.

QAction* BRDocument::editAction(EditCommand command) const
{
    return m_editActions[static_cast<int>(command)];
}

void BRDocument::createEditMenu(QMainWindow* main)
{
    struct Entry
    {
        EditCommand command;
        QString text;
        QList<QKeySequence> shortcuts;
        const char* name;
    };
    const Entry entries[] = {
        {EditCommand::Undo, localized("&Undo"), {QKeySequence(Qt::CTRL | Qt::Key_Z)}, "undoAction"},
        {EditCommand::Redo,
         localized("&Redo"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
         "redoAction"},
        {EditCommand::Cut, localized("Cu&t"), {QKeySequence(QKeySequence::Cut)}, "cutAction"},
        {EditCommand::Copy, localized("&Copy"), {QKeySequence(QKeySequence::Copy)}, "copyAction"},
        {EditCommand::Paste, localized("&Paste"), {QKeySequence(QKeySequence::Paste)}, "pasteAction"},
        {EditCommand::SelectAll,
         localized("Select &All"),
         {QKeySequence(QKeySequence::SelectAll)},
         "selectAllAction"},
    };
    auto* menu = new QMenu(localized("&Edit"), main);
    menu->setObjectName(QStringLiteral("editMenu"));
    for (const Entry& entry : entries) {
        auto* action = new QAction(entry.text, this);
        action->setObjectName(QString::fromLatin1(entry.name));
        action->setShortcuts(entry.shortcuts);
        const EditCommand command = entry.command;
        connect(action, &QAction::triggered, this, [this, command] {
            guarded(window(), localized("The edit could not be carried out."),
                    [this, command] { editFocusedField(command); });
        });
        m_editActions[static_cast<int>(command)] = action;
        menu->addAction(action);
        if (command == EditCommand::Redo || command == EditCommand::Paste)
            menu->addSeparator();
    }
    // After the File menu, before the Examination menu.
    const QList<QAction*> menus = main->menuBar()->actions();
    main->menuBar()->insertMenu(menus.size() > 1 ? menus.at(1) : nullptr, menu);

    QUndoStack* stack = undoStack();
    for (auto signal : {&QUndoStack::canUndoChanged, &QUndoStack::canRedoChanged})
        connect(stack, signal, this, [this] { updateEditActions(); });
    for (auto signal : {&QUndoStack::undoTextChanged, &QUndoStack::redoTextChanged})
        connect(stack, signal, this, [this] { updateEditActions(); });
    connect(qApp, &QApplication::focusChanged, this, [this] { updateEditActions(); });
    connect(menu, &QMenu::aboutToShow, this, [this] { updateEditActions(); });
    updateEditActions();
}

QWidget* BRDocument::focusedEditor() const
{
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus->window() == window() || focus->window() == noteWindow))
        return focus;
    // The Edit menu's window, or the one last active.
    if (noteWindow && noteWindow->isActiveWindow())
        return noteWindow->focusWidget();
    return window() ? window()->focusWidget() : nullptr;
}

QLineEdit* BRDocument::fieldWithOwnTyping(bool redo) const
{
    for (QLineEdit* field : {referenceIDField, birthDateField, examDateField}) {
        if (field && field == focusedEditor() && field->isModified() &&
            (redo ? field->isRedoAvailable() : field->isUndoAvailable()))
            return field;
    }
    return nullptr;
}

void BRDocument::updateEditActions()
{
    QAction* undo = editAction(EditCommand::Undo);
    QAction* redo = editAction(EditCommand::Redo);
    if (!undo || !redo)
        return;
    const QUndoStack* stack = undoStack();
    if (fieldWithOwnTyping(false)) {
        undo->setEnabled(true);
        undo->setText(localized("&Undo Typing"));
    } else {
        undo->setEnabled(stack->canUndo());
        undo->setText(stack->canUndo() ? localized("&Undo %1").arg(stack->undoText()) : localized("&Undo"));
    }
    if (fieldWithOwnTyping(true)) {
        redo->setEnabled(true);
        redo->setText(localized("&Redo Typing"));
    } else {
        redo->setEnabled(stack->canRedo());
        redo->setText(stack->canRedo() ? localized("&Redo %1").arg(stack->redoText()) : localized("&Redo"));
    }
    QWidget* focus = focusedEditor();
    auto* line = qobject_cast<QLineEdit*>(focus);
    auto* text = qobject_cast<QPlainTextEdit*>(focus);
    const bool editable = (line && !line->isReadOnly()) || (text && !text->isReadOnly());
    const bool table = focus && focus == examinationsTable;
    editAction(EditCommand::Cut)->setEnabled(editable);
    editAction(EditCommand::Copy)->setEnabled(line || text || table);
    editAction(EditCommand::Paste)->setEnabled(editable);
    editAction(EditCommand::SelectAll)->setEnabled(line || text || table);
}

void BRDocument::editFocusedField(EditCommand command)
{
    if (command == EditCommand::Undo || command == EditCommand::Redo) {
        const bool redo = command == EditCommand::Redo;
        if (QLineEdit* field = fieldWithOwnTyping(redo)) {
            redo ? field->redo() : field->undo();
        } else if (commitEditing(EditingPurpose::ChangeExamination)) {
            // What the window still held is stored first, so that the step undone is the latest one.
            redo ? undoStack()->redo() : undoStack()->undo();
        }
        updateEditActions();
        return;
    }
    QWidget* focus = focusedEditor();
    if (!focus)
        return;
    if (focus == examinationsTable) {
        // The table's selected rows, tab-separated with a header row, as spreadsheets take them.
        if (command == EditCommand::Copy)
            QGuiApplication::clipboard()->setText(examinationsTableText());
        else if (command == EditCommand::SelectAll)
            examinationsTable->selectAll();
    } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        switch (command) {
        case EditCommand::Cut:
            line->cut();
            break;
        case EditCommand::Copy:
            line->copy();
            break;
        case EditCommand::Paste:
            line->paste();
            break;
        case EditCommand::SelectAll:
            line->selectAll();
            break;
        default:
            break;
        }
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        switch (command) {
        case EditCommand::Cut:
            text->cut();
            break;
        case EditCommand::Copy:
            text->copy();
            break;
        case EditCommand::Paste:
            text->paste();
            break;
        case EditCommand::SelectAll:
            text->selectAll();
            break;
        default:
            break;
        }
    }
}

bool BRDocument::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool undo = matchesShortcut(editAction(EditCommand::Undo), key);
        const bool redo = matchesShortcut(editAction(EditCommand::Redo), key);
        if (undo || redo) {
            // A field keeps its own typing's undo; everything else goes to the document's steps.
            const auto* field = qobject_cast<QLineEdit*>(watched);
            const bool own =
                field && field->isModified() && (redo ? field->isRedoAvailable() : field->isUndoAvailable());
            if (!own) {
                event->ignore();
                return true;
            }
        }
    } else if (event->type() == QEvent::Hide && watched == window() && !event->spontaneous() && noteWindow) {
        // The note window closes with its document window.
        noteWindow->hide();
    }
    return LoomworkDocument::eventFilter(watched, event);
}

void BRDocument::windowWillAppear(QMainWindow* window)
{
    LoomworkDocument::windowWillAppear(window);
    setUpNoteWindow();
}

void BRDocument::setUpNoteWindow()
{
    QMainWindow* w = window();
    if (!noteWindow || !w)
        return;
    // The document's commands and their shortcuts work from its note window too.
    for (QAction* menu : w->menuBar()->actions()) {
        if (!menu->menu())
            continue;
        for (QAction* action : menu->menu()->actions()) {
            if (!action->isSeparator() && !action->menu())
                noteWindow->addAction(action);
        }
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), noteWindow);
    connect(escape, &QShortcut::activated, noteWindow, &QWidget::close);
    connect(this, &Document::fileNameChanged, this, [this] { updateNoteWindowTitle(); });
    connect(this, &Document::documentEditedChanged, noteWindow,
            [this](bool edited) { noteWindow->setWindowModified(edited); });
    updateNoteWindowTitle();
}

void BRDocument::updateNoteWindowTitle()
{
    if (!noteWindow)
        return;
    noteWindow->setWindowTitle(localized("Note — %1").arg(displayName()) + QStringLiteral("[*]"));
    noteWindow->setWindowModified(isDocumentEdited());
}
