// The metadata half of the image IO layer against real files: tags are written
// with exiftool, read through the layer, written back into a fresh encoding and
// checked with exiftool again.
#include "platform/imageio/ImagePropertyIO.h"

#include "platform/imageio/ImageEncoder.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "support/ExifTool.h"
#include "support/PhotoFixtures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDataStream>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace IP = ImageProperty;

namespace {

// The image is encoded in memory, with none of the layer's properties added: what the file holds
// is only what Qt writes for the format. The tests use it as the blank target, so a tag found in
// the result after writeIntoEncoded did not come from this step.
QByteArray encode(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The sides differ, 32 by 24, so a mix-up of width and height shows in the size checks. RGB32 has
// no alpha channel, which JPEG could not hold. The tests compare against these numbers directly,
// so a change of size here means changing them as well.
QImage testPicture()
{
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return image;
}

// GoogleTest builds a new fixture object for each test, so both the directory and the tagged
// original are fresh every time and no test sees the files of another. Tests that bring their own
// original use plain TEST instead and skip the exiftool run below.
class ImagePropertyIOTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a fully
    // tagged original. The picture has to be saved before the tagging, because exiftool edits an
    // existing file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_original = m_dir.filePath(QStringLiteral("original.jpg"));
        ASSERT_TRUE(testPicture().save(m_original, "JPEG"));
        // A # after a tag name makes exiftool take the value as the raw number, so Orientation is
        // stored as 6 without a lookup of a descriptive text. Values starting with "unmapped" go
        // into tags that the layer has no key for; the export test looks for them again. The last
        // option stops exiftool from leaving a backup copy beside the file.
        const QStringList tags = { QStringLiteral("-Make=Orvane Optics"),
            QStringLiteral("-Model=Model Seven"), QStringLiteral("-Orientation#=6"),
            QStringLiteral("-XResolution=300"), QStringLiteral("-YResolution=300"),
            QStringLiteral("-ResolutionUnit=inches"), QStringLiteral("-Software=Developer 2"),
            QStringLiteral("-Artist=Ann Smith"), QStringLiteral("-HostComputer=Unmapped Host"),
            QStringLiteral("-ExposureTime=1/250"), QStringLiteral("-FNumber=2.8"), QStringLiteral("-ISO=400"),
            QStringLiteral("-EXIF:Flash#=25"), QStringLiteral("-MeteringMode#=5"),
            QStringLiteral("-ExposureProgram#=3"), QStringLiteral("-ExposureCompensation=-0.7"),
            QStringLiteral("-DateTimeOriginal=2024:05:06 07:08:09"), QStringLiteral("-LensModel=Lens 35mm"),
            QStringLiteral("-SerialNumber=SN-1234"), QStringLiteral("-LensMake=Unmapped Lens Maker"),
            QStringLiteral("-UserComment=Hello there"), QStringLiteral("-IPTC:By-line=Ann Smith"),
            QStringLiteral("-IPTC:Headline=Tower"), QStringLiteral("-IPTC:Caption-Abstract=Évening view"),
            QStringLiteral("-IPTC:CopyrightNotice=(c) Ann"), QStringLiteral("-IPTC:City=Paris"),
            QStringLiteral("-IPTC:Keywords=unmapped-keyword"), QStringLiteral("-IPTC:CodedCharacterSet=UTF8"),
            QStringLiteral("-XMP-iptcCore:CreatorWorkEmail=ann@example.org"),
            QStringLiteral("-XMP-iptcCore:CreatorCity=Lyon"),
            QStringLiteral("-XMP-dc:Subject=unmapped-subject"), QStringLiteral("-GPSLatitude=48.8584"),
            QStringLiteral("-GPSLatitudeRef=N"), QStringLiteral("-GPSLongitude=2.2945"),
            QStringLiteral("-GPSLongitudeRef=E"), QStringLiteral("-GPSAltitude=35.5"),
            QStringLiteral("-GPSAltitudeRef#=0"), QStringLiteral("-GPSTimeStamp=10:20:30"),
            QStringLiteral("-GPSDateStamp=2024:05:06"), QStringLiteral("-GPSSpeed=12"),
            QStringLiteral("-overwrite_original"), m_original };
        ASSERT_TRUE(runExiftool(tags)) << "exiftool is needed (tools/setup installs it)";
    }

    // Deletes the directory and everything in it when the fixture is destroyed, so exported files
    // need no cleanup of their own.
    QTemporaryDir m_dir;
    QString m_original;
};

