// How BRRecord and PatientRecord are written to and read from the document file (a typedstream). The
// reader takes nothing on trust: every member must be of the kind the class writes, or the whole file
// is refused, so a patient is never half built from a damaged or foreign file.
#include "model/BRRecord.h"
#include "model/PatientRecord.h"
#include "platform/core/Archiver.h"
#include "platform/core/Unarchiver.h"

#include <stdexcept>
#include <string>

namespace {

const char* kindName(const ArchivedObject& object)
{
    switch (object.kind) {
    case ArchivedObject::Kind::String:
        return "text";
    case ArchivedObject::Kind::Date:
        return "date";
    case ArchivedObject::Kind::Array:
        return "list";
    default:
        return "object";
    }
}

// The decoders use the object right after their check with no else branch, so this must not
// return. The caller takes the offset before decoding, which makes the error point at the start of
// the group and not past it.
[[noreturn]] void wrongKind(Unarchiver& coder, const std::string& what, const ArchivedObject& found,
                            const char* wanted, qint64 at)
{
    coder.fail(what + " is a " + kindName(found) + " of class " + Unarchiver::excerpt(found.className()) +
                   ", not " + wanted,
               at);
}

// Nil comes back as nullopt and an empty text as an empty string. encodeText() keeps the same
// distinction, so both survive a save and a load.
std::optional<QString> decodeText(Unarchiver& coder, const char* what)
{
    const qint64 at = coder.offset();
    const ArchivedObject* object = coder.decodeObject();
    if (!object)
        return std::nullopt;
    // The kind alone is not enough: a reference can lead to an object whose contents are still
    // being read, and `complete` rules that out.
    if (object->kind != ArchivedObject::Kind::String || !object->complete)
        wrongKind(coder, what, *object, "a text", at);
    return object->string;
}

std::optional<Date> decodeDate(Unarchiver& coder, const char* what)
{
    const qint64 at = coder.offset();
    const ArchivedObject* object = coder.decodeObject();
    if (!object)
        return std::nullopt;
    if (object->kind != ArchivedObject::Kind::Date || !object->complete)
        wrongKind(coder, what, *object, "a date", at);
    // The stream holds a bare number of seconds, so an infinity or a NaN can arrive here under a
    // perfectly valid date object.
    const Date date(object->date);
    // Not a moment at all, and it would break the ordering of examinations.
    if (!date.isFinite())
        coder.fail(std::string(what) + " is not a finite number of seconds", at);
    return date;
}

void encodeText(Archiver& coder, const std::optional<QString>& text)
{
    if (text)
        coder.encodeString(*text);
    else
        coder.encodeNilObject();
}

void encodeDate(Archiver& coder, const std::optional<Date>& date)
{
    if (date)
        coder.encodeDate(*date);
    else
        coder.encodeNilObject();
}

} // namespace

// Members are written without names, so their order is the format, and initWithCoder() must read
// them in the same order. Swapping two of the five integers on one side would raise no error,
// since all have type "i"; the values would just land in each other's fields.
void BRRecord::encodeWithCoder(Archiver& coder) const
{
    encodeText(coder, itsNote);
    encodeDate(coder, m_examDate);
    // Each integer becomes a group of its own. The fields are 64 bits wide but the stream keeps
    // the low 32, read as signed: 4294967295 is written as -1.
    for (std::int64_t value :
         {m_airTrapping, m_linearMarkings, m_nodularCystic, m_largeLesions, m_generalSeverity})
        coder.encodeValueOfObjCType("i", static_cast<std::int32_t>(static_cast<std::uint32_t>(value)));
}

// Starts from a blank record and fills it in stream order. When a decode call throws, the
// half-filled record is dropped with the local pointer and never reaches the caller.
std::shared_ptr<BRRecord> BRRecord::initWithCoder(Unarchiver& coder)
{
    auto record = std::make_shared<BRRecord>(Blank{});
    record->itsNote = decodeText(coder, "the note of an examination");
    record->m_examDate = decodeDate(coder, "the exam date of an examination");
    record->m_airTrapping = coder.decodeValueOfObjCType("i");
    record->m_linearMarkings = coder.decodeValueOfObjCType("i");
    record->m_nodularCystic = coder.decodeValueOfObjCType("i");
    record->m_largeLesions = coder.decodeValueOfObjCType("i");
    record->m_generalSeverity = coder.decodeValueOfObjCType("i");
    return record;
}

// Writes reference, birth date and list, the order initWithCoder() expects. The list and the
// examinations go by address, so a record that stands in the list twice is written in full once
// and as a reference the second time.
void PatientRecord::encodeWithCoder(Archiver& coder) const
{
    encodeText(coder, m_referenceString);
    encodeDate(coder, m_birthDate);
    coder.encodeArray(&m_records, m_records.size(), [&](std::int64_t i) {
        const BRRecordPtr& record = m_records[static_cast<qsizetype>(i)];
        // A nil element could never be read back: refuse to write such a file at all.
        if (!record)
            throw std::invalid_argument("PatientRecord: the examination list holds a null record");
        coder.encodeObject(record.get(), BRRecord::kArchiveClass, [&] { record->encodeWithCoder(coder); });
    });
}

std::shared_ptr<PatientRecord> PatientRecord::initWithCoder(Unarchiver& coder)
{
    // The version belongs to the class as written in the stream, and decides below whether one
    // more integer follows the list.
    const std::optional<std::int64_t> version = coder.versionForClassName("PatientRecord");
    auto patient = std::make_shared<PatientRecord>(Blank{});
    patient->m_referenceString = decodeText(coder, "the patient's reference");
    patient->m_birthDate = decodeDate(coder, "the patient's birth date");

    const qint64 listAt = coder.offset();
    const ArchivedObject* list = coder.decodeObject();
    if (!list)
        coder.fail("the examination list is missing (nil)", listAt);
    if (list->kind != ArchivedObject::Kind::Array || !list->complete)
        wrongKind(coder, "the examination list", *list, "a list", listAt);
    patient->m_records.reserve(static_cast<qsizetype>(list->elements().size()));
    // The elements were already decoded as part of the list, so this loop reads nothing more from
    // the stream; it checks them and takes them over in stream order, repeated ones included.
    for (std::size_t i = 0; i < list->elements().size(); ++i) {
        const ArchivedObject* element = list->elements()[i].object;
        const std::string what = "element " + std::to_string(i) + " of the examination list";
        // A nil element has no offset of its own, so the error points at the list.
        if (!element)
            coder.fail(what + " is nil", list->offset);
        BRRecordPtr record = element->customAs<BRRecord>();
        // A null result has two causes, told apart by the class name: an object of another class,
        // or a BRRecord that is not finished yet because the data refers back to it from inside.
        if (!record)
            coder.fail(
                what + " is of class " + Unarchiver::excerpt(element->className()) +
                    (element->className() == "BRRecord" ? " but still being read" : ", not a BRRecord"),
                element->offset);
        patient->m_records.append(std::move(record));
    }
    // Version 1 has one more integer after the list. It is read and dropped so that the reader
    // stands at the end of the object; encodeWithCoder() has no counterpart for it.
    if (version == 1)
        coder.decodeValueOfObjCType("i");
    return patient;
}
