#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <cstdint>
#include <cstring>

class ViewerController;

// Base of every image-filter plug-in the viewer loads. The host creates one object per plug-in
// through the module's factory (PELION_EXPORT_PLUGIN), hands it the plug-in's settings, calls
// initPlugin() once, and before each filterImage() sets the viewer window the user ran it on. The
// host owns the object and deletes it before it quits; a plug-in's destructor plays the part of
// dealloc. The viewer controller is not owned: it belongs to the host.
//
// A plug-in is a folder (bundle) inside the host's plug-ins folder holding the module and a
// description "Info.json":
//   { "principalClass": "CorvelLink", "executable": "libcorvellink.so", "menuTitles": ["Corvel Link"] }
// "executable" is a file name inside the bundle folder; the host runs the plug-in named by its
// principal class or by one of its menu titles.
class PluginFilter : public QObject
{
    Q_OBJECT
public:
    PluginFilter();
    ~PluginFilter() override;

    // Called once by the host after the object is created and its settings are set.
    virtual void initPlugin();
    // Called by the host on the main thread, from its event loop, when the user picks one of the
    // plug-in's menu entries; menuName is that entry's title. The result is the plug-in's status
    // (0 for success).
    virtual std::int64_t filterImage(const QString& menuName);

    // The viewer window the plug-in runs on; set by the host before every filterImage().
    ViewerController* viewerController() const;

    // The plug-in's settings as the host stores them ("--set KEY=VALUE" on the host's command line).
    // A missing key gives an invalid QVariant.
    QVariant setting(const QString& key) const;
    QVariantMap settings() const;

    // Host side.
    void setViewerController(ViewerController* viewerController);
    void setSettings(const QVariantMap& settings);
    void setSetting(const QString& key, const QVariant& value);

private:
    QPointer<ViewerController> m_viewerController;
    QVariantMap m_settings;
};

// The version of this interface; the host refuses a module built against another one.
#define PELION_PLUGIN_API_VERSION 1

// Exports the module's entry points: pelion_create_plugin(className) returns a new ClassName when
// asked for that class (the caller owns it) and nullptr for any other name.
#define PELION_EXPORT_PLUGIN(ClassName)                                                                      \
    extern "C" __attribute__((visibility("default"))) int pelion_plugin_api_version()                        \
    {                                                                                                        \
        return PELION_PLUGIN_API_VERSION;                                                                    \
    }                                                                                                        \
    extern "C" __attribute__((visibility("default"))) PluginFilter* pelion_create_plugin(                    \
        const char* className)                                                                               \
    {                                                                                                        \
        if (className != nullptr && std::strcmp(className, #ClassName) == 0)                                 \
            return new ClassName;                                                                            \
        return nullptr;                                                                                      \
    }

using PelionCreatePluginFunction = PluginFilter* (*)(const char* className);
using PelionPluginApiVersionFunction = int (*)();