TEST_F(ImagePropertyIOTest, ReadsTheGroupsOfAFileTaggedByAnotherTool)
{
    QVariantMap p;
    ASSERT_TRUE(ImagePropertyIO::readFile(m_original, p));
    EXPECT_EQ(p.value(IP::PixelWidth).toInt(), 32);
    EXPECT_EQ(p.value(IP::PixelHeight).toInt(), 24);
    // Depth counts the bits of one channel, not of a whole pixel: 8 here, although the picture has
    // three channels.
    EXPECT_EQ(p.value(IP::Depth).toInt(), 8);
    EXPECT_EQ(p.value(IP::ColorModel).toString(), QStringLiteral("RGB"));
    // The orientation is given twice, at the top level and again in the TIFF group below. Code
    // that changes it has to set both, as the export test does.
    EXPECT_EQ(p.value(IP::Orientation).toInt(), 6);

    const QVariantMap tiff = p.value(IP::TiffDictionary).toMap();
    EXPECT_EQ(tiff.value(IP::Tiff::Make).toString(), QStringLiteral("Orvane Optics"));
    EXPECT_EQ(tiff.value(IP::Tiff::Orientation).toInt(), 6);
    EXPECT_DOUBLE_EQ(tiff.value(IP::Tiff::XResolution).toDouble(), 300.0);
    // In TIFF, unit 2 means inches, which is what the setup asked for by name. The layer hands out
    // the stored number, not the text.
    EXPECT_EQ(tiff.value(IP::Tiff::ResolutionUnit).toInt(), 2);
    EXPECT_EQ(tiff.value(IP::Tiff::Artist).toString(), QStringLiteral("Ann Smith"));

    const QVariantMap exif = p.value(IP::ExifDictionary).toMap();
    // Exposure time comes as seconds in a double: the 1/250 written by the setup is 1 / 250 =
    // 0.004.
    EXPECT_DOUBLE_EQ(exif.value(IP::Exif::ExposureTime).toDouble(), 0.004);
    EXPECT_DOUBLE_EQ(exif.value(IP::Exif::FNumber).toDouble(), 2.8);
    // ISO speed is a list even when the file has a single value, so the number has to be taken
    // from its first item. If the list is empty, value(0) gives an invalid variant, which turns
    // into 0 and fails the comparison.
    EXPECT_EQ(exif.value(IP::Exif::IsoSpeedRatings).toList().value(0).toInt(), 400);
    EXPECT_EQ(exif.value(IP::Exif::Flash).toInt(), 25);
    EXPECT_EQ(exif.value(IP::Exif::MeteringMode).toInt(), 5);
    EXPECT_NEAR(exif.value(IP::Exif::ExposureBiasValue).toDouble(), -0.7, 1e-9);
    EXPECT_EQ(exif.value(IP::Exif::DateTimeOriginal).toString(), QStringLiteral("2024:05:06 07:08:09"));
    EXPECT_EQ(exif.value(IP::Exif::UserComment).toString(), QStringLiteral("Hello there"));

    const QVariantMap aux = p.value(IP::ExifAuxDictionary).toMap();
    EXPECT_EQ(aux.value(IP::ExifAux::LensModel).toString(), QStringLiteral("Lens 35mm"));
    EXPECT_EQ(aux.value(IP::ExifAux::SerialNumber).toString(), QStringLiteral("SN-1234"));

    const QVariantMap iptc = p.value(IP::IptcDictionary).toMap();
    // The by-line is also a list, since IPTC allows several authors. Headline and caption are
    // plain strings.
    EXPECT_EQ(iptc.value(IP::Iptc::Byline).toList(), QVariantList { QStringLiteral("Ann Smith") });
    EXPECT_EQ(iptc.value(IP::Iptc::Headline).toString(), QStringLiteral("Tower"));
    EXPECT_EQ(iptc.value(IP::Iptc::CaptionAbstract).toString(), QStringLiteral("Évening view"));
    // The creator's contact details form a map nested inside the IPTC group, although the setup
    // wrote them as XMP tags. The reader thus merges two metadata blocks into one dictionary.
    const QVariantMap contact = iptc.value(IP::Iptc::CreatorContactInfo).toMap();
    EXPECT_EQ(contact.value(IP::Contact::Emails).toString(), QStringLiteral("ann@example.org"));
    EXPECT_EQ(contact.value(IP::Contact::City).toString(), QStringLiteral("Lyon"));

    const QVariantMap gps = p.value(IP::GpsDictionary).toMap();
    // EXIF stores a coordinate as degrees, minutes and seconds in fractions, so the decimal value
    // is rebuilt from rounded parts and is compared with a tolerance instead of exactly.
    EXPECT_NEAR(gps.value(IP::Gps::Latitude).toDouble(), 48.8584, 1e-6);
    EXPECT_EQ(gps.value(IP::Gps::LatitudeRef).toString(), QStringLiteral("N"));
    EXPECT_NEAR(gps.value(IP::Gps::Longitude).toDouble(), 2.2945, 1e-6);
    EXPECT_DOUBLE_EQ(gps.value(IP::Gps::Altitude).toDouble(), 35.5);
    EXPECT_EQ(gps.value(IP::Gps::AltitudeRef).toInt(), 0);
    EXPECT_EQ(gps.value(IP::Gps::TimeStamp).toString(), QStringLiteral("10:20:30"));
    EXPECT_EQ(gps.value(IP::Gps::DateStamp).toString(), QStringLiteral("2024:05:06"));
}

