/*
 * Keeps an image's properties as one nested dictionary and gives typed access to it. Typed getters
 * go through value(), which copies an entry out under m_mutex, and then through the converters at
 * the top. Typed setters turn an optional into a variant, hand it to store() and emit their
 * signals once the lock is free, so a slot can read the new value back. Some properties exist in
 * two groups, and their setters pass a value on to the partner until both agree. The constructor
 * puts every group in place, because store() refuses to write into a group that is absent.
 */
#include "documents/ImageMetadata.h"

#include "platform/foundation/PrintResolution.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace IP = ImageProperty;
using Place = ImageMetadata::Place;

namespace {

// Contact yields the IPTC key because the contact dictionary is nested inside the IPTC one;
// callers need a second subMap() step to reach it. Callers deal with Top before they come here, as
// it names the whole dictionary and has no key of its own.
const QString& groupKey(Place place)
{
    // There is no default label, so a compiler can warn when a new Place is left out.
    switch (place) {
    case Place::Tiff:
        return IP::TiffDictionary;
    case Place::Exif:
        return IP::ExifDictionary;
    case Place::ExifAux:
        return IP::ExifAuxDictionary;
    case Place::Iptc:
    case Place::Contact:
        return IP::IptcDictionary;
    case Place::Gps:
    case Place::Top:
        break;
    }
    return IP::GpsDictionary;
}

// The sub-dictionary stored under key, changed in place; null when absent or not a dictionary.
QVariantMap* subMap(QVariantMap& parent, const QString& key)
{
    // The non-const find() and data() detach shared copies first, so a write through the returned
    // pointer changes this dictionary and not one handed out earlier. The pointer lives only as
    // long as the entry: use it under the lock and before the parent entry is replaced or removed.
    auto it = parent.find(key);
    if (it == parent.end() || it->typeId() != QMetaType::QVariantMap) {
        return nullptr;
    }
    return static_cast<QVariantMap*>(it->data());
}

// Read-only twin: constFind() and constData() avoid the detaching, so reading makes no deep copy
// of shared data.
const QVariantMap* subMap(const QVariantMap& parent, const QString& key)
{
    auto it = parent.constFind(key);
    if (it == parent.constEnd() || it->typeId() != QMetaType::QVariantMap) {
        return nullptr;
    }
    return static_cast<const QVariantMap*>(it->constData());
}

// An absent entry or one of another type becomes an empty dictionary, which is how the constructor
// fills in missing groups.
QVariantMap ownCopy(const QVariantMap& source, const QString& key)
{
    const QVariantMap* map = subMap(source, key);
    return map ? *map : QVariantMap();
}

// The first element of a list, the value itself otherwise.
QVariant firstOf(const QVariant& v)
{
    // Both list types occur as variants, and toList() brings them to one form. An empty list gives
    // an invalid variant, which the converters below report as no value.
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        const QVariantList list = v.toList();
        return list.isEmpty() ? QVariant() : list.first();
    }
    return v;
}

// Text that reads as a number is accepted too: "2.8" gives 2.8, while "f/2.8" or a dictionary
// gives nothing instead of a misleading 0.
std::optional<double> numberOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional(d) : std::nullopt;
}

// The integer value, truncated towards zero.
std::optional<qint64> integerOf(const QVariant& v)
{
    const auto d = numberOf(v);
    // NaN and infinity have no integer value, and casting them would be undefined behaviour.
    // Finite values lose their fraction: 2.9 gives 2 and -2.9 gives -2.
    if (!d || !std::isfinite(*d)) {
        return std::nullopt;
    }
    return static_cast<qint64>(std::trunc(*d));
}

// Numbers are turned into text, so a stored 3 reads as "3". Variant lists and dictionaries count
// as no text; callers that expect a list go through firstOf() first.
std::optional<QString> textOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || v.typeId() == QMetaType::QVariantList
        || v.typeId() == QMetaType::QVariantMap || !v.canConvert<QString>()) {
        return std::nullopt;
    }
    return v.toString();
}

// No value becomes an invalid variant, which store() takes as the order to remove the key. An
// empty string is a value and stays stored.
QVariant toVariant(const std::optional<QString>& v)
{
    return v ? QVariant(*v) : QVariant();
}
QVariant toVariant(std::optional<double> v)
{
    return v ? QVariant(*v) : QVariant();
}
QVariant toVariant(std::optional<qint64> v)
{
    return v ? QVariant(*v) : QVariant();
}

// Date and time both use colons, with a 24-hour clock: 9 March 2024, 2:05:07 pm is "2024:03:09
// 14:05:07". Reading and writing share this pattern so that they stay inverse to each other.
const QString kExifDateTimeFormat = QStringLiteral("yyyy:MM:dd HH:mm:ss");

} // namespace

ImageMetadata::ImageMetadata(const QVariantMap& imageProperties, QObject* parent)
    : QObject(parent)
{
    // The groups that must exist after construction, whatever the source contained.
    const QString* groups[] = { &IP::TiffDictionary, &IP::ExifDictionary, &IP::ExifAuxDictionary,
        &IP::IptcDictionary, &IP::GpsDictionary };
    // Top-level entries outside the groups are taken over as they are. The groups are left to the
    // next loop, which also checks their type.
    for (auto it = imageProperties.constBegin(); it != imageProperties.constEnd(); ++it) {
        if (std::none_of(
                std::begin(groups), std::end(groups), [&](const QString* g) { return *g == it.key(); })) {
            m_imagePropertiesDict.insert(it.key(), it.value());
        }
    }
    // A group that is missing or is not a dictionary in the source is inserted empty, so that
    // later setters have somewhere to write.
    for (const QString* g : groups) {
        m_imagePropertiesDict.insert(*g, ownCopy(imageProperties, *g));
    }
    // Not null, since the loop above has just inserted a dictionary under this key. The contact
    // dictionary inside it gets the same guarantee, empty if the source had none.
    QVariantMap* iptc = subMap(m_imagePropertiesDict, IP::IptcDictionary);
    const QVariantMap contact
        = ownCopy(ownCopy(imageProperties, IP::IptcDictionary), IP::Iptc::CreatorContactInfo);
    iptc->remove(IP::Iptc::CreatorContactInfo);
    iptc->insert(IP::Iptc::CreatorContactInfo, contact);
}

