/*
 * Adds the default document extension, pelion, to the user defaults once the inherited
 * awakeFromNib has run.
 */
#include "app/BRAppController.h"

#include "platform/core/UserDefaults.h"

#include <QVariantMap>

void BRAppController::awakeFromNib()
{
    LoomworkAppController::awakeFromNib();
    QVariantMap defaults;
    defaults.insert(QStringLiteral("DataFile Extension"), QStringLiteral("pelion"));
    UserDefaults::standardUserDefaults().registerDefaults(defaults);
}
