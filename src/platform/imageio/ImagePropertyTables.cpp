// The tables that map the property keys of this layer to exiv2's keys, and the
// filters that keep a file's own structure out of the metadata carried over.
#include "platform/imageio/ImagePropertyTables.h"

#include "platform/imageio/ImagePropertyKeys.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <cctype>
#include <mutex>
#include <set>

namespace IP = ImageProperty;

namespace ImagePropertyTables {

namespace {

// Exiv2 calls this around its XMP toolkit work, with lock true to enter and false to leave. The
// data pointer is whatever was handed to XmpParser::initialize, and the cast is unchecked, so
// ensureExiv2 must go on passing a std::recursive_mutex there.
void xmpLockUnlock(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock) {
        mutex->lock();
    } else {
        mutex->unlock();
    }
}

} // namespace

void ensureExiv2()
{
    // The initialiser of a local static runs once, and threads that arrive during the first call
    // wait until it is done. Every later call therefore costs next to nothing, and no caller gets
    // past this function before exiv2 is set up.
    static const bool initialised = [] {
        // Exiv2 keeps just the address of this mutex, so it has to outlive the lambda; being
        // static gives it that lifetime. It is recursive so that a thread already holding it can
        // enter the toolkit again without deadlocking on itself.
        static std::recursive_mutex xmpMutex;
        // The log level is global to the process, so this also silences exiv2 for any other code
        // that uses the library.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        // The lock has to be registered before several threads touch XMP, because the toolkit
        // underneath does not lock by itself.
        Exiv2::XmpParser::initialize(xmpLockUnlock, &xmpMutex);
        return true;
    }();
    (void)initialised;
}

// The kind of a row selects the branch taken in exifValue and exifValueText, so it must suit the
// tag's Exif type. ExposureTime is Real, for instance: a stored 1/125 is read as 0.008 and turned
// back into 1/125. The ExifAux rows draw on both the Photo and the Image directory, so the group
// of a row says where the value sits in the dictionary, not where it sits in the file.
const std::vector<ExifField>& exifFields()
{
    // Built on the first call and kept until the program ends, so callers may hold the reference.
    // Rows store the addresses of the key strings, not copies, which works because the keys are
    // inline constants with one address throughout the program.
    static const std::vector<ExifField> fields = {
        { Group::Tiff, &IP::Tiff::Software, "Exif.Image.Software", Kind::Text, true },
        { Group::Tiff, &IP::Tiff::Copyright, "Exif.Image.Copyright", Kind::Text, true },
        { Group::Tiff, &IP::Tiff::Artist, "Exif.Image.Artist", Kind::Text, true },
        { Group::Tiff, &IP::Tiff::ImageDescription, "Exif.Image.ImageDescription", Kind::Text, true },
        { Group::Tiff, &IP::Tiff::Compression, "Exif.Image.Compression", Kind::Integer, false },
        { Group::Tiff, &IP::Tiff::Orientation, "Exif.Image.Orientation", Kind::Integer, true },
        { Group::Tiff, &IP::Tiff::Make, "Exif.Image.Make", Kind::Text, true },
        { Group::Tiff, &IP::Tiff::Model, "Exif.Image.Model", Kind::Text, true },
        { Group::Tiff, &IP::Tiff::XResolution, "Exif.Image.XResolution", Kind::Real, true },
        { Group::Tiff, &IP::Tiff::YResolution, "Exif.Image.YResolution", Kind::Real, true },
        { Group::Tiff, &IP::Tiff::ResolutionUnit, "Exif.Image.ResolutionUnit", Kind::Integer, true },
        { Group::Tiff, &IP::Tiff::DateTime, "Exif.Image.DateTime", Kind::Text, true },
        { Group::Exif, &IP::Exif::DateTimeOriginal, "Exif.Photo.DateTimeOriginal", Kind::Text, true },
        { Group::Exif, &IP::Exif::DateTimeDigitized, "Exif.Photo.DateTimeDigitized", Kind::Text, true },
        { Group::Exif, &IP::Exif::SubsecTimeOriginal, "Exif.Photo.SubSecTimeOriginal", Kind::Text, true },
        { Group::Exif, &IP::Exif::SubsecTimeDigitized, "Exif.Photo.SubSecTimeDigitized", Kind::Text, true },
        { Group::Exif, &IP::Exif::ExposureTime, "Exif.Photo.ExposureTime", Kind::Real, true },
        { Group::Exif, &IP::Exif::FNumber, "Exif.Photo.FNumber", Kind::Real, true },
        { Group::Exif, &IP::Exif::IsoSpeedRatings, "Exif.Photo.ISOSpeedRatings", Kind::IntegerList, true },
        { Group::Exif, &IP::Exif::FocalLength, "Exif.Photo.FocalLength", Kind::Real, true },
        { Group::Exif, &IP::Exif::FocalLengthIn35mmFilm, "Exif.Photo.FocalLengthIn35mmFilm", Kind::Integer,
            true },
        { Group::Exif, &IP::Exif::Flash, "Exif.Photo.Flash", Kind::Integer, true },
        { Group::Exif, &IP::Exif::ExposureProgram, "Exif.Photo.ExposureProgram", Kind::Integer, true },
        { Group::Exif, &IP::Exif::ExposureBiasValue, "Exif.Photo.ExposureBiasValue", Kind::Real, true },
        { Group::Exif, &IP::Exif::MeteringMode, "Exif.Photo.MeteringMode", Kind::Integer, true },
        { Group::Exif, &IP::Exif::UserComment, "Exif.Photo.UserComment", Kind::Comment, true },
        { Group::ExifAux, &IP::ExifAux::LensModel, "Exif.Photo.LensModel", Kind::Text, true },
        { Group::ExifAux, &IP::ExifAux::SerialNumber, "Exif.Photo.BodySerialNumber", Kind::Text, true },
        { Group::ExifAux, &IP::ExifAux::ImageNumber, "Exif.Image.ImageNumber", Kind::Integer, true },
        { Group::Gps, &IP::Gps::LatitudeRef, "Exif.GPSInfo.GPSLatitudeRef", Kind::Text, true },
        { Group::Gps, &IP::Gps::Latitude, "Exif.GPSInfo.GPSLatitude", Kind::Coordinate, true },
        { Group::Gps, &IP::Gps::LongitudeRef, "Exif.GPSInfo.GPSLongitudeRef", Kind::Text, true },
        { Group::Gps, &IP::Gps::Longitude, "Exif.GPSInfo.GPSLongitude", Kind::Coordinate, true },
        { Group::Gps, &IP::Gps::AltitudeRef, "Exif.GPSInfo.GPSAltitudeRef", Kind::Integer, true },
        { Group::Gps, &IP::Gps::Altitude, "Exif.GPSInfo.GPSAltitude", Kind::Real, true },
        { Group::Gps, &IP::Gps::TimeStamp, "Exif.GPSInfo.GPSTimeStamp", Kind::Time, true },
        { Group::Gps, &IP::Gps::DateStamp, "Exif.GPSInfo.GPSDateStamp", Kind::Text, true },
        { Group::Gps, &IP::Gps::ImgDirection, "Exif.GPSInfo.GPSImgDirection", Kind::Real, true },
        { Group::Gps, &IP::Gps::ImgDirectionRef, "Exif.GPSInfo.GPSImgDirectionRef", Kind::Text, true },
    };
    return fields;
}