// The snapshot is taken under the lock and the new object is built from it afterwards. The copy
// has its own dictionary and mutex, and signal connections are not carried over.
std::unique_ptr<ImageMetadata> ImageMetadata::copy() const
{
    return std::make_unique<ImageMetadata>(imagePropertiesDictionary());
}

// Returns a copy, so the caller may read it without the lock while setters go on changing this
// object. Implicit sharing keeps this cheap until one side is modified.
QVariantMap ImageMetadata::imagePropertiesDictionary() const
{
    std::lock_guard lock(m_mutex);
    return m_imagePropertiesDict;
}

// An existing but empty group gives an empty map; no value means that the group itself is absent
// or not a dictionary. Later changes do not show in the returned map.
std::optional<QVariantMap> ImageMetadata::group(Place place) const
{
    std::lock_guard lock(m_mutex);
    if (place == Place::Top) {
        return m_imagePropertiesDict;
    }
    const QVariantMap* map = subMap(m_imagePropertiesDict, groupKey(place));
    if (map && place == Place::Contact) {
        map = subMap(*map, IP::Iptc::CreatorContactInfo);
    }
    return map ? std::optional(*map) : std::nullopt;
}

// This and the getters that follow return whole groups as snapshots; changing such a map has no
// effect on the metadata.
std::optional<QVariantMap> ImageMetadata::exifData() const
{
    return group(Place::Exif);
}
std::optional<QVariantMap> ImageMetadata::exifAuxData() const
{
    return group(Place::ExifAux);
}
std::optional<QVariantMap> ImageMetadata::iptcData() const
{
    return group(Place::Iptc);
}
std::optional<QVariantMap> ImageMetadata::iptcContactData() const
{
    return group(Place::Contact);
}
std::optional<QVariantMap> ImageMetadata::tiffData() const
{
    return group(Place::Tiff);
}
std::optional<QVariantMap> ImageMetadata::gpsData() const
{
    return group(Place::Gps);
}

// An invalid variant stands for a missing key as well as for a missing group. The lock is held
// until the value is copied, because map points into the live dictionary.
QVariant ImageMetadata::value(Place place, const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const QVariantMap* map = &m_imagePropertiesDict;
    if (place != Place::Top) {
        map = subMap(m_imagePropertiesDict, groupKey(place));
        if (map && place == Place::Contact) {
            map = subMap(*map, IP::Iptc::CreatorContactInfo);
        }
    }
    return map ? map->value(key) : QVariant();
}

// The one place where single entries are written. It returns false only when the group is missing,
// and the mirrored setters use that to stop. It emits nothing and corrects nothing; that is left
// to the callers.
bool ImageMetadata::store(Place place, const QString& key, const QVariant& value)
{
    std::lock_guard lock(m_mutex);
    QVariantMap* map = &m_imagePropertiesDict;
    if (place != Place::Top) {
        map = subMap(m_imagePropertiesDict, groupKey(place));
        if (map && place == Place::Contact) {
            map = subMap(*map, IP::Iptc::CreatorContactInfo);
        }
    }
    // A group can disappear when setImagePropertiesValue() removes its key or puts something other
    // than a dictionary there. It is not recreated here.
    if (map == nullptr) {
        return false;
    }
    // An invalid value removes the key, so no null entries build up. Removing a key that is not
    // there still counts as success.
    if (value.isValid()) {
        map->insert(key, value);
    } else {
        map->remove(key);
    }
    return true;
}

std::optional<QString> ImageMetadata::text(Place place, const QString& key) const
{
    return textOf(value(place, key));
}

// For properties kept as lists, of which only the first element is shown: ["A", "B"] reads as "A".
// A plain string in the same place is read as well.
std::optional<QString> ImageMetadata::firstText(Place place, const QString& key) const
{
    return textOf(firstOf(value(place, key)));
}

std::optional<double> ImageMetadata::number(Place place, const QString& key) const
{
    return numberOf(value(place, key));
}

std::optional<qint64> ImageMetadata::integer(Place place, const QString& key) const
{
    return integerOf(value(place, key));
}

bool ImageMetadata::storeText(Place place, const QString& key, const std::optional<QString>& v)
{
    return store(place, key, toVariant(v));
}

// Writes a list of one element, replacing the whole list that was there. Without a value the key
// goes away instead of keeping an empty list.
bool ImageMetadata::storeTextArray(Place place, const QString& key, const std::optional<QString>& v)
{
    return store(place, key, v ? QVariant(QVariantList { *v }) : QVariant());
}

bool ImageMetadata::storeNumber(Place place, const QString& key, std::optional<double> v)
{
    return store(place, key, toVariant(v));
}

bool ImageMetadata::storeInteger(Place place, const QString& key, std::optional<qint64> v)
{
    return store(place, key, toVariant(v));
}