TEST_F(ImagePropertyIOTest, WritesEditsIntoAFreshEncodingAndKeepsUnnamedTags)
{
    // The path of an edit in the application: read the original's properties, change some, encode
    // the picture anew and write the dictionary into that encoding. Checking with exiftool, not
    // with readFile, keeps a mistake shared by the layer's reader and writer from cancelling
    // itself out.
    QVariantMap p;
    ASSERT_TRUE(ImagePropertyIO::readFile(m_original, p));
    // Both places that hold the orientation get the same value, so the outcome does not depend on
    // which of them the writer prefers.
    p.insert(IP::Orientation, 1);
    QVariantMap tiff = p.value(IP::TiffDictionary).toMap();
    tiff.insert(IP::Tiff::Orientation, 1);
    tiff.insert(IP::Tiff::Software, QStringLiteral("Glimmora"));
    // Taking a key out of a group that is still present deletes the tag from the export. This
    // differs from tags without a key, such as HostComputer, which the dictionary's user cannot
    // see and which must survive.
    tiff.remove(IP::Tiff::Artist);
    p.insert(IP::TiffDictionary, tiff);
    // toMap returns a copy, so a change in it reaches p only when the map is inserted again. The
    // nesting goes from the inside out: contact into iptc, then iptc into p. Leaving out one
    // insert would silently lose the edit.
    QVariantMap iptc = p.value(IP::IptcDictionary).toMap();
    iptc.insert(IP::Iptc::Headline, QStringLiteral("Tower at night"));
    QVariantMap contact = iptc.value(IP::Iptc::CreatorContactInfo).toMap();
    contact.insert(IP::Contact::Phones, QStringLiteral("+33 1 23"));
    iptc.insert(IP::Iptc::CreatorContactInfo, contact);
    p.insert(IP::IptcDictionary, iptc);
    QVariantMap gps = p.value(IP::GpsDictionary).toMap();
    // The latitude is a magnitude without a sign, and the reference letter carries the hemisphere:
    // 45.5 with "S" lies south of the equator. The two have to be changed together.
    gps.insert(IP::Gps::Latitude, 45.5);
    gps.insert(IP::Gps::LatitudeRef, QStringLiteral("S"));
    p.insert(IP::GpsDictionary, gps);

    // The new encoding starts without the original's tags, and writeIntoEncoded is not handed the
    // original file's bytes. Whatever exiftool finds later has therefore been carried over by the
    // layer itself.
    QByteArray encoded = encode(testPicture(), "JPEG");
    ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
    const QString exported = m_dir.filePath(QStringLiteral("exported.jpg"));
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encoded);
    // The file has to be closed before anything else opens it, since part of the data may still
    // sit in QFile's buffer. Both QImage and the separate exiftool process read it from disk.
    out.close();
    EXPECT_FALSE(QImage(exported).isNull()) << "the picture still decodes";

    const QJsonObject t = exiftoolTags(exported);
    ASSERT_FALSE(t.isEmpty());
    // Edits arrived.
    EXPECT_EQ(t.value("EXIF:Orientation").toInt(), 1);
    EXPECT_EQ(t.value("EXIF:Software").toString(), "Glimmora");
    EXPECT_FALSE(t.contains("EXIF:Artist"));
    EXPECT_EQ(t.value("IPTC:Headline").toString(), "Tower at night");
    // One headline in the dictionary ends up in two blocks, IPTC and XMP. Updating only one would
    // leave programs that read the other with the old text, "Tower".
    EXPECT_EQ(t.value("XMP:Headline").toString(), "Tower at night");
    EXPECT_EQ(t.value("XMP:CreatorWorkTelephone").toString(), "+33 1 23");
    EXPECT_NEAR(t.value("EXIF:GPSLatitude").toDouble(), 45.5, 1e-6);
    EXPECT_EQ(t.value("EXIF:GPSLatitudeRef").toString(), "S");
    // Values carried over unchanged.
    EXPECT_EQ(t.value("EXIF:Make").toString(), "Orvane Optics");
    // These values were not touched between reading and writing, so they show that a full trip
    // through the dictionary changes neither numbers nor text, including the accented caption,
    // which needs UTF-8 on both sides.
    EXPECT_DOUBLE_EQ(t.value("EXIF:ExposureTime").toDouble(), 0.004);
    EXPECT_EQ(t.value("EXIF:Flash").toInt(), 25);
    EXPECT_EQ(t.value("EXIF:LensModel").toString(), "Lens 35mm");
    EXPECT_EQ(t.value("EXIF:UserComment").toString(), "Hello there");
    EXPECT_EQ(t.value("IPTC:Caption-Abstract").toString(), "Évening view");
    EXPECT_EQ(t.value("XMP:CreatorWorkEmail").toString(), "ann@example.org");
    EXPECT_NEAR(t.value("EXIF:GPSAltitude").toDouble(), 35.5, 1e-9);
    // Tags no key names survived.
    EXPECT_EQ(t.value("EXIF:HostComputer").toString(), "Unmapped Host");
    EXPECT_EQ(t.value("EXIF:LensMake").toString(), "Unmapped Lens Maker");
    // The speed sits in the GPS group, whose latitude was edited above. Changing one entry must
    // not rebuild the group from the known keys alone, or this tag would be gone.
    EXPECT_DOUBLE_EQ(t.value("EXIF:GPSSpeed").toDouble(), 12.0);
    EXPECT_EQ(t.value("IPTC:Keywords").toString(), "unmapped-keyword");
    EXPECT_EQ(t.value("XMP:Subject").toString(), "unmapped-subject");
    // The exported picture's own size, not the original's.
    EXPECT_EQ(t.value("EXIF:ExifImageWidth").toInt(), 32);
}

