// The plug-in module's entry points for the viewer.
#include "plugin/CorvelLink.h"

PELION_EXPORT_PLUGIN(CorvelLink)
