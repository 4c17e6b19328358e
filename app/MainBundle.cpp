// The program's bundle description, declared to the application main before main() runs.
#include "app/MainInterface.h"
#include "platform/widgets/ApplicationMain.h"

namespace {
const bool registered = registerMainBundle(pelionApplicationDescription());
}