TEST_F(ImagePropertyIOTest, ClearedGroupsLeaveNothingBehind)
{
    QVariantMap p;
    ASSERT_TRUE(ImagePropertyIO::readFile(m_original, p));
    // An empty map under the group's key asks for the whole group to be cleared, including the
    // GPSSpeed tag that the setup wrote.
    p.insert(IP::GpsDictionary, QVariantMap());
    // This replaces the IPTC group by one with nothing but an empty contact map. It covers the
    // details stored as XMP too, so the e-mail address and city must disappear along with the
    // headline and caption.
    p.insert(IP::IptcDictionary, QVariantMap { { IP::Iptc::CreatorContactInfo, QVariantMap() } });
    QByteArray encoded = encode(testPicture(), "JPEG");
    ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
    QVariantMap back;
    ASSERT_TRUE(ImagePropertyIO::readData(encoded, back));
    EXPECT_TRUE(back.value(IP::GpsDictionary).toMap().isEmpty());
    const QVariantMap iptc = back.value(IP::IptcDictionary).toMap();
    // The contact map is present even when it has no entries, so a caller testing for contact
    // details has to look inside it instead of asking whether the key exists. The list comparison
    // also shows that no other IPTC key came back.
    EXPECT_EQ(iptc.keys(), QStringList { IP::Iptc::CreatorContactInfo });
    EXPECT_TRUE(iptc.value(IP::Iptc::CreatorContactInfo).toMap().isEmpty());
    EXPECT_EQ(back.value(IP::TiffDictionary).toMap().value(IP::Tiff::Make).toString(),
        QStringLiteral("Orvane Optics"));
}

// A camera's maker note (a real photo of the mate-backgrounds package) reaches the
// exported file, where another tool still reads it.
TEST(ImagePropertyIOMakerNotes, SurviveTheWayToAnExportedFile)
{
    const QString photo = QStringLiteral("/usr/share/backgrounds/mate/nature/Dune.jpg");
    // The photo belongs to a system package, so its absence skips the test instead of failing it.
    // The check comes first because the following reads are asserted.
    if (!QFile::exists(photo)) {
        GTEST_SKIP() << "mate-backgrounds is not installed";
    }
    QVariantMap p;
    ASSERT_TRUE(ImagePropertyIO::readFile(photo, p));
    // Makes sure that the installed photo is the expected kind. Another picture under the same
    // path might have no maker note, and the comparison below would then say little.
    ASSERT_EQ(p.value(IP::TiffDictionary).toMap().value(IP::Tiff::Make).toString(), QStringLiteral("Canon"));
    QByteArray encoded = encode(testPicture(), "JPEG");
    ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("exported.jpg"));
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encoded);
    out.close();
    const QJsonObject before = exiftoolTags(photo);
    const QJsonObject after = exiftoolTags(exported);
    int makerTags = 0;
    for (auto it = before.begin(); it != before.end(); ++it) {
        // exiftoolTags names its entries group first, as in "MakerNotes:" followed by the tag, so
        // the prefix picks out the camera's own block.
        if (it.key().startsWith(QStringLiteral("MakerNotes:"))) {
            ++makerTags;
            // A key missing from the exported file gives an undefined JSON value, which differs
            // from any value read before. A lost tag therefore fails here just as a changed one
            // does.
            EXPECT_EQ(after.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // Without this count the loop could pass by finding nothing to compare, for instance if
    // exiftool reported no maker tags for the source photo.
    EXPECT_GT(makerTags, 10);
}

// IPTC texts of an older file in Latin-1 (no character set named) come out as
// UTF-8 under the character set that the written file declares.
TEST(ImagePropertyIOIptc, LatinOneTextsAreWrittenBackAsUtf8)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("latin.jpg"));
    ASSERT_TRUE(testPicture().save(original, "JPEG"));
    // The charset option makes exiftool store the IPTC text in Latin-1, where ü is the single byte
    // FC; in UTF-8 it is the pair C3 BC. Unlike the fixture, this call sets no CodedCharacterSet,
    // so the reader has to work out the encoding without being told.
    ASSERT_TRUE(runExiftool(
        { QStringLiteral("-charset"), QStringLiteral("iptc=Latin"), QStringLiteral("-IPTC:City=Zürich"),
            QStringLiteral("-IPTC:Keywords=Köln"), QStringLiteral("-overwrite_original"), original }));
    QVariantMap p;
    ASSERT_TRUE(ImagePropertyIO::readFile(original, p));
    EXPECT_EQ(p.value(IP::IptcDictionary).toMap().value(IP::Iptc::City).toString(), QStringLiteral("Zürich"));

    QByteArray encoded = encode(testPicture(), "JPEG");
    ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
    const QString exported = dir.filePath(QStringLiteral("exported.jpg"));
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(encoded);
    out.close();
    const QJsonObject t = exiftoolTags(exported);
    EXPECT_EQ(t.value("IPTC:City").toString(), QStringLiteral("Zürich"));
    // The keyword is never looked up in the dictionary by this test, yet it has to be converted as
    // well. If only the edited texts became UTF-8, the declared character set would be wrong for
    // the remaining ones.
    EXPECT_EQ(t.value("IPTC:Keywords").toString(), QStringLiteral("Köln"));
}