// The keyed getters return the entry just as it is stored, without conversion, correction or
// taking the first of a list.
QVariant ImageMetadata::exifValueForKey(const QString& key) const
{
    return value(Place::Exif, key);
}
QVariant ImageMetadata::exifAuxValueForKey(const QString& key) const
{
    return value(Place::ExifAux, key);
}
QVariant ImageMetadata::iptcValueForKey(const QString& key) const
{
    return value(Place::Iptc, key);
}
QVariant ImageMetadata::iptcContactValueForKey(const QString& key) const
{
    return value(Place::Contact, key);
}
QVariant ImageMetadata::tiffValueForKey(const QString& key) const
{
    return value(Place::Tiff, key);
}
QVariant ImageMetadata::gpsValueForKey(const QString& key) const
{
    return value(Place::Gps, key);
}
// The keyed setters write directly: no signal is emitted, no range is corrected and no partner
// follows. Setting the TIFF orientation this way, for instance, leaves the top-level one as it
// was. An invalid variant removes the key.
void ImageMetadata::setExifValue(const QVariant& v, const QString& key)
{
    store(Place::Exif, key, v);
}
void ImageMetadata::setExifAuxValue(const QVariant& v, const QString& key)
{
    store(Place::ExifAux, key, v);
}
void ImageMetadata::setIptcValue(const QVariant& v, const QString& key)
{
    store(Place::Iptc, key, v);
}
void ImageMetadata::setIptcContactValue(const QVariant& v, const QString& key)
{
    store(Place::Contact, key, v);
}
void ImageMetadata::setTiffValue(const QVariant& v, const QString& key)
{
    store(Place::Tiff, key, v);
}
// Works on the outermost dictionary, so a group's key replaces or removes the whole group, and
// setters for a removed group then have no effect.
void ImageMetadata::setImagePropertiesValue(const QVariant& v, const QString& key)
{
    store(Place::Top, key, v);
}

// ---------------------------------------------------------------------------
// Clearing.

void ImageMetadata::clearExifData()
{
    // The groups are emptied and not removed, so that later setters can still store into them. No
    // change signals are emitted.
    std::lock_guard lock(m_mutex);
    m_imagePropertiesDict.insert(IP::ExifDictionary, QVariantMap());
    m_imagePropertiesDict.insert(IP::ExifAuxDictionary, QVariantMap());
}

void ImageMetadata::clearGPSData()
{
    // The group stays in place, empty, so a position can be set again afterwards.
    std::lock_guard lock(m_mutex);
    m_imagePropertiesDict.insert(IP::GpsDictionary, QVariantMap());
}

void ImageMetadata::clearIptcDataKeepCopyright(bool keepCopyright, bool keepContactInfo)
{
    const auto copyright = iptcCopyright();
    const auto creator = iptcCreator();
    const auto creatorTitle = iptcCreatorTitle();
    {
        // group() locks m_mutex again on this thread, so this step relies on a recursive mutex.
        // The block ends the lock before the setters below emit their signals.
        std::lock_guard lock(m_mutex);
        const QVariantMap contact
            = keepContactInfo ? group(Place::Contact).value_or(QVariantMap()) : QVariantMap();
        // The new group contains nothing but the contact dictionary, which is present even when
        // empty because contact setters need it.
        m_imagePropertiesDict.insert(
            IP::IptcDictionary, QVariantMap { { IP::Iptc::CreatorContactInfo, contact } });
    }
    if (keepCopyright && copyright) {
        setIptcCopyright(copyright);
    }
    if (keepContactInfo) {
        if (creator) {
            setIptcCreator(creator);
        }
        if (creatorTitle) {
            setIptcCreatorTitle(creatorTitle);
        }
    }
}

// Removes single keys instead of emptying the group, because orientation, resolution and
// compression describe the pixels and have to survive. It bypasses the setters: the IPTC partners
// keep their values and no signals are emitted.
void ImageMetadata::clearTiffDataKeepCopyright(bool keepCopyright, bool keepContactInfo)
{
    std::lock_guard lock(m_mutex);
    QVariantMap* tiff = subMap(m_imagePropertiesDict, IP::TiffDictionary);
    if (tiff == nullptr) {
        return;
    }
    tiff->remove(IP::Tiff::Software);
    if (!keepCopyright) {
        tiff->remove(IP::Tiff::Copyright);
    }
    if (!keepContactInfo) {
        tiff->remove(IP::Tiff::Artist);
    }
    tiff->remove(IP::Tiff::ImageDescription);
    tiff->remove(IP::Tiff::Make);
    tiff->remove(IP::Tiff::Model);
}

// ---------------------------------------------------------------------------
// Corrections.

qint64 ImageMetadata::correctedOrientationForValue(std::optional<qint64> value)
{
    // Values from 1 to 8 are the orientations Exif defines, and 1 is the upright image. A missing
    // value, 0 or 9 all give 1.
    return value && *value >= 1 && *value <= 8 ? *value : 1;
}

double ImageMetadata::correctedDPIForValue(std::optional<double> value)
{
    return PrintResolution::correctedDPIForValue(value);
}

// The plain getter returns what the source contained, which may be out of range, since the
// constructor corrects nothing. Use the corrected getters where a usable value is needed.
qint64 ImageMetadata::orientationCorrected() const
{
    return correctedOrientationForValue(orientation());
}
double ImageMetadata::dpiWidthCorrected() const
{
    return correctedDPIForValue(dpiWidth());
}
double ImageMetadata::dpiHeightCorrected() const
{
    return correctedDPIForValue(dpiHeight());
}

