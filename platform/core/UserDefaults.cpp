#include "platform/core/UserDefaults.h"

#include <QMutexLocker>
#include <QSettings>

UserDefaults& UserDefaults::standardUserDefaults()
{
    static UserDefaults defaults;
    return defaults;
}

UserDefaults::UserDefaults() = default;

UserDefaults::UserDefaults(const QString& iniFilePath) : m_iniFilePath(iniFilePath) {}

UserDefaults::~UserDefaults() = default;

// QSettings objects are cheap (Qt shares the parsed file between them), and opening one per call
// follows the application's names and QSettings paths as they are now.
std::unique_ptr<QSettings> UserDefaults::openSettings() const
{
    if (m_iniFilePath.isEmpty())
        return std::make_unique<QSettings>();
    return std::make_unique<QSettings>(m_iniFilePath, QSettings::IniFormat);
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const
{
    if (key.isEmpty())
        return {};
    {
        const auto settings = openSettings();
        if (settings->contains(key))
            return settings->value(key);
    }
    QMutexLocker lock(&m_mutex);
    return m_registered.value(key);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = objectForKey(key);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
    case QMetaType::QStringList:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
        return {};
    case QMetaType::Bool: // a boolean is a number on the platform
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    // Numbers read as their text, as the platform's stringForKey does.
    bool isNumber = false;
    value.toDouble(&isNumber);
    return isNumber ? value.toString() : QString();
}

void UserDefaults::setObject(const QVariant& value, const QString& key)
{
    if (key.isEmpty())
        return;
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    // Setting the value a key already holds leaves the file alone: writing it means locking and flushing it
    // to disk, and callers note such things (the folder of a document opened) on every open.
    const auto settings = openSettings();
    const QVariant stored = settings->value(key);
    if (stored.metaType() == value.metaType() && stored == value)
        return;
    settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key)
{
    // QSettings::remove("") would clear every key.
    if (key.isEmpty())
        return;
    const auto settings = openSettings();
    if (settings->contains(key))
        settings->remove(key);
}

void UserDefaults::synchronize()
{
    openSettings()->sync();
}
