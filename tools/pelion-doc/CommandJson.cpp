// pelion-doc json FILE: the document as JSON (see PatientJson.h).
#include "tools/pelion-doc/PatientJson.h"
#include "tools/pelion-doc/PelionDoc.h"

namespace pelion_doc {

int runJson(const QStringList& arguments)
{
    const QString& file = arguments.at(0);
    const auto patient = readDocument(file);
    JsonWriter out;
    writePatientJson(out, patient.get(), file);
    out.finish();
    writeStandardOutput(QByteArray::fromStdString(out.text()));
    return kOk;
}

} // namespace pelion_doc