// ---------------------------------------------------------------------------
// Plain properties.

#define GLM_TEXT_PROPERTY(getter, setter, place, key)                                                        \
    std::optional<QString> ImageMetadata::getter() const                                                     \
    {                                                                                                        \
        return text(Place::place, key);                                                                      \
    }                                                                                                        \
    void ImageMetadata::setter(const std::optional<QString>& v)                                              \
    {                                                                                                        \
        storeText(Place::place, key, v);                                                                     \
        emit getter##Changed();                                                                              \
    }

// Reading takes the first element and writing replaces the list, so setting "C" over ["A", "B"]
// leaves ["C"].
#define GLM_TEXT_ARRAY_PROPERTY(getter, setter, place, key)                                                  \
    std::optional<QString> ImageMetadata::getter() const                                                     \
    {                                                                                                        \
        return firstText(Place::place, key);                                                                 \
    }                                                                                                        \
    void ImageMetadata::setter(const std::optional<QString>& v)                                              \
    {                                                                                                        \
        storeTextArray(Place::place, key, v);                                                                \
        emit getter##Changed();                                                                              \
    }

// The signal's name is pasted together from the getter's name, so a new property needs a signal
// called like its getter with Changed at the end. It is emitted even if the value is unchanged or
// could not be stored.
#define GLM_NUMBER_PROPERTY(getter, setter, place, key)                                                      \
    std::optional<double> ImageMetadata::getter() const                                                      \
    {                                                                                                        \
        return number(Place::place, key);                                                                    \
    }                                                                                                        \
    void ImageMetadata::setter(std::optional<double> v)                                                      \
    {                                                                                                        \
        storeNumber(Place::place, key, v);                                                                   \
        emit getter##Changed();                                                                              \
    }

// Reading truncates a stored fraction, while writing stores the integer itself.
#define GLM_INTEGER_PROPERTY(getter, setter, place, key)                                                     \
    std::optional<qint64> ImageMetadata::getter() const                                                      \
    {                                                                                                        \
        return integer(Place::place, key);                                                                   \
    }                                                                                                        \
    void ImageMetadata::setter(std::optional<qint64> v)                                                      \
    {                                                                                                        \
        storeInteger(Place::place, key, v);                                                                  \
        emit getter##Changed();                                                                              \
    }

// The third argument is the bare enumerator, since the macros add Place:: themselves. Only
// properties without a partner or a dependent signal belong in this table; the others have setters
// written out below.
GLM_INTEGER_PROPERTY(bitDepth, setBitDepth, Top, IP::Depth)
GLM_TEXT_PROPERTY(colorModel, setColorModel, Top, IP::ColorModel)
GLM_TEXT_PROPERTY(iccProfileName, setIccProfileName, Top, IP::ProfileName)
GLM_TEXT_PROPERTY(exifSubsecTimeOriginal, setExifSubsecTimeOriginal, Exif, IP::Exif::SubsecTimeOriginal)
GLM_TEXT_PROPERTY(exifSubsecTimeDigitized, setExifSubsecTimeDigitized, Exif, IP::Exif::SubsecTimeDigitized)
GLM_NUMBER_PROPERTY(exifFNumber, setExifFNumber, Exif, IP::Exif::FNumber)
GLM_NUMBER_PROPERTY(exifFocalLength, setExifFocalLength, Exif, IP::Exif::FocalLength)
GLM_INTEGER_PROPERTY(exifFocalLength35, setExifFocalLength35, Exif, IP::Exif::FocalLengthIn35mmFilm)
GLM_NUMBER_PROPERTY(exifExposureBias, setExifExposureBias, Exif, IP::Exif::ExposureBiasValue)
GLM_TEXT_PROPERTY(exifUserComment, setExifUserComment, Exif, IP::Exif::UserComment)
GLM_TEXT_PROPERTY(exifLens, setExifLens, ExifAux, IP::ExifAux::LensModel)
GLM_INTEGER_PROPERTY(exifLensID, setExifLensID, ExifAux, IP::ExifAux::LensId)
GLM_TEXT_PROPERTY(exifCameraSerialNumber, setExifCameraSerialNumber, ExifAux, IP::ExifAux::SerialNumber)
GLM_INTEGER_PROPERTY(exifImageNumber, setExifImageNumber, ExifAux, IP::ExifAux::ImageNumber)
GLM_TEXT_PROPERTY(iptcHeadline, setIptcHeadline, Iptc, IP::Iptc::Headline)
GLM_TEXT_PROPERTY(iptcTitle, setIptcTitle, Iptc, IP::Iptc::ObjectName)
GLM_TEXT_ARRAY_PROPERTY(iptcDescriptionWriter, setIptcDescriptionWriter, Iptc, IP::Iptc::WriterEditor)
GLM_TEXT_PROPERTY(iptcSublocation, setIptcSublocation, Iptc, IP::Iptc::SubLocation)
GLM_TEXT_PROPERTY(iptcCountry, setIptcCountry, Iptc, IP::Iptc::CountryName)
GLM_TEXT_PROPERTY(iptcState, setIptcState, Iptc, IP::Iptc::ProvinceState)
GLM_TEXT_PROPERTY(iptcCity, setIptcCity, Iptc, IP::Iptc::City)
GLM_TEXT_ARRAY_PROPERTY(iptcCreatorTitle, setIptcCreatorTitle, Iptc, IP::Iptc::BylineTitle)
GLM_TEXT_PROPERTY(iptcCreatorEmail, setIptcCreatorEmail, Contact, IP::Contact::Emails)
GLM_TEXT_PROPERTY(iptcCreatorWebsite, setIptcCreatorWebsite, Contact, IP::Contact::WebUrls)
GLM_TEXT_PROPERTY(iptcCreatorPhone, setIptcCreatorPhone, Contact, IP::Contact::Phones)
GLM_TEXT_PROPERTY(iptcCreatorCountry, setIptcCreatorCountry, Contact, IP::Contact::Country)
GLM_TEXT_PROPERTY(iptcCreatorState, setIptcCreatorState, Contact, IP::Contact::StateProvince)
GLM_TEXT_PROPERTY(iptcCreatorCity, setIptcCreatorCity, Contact, IP::Contact::City)
GLM_TEXT_PROPERTY(iptcCreatorPostalCode, setIptcCreatorPostalCode, Contact, IP::Contact::PostalCode)
GLM_TEXT_PROPERTY(iptcCreatorAddress, setIptcCreatorAddress, Contact, IP::Contact::Address)
GLM_TEXT_PROPERTY(tiffSoftware, setTiffSoftware, Tiff, IP::Tiff::Software)
GLM_INTEGER_PROPERTY(tiffCompression, setTiffCompression, Tiff, IP::Tiff::Compression)
GLM_TEXT_PROPERTY(tiffCameraMake, setTiffCameraMake, Tiff, IP::Tiff::Make)
GLM_TEXT_PROPERTY(tiffCameraModel, setTiffCameraModel, Tiff, IP::Tiff::Model)
GLM_INTEGER_PROPERTY(tiffResolutionUnit, setTiffResolutionUnit, Tiff, IP::Tiff::ResolutionUnit)
GLM_TEXT_PROPERTY(gpsDateStamp, setGpsDateStamp, Gps, IP::Gps::DateStamp)

