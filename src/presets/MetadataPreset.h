#pragma once

#include "platform/foundation/Decimal.h"
#include "presets/XMLPreset.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class MetadataPreset;
using MetadataPresetPtr = std::shared_ptr<MetadataPreset>;

// The metadata part of a user preset: an image resolution, the IPTC texts and
// the GPS values that the preset writes onto the metadata of every photo it is
// applied to (ImageMetadata::copyDefinedFieldsFrom), each only when the preset sets it (an absent value, or
// false for gpsLowerThanSeaLevel, means "not set"). Stored as the "metadata" element.
class MetadataPreset : public XMLPreset {
    Q_OBJECT

public:
    using OptString = std::optional<QString>;

    explicit MetadataPreset(QObject* parent = nullptr);
    ~MetadataPreset() override;

    // A new preset with every field of this one; the group is not copied.
    MetadataPresetPtr copy() const;
    // Sets every IPTC field (or every GPS field) to the other's, absent ones
    // included; a null other makes them all absent.
    void copyIptcDataFrom(const MetadataPreset* other);
    void copyGpsDataFrom(const MetadataPreset* other);

    // A preset from a "metadata" element; null (and an "ERROR: " line) for an
    // element of another name.
    static MetadataPresetPtr createPresetFromXMLElement(XMLParser::Element* element);
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;

    // Sets a field by its property name ("dpiWidth" or an IPTC name), as the
    // copy-settings rows do: a number for the resolution, a text otherwise; an
    // invalid value makes the field absent. False for any other name.
    bool setValueForKey(const QString& key, const QVariant& value);

    Number dpiWidth() const { return m_dpiWidth; }
    void setDpiWidth(const Number& v) { m_dpiWidth = v; }
    OptString iptcHeadline() const { return m_iptcHeadline; }
    void setIptcHeadline(const OptString& v) { m_iptcHeadline = v; }
    OptString iptcTitle() const { return m_iptcTitle; }
    void setIptcTitle(const OptString& v) { m_iptcTitle = v; }
    OptString iptcDescription() const { return m_iptcDescription; }
    void setIptcDescription(const OptString& v) { m_iptcDescription = v; }
    OptString iptcCopyright() const { return m_iptcCopyright; }
    void setIptcCopyright(const OptString& v) { m_iptcCopyright = v; }
    OptString iptcDescriptionWriter() const { return m_iptcDescriptionWriter; }
    void setIptcDescriptionWriter(const OptString& v) { m_iptcDescriptionWriter = v; }
    OptString iptcSublocation() const { return m_iptcSublocation; }
    void setIptcSublocation(const OptString& v) { m_iptcSublocation = v; }
    OptString iptcCountry() const { return m_iptcCountry; }
    void setIptcCountry(const OptString& v) { m_iptcCountry = v; }
    OptString iptcState() const { return m_iptcState; }
    void setIptcState(const OptString& v) { m_iptcState = v; }
    OptString iptcCity() const { return m_iptcCity; }
    void setIptcCity(const OptString& v) { m_iptcCity = v; }
    OptString iptcCreator() const { return m_iptcCreator; }
    void setIptcCreator(const OptString& v) { m_iptcCreator = v; }
    OptString iptcCreatorTitle() const { return m_iptcCreatorTitle; }
    void setIptcCreatorTitle(const OptString& v) { m_iptcCreatorTitle = v; }
    OptString iptcCreatorEmail() const { return m_iptcCreatorEmail; }
    void setIptcCreatorEmail(const OptString& v) { m_iptcCreatorEmail = v; }
    OptString iptcCreatorWebsite() const { return m_iptcCreatorWebsite; }
    void setIptcCreatorWebsite(const OptString& v) { m_iptcCreatorWebsite = v; }
    OptString iptcCreatorPhone() const { return m_iptcCreatorPhone; }
    void setIptcCreatorPhone(const OptString& v) { m_iptcCreatorPhone = v; }
    OptString iptcCreatorCountry() const { return m_iptcCreatorCountry; }
    void setIptcCreatorCountry(const OptString& v) { m_iptcCreatorCountry = v; }
    OptString iptcCreatorState() const { return m_iptcCreatorState; }
    void setIptcCreatorState(const OptString& v) { m_iptcCreatorState = v; }
    OptString iptcCreatorCity() const { return m_iptcCreatorCity; }
    void setIptcCreatorCity(const OptString& v) { m_iptcCreatorCity = v; }
    OptString iptcCreatorPostalCode() const { return m_iptcCreatorPostalCode; }
    void setIptcCreatorPostalCode(const OptString& v) { m_iptcCreatorPostalCode = v; }
    OptString iptcCreatorAddress() const { return m_iptcCreatorAddress; }
    void setIptcCreatorAddress(const OptString& v) { m_iptcCreatorAddress = v; }

    OptString gpsLatitudeRef() const { return m_gpsLatitudeRef; }
    void setGpsLatitudeRef(const OptString& v) { m_gpsLatitudeRef = v; }
    Number gpsLatitude() const { return m_gpsLatitude; }
    void setGpsLatitude(const Number& v) { m_gpsLatitude = v; }
    OptString gpsLongitudeRef() const { return m_gpsLongitudeRef; }
    void setGpsLongitudeRef(const OptString& v) { m_gpsLongitudeRef = v; }
    Number gpsLongitude() const { return m_gpsLongitude; }
    void setGpsLongitude(const Number& v) { m_gpsLongitude = v; }
    Number gpsAltitude() const { return m_gpsAltitude; }
    void setGpsAltitude(const Number& v) { m_gpsAltitude = v; }
    bool gpsLowerThanSeaLevel() const { return m_gpsLowerThanSeaLevel; }
    void setGpsLowerThanSeaLevel(bool v) { m_gpsLowerThanSeaLevel = v; }
    OptString gpsImageDirection() const { return m_gpsImageDirection; }
    void setGpsImageDirection(const OptString& v) { m_gpsImageDirection = v; }
    OptString gpsDateStamp() const { return m_gpsDateStamp; }
    void setGpsDateStamp(const OptString& v) { m_gpsDateStamp = v; }
    OptString gpsTimeStamp() const { return m_gpsTimeStamp; }
    void setGpsTimeStamp(const OptString& v) { m_gpsTimeStamp = v; }

private:
    Number m_dpiWidth;
    OptString m_iptcHeadline;
    OptString m_iptcTitle;
    OptString m_iptcDescription;
    OptString m_iptcCopyright;
    OptString m_iptcDescriptionWriter;
    OptString m_iptcSublocation;
    OptString m_iptcCountry;
    OptString m_iptcState;
    OptString m_iptcCity;
    OptString m_iptcCreator;
    OptString m_iptcCreatorTitle;
    OptString m_iptcCreatorEmail;
    OptString m_iptcCreatorWebsite;
    OptString m_iptcCreatorPhone;
    OptString m_iptcCreatorCountry;
    OptString m_iptcCreatorState;
    OptString m_iptcCreatorCity;
    OptString m_iptcCreatorPostalCode;
    OptString m_iptcCreatorAddress;
    OptString m_gpsLatitudeRef;
    Number m_gpsLatitude;
    OptString m_gpsLongitudeRef;
    Number m_gpsLongitude;
    Number m_gpsAltitude;
    bool m_gpsLowerThanSeaLevel = false;
    OptString m_gpsImageDirection;
    OptString m_gpsDateStamp;
    OptString m_gpsTimeStamp;
};
