#include "presets/MetadataPreset.h"

#include "documents/ImageMetadata.h"
#include "platform/foundation/Log.h"

#include <cstring>

namespace {

using OptString = MetadataPreset::OptString;
using TextGetter = OptString (MetadataPreset::*)() const;
using TextSetter = void (MetadataPreset::*)(const OptString&);
using PhotoSetter = void (ImageMetadata::*)(const std::optional<QString>&);

// The nineteen IPTC fields in their fixed order: property name, element name,
// accessors here and the photo's setter.
struct IptcField {
    const char* name;
    TextGetter get;
    TextSetter set;
    PhotoSetter apply;
};

const IptcField kIptcFields[] = {
    { "iptcHeadline", &MetadataPreset::iptcHeadline, &MetadataPreset::setIptcHeadline,
        &ImageMetadata::setIptcHeadline },
    { "iptcTitle", &MetadataPreset::iptcTitle, &MetadataPreset::setIptcTitle, &ImageMetadata::setIptcTitle },
    { "iptcDescription", &MetadataPreset::iptcDescription, &MetadataPreset::setIptcDescription,
        &ImageMetadata::setIptcDescription },
    { "iptcCopyright", &MetadataPreset::iptcCopyright, &MetadataPreset::setIptcCopyright,
        &ImageMetadata::setIptcCopyright },
    { "iptcDescriptionWriter", &MetadataPreset::iptcDescriptionWriter,
        &MetadataPreset::setIptcDescriptionWriter, &ImageMetadata::setIptcDescriptionWriter },
    { "iptcSublocation", &MetadataPreset::iptcSublocation, &MetadataPreset::setIptcSublocation,
        &ImageMetadata::setIptcSublocation },
    { "iptcCountry", &MetadataPreset::iptcCountry, &MetadataPreset::setIptcCountry,
        &ImageMetadata::setIptcCountry },
    { "iptcState", &MetadataPreset::iptcState, &MetadataPreset::setIptcState, &ImageMetadata::setIptcState },
    { "iptcCity", &MetadataPreset::iptcCity, &MetadataPreset::setIptcCity, &ImageMetadata::setIptcCity },
    { "iptcCreator", &MetadataPreset::iptcCreator, &MetadataPreset::setIptcCreator,
        &ImageMetadata::setIptcCreator },
    { "iptcCreatorTitle", &MetadataPreset::iptcCreatorTitle, &MetadataPreset::setIptcCreatorTitle,
        &ImageMetadata::setIptcCreatorTitle },
    { "iptcCreatorEmail", &MetadataPreset::iptcCreatorEmail, &MetadataPreset::setIptcCreatorEmail,
        &ImageMetadata::setIptcCreatorEmail },
    { "iptcCreatorWebsite", &MetadataPreset::iptcCreatorWebsite, &MetadataPreset::setIptcCreatorWebsite,
        &ImageMetadata::setIptcCreatorWebsite },
    { "iptcCreatorPhone", &MetadataPreset::iptcCreatorPhone, &MetadataPreset::setIptcCreatorPhone,
        &ImageMetadata::setIptcCreatorPhone },
    { "iptcCreatorCountry", &MetadataPreset::iptcCreatorCountry, &MetadataPreset::setIptcCreatorCountry,
        &ImageMetadata::setIptcCreatorCountry },
    { "iptcCreatorState", &MetadataPreset::iptcCreatorState, &MetadataPreset::setIptcCreatorState,
        &ImageMetadata::setIptcCreatorState },
    { "iptcCreatorCity", &MetadataPreset::iptcCreatorCity, &MetadataPreset::setIptcCreatorCity,
        &ImageMetadata::setIptcCreatorCity },
    { "iptcCreatorPostalCode", &MetadataPreset::iptcCreatorPostalCode,
        &MetadataPreset::setIptcCreatorPostalCode, &ImageMetadata::setIptcCreatorPostalCode },
    { "iptcCreatorAddress", &MetadataPreset::iptcCreatorAddress, &MetadataPreset::setIptcCreatorAddress,
        &ImageMetadata::setIptcCreatorAddress },
};

std::optional<double> toDouble(const Number& n)
{
    return n ? std::optional(n->toDouble()) : std::nullopt;
}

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

void MetadataPreset::copyDefinedFieldsTo(ImageMetadata& metadata) const
{
    if (m_dpiWidth) {
        metadata.setDpiWidth(m_dpiWidth->toDouble());
        metadata.setDpiHeight(m_dpiWidth->toDouble());
    }
    for (const IptcField& field : kIptcFields) {
        if (const OptString v = (this->*field.get)()) {
            (metadata.*field.apply)(v);
        }
    }
    if (m_gpsLatitudeRef) {
        metadata.setGpsLatitudeRef(m_gpsLatitudeRef);
    }
    if (m_gpsLatitude) {
        metadata.setGpsLatitude(toDouble(m_gpsLatitude));
    }
    if (m_gpsLongitudeRef) {
        metadata.setGpsLongitudeRef(m_gpsLongitudeRef);
    }
    if (m_gpsLongitude) {
        metadata.setGpsLongitude(toDouble(m_gpsLongitude));
    }
    if (m_gpsAltitude) {
        metadata.setGpsAltitude(toDouble(m_gpsAltitude));
    }
    if (m_gpsLowerThanSeaLevel) {
        metadata.setGpsLowerThanSeaLevel(true);
    }
    if (m_gpsImageDirection) {
        metadata.setGpsImageDirection(m_gpsImageDirection);
    }
    if (m_gpsDateStamp) {
        metadata.setGpsDateStamp(m_gpsDateStamp);
    }
    if (m_gpsTimeStamp) {
        metadata.setGpsTimeStamp(m_gpsTimeStamp);
    }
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
