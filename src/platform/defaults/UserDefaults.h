#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>

class QSettings;

// The user's preferences: values the user set are kept in an INI file
// (~/.config/Orvane/Glimmora.conf for the standard instance); beside them an
// in-memory registration domain answers for every key the user has not set.
// Registered values are never written. Safe to use from any thread.
class UserDefaults : public QObject {
    Q_OBJECT

public:
    // Backed by the INI file at iniPath.
    explicit UserDefaults(const QString& iniPath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // The process-wide instance. Until setStorageFile() is called it uses the
    // standard location.
    static UserDefaults& standard();

    // Points this instance at another INI file (tests use a temporary one). The
    // registration domain is kept.
    void setStorageFile(const QString& iniPath);
    QString storageFile() const;

    // Adds the given keys to the registration domain (replacing earlier
    // registrations of the same keys).
    void registerDefaults(const QVariantMap& defaults);
    QVariant registeredValue(const QString& key) const;

    // The user's value when set, else the registered one, else an invalid QVariant.
    QVariant value(const QString& key) const;
    bool hasUserValue(const QString& key) const;

    // Typed reads. Strings convert as the values of a preferences file are
    // expected to: "15" reads as the integer 15, "YES"/"true"/non-zero numbers as
    // true. A missing key gives the empty string, false, 0 or 0.0.
    QString stringValue(const QString& key) const;
    bool boolValue(const QString& key) const;
    qint64 integerValue(const QString& key) const;
    double doubleValue(const QString& key) const;

    // Stores a user value; an invalid QVariant removes it.
    void setValue(const QString& key, const QVariant& value);
    // Removes the user value, so that the registered value is read again.
    void removeValue(const QString& key);
    // Writes pending changes to the file now.
    void sync();

signals:
    // Sent after every write or removal of a key, on the thread that made it.
    void valueChanged(const QString& key);

private:
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
