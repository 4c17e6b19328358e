#pragma once

#include "document/BRSeriesReport.h"
#include "document/BRUndoCommands.h"
#include "frameworks/loomwork/LoomworkDocument.h"
#include "graphs/BRGraphData.h"
#include "model/BRRecord.h"
#include "model/BRScoring.h"
#include "model/PatientRecord.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class BRContributionGraphView;
class BRCummulativeGraphView;
class BRLegendView;
class DateFormatter;
class QAction;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QEvent;
class QPlainTextEdit;
class QTableView;
class BRExaminationTableModel;
class QWidget;

// The document of one patient: owns the PatientRecord and keeps the window in step with it. One current
// examination at a time (the base's currentExam) is shown in the window's fields and pop-ups and
// highlighted by the graphs; edits stay in the controls until synchronizeToData copies them into the
// records. The window (MyDocument.ui and the note window) belongs to the base's QMainWindow; the
// document only refers to its parts.
//
// Dates a field still shows exactly as synchronizeFromData wrote them keep their stored moment, so
// opening, navigating and saving never move a date the user did not touch; nor does typing the same
// calendar day again. A typed date that does not parse never changes the record: the field keeps the
// typing, marked with the reason, and saving, closing or showing another examination first asks
// whether to go on with the stored date. Dates that read but look wrong (in the future, an exam before
// birth) are stored and marked with a warning. The graphs and legends read the patient through
// BRGraphData; its arithmetic is BRScoring's.
//
// Every change of the records is an undo step on the document's stack (BRUndoCommands): the window's
// edits as they are committed, the note as it is typed, adding, deleting and sorting examinations. The
// Edit menu undoes and redoes them and acts on the focused field; typing not yet committed in a field is
// undone by the field itself.
class BRDocument : public LoomworkDocument, public BRGraphData
{
    Q_OBJECT

public:
    explicit BRDocument(QObject* parent = nullptr);
    ~BRDocument() override;

    // File contents: the archive of the patient record (the type is not consulted).
    QByteArray dataRepresentationOfType(const QString& type) override;
    // Decodes the bytes first and replaces the patient only when that succeeded; a malformed file
    // throws and leaves the document as it was. A nil root leaves the document without a patient until
    // the window gives it a fresh one.
    bool loadDataRepresentation(const QByteArray& data, const QString& type) override;
    // Decoding reads only the bytes, so a file opened decodes while its window is built.
    bool decodesBesideWindow() const override;
    std::function<bool()> decodeDataRepresentation(const QByteArray& data, const QString& type) override;

    // Examination series.
    const std::shared_ptr<PatientRecord>& patientRecord() const;
    // Number of examinations minus 1 (-1 while there is no patient or no examination).
    std::int64_t lastExam() const override;
    void addExamination() override;
    // Leaves currentExam as it is. Deleting the only examination puts a fresh one in its place.
    void deleteCurrentExamination() override;
    // Makes current the very record object given (found by identity); nothing when it is not listed.
    void setCurrentRecordFromRecord(const std::shared_ptr<BRRecord>& record);
    // Whole Gregorian months from birth to exam date, divided by 12; 0.0 when either date is absent.
    // The index must be inside the list (std::out_of_range otherwise).
    double ageForIndex(std::int64_t i) const override;
    // The same whole months (BRScoring::ageInMonths), undivided.
    std::int64_t ageInMonthsForIndex(std::int64_t i) const;
    // 25 minus the five categories, without bounds.
    std::int64_t scoreForIndex(std::int64_t i) const override;

    // What the graphs read (BRGraphData); indexes as for ageForIndex.
    std::int64_t examinationCount() const override;
    bool hasAgeForIndex(std::int64_t i) const override;
    std::optional<double> plottedAgeForIndex(std::int64_t i) const override;
    const BRRecord& recordForIndex(std::int64_t i) const override;
    std::int64_t currentExamination() const override;
    bool showsGraphHighlight() const override;
    // The examination a click at this age chooses (BRScoring::examinationForClick); -1 for none.
    std::int64_t examinationForAge(double age) const override;
    QString examDateTextForIndex(std::int64_t i) const override;
    QString ageTextForIndex(std::int64_t i) const override;

    // Window.
    QString windowNibName() const override;
    void loadWindowContents(QMainWindow* window) override;
    void windowControllerDidLoadNib(QMainWindow* window) override;
    void synchronizeFromData() override;
    void synchronizeToData() override;
    void updateDisplay() override;
    void setXAxisForData();
    bool showingContributionGraph() const override;
    void textDidChange();
    void doInfo() override;

    // Settles the window before a save, a close or a move to another examination (see the class
    // comment); false when the user chose to go back to editing.
    bool commitEditing(EditingPurpose purpose) override;

    // Called by undo steps after they changed the records: `record` becomes current when it is listed,
    // the window shows it and the age axis is fitted again. While the window's own edits are being
    // stored, the window is left as the user has it. `field` names the one field of `record` (or of the
    // patient) that changed, so that only what shows it is drawn again; nothing for a change of the list.
    void showChangedRecord(const BRRecordPtr& record, std::optional<BRField> field = std::nullopt);

