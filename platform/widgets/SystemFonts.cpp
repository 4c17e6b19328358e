#include "platform/widgets/SystemFonts.h"

#include "platform/core/LocalTimeZone.h"
#include "platform/core/WarmUp.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QtGlobal>
#include <atomic>
#include <clocale>
#include <fontconfig/fontconfig.h>

namespace {

// Set once the application object is whole: Qt's font database needs it.
std::atomic<bool> applicationBuilt{false};

WarmUp& configurationLoad()
{
    // Never destroyed: a process that ends without join() must not end on a joinable thread.
    static auto* load = new WarmUp([] {
        FcInit();
        // Qt's list of the system's fonts, which the first text needs next, when the application object
        // was built meanwhile; Qt's own lock keeps a main thread that needs it first from listing them twice.
        if (applicationBuilt.load())
            QFontDatabase::families();
    });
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
    applicationBuilt.store(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr);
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
