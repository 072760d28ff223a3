#include "presets/MetadataPreset.h"

#include "platform/foundation/Log.h"

#include <cstring>

namespace {

using OptString = MetadataPreset::OptString;
using TextGetter = OptString (MetadataPreset::*)() const;
using TextSetter = void (MetadataPreset::*)(const OptString&);

// The nineteen IPTC fields in their fixed order: property name and accessors.
struct IptcField {
    const char* name;
    TextGetter get;
    TextSetter set;
};

const IptcField kIptcFields[] = {
    { "iptcHeadline", &MetadataPreset::iptcHeadline, &MetadataPreset::setIptcHeadline },
    { "iptcTitle", &MetadataPreset::iptcTitle, &MetadataPreset::setIptcTitle },
    { "iptcDescription", &MetadataPreset::iptcDescription, &MetadataPreset::setIptcDescription },
    { "iptcCopyright", &MetadataPreset::iptcCopyright, &MetadataPreset::setIptcCopyright },
    { "iptcDescriptionWriter", &MetadataPreset::iptcDescriptionWriter,
        &MetadataPreset::setIptcDescriptionWriter },
    { "iptcSublocation", &MetadataPreset::iptcSublocation, &MetadataPreset::setIptcSublocation },
    { "iptcCountry", &MetadataPreset::iptcCountry, &MetadataPreset::setIptcCountry },
    { "iptcState", &MetadataPreset::iptcState, &MetadataPreset::setIptcState },
    { "iptcCity", &MetadataPreset::iptcCity, &MetadataPreset::setIptcCity },
    { "iptcCreator", &MetadataPreset::iptcCreator, &MetadataPreset::setIptcCreator },
    { "iptcCreatorTitle", &MetadataPreset::iptcCreatorTitle, &MetadataPreset::setIptcCreatorTitle },
    { "iptcCreatorEmail", &MetadataPreset::iptcCreatorEmail, &MetadataPreset::setIptcCreatorEmail },
    { "iptcCreatorWebsite", &MetadataPreset::iptcCreatorWebsite, &MetadataPreset::setIptcCreatorWebsite },
    { "iptcCreatorPhone", &MetadataPreset::iptcCreatorPhone, &MetadataPreset::setIptcCreatorPhone },
    { "iptcCreatorCountry", &MetadataPreset::iptcCreatorCountry, &MetadataPreset::setIptcCreatorCountry },
    { "iptcCreatorState", &MetadataPreset::iptcCreatorState, &MetadataPreset::setIptcCreatorState },
    { "iptcCreatorCity", &MetadataPreset::iptcCreatorCity, &MetadataPreset::setIptcCreatorCity },
    { "iptcCreatorPostalCode", &MetadataPreset::iptcCreatorPostalCode,
        &MetadataPreset::setIptcCreatorPostalCode },
    { "iptcCreatorAddress", &MetadataPreset::iptcCreatorAddress, &MetadataPreset::setIptcCreatorAddress },
};

} // namespace

MetadataPreset::MetadataPreset(QObject* parent)
    : XMLPreset(parent)
{
}

MetadataPreset::~MetadataPreset() = default;

MetadataPresetPtr MetadataPreset::copy() const
{
    auto preset = std::make_shared<MetadataPreset>();
    preset->setDpiWidth(m_dpiWidth);
    preset->copyIptcDataFrom(this);
    preset->copyGpsDataFrom(this);
    return preset;
}

void MetadataPreset::copyIptcDataFrom(const MetadataPreset* other)
{
    for (const IptcField& field : kIptcFields) {
        (this->*field.set)(other ? (other->*field.get)() : std::nullopt);
    }
}

