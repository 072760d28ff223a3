/*
 * Wraps one MetadataPresetValues record and adds property, XML and by-name access around it. The
 * accessors read and write single members, setValues() swaps the whole record, and the group
 * copies touch only the IPTC or the GPS part. No setter here signals or checks its argument, so
 * code that displays a preset must read it again after a change. A field is known in several
 * places that must agree: the record's member, the property and accessors here, and its row in the
 * field table.
 */
#pragma once

#include "platform/foundation/Decimal.h"
#include "presets/MetadataPresetValues.h"
#include "presets/PresetFieldTable.h"
#include "presets/XMLPreset.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

// Declared ahead so that the pointer alias exists before the class, whose own methods return it.
class MetadataPreset;
using MetadataPresetPtr = std::shared_ptr<MetadataPreset>;

// The metadata part of a user preset: an image resolution, the IPTC texts and
// the GPS values that the preset writes onto the metadata of every photo it is
// applied to (ImageMetadata::copyDefinedFieldsFrom), each only when the preset sets it (an absent value, or
// false for gpsLowerThanSeaLevel, means "not set"). Stored as the "metadata" element.
class MetadataPreset : public XMLPreset {
    Q_OBJECT
    Q_PROPERTY(Number dpiWidth READ dpiWidth WRITE setDpiWidth)
    Q_PROPERTY(std::optional<QString> iptcHeadline READ iptcHeadline WRITE setIptcHeadline)
    Q_PROPERTY(std::optional<QString> iptcTitle READ iptcTitle WRITE setIptcTitle)
    Q_PROPERTY(std::optional<QString> iptcDescription READ iptcDescription WRITE setIptcDescription)
    Q_PROPERTY(std::optional<QString> iptcCopyright READ iptcCopyright WRITE setIptcCopyright)
    Q_PROPERTY(std::optional<QString> iptcDescriptionWriter READ iptcDescriptionWriter WRITE
            setIptcDescriptionWriter)
    Q_PROPERTY(std::optional<QString> iptcSublocation READ iptcSublocation WRITE setIptcSublocation)
    Q_PROPERTY(std::optional<QString> iptcCountry READ iptcCountry WRITE setIptcCountry)
    Q_PROPERTY(std::optional<QString> iptcState READ iptcState WRITE setIptcState)
    Q_PROPERTY(std::optional<QString> iptcCity READ iptcCity WRITE setIptcCity)
    Q_PROPERTY(std::optional<QString> iptcCreator READ iptcCreator WRITE setIptcCreator)
    Q_PROPERTY(std::optional<QString> iptcCreatorTitle READ iptcCreatorTitle WRITE setIptcCreatorTitle)
    Q_PROPERTY(std::optional<QString> iptcCreatorEmail READ iptcCreatorEmail WRITE setIptcCreatorEmail)
    Q_PROPERTY(std::optional<QString> iptcCreatorWebsite READ iptcCreatorWebsite WRITE setIptcCreatorWebsite)
    Q_PROPERTY(std::optional<QString> iptcCreatorPhone READ iptcCreatorPhone WRITE setIptcCreatorPhone)
    Q_PROPERTY(std::optional<QString> iptcCreatorCountry READ iptcCreatorCountry WRITE setIptcCreatorCountry)
    Q_PROPERTY(std::optional<QString> iptcCreatorState READ iptcCreatorState WRITE setIptcCreatorState)
    Q_PROPERTY(std::optional<QString> iptcCreatorCity READ iptcCreatorCity WRITE setIptcCreatorCity)
    Q_PROPERTY(std::optional<QString> iptcCreatorPostalCode READ iptcCreatorPostalCode WRITE
            setIptcCreatorPostalCode)
    Q_PROPERTY(std::optional<QString> iptcCreatorAddress READ iptcCreatorAddress WRITE setIptcCreatorAddress)
    Q_PROPERTY(std::optional<QString> gpsLatitudeRef READ gpsLatitudeRef WRITE setGpsLatitudeRef)
    Q_PROPERTY(Number gpsLatitude READ gpsLatitude WRITE setGpsLatitude)
    Q_PROPERTY(std::optional<QString> gpsLongitudeRef READ gpsLongitudeRef WRITE setGpsLongitudeRef)
    Q_PROPERTY(Number gpsLongitude READ gpsLongitude WRITE setGpsLongitude)
    Q_PROPERTY(Number gpsAltitude READ gpsAltitude WRITE setGpsAltitude)
    Q_PROPERTY(bool gpsLowerThanSeaLevel READ gpsLowerThanSeaLevel WRITE setGpsLowerThanSeaLevel)
    Q_PROPERTY(std::optional<QString> gpsImageDirection READ gpsImageDirection WRITE setGpsImageDirection)
    Q_PROPERTY(std::optional<QString> gpsDateStamp READ gpsDateStamp WRITE setGpsDateStamp)
    Q_PROPERTY(std::optional<QString> gpsTimeStamp READ gpsTimeStamp WRITE setGpsTimeStamp)

public:
    using OptString = std::optional<QString>;

