#pragma once

#include "frameworks/loomwork/LoomworkDocument.h"
#include "graphs/BRGraphData.h"
#include "model/BRRecord.h"
#include "model/PatientRecord.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class BRContributionGraphView;
class BRCummulativeGraphView;
class BRLegendView;
class DateFormatter;
class QComboBox;
class QLineEdit;
class QMainWindow;
class QPlainTextEdit;
class QWidget;

// The document of one patient: owns the PatientRecord and keeps the window in step with it. One current
// examination at a time (the base's currentExam) is shown in the window's fields and pop-ups and
// highlighted by the graphs; edits stay in the controls until synchronizeToData copies them into the
// records. The window (MyDocument.ui and the note window) belongs to the base's QMainWindow; the
// document only refers to its parts.
//
// Dates a field still shows exactly as synchronizeFromData wrote them keep their stored moment, so
// opening, navigating and saving never move a date the user did not touch. A typed date that does not
// parse leaves the record without that date and is marked in its field until the user changes it or
// another examination is shown. The graphs and legends read it through BRGraphData; its arithmetic is
// BRScoring's.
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
    // 25 minus the five categories, without bounds.
    std::int64_t scoreForIndex(std::int64_t i) const override;

    // What the graphs read (BRGraphData); indexes as for ageForIndex.
    std::int64_t examinationCount() const override;
    const BRRecord& recordForIndex(std::int64_t i) const override;
    std::int64_t currentExamination() const override;
    bool showsGraphHighlight() const override;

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

    // The window's parts (owned by the window).
    QComboBox* airTrappingPopUp = nullptr;
    QComboBox* largeLesionsPopUp = nullptr;
    QComboBox* nodularCysticPopUp = nullptr;
    QComboBox* linearMarkingsPopUp = nullptr;
    QComboBox* generalSeverityPopUp = nullptr;
    QLineEdit* totalScoreField = nullptr;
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

private:
    struct Snapshot;

    const BRRecordPtr& recordAt(std::int64_t i) const;
    BRRecordPtr currentRecord() const;
    // createDateFormatter, reporting a failure for the named synchronisation at its line.
    std::unique_ptr<DateFormatter> dateFormatterFor(const char* method, int line) const;
    // A patient and an examination to show: a fresh patient for a nil root, a fresh examination for an
    // empty list, and currentExam inside the list. Not a change of the document.
    void ensureShowablePatient();
    void connectWindow();
    void disconnectWindow();
    // A field or pop-up edit finished: copy the window into the records, refresh, count a real change,
    // and re-sort when the exam date changed.
    void commitWindowEdits();
    Snapshot snapshot() const;
    // A rejected date is marked on its field alone; the mark is the field's "rejectedDate" property.
    void markRejectedDate(QLineEdit* field, const QString& reason);
    void clearRejectedDate(QLineEdit* field);

    std::shared_ptr<PatientRecord> m_patientRecord;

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
