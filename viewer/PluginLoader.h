#pragma once

#include "viewer/PluginFilter.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// What a plug-in bundle's "Info.json" says: the class the host instantiates, the module holding it
// and the plug-in's menu titles.
struct PluginDescription
{
    QString bundlePath;     // absolute path of the bundle folder
    QString principalClass; // "principalClass"
    QString executable;     // "executable": the module's file name inside the bundle
    QStringList menuTitles; // "menuTitles"; the principal class when the description gives none

    QString modulePath() const;
    // True when name is the principal class or one of the menu titles.
    bool answersTo(const QString& name) const;

    // Reads bundlePath/Info.json; nullopt and a reason in *error for a missing or malformed
    // description, one that names no class or no module, or a module file that is not there.
    static std::optional<PluginDescription> readFromBundle(const QString& bundlePath,
                                                           QString* error = nullptr);
};

// Finds plug-in bundles in a plug-ins folder and instantiates their principal classes.
// Modules are loaded with QLibrary and never unloaded: objects they made may outlive any one loader.
class PluginLoader
{
public:
    // The plug-ins folder of an installed host: the viewer-host/plugins folder of the installation's
    // library folder, found from the program's own folder so that the installation can be moved.
    static QString defaultFolder();

    // The bundles of the folder: each subfolder with an "Info.json" (and the folder itself when it
    // holds one). Bundles whose description is refused are left out, each with a line in *problems.
    static QList<PluginDescription> descriptionsInFolder(const QString& folder,
                                                         QStringList* problems = nullptr);

    // Loads the module and asks its factory for the principal class; nullptr and a reason in *error
    // when the module does not load, is built for another plug-in interface version, has no factory
    // or does not know the class.
    static std::unique_ptr<PluginFilter> instantiate(const PluginDescription& description,
                                                     QString* error = nullptr);
};
