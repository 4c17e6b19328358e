#include "document/BRDocument.h"

#include "model/PatientRecordArchive.h"
#include "platform/core/DateFormatter.h"

#include <QCoreApplication>
#include <QUndoStack>
#include <stdexcept>

BRDocument::BRDocument(QObject* parent) : LoomworkDocument(parent) {}

BRDocument::~BRDocument()
{
    // The base destroys the window after this object's own part is gone: nothing in it may call back, and
    // the focus leaving its widgets must not reach this object's Edit menu either.
    disconnectWindow();
    if (QCoreApplication* application = QCoreApplication::instance())
        disconnect(application, nullptr, this, nullptr);
}

QByteArray BRDocument::dataRepresentationOfType(const QString&)
{
    if (!m_patientRecord)
        throw std::logic_error("The document has no patient to save.");
    return PatientRecordArchive::archivedDataWithRootObject(*m_patientRecord);
}

bool BRDocument::loadDataRepresentation(const QByteArray& data, const QString&)
{
    // Decoding comes first: a damaged file throws here and the document keeps what it had.
    return takePatient(PatientRecordArchive::unarchiveObjectWithData(data), window() != nullptr);
}

bool BRDocument::decodesBesideWindow() const
{
    return true;
}

std::function<bool()> BRDocument::decodeDataRepresentation(const QByteArray& data, const QString&)
{
    // Touches nothing of the document: this runs on another thread. The patient is taken before
    // windowControllerDidLoadNib, which makes a patient of a nil root, as for a window not built yet.
    std::shared_ptr<PatientRecord> decoded = PatientRecordArchive::unarchiveObjectWithData(data);
    // The graphs' first paint reads every age: worked out here, beside the window, they are ready for it.
    AgeTable ages = decoded ? ageTableOf(*decoded) : AgeTable();
    return [this, decoded = std::move(decoded), ages = std::move(ages)]() mutable {
        m_ages = std::move(ages);
        return takePatient(std::move(decoded), false);
    };
}

bool BRDocument::takePatient(std::shared_ptr<PatientRecord> decoded, bool windowSetUp)
{
    m_patientRecord = std::move(decoded);
    // Steps made for the patient replaced would change nothing now.
    undoStack()->clear();
    m_shownPatient.reset();
    m_shownRecord.reset();
    if (windowSetUp)
        ensureShowablePatient();
    return true;
}

void BRDocument::documentDidRevert()
{
    ensureShowablePatient();
    LoomworkDocument::documentDidRevert();
    setXAxisForData();
}

void BRDocument::ensureShowablePatient()
{
    if (!m_patientRecord)
        m_patientRecord = std::make_shared<PatientRecord>();
    if (m_patientRecord->brRecordsArray().isEmpty())
        m_patientRecord->addBRRecord();
    if (currentExam() < 0 || currentExam() > lastExam())
        setCurrentExam(lastExam());
}

QString BRDocument::windowNibName() const
{
    return QStringLiteral("MyDocument");
}

std::unique_ptr<DateFormatter> BRDocument::createDateFormatter() const
{
    return DateFormatter::createShortStyle();
}

const BRRecordPtr& BRDocument::recordAt(std::int64_t i) const
{
    if (!m_patientRecord)
        throw std::out_of_range("The document has no patient.");
    const QList<BRRecordPtr>& records = m_patientRecord->brRecordsArray();
    if (i < 0 || i >= records.size())
        throw std::out_of_range("Examination index " + std::to_string(i) + " is outside the list of " +
                                std::to_string(records.size()) + ".");
    return records.at(static_cast<qsizetype>(i));
}

BRRecordPtr BRDocument::currentRecord() const
{
    return recordAt(currentExam());
}