#undef GLM_TEXT_PROPERTY
#undef GLM_TEXT_ARRAY_PROPERTY
#undef GLM_NUMBER_PROPERTY
#undef GLM_INTEGER_PROPERTY

std::optional<double> ImageMetadata::compressionQuality() const
{
    return number(Place::Top, IP::LossyCompressionQuality);
}

void ImageMetadata::setCompressionQuality(std::optional<double> v)
{
    // The limits apply to the truncated value, but the value is stored with its fraction: 92.5
    // stays 92.5. A missing value, NaN or 101 stores 80, so this setter does not remove the key.
    const bool inRange = v && std::isfinite(*v) && std::trunc(*v) >= 0 && std::trunc(*v) <= 100;
    storeNumber(Place::Top, IP::LossyCompressionQuality, inRange ? *v : 80.0);
    emit compressionQualityChanged();
}

// ---------------------------------------------------------------------------
// Mirrored properties: after storing, the partner is set through its own setter
// unless it already holds the same value; the partner then finds them equal, so
// a mirror never runs more than one step back. A value that could not be stored
// (its group is gone) is not mirrored.

namespace {

// Two absent texts are equal, which ends the mirroring when a value is removed. Absent and empty
// text differ.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return a == b;
}

// An absent partner does not count as equal, so it gets created. Comparing doubles exactly works
// because the partner receives the very same number, provided that correcting it a second time
// leaves it unchanged.
template <typename T> bool partnerHolds(const std::optional<T>& partner, T value)
{
    return partner && *partner == value;
}

} // namespace

std::optional<qint64> ImageMetadata::orientation() const
{
    return integer(Place::Top, IP::Orientation);
}

void ImageMetadata::setOrientation(std::optional<qint64> v)
{
    // Corrected before storing, so both places receive a valid value. With 6 here and 1 in TIFF,
    // setTiffOrientation(6) is called, finds 6 here and stops. Passing 12 stores 1 in both.
    const qint64 corrected = correctedOrientationForValue(v);
    const bool stored = storeInteger(Place::Top, IP::Orientation, corrected);
    emit orientationChanged();
    if (stored && !partnerHolds(tiffOrientation(), corrected)) {
        setTiffOrientation(corrected);
    }
}

std::optional<qint64> ImageMetadata::tiffOrientation() const
{
    return integer(Place::Tiff, IP::Tiff::Orientation);
}

// The same exchange started from the TIFF side. The value has to be stored before the partner is
// called, or the partner would see the old one and call back.
void ImageMetadata::setTiffOrientation(std::optional<qint64> v)
{
    const qint64 corrected = correctedOrientationForValue(v);
    const bool stored = storeInteger(Place::Tiff, IP::Tiff::Orientation, corrected);
    emit tiffOrientationChanged();
    if (stored && !partnerHolds(orientation(), corrected)) {
        setOrientation(corrected);
    }
}

std::optional<double> ImageMetadata::dpiWidth() const
{
    return number(Place::Top, IP::DpiWidth);
}

void ImageMetadata::setDpiWidth(std::optional<double> v)
{
    const double corrected = correctedDPIForValue(v);
    const bool stored = storeNumber(Place::Top, IP::DpiWidth, corrected);
    emit dpiWidthChanged();
    if (stored) {
        // Unit 2 is inches in TIFF, which is what makes the resolution a DPI value. It is set even
        // if the partner already agrees, since the unit may have been different. When the partner
        // is set too, the unit's signal is emitted twice.
        setTiffResolutionUnit(2);
        if (!partnerHolds(tiffXResolution(), corrected)) {
            setTiffXResolution(corrected);
        }
    }
}

std::optional<double> ImageMetadata::dpiHeight() const
{
    return number(Place::Top, IP::DpiHeight);
}

