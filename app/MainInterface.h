#pragma once

#include "platform/widgets/ApplicationMain.h"

// Pelion's bundle description: names, the patient document type and its class, and the main interface,
// which holds the application controller BRAppController.
ApplicationDescription pelionApplicationDescription();
