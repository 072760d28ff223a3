/*
 * Puts typed, observable accessors in front of one nested property map, so that a photo's image
 * properties can be read, edited and handed on as a whole. The map can be reached through typed
 * properties, through raw access by group and key, or as a snapshot of the entire dictionary.
 * Private helpers address an entry by Place and key and convert between QVariant and the typed
 * values. Getters return values, not references, so editing a returned map leaves the object
 * unchanged until a setter is called. Absence is mostly an empty std::optional, but an invalid
 * QVariant in raw access and an invalid QDateTime for dates.
 */
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <mutex>
#include <optional>

// A forward declaration is enough because the preset is taken only by reference here. Code that
// reads its fields or creates one needs the full definition.
class MetadataPreset;

// The editable image properties of one photo's original: the property dictionary
// that the image IO layer reads from the file (top level plus the TIFF, Exif,
// ExifAux, IPTC with its creator contact, and GPS groups), with typed, observable
// properties in front of it. The same dictionary, as edited here, is what the
// export writes into every exported file. The loader, the user interface and the
// export writer reach it from different threads, so the dictionary is guarded by
// the object's own mutex; signals are emitted after the change, outside the lock.
class ImageMetadata : public QObject {
    Q_OBJECT

    // Top level.
    Q_PROPERTY(
        std::optional<qint64> orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(std::optional<double> dpiWidth READ dpiWidth WRITE setDpiWidth NOTIFY dpiWidthChanged)
    Q_PROPERTY(std::optional<double> dpiHeight READ dpiHeight WRITE setDpiHeight NOTIFY dpiHeightChanged)
    Q_PROPERTY(std::optional<double> compressionQuality READ compressionQuality WRITE setCompressionQuality
            NOTIFY compressionQualityChanged)
    Q_PROPERTY(std::optional<qint64> bitDepth READ bitDepth WRITE setBitDepth NOTIFY bitDepthChanged)
    Q_PROPERTY(std::optional<QString> colorModel READ colorModel WRITE setColorModel NOTIFY colorModelChanged)
    Q_PROPERTY(std::optional<QString> iccProfileName READ iccProfileName WRITE setIccProfileName NOTIFY
            iccProfileNameChanged)
    // Exif.
    Q_PROPERTY(std::optional<QString> exifDateTimeOriginalStr READ exifDateTimeOriginalStr WRITE
            setExifDateTimeOriginalStr NOTIFY exifDateTimeOriginalStrChanged)
    Q_PROPERTY(std::optional<QString> exifDateTimeDigitizedStr READ exifDateTimeDigitizedStr WRITE
            setExifDateTimeDigitizedStr NOTIFY exifDateTimeDigitizedStrChanged)
    Q_PROPERTY(QDateTime exifDateTimeOriginal READ exifDateTimeOriginal WRITE setExifDateTimeOriginal NOTIFY
            exifDateTimeOriginalChanged)
    Q_PROPERTY(QDateTime exifDateTimeDigitized READ exifDateTimeDigitized WRITE setExifDateTimeDigitized
            NOTIFY exifDateTimeDigitizedChanged)
    Q_PROPERTY(std::optional<QString> exifSubsecTimeOriginal READ exifSubsecTimeOriginal WRITE
            setExifSubsecTimeOriginal NOTIFY exifSubsecTimeOriginalChanged)
    Q_PROPERTY(std::optional<QString> exifSubsecTimeDigitized READ exifSubsecTimeDigitized WRITE
            setExifSubsecTimeDigitized NOTIFY exifSubsecTimeDigitizedChanged)
    Q_PROPERTY(std::optional<double> exifExposureTime READ exifExposureTime WRITE setExifExposureTime NOTIFY
            exifExposureTimeChanged)
    Q_PROPERTY(
        std::optional<double> exifFNumber READ exifFNumber WRITE setExifFNumber NOTIFY exifFNumberChanged)
    Q_PROPERTY(
        std::optional<qint64> exifISOSpeed READ exifISOSpeed WRITE setExifISOSpeed NOTIFY exifISOSpeedChanged)
    Q_PROPERTY(std::optional<double> exifFocalLength READ exifFocalLength WRITE setExifFocalLength NOTIFY
            exifFocalLengthChanged)
    Q_PROPERTY(std::optional<qint64> exifFocalLength35 READ exifFocalLength35 WRITE setExifFocalLength35
            NOTIFY exifFocalLength35Changed)
    Q_PROPERTY(qint64 exifFlash READ exifFlash WRITE setExifFlash NOTIFY exifFlashChanged)
    Q_PROPERTY(std::optional<qint64> exifExposureProgram READ exifExposureProgram WRITE setExifExposureProgram
            NOTIFY exifExposureProgramChanged)
    Q_PROPERTY(std::optional<double> exifExposureBias READ exifExposureBias WRITE setExifExposureBias NOTIFY
            exifExposureBiasChanged)
    Q_PROPERTY(std::optional<qint64> exifMeteringMode READ exifMeteringMode WRITE setExifMeteringMode NOTIFY
            exifMeteringModeChanged)
    Q_PROPERTY(std::optional<QString> exifUserComment READ exifUserComment WRITE setExifUserComment NOTIFY
            exifUserCommentChanged)
    // ExifAux.
    Q_PROPERTY(std::optional<QString> exifLens READ exifLens WRITE setExifLens NOTIFY exifLensChanged)
    Q_PROPERTY(std::optional<qint64> exifLensID READ exifLensID WRITE setExifLensID NOTIFY exifLensIDChanged)
    Q_PROPERTY(std::optional<QString> exifCameraSerialNumber READ exifCameraSerialNumber WRITE
            setExifCameraSerialNumber NOTIFY exifCameraSerialNumberChanged)
    Q_PROPERTY(std::optional<qint64> exifImageNumber READ exifImageNumber WRITE setExifImageNumber NOTIFY
            exifImageNumberChanged)
    // IPTC and its creator contact.
    Q_PROPERTY(std::optional<QString> iptcHeadline READ iptcHeadline WRITE setIptcHeadline NOTIFY
            iptcHeadlineChanged)
    Q_PROPERTY(std::optional<QString> iptcTitle READ iptcTitle WRITE setIptcTitle NOTIFY iptcTitleChanged)
    Q_PROPERTY(std::optional<QString> iptcDescription READ iptcDescription WRITE setIptcDescription NOTIFY
            iptcDescriptionChanged)
    Q_PROPERTY(std::optional<QString> iptcCopyright READ iptcCopyright WRITE setIptcCopyright NOTIFY
            iptcCopyrightChanged)
    Q_PROPERTY(std::optional<QString> iptcDescriptionWriter READ iptcDescriptionWriter WRITE
            setIptcDescriptionWriter NOTIFY iptcDescriptionWriterChanged)
    Q_PROPERTY(std::optional<QString> iptcSublocation READ iptcSublocation WRITE setIptcSublocation NOTIFY
            iptcSublocationChanged)
    Q_PROPERTY(
        std::optional<QString> iptcCountry READ iptcCountry WRITE setIptcCountry NOTIFY iptcCountryChanged)
    Q_PROPERTY(std::optional<QString> iptcState READ iptcState WRITE setIptcState NOTIFY iptcStateChanged)
    Q_PROPERTY(std::optional<QString> iptcCity READ iptcCity WRITE setIptcCity NOTIFY iptcCityChanged)
    Q_PROPERTY(
        std::optional<QString> iptcCreator READ iptcCreator WRITE setIptcCreator NOTIFY iptcCreatorChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorTitle READ iptcCreatorTitle WRITE setIptcCreatorTitle NOTIFY
            iptcCreatorTitleChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorEmail READ iptcCreatorEmail WRITE setIptcCreatorEmail NOTIFY
            iptcCreatorEmailChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorWebsite READ iptcCreatorWebsite WRITE setIptcCreatorWebsite
            NOTIFY iptcCreatorWebsiteChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorPhone READ iptcCreatorPhone WRITE setIptcCreatorPhone NOTIFY
            iptcCreatorPhoneChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorCountry READ iptcCreatorCountry WRITE setIptcCreatorCountry
            NOTIFY iptcCreatorCountryChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorState READ iptcCreatorState WRITE setIptcCreatorState NOTIFY
            iptcCreatorStateChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorCity READ iptcCreatorCity WRITE setIptcCreatorCity NOTIFY
            iptcCreatorCityChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorPostalCode READ iptcCreatorPostalCode WRITE
            setIptcCreatorPostalCode NOTIFY iptcCreatorPostalCodeChanged)
    Q_PROPERTY(std::optional<QString> iptcCreatorAddress READ iptcCreatorAddress WRITE setIptcCreatorAddress
            NOTIFY iptcCreatorAddressChanged)
    // TIFF.
    Q_PROPERTY(std::optional<QString> tiffSoftware READ tiffSoftware WRITE setTiffSoftware NOTIFY
            tiffSoftwareChanged)
    Q_PROPERTY(std::optional<QString> tiffCopyright READ tiffCopyright WRITE setTiffCopyright NOTIFY
            tiffCopyrightChanged)
    Q_PROPERTY(std::optional<QString> tiffArtist READ tiffArtist WRITE setTiffArtist NOTIFY tiffArtistChanged)
    Q_PROPERTY(std::optional<QString> tiffDescription READ tiffDescription WRITE setTiffDescription NOTIFY
            tiffDescriptionChanged)
    Q_PROPERTY(std::optional<qint64> tiffCompression READ tiffCompression WRITE setTiffCompression NOTIFY
            tiffCompressionChanged)
    Q_PROPERTY(std::optional<qint64> tiffOrientation READ tiffOrientation WRITE setTiffOrientation NOTIFY
            tiffOrientationChanged)
    Q_PROPERTY(std::optional<QString> tiffCameraMake READ tiffCameraMake WRITE setTiffCameraMake NOTIFY
            tiffCameraMakeChanged)
    Q_PROPERTY(std::optional<QString> tiffCameraModel READ tiffCameraModel WRITE setTiffCameraModel NOTIFY
            tiffCameraModelChanged)
    Q_PROPERTY(std::optional<double> tiffXResolution READ tiffXResolution WRITE setTiffXResolution NOTIFY
            tiffXResolutionChanged)
    Q_PROPERTY(std::optional<double> tiffYResolution READ tiffYResolution WRITE setTiffYResolution NOTIFY
            tiffYResolutionChanged)
    Q_PROPERTY(std::optional<qint64> tiffResolutionUnit READ tiffResolutionUnit WRITE setTiffResolutionUnit
            NOTIFY tiffResolutionUnitChanged)
    // GPS: read from the GPS group; the setters write it, so that a metadata
    // preset's location reaches the display and the exported files.
    Q_PROPERTY(std::optional<QString> gpsLatitudeRef READ gpsLatitudeRef WRITE setGpsLatitudeRef NOTIFY
            gpsLatitudeRefChanged)
    Q_PROPERTY(
        std::optional<double> gpsLatitude READ gpsLatitude WRITE setGpsLatitude NOTIFY gpsLatitudeChanged)
    Q_PROPERTY(std::optional<QString> gpsLongitudeRef READ gpsLongitudeRef WRITE setGpsLongitudeRef NOTIFY
            gpsLongitudeRefChanged)
    Q_PROPERTY(
        std::optional<double> gpsLongitude READ gpsLongitude WRITE setGpsLongitude NOTIFY gpsLongitudeChanged)
    Q_PROPERTY(
        std::optional<double> gpsAltitude READ gpsAltitude WRITE setGpsAltitude NOTIFY gpsAltitudeChanged)
    Q_PROPERTY(bool gpsLowerThanSeaLevel READ gpsLowerThanSeaLevel WRITE setGpsLowerThanSeaLevel NOTIFY
            gpsLowerThanSeaLevelChanged)
    Q_PROPERTY(std::optional<QString> gpsDateStamp READ gpsDateStamp WRITE setGpsDateStamp NOTIFY
            gpsDateStampChanged)

    // Display values, computed on every read.
    Q_PROPERTY(
        std::optional<QString> exifExposureTimeStr READ exifExposureTimeStr NOTIFY exifExposureTimeStrChanged)
    Q_PROPERTY(
        qint32 exifISOSpeedIfReasonable READ exifISOSpeedIfReasonable NOTIFY exifISOSpeedIfReasonableChanged)
    Q_PROPERTY(std::optional<QString> exifExposureProgramStr READ exifExposureProgramStr NOTIFY
            exifExposureProgramStrChanged)
    Q_PROPERTY(
        std::optional<QString> exifMeteringModeStr READ exifMeteringModeStr NOTIFY exifMeteringModeStrChanged)
    Q_PROPERTY(std::optional<QString> gpsLatitudeFull READ gpsLatitudeFull NOTIFY gpsLatitudeFullChanged)
    Q_PROPERTY(std::optional<QString> gpsLongitudeFull READ gpsLongitudeFull NOTIFY gpsLongitudeFullChanged)
    Q_PROPERTY(
        std::optional<QString> gpsAltitudeString READ gpsAltitudeString NOTIFY gpsAltitudeStringChanged)
    Q_PROPERTY(std::optional<QString> gpsImageDirection READ gpsImageDirection WRITE setGpsImageDirection
            NOTIFY gpsImageDirectionChanged)
    Q_PROPERTY(std::optional<QString> gpsTimeStamp READ gpsTimeStamp WRITE setGpsTimeStamp NOTIFY
            gpsTimeStampChanged)

public:
    // Takes over the properties of a file's first image (see Construction in the
    // source): every group is present afterwards, as a copy of its own.
    explicit ImageMetadata(const QVariantMap& imageProperties = {}, QObject* parent = nullptr);

    // A new object over a copy of this one's dictionary.
    std::unique_ptr<ImageMetadata> copy() const;

    // A snapshot of the whole dictionary, as handed to the export writer.
    QVariantMap imagePropertiesDictionary() const;

    // The groups (absent only when the dictionary lost them).
    std::optional<QVariantMap> exifData() const;
    // An empty map and an empty optional mean different things: the first is a group that exists
    // without entries and can still take values, the second is a missing group, for which the raw
    // setters do nothing.
    std::optional<QVariantMap> exifAuxData() const;
    std::optional<QVariantMap> iptcData() const;
    // The creator contact is a place of its own (Place::Contact), so its keys are looked up here
    // and not among the direct keys of iptcData().
    std::optional<QVariantMap> iptcContactData() const;
    std::optional<QVariantMap> tiffData() const;
    // As with the other groups, the map is returned by value. Qt shares its storage until one side
    // changes it, so taking a snapshot is cheap and later edits here do not show up in it.
    std::optional<QVariantMap> gpsData() const;

    // Raw access by key; an invalid QVariant means absent and, when set, removes
    // the key. Setters do nothing when the group is absent.
    QVariant exifValueForKey(const QString& key) const;
    // An invalid result does not tell whether the key or the whole group is missing; exifAuxData()
    // separates the two cases.
    QVariant exifAuxValueForKey(const QString& key) const;
    QVariant iptcValueForKey(const QString& key) const;
    QVariant iptcContactValueForKey(const QString& key) const;
    QVariant tiffValueForKey(const QString& key) const;
    // The GPS group has this raw reader but no raw setter beside the others below; public changes
    // to single GPS values go through the typed setters such as setGpsLatitude().
    QVariant gpsValueForKey(const QString& key) const;
    // The value comes first and the key second, the reverse of the private store(). A QString
    // converts implicitly to QVariant but a QVariant does not convert to QString, so swapping two
    // texts compiles and stores under the wrong key. The void return also hides a refused write;
    // read the key back if that matters.
    void setExifValue(const QVariant& value, const QString& key);
    void setExifAuxValue(const QVariant& value, const QString& key);
    void setIptcValue(const QVariant& value, const QString& key);
    void setIptcContactValue(const QVariant& value, const QString& key);
    void setTiffValue(const QVariant& value, const QString& key);
    // Addresses the top level of the dictionary, the level that also holds the groups. There is no
    // raw reader for a single top-level key; use the typed getters or imagePropertiesDictionary().
    void setImagePropertiesValue(const QVariant& value, const QString& key);

    // The info panel's clear commands.
    void clearExifData();
    void clearGPSData();
    void clearIptcDataKeepCopyright(bool keepCopyright, bool keepContactInfo);
    // Takes the same two switches in the same order as the IPTC variant. The two groups are
    // cleared by separate calls, so a caller who wants both emptied has to make both.
    void clearTiffDataKeepCopyright(bool keepCopyright, bool keepContactInfo);

    // 1 to 8 pass, anything else (and absent) gives 1.
    static qint64 correctedOrientationForValue(std::optional<qint64> value);
    // A value whose integer part is above 0 passes, anything else gives 72.
    static double correctedDPIForValue(std::optional<double> value);
    // Returns a plain number, so callers need no check for absence, unlike with orientation(). By
    // the rule of correctedOrientationForValue(), 6 stays 6, while 0, 9 and an absent value become
    // 1.
    qint64 orientationCorrected() const;
    // Follows the rule of correctedDPIForValue(), which looks at the integer part: 300.5 passes
    // unchanged, 1.0 passes, but 0.9 has the integer part 0 and becomes 72, as do negative and
    // absent values.
    double dpiWidthCorrected() const;
    // Each axis is corrected by itself, so a file with a usable width resolution of 300 and no
    // height resolution yields 300 and 72. Code that needs square pixels must not assume that the
    // two agree.
    double dpiHeightCorrected() const;

    // EXIF date texts ("yyyy:MM:dd HH:mm:ss", local time); parsed in the C locale
    // since the digits and separators are fixed. Invalid when unparsable.
    static QDateTime dateFromExifDateTimeString(const QString& text);
    // The inverse of dateFromExifDateTimeString(): 5 March 2021, 14:07:09 becomes "2021:03:05
    // 14:07:09". The format has no place for milliseconds or a time zone, so a round trip through
    // the text loses both; fractions of a second have separate Exif fields.
    static QString exifDateTimeStringFromDate(const QDateTime& date);

    // Degrees, minutes and seconds with the reference letter appended when given.
    static std::optional<QString> latitudeOrLongitudeStringValueFromNumber(
        std::optional<double> number, const std::optional<QString>& reference);

    // Values by property name, for the copy-settings rows ("dpiWidth" and the IPTC
    // names): a text, the resolution number, or an invalid QVariant when absent.
    QVariant valueForKey(const QString& key) const;

    // Writes every field that the metadata preset sets onto this metadata through
    // the typed setters, in the preset's order, so that their mirrors and
    // corrections apply; the resolution sets both axes. Absent fields leave the
    // values here untouched; an empty text replaces the value.
    void copyDefinedFieldsFrom(const MetadataPreset& preset);

    // The stored value as it is, which may be absent or outside 1 to 8. Code that turns pixels
    // should use orientationCorrected() instead. The TIFF group has an orientation of its own,
    // reached through tiffOrientation().
    std::optional<qint64> orientation() const;
    void setOrientation(std::optional<qint64> value);
    // The uncorrected resolution, absent when none is stored. The TIFF group holds a comparable
    // pair, tiffXResolution() and tiffYResolution(), whose meaning also depends on a unit.
    std::optional<double> dpiWidth() const;
    void setDpiWidth(std::optional<double> value);
    std::optional<double> dpiHeight() const;
    void setDpiHeight(std::optional<double> value);
    // The optional keeps a stored 0.0 apart from no setting at all, so test has_value() before
    // treating the number as a choice.
    std::optional<double> compressionQuality() const;
    void setCompressionQuality(std::optional<double> value);
    std::optional<qint64> bitDepth() const;
    void setBitDepth(std::optional<qint64> value);
    std::optional<QString> colorModel() const;
    void setColorModel(const std::optional<QString>& value);
    std::optional<QString> iccProfileName() const;
    void setIccProfileName(const std::optional<QString>& value);

    // The date as Exif text. It stays readable when the text does not parse, a case in which the
    // QDateTime view below can only be invalid.
    std::optional<QString> exifDateTimeOriginalStr() const;
    void setExifDateTimeOriginalStr(const std::optional<QString>& value);
    std::optional<QString> exifDateTimeDigitizedStr() const;
    void setExifDateTimeDigitizedStr(const std::optional<QString>& value);
    // The same moment as a QDateTime. There is no optional here: an invalid date stands for both a
    // missing and an unparsable text, so check isValid() and use the text getter to tell the two
    // apart.
    QDateTime exifDateTimeOriginal() const;
    void setExifDateTimeOriginal(const QDateTime& value);
    QDateTime exifDateTimeDigitized() const;
    void setExifDateTimeDigitized(const QDateTime& value);
    // Kept as text because the digits are a decimal fraction of the second: "05" means 0.05 s and
    // "5" means 0.5 s, a difference that a conversion to an integer would destroy.
    std::optional<QString> exifSubsecTimeOriginal() const;
    void setExifSubsecTimeOriginal(const std::optional<QString>& value);
    std::optional<QString> exifSubsecTimeDigitized() const;
    void setExifSubsecTimeDigitized(const std::optional<QString>& value);
    // In seconds, so 1/125 s is 0.008. exifExposureTimeStr() is the form for display and should
    // not be parsed back in its place.
    std::optional<double> exifExposureTime() const;
    void setExifExposureTime(std::optional<double> value);
    std::optional<double> exifFNumber() const;
    void setExifFNumber(std::optional<double> value);
    // The stored speed without limits. exifISOSpeedIfReasonable() is the bounded counterpart: 100
    // comes back as 100 from both, whereas 51200 is returned here but gives 0 there.
    std::optional<qint64> exifISOSpeed() const;
    void setExifISOSpeed(std::optional<qint64> value);
    std::optional<double> exifFocalLength() const;
    void setExifFocalLength(std::optional<double> value);
    // A whole number, unlike exifFocalLength(), because Exif defines the 35 mm equivalent as an
    // integer. The two are separate entries, and neither can be derived from the other without the
    // sensor size.
    std::optional<qint64> exifFocalLength35() const;
    void setExifFocalLength35(std::optional<qint64> value);
    // Only the fired bit (0 or 1) of the stored Flash value; 0 when there is none.
    qint64 exifFlash() const;
    // Sets or clears the fired bit and keeps the other bits of the stored value.
    void setExifFlash(std::optional<qint64> value);
    // A numeric Exif code, not an amount, so comparing sizes or interpolating makes no sense.
    // exifExposureProgramStr() gives the readable form.
    std::optional<qint64> exifExposureProgram() const;
    void setExifExposureProgram(std::optional<qint64> value);
    // In exposure steps, where negative values are normal and 0.0 is a real setting. Test the
    // optional itself, not the number, to find out whether a bias was recorded.
    std::optional<double> exifExposureBias() const;
    void setExifExposureBias(std::optional<double> value);
    // Another Exif code number; its readable form comes from exifMeteringModeStr().
    std::optional<qint64> exifMeteringMode() const;
    void setExifMeteringMode(std::optional<qint64> value);
    std::optional<QString> exifUserComment() const;
    void setExifUserComment(const std::optional<QString>& value);

    std::optional<QString> exifLens() const;
    void setExifLens(const std::optional<QString>& value);
    // A number separate from the lens text of exifLens(). Either may be present without the other,
    // so code that identifies a lens has to cope with one of them missing.
    std::optional<qint64> exifLensID() const;
    void setExifLensID(std::optional<qint64> value);
    // Text, not a number, so that leading zeros and letters in a serial number survive.
    std::optional<QString> exifCameraSerialNumber() const;
    void setExifCameraSerialNumber(const std::optional<QString>& value);
    std::optional<qint64> exifImageNumber() const;
    void setExifImageNumber(std::optional<qint64> value);

    // The IPTC accessors share one pattern: an empty optional means that there is no value, while
    // an empty QString is a value in its own right. Keep the two apart when passing on input from
    // a text field, or clearing the field will not mean the same as removing the entry.
    std::optional<QString> iptcHeadline() const;
    void setIptcHeadline(const std::optional<QString>& value);
    std::optional<QString> iptcTitle() const;
    void setIptcTitle(const std::optional<QString>& value);
    std::optional<QString> iptcDescription() const;
    void setIptcDescription(const std::optional<QString>& value);
    // Distinct from tiffCopyright(): each has its own place in the dictionary and its own signal.
    // The same holds for the description, which exists in both groups as well.
    std::optional<QString> iptcCopyright() const;
    void setIptcCopyright(const std::optional<QString>& value);
    std::optional<QString> iptcDescriptionWriter() const;
    void setIptcDescriptionWriter(const std::optional<QString>& value);
    std::optional<QString> iptcSublocation() const;
    void setIptcSublocation(const std::optional<QString>& value);
    std::optional<QString> iptcCountry() const;
    void setIptcCountry(const std::optional<QString>& value);
    std::optional<QString> iptcState() const;
    void setIptcState(const std::optional<QString>& value);
    std::optional<QString> iptcCity() const;
    void setIptcCity(const std::optional<QString>& value);
    // The name of the creator. The accessors from setIptcCreatorEmail() down to
    // setIptcCreatorAddress() describe how to reach that person.
    std::optional<QString> iptcCreator() const;
    void setIptcCreator(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorTitle() const;
    void setIptcCreatorTitle(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorEmail() const;
    void setIptcCreatorEmail(const std::optional<QString>& value);
    // Plain text with no URL type behind it, so a caller that opens it must be ready for text that
    // is not a valid address.
    std::optional<QString> iptcCreatorWebsite() const;
    void setIptcCreatorWebsite(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorPhone() const;
    void setIptcCreatorPhone(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorCountry() const;
    void setIptcCreatorCountry(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorState() const;
    void setIptcCreatorState(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorCity() const;
    void setIptcCreatorCity(const std::optional<QString>& value);
    // Text, because postal codes may contain letters, spaces or leading zeros: "01067" would turn
    // into 1067 as an integer.
    std::optional<QString> iptcCreatorPostalCode() const;
    void setIptcCreatorPostalCode(const std::optional<QString>& value);
    std::optional<QString> iptcCreatorAddress() const;
    void setIptcCreatorAddress(const std::optional<QString>& value);

    std::optional<QString> tiffSoftware() const;
    void setTiffSoftware(const std::optional<QString>& value);
    std::optional<QString> tiffCopyright() const;
    void setTiffCopyright(const std::optional<QString>& value);
    std::optional<QString> tiffArtist() const;
    void setTiffArtist(const std::optional<QString>& value);
    std::optional<QString> tiffDescription() const;
    void setTiffDescription(const std::optional<QString>& value);
    // The numeric TIFF compression code, which names a method. It is unrelated to
    // compressionQuality(), a top-level setting of type double.
    std::optional<qint64> tiffCompression() const;
    void setTiffCompression(std::optional<qint64> value);
    // Uses the same codes 1 to 8 as the top-level orientation but is a separate entry. Readers of
    // an exported file may look at either one, so a change to how one is written has to take the
    // other into account.
    std::optional<qint64> tiffOrientation() const;
    void setTiffOrientation(std::optional<qint64> value);
    std::optional<QString> tiffCameraMake() const;
    void setTiffCameraMake(const std::optional<QString>& value);
    std::optional<QString> tiffCameraModel() const;
    void setTiffCameraModel(const std::optional<QString>& value);
    // Meaningful only together with tiffResolutionUnit(): in TIFF, 2 stands for inches and 3 for
    // centimetres, so 118.11 with unit 3 is about 300 dots per inch. Convert before comparing it
    // with dpiWidth().
    std::optional<double> tiffXResolution() const;
    void setTiffXResolution(std::optional<double> value);
    std::optional<double> tiffYResolution() const;
    void setTiffYResolution(std::optional<double> value);
    std::optional<qint64> tiffResolutionUnit() const;
    void setTiffResolutionUnit(std::optional<qint64> value);

    // The hemisphere letter. Exif stores coordinates as unsigned degrees, so the sign lives here:
    // 33.5 with "S" is south of the equator. Setting a position takes both the number and its
    // letter.
    std::optional<QString> gpsLatitudeRef() const;
    void setGpsLatitudeRef(const std::optional<QString>& value);
    std::optional<double> gpsLatitude() const;
    void setGpsLatitude(std::optional<double> value);
    std::optional<QString> gpsLongitudeRef() const;
    void setGpsLongitudeRef(const std::optional<QString>& value);
    // Likewise a magnitude in degrees, with east or west given by gpsLongitudeRef(). A signed
    // value from a map, such as -70.25, has to be split into 70.25 and "W" before it is stored in
    // the Exif manner.
    std::optional<double> gpsLongitude() const;
    void setGpsLongitude(std::optional<double> value);
    // The height in metres without its direction; gpsLowerThanSeaLevel() says on which side of sea
    // level it lies. A plain bool cannot express a missing reference, so check this optional
    // before relying on that flag.
    std::optional<double> gpsAltitude() const;
    void setGpsAltitude(std::optional<double> value);
    bool gpsLowerThanSeaLevel() const;
    // Stores the altitude reference: 1 below sea level, 0 above.
    void setGpsLowerThanSeaLevel(bool value);
    // The date half of the GPS moment; gpsTimeStamp() is the other half. Both are in UTC by the
    // Exif standard, unlike the local time of the Exif dates above, so the day can differ near
    // midnight.
    std::optional<QString> gpsDateStamp() const;
    void setGpsDateStamp(const std::optional<QString>& value);

    // Text for display with no setter; change it through setExifExposureTime().
    std::optional<QString> exifExposureTimeStr() const;
    // The ISO speed when it lies from 50 to 25600, else 0: what the engine is given.
    qint32 exifISOSpeedIfReasonable() const;
    std::optional<QString> exifExposureProgramStr() const;
    std::optional<QString> exifMeteringModeStr() const;
    // Read-only text in degrees, minutes and seconds, edited through the number and the reference
    // letter. As arithmetic, 48.51 degrees is 48 degrees plus 0.51 * 60 = 30.6 minutes, which is
    // 30 minutes and 0.6 * 60 = 36 seconds.
    std::optional<QString> gpsLatitudeFull() const;
    std::optional<QString> gpsLongitudeFull() const;
    std::optional<QString> gpsAltitudeString() const;
    // Text that setGpsImageDirection() accepts again, so an edit field can show it and write it
    // back.
    std::optional<QString> gpsImageDirection() const;
    // Takes a direction as displayed ("123.000 (true north direction)") or a bare
    // number, and stores the direction and its reference; absent or no number
    // removes both.
    void setGpsImageDirection(const std::optional<QString>& value);
    std::optional<QString> gpsTimeStamp() const;
    // Takes a time stamp as displayed (with or without " (UTC)") and stores its text.
    void setGpsTimeStamp(const std::optional<QString>& value);

signals:
    // The signals carry no value; a receiver calls the getter. With a queued connection to another
    // thread that read happens later, so it may already see a newer value than the one that caused
    // the signal.
    void orientationChanged();
    void dpiWidthChanged();
    void dpiHeightChanged();
    void compressionQualityChanged();
    void bitDepthChanged();
    void colorModelChanged();
    void iccProfileNameChanged();
    void exifDateTimeOriginalStrChanged();
    void exifDateTimeDigitizedStrChanged();
    // Separate from the signal of the text property, although both views show the same date. A new
    // way of changing the date has to emit both, or bindings to one view go stale.
    void exifDateTimeOriginalChanged();
    void exifDateTimeDigitizedChanged();
    void exifSubsecTimeOriginalChanged();
    void exifSubsecTimeDigitizedChanged();
    void exifExposureTimeChanged();
    void exifFNumberChanged();
    void exifISOSpeedChanged();
    void exifFocalLengthChanged();
    void exifFocalLength35Changed();
    // The getter shows the fired bit alone, so stored values such as 25 and 1 both read as 1, and
    // a receiver cannot see a change in the other bits through exifFlash().
    void exifFlashChanged();
    void exifExposureProgramChanged();
    void exifExposureBiasChanged();
    void exifMeteringModeChanged();
    void exifUserCommentChanged();
    void exifLensChanged();
    void exifLensIDChanged();
    void exifCameraSerialNumberChanged();
    void exifImageNumberChanged();
    void iptcHeadlineChanged();
    void iptcTitleChanged();
    void iptcDescriptionChanged();
    void iptcCopyrightChanged();
    void iptcDescriptionWriterChanged();
    void iptcSublocationChanged();
    void iptcCountryChanged();
    void iptcStateChanged();
    void iptcCityChanged();
    void iptcCreatorChanged();
    void iptcCreatorTitleChanged();
    void iptcCreatorEmailChanged();
    void iptcCreatorWebsiteChanged();
    void iptcCreatorPhoneChanged();
    void iptcCreatorCountryChanged();
    void iptcCreatorStateChanged();
    void iptcCreatorCityChanged();
    void iptcCreatorPostalCodeChanged();
    void iptcCreatorAddressChanged();
    void tiffSoftwareChanged();
    void tiffCopyrightChanged();
    void tiffArtistChanged();
    void tiffDescriptionChanged();
    void tiffCompressionChanged();
    void tiffOrientationChanged();
    void tiffCameraMakeChanged();
    void tiffCameraModelChanged();
    void tiffXResolutionChanged();
    void tiffYResolutionChanged();
    void tiffResolutionUnitChanged();
    void gpsLatitudeRefChanged();
    void gpsLatitudeChanged();
    void gpsLongitudeRefChanged();
    void gpsLongitudeChanged();
    void gpsAltitudeChanged();
    void gpsLowerThanSeaLevelChanged();
    void gpsDateStampChanged();
    // From here to gpsAltitudeStringChanged() the signals belong to computed properties without a
    // setter. They have to be emitted by whatever changes the source value, here the exposure
    // time, because Qt does not track the dependency.
    void exifExposureTimeStrChanged();
    void exifISOSpeedIfReasonableChanged();
    void exifExposureProgramStrChanged();
    void exifMeteringModeStrChanged();
    // Depends on two source values, the latitude and its reference letter, so a change to either
    // alters the displayed text.
    void gpsLatitudeFullChanged();
    void gpsLongitudeFullChanged();
    void gpsAltitudeStringChanged();
    void gpsImageDirectionChanged();
    void gpsTimeStampChanged();

public:
    // Where a value lives in the dictionary.
    enum class Place { Top, Tiff, Exif, ExifAux, Iptc, Contact, Gps };

private:
    // Returns a copy, which stays valid after the lock is released and another thread changes the
    // dictionary.
    QVariant value(Place place, const QString& key) const;
    // Stores (or, for an invalid value, removes); false when the group is absent.
    bool store(Place place, const QString& key, const QVariant& value);
    // A copy of the group's map, so inserting into it changes nothing here; a modified group must
    // be put back into the dictionary to take effect.
    std::optional<QVariantMap> group(Place place) const;
    std::optional<QString> text(Place place, const QString& key) const;
    // Counterpart of storeTextArray() for entries kept as a list of texts. It hands out one text,
    // so further entries of a list read from a file are not visible through it.
    std::optional<QString> firstText(Place place, const QString& key) const;
    std::optional<double> number(Place place, const QString& key) const;
    std::optional<qint64> integer(Place place, const QString& key) const;
    // Like the other store helpers it reports through its result whether the group was there,
    // which lets a caller skip the change signal when nothing was written.
    bool storeText(Place place, const QString& key, const std::optional<QString>& value);
    bool storeTextArray(Place place, const QString& key, const std::optional<QString>& value);
    // Keep fractional values on this path and whole codes on storeInteger(), so that the stored
    // QVariant has the number type that readers of the dictionary expect.
    bool storeNumber(Place place, const QString& key, std::optional<double> value);
    bool storeInteger(Place place, const QString& key, std::optional<qint64> value);

    // Mutable so that const getters can lock it, and recursive so that a method holding it may
    // call another that locks again. Releasing an inner lock does not free the mutex: a signal
    // emitted while an outer lock is still held runs directly connected slots under it, and a slot
    // that waits for another thread could then deadlock.
    mutable std::recursive_mutex m_mutex;
    // The single store behind the typed, raw and snapshot access; read and change it only with
    // m_mutex held. The groups are maps inside QVariants, so changing one means taking it out,
    // editing it and inserting it again, under one lock so that no other thread's change is lost
    // in between.
    QVariantMap m_imagePropertiesDict;
};