    // Starts with every field unset. A preset held by a MetadataPresetPtr should get no parent,
    // since the parent and the shared pointer would both delete it; copy() and
    // createPresetFromXMLElement() create theirs without one.
    explicit MetadataPreset(QObject* parent = nullptr);
    ~MetadataPreset() override;

    // A new preset with every field of this one; the group is not copied.
    MetadataPresetPtr copy() const;
    // Sets every IPTC field (or every GPS field) to the other's, absent ones
    // included; a null other makes them all absent.
    void copyIptcDataFrom(const MetadataPreset* other);
    // The resolution belongs to neither group, so both copies leave dpiWidth as it is; use copy()
    // or setValues() to carry it along.
    void copyGpsDataFrom(const MetadataPreset* other);

    // A preset from a "metadata" element; null (and an "ERROR: " line) for an
    // element of another name.
    static MetadataPresetPtr createPresetFromXMLElement(XMLParser::Element* element);
    // The opening and closing tags stand at indentLevel and the fields one level deeper: with
    // indentLevel 1, the fields are written at 2.
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;

    // Sets a field by its property name ("dpiWidth" or an IPTC name), as the
    // copy-settings rows do: a number for the resolution, a text otherwise; an
    // invalid value makes the field absent. False for any other name.
    bool setValueForKey(const QString& key, const QVariant& value);

    // Every field of the class with its element name, default (absent) and group
    // ("resolution", "iptc", "gps"). Nothing is clamped.
    static const PresetFieldTable& fieldTable();
    // Refers to the live record, so later setter calls show through it. Keep a copy, as
    // ImageSettings::values() does, where a snapshot is needed.
    const MetadataPresetValues& values() const { return m_values; }
    // Replaces every field, so those absent in the argument become absent here as well. To change
    // one field and keep the rest, use its own setter.
    void setValues(const MetadataPresetValues& values) { m_values = values; }

    // Present does not imply a usable number: setValueForKey() stores not-a-number for content it
    // cannot convert. Code that calculates with the resolution has to allow for both the absent
    // and the not-a-number case.
    Number dpiWidth() const { return m_values.dpiWidth; }
    void setDpiWidth(const Number& v) { m_values.dpiWidth = v; }
    // The IPTC texts from here to iptcCreatorAddress share one pattern. Each getter returns a
    // copy, so editing the result does not alter the preset, and passing std::nullopt to a setter
    // makes the field absent again.
    OptString iptcHeadline() const { return m_values.iptcHeadline; }
    void setIptcHeadline(const OptString& v) { m_values.iptcHeadline = v; }
    OptString iptcTitle() const { return m_values.iptcTitle; }
    void setIptcTitle(const OptString& v) { m_values.iptcTitle = v; }
    OptString iptcDescription() const { return m_values.iptcDescription; }
    void setIptcDescription(const OptString& v) { m_values.iptcDescription = v; }
    OptString iptcCopyright() const { return m_values.iptcCopyright; }
    void setIptcCopyright(const OptString& v) { m_values.iptcCopyright = v; }
    // Offered in the copy-settings rows under the label "Writer/Editor"; the property name is what
    // setValueForKey() matches.
    OptString iptcDescriptionWriter() const { return m_values.iptcDescriptionWriter; }
    void setIptcDescriptionWriter(const OptString& v) { m_values.iptcDescriptionWriter = v; }
    // Sublocation, country, state and city are fields of their own, separate from the creator's
    // address fields below. Setting iptcCountry, for example, leaves iptcCreatorCountry unchanged.
    OptString iptcSublocation() const { return m_values.iptcSublocation; }
    void setIptcSublocation(const OptString& v) { m_values.iptcSublocation = v; }
    OptString iptcCountry() const { return m_values.iptcCountry; }
    void setIptcCountry(const OptString& v) { m_values.iptcCountry = v; }
    OptString iptcState() const { return m_values.iptcState; }
    void setIptcState(const OptString& v) { m_values.iptcState = v; }
    OptString iptcCity() const { return m_values.iptcCity; }
    void setIptcCity(const OptString& v) { m_values.iptcCity = v; }
    // The creator's name; title, contact and address details follow as separate fields, and none
    // is filled in or cleared with another.
    OptString iptcCreator() const { return m_values.iptcCreator; }
    void setIptcCreator(const OptString& v) { m_values.iptcCreator = v; }
    OptString iptcCreatorTitle() const { return m_values.iptcCreatorTitle; }
    void setIptcCreatorTitle(const OptString& v) { m_values.iptcCreatorTitle = v; }
    OptString iptcCreatorEmail() const { return m_values.iptcCreatorEmail; }
    void setIptcCreatorEmail(const OptString& v) { m_values.iptcCreatorEmail = v; }
    OptString iptcCreatorWebsite() const { return m_values.iptcCreatorWebsite; }
    void setIptcCreatorWebsite(const OptString& v) { m_values.iptcCreatorWebsite = v; }
    OptString iptcCreatorPhone() const { return m_values.iptcCreatorPhone; }
    void setIptcCreatorPhone(const OptString& v) { m_values.iptcCreatorPhone = v; }
    OptString iptcCreatorCountry() const { return m_values.iptcCreatorCountry; }
    void setIptcCreatorCountry(const OptString& v) { m_values.iptcCreatorCountry = v; }
    OptString iptcCreatorState() const { return m_values.iptcCreatorState; }
    void setIptcCreatorState(const OptString& v) { m_values.iptcCreatorState = v; }
    OptString iptcCreatorCity() const { return m_values.iptcCreatorCity; }
    void setIptcCreatorCity(const OptString& v) { m_values.iptcCreatorCity = v; }
    // Held as text like the other address parts, so leading zeros and letters survive: "01234"
    // stays "01234".
    OptString iptcCreatorPostalCode() const { return m_values.iptcCreatorPostalCode; }
    void setIptcCreatorPostalCode(const OptString& v) { m_values.iptcCreatorPostalCode = v; }
    OptString iptcCreatorAddress() const { return m_values.iptcCreatorAddress; }
    void setIptcCreatorAddress(const OptString& v) { m_values.iptcCreatorAddress = v; }

