/*
 * Holds the data behind MetadataPreset without any QObject machinery, so that settings can be
 * stored, copied and compared as plain values.
 */
#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>
#include <optional>

// The values of a metadata preset as a plain record (absent, or false for
// gpsLowerThanSeaLevel, means "not set"). Cheap to copy; compared value by value.
struct MetadataPresetValues {
    // A member added to this record also needs a row in the table of MetadataPreset.cpp, or the
    // XML code and the group copies will pass over it.
    Number dpiWidth;
    std::optional<QString> iptcHeadline;
    std::optional<QString> iptcTitle;
    std::optional<QString> iptcDescription;
    std::optional<QString> iptcCopyright;
    std::optional<QString> iptcDescriptionWriter;
    std::optional<QString> iptcSublocation;
    std::optional<QString> iptcCountry;
    std::optional<QString> iptcState;
    std::optional<QString> iptcCity;
    std::optional<QString> iptcCreator;
    std::optional<QString> iptcCreatorTitle;
    std::optional<QString> iptcCreatorEmail;
    std::optional<QString> iptcCreatorWebsite;
    std::optional<QString> iptcCreatorPhone;
    std::optional<QString> iptcCreatorCountry;
    std::optional<QString> iptcCreatorState;
    std::optional<QString> iptcCreatorCity;
    std::optional<QString> iptcCreatorPostalCode;
    std::optional<QString> iptcCreatorAddress;
    std::optional<QString> gpsLatitudeRef;
    Number gpsLatitude;
    std::optional<QString> gpsLongitudeRef;
    Number gpsLongitude;
    Number gpsAltitude;
    // Needs its initializer, as a plain bool has no absent state and would otherwise start
    // undefined.
    bool gpsLowerThanSeaLevel = false;
    std::optional<QString> gpsImageDirection;
    std::optional<QString> gpsDateStamp;
    std::optional<QString> gpsTimeStamp;

    // Defaulted, so new members are compared automatically. An absent text and a present but empty
    // one count as different.
    bool operator==(const MetadataPresetValues&) const = default;
};