// The list flag describes the IIM side and xmpKind the XMP side, and the two need not agree.
// Byline is repeatable in IIM and an ordered array in XMP, whereas WriterEditor and BylineTitle
// are repeatable in IIM but a single plain text in XMP. Title, description and rights are language
// alternatives, which xmpText has to unpack.
const std::vector<IptcField>& iptcFields()
{
    static const std::vector<IptcField> fields = {
        { &IP::Iptc::Headline, "Iptc.Application2.Headline", "Xmp.photoshop.Headline", XmpKind::Text, false },
        { &IP::Iptc::ObjectName, "Iptc.Application2.ObjectName", "Xmp.dc.title", XmpKind::LangAlt, false },
        { &IP::Iptc::CaptionAbstract, "Iptc.Application2.Caption", "Xmp.dc.description", XmpKind::LangAlt,
            false },
        { &IP::Iptc::CopyrightNotice, "Iptc.Application2.Copyright", "Xmp.dc.rights", XmpKind::LangAlt,
            false },
        { &IP::Iptc::WriterEditor, "Iptc.Application2.Writer", "Xmp.photoshop.CaptionWriter", XmpKind::Text,
            true },
        { &IP::Iptc::SubLocation, "Iptc.Application2.SubLocation", "Xmp.iptc.Location", XmpKind::Text,
            false },
        { &IP::Iptc::CountryName, "Iptc.Application2.CountryName", "Xmp.photoshop.Country", XmpKind::Text,
            false },
        { &IP::Iptc::ProvinceState, "Iptc.Application2.ProvinceState", "Xmp.photoshop.State", XmpKind::Text,
            false },
        { &IP::Iptc::City, "Iptc.Application2.City", "Xmp.photoshop.City", XmpKind::Text, false },
        { &IP::Iptc::Byline, "Iptc.Application2.Byline", "Xmp.dc.creator", XmpKind::Seq, true },
        { &IP::Iptc::BylineTitle, "Iptc.Application2.BylineTitle", "Xmp.photoshop.AuthorsPosition",
            XmpKind::Text, true },
    };
    return fields;
}

