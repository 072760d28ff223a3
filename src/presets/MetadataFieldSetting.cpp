/*
 * Implements the tickable metadata rows and builds the dialog's list of them, with labels ready
 * and values still to be filled in.
 */
#include "presets/MetadataFieldSetting.h"

MetadataFieldSetting::MetadataFieldSetting(QObject* parent)
    : QObject(parent)
{
}

MetadataFieldSetting::MetadataFieldSetting(const QString& key, const QString& text, QObject* parent)
    : QObject(parent)
    , m_key(key)
    , m_text(text)
{
}

// Signals on every call, even when the flag already had this value.
void MetadataFieldSetting::setUseFlag(bool v)
{
    m_useFlag = v;
    emit useFlagChanged();
}

QList<MetadataFieldSettingPtr> MetadataFieldSetting::copySettingsRows()
{
    // Each key must be a name that MetadataPreset::setValueForKey() accepts, as that method
    // returns false for others. The label is display text only, and the table order is the row
    // order.
    static const std::pair<const char*, const char*> rows[] = {
        { "dpiWidth", "Image resolution (DPI)" },
        { "iptcHeadline", "Headline" },
        { "iptcTitle", "Title" },
        { "iptcDescription", "Description" },
        { "iptcCopyright", "Copyright" },
        { "iptcDescriptionWriter", "Writer/Editor" },
        { "iptcSublocation", "Sublocation" },
        { "iptcCountry", "Country" },
        { "iptcState", "State/Province" },
        { "iptcCity", "City" },
        { "iptcCreator", "Creator" },
        { "iptcCreatorTitle", "Creator Title" },
        { "iptcCreatorEmail", "Creator E-mail" },
        { "iptcCreatorWebsite", "Creator Website" },
        { "iptcCreatorPhone", "Creator Phone" },
        { "iptcCreatorCountry", "Creator Country" },
        { "iptcCreatorState", "Creator State/Province" },
        { "iptcCreatorCity", "Creator City" },
        { "iptcCreatorPostalCode", "Creator Postal Code" },
        { "iptcCreatorAddress", "Creator Address" },
    };
    QList<MetadataFieldSettingPtr> list;
    // New objects are made on each call, so ticks and values set in one list do not show up in
    // another.
    for (const auto& [key, text] : rows) {
        list << std::make_shared<MetadataFieldSetting>(QString::fromLatin1(key), QString::fromLatin1(text));
    }
    return list;
}