    // The Edit menu's commands, acting on the focused field of this document's windows.
    enum class EditCommand
    {
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        SelectAll
    };
    QAction* editAction(EditCommand command) const;

    // Navigation.
    void updateArrayOrder() override;
    void setCurrentRecordFromClick(QPointF graphPoint) override;

    // Summary strings: a localised label and the control's current text.
    QString patientIDString() const override;
    QString birthDateString() const override;
    QString examDateString() const override;
    QString ageString() const override;
    QString notesString() const override;
    QString airTrappingString() const override;
    QString linearMarkingsString() const override;
    QString nodularCysticString() const override;
    QString largeLesionsString() const override;
    QString generalSeverityString() const override;
    QString totalScoreString() const override;

    // Export.
    void doExport(bool flag) override;
    void autoExport() override;

    // Series report: the patient, every examination and both graphs (BRSeriesReport). The window's edits
    // are stored first; the window shows the same examination and page afterwards.
    BRSeriesReport::Contents seriesReportContents();
    // "<identifier> Report", made safe for a file name.
    QString seriesReportTitle() const;
    // Writes the report as PDF: asking where with interactive, else under an unused name in the export
    // folder (beside the document's file). Reports failures itself; the path written, empty otherwise.
    QString exportSeriesReport(bool interactive);
    // Prints the report after the print dialog, landscape on the paper chosen there.
    void printSeriesReport();
    // Writes the examinations as the CSV table of pelion-doc csv, into a file the user chooses; the path
    // written, empty when cancelled or failed (failures are reported).
    QString exportTable();
    // The About box's text: the version and the method's reference.
    static QString aboutText();

    // Examinations tab: a change of one field of a listed examination as one undo step (a new exam date
    // also puts the examination in its place); false when nothing changed. The window's own edits are
    // stored first.
    bool changeExaminationField(const BRRecordPtr& record, BRField field, const BRFieldValue& value);
    // The table's selected rows as tab-separated text with a header row (what Copy puts on the clipboard).
    QString examinationsTableText() const;

    // The window's parts (owned by the window).
    QComboBox* airTrappingPopUp = nullptr;
    QComboBox* largeLesionsPopUp = nullptr;
    QComboBox* nodularCysticPopUp = nullptr;
    QComboBox* linearMarkingsPopUp = nullptr;
    QComboBox* generalSeverityPopUp = nullptr;
    QLineEdit* totalScoreField = nullptr;
    QTableView* examinationsTable = nullptr;
    QPlainTextEdit* noteText = nullptr;
    QWidget* noteWindow = nullptr;
    BRCummulativeGraphView* cummulativeGraphView = nullptr;
    BRContributionGraphView* componentGraphView = nullptr;
    BRLegendView* cummulativeLegendView = nullptr;
    BRLegendView* componentLegendView = nullptr;

protected:
    // The formatter both synchronisations create afresh; nullptr when it cannot be made.
    virtual std::unique_ptr<DateFormatter> createDateFormatter() const;
    void documentDidRevert() override;
    void windowWillAppear(QMainWindow* window) override;
    bool changeSeries(Command command) override;
    void commonFieldEdited() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The examinations' ages as BRScoring works them out from the dates, which costs time-zone conversions
    // that the graphs would otherwise repeat for every examination at every drawing pass. Kept with the
    // dates and the zone they were worked out for and checked against them at every read, so no age
    // outlives a change of a date or of TZ, however the records were changed.
    struct AgeTable
    {
        bool known = false;
        std::optional<Date> birthDate;
        std::vector<std::optional<Date>> examDates;
        BRScoring::Ages ages;
    };
    // All of a patient's ages at once; safe on any thread for a patient no other thread changes.
    static AgeTable ageTableOf(const PatientRecord& patient);
    // Examination i's age, from the table, made again first when it does not hold for the dates or TZ.
    const BRScoring::Age& ageEntry(std::int64_t i) const;

