// How a metadata preset's defined fields reach a photo's metadata: the join of
// the two classes, kept on the document side so that presets need no documents.
#include "documents/ImageMetadata.h"
#include "presets/MetadataPreset.h"

namespace {

using OptString = std::optional<QString>;

// The nineteen IPTC fields in the preset's fixed order: its getter and the photo's setter.
struct IptcJoin {
    // Getter and setter are member pointers, so one loop can serve fields that differ only in
    // name.
    OptString (MetadataPreset::*get)() const;
    void (ImageMetadata::*set)(const OptString&);
};

// Both columns of a row must name the same field. The getters share one type and so do the
// setters, so the compiler accepts a row that crosses two fields.
const IptcJoin kIptcJoins[] = {
    { &MetadataPreset::iptcHeadline, &ImageMetadata::setIptcHeadline },
    { &MetadataPreset::iptcTitle, &ImageMetadata::setIptcTitle },
    { &MetadataPreset::iptcDescription, &ImageMetadata::setIptcDescription },
    { &MetadataPreset::iptcCopyright, &ImageMetadata::setIptcCopyright },
    { &MetadataPreset::iptcDescriptionWriter, &ImageMetadata::setIptcDescriptionWriter },
    { &MetadataPreset::iptcSublocation, &ImageMetadata::setIptcSublocation },
    { &MetadataPreset::iptcCountry, &ImageMetadata::setIptcCountry },
    { &MetadataPreset::iptcState, &ImageMetadata::setIptcState },
    { &MetadataPreset::iptcCity, &ImageMetadata::setIptcCity },
    { &MetadataPreset::iptcCreator, &ImageMetadata::setIptcCreator },
    { &MetadataPreset::iptcCreatorTitle, &ImageMetadata::setIptcCreatorTitle },
    { &MetadataPreset::iptcCreatorEmail, &ImageMetadata::setIptcCreatorEmail },
    { &MetadataPreset::iptcCreatorWebsite, &ImageMetadata::setIptcCreatorWebsite },
    { &MetadataPreset::iptcCreatorPhone, &ImageMetadata::setIptcCreatorPhone },
    { &MetadataPreset::iptcCreatorCountry, &ImageMetadata::setIptcCreatorCountry },
    { &MetadataPreset::iptcCreatorState, &ImageMetadata::setIptcCreatorState },
    { &MetadataPreset::iptcCreatorCity, &ImageMetadata::setIptcCreatorCity },
    { &MetadataPreset::iptcCreatorPostalCode, &ImageMetadata::setIptcCreatorPostalCode },
    { &MetadataPreset::iptcCreatorAddress, &ImageMetadata::setIptcCreatorAddress },
};

std::optional<double> toDouble(const Number& n)
{
    return n ? std::optional(n->toDouble()) : std::nullopt;
}

} // namespace

// Copies field by field, and only what the preset defines; the photo keeps its own value wherever
// the preset has none. The tests ask whether a value is present, not what it is, so a latitude of
// 0 is copied like any other.
void ImageMetadata::copyDefinedFieldsFrom(const MetadataPreset& preset)
{
    // The preset's single resolution goes to both axes, which leaves the photo with equal
    // horizontal and vertical values.
    if (const Number dpi = preset.dpiWidth()) {
        setDpiWidth(dpi->toDouble());
        setDpiHeight(dpi->toDouble());
    }
    for (const IptcJoin& field : kIptcJoins) {
        // A defined but empty text counts as present and is passed on too.
        if (const OptString v = (preset.*field.get)())
            (this->*field.set)(v);
    }
    // Reference and number are tested separately, so a preset that defines only one of them leaves
    // the photo's other one as it was.
    if (const OptString v = preset.gpsLatitudeRef())
        setGpsLatitudeRef(v);
    if (const Number v = preset.gpsLatitude())
        setGpsLatitude(toDouble(v));
    if (const OptString v = preset.gpsLongitudeRef())
        setGpsLongitudeRef(v);
    if (const Number v = preset.gpsLongitude())
        setGpsLongitude(toDouble(v));
    if (const Number v = preset.gpsAltitude())
        setGpsAltitude(toDouble(v));
    // "Not below sea level" is never passed on: a photo below sea level stays so.
    if (preset.gpsLowerThanSeaLevel())
        setGpsLowerThanSeaLevel(true);
    // The direction travels as display text and is parsed by the setter: "90 (true north
    // direction)" arrives as the number 90 and the reference "T".
    if (const OptString v = preset.gpsImageDirection())
        setGpsImageDirection(v);
    if (const OptString v = preset.gpsDateStamp())
        setGpsDateStamp(v);
    // The setter removes a trailing " (UTC)", so the preset may hold the time with or without it.
    if (const OptString v = preset.gpsTimeStamp())
        setGpsTimeStamp(v);
}