// Height has its own partner, the TIFF Y resolution. Setting it leaves the width alone, so a
// caller who wants square pixels sets both.
void ImageMetadata::setDpiHeight(std::optional<double> v)
{
    const double corrected = correctedDPIForValue(v);
    const bool stored = storeNumber(Place::Top, IP::DpiHeight, corrected);
    emit dpiHeightChanged();
    if (stored) {
        setTiffResolutionUnit(2);
        if (!partnerHolds(tiffYResolution(), corrected)) {
            setTiffYResolution(corrected);
        }
    }
}

std::optional<double> ImageMetadata::tiffXResolution() const
{
    return number(Place::Tiff, IP::Tiff::XResolution);
}

// Enters the width pair from the TIFF side. The number is taken as DPI whatever unit was stored
// before: 118 per centimetre is not converted to 300.
void ImageMetadata::setTiffXResolution(std::optional<double> v)
{
    const double corrected = correctedDPIForValue(v);
    const bool stored = storeNumber(Place::Tiff, IP::Tiff::XResolution, corrected);
    emit tiffXResolutionChanged();
    if (stored) {
        setTiffResolutionUnit(2);
        if (!partnerHolds(dpiWidth(), corrected)) {
            setDpiWidth(corrected);
        }
    }
}

std::optional<double> ImageMetadata::tiffYResolution() const
{
    return number(Place::Tiff, IP::Tiff::YResolution);
}

// Counterpart for the height pair, with the same order: store, notify, set the unit, then the
// partner.
void ImageMetadata::setTiffYResolution(std::optional<double> v)
{
    const double corrected = correctedDPIForValue(v);
    const bool stored = storeNumber(Place::Tiff, IP::Tiff::YResolution, corrected);
    emit tiffYResolutionChanged();
    if (stored) {
        setTiffResolutionUnit(2);
        if (!partnerHolds(dpiHeight(), corrected)) {
            setDpiHeight(corrected);
        }
    }
}

std::optional<QString> ImageMetadata::iptcDescription() const
{
    return text(Place::Iptc, IP::Iptc::CaptionAbstract);
}

// No value removes the description from both groups: the partner is called because its old text
// differs, removes it, and then finds both absent.
void ImageMetadata::setIptcDescription(const std::optional<QString>& v)
{
    const bool stored = storeText(Place::Iptc, IP::Iptc::CaptionAbstract, v);
    emit iptcDescriptionChanged();
    if (stored && !sameText(tiffDescription(), v)) {
        setTiffDescription(v);
    }
}

std::optional<QString> ImageMetadata::tiffDescription() const
{
    return text(Place::Tiff, IP::Tiff::ImageDescription);
}

void ImageMetadata::setTiffDescription(const std::optional<QString>& v)
{
    const bool stored = storeText(Place::Tiff, IP::Tiff::ImageDescription, v);
    emit tiffDescriptionChanged();
    if (stored && !sameText(iptcDescription(), v)) {
        setIptcDescription(v);
    }
}

std::optional<QString> ImageMetadata::iptcCopyright() const
{
    return text(Place::Iptc, IP::Iptc::CopyrightNotice);
}

// clearIptcDataKeepCopyright() relies on this mirroring when it puts the notice back.
void ImageMetadata::setIptcCopyright(const std::optional<QString>& v)
{
    const bool stored = storeText(Place::Iptc, IP::Iptc::CopyrightNotice, v);
    emit iptcCopyrightChanged();
    if (stored && !sameText(tiffCopyright(), v)) {
        setTiffCopyright(v);
    }
}

std::optional<QString> ImageMetadata::tiffCopyright() const
{
    return text(Place::Tiff, IP::Tiff::Copyright);
}

void ImageMetadata::setTiffCopyright(const std::optional<QString>& v)
{
    const bool stored = storeText(Place::Tiff, IP::Tiff::Copyright, v);
    emit tiffCopyrightChanged();
    if (stored && !sameText(iptcCopyright(), v)) {
        setIptcCopyright(v);
    }
}

std::optional<QString> ImageMetadata::iptcCreator() const
{
    return firstText(Place::Iptc, IP::Iptc::Byline);
}

// IPTC keeps the creator as a list and TIFF as plain text. The comparison is between texts, so the
// different forms do not make the two call each other endlessly.
void ImageMetadata::setIptcCreator(const std::optional<QString>& v)
{
    const bool stored = storeTextArray(Place::Iptc, IP::Iptc::Byline, v);
    emit iptcCreatorChanged();
    if (stored && !sameText(tiffArtist(), v)) {
        setTiffArtist(v);
    }
}

std::optional<QString> ImageMetadata::tiffArtist() const
{
    // The artist is written as plain text, but a list from the source is read too, by its first
    // element.
    const QVariant stored = value(Place::Tiff, IP::Tiff::Artist);
    if (stored.typeId() == QMetaType::QVariantList || stored.typeId() == QMetaType::QStringList) {
        return textOf(firstOf(stored));
    }
    return textOf(stored);
}

void ImageMetadata::setTiffArtist(const std::optional<QString>& v)
{
    const bool stored = storeText(Place::Tiff, IP::Tiff::Artist, v);
    emit tiffArtistChanged();
    // Only the first IPTC creator is compared. Setting "A" while the list is ["A", "B"] leaves the
    // list as it is, whereas setting "C" replaces it with ["C"].
    if (stored && !sameText(iptcCreator(), v)) {
        setIptcCreator(v);
    }
}

// ---------------------------------------------------------------------------
// Dates.

