#pragma once

#include "model/BRRecord.h"
#include "model/PatientRecord.h"
#include "platform/core/Date.h"

#include <QList>
#include <QString>
#include <QUndoCommand>
#include <cstdint>
#include <optional>
#include <variant>

class BRDocument;

// One editable value of a patient or of one of the patient's examinations.
enum class BRField
{
    Identifier,
    BirthDate,
    ExamDate,
    Note,
    AirTrapping,
    LinearMarkings,
    NodularCystic,
    LargeLesions,
    GeneralSeverity,
};

// A field's value: a text (identifier, note), a date (birth and exam date) or points (the categories).
using BRFieldValue = std::variant<std::optional<QString>, std::optional<Date>, std::int64_t>;

BRFieldValue fieldValue(const PatientRecord& patient, const BRRecord& record, BRField field);
void setFieldValue(PatientRecord& patient, BRRecord& record, BRField field, const BRFieldValue& value);
// What a change of the field is called in the Edit menu ("Change Air Trapping", "Typing in Note").
QString fieldChangeName(BRField field);

// An undo step of a patient document. It works on the patient it was made for and remembers the
// examination that was current when it was made: undoing shows that examination again, redoing shows the
// one it changed. It does nothing to a document whose patient was replaced since (revert, reload).
class BRDocumentCommand : public QUndoCommand
{
public:
    BRDocumentCommand(BRDocument* document, const QString& text, QUndoCommand* parent);

protected:
    PatientRecord* patient() const;
    // Shows `record` as the current examination after the records changed: only `field` of it (or of
    // the patient), or the list itself when no field is given.
    void show(const BRRecordPtr& record, std::optional<BRField> field = std::nullopt) const;

    BRDocument* m_document;
    PatientRecordPtr m_patient;
    BRRecordPtr m_currentBefore;
};

// A change of one field of one examination (or of the patient, for the identifier and the birth date,
// with `record` the examination shown at the time). Consecutive typing in one note merges into one step.
class BRChangeFieldCommand : public BRDocumentCommand
{
public:
    BRChangeFieldCommand(BRDocument* document, BRRecordPtr record, BRField field, BRFieldValue newValue,
                         QUndoCommand* parent = nullptr);

    BRField field() const { return m_field; }
    const BRRecordPtr& record() const { return m_record; }
    // Whether the new value differs from the one the record holds now.
    bool changesAnything() const { return m_oldValue != m_newValue; }

    void redo() override;
    void undo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand* other) override;
    // The note typed on in this step's examination of `patient`, given to the record at once: what
    // merging a step for it would do. False, with nothing done, for another field, examination or patient,
    // or a note that would leave nothing to undo (the step is then pushed, and dropped as obsolete).
    bool continueTyping(const PatientRecordPtr& patient, const BRRecordPtr& record, const QString& note);

private:
    BRRecordPtr m_record;
    BRField m_field;
    BRFieldValue m_oldValue;
    BRFieldValue m_newValue;
};

// Appends a new examination, which becomes current.
class BRAddExaminationCommand : public BRDocumentCommand
{
public:
    explicit BRAddExaminationCommand(BRDocument* document, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    BRRecordPtr m_added;
};

// Deletes the examination at an index; the one after it (or the new last one) becomes current. Deleting
// the only examination puts a fresh one in its place, so that the window always has one to show.
class BRDeleteExaminationCommand : public BRDocumentCommand
{
public:
    BRDeleteExaminationCommand(BRDocument* document, std::int64_t index, QUndoCommand* parent = nullptr);
    void redo() override;
    void undo() override;

private:
    std::int64_t m_index;
    BRRecordPtr m_deleted;
    BRRecordPtr m_replacement;
};

// Puts the examinations into a new order (by exam date), the current one staying current.
class BRReorderCommand : public BRDocumentCommand
{
public:
    BRReorderCommand(BRDocument* document, QList<BRRecordPtr> newOrder, QUndoCommand* parent = nullptr);
    // The examinations in ascending exam date order (stable: equal dates keep their order).
    static QList<BRRecordPtr> sortedByDate(QList<BRRecordPtr> records);
    void redo() override;
    void undo() override;

private:
    QList<BRRecordPtr> m_oldOrder;
    QList<BRRecordPtr> m_newOrder;
};
