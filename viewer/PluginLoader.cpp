/*
 * Turns a plug-ins folder into plug-in objects in two steps. Descriptions are first read and
 * checked without loading any module, so a faulty bundle costs one line in the problem list and
 * the others stay usable. Only the description chosen by the caller is then instantiated: its
 * module is loaded, its interface version compared, and its factory asked for the principal class.
 * Failures come back as an empty result with a reason.
 */
#include "viewer/PluginLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>

namespace {

constexpr const char* kDescriptionFile = "Info.json";

// Callers may pass a null error when they do not want the reason.
bool refuse(QString* error, const QString& message)
{
    if (error)
        *error = message;
    return false;
}

} // namespace

QString PluginDescription::modulePath() const
{
    return QDir(bundlePath).filePath(executable);
}

bool PluginDescription::answersTo(const QString& name) const
{
    // The comparison is exact, including case, and an empty name matches nothing.
    return !name.isEmpty() && (name == principalClass || menuTitles.contains(name));
}

std::optional<PluginDescription> PluginDescription::readFromBundle(const QString& bundlePath, QString* error)
{
    PluginDescription description;
    // Made absolute first, so every path derived from it stays valid if the working directory
    // changes.
    description.bundlePath = QFileInfo(bundlePath).absoluteFilePath();
    const QString path = QDir(description.bundlePath).filePath(QLatin1String(kDescriptionFile));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        refuse(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    // A description is a few lines; anything large is not one.
    const QByteArray bytes = file.read(1 << 20);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (document.isNull() || !document.isObject()) {
        refuse(error, QStringLiteral("%1: not a JSON object (%2)").arg(path, parseError.errorString()));
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    // toString() gives an empty text for a missing key and for a value that is not a string, so
    // the two checks below cover both cases.
    description.principalClass = object.value(QLatin1String("principalClass")).toString();
    description.executable = object.value(QLatin1String("executable")).toString();
    if (description.principalClass.isEmpty()) {
        refuse(error, QStringLiteral("%1: names no principal class").arg(path));
        return std::nullopt;
    }
    if (description.executable.isEmpty()) {
        refuse(error, QStringLiteral("%1: names no module (\"executable\")").arg(path));
        return std::nullopt;
    }
    // QDir::filePath() returns an absolute name unchanged and would follow "../x.so" out of the
    // bundle. Refusing slashes and a leading dot rules out both forms, so this must come before
    // modulePath() is used.
    if (description.executable.contains(QLatin1Char('/')) ||
        description.executable.startsWith(QLatin1Char('.'))) {
        refuse(error, QStringLiteral("%1: the module \"%2\" is not a file name inside the bundle")
                          .arg(path, description.executable));
        return std::nullopt;
    }
    if (!QFileInfo(description.modulePath()).isFile()) {
        refuse(error, QStringLiteral("%1: the module %2 is missing").arg(path, description.modulePath()));
        return std::nullopt;
    }
    const QJsonValue titles = object.value(QLatin1String("menuTitles"));
    // A missing "menuTitles" is allowed: toArray() then gives an empty array and the loop below
    // does nothing. A null or a single string is refused.
    if (!titles.isUndefined() && !titles.isArray()) {
        refuse(error, QStringLiteral("%1: \"menuTitles\" is not a list").arg(path));
        return std::nullopt;
    }
    for (const QJsonValue& title : titles.toArray()) {
        if (!title.isString() || title.toString().isEmpty()) {
            refuse(error, QStringLiteral("%1: a menu title that is not a text").arg(path));
            return std::nullopt;
        }
        description.menuTitles.append(title.toString());
    }
    // Keeps the list from ever being empty in a returned description; the host relies on that when
    // it takes the first title.
    if (description.menuTitles.isEmpty())
        description.menuTitles.append(description.principalClass);
    return description;
}

QString PluginLoader::defaultFolder()
{
    // The relative part is fixed at build time; cleanPath() folds any ".." in it into a plain
    // path.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                           QStringLiteral(PELION_VIEWER_PLUGINS_RELATIVE_DIR));
}

QList<PluginDescription> PluginLoader::descriptionsInFolder(const QString& folder, QStringList* problems)
{
    QList<PluginDescription> descriptions;
    QStringList bundles;
    const QDir dir(folder);
    // Lets the caller point directly at one bundle; that bundle then comes first in the list.
    if (dir.exists(QLatin1String(kDescriptionFile)))
        bundles.append(dir.absolutePath());
    // Sorting by name gives descriptions and problems the same order on each run.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (QFileInfo::exists(dir.filePath(name + QLatin1Char('/') + QLatin1String(kDescriptionFile))))
            bundles.append(dir.absoluteFilePath(name));
    }
    for (const QString& bundle : bundles) {
        QString error;
        if (auto description = PluginDescription::readFromBundle(bundle, &error))
            descriptions.append(*description);
        else if (problems)
            problems->append(error);
    }
    return descriptions;
}

std::unique_ptr<PluginFilter> PluginLoader::instantiate(const PluginDescription& description, QString* error)
{
    // Destroying this local QLibrary does not unload the module, so the code behind the returned
    // object stays in memory after the function ends.
    QLibrary library(description.modulePath());
    if (!library.load()) {
        refuse(error,
               QStringLiteral("cannot load %1: %2").arg(description.modulePath(), library.errorString()));
        return nullptr;
    }
    const auto version =
        reinterpret_cast<PelionPluginApiVersionFunction>(library.resolve("pelion_plugin_api_version"));
    const auto create = reinterpret_cast<PelionCreatePluginFunction>(library.resolve("pelion_create_plugin"));
    // Both entry points come from the same macro; a library lacking either one is not called at
    // all.
    if (version == nullptr || create == nullptr) {
        refuse(error, QStringLiteral("%1 is not a plug-in module (no PELION_EXPORT_PLUGIN)")
                          .arg(description.modulePath()));
        return nullptr;
    }
    // Must precede the call to create(): an object built against another interface could have a
    // different class layout, and using it through PluginFilter would be undefined.
    if (version() != PELION_PLUGIN_API_VERSION) {
        refuse(error, QStringLiteral("%1 is built for plug-in interface %2, not %3")
                          .arg(description.modulePath())
                          .arg(version())
                          .arg(PELION_PLUGIN_API_VERSION));
        return nullptr;
    }
    // The factory hands over ownership, which the unique_ptr takes at once. The temporary UTF-8
    // bytes live until the whole statement ends, long enough for the call.
    std::unique_ptr<PluginFilter> plugin(create(description.principalClass.toUtf8().constData()));
    if (!plugin) {
        refuse(
            error,
            QStringLiteral("%1 has no class %2").arg(description.modulePath(), description.principalClass));
        return nullptr;
    }
    return plugin;
}