// Each format that the export writes takes the dictionary and reads it back.
TEST(ImagePropertyIOFormats, RoundTripInEveryWrittenFormat)
{
    // This dictionary is built by hand and not read from a file, so the writer has to work without
    // anything that a reader might have added. The numbers are ones that a fraction holds exactly,
    // such as 12.25 = 49/4, which is why the checks below can ask for equality.
    QVariantMap p { { IP::Orientation, 3 },
        { IP::TiffDictionary,
            QVariantMap { { IP::Tiff::Artist, QStringLiteral("Ann") }, { IP::Tiff::XResolution, 240.0 },
                { IP::Tiff::YResolution, 240.0 }, { IP::Tiff::ResolutionUnit, 2 } } },
        { IP::ExifDictionary, QVariantMap { { IP::Exif::FNumber, 4.0 } } },
        { IP::IptcDictionary, QVariantMap { { IP::Iptc::City, QStringLiteral("Köln") } } },
        { IP::GpsDictionary, QVariantMap { { IP::Gps::Altitude, 12.25 } } } };
    // A TIFF's resolution belongs to its own structure: the encoder sets it.
    QImage picture = testPicture();
    // Qt keeps the resolution as whole dots per metre: 240 / 0.0254 is about 9448.8 and is rounded
    // to 9449. It has to agree with the 240 in the dictionary, since the same check of XResolution
    // runs for all three formats.
    picture.setDotsPerMeterX(qRound(240 / 0.0254));
    picture.setDotsPerMeterY(qRound(240 / 0.0254));
    for (const char* format : { "JPEG", "TIFF", "PNG" }) {
        SCOPED_TRACE(format);
        QByteArray encoded = encode(picture, format);
        // A failed ASSERT leaves the whole test, not just this round, so the formats after the
        // failing one are not tried. The trace set above names the format in the message.
        ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
        QImage decoded;
        // Decoding shows that inserting the metadata left the container intact. Reading the
        // properties back would not prove that, because it need not touch the pixel data.
        ASSERT_TRUE(decoded.loadFromData(encoded, format));
        EXPECT_EQ(decoded.size(), QSize(32, 24));
        QVariantMap back;
        ASSERT_TRUE(ImagePropertyIO::readData(encoded, back));
        EXPECT_EQ(back.value(IP::Orientation).toInt(), 3);
        const QVariantMap tiff = back.value(IP::TiffDictionary).toMap();
        EXPECT_EQ(tiff.value(IP::Tiff::Artist).toString(), QStringLiteral("Ann"));
        EXPECT_DOUBLE_EQ(tiff.value(IP::Tiff::XResolution).toDouble(), 240.0);
        EXPECT_DOUBLE_EQ(back.value(IP::ExifDictionary).toMap().value(IP::Exif::FNumber).toDouble(), 4.0);
        EXPECT_EQ(
            back.value(IP::IptcDictionary).toMap().value(IP::Iptc::City).toString(), QStringLiteral("Köln"));
        EXPECT_DOUBLE_EQ(back.value(IP::GpsDictionary).toMap().value(IP::Gps::Altitude).toDouble(), 12.25);
    }
}

TEST(ImagePropertyIOFormats, ResolutionAndProfileComeFromTheFormatsOwnBlocks)
{
    QImage image = testPicture();
    // The profile gets a name of its own, so finding that name later proves that it was read from
    // the profile embedded in the file and was not assumed for sRGB.
    QColorSpace space(QColorSpace::SRgb);
    space.setDescription(QStringLiteral("Test sRGB"));
    image.setColorSpace(space);
    // 150 / 0.0254 is about 5905.5 and becomes 5906 dots per metre. Converted back that is 5906 *
    // 0.0254 = 150.01, hence the tolerance of 0.1 in the checks. No writeIntoEncoded call follows:
    // the reader must find resolution and profile in what the encoder alone has written.
    image.setDotsPerMeterX(qRound(150 / 0.0254));
    image.setDotsPerMeterY(qRound(150 / 0.0254));
    for (const char* format : { "JPEG", "PNG" }) {
        SCOPED_TRACE(format);
        QVariantMap p;
        ASSERT_TRUE(ImagePropertyIO::readData(encode(image, format), p));
        EXPECT_NEAR(p.value(IP::DpiWidth).toDouble(), 150.0, 0.1);
        EXPECT_NEAR(p.value(IP::DpiHeight).toDouble(), 150.0, 0.1);
        EXPECT_EQ(p.value(IP::ProfileName).toString(), QStringLiteral("Test sRGB"));
    }
}

