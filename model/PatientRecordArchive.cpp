/*
 * Turns a patient into the bytes of a document and back, using one archiver or unarchiver per
 * call, so nothing is shared between calls. What an object contains is left to the encodeWithCoder
 * and initWithCoder members of the record classes; here only the root is chosen and checked.
 */
#include "model/PatientRecordArchive.h"

#include "platform/core/Archiver.h"
#include "platform/core/Unarchiver.h"

namespace PatientRecordArchive {

QByteArray archivedDataWithRootObject(const PatientRecord& root)
{
    // About 50 bytes per examination with a short note; reserving avoids regrowing the buffer.
    Archiver coder(256 + 64 * root.brRecordsArray().size());
    coder.encodeObject(&root, PatientRecord::kArchiveClass, [&] { root.encodeWithCoder(coder); });
    return coder.data();
}

std::shared_ptr<PatientRecord> unarchiveObjectWithData(const QByteArray& data)
{
    Unarchiver coder(data);
    // Both classes must be known before decodeObject(), because the examinations are decoded while
    // the root is still being read.
    coder.registerClass<PatientRecord>("PatientRecord", &PatientRecord::initWithCoder);
    coder.registerClass<BRRecord>("BRRecord", &BRRecord::initWithCoder);
    const qint64 rootAt = coder.offset();
    const ArchivedObject* root = coder.decodeObject();
    // Checked before the nil test, so a nil root followed by more data is refused too.
    if (!coder.atEnd())
        coder.fail("data after the root object (a document holds exactly one object)");
    if (!root)
        return nullptr;
    std::shared_ptr<PatientRecord> patient = root->customAs<PatientRecord>();
    if (!patient)
        coder.fail("the root object is of class " + Unarchiver::excerpt(root->className()) +
                       ", not a PatientRecord",
                   rootAt);
    return patient;
}

} // namespace PatientRecordArchive
