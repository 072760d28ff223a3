#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

class MetadataFieldSetting;
using MetadataFieldSettingPtr = std::shared_ptr<MetadataFieldSetting>;

// One row of the metadata fields that the copy-settings dialog offers from the
// selected photo: the field's property name (key), its label (text), the photo's
// value and whether the row is ticked (observed by the dialog).
class MetadataFieldSetting : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool useFlag READ useFlag WRITE setUseFlag NOTIFY useFlagChanged)

public:
    // Empty key, label and value; not ticked.
    explicit MetadataFieldSetting(QObject* parent = nullptr);
    MetadataFieldSetting(const QString& key, const QString& text, QObject* parent = nullptr);

    // The twenty rows of the dialog, in their order: the resolution, then the
    // nineteen IPTC fields, each with its label and an empty value.
    static QList<MetadataFieldSettingPtr> copySettingsRows();

    QString key() const { return m_key; }
    void setKey(const QString& v) { m_key = v; }
    QString text() const { return m_text; }
    void setText(const QString& v) { m_text = v; }
    // A text for the IPTC rows, the number itself for the resolution, "" when the
    // photo has no value.
    QVariant value() const { return m_value; }
    void setValue(const QVariant& v) { m_value = v; }
    bool useFlag() const { return m_useFlag; }
    void setUseFlag(bool v);

signals:
    void useFlagChanged();

private:
    QString m_key;
    QString m_text;
    QVariant m_value = QString();
    bool m_useFlag = false;
};