    const BRRecordPtr& recordAt(std::int64_t i) const;
    // The index of the very record object given, or -1 when it is not listed.
    qsizetype rowOfRecord(const BRRecordPtr& record) const;
    BRRecordPtr currentRecord() const;
    // createDateFormatter, reporting a failure for the named synchronisation at its line.
    std::unique_ptr<DateFormatter> dateFormatterFor(const char* method, int line) const;
    // A patient and an examination to show: a fresh patient for a nil root, a fresh examination for an
    // empty list, and currentExam inside the list. Not a change of the document.
    void ensureShowablePatient();
    // Replaces the patient with one decoded (loadDataRepresentation's second half); a window already
    // set up is given a showable patient at once.
    bool takePatient(std::shared_ptr<PatientRecord> decoded, bool windowSetUp);
    void connectWindow();
    // The series report's File menu items and the Help menu (Scoring Guide, About Pelion).
    void installReportCommands(QMainWindow* window);
    void disconnectWindow();
    // One field of one examination (or of the patient) that changed.
    struct ChangedField
    {
        BRRecordPtr record;
        BRField field;
    };
    using ChangedFields = std::vector<ChangedField>;
    // Shows the current examination's age, score and date warnings and tells the graphs, legends and the
    // table what changed, so that only those showing it draw again: the table reads again only the cells
    // of the given fields, or every cell when they are not known (nullopt).
    void refreshWindow(Changes changes, const std::optional<ChangedFields>& fields);
    // synchronizeFromData after the given fields changed and nothing else (see refreshWindow).
    void synchronizeFromDataAfter(const ChangedFields& fields);
    // The changes the window holds against the records, one step per field that changed; a date field
    // whose text does not read is marked instead.
    std::vector<std::unique_ptr<BRChangeFieldCommand>> windowChanges(const DateFormatter& formatter);
    void pushWindowChanges(std::vector<std::unique_ptr<BRChangeFieldCommand>> changes);
    // A field or pop-up edit finished: store the window's changes as undo steps, re-sort when the exam
    // date changed (in the same step), and show the records again.
    void commitWindowEdits();
    // The Examinations tab (BRDocumentTable.cpp): its model, editing and selection.
    void setUpExaminationsTable(QTableView* table);
    void showExaminationFromTable(std::int64_t row);
    void selectCurrentRowInTable();
    // The records changed: the table reads them again and selects the current examination.
    void examinationsChanged();
    // Only these fields changed: the table reads their cells again and selects the current examination.
    void fieldsChanged(const ChangedFields& fields);
    // The last tab that holds a graph (the automatic export's second page); -1 when there is none.
    int lastGraphTab() const;
    // One undo step for the note's text as typed so far.
    void noteTyped();
    // Typing that goes on where the latest step is this note's typing, that step not undone, not the
    // saved state and no macro open: the step takes the note as pushing would merge it, without a step
    // made and merged for the key. False, with nothing done, where a step has to be pushed.
    bool continueNoteTyping(const BRRecordPtr& record, const QString& note);
    // Sorts by exam date as one undo step, when that moves anything; whether it did.
    bool pushSortByDate();
    // A rejected date is marked on its field alone; the mark is the field's "rejectedDate" property.
    void markRejectedDate(QLineEdit* field, const QString& reason);
    void clearRejectedDate(QLineEdit* field);
    // Shows the stored date again in a field whose typing was rejected.
    void dropRejectedTyping(QLineEdit* field);
    // Asks whether to go on with the stored date of a field whose typing was rejected.
    bool askToKeepStoredDate(QLineEdit* field, EditingPurpose purpose);
    // The warning colour and tooltip of dates that read but look wrong.
    void updateDateWarnings();
    // Applies a field's look: rejected, warned or plain.
    void updateDateFieldLook(QLineEdit* field, const QString& warning);
    void createEditMenu(QMainWindow* window);
    void updateEditActions();
    void editFocusedField(EditCommand command);
    // The widget of this document's windows that has the keyboard focus, or nullptr.
    QWidget* focusedEditor() const;
    // The field typing is going on in when its own undo should serve Undo and Redo, else nullptr.
    QLineEdit* fieldWithOwnTyping(bool redo) const;
    void setUpNoteWindow();
    void updateNoteWindowTitle();

    std::shared_ptr<PatientRecord> m_patientRecord;
    // Made at opening beside the window, else at the first read (see AgeTable).
    mutable AgeTable m_ages;
    BRExaminationTableModel* m_examinationTable = nullptr; // owned by the table view
    // Exam dates are shown by the graphs' readouts (on every pointer move) and by the examination table
    // (every cell, when its columns are sized). Making a formatter costs as much as formatting a thousand
    // dates, so one serves them all; it is made again whenever the records change (a new locale or time
    // zone shows from then on).
    mutable std::unique_ptr<DateFormatter> m_examDateFormatter;
    bool m_showingCurrentRow = false; // the table's selection is being set from the current examination
    // Set while the window's edits are being pushed: the steps then leave the window alone.
    bool m_storingWindowEdits = false;
    // What a refresh tells the graphs and legends changed: everything, except while an edit of summary
    // fields alone (identifier, note) is shown.
    Changes m_refreshChanges = EverythingChanged;
    // The fields a refresh tells the table changed: not known (every cell), except while a change of
    // known fields is shown (synchronizeFromDataAfter).
    std::optional<ChangedFields> m_refreshFields;
    QAction* m_editActions[6] = {};

    // What synchronizeFromData last put into the window (the fields' texts and the values they stand
    // for), and for which patient and examination. A field still holding that text while the record
    // still holds that value was not edited, and the stored value stays exactly as it is.
    std::weak_ptr<PatientRecord> m_shownPatient;
    std::weak_ptr<BRRecord> m_shownRecord;
    QString m_shownReferenceText;
    std::optional<QString> m_shownReference;
    QString m_shownBirthDateText;
    std::optional<Date> m_shownBirthDate;
    QString m_shownExamDateText;
    std::optional<Date> m_shownExamDate;
    QString m_shownNoteText;
    std::optional<QString> m_shownNote;
};