    // The GPS fields start here. They can be set through these accessors, setValues() or
    // copyGpsDataFrom(), but setValueForKey() refuses their names.
    OptString gpsLatitudeRef() const { return m_values.gpsLatitudeRef; }
    void setGpsLatitudeRef(const OptString& v) { m_values.gpsLatitudeRef = v; }
    // The number and its reference text are stored independently. Neither setter adjusts the
    // other, so a caller changing a coordinate must set both when the reference changes too.
    Number gpsLatitude() const { return m_values.gpsLatitude; }
    void setGpsLatitude(const Number& v) { m_values.gpsLatitude = v; }
    OptString gpsLongitudeRef() const { return m_values.gpsLongitudeRef; }
    void setGpsLongitudeRef(const OptString& v) { m_values.gpsLongitudeRef = v; }
    // Taken as given, without a range check; the same holds for latitude and altitude.
    Number gpsLongitude() const { return m_values.gpsLongitude; }
    void setGpsLongitude(const Number& v) { m_values.gpsLongitude = v; }
    // Whether the altitude lies below sea level is kept in the separate flag that follows, which
    // this setter does not touch.
    Number gpsAltitude() const { return m_values.gpsAltitude; }
    void setGpsAltitude(const Number& v) { m_values.gpsAltitude = v; }
    // The one field that is not optional. False doubles as "not set", so a preset cannot express
    // an explicit "not below sea level".
    bool gpsLowerThanSeaLevel() const { return m_values.gpsLowerThanSeaLevel; }
    void setGpsLowerThanSeaLevel(bool v) { m_values.gpsLowerThanSeaLevel = v; }
    // A text, unlike the coordinates and the altitude, so it is read and written through the
    // string branch of the XML code.
    OptString gpsImageDirection() const { return m_values.gpsImageDirection; }
    void setGpsImageDirection(const OptString& v) { m_values.gpsImageDirection = v; }
    // Date and time are two separate texts, stored without parsing or a check of their format;
    // either can be present without the other.
    OptString gpsDateStamp() const { return m_values.gpsDateStamp; }
    void setGpsDateStamp(const OptString& v) { m_values.gpsDateStamp = v; }
    OptString gpsTimeStamp() const { return m_values.gpsTimeStamp; }
    void setGpsTimeStamp(const OptString& v) { m_values.gpsTimeStamp = v; }

private:
    // The preset's only data member of its own, which is why copy() and setValues() need a single
    // assignment to cover every field.
    MetadataPresetValues m_values;
};
