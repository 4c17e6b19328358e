#include "app/MainInterface.h"

#include "app/BRAppController.h"
#include "document/BRDocument.h"

ApplicationDescription pelionApplicationDescription()
{
    ApplicationDescription description;
    description.organizationName = QStringLiteral("Pelion");
    description.applicationName = QStringLiteral("Pelion");
    description.applicationDisplayName = QStringLiteral("Pelion");
    description.desktopFileName = QStringLiteral("org.pelion.Pelion");
    description.translations = {QStringLiteral("pelion")};
    description.documentTypes.append(DocumentType{QStringLiteral("Pelion Document"),
                                                  QStringLiteral("BRDocument"), [] { return new BRDocument; },
                                                  QStringLiteral("DataFile Extension")});
    description.loadMainInterface = [](QObject* owner) {
        auto* controller = new BRAppController(owner);
        controller->setObjectName(QStringLiteral("BRAppController"));
    };
    return description;
}
