#include "platform/widgets/SystemFonts.h"

#include "platform/core/LocalTimeZone.h"
#include "platform/core/WarmUp.h"

#include <QtGlobal>
#include <clocale>
#include <fontconfig/fontconfig.h>

namespace {

WarmUp& configurationLoad()
{
    // Never destroyed: a process that ends without join() must not end on a joinable thread.
    static auto* load = new WarmUp([] { FcInit(); });
    return *load;
}

} // namespace

namespace SystemFonts {

void loadBeforeApplication()
{
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") || qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"))
        return;
    std::setlocale(LC_ALL, "");
    // TZ is set before any other thread of the program runs.
    LocalTimeZone::fixForThisProcess();
    load();
}

void load()
{
    configurationLoad().start();
}

void awaitLoad()
{
    configurationLoad().awaitOrTake();
}

void join()
{
    configurationLoad().join();
}

} // namespace SystemFonts
