// Feeds arbitrary bytes to the document reader and to the generic stream walker. Either may refuse the
// input with ArchiveError; anything else (a crash, a sanitizer report, a hang, another exception) is a
// finding. A patient that does load must survive a write and a second read unchanged.
#include "model/PatientRecordArchive.h"
#include "platform/core/Unarchiver.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool samePatient(const PatientRecord& a, const PatientRecord& b)
{
    const auto sameDate = [](const std::optional<Date>& x, const std::optional<Date>& y) {
        return x.has_value() == y.has_value() &&
               (!x || x->timeIntervalSinceReferenceDate() == y->timeIntervalSinceReferenceDate());
    };
    if (a.referenceString() != b.referenceString() || !sameDate(a.birthDate(), b.birthDate()) ||
        a.brRecordsArray().size() != b.brRecordsArray().size())
        return false;
    for (qsizetype i = 0; i < a.brRecordsArray().size(); ++i) {
        const BRRecord& r = *a.brRecordsArray()[i];
        const BRRecord& s = *b.brRecordsArray()[i];
        if (r.note() != s.note() || !sameDate(r.examDate(), s.examDate()) ||
            r.airTrapping() != s.airTrapping() || r.linearMarkings() != s.linearMarkings() ||
            r.nodularCystic() != s.nodularCystic() || r.largeLesions() != s.largeLesions() ||
            r.generalSeverity() != s.generalSeverity())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto patient = PatientRecordArchive::unarchiveObjectWithData(bytes);
        if (patient) {
            const QByteArray again = PatientRecordArchive::archivedDataWithRootObject(*patient);
            const auto reread = PatientRecordArchive::unarchiveObjectWithData(again);
            if (!reread || !samePatient(*patient, *reread))
                std::abort();
        }
    } catch (const ArchiveError&) {
    }
    try {
        Unarchiver walker(bytes);
        walker.decodeRemainingGroups();
    } catch (const ArchiveError&) {
    }
    return 0;
}
