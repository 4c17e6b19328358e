/*
 * Builds the description that the application main works from: names, translations, one document
 * type and three callbacks. The callbacks run later than this function, so the controllers are
 * created when loadMainInterface is called, not here.
 */
#include "app/MainInterface.h"

#include "app/BRAppController.h"
#include "clinic/ClinicController.h"
#include "document/BRDocument.h"

ApplicationDescription pelionApplicationDescription()
{
    ApplicationDescription description;
    description.organizationName = QStringLiteral("Pelion");
    description.applicationName = QStringLiteral("Pelion");
    description.applicationDisplayName = QStringLiteral("Pelion");
    description.desktopFileName = QStringLiteral("org.pelion.Pelion");
    description.translations = {QStringLiteral("pelion"), QStringLiteral("clinic")};
    // The last string is a user defaults key, not an extension; BRAppController registers its
    // default value, so both spellings must match.
    description.documentTypes.append(DocumentType{QStringLiteral("Pelion Document"),
                                                  QStringLiteral("BRDocument"), [] { return new BRDocument; },
                                                  QStringLiteral("DataFile Extension")});
    description.loadMainInterface = [](QObject* owner) {
        // Both controllers get owner as their QObject parent, which deletes them.
        auto* controller = new BRAppController(owner);
        controller->setObjectName(QStringLiteral("BRAppController"));
        auto* clinic = new ClinicController(owner);
        clinic->setObjectName(QStringLiteral("ClinicController"));
    };
    description.pathsForArguments = &ClinicController::pathsForArguments;
    description.openFolder = [](const QString& folder) {
        // Without a shared controller the folder is reported as not opened.
        ClinicController* clinic = ClinicController::sharedClinicController();
        return clinic && clinic->openFolder(folder);
    };
    return description;
}
