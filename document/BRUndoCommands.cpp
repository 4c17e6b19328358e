/*
 * Turns edits of a patient's records into steps for Qt's undo stack. Each step takes its document
 * and patient at construction, and redo() and undo() first ask patient(), which gives null once
 * the document holds another patient. Field changes go through fieldValue and setFieldValue, while
 * the series commands edit the list that brRecordsArray() returns. The steps keep pointers to
 * records, not copies, so undo and redo must put back the same objects: other steps on the stack
 * may refer to them.
 */
#include "document/BRUndoCommands.h"

#include "document/BRDocument.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

QString localized(const char* key)
{
    return QCoreApplication::translate("BRDocument", key);
}

// Consecutive typing in one note is one step.
constexpr int kNoteTypingId = 1;

} // namespace

// What this returns for a field can be handed back to setFieldValue for the same field, which is
// how undo restores it. A value outside the enum falls through to an empty text, the variant's
// first alternative.
BRFieldValue fieldValue(const PatientRecord& patient, const BRRecord& record, BRField field)
{
    switch (field) {
    case BRField::Identifier:
        return patient.referenceString();
    case BRField::BirthDate:
        return patient.birthDate();
    case BRField::ExamDate:
        return record.examDate();
    case BRField::Note:
        return record.note();
    case BRField::AirTrapping:
        return record.airTrapping();
    case BRField::LinearMarkings:
        return record.linearMarkings();
    case BRField::NodularCystic:
        return record.nodularCystic();
    case BRField::LargeLesions:
        return record.largeLesions();
    case BRField::GeneralSeverity:
        return record.generalSeverity();
    }
    return {};
}

void setFieldValue(PatientRecord& patient, BRRecord& record, BRField field, const BRFieldValue& value)
{
    // std::get throws std::bad_variant_access when the value holds another alternative, so the
    // value's type has to match the field. The lambdas run only inside the chosen case; reading
    // all three up front would throw for every field.
    const auto text = [&value] { return std::get<std::optional<QString>>(value); };
    const auto date = [&value] { return std::get<std::optional<Date>>(value); };
    const auto points = [&value] { return std::get<std::int64_t>(value); };
    switch (field) {
    case BRField::Identifier:
        patient.setReferenceString(text());
        break;
    case BRField::BirthDate:
        patient.setBirthDate(date());
        break;
    case BRField::ExamDate:
        record.setExamDate(date());
        break;
    case BRField::Note:
        record.setNote(text());
        break;
    case BRField::AirTrapping:
        record.setAirTrapping(points());
        break;
    case BRField::LinearMarkings:
        record.setLinearMarkings(points());
        break;
    case BRField::NodularCystic:
        record.setNodularCystic(points());
        break;
    case BRField::LargeLesions:
        record.setLargeLesions(points());
        break;
    case BRField::GeneralSeverity:
        record.setGeneralSeverity(points());
        break;
    }
}

