// The metadata part of a user preset: its element, copying, applying onto a
// photo's metadata, and the copy-settings rows.
#include "presets/MetadataPreset.h"

#include "documents/ImageMetadata.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "presets/MetadataFieldSetting.h"
#include "presets/XMLParser.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <string>

namespace IP = ImageProperty;

namespace {

// Parses one element given as text and makes a preset of it.
MetadataPresetPtr read(const QString& elementText)
{
    // The string is a local copy, so the parser gets a buffer it may write to, and its size is
    // counted in UTF-8 bytes, not in characters.
    std::string data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + elementText.toStdString();
    XMLParser parser;
    // A parse failure and a refused element both give null, so a test that expects null needs a
    // further check to tell them apart.
    if (!parser.parse(data.data(), static_cast<uint32_t>(data.size()))) {
        return nullptr;
    }
    return MetadataPreset::createPresetFromXMLElement(parser.root());
}

QString written(const MetadataPreset& preset, unsigned level)
{
    QString xml;
    preset.appendPresetToXML(xml, level);
    return xml;
}

// These names serve as keys for setValueForKey and also as the expected order of rows 1 to 19 in
// the copy-settings test, so they must stay in the order of those rows.
const char* const kIptcNames[] = { "iptcHeadline", "iptcTitle", "iptcDescription", "iptcCopyright",
    "iptcDescriptionWriter", "iptcSublocation", "iptcCountry", "iptcState", "iptcCity", "iptcCreator",
    "iptcCreatorTitle", "iptcCreatorEmail", "iptcCreatorWebsite", "iptcCreatorPhone", "iptcCreatorCountry",
    "iptcCreatorState", "iptcCreatorCity", "iptcCreatorPostalCode", "iptcCreatorAddress" };

// Every field set, with texts that need escaping and one empty text.
void fillAll(MetadataPreset& p)
{
    p.setDpiWidth(Decimal(300));
    int i = 0;
    for (const char* name : kIptcNames) {
        // The name and running number make each text different, for example iptcHeadline <0> &
        // "x", so two fields swapped on the way are noticed.
        p.setValueForKey(QString::fromLatin1(name), QStringLiteral("%1 <%2> & \"x\"").arg(name).arg(i++));
    }
    p.setIptcCity(QString()); // empty counts as set
    p.setGpsLatitudeRef(QStringLiteral("N"));
    p.setGpsLatitude(Decimal(48.8584));
    p.setGpsLongitudeRef(QStringLiteral("E"));
    p.setGpsLongitude(Decimal(2.2945));
    p.setGpsAltitude(Decimal(35.5));
    p.setGpsLowerThanSeaLevel(true);
    // Number and reference share one text here; they are separated only when the preset is applied
    // to a photo.
    p.setGpsImageDirection(QStringLiteral("123.500 (true north direction)"));
    p.setGpsDateStamp(QStringLiteral("2024:05:06"));
    p.setGpsTimeStamp(QStringLiteral("10:20:30 (UTC)"));
}

// Compares field by field with EXPECT, so one run reports every difference. The parent group is
// not compared. A new preset field has to be added here and in fillAll, or the round-trip and copy
// tests will not notice when it gets lost.
void expectSameFields(const MetadataPreset& a, const MetadataPreset& b)
{
    EXPECT_EQ(a.dpiWidth(), b.dpiWidth());
    EXPECT_EQ(a.iptcHeadline(), b.iptcHeadline());
    EXPECT_EQ(a.iptcTitle(), b.iptcTitle());
    EXPECT_EQ(a.iptcDescription(), b.iptcDescription());
    EXPECT_EQ(a.iptcCopyright(), b.iptcCopyright());
    EXPECT_EQ(a.iptcDescriptionWriter(), b.iptcDescriptionWriter());
    EXPECT_EQ(a.iptcSublocation(), b.iptcSublocation());
    EXPECT_EQ(a.iptcCountry(), b.iptcCountry());
    EXPECT_EQ(a.iptcState(), b.iptcState());
    EXPECT_EQ(a.iptcCity(), b.iptcCity());
    EXPECT_EQ(a.iptcCreator(), b.iptcCreator());
    EXPECT_EQ(a.iptcCreatorTitle(), b.iptcCreatorTitle());
    EXPECT_EQ(a.iptcCreatorEmail(), b.iptcCreatorEmail());
    EXPECT_EQ(a.iptcCreatorWebsite(), b.iptcCreatorWebsite());
    EXPECT_EQ(a.iptcCreatorPhone(), b.iptcCreatorPhone());
    EXPECT_EQ(a.iptcCreatorCountry(), b.iptcCreatorCountry());
    EXPECT_EQ(a.iptcCreatorState(), b.iptcCreatorState());
    EXPECT_EQ(a.iptcCreatorCity(), b.iptcCreatorCity());
    EXPECT_EQ(a.iptcCreatorPostalCode(), b.iptcCreatorPostalCode());
    EXPECT_EQ(a.iptcCreatorAddress(), b.iptcCreatorAddress());
    EXPECT_EQ(a.gpsLatitudeRef(), b.gpsLatitudeRef());
    EXPECT_EQ(a.gpsLatitude(), b.gpsLatitude());
    EXPECT_EQ(a.gpsLongitudeRef(), b.gpsLongitudeRef());
    EXPECT_EQ(a.gpsLongitude(), b.gpsLongitude());
    EXPECT_EQ(a.gpsAltitude(), b.gpsAltitude());
    EXPECT_EQ(a.gpsLowerThanSeaLevel(), b.gpsLowerThanSeaLevel());
    EXPECT_EQ(a.gpsImageDirection(), b.gpsImageDirection());
    EXPECT_EQ(a.gpsDateStamp(), b.gpsDateStamp());
    EXPECT_EQ(a.gpsTimeStamp(), b.gpsTimeStamp());
}

TEST(MetadataPresetXml, ElementIsWrittenExactly)
{
    // Unset fields leave no element at all. The sea level flag is a plain bool without an unset
    // state, so it is written even for an empty preset.
    MetadataPreset empty;
    EXPECT_EQ(written(empty, 1),
        QStringLiteral("  <metadata>\n"
                       "    <gpsLowerThanSeaLevel>NO</gpsLowerThanSeaLevel>\n"
                       "  </metadata>\n"));
    MetadataPreset p;
    p.setDpiWidth(Decimal(300));
    p.setIptcCreator(QStringLiteral("Ann & Bo"));
    // Level 2 moves the element to four spaces and its children to six.
    EXPECT_EQ(written(p, 2),
        QStringLiteral("    <metadata>\n"
                       "      <dpi>300</dpi>\n"
                       "      <iptcCreator>Ann &amp; Bo</iptcCreator>\n"
                       "      <gpsLowerThanSeaLevel>NO</gpsLowerThanSeaLevel>\n"
                       "    </metadata>\n"));
}

TEST(MetadataPresetXml, EveryFieldReadsBackAsWritten)
{
    MetadataPreset full;
    fillAll(full);
    // Passes only if writer and reader agree on each element name and on the escaping of <, & and
    // quotes.
    const auto back = read(written(full, 0));
    ASSERT_TRUE(back);
    expectSameFields(full, *back);
    EXPECT_EQ(back->iptcCity(), QString()); // present and empty

    // The opposite case: fields that were never set must come back unset, not as zero or empty
    // text, because applying a preset treats those differently.
    const auto none = read(written(MetadataPreset(), 0));
    ASSERT_TRUE(none);
    expectSameFields(MetadataPreset(), *none);
    EXPECT_FALSE(none->dpiWidth().has_value());
    EXPECT_FALSE(none->iptcCity().has_value());
}

TEST(MetadataPresetXml, OnlyTheChildrenPresentAreSet)
{
    // A child with an unknown name is skipped and does not spoil the rest.
    const auto p = read(QStringLiteral("<metadata><dpi>240</dpi><other>x</other></metadata>"));
    ASSERT_TRUE(p);
    MetadataPreset expected;
    expected.setDpiWidth(Decimal(240));
    expectSameFields(expected, *p);

    // A resolution that is not a number still counts as set and is kept as NaN; it is not treated
    // as absent.
    const auto bad = read(QStringLiteral(
        "<metadata><dpi>wide</dpi><gpsLowerThanSeaLevel>yes</gpsLowerThanSeaLevel></metadata>"));
    ASSERT_TRUE(bad);
    ASSERT_TRUE(bad->dpiWidth().has_value());
    EXPECT_TRUE(bad->dpiWidth()->isNaN());
    EXPECT_FALSE(bad->gpsLowerThanSeaLevel()); // only "YES" is true
}

TEST(MetadataPresetXml, ElementOfAnotherNameIsRefusedWithOneErrorLine)
{
    // Capturing applies to the whole process, so it is ended right after the call, before any
    // check can print a failure of its own.
    testing::internal::CaptureStderr();
    const auto p = read(QStringLiteral("<processing><dpi>240</dpi></processing>"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(p, nullptr);
    // Searching backwards from position 0 can match only at the start, so this tests that the text
    // begins with the prefix.
    EXPECT_EQ(err.rfind("ERROR: ", 0), 0u) << err;
    EXPECT_NE(err.find("processing"), std::string::npos);
    // One line break means one message: the refusal is not reported a second time further up.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
}

TEST(MetadataPresetCopy, CopiesEveryFieldButNotTheGroup)
{
    MetadataPreset full;
    fillAll(full);
    // Gives the source a group, so that the null group of the copy shows it was left behind and
    // not just never there.
    full.setParentGroup(std::make_shared<PresetGroup>());
    const auto copy = full.copy();
    expectSameFields(full, *copy);
    EXPECT_EQ(copy->parentGroup(), nullptr);

    MetadataPreset target;
    fillAll(target);
    const MetadataPreset noIptc;
    // Copying takes over unset fields too: a source without IPTC texts empties the target instead
    // of leaving its texts alone.
    target.copyIptcDataFrom(&noIptc); // clears all nineteen
    MetadataPreset expected;
    fillAll(expected);
    // A null source must clear just as an empty preset does; the two results are compared next.
    expected.copyIptcDataFrom(nullptr);
    expectSameFields(expected, target);
    EXPECT_FALSE(target.iptcHeadline().has_value());
    EXPECT_FALSE(target.iptcCreatorAddress().has_value());
    EXPECT_TRUE(target.gpsLatitude().has_value());
    // Clears the GPS part in the same way. The sea level flag cannot be unset, so it goes back to
    // false.
    target.copyGpsDataFrom(nullptr);
    EXPECT_FALSE(target.gpsLatitude().has_value());
    EXPECT_FALSE(target.gpsLowerThanSeaLevel());
    EXPECT_EQ(target.dpiWidth(), Decimal(300)); // neither copy touches the resolution
}

TEST(MetadataPresetApply, ResolutionSetsBothAxesAndTheTiffValues)
{
    const auto p = read(QStringLiteral("<metadata><dpi>240</dpi></metadata>"));
    ASSERT_TRUE(p);
    // Starts with a headline the preset does not set, to show that applying leaves other fields
    // alone.
    ImageMetadata m(QVariantMap {
        { IP::IptcDictionary, QVariantMap { { IP::Iptc::Headline, QStringLiteral("Kept") } } } });
    // A single dpi value fills both axes and the TIFF resolution fields, so the two places cannot
    // disagree.
    m.copyDefinedFieldsFrom(*p);
    EXPECT_EQ(m.dpiWidth(), 240.0);
    EXPECT_EQ(m.dpiHeight(), 240.0);
    EXPECT_EQ(m.tiffXResolution(), 240.0);
    EXPECT_EQ(m.tiffYResolution(), 240.0);
    EXPECT_EQ(m.tiffResolutionUnit(), 2);
    EXPECT_EQ(m.iptcHeadline(), QStringLiteral("Kept"));

    const auto broken = read(QStringLiteral("<metadata><dpi>wide</dpi></metadata>"));
    m.copyDefinedFieldsFrom(*broken);
    // NaN counts as set, so it does replace the 240 from before, but the photo ends up with 72 and
    // not with NaN.
    EXPECT_EQ(m.dpiWidth(), 72.0);
}

TEST(MetadataPresetApply, OnlySetFieldsReachThePhotoThroughItsMirrors)
{
    ImageMetadata m(
        QVariantMap { { IP::TiffDictionary, QVariantMap { { IP::Tiff::Copyright, QStringLiteral("old") } } },
            { IP::IptcDictionary,
                QVariantMap { { IP::Iptc::CopyrightNotice, QStringLiteral("old") },
                    { IP::Iptc::City, QStringLiteral("Paris") } } } });
    MetadataPreset absent;
    // Unset fields must not erase anything. This is the difference from copyIptcDataFrom, where
    // unset fields do clear the target.
    m.copyDefinedFieldsFrom(absent);
    EXPECT_EQ(m.iptcCopyright(), QStringLiteral("old"));
    EXPECT_EQ(m.tiffCopyright(), QStringLiteral("old"));

    MetadataPreset p;
    p.setIptcCopyright(QStringLiteral("(c) Ann"));
    p.setIptcCreator(QStringLiteral("Ann"));
    p.setIptcCity(QString());
    QSignalSpy spy(&m, &ImageMetadata::tiffCopyrightChanged);
    m.copyDefinedFieldsFrom(p);
    EXPECT_EQ(m.iptcCopyright(), QStringLiteral("(c) Ann"));
    EXPECT_EQ(m.tiffCopyright(), QStringLiteral("(c) Ann"));
    EXPECT_EQ(spy.count(), 1);
    // The creator has a TIFF twin as well, the artist, which the preset never names itself.
    EXPECT_EQ(m.tiffArtist(), QStringLiteral("Ann"));
    EXPECT_EQ(m.iptcCity(), QString()); // an empty text replaces the photo's
}

TEST(MetadataPresetApply, GpsValuesReachTheDisplayAndTheGpsGroup)
{
    MetadataPreset p;
    fillAll(p);
    ImageMetadata m;
    m.copyDefinedFieldsFrom(p);
    // 48.8584 splits into 48 degrees, 0.8584 × 60 = 51.504 minutes and 0.504 × 60 = 30.24 seconds.
    // The longitude works the same way: 0.2945 × 60 = 17.67 and 0.67 × 60 = 40.2.
    EXPECT_EQ(m.gpsLatitudeFull(), QStringLiteral("48° 51' 30.240\" N"));
    EXPECT_EQ(m.gpsLongitudeFull(), QStringLiteral("2° 17' 40.200\" E"));
    // 35.5 / 0.3048 = 116.47 feet. The altitude itself is positive; "below" comes from the flag
    // that fillAll sets.
    EXPECT_EQ(m.gpsAltitudeString(), QStringLiteral("35.50 m (116.47 ft) below sea level"));
    EXPECT_EQ(m.gpsImageDirection(), QStringLiteral("123.500 (true north direction)"));
    EXPECT_EQ(m.gpsTimeStamp(), QStringLiteral("10:20:30 (UTC)"));
    EXPECT_EQ(m.gpsDateStamp(), QStringLiteral("2024:05:06"));
    const QVariantMap gps = *m.gpsData();
    // The direction text is taken apart for the stored group: 123.5 as the number and T as its
    // reference. The time likewise loses its "(UTC)" there, while the getters above still return
    // the full texts.
    EXPECT_EQ(gps.value(IP::Gps::ImgDirection).toDouble(), 123.5);
    EXPECT_EQ(gps.value(IP::Gps::ImgDirectionRef).toString(), QStringLiteral("T"));
    EXPECT_EQ(gps.value(IP::Gps::TimeStamp).toString(), QStringLiteral("10:20:30"));

    // NO is never passed: a photo below sea level stays so.
    MetadataPreset above;
    // Uses the same photo, which the first preset left below sea level. This preset's flag is
    // false by default, and that cannot be told from a deliberate NO.
    above.setGpsAltitude(Decimal(10));
    m.copyDefinedFieldsFrom(above);
    EXPECT_TRUE(m.gpsLowerThanSeaLevel());
}

TEST(MetadataFieldSettingRows, TwentyRowsInOrderThatBothSidesAnswer)
{
    MetadataFieldSetting blank;
    EXPECT_EQ(blank.key(), QString());
    EXPECT_EQ(blank.text(), QString());
    // The value is a variant holding an empty text, not an invalid variant.
    EXPECT_EQ(blank.value(), QVariant(QString()));
    EXPECT_FALSE(blank.useFlag());
    QSignalSpy spy(&blank, &MetadataFieldSetting::useFlagChanged);
    blank.setUseFlag(true);
    EXPECT_EQ(spy.count(), 1);

    const auto rows = MetadataFieldSetting::copySettingsRows();
    // One resolution row plus the nineteen IPTC rows. It is an ASSERT because the rows are indexed
    // below.
    ASSERT_EQ(rows.size(), 20);
    // Samples rows by index, mostly where the label cannot be derived from the key, such as
    // "Writer/Editor" for iptcDescriptionWriter.
    const std::pair<int, const char*> labels[]
        = { { 0, "Image resolution (DPI)" }, { 5, "Writer/Editor" }, { 8, "State/Province" },
              { 12, "Creator E-mail" }, { 16, "Creator State/Province" }, { 19, "Creator Address" } };
    for (const auto& [index, label] : labels) {
        EXPECT_EQ(rows[index]->text(), QString::fromLatin1(label));
    }
    EXPECT_EQ(rows[0]->key(), QStringLiteral("dpiWidth"));
    // Every row's key moves a photo's value into a new preset and back onto a photo.
    ImageMetadata source;
    source.setDpiWidth(300.0);
    int i = 0;
    for (const char* name : kIptcNames) {
        // The increment comes first, so the names start at row 1, after the resolution in row 0.
        EXPECT_EQ(rows[++i]->key(), QString::fromLatin1(name));
    }
    source.setIptcHeadline(QStringLiteral("Tower"));
    source.setIptcCreatorCity(QStringLiteral("Lyon"));
    MetadataPreset preset;
    for (const auto& row : rows) {
        const QVariant v = source.valueForKey(row->key());
        // A field the photo lacks becomes an empty text in the row, so the preset holds it as set.
        row->setValue(v.isValid() ? v : QVariant(QString()));
        // A false result means the preset does not know the row's key, so that setting would be
        // lost in copying.
        ASSERT_TRUE(preset.setValueForKey(row->key(), row->value())) << row->key().toStdString();
    }
    ImageMetadata target;
    target.copyDefinedFieldsFrom(preset);
    EXPECT_EQ(target.dpiWidth(), 300.0);
    EXPECT_EQ(target.iptcHeadline(), QStringLiteral("Tower"));
    EXPECT_EQ(target.iptcCreatorCity(), QStringLiteral("Lyon"));
    // The source had no title, so an empty one is carried over: copying with all rows also empties
    // texts that the target had and the source did not.
    EXPECT_EQ(target.iptcTitle(), QString());
}

} // namespace