// The metadata goes in before the first scan and everything from the scan on stays as it was,
// also in a file whose scan has restart intervals, a second scan (progressive) or a
// comment segment before it; the result reads back and decodes to the same pixels.
TEST(ImagePropertyIOFormats, AJpegsScansAreKeptByteForByteBehindTheNewMetadata)
{
    // The pattern changes from pixel to pixel, so the scan holds plenty of varied data. A single
    // colour would compress to almost nothing and could hide a shifted or damaged scan.
    QImage picture(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb((x * 7) % 256, (y * 5) % 256, (x * y) % 256));
    // Gives the offset of the first compressed byte, or -1 without a scan. After the two marker
    // bytes come two length bytes, high byte first, and that length counts itself but not the
    // marker. A length of 00 0C at offset sos thus leads to sos + 2 + 12. It searches for the byte
    // pair without parsing segments, so it relies on no earlier segment containing FF DA.
    const auto scanStart = [](const QByteArray& file) {
        const qsizetype sos = file.indexOf(QByteArray("\xFF\xDA", 2));
        return sos < 0 ? sos : sos + 2 + ((uchar(file[sos + 2]) << 8) | uchar(file[sos + 3]));
    };
    const QVariantMap p { { IP::TiffDictionary,
        QVariantMap { { IP::Tiff::Software, QStringLiteral("Glimmora") } } } };
    struct Case {
        const char* name;
        QByteArray file;
    };
    QByteArray commented = encode(picture, "JPEG");
    // The comment segment goes in at offset 2, right behind the start marker that must open every
    // JPEG. Its length field is 6: two bytes for itself and four for "note". The explicit size 8
    // is needed because the zero byte would otherwise end the string.
    commented.insert(2, QByteArray("\xFF\xFE\x00\x06note", 8));
    QByteArray progressive;
    {
        QBuffer buffer(&progressive);
        buffer.open(QIODevice::WriteOnly);
        // QImage::save offers no switch for progressive output, so this case uses the writer
        // directly. The inner block ends the writer and the buffer before the bytes are used.
        QImageWriter writer(&buffer, "JPEG");
        writer.setProgressiveScanWrite(true);
        ASSERT_TRUE(writer.write(picture));
    }
    const Case cases[] = {
        { "plain", encode(picture, "JPEG") },
        { "restart intervals",
            ImageEncoder::encodeWithProperties(picture.scaled(300, 700), QStringLiteral("image/jpeg"), {}) },
        { "progressive", progressive },
        { "comment first", commented },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rules out the -1 for a file without a scan, since mid would then not cut at a scan and
        // the comparison below would mean nothing.
        ASSERT_GT(scanStart(c.file), 0);
        const QByteArray scan = c.file.mid(scanStart(c.file));
        const QImage before = QImage::fromData(c.file, "JPEG");
        QByteArray encoded = c.file;
        ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
        // The offset is computed anew, because the inserted metadata has moved the scan further
        // back. Both pieces run to the end of the file, so later scans and the end marker are
        // compared too.
        EXPECT_EQ(encoded.mid(scanStart(encoded)), scan);
        QVariantMap back;
        ASSERT_TRUE(ImagePropertyIO::readData(encoded, back));
        EXPECT_EQ(back.value(IP::TiffDictionary).toMap().value(IP::Tiff::Software).toString(), "Glimmora");
        const QImage after = QImage::fromData(encoded, "JPEG");
        ASSERT_FALSE(after.isNull());
        // Equal bytes behind the first scan header are not enough: the decoding tables stand
        // before it. Comparing the pixels shows that they have survived the insertion as well.
        EXPECT_EQ(after, before);
    }
}

TEST(ImagePropertyIOFormats, UnreadableInputGivesFalseNotACrash)
{
    QVariantMap p { { QStringLiteral("kept"), 1 } };
    QByteArray garbage("this is not an image at all");
    EXPECT_FALSE(ImagePropertyIO::readData(garbage, p));
    EXPECT_FALSE(ImagePropertyIO::writeIntoEncoded(garbage, p));
    // A refused write must leave the caller's bytes as they were, so an export can still use the
    // encoding that it passed in.
    EXPECT_EQ(garbage, QByteArray("this is not an image at all"));
    // A JPEG cut short inside its metadata.
    QByteArray truncated = encode(testPicture(), "JPEG").left(40);
    QVariantMap q;
    ImagePropertyIO::readData(truncated, q); // may succeed with less; must not crash
    EXPECT_FALSE(ImagePropertyIO::readFile(QStringLiteral("/nonexistent/file.jpg"), q));
}