// The second item of each pair is the name of a structure field, not a complete exiv2 key. It
// becomes one when appended to kContactStruct after a slash, as in
// Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:CiAdrCity. The prefix inside the path is the schema's
// own and differs from the iptc group name that exiv2 uses in front.
const std::vector<std::pair<const QString*, const char*>>& contactFields()
{
    static const std::vector<std::pair<const QString*, const char*>> fields = {
        { &IP::Contact::Emails, "Iptc4xmpCore:CiEmailWork" },
        { &IP::Contact::WebUrls, "Iptc4xmpCore:CiUrlWork" },
        { &IP::Contact::Phones, "Iptc4xmpCore:CiTelWork" },
        { &IP::Contact::Country, "Iptc4xmpCore:CiAdrCtry" },
        { &IP::Contact::StateProvince, "Iptc4xmpCore:CiAdrRegion" },
        { &IP::Contact::City, "Iptc4xmpCore:CiAdrCity" },
        { &IP::Contact::PostalCode, "Iptc4xmpCore:CiAdrPcode" },
        { &IP::Contact::Address, "Iptc4xmpCore:CiAdrExtadr" },
    };
    return fields;
}

// LensModel, SerialNumber and ImageNumber also have a row in exifFields, so one dictionary key can
// be filled from two sources; LensId has its row here alone. xmpText gives text for an Integer row
// too, so turning it into a number is up to the caller.
const std::vector<AuxField>& auxFields()
{
    static const std::vector<AuxField> fields = {
        { &IP::ExifAux::LensModel, "Xmp.aux.Lens", XmpKind::Text },
        { &IP::ExifAux::SerialNumber, "Xmp.aux.SerialNumber", XmpKind::Text },
        { &IP::ExifAux::LensId, "Xmp.aux.LensID", XmpKind::Integer },
        { &IP::ExifAux::ImageNumber, "Xmp.aux.ImageNumber", XmpKind::Integer },
    };
    return fields;
}

// Compares whole keys, so other properties of the tiff and exif schemas, such as Xmp.tiff.Make, do
// not match. A carried-over orientation could contradict the Exif Orientation that exifFields lets
// the writer set.
bool isStaleXmp(const std::string& key)
{
    return key == "Xmp.tiff.Orientation" || key == "Xmp.tiff.ImageWidth" || key == "Xmp.tiff.ImageLength"
        || key == "Xmp.exif.PixelXDimension" || key == "Xmp.exif.PixelYDimension";
}

// Only the number is passed in, and the same number can mean something else in another directory,
// so the caller must already know that the tag comes from the first image directory.
bool isStructuralImageTag(uint16_t tag)
{
    static const std::set<uint16_t> tags = { 0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107,
        0x0108, 0x0109, 0x010a, 0x0111, 0x0115, 0x0116, 0x0117, 0x0118, 0x0119, 0x011c, 0x0122, 0x0123,
        0x0124, 0x0125, 0x013d, 0x0140, 0x0142, 0x0143, 0x0144, 0x0145, 0x014a, 0x0152, 0x0153, 0x0154,
        0x0155, 0x0200, 0x0201, 0x0202, 0x0203, 0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212,
        0x0213, 0x0214, 0x02bc, 0x83bb, 0x8649, 0x8769, 0x8773, 0x8825 };
    // Both ends of the range belong to it: 0xc612 and 0xcfff match, while 0xc611 and 0xd000 do
    // not.
    return tags.count(tag) > 0 || (tag >= 0xc612 && tag <= 0xcfff); // and the raw-format tags
}

bool isDroppedExifGroup(const std::string& group)
{
    // Thumbnails and further images of the original do not show the exported picture.
    if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0) {
        // Calling rfind with position 0 looks for the text at the very start and nowhere else, so
        // this is a prefix test: SubImage1 and SubThumb2 match.
        return true;
    }
    // Numbered directories such as Image2 are dropped, but plain Image, the main directory, has
    // five characters and is kept, as is a name where a letter follows. The size test also keeps
    // the index in range, and the cast is needed because isdigit is undefined for negative char
    // values.
    return group.size() > 5 && group.rfind("Image", 0) == 0
        && std::isdigit(static_cast<unsigned char>(group[5]));
}

} // namespace ImagePropertyTables
