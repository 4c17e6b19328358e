#include "app/MainInterface.h"

#include "app/BRAppController.h"
#include "app/StandInDocument.h"

namespace {

// The class of the patient document. A stand-in until the patient document exists; switching is these
// two lines and the include above.
using PatientDocumentClass = StandInDocument;
const QString patientDocumentClassName = QStringLiteral("StandInDocument");

} // namespace

ApplicationDescription pelionApplicationDescription()
{
    ApplicationDescription description;
    description.organizationName = QStringLiteral("Pelion");
    description.applicationName = QStringLiteral("Pelion");
    description.applicationDisplayName = QStringLiteral("Pelion");
    description.desktopFileName = QStringLiteral("org.pelion.Pelion");
    description.translations = {QStringLiteral("pelion")};
    description.documentTypes.append(DocumentType{QStringLiteral("Pelion Document"), patientDocumentClassName,
                                                  [] { return new PatientDocumentClass; },
                                                  QStringLiteral("DataFile Extension")});
    description.loadMainInterface = [](QObject* owner) {
        auto* controller = new BRAppController(owner);
        controller->setObjectName(QStringLiteral("BRAppController"));
    };
    return description;
}
