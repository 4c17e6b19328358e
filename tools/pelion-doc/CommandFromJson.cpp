// pelion-doc from-json IN.json OUT: writes the document that the JSON describes, whole or not at all.
#include "model/PatientRecordArchive.h"
#include "platform/core/Archiver.h"
#include "tools/pelion-doc/PatientJson.h"
#include "tools/pelion-doc/PelionDoc.h"

namespace pelion_doc {

int runFromJson(const QStringList& arguments)
{
    const QString& in = arguments.at(0);
    const QString& out = arguments.at(1);
    const auto patient = patientFromJson(readWholeFile(in), in);
    QByteArray data;
    if (patient) {
        data = PatientRecordArchive::archivedDataWithRootObject(*patient);
    } else {
        Archiver nilRoot;
        nilRoot.encodeNilObject();
        data = nilRoot.data();
    }
    writeWholeFile(out, data);
    return kOk;
}

} // namespace pelion_doc