QDateTime ImageMetadata::dateFromExifDateTimeString(const QString& text)
{
    // Local time, as cameras write it.
    return QLocale::c().toDateTime(text.trimmed(), kExifDateTimeFormat);
}

QString ImageMetadata::exifDateTimeStringFromDate(const QDateTime& date)
{
    // The format has no time zone, so the date is first converted to local time, the way it is
    // read back: 12:00 UTC is written as 14:00:00 on a machine two hours ahead. Milliseconds are
    // dropped. The C locale keeps the digits independent of the user's settings.
    return QLocale::c().toString(date.toLocalTime(), kExifDateTimeFormat);
}

std::optional<QString> ImageMetadata::exifDateTimeOriginalStr() const
{
    return text(Place::Exif, IP::Exif::DateTimeOriginal);
}

// The text is what is stored and the date is derived from it, so both signals are emitted. The
// text is not checked, so one in another format is kept but gives an invalid date.
void ImageMetadata::setExifDateTimeOriginalStr(const std::optional<QString>& v)
{
    storeText(Place::Exif, IP::Exif::DateTimeOriginal, v);
    emit exifDateTimeOriginalStrChanged();
    emit exifDateTimeOriginalChanged();
}

std::optional<QString> ImageMetadata::exifDateTimeDigitizedStr() const
{
    return text(Place::Exif, IP::Exif::DateTimeDigitized);
}

void ImageMetadata::setExifDateTimeDigitizedStr(const std::optional<QString>& v)
{
    storeText(Place::Exif, IP::Exif::DateTimeDigitized, v);
    emit exifDateTimeDigitizedStrChanged();
    emit exifDateTimeDigitizedChanged();
}

QDateTime ImageMetadata::exifDateTimeOriginal() const
{
    // An invalid QDateTime stands for both a missing entry and a text that does not match the
    // format, such as "2024-03-09". Ask the text getter to tell them apart.
    const auto t = exifDateTimeOriginalStr();
    return t ? dateFromExifDateTimeString(*t) : QDateTime();
}

void ImageMetadata::setExifDateTimeOriginal(const QDateTime& v)
{
    // An invalid date removes the entry. Going through the text setter also takes care of both
    // signals.
    setExifDateTimeOriginalStr(v.isValid() ? std::optional(exifDateTimeStringFromDate(v)) : std::nullopt);
}

QDateTime ImageMetadata::exifDateTimeDigitized() const
{
    const auto t = exifDateTimeDigitizedStr();
    return t ? dateFromExifDateTimeString(*t) : QDateTime();
}

void ImageMetadata::setExifDateTimeDigitized(const QDateTime& v)
{
    setExifDateTimeDigitizedStr(v.isValid() ? std::optional(exifDateTimeStringFromDate(v)) : std::nullopt);
}

// ---------------------------------------------------------------------------
// Exif values with display values beside them.

std::optional<double> ImageMetadata::exifExposureTime() const
{
    return number(Place::Exif, IP::Exif::ExposureTime);
}

// The second signal is for the display text that depends on this value; without it, a view bound
// to that text would go stale.
void ImageMetadata::setExifExposureTime(std::optional<double> v)
{
    storeNumber(Place::Exif, IP::Exif::ExposureTime, v);
    emit exifExposureTimeChanged();
    emit exifExposureTimeStrChanged();
}

std::optional<qint64> ImageMetadata::exifISOSpeed() const
{
    // The speed is normally a list, but a plain number is accepted: [400] and 400 both read as
    // 400.
    return integerOf(firstOf(value(Place::Exif, IP::Exif::IsoSpeedRatings)));
}

void ImageMetadata::setExifISOSpeed(std::optional<qint64> v)
{
    // Written back as a list of one element, the form Exif uses for this entry, and removed when
    // there is no value.
    store(Place::Exif, IP::Exif::IsoSpeedRatings, v ? QVariant(QVariantList { *v }) : QVariant());
    emit exifISOSpeedChanged();
    emit exifISOSpeedIfReasonableChanged();
}

// Only the lowest bit says whether the flash fired; the higher bits carry details such as the
// flash mode. A stored 24 gives 0 and 25 gives 1, and a missing entry counts as not fired.
qint64 ImageMetadata::exifFlash() const
{
    return integer(Place::Exif, IP::Exif::Flash).value_or(0) & 1;
}

void ImageMetadata::setExifFlash(std::optional<qint64> v)
{
    // Keeps the other bits and replaces only the lowest: 25 with 0 becomes 24, and 24 with any
    // nonzero value becomes 25. No value acts like 0, so the entry is written and not removed.
    const qint64 others = integer(Place::Exif, IP::Exif::Flash).value_or(0) & ~qint64(1);
    storeInteger(Place::Exif, IP::Exif::Flash, others | (v && *v != 0 ? 1 : 0));
    emit exifFlashChanged();
}

std::optional<qint64> ImageMetadata::exifExposureProgram() const
{
    return integer(Place::Exif, IP::Exif::ExposureProgram);
}

void ImageMetadata::setExifExposureProgram(std::optional<qint64> v)
{
    storeInteger(Place::Exif, IP::Exif::ExposureProgram, v);
    emit exifExposureProgramChanged();
    emit exifExposureProgramStrChanged();
}

std::optional<qint64> ImageMetadata::exifMeteringMode() const
{
    return integer(Place::Exif, IP::Exif::MeteringMode);
}

void ImageMetadata::setExifMeteringMode(std::optional<qint64> v)
{
    storeInteger(Place::Exif, IP::Exif::MeteringMode, v);
    emit exifMeteringModeChanged();
    emit exifMeteringModeStrChanged();
}