// Some editors give one property twice within a node; the XMP parser refuses
// such a packet whole. The rest of it must still reach the export.
TEST(ImagePropertyIOXmp, APacketRepeatingPropertiesIsReadWithoutTheRepetitions)
{
    // Three values here are repetitions: the Rating element 2 after the attribute 4, the Label
    // Blue after Red, and the Label Green, which stands in a separate node about the same
    // resource. The first ones, 4 and Red, are to win. The dc properties have no repetition and
    // check that the rest of the packet gets through.
    const QByteArray packet = R"(<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?>
<x:xmpmeta xmlns:x="adobe:ns:meta/">
 <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Rating="4">
   <xmp:Rating>2</xmp:Rating>
   <xmp:Label>Red</xmp:Label>
   <xmp:Label>Blue</xmp:Label>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/">
   <dc:subject><rdf:Bag><rdf:li>tower</rdf:li><rdf:li>night</rdf:li></rdf:Bag></dc:subject>
   <dc:description><rdf:Alt><rdf:li xml:lang="x-default">Evening view</rdf:li></rdf:Alt></dc:description>
  </rdf:Description>
  <rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" xmp:Label="Green"/>
 </rdf:RDF>
</x:xmpmeta>
<?xpacket end="w"?>)";
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("edited.jpg"));
    ASSERT_TRUE(fixtures::writeFile(jpeg, fixtures::withXmpPacket(encode(testPicture(), "JPEG"), packet)));
    const QString tiff = dir.filePath(QStringLiteral("edited.tif"));
    ASSERT_TRUE(fixtures::writeTiffWithXmpPacket(tiff, packet));

    // The same packet is tested inside two containers, because a JPEG and a TIFF store XMP in
    // different places and the tidying has to work for both.
    for (const QString& original : { jpeg, tiff }) {
        SCOPED_TRACE(original.toStdString());
        QVariantMap p;
        // The warning is part of what is tested, so the capture surrounds just the read. The
        // expected 3 counts the dropped values, two of which belong to Label.
        testing::internal::CaptureStderr();
        ASSERT_TRUE(ImagePropertyIO::readFile(original, p));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "WARNING: the XMP metadata of " + original.toStdString()
                + " gives 3 properties more than once: only the first value of each is kept\n");
        EXPECT_EQ(
            p.value(IP::IptcDictionary).toMap().value(IP::Iptc::CaptionAbstract).toString(), "Evening view");
        testing::internal::CaptureStderr();
        QVariantMap again;
        ASSERT_TRUE(ImagePropertyIO::readFile(original, again));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a file's loss is told once";
        // The second read is silent but gives the same dictionary, so the repetitions are still
        // taken out each time; only the message is held back.
        EXPECT_EQ(again, p);

        QByteArray encoded = encode(testPicture(), "JPEG");
        ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, p));
        QVariantMap back;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(ImagePropertyIO::readData(encoded, back));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the export's packet is sound";
        EXPECT_EQ(back.value(IP::IptcDictionary).toMap().value(IP::Iptc::CaptionAbstract).toString(),
            "Evening view");
        const QString exported = dir.filePath(QStringLiteral("exported.jpg"));
        ASSERT_TRUE(fixtures::writeFile(exported, encoded));
        const QJsonObject t = exiftoolTags(exported);
        // Rating and Label are checked with exiftool on the exported file instead of through the
        // dictionary. That covers both which value was kept and whether it reached the written
        // packet.
        EXPECT_EQ(t.value("XMP:Rating").toInt(), 4);
        EXPECT_EQ(t.value("XMP:Label").toString(), "Red");
        EXPECT_EQ(t.value("XMP:Subject").toArray(), (QJsonArray { "tower", "night" }));
        EXPECT_EQ(t.value("XMP:Description").toString(), "Evening view");
    }
}

