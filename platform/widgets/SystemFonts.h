#pragma once

// The system's font configuration (fontconfig's configuration files and font caches), which Qt loads on
// the thread that lays out the first text: loaded instead on a thread of its own while the application
// object is built and the first document is read, and awaited, not loaded again, by the first window.
namespace SystemFonts {

// First thing in main, before the QApplication is created: sets the locale from the environment, as the
// application object would (fontconfig reads the numbers of its configuration in it), and starts the load.
// Qt's X11 and Wayland plug-ins take the launcher's start-up notification out of the environment while the
// application object is built, and fontconfig reads the environment as it loads: with such a variable
// there, the load is left to load(), once the application object exists.
void loadBeforeApplication();
// Starts the load now, unless it has started; the application object exists, so the thread also has Qt
// list the system's fonts once the configuration is loaded. Where no thread can start, Qt loads the
// configuration when the first text needs it, as without the warm-up.
void load();
// On the main thread before the first text is laid out (the first window or dialog): waits while the load
// is under way, so that Qt finds it done instead of loading the configuration a second time beside it;
// returns at once when it is done or has not begun (Qt then loads it, and the thread no longer does).
void awaitLoad();
// Waits for the loading thread to end; before the process ends.
void join();

} // namespace SystemFonts