// ---------------------------------------------------------------------------
// GPS.

std::optional<QString> ImageMetadata::gpsLatitudeRef() const
{
    return text(Place::Gps, IP::Gps::LatitudeRef);
}

// Hemisphere and angle are separate entries, and the full latitude depends on both, so each of the
// two setters also announces the full value. The letter is not checked against the angle's sign.
void ImageMetadata::setGpsLatitudeRef(const std::optional<QString>& v)
{
    storeText(Place::Gps, IP::Gps::LatitudeRef, v);
    emit gpsLatitudeRefChanged();
    emit gpsLatitudeFullChanged();
}

std::optional<double> ImageMetadata::gpsLatitude() const
{
    return number(Place::Gps, IP::Gps::Latitude);
}

// The angle is stored as given; a negative one does not switch the hemisphere entry, so the caller
// has to set both consistently.
void ImageMetadata::setGpsLatitude(std::optional<double> v)
{
    storeNumber(Place::Gps, IP::Gps::Latitude, v);
    emit gpsLatitudeChanged();
    emit gpsLatitudeFullChanged();
}

std::optional<QString> ImageMetadata::gpsLongitudeRef() const
{
    return text(Place::Gps, IP::Gps::LongitudeRef);
}

void ImageMetadata::setGpsLongitudeRef(const std::optional<QString>& v)
{
    storeText(Place::Gps, IP::Gps::LongitudeRef, v);
    emit gpsLongitudeRefChanged();
    emit gpsLongitudeFullChanged();
}

std::optional<double> ImageMetadata::gpsLongitude() const
{
    return number(Place::Gps, IP::Gps::Longitude);
}

// Follows the latitude's rule: the reference entry stays untouched, and the full longitude is
// announced as changed.
void ImageMetadata::setGpsLongitude(std::optional<double> v)
{
    storeNumber(Place::Gps, IP::Gps::Longitude, v);
    emit gpsLongitudeChanged();
    emit gpsLongitudeFullChanged();
}

std::optional<double> ImageMetadata::gpsAltitude() const
{
    return number(Place::Gps, IP::Gps::Altitude);
}

// The altitude's side of sea level is stored separately, in AltitudeRef, so changing the number
// leaves it as it was.
void ImageMetadata::setGpsAltitude(std::optional<double> v)
{
    storeNumber(Place::Gps, IP::Gps::Altitude, v);
    emit gpsAltitudeChanged();
    emit gpsAltitudeStringChanged();
}

bool ImageMetadata::gpsLowerThanSeaLevel() const
{
    // A missing reference means above sea level, as does 0.
    const auto ref = integer(Place::Gps, IP::Gps::AltitudeRef);
    return ref && *ref != 0;
}

void ImageMetadata::setGpsLowerThanSeaLevel(bool v)
{
    // Writes an explicit 0 for above sea level instead of removing the entry. The altitude text
    // depends on this flag as well as on the number.
    storeInteger(Place::Gps, IP::Gps::AltitudeRef, v ? 1 : 0);
    emit gpsLowerThanSeaLevelChanged();
    emit gpsAltitudeStringChanged();
}

// ---------------------------------------------------------------------------

QVariant ImageMetadata::valueForKey(const QString& key) const
{
    // The only numeric property offered by name; it is handled apart because the table below holds
    // getters that return text.
    if (key == QLatin1String("dpiWidth")) {
        return toVariant(dpiWidth());
    }
    // Built once, at the first call. The entries are getters and not dictionary keys, so list
    // properties such as iptcCreator come back as their first element. A new text property has to
    // be added here to be found by name.
    static const std::pair<const char*, std::optional<QString> (ImageMetadata::*)() const> texts[] = {
        { "iptcHeadline", &ImageMetadata::iptcHeadline },
        { "iptcTitle", &ImageMetadata::iptcTitle },
        { "iptcDescription", &ImageMetadata::iptcDescription },
        { "iptcCopyright", &ImageMetadata::iptcCopyright },
        { "iptcDescriptionWriter", &ImageMetadata::iptcDescriptionWriter },
        { "iptcSublocation", &ImageMetadata::iptcSublocation },
        { "iptcCountry", &ImageMetadata::iptcCountry },
        { "iptcState", &ImageMetadata::iptcState },
        { "iptcCity", &ImageMetadata::iptcCity },
        { "iptcCreator", &ImageMetadata::iptcCreator },
        { "iptcCreatorTitle", &ImageMetadata::iptcCreatorTitle },
        { "iptcCreatorEmail", &ImageMetadata::iptcCreatorEmail },
        { "iptcCreatorWebsite", &ImageMetadata::iptcCreatorWebsite },
        { "iptcCreatorPhone", &ImageMetadata::iptcCreatorPhone },
        { "iptcCreatorCountry", &ImageMetadata::iptcCreatorCountry },
        { "iptcCreatorState", &ImageMetadata::iptcCreatorState },
        { "iptcCreatorCity", &ImageMetadata::iptcCreatorCity },
        { "iptcCreatorPostalCode", &ImageMetadata::iptcCreatorPostalCode },
        { "iptcCreatorAddress", &ImageMetadata::iptcCreatorAddress },
    };
    for (const auto& [name, getter] : texts) {
        if (key == QLatin1String(name)) {
            return toVariant((this->*getter)());
        }
    }
    // An unknown name gives the same invalid variant as a known property without a value. Names
    // are case-sensitive.
    return {};
}
