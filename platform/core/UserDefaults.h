#pragma once

#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSettings;

// The application's user defaults: the user's own values, kept in QSettings, over a registration domain
// of factory values held in memory. A user value always wins over a registered one. Registering and
// reading never write anything to the settings file; only setObject and removeObjectForKey change it.
// Keys are used as given (a '/' in a key is a QSettings group separator).
class UserDefaults
{
public:
    // The defaults of this application: QSettings with the application's organisation and name, as
    // they are when each call is made (so setting the names after first use still takes effect).
    static UserDefaults& standardUserDefaults();

    // Defaults kept in the given INI file instead of the application's settings.
    explicit UserDefaults(const QString& iniFilePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Merges into the registration domain; a key registered again takes the new value. In memory only.
    void registerDefaults(const QVariantMap& defaults);
    // The user's value, else the registered value, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    // objectForKey as text when it is a text or a number; a null QString otherwise.
    QString stringForKey(const QString& key) const;
    // Stores the user's value (an invalid value removes it, as setting nil does).
    void setObject(const QVariant& value, const QString& key);
    // Removes the user's value; a registered value shows through again.
    void removeObjectForKey(const QString& key);
    // Writes pending changes and reads what other processes have written.
    void synchronize();

private:
    UserDefaults();
    std::unique_ptr<QSettings> openSettings() const;

    QString m_iniFilePath; // empty: the application's own settings
    mutable QMutex m_mutex;
    QVariantMap m_registered;
};
