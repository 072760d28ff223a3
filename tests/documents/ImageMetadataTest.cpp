// The typed properties over a photo's property dictionary: construction, mirrors,
// corrections, flash bit, clearing, copying, dates and the display values.
#include "documents/ImageMetadata.h"

#include "platform/imageio/ImagePropertyKeys.h"

#include <QLocale>
#include <QSignalSpy>
#include <QtConcurrent>
#include <functional>
#include <gtest/gtest.h>

namespace IP = ImageProperty;

namespace {

// Reads a copy of one nested group. QVariant's toMap gives an empty map for a missing key and for
// a value of another type, so a caller that must tell those apart has to look at the stored type
// as well.
QVariantMap group(const ImageMetadata& m, const QString& key)
{
    return m.imagePropertiesDictionary().value(key).toMap();
}

TEST(ImageMetadataConstruction, MissingGroupsBecomeEmptyOwnGroups)
{
    // TIFF, Exif and ExifAux are left out here, while GPS is present with a string where a map
    // belongs. Both situations must end in an empty group, and the unrelated {PNG} group must pass
    // through untouched.
    ImageMetadata m(QVariantMap { { IP::PixelWidth, 640 },
        { QStringLiteral("{PNG}"), QVariantMap { { QStringLiteral("Gamma"), 0.45 } } },
        { IP::GpsDictionary, QStringLiteral("not a dictionary") } });
    for (const QString& key :
        { IP::TiffDictionary, IP::ExifDictionary, IP::ExifAuxDictionary, IP::GpsDictionary }) {
        SCOPED_TRACE(key.toStdString());
        // The type is checked first because group() would return an empty map for a missing or
        // mistyped entry too. The emptiness check alone could not show that a real dictionary was
        // put there.
        ASSERT_EQ(m.imagePropertiesDictionary().value(key).typeId(), QMetaType::QVariantMap);
        EXPECT_TRUE(group(m, key).isEmpty());
    }
    // The contact dictionary lies inside the IPTC group, so finding it proves that both levels
    // were created from an input that had neither.
    ASSERT_TRUE(m.iptcContactData().has_value());
    EXPECT_TRUE(m.iptcContactData()->isEmpty());
    EXPECT_EQ(m.imagePropertiesDictionary().value(IP::PixelWidth).toInt(), 640);
    EXPECT_TRUE(m.imagePropertiesDictionary().contains(QStringLiteral("{PNG}")));
    EXPECT_FALSE(m.gpsLatitude().has_value());
    EXPECT_FALSE(m.iptcCreatorCity().has_value());
    EXPECT_FALSE(m.tiffCameraMake().has_value());

    // Setters drop their value when the group is absent, so reading these three back shows that
    // the groups added by the constructor can be written to. The creator's city goes one level
    // deeper, into the contact dictionary.
    m.setGpsLatitude(12.5);
    m.setIptcCreatorCity(QStringLiteral("Lyon"));
    m.setTiffCameraMake(QStringLiteral("Orvane"));
    EXPECT_EQ(m.gpsLatitude(), 12.5);
    EXPECT_EQ(m.iptcCreatorCity(), QStringLiteral("Lyon"));
    EXPECT_EQ(m.tiffValueForKey(IP::Tiff::Make).toString(), QStringLiteral("Orvane"));
}

TEST(ImageMetadataConstruction, ContactThatIsNotADictionaryBecomesEmpty)
{
    // Only the contact entry has the wrong type. It is replaced by an empty dictionary, and its
    // sibling, the city, has to survive the repair.
    ImageMetadata m(QVariantMap { { IP::IptcDictionary,
        QVariantMap {
            { IP::Iptc::City, QStringLiteral("Paris") }, { IP::Iptc::CreatorContactInfo, 42 } } } });
    EXPECT_EQ(m.iptcCity(), QStringLiteral("Paris"));
    ASSERT_TRUE(m.iptcContactData().has_value());
    EXPECT_TRUE(m.iptcContactData()->isEmpty());
}

TEST(ImageMetadataConstruction, SettersDoNothingOnAGroupThatWasRemoved)
{
    ImageMetadata m;
    // An invalid QVariant removes the whole group instead of storing an empty one, which is why
    // tiffData() has no value afterwards. The constructor's repair is not repeated at this point.
    m.setImagePropertiesValue(QVariant(), IP::TiffDictionary);
    EXPECT_FALSE(m.tiffData().has_value());
    m.setTiffValue(QStringLiteral("x"), IP::Tiff::Make);
    m.setIptcCreator(QStringLiteral("Ann")); // its TIFF partner is gone: no endless mirror
    // Orientation is stored at the top level and mirrored into TIFF. With the TIFF group gone the
    // mirror has nowhere to go, but the top-level value must still be kept.
    m.setOrientation(6);
    EXPECT_FALSE(m.tiffValueForKey(IP::Tiff::Make).isValid());
    EXPECT_EQ(m.iptcCreator(), QStringLiteral("Ann"));
    EXPECT_EQ(m.orientation(), 6);
}

// Each mirrored pair, from both sides: the partner follows, and each side notifies once.
struct MirrorCase {
    // Shown in the failure trace, since all rows run through the same checks.
    const char* name;
    // Holds a pointer to a member setter, called with the object as its first argument. Passing
    // nullopt asks the setter to remove the value.
    std::function<void(ImageMetadata&, std::optional<QString>)> set;
    // Text made by the SIGNAL macro, which QSignalSpy looks up by name at run time. This lets
    // signals be plain data in the table.
    const char* signal;
    const char* partnerSignal;
    QString ownGroup, ownKey, partnerGroup, partnerKey;
    // Tells whether the side being set keeps its text in a one-element list. For the partner side
    // this is worked out from its key instead.
    bool ownIsArray;
};

TEST(ImageMetadataMirrors, PartnersFollowEachOther)
{
    const MirrorCase cases[] = {
        { "iptcDescription", &ImageMetadata::setIptcDescription, SIGNAL(iptcDescriptionChanged()),
            SIGNAL(tiffDescriptionChanged()), IP::IptcDictionary, IP::Iptc::CaptionAbstract,
            IP::TiffDictionary, IP::Tiff::ImageDescription, false },
        { "tiffDescription", &ImageMetadata::setTiffDescription, SIGNAL(tiffDescriptionChanged()),
            SIGNAL(iptcDescriptionChanged()), IP::TiffDictionary, IP::Tiff::ImageDescription,
            IP::IptcDictionary, IP::Iptc::CaptionAbstract, false },
        { "iptcCopyright", &ImageMetadata::setIptcCopyright, SIGNAL(iptcCopyrightChanged()),
            SIGNAL(tiffCopyrightChanged()), IP::IptcDictionary, IP::Iptc::CopyrightNotice, IP::TiffDictionary,
            IP::Tiff::Copyright, false },
        { "tiffCopyright", &ImageMetadata::setTiffCopyright, SIGNAL(tiffCopyrightChanged()),
            SIGNAL(iptcCopyrightChanged()), IP::TiffDictionary, IP::Tiff::Copyright, IP::IptcDictionary,
            IP::Iptc::CopyrightNotice, false },
        { "iptcCreator", &ImageMetadata::setIptcCreator, SIGNAL(iptcCreatorChanged()),
            SIGNAL(tiffArtistChanged()), IP::IptcDictionary, IP::Iptc::Byline, IP::TiffDictionary,
            IP::Tiff::Artist, true },
        { "tiffArtist", &ImageMetadata::setTiffArtist, SIGNAL(tiffArtistChanged()),
            SIGNAL(iptcCreatorChanged()), IP::TiffDictionary, IP::Tiff::Artist, IP::IptcDictionary,
            IP::Iptc::Byline, false },
    };
    for (const MirrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row keeps values and signal counts of one pair from reaching the
        // next.
        ImageMetadata m;
        // Both spies have to be connected before the setter runs, or its notifications would be
        // missed.
        QSignalSpy own(&m, c.signal);
        QSignalSpy partner(&m, c.partnerSignal);
        c.set(m, QStringLiteral("Ann & Bo"));
        const QVariant ownStored = group(m, c.ownGroup).value(c.ownKey);
        const QVariant partnerStored = group(m, c.partnerGroup).value(c.partnerKey);
        EXPECT_EQ(ownStored,
            c.ownIsArray ? QVariant(QVariantList { QStringLiteral("Ann & Bo") })
                         : QVariant(QStringLiteral("Ann & Bo")));
        // The IPTC byline is the one list among these keys. Setting the TIFF artist to "Ann & Bo"
        // must therefore arrive as a list holding that single string, not split at the ampersand.
        const bool partnerIsArray = c.partnerKey == IP::Iptc::Byline;
        EXPECT_EQ(partnerStored,
            partnerIsArray ? QVariant(QVariantList { QStringLiteral("Ann & Bo") })
                           : QVariant(QStringLiteral("Ann & Bo")));
        // Exactly one signal on each side: none would leave a listener stale, and two would mean
        // that the mirrored write had come back to the side it started from.
        EXPECT_EQ(own.count(), 1);
        EXPECT_EQ(partner.count(), 1);

        // Clearing travels across the pair as well, and the keys must be gone from both groups,
        // not left behind with an empty text. The signal counts are not looked at again after
        // this.
        c.set(m, std::nullopt);
        EXPECT_FALSE(group(m, c.ownGroup).contains(c.ownKey));
        EXPECT_FALSE(group(m, c.partnerGroup).contains(c.partnerKey));
    }
}

TEST(ImageMetadataMirrors, ArtistStoredAsListReadsItsFirstName)
{
    // The artist is normally a plain string, but a dictionary from outside may hold a list. The
    // getter must cope with both forms and returns the first entry.
    ImageMetadata m(QVariantMap { { IP::TiffDictionary,
        QVariantMap {
            { IP::Tiff::Artist, QVariantList { QStringLiteral("Ann"), QStringLiteral("Bo") } } } } });
    EXPECT_EQ(m.tiffArtist(), QStringLiteral("Ann"));
}

TEST(ImageMetadataCorrections, OrientationAndResolution)
{
    ImageMetadata m;
    // Exif orientations run from 1 to 8, so 9 is replaced by 1, the upright value, before it is
    // stored. The TIFF side receives the replaced value, not the 9.
    m.setOrientation(9);
    EXPECT_EQ(m.orientation(), 1);
    EXPECT_EQ(m.tiffOrientation(), 1);
    m.setTiffOrientation(6);
    EXPECT_EQ(m.orientation(), 6);
    EXPECT_EQ(m.orientationCorrected(), 6);
    // The raw setter bypasses the correction and really puts a 0 in the dictionary. That is why a
    // separate corrected getter exists: it maps the bad value to 1 on reading.
    m.setImagePropertiesValue(0, IP::Orientation);
    EXPECT_EQ(m.orientationCorrected(), 1);

    // A resolution of zero is replaced by 72 and mirrored into TIFF. The unit is written along
    // with it as 2, which means inches in TIFF; without a unit the number would have no scale.
    m.setDpiWidth(0.0);
    EXPECT_EQ(m.dpiWidth(), 72.0);
    EXPECT_EQ(m.tiffResolutionUnit(), 2);
    EXPECT_EQ(m.tiffXResolution(), 72.0);
    // The mirror also runs the other way, from the TIFF vertical resolution to the top-level DPI
    // height.
    m.setTiffYResolution(300.0);
    EXPECT_EQ(m.dpiHeight(), 300.0);
    m.setDpiHeight(0.5); // its integer value is 0
    EXPECT_EQ(m.dpiHeightCorrected(), 72.0);
    EXPECT_EQ(ImageMetadata::correctedDPIForValue(std::nullopt), 72.0);
    // The integer part only decides whether a value is usable. A usable value comes back whole, so
    // 240.5 keeps its fraction.
    EXPECT_EQ(ImageMetadata::correctedDPIForValue(240.5), 240.5);

    // Only 0.9 is kept as given; 150, -2 and a missing value all end as 80. Naming std::pair in
    // the first entry gives the type of the whole list, so the later entries can be bare braces.
    for (auto [given, stored] : { std::pair { std::optional(0.9), 0.9 }, { std::optional(150.0), 80.0 },
             { std::optional(-2.0), 80.0 }, { std::optional<double>(), 80.0 } }) {
        m.setCompressionQuality(given);
        EXPECT_EQ(m.compressionQuality(), stored);
    }
}

TEST(ImageMetadataFlash, OnlyTheFiredBitIsReadAndWritten)
{
    // The fired flag is bit 0 of the Exif flash number. 25 is 11001 in binary, so it reads as 1,
    // and clearing the bit leaves 24, with the higher bits untouched. Setting the bit in 24 gives
    // 25 again. Setting nullopt clears the bit like 0 does and does not remove the entry.
    struct Case {
        std::optional<qint64> stored;
        qint64 reads;
        std::optional<qint64> set;
        qint64 storedAfter;
    } cases[] = {
        { 25, 1, 0, 24 },
        { 24, 0, 1, 25 },
        { std::nullopt, 0, 1, 1 },
        { std::nullopt, 0, 0, 0 },
        { 25, 1, std::nullopt, 24 },
    };
    for (const Case& c : cases) {
        ImageMetadata m;
        // Rows without a stored number leave the key out, so they test the missing entry, which
        // reads as 0. The raw setter is used because the typed one would change only the lowest
        // bit.
        if (c.stored) {
            m.setExifValue(*c.stored, IP::Exif::Flash);
        }
        EXPECT_EQ(m.exifFlash(), c.reads);
        m.setExifFlash(c.set);
        EXPECT_EQ(m.exifValueForKey(IP::Exif::Flash).toLongLong(), c.storedAfter);
    }
}

QVariantMap richProperties()
{
    // The values of the mirrored pairs agree on both sides, as the typed setters would leave them.
    // The two cities differ on purpose: Paris is where the picture was taken and Lyon belongs to
    // the creator's contact, so a mix-up between the levels shows.
    return { { IP::Orientation, 6 },
        { IP::TiffDictionary,
            QVariantMap { { IP::Tiff::Software, QStringLiteral("Dev") },
                { IP::Tiff::Copyright, QStringLiteral("(c) Ann") },
                { IP::Tiff::Artist, QStringLiteral("Ann") },
                { IP::Tiff::ImageDescription, QStringLiteral("View") },
                { IP::Tiff::Make, QStringLiteral("Orvane") }, { IP::Tiff::Model, QStringLiteral("Seven") },
                { IP::Tiff::Orientation, 6 }, { IP::Tiff::XResolution, 300.0 },
                { IP::Tiff::YResolution, 300.0 }, { IP::Tiff::Compression, 6 } } },
        { IP::IptcDictionary,
            QVariantMap { { IP::Iptc::CopyrightNotice, QStringLiteral("(c) Ann") },
                { IP::Iptc::Byline, QVariantList { QStringLiteral("Ann") } },
                { IP::Iptc::BylineTitle, QVariantList { QStringLiteral("Photographer") } },
                { IP::Iptc::Headline, QStringLiteral("Tower") }, { IP::Iptc::City, QStringLiteral("Paris") },
                { IP::Iptc::CreatorContactInfo,
                    QVariantMap { { IP::Contact::Emails, QStringLiteral("a@b.org") },
                        { IP::Contact::City, QStringLiteral("Lyon") } } } } } };
}

TEST(ImageMetadataClearing, IptcKeepsWhatItIsAskedToKeep)
{
    ImageMetadata keepCopyright(richProperties());
    keepCopyright.clearIptcDataKeepCopyright(true, false);
    // Dereferencing the optional relies on clearing to empty the IPTC group without removing it. A
    // removed group would give an optional with no value here.
    const QVariantMap a = *keepCopyright.iptcData();
    EXPECT_EQ(a.keys().size(), 2);
    EXPECT_EQ(a.value(IP::Iptc::CopyrightNotice).toString(), QStringLiteral("(c) Ann"));
    EXPECT_TRUE(a.value(IP::Iptc::CreatorContactInfo).toMap().isEmpty());

    ImageMetadata keepContact(richProperties());
    keepContact.clearIptcDataKeepCopyright(false, true);
    const QVariantMap b = *keepContact.iptcData();
    EXPECT_FALSE(b.contains(IP::Iptc::CopyrightNotice));
    EXPECT_FALSE(b.contains(IP::Iptc::Headline));
    // Keeping the contact covers more than the contact dictionary: the byline and its title are
    // stored beside it in the IPTC group and have to be carried over too.
    EXPECT_EQ(keepContact.iptcCreator(), QStringLiteral("Ann"));
    EXPECT_EQ(keepContact.iptcCreatorTitle(), QStringLiteral("Photographer"));
    EXPECT_EQ(keepContact.iptcCreatorEmail(), QStringLiteral("a@b.org"));
    EXPECT_EQ(keepContact.iptcCreatorCity(), QStringLiteral("Lyon"));
}

TEST(ImageMetadataClearing, TiffKeepsOrientationResolutionAndCompression)
{
    struct Case {
        bool keepCopyright, keepContact;
    } cases[] = { { false, false }, { true, true } };
    for (const Case& c : cases) {
        ImageMetadata m(richProperties());
        m.clearTiffDataKeepCopyright(c.keepCopyright, c.keepContact);
        const QVariantMap tiff = *m.tiffData();
        EXPECT_EQ(tiff.contains(IP::Tiff::Copyright), c.keepCopyright);
        EXPECT_EQ(tiff.contains(IP::Tiff::Artist), c.keepContact);
        for (const QString& gone :
            { IP::Tiff::Software, IP::Tiff::ImageDescription, IP::Tiff::Make, IP::Tiff::Model }) {
            EXPECT_FALSE(tiff.contains(gone)) << gone.toStdString();
        }
        // These entries describe how the pixels are stored and shown, not who made the picture or
        // with what, so they outlast clearing whatever the flags say.
        for (const QString& kept :
            { IP::Tiff::Orientation, IP::Tiff::XResolution, IP::Tiff::YResolution, IP::Tiff::Compression }) {
            EXPECT_TRUE(tiff.contains(kept)) << kept.toStdString();
        }
    }
}

TEST(ImageMetadataClearing, ExifAndGpsBecomeEmpty)
{
    ImageMetadata m(QVariantMap { { IP::ExifDictionary, QVariantMap { { IP::Exif::FNumber, 2.8 } } },
        { IP::ExifAuxDictionary, QVariantMap { { IP::ExifAux::LensModel, QStringLiteral("L") } } },
        { IP::GpsDictionary, QVariantMap { { IP::Gps::Latitude, 1.0 } } } });
    // One call empties both the Exif and the ExifAux group. The groups themselves remain as empty
    // dictionaries, which the dereferences below depend on.
    m.clearExifData();
    m.clearGPSData();
    EXPECT_TRUE(m.exifData()->isEmpty());
    EXPECT_TRUE(m.exifAuxData()->isEmpty());
    EXPECT_TRUE(m.gpsData()->isEmpty());
}

TEST(ImageMetadataCopy, EditingTheCopyLeavesTheSourceAlone)
{
    ImageMetadata source(richProperties());
    auto copy = source.copy();
    // The city sits two levels down, in the contact dictionary inside IPTC. A copy that shared its
    // inner dictionaries would change the source here, even if the outer one were separate.
    copy->setIptcCreatorCity(QStringLiteral("Nice"));
    copy->setTiffCameraMake(QStringLiteral("Other"));
    copy->setIptcHeadline(std::nullopt);
    copy->clearGPSData();
    EXPECT_EQ(source.iptcCreatorCity(), QStringLiteral("Lyon"));
    EXPECT_EQ(source.tiffCameraMake(), QStringLiteral("Orvane"));
    EXPECT_EQ(source.iptcHeadline(), QStringLiteral("Tower"));
    // A value that was not edited must be present in the copy, which shows that the copy did not
    // simply start out empty.
    EXPECT_EQ(copy->iptcCity(), QStringLiteral("Paris"));
}

TEST(ImageMetadataDates, ParsedInTheCLocaleWhateverTheUsersLocale)
{
    // A default-constructed QLocale takes on the current default, so this must come before
    // setDefault to remember what to restore.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); // its own digits
    ImageMetadata m;
    m.setExifDateTimeOriginalStr(QStringLiteral("2024:05:06 07:08:09"));
    const QDateTime date = m.exifDateTimeOriginal();
    // The locale is restored before the first ASSERT, because a failed ASSERT leaves the test at
    // once and later tests would then run with Arabic digits.
    QLocale::setDefault(previous);
    ASSERT_TRUE(date.isValid());
    EXPECT_EQ(date.date(), QDate(2024, 5, 6));
    EXPECT_EQ(date.time(), QTime(7, 8, 9));

    // The reverse direction: Exif separates the parts of the date with colons too, and the text
    // must have exactly this form to be readable again.
    m.setExifDateTimeDigitized(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(m.exifDateTimeDigitizedStr(), QStringLiteral("2023:12:31 23:59:58"));
    // A placeholder date with month 0 and day 0 is no calendar date, so the text is accepted but
    // the parsed date is invalid.
    m.setExifDateTimeOriginalStr(QStringLiteral("0000:00:00 00:00:00"));
    EXPECT_FALSE(m.exifDateTimeOriginal().isValid());
    // An invalid date removes the entry; it does not store an empty text.
    m.setExifDateTimeDigitized(QDateTime());
    EXPECT_FALSE(m.exifDateTimeDigitizedStr().has_value());
}

TEST(ImageMetadataDisplay, Coordinates)
{
    // For 48.8584 the whole part gives 48 degrees. The rest, 0.8584 times 60, is 51.504, so 51
    // minutes, and 0.504 times 60 gives 30.240 seconds. Parts are cut towards zero and each
    // carries its own sign, so -0.5 becomes 0 degrees and -30 minutes. A reference without a
    // number gives no text.
    struct Case {
        std::optional<double> number;
        std::optional<QString> reference;
        std::optional<QString> text;
    } cases[] = {
        { 48.8584, QStringLiteral("N"), QStringLiteral("48° 51' 30.240\" N") },
        { 48.8584, std::nullopt, QStringLiteral("48° 51' 30.240\"") },
        { -48.8584, std::nullopt, QStringLiteral("-48° -51' -30.240\"") },
        { -0.5, std::nullopt, QStringLiteral("0° -30' 0.000\"") },
        { std::nullopt, QStringLiteral("N"), std::nullopt },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageMetadata::latitudeOrLongitudeStringValueFromNumber(c.number, c.reference), c.text);
    }
    ImageMetadata m;
    // 0.2945 times 60 is 17.67, giving 17 minutes, and 0.67 times 60 gives 40.2 seconds. The
    // latitude was never set and must stay without text.
    m.setGpsLongitude(2.2945);
    m.setGpsLongitudeRef(QStringLiteral("E"));
    EXPECT_EQ(m.gpsLongitudeFull(), QStringLiteral("2° 17' 40.200\" E"));
    EXPECT_FALSE(m.gpsLatitudeFull().has_value());
}

TEST(ImageMetadataDisplay, AltitudeDirectionAndTime)
{
    ImageMetadata m;
    EXPECT_FALSE(m.gpsAltitudeString().has_value());
    EXPECT_FALSE(m.gpsImageDirection().has_value());
    EXPECT_FALSE(m.gpsTimeStamp().has_value());
    // No altitude reference is stored yet, and that reads as above sea level. The feet come from
    // 35.5 times 3.28084, about 116.47.
    m.setGpsAltitude(35.5);
    EXPECT_EQ(m.gpsAltitudeString(), QStringLiteral("35.50 m (116.47 ft) above sea level"));
    // Depth is recorded in the reference alone, as 1. The altitude number stays positive, so only
    // the wording changes.
    m.setGpsLowerThanSeaLevel(true);
    EXPECT_EQ(m.gpsValueForKey(IP::Gps::AltitudeRef).toInt(), 1);
    EXPECT_EQ(m.gpsAltitudeString(), QStringLiteral("35.50 m (116.47 ft) below sea level"));

    struct Case {
        QVariant reference;
        QString text;
    } directions[] = { { QVariant(), QStringLiteral("123.500") },
        { QStringLiteral("T"), QStringLiteral("123.500 (true north direction)") },
        { QStringLiteral("M"), QStringLiteral("123.500 (magnetic north direction)") } };
    for (const Case& c : directions) {
        ImageMetadata d(QVariantMap { { IP::GpsDictionary,
            QVariantMap { { IP::Gps::ImgDirection, 123.5 }, { IP::Gps::ImgDirectionRef, c.reference } } } });
        // The constructor was given the reference key with an invalid value. Replacing the whole
        // group gives this row a dictionary in which the key does not exist at all.
        if (!c.reference.isValid()) {
            d.setImagePropertiesValue(QVariantMap { { IP::Gps::ImgDirection, 123.5 } }, IP::GpsDictionary);
        }
        EXPECT_EQ(d.gpsImageDirection(), c.text);
        // A displayed direction set back (as a metadata preset does) stores the same values.
        ImageMetadata back;
        // The setter has to take the text apart again: the number goes to the direction and the
        // words in brackets decide the reference. Comparing the displayed texts covers both at
        // once.
        back.setGpsImageDirection(c.text);
        EXPECT_EQ(back.gpsImageDirection(), c.text);
    }
    // Text without a leading number must not be stored as a direction of 0, which would read as
    // due north.
    m.setGpsImageDirection(QStringLiteral("no number"));
    EXPECT_FALSE(m.gpsValueForKey(IP::Gps::ImgDirection).isValid());

    // The suffix belongs to the display only. It is stripped when set and added when read, so a
    // text that goes round several times does not collect suffixes.
    m.setGpsTimeStamp(QStringLiteral("10:20:30 (UTC)"));
    EXPECT_EQ(m.gpsValueForKey(IP::Gps::TimeStamp).toString(), QStringLiteral("10:20:30"));
    EXPECT_EQ(m.gpsTimeStamp(), QStringLiteral("10:20:30 (UTC)"));
}

TEST(ImageMetadataDisplay, IsoSpeedWithinBounds)
{
    // Both bounds, 50 and 25600, are included, and one step beyond either gives 0. The speed may
    // be stored as a plain number or as a list, and a missing speed also gives 0.
    for (auto [stored, reasonable] :
        { std::pair { QVariant(49), 0 }, { QVariant(50), 50 }, { QVariant(25600), 25600 },
            { QVariant(25601), 0 }, { QVariant(QVariantList { 400 }), 400 }, { QVariant(), 0 } }) {
        ImageMetadata m(
            QVariantMap { { IP::ExifDictionary, QVariantMap { { IP::Exif::IsoSpeedRatings, stored } } } });
        EXPECT_EQ(m.exifISOSpeedIfReasonable(), reasonable) << stored.toString().toStdString();
    }
    ImageMetadata m;
    m.setExifISOSpeed(800);
    // The typed setter writes the speed as a one-element list even though it takes a single
    // number, and the getter above accepts that form.
    EXPECT_EQ(m.exifValueForKey(IP::Exif::IsoSpeedRatings), QVariant(QVariantList { qint64(800) }));
}

TEST(ImageMetadataDisplay, NamesOfExposureProgramAndMeteringMode)
{
    ImageMetadata m;
    // No stored value gives no text at all, which is different from a stored number without a
    // name: that one reads "unknown".
    EXPECT_FALSE(m.exifExposureProgramStr().has_value());
    EXPECT_FALSE(m.exifMeteringModeStr().has_value());
    // 8 is the last named program, so 9 tests the first number past the table.
    for (auto [value, text] : { std::pair { 0, "undefined" }, { 3, "aperture priority" },
             { 8, "landscape mode" }, { 9, "unknown" } }) {
        m.setExifExposureProgram(value);
        EXPECT_EQ(m.exifExposureProgramStr(), QString::fromLatin1(text));
    }
    // 0 is itself named "unknown", and 7 falls just past the run of named modes. 255 stands apart
    // from that run and still has a name of its own.
    for (auto [value, text] : { std::pair { 0, "unknown" }, { 2, "center-weighted average" },
             { 6, "partial" }, { 7, "unknown" }, { 255, "other" } }) {
        m.setExifMeteringMode(value);
        EXPECT_EQ(m.exifMeteringModeStr(), QString::fromLatin1(text));
    }
}

TEST(ImageMetadataDisplay, ExposureTimeWithAtMostFourDigits)
{
    const QLocale previous;
    // The expected texts use a decimal point, so the default locale is fixed for the test. A
    // machine set to a language with a decimal comma would otherwise be able to fail it.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ImageMetadata m;
    EXPECT_FALSE(m.exifExposureTimeStr().has_value());
    // At most four decimals are shown and trailing zeros are dropped: one third is cut to 0.3333,
    // while 2.0 becomes just 2.
    for (auto [value, text] : { std::pair { 0.0125, "0.0125" }, { 0.5, "0.5" }, { 1.0 / 3.0, "0.3333" },
             { 2.0, "2" }, { 0.004, "0.004" } }) {
        m.setExifExposureTime(value);
        EXPECT_EQ(m.exifExposureTimeStr(), QString::fromLatin1(text));
    }
    QLocale::setDefault(previous);
}

TEST(ImageMetadataKeys, ValuesByPropertyName)
{
    ImageMetadata m(richProperties());
    m.setDpiWidth(240.0);
    EXPECT_EQ(m.valueForKey(QStringLiteral("dpiWidth")).toDouble(), 240.0);
    // The byline is stored as a list, yet the lookup by name returns plain text. It therefore goes
    // through the typed property and not straight to the dictionary; the city likewise comes from
    // the nested contact.
    EXPECT_EQ(m.valueForKey(QStringLiteral("iptcCreator")).toString(), QStringLiteral("Ann"));
    EXPECT_EQ(m.valueForKey(QStringLiteral("iptcCreatorCity")).toString(), QStringLiteral("Lyon"));
    // No title was given, and a property without a value arrives as an invalid QVariant, not as an
    // empty string.
    EXPECT_FALSE(m.valueForKey(QStringLiteral("iptcTitle")).isValid());
}

// The loader, the user interface and the export writer use one object at once.
TEST(ImageMetadataThreads, ConcurrentEditsAndSnapshotsStayConsistent)
{
    ImageMetadata m(richProperties());
    // The task uses the object by reference, so it must have finished before the object goes out
    // of scope.
    auto writer = QtConcurrent::run([&] {
        for (int i = 0; i < 2000; ++i) {
            // Each call changes two groups, IPTC and its TIFF mirror, so the reader below can
            // arrive in the middle of an edit.
            m.setIptcCreator(QStringLiteral("Name %1").arg(i));
            m.setDpiWidth(100.0 + i);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // The snapshot is a value of its own, so the writer cannot change it while it is being
        // examined. Whatever moment it was taken at, the TIFF group must be a dictionary.
        const QVariantMap snapshot = m.imagePropertiesDictionary();
        EXPECT_EQ(snapshot.value(IP::TiffDictionary).typeId(), QMetaType::QVariantMap);
        (void)m.tiffArtist();
    }
    // The final values are settled only once the writer is done. Its last round has i at 1999,
    // hence "Name 1999" on both sides of the mirror and 100 + 1999 = 2099 for the mirrored
    // resolution.
    writer.waitForFinished();
    EXPECT_EQ(m.iptcCreator(), QStringLiteral("Name 1999"));
    EXPECT_EQ(m.tiffArtist(), QStringLiteral("Name 1999"));
    EXPECT_EQ(m.tiffXResolution(), 2099.0);
}

} // namespace
