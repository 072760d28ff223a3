/*
 * Drives the metadata preset from one table, in which each row ties a field's names and group to
 * the record member that holds it. Group copies, XML reading and writing, and the lookup of IPTC
 * keys loop over these rows, so a new field needs its record member and a row here to take part.
 * The member pointers come in three types, for a number, a text and a flag, and the XML code picks
 * the matching reader or writer by that type.
 */
#include "presets/MetadataPreset.h"

#include "platform/foundation/Log.h"
#include "presets/PresetFieldBinding.h"

#include <cstring>

namespace {

using OptString = MetadataPreset::OptString;
using V = MetadataPresetValues;
using Row = PresetFieldBinding<MetadataPreset, V>;

// T is deduced from the member pointer, so a row's type cannot disagree with the record. Property
// and element share one name here; dpiWidth is spelled out in the table because its element is
// "dpi".
template <class T> Row field(const char* name, const char* group, T V::*member)
{
    return { { name, name, group, std::nullopt, QVariant() }, member };
}

// The fields in the order of the "metadata" element; every one is absent by default.
const std::vector<Row>& rows()
{
    // Built once, on the first call; references to it stay valid while the program runs.
    static const std::vector<Row> table = {
        { { "dpiWidth", "dpi", "resolution", std::nullopt, QVariant() }, &V::dpiWidth },
        field("iptcHeadline", "iptc", &V::iptcHeadline),
        field("iptcTitle", "iptc", &V::iptcTitle),
        field("iptcDescription", "iptc", &V::iptcDescription),
        field("iptcCopyright", "iptc", &V::iptcCopyright),
        field("iptcDescriptionWriter", "iptc", &V::iptcDescriptionWriter),
        field("iptcSublocation", "iptc", &V::iptcSublocation),
        field("iptcCountry", "iptc", &V::iptcCountry),
        field("iptcState", "iptc", &V::iptcState),
        field("iptcCity", "iptc", &V::iptcCity),
        field("iptcCreator", "iptc", &V::iptcCreator),
        field("iptcCreatorTitle", "iptc", &V::iptcCreatorTitle),
        field("iptcCreatorEmail", "iptc", &V::iptcCreatorEmail),
        field("iptcCreatorWebsite", "iptc", &V::iptcCreatorWebsite),
        field("iptcCreatorPhone", "iptc", &V::iptcCreatorPhone),
        field("iptcCreatorCountry", "iptc", &V::iptcCreatorCountry),
        field("iptcCreatorState", "iptc", &V::iptcCreatorState),
        field("iptcCreatorCity", "iptc", &V::iptcCreatorCity),
        field("iptcCreatorPostalCode", "iptc", &V::iptcCreatorPostalCode),
        field("iptcCreatorAddress", "iptc", &V::iptcCreatorAddress),
        field("gpsLatitudeRef", "gps", &V::gpsLatitudeRef),
        field("gpsLatitude", "gps", &V::gpsLatitude),
        field("gpsLongitudeRef", "gps", &V::gpsLongitudeRef),
        field("gpsLongitude", "gps", &V::gpsLongitude),
        field("gpsAltitude", "gps", &V::gpsAltitude),
        field("gpsLowerThanSeaLevel", "gps", &V::gpsLowerThanSeaLevel),
        field("gpsImageDirection", "gps", &V::gpsImageDirection),
        field("gpsDateStamp", "gps", &V::gpsDateStamp),
        field("gpsTimeStamp", "gps", &V::gpsTimeStamp),
    };
    return table;
}

// Compares the text, since equal string literals need not share an address.
bool inGroup(const Row& row, const char* group)
{
    return std::strcmp(row.field.group, group) == 0;
}

} // namespace

MetadataPreset::MetadataPreset(QObject* parent)
    : XMLPreset(parent)
{
}

MetadataPreset::~MetadataPreset() = default;

// Derived from the same rows that drive reading and writing, so the published names and groups
// cannot drift from them.
const PresetFieldTable& MetadataPreset::fieldTable()
{
    static const PresetFieldTable table = presetFieldTableOf(rows());
    return table;
}

// The whole record is assigned, so later edits to either preset do not reach the other.
MetadataPresetPtr MetadataPreset::copy() const
{
    auto preset = std::make_shared<MetadataPreset>();
    preset->setValues(m_values);
    return preset;
}

void MetadataPreset::copyIptcDataFrom(const MetadataPreset* other)
{
    // A default record stands in for a null other, so clearing and copying take the same path.
    const V none;
    for (const Row& row : rows())
        if (inGroup(row, "iptc"))
            row.copy(m_values, other ? other->m_values : none);
}

// Covers gpsLowerThanSeaLevel as well, which a null other turns back to false.
void MetadataPreset::copyGpsDataFrom(const MetadataPreset* other)
{
    const V none;
    for (const Row& row : rows())
        if (inGroup(row, "gps"))
            row.copy(m_values, other ? other->m_values : none);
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
    V values;
    for (const Row& row : rows()) {
        const char* key = row.field.xmlName;
        // get_if gives null unless the row holds this member type, so at most one branch runs per
        // row. The expression reads as values.*(*m): the inner star fetches the member pointer and
        // .* applies it to the record.
        if (const auto* m = std::get_if<Number V::*>(&row.member))
            values.** m = readNumberProperty(key, element);
        else if (const auto* m = std::get_if<OptString V::*>(&row.member))
            values.** m = readStringProperty(key, element);
        else if (const auto* m = std::get_if<bool V::*>(&row.member))
            values.** m = readBooleanProperty(key, element);
    }
    auto preset = std::make_shared<MetadataPreset>();
    preset->setValues(values);
    return preset;
}

// Walks the same rows with the same type test as createPresetFromXMLElement(), so both sides agree
// on element names. Flags go through appendBoolean, the other two types through appendObject.
void MetadataPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    const unsigned inner = indentLevel + 1;
    appendTag(QStringLiteral("metadata"), false, xml, indentLevel);
    for (const Row& row : rows()) {
        const char* key = row.field.xmlName;
        if (const auto* m = std::get_if<Number V::*>(&row.member))
            appendObject(m_values.**m, key, xml, inner);
        else if (const auto* m = std::get_if<OptString V::*>(&row.member))
            appendObject(m_values.**m, key, xml, inner);
        else if (const auto* m = std::get_if<bool V::*>(&row.member))
            appendBoolean(m_values.**m, key, xml, inner);
    }
    appendTag(QStringLiteral("metadata"), true, xml, indentLevel);
}

// The resolution has its own branch because its value must be converted to a number, while IPTC
// values are taken as text.
bool MetadataPreset::setValueForKey(const QString& key, const QVariant& value)
{
    const bool present = value.isValid() && !value.isNull();
    if (key == QLatin1String("dpiWidth")) {
        if (!present) {
            m_values.dpiWidth.reset();
        } else {
            bool ok = false;
            // Content that does not convert gives a present not-a-number instead of an absent
            // value: "300" stores 300, "abc" stores not-a-number.
            const double d = value.toDouble(&ok);
            m_values.dpiWidth = ok ? Decimal(d) : Decimal::notANumber();
        }
        return true;
    }
    for (const Row& row : rows()) {
        // The group test also guards the std::get below: iptc rows all hold text members, whereas
        // a number or flag row would make it throw std::bad_variant_access.
        if (inGroup(row, "iptc") && key == QLatin1String(row.field.name)) {
            m_values.*std::get<OptString V::*>(row.member)
                = present ? std::optional(value.toString()) : std::nullopt;
            return true;
        }
    }
    // GPS names end here too, as they cannot be set by key.
    return false;
}