QString fieldChangeName(BRField field)
{
    switch (field) {
    case BRField::Identifier:
        return localized("Change Identifier");
    case BRField::BirthDate:
        return localized("Change Birth Date");
    case BRField::ExamDate:
        return localized("Change Exam Date");
    case BRField::Note:
        return localized("Typing in Note");
    case BRField::AirTrapping:
        return localized("Change Air Trapping");
    case BRField::LinearMarkings:
        return localized("Change Linear Markings");
    case BRField::NodularCystic:
        return localized("Change Nodular Cystic");
    case BRField::LargeLesions:
        return localized("Change Large Lesions");
    case BRField::GeneralSeverity:
        return localized("Change General Severity");
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------------

BRDocumentCommand::BRDocumentCommand(BRDocument* document, const QString& text, QUndoCommand* parent)
    : QUndoCommand(text, parent), m_document(document), m_patient(document->patientRecord())
{
    if (m_patient && document->currentExam() >= 0 && document->currentExam() <= document->lastExam())
        m_currentBefore = m_patient->brRecordsArray().at(static_cast<qsizetype>(document->currentExam()));
}

PatientRecord* BRDocumentCommand::patient() const
{
    // A step made for a patient the document no longer holds changes nothing.
    return m_patient && m_document->patientRecord() == m_patient ? m_patient.get() : nullptr;
}

void BRDocumentCommand::show(const BRRecordPtr& record, std::optional<BRField> field) const
{
    m_document->showChangedRecord(record, field);
}

// ---------------------------------------------------------------------------------------------------------

BRChangeFieldCommand::BRChangeFieldCommand(BRDocument* document, BRRecordPtr record, BRField field,
                                           BRFieldValue newValue, QUndoCommand* parent)
    : BRDocumentCommand(document, fieldChangeName(field), parent), m_record(std::move(record)),
      m_field(field), m_newValue(std::move(newValue))
{
    // The old value is read here, before redo() first writes the new one. A command made after the
    // record was changed would remember the changed value, and its undo would restore nothing.
    if (m_patient && m_record)
        m_oldValue = fieldValue(*m_patient, *m_record, m_field);
}

void BRChangeFieldCommand::redo()
{
    if (PatientRecord* p = patient(); p && m_record) {
        setFieldValue(*p, *m_record, m_field, m_newValue);
        show(m_record, m_field);
    }
}

void BRChangeFieldCommand::undo()
{
    if (PatientRecord* p = patient(); p && m_record) {
        setFieldValue(*p, *m_record, m_field, m_oldValue);
        show(m_record, m_field);
    }
}

int BRChangeFieldCommand::id() const
{
    // QUndoStack offers mergeWith only commands with equal ids, and -1 means never merge, so a
    // changed date or category stays a step of its own.
    return m_field == BRField::Note ? kNoteTypingId : -1;
}

bool BRChangeFieldCommand::mergeWith(const QUndoCommand* other)
{
    const auto* typing = dynamic_cast<const BRChangeFieldCommand*>(other);
    // Equal ids are not enough: typing in another examination's note carries the same id but must
    // stay a separate step.
    if (!typing || typing->m_field != BRField::Note || m_field != BRField::Note ||
        typing->m_record != m_record || typing->m_patient != m_patient)
        return false;
    // Only the new value moves on and the old one stays, so the steps "a" to "ab" and "ab" to
    // "abc" become one from "a" to "abc".
    m_newValue = typing->m_newValue;
    // Typing that ends where it began leaves nothing to undo.
    setObsolete(m_newValue == m_oldValue);
    return true;
}

bool BRChangeFieldCommand::continueTyping(const PatientRecordPtr& patient, const BRRecordPtr& record,
                                          const QString& note)
{
    // this->patient() is needed besides the pointer comparison, since the document may have moved
    // on to another patient while this step and the caller still hold the old one.
    if (m_field != BRField::Note || !m_record || m_record != record || !m_patient || m_patient != patient ||
        !this->patient())
        return false;
    BRFieldValue typed = std::optional<QString>(note);
    // With a step from "a" to "ab", typing back to "a" ends here; pushing a new step then lets
    // mergeWith mark this one obsolete, so that the stack drops it.
    if (typed == m_oldValue)
        return false;
    m_newValue = std::move(typed);
    // No command is pushed on this path, so no redo() will write the note; it has to be set here.
    setFieldValue(*m_patient, *m_record, m_field, m_newValue);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

BRAddExaminationCommand::BRAddExaminationCommand(BRDocument* document, QUndoCommand* parent)
    : BRDocumentCommand(document, localized("Add Examination"), parent)
{
}

void BRAddExaminationCommand::redo()
{
    PatientRecord* p = patient();
    if (!p)
        return;
    if (!m_added) {
        // The series operation makes the examination, with its defaults and the moment of making.
        m_document->addExamination();
        // Kept so that a later redo appends this very record. Field changes made after the first
        // redo point to it, and a freshly made record would leave them editing one outside the
        // list.
        m_added = p->brRecordsArray().last();
    } else {
        p->brRecordsArray().append(m_added);
    }
    show(m_added);
}

void BRAddExaminationCommand::undo()
{
    PatientRecord* p = patient();
    if (!p)
        return;
    p->brRecordsArray().removeOne(m_added);
    show(m_currentBefore);
}

// ---------------------------------------------------------------------------------------------------------

BRDeleteExaminationCommand::BRDeleteExaminationCommand(BRDocument* document, std::int64_t index,
                                                       QUndoCommand* parent)
    : BRDocumentCommand(document, localized("Delete Examination"), parent), m_index(index)
{
}

void BRDeleteExaminationCommand::redo()
{
    PatientRecord* p = patient();
    if (!p)
        return;
    QList<BRRecordPtr>& records = p->brRecordsArray();
    if (m_index < 0 || m_index >= records.size())
        return;
    m_deleted = records.takeAt(static_cast<qsizetype>(m_index));
    if (records.isEmpty()) {
        // The replacement is made once and reused on each later redo, for the same reason as an
        // added examination: later steps may point to it.
        if (!m_replacement) {
            p->addBRRecord();
            m_replacement = records.last();
        } else {
            records.append(m_replacement);
        }
    }
    // The index now names the examination that followed. Deleting index 2 of three leaves two, so
    // min(2, 1) shows index 1; deleting index 0 shows the new index 0.
    show(records.at(std::min(static_cast<qsizetype>(m_index), records.size() - 1)));
}

void BRDeleteExaminationCommand::undo()
{
    PatientRecord* p = patient();
    if (!p || !m_deleted)
        return;
    QList<BRRecordPtr>& records = p->brRecordsArray();
    if (m_replacement)
        records.removeOne(m_replacement);
    records.insert(std::min(static_cast<qsizetype>(m_index), records.size()), m_deleted);
    show(m_deleted);
}

// ---------------------------------------------------------------------------------------------------------

BRReorderCommand::BRReorderCommand(BRDocument* document, QList<BRRecordPtr> newOrder, QUndoCommand* parent)
    : BRDocumentCommand(document, localized("Sort by Date"), parent), m_newOrder(std::move(newOrder))
{
    if (m_patient)
        m_oldOrder = m_patient->brRecordsArray();
}

// Takes the list by value and sorts that copy, so the caller's order is untouched until a command
// applies the result. Entries must not be null, as the comparison dereferences them.
QList<BRRecordPtr> BRReorderCommand::sortedByDate(QList<BRRecordPtr> records)
{
    std::stable_sort(records.begin(), records.end(),
                     [](const BRRecordPtr& a, const BRRecordPtr& b) { return a->compare(*b) < 0; });
    return records;
}

void BRReorderCommand::redo()
{
    if (PatientRecord* p = patient()) {
        // Replaces the whole list, so m_newOrder must hold the same records as the list did at
        // construction; one missing from it would vanish from the patient until undo.
        p->brRecordsArray() = m_newOrder;
        show(m_currentBefore);
    }
}

void BRReorderCommand::undo()
{
    if (PatientRecord* p = patient()) {
        p->brRecordsArray() = m_oldOrder;
        show(m_currentBefore);
    }
}