TEST(ImagePropertyIOXmp, APacketThatIsNoXmlIsLeftOutWithAWarning)
{
    QTemporaryDir dir;
    const QString original = dir.filePath(QStringLiteral("broken.jpg"));
    // The text stops in the middle of a tag, so unlike the packet with repetitions there is
    // nothing that could be tidied into valid XML.
    ASSERT_TRUE(fixtures::writeFile(original,
        fixtures::withXmpPacket(
            encode(testPicture(), "JPEG"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF")));
    QVariantMap p;
    testing::internal::CaptureStderr();
    // Unreadable XMP does not make the read fail. The caller gets true and the remaining
    // properties, such as the width checked below, and learns of the loss only from the warning.
    EXPECT_TRUE(ImagePropertyIO::readFile(original, p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "WARNING: the XMP metadata of " + original.toStdString() + " cannot be read: it is left out\n");
    EXPECT_EQ(p.value(IP::PixelWidth).toInt(), 32);
}

// A little-endian TIFF of nothing but tags: IFD0 with one entry, or with a
// GPS directory holding a time stamp of three rationals n/1.
QByteArray tinyTiff(quint16 tag, float value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // QDataStream writes a float as eight bytes unless told otherwise. The entry has room for
    // four, so the default would push the closing offset out of place.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // Raw writing leaves out the length prefix that the stream operator puts before a string. The
    // four bytes are the little-endian mark II and the number 42, which is the character *
    // followed by zero.
    out.writeRawData("II*\0", 4);
    // The directory starts at offset 8, right after the header. Its one entry has type 11, a
    // 4-byte float, which fits into the entry itself, so no offset to outside data is needed. The
    // final 0 says that no further directory follows.
    out << quint32(8) << quint16(1) << tag << quint16(11) << quint32(1) << value << quint32(0);
    return bytes;
}

// IFD0 pointing (tag pointer) to a sub-directory that holds one entry with its
// value stored after it.
QByteArray tinyTiffWithSubDirectory(
    quint16 pointer, quint16 tag, quint16 type, quint32 count, const QByteArray& value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("II*\0", 4);
    // A directory with one entry takes 2 + 12 + 4 = 18 bytes. IFD0 at offset 8 therefore ends at
    // 26, where the sub-directory begins, and that one ends at 44, where the value begins. Adding
    // an entry to either would shift these offsets.
    out << quint32(8) << quint16(1) << pointer << quint16(4) << quint32(1) << quint32(26) << quint32(0);
    out << quint16(1) << tag << type << count << quint32(44) << quint32(0);
    // The value must already be in little-endian order and longer than four bytes, since TIFF puts
    // shorter ones into the entry instead of an offset. The count given by the caller is the
    // number of values, not of bytes.
    return bytes + value;
}

QByteArray tinyTiffWithGpsTime(quint32 hours, quint32 minutes, quint32 seconds)
{
    QByteArray rationals;
    QDataStream out(&rationals, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << hours << quint32(1) << minutes << quint32(1) << seconds << quint32(1);
    // Tag 0x8825 points to the GPS directory and 0x0007 is its time stamp. Type 5 is a fraction of
    // two 32-bit numbers, so three of them make the 24 bytes built above.
    return tinyTiffWithSubDirectory(0x8825, 0x0007, 5, 3, rationals);
}

QByteArray tinyTiffWithFocalLength(double value)
{
    QByteArray number;
    QDataStream out(&number, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << value;
    // Tag 0x8769 points to the EXIF directory and 0x920a is the focal length. Type 12, an 8-byte
    // double, is used in place of the usual fraction because only a double can hold a value like
    // 1e300.
    return tinyTiffWithSubDirectory(0x8769, 0x920a, 12, 1, number);
}

// Tags holding numbers far beyond what they stand for once turned into
// undefined integer conversions; such a tag is now left out of the properties.
TEST(ImagePropertyIOFormats, TagNumbersBeyondAnyIntegerAreLeftOut)
{
    // An empty group means that the key belongs to the top level. The floats exceed a 32-bit
    // integer, and 1e30 exceeds a 64-bit one too; the time uses the largest 32-bit number for each
    // of its parts.
    const struct {
        QByteArray tiff;
        QString group;
        QString key;
    } cases[] = {
        { tinyTiff(0x0102, 3.4e10f), QString(), IP::Depth },
        { tinyTiff(0x0106, 3.4e10f), QString(), IP::ColorModel },
        { tinyTiff(0x0112, 1e30f), QString(), IP::Orientation },
        { tinyTiffWithGpsTime(4294967295u, 4294967295u, 4294967295u), IP::GpsDictionary, IP::Gps::TimeStamp },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        QVariantMap p;
        ASSERT_TRUE(ImagePropertyIO::readData(c.tiff, p));
        const QVariantMap group = c.group.isEmpty() ? p : p.value(c.group).toMap();
        // Asks whether the key exists, because a value that is merely 0 would look the same as a
        // missing one after conversion.
        EXPECT_FALSE(group.contains(c.key)) << group.value(c.key).toString().toStdString();
    }
    // In range, the same tags are read.
    QVariantMap p;
    // The orientation is stored as a float here too, as 6.0, and is accepted. It is the size of
    // the number that makes the reader drop a tag, not its unusual type.
    ASSERT_TRUE(ImagePropertyIO::readData(tinyTiff(0x0112, 6.0f), p));
    EXPECT_EQ(p.value(IP::Orientation).toInt(), 6);
    ASSERT_TRUE(ImagePropertyIO::readData(tinyTiffWithGpsTime(10, 20, 30), p));
    EXPECT_EQ(
        p.value(IP::GpsDictionary).toMap().value(IP::Gps::TimeStamp).toString(), QStringLiteral("10:20:30"));
}

// A focal length far beyond any rational, read from a hostile file, once made
// the export's metadata writer overflow while forming its fraction; it is left
// out of the written file, while a sound one is written.
TEST(ImagePropertyIOFormats, RealNumbersBeyondAnyRationalAreNotWritten)
{
    for (const double focalLength : { 1e300, 35.5 }) {
        SCOPED_TRACE(focalLength);
        QVariantMap read;
        ASSERT_TRUE(ImagePropertyIO::readData(tinyTiffWithFocalLength(focalLength), read));
        const QVariantMap readExif = read.value(IP::ExifDictionary).toMap();
        // The reader passes on even 1e300 unchanged, so the limit is applied on the writing side.
        // Both test values have to arrive here exactly, or the checks on the written file would
        // prove nothing.
        ASSERT_EQ(readExif.value(IP::Exif::FocalLength).toDouble(), focalLength);
        QByteArray encoded = encode(testPicture(), "JPEG");
        ASSERT_TRUE(ImagePropertyIO::writeIntoEncoded(encoded, read));
        QVariantMap written;
        ASSERT_TRUE(ImagePropertyIO::readData(encoded, written));
        const QVariantMap exif = written.value(IP::ExifDictionary).toMap();
        // The bound only separates the two test values. The small one, 35.5, is the fraction 71/2
        // and so comes back exactly.
        if (focalLength > 1e18)
            EXPECT_FALSE(exif.contains(IP::Exif::FocalLength))
                << exif.value(IP::Exif::FocalLength).toDouble();
        else
            EXPECT_EQ(exif.value(IP::Exif::FocalLength).toDouble(), focalLength);
    }
}

} // namespace
