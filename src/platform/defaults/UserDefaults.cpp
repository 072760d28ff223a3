/*
 * Answers preference reads from two layers, first the QSettings file and then the registered map,
 * and converts what it finds to the type asked for. The typed reads all go through value(), so the
 * order of the layers is decided there. One mutex guards both layers and the replacement of the
 * file, and writes release it before they send valueChanged. Text needs its own number parsing
 * because an INI file gives plain values back as strings.
 */
#include "platform/defaults/UserDefaults.h"

#include "platform/foundation/Decimal.h"

#include <QDir>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <limits>

namespace {

QString standardIniPath()
{
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Without this fallback an empty folder would put the file directly under the root directory.
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Orvane/Glimmora.conf");
}

// Reads the leading integer of a text ("15", " -3px"), as a preferences
// reader does; texts without one give 0.
qint64 leadingInteger(const QString& text)
{
    // The words count as 1 so that a switch stored as text also reads as a number.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return 1;
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    qint64 v = 0;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        // Stops before the next digit could overflow and keeps the digits read so far.
        if (v > (std::numeric_limits<qint64>::max() - 9) / 10)
            break;
        v = v * 10 + (t[i].unicode() - u'0');
    }
    return negative ? -v : v;
}

double leadingDouble(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        return 1.0;
    // The temporary byte array lives until the call returns, so the pointer stays valid for the
    // parse.
    return Decimal::leadingValue(t.toUtf8().constData());
}

} // namespace

UserDefaults::UserDefaults(const QString& iniPath, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    // Never deleted, so code that runs during static destruction can still read preferences.
    static UserDefaults* instance = new UserDefaults(standardIniPath());
    return *instance;
}

void UserDefaults::setStorageFile(const QString& iniPath)
{
    QMutexLocker lock(&m_mutex);
    // Pending changes go to the old file before its QSettings is replaced. No valueChanged is
    // sent, although values may differ in the new file.
    m_settings->sync();
    m_settings = std::make_unique<QSettings>(iniPath, QSettings::IniFormat);
}

QString UserDefaults::storageFile() const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->fileName();
}

void UserDefaults::registerDefaults(const QVariantMap& defaults)
{
    QMutexLocker lock(&m_mutex);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

QVariant UserDefaults::registeredValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_registered.value(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    // Tests for presence, not content: an empty string or 0 set by the user still hides the
    // registered value.
    if (m_settings->contains(key))
        return m_settings->value(key);
    return m_registered.value(key);
}

bool UserDefaults::hasUserValue(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QString UserDefaults::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return QString();
    // QVariant itself would give "true" or "false" here.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

bool UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || t.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        // Other text counts by its leading integer: "2px" is true, while "0" and "no" are false.
        return leadingInteger(t) != 0;
    }
    default:
        return v.toDouble() != 0.0;
    }
}

qint64 UserDefaults::integerValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        // QVariant's own conversion accepts whole numbers only and would give 0 for "15px".
        return leadingInteger(v.toString());
    case QMetaType::Double:
    case QMetaType::Float:
        // The cast cuts towards zero, so 2.9 gives 2, the same as the text "2.9".
        return static_cast<qint64>(v.toDouble());
    default:
        return v.toLongLong();
    }
}

double UserDefaults::doubleValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return leadingDouble(v.toString());
    default:
        return v.toDouble();
    }
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    if (!value.isValid()) {
        removeValue(key);
        return;
    }
    {
        // The lock ends before the signal: a directly connected slot that reads a value would
        // otherwise wait forever on this non-recursive mutex.
        QMutexLocker lock(&m_mutex);
        m_settings->setValue(key, value);
    }
    emit valueChanged(key);
}

void UserDefaults::removeValue(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->remove(key);
    }
    // Sent even if the key had no user value; listeners should read the key again, as a registered
    // value may now answer.
    emit valueChanged(key);
}

void UserDefaults::sync()
{
    // Held during the file access, so reads and writes on other threads wait for it.
    QMutexLocker lock(&m_mutex);
    m_settings->sync();
}