void MetadataPreset::copyGpsDataFrom(const MetadataPreset* other)
{
    const MetadataPreset empty;
    const MetadataPreset& from = other ? *other : empty;
    m_gpsLatitudeRef = from.m_gpsLatitudeRef;
    m_gpsLatitude = from.m_gpsLatitude;
    m_gpsLongitudeRef = from.m_gpsLongitudeRef;
    m_gpsLongitude = from.m_gpsLongitude;
    m_gpsAltitude = from.m_gpsAltitude;
    m_gpsLowerThanSeaLevel = from.m_gpsLowerThanSeaLevel;
    m_gpsImageDirection = from.m_gpsImageDirection;
    m_gpsDateStamp = from.m_gpsDateStamp;
    m_gpsTimeStamp = from.m_gpsTimeStamp;
}

MetadataPresetPtr MetadataPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    if (!element) {
        return nullptr;
    }
    if (std::strcmp(element->getName(), "metadata") != 0) {
        Log::line(QStringLiteral("ERROR: wrong XML element in the metadata preset: \"%1\"")
                      .arg(QString::fromUtf8(element->getName())));
        return nullptr;
    }
    auto preset = std::make_shared<MetadataPreset>();
    preset->setDpiWidth(readNumberProperty("dpi", element));
    for (const IptcField& field : kIptcFields) {
        (preset.get()->*field.set)(readStringProperty(field.name, element));
    }
    preset->setGpsLatitudeRef(readStringProperty("gpsLatitudeRef", element));
    preset->setGpsLatitude(readNumberProperty("gpsLatitude", element));
    preset->setGpsLongitudeRef(readStringProperty("gpsLongitudeRef", element));
    preset->setGpsLongitude(readNumberProperty("gpsLongitude", element));
    preset->setGpsAltitude(readNumberProperty("gpsAltitude", element));
    preset->setGpsLowerThanSeaLevel(readBooleanProperty("gpsLowerThanSeaLevel", element));
    preset->setGpsImageDirection(readStringProperty("gpsImageDirection", element));
    preset->setGpsDateStamp(readStringProperty("gpsDateStamp", element));
    preset->setGpsTimeStamp(readStringProperty("gpsTimeStamp", element));
    return preset;
}

void MetadataPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    const unsigned inner = indentLevel + 1;
    appendTag(QStringLiteral("metadata"), false, xml, indentLevel);
    appendObject(m_dpiWidth, "dpi", xml, inner);
    for (const IptcField& field : kIptcFields) {
        appendObject((this->*field.get)(), field.name, xml, inner);
    }
    appendObject(m_gpsLatitudeRef, "gpsLatitudeRef", xml, inner);
    appendObject(m_gpsLatitude, "gpsLatitude", xml, inner);
    appendObject(m_gpsLongitudeRef, "gpsLongitudeRef", xml, inner);
    appendObject(m_gpsLongitude, "gpsLongitude", xml, inner);
    appendObject(m_gpsAltitude, "gpsAltitude", xml, inner);
    appendBoolean(m_gpsLowerThanSeaLevel, "gpsLowerThanSeaLevel", xml, inner);
    appendObject(m_gpsImageDirection, "gpsImageDirection", xml, inner);
    appendObject(m_gpsDateStamp, "gpsDateStamp", xml, inner);
    appendObject(m_gpsTimeStamp, "gpsTimeStamp", xml, inner);
    appendTag(QStringLiteral("metadata"), true, xml, indentLevel);
}

bool MetadataPreset::setValueForKey(const QString& key, const QVariant& value)
{
    const bool present = value.isValid() && !value.isNull();
    if (key == QLatin1String("dpiWidth")) {
        if (!present) {
            m_dpiWidth.reset();
        } else {
            bool ok = false;
            const double d = value.toDouble(&ok);
            m_dpiWidth = ok ? Decimal(d) : Decimal::notANumber();
        }
        return true;
    }
    for (const IptcField& field : kIptcFields) {
        if (key == QLatin1String(field.name)) {
            (this->*field.set)(present ? std::optional(value.toString()) : std::nullopt);
            return true;
        }
    }
    return false;
}
