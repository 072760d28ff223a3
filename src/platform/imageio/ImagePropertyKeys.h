#pragma once

// Keys of the image property dictionary (a QVariantMap) that the metadata layer
// reads from files and writes into encoded images. The top level holds the
// picture's own properties and one sub-dictionary (a QVariantMap) per metadata
// group; each group's keys are named after what they hold.
//
// Value kinds: texts are QString, numbers are int/qint64/double, lists are
// QVariantList. GPS coordinates are unsigned decimal degrees with their
// reference letter beside them; GPS time stamps are "HH:mm:ss[.ff]" texts.

#include <QString>

namespace ImageProperty {

// Top level: what the decoder learns from the file itself.
inline const QString PixelWidth = QStringLiteral("PixelWidth");
inline const QString PixelHeight = QStringLiteral("PixelHeight");
inline const QString DpiWidth = QStringLiteral("DPIWidth");
inline const QString DpiHeight = QStringLiteral("DPIHeight");
inline const QString Depth = QStringLiteral("Depth"); // bits per sample
inline const QString ColorModel = QStringLiteral("ColorModel"); // "RGB", "Gray", "CMYK", "Lab"
inline const QString ProfileName = QStringLiteral("ProfileName");
inline const QString Orientation = QStringLiteral("Orientation"); // 1..8, as EXIF
// Quality (0..1) that the export encoder uses for lossy formats.
inline const QString LossyCompressionQuality = QStringLiteral("LossyCompressionQuality");

// Sub-dictionaries.
inline const QString TiffDictionary = QStringLiteral("{TIFF}");
inline const QString ExifDictionary = QStringLiteral("{Exif}");
inline const QString ExifAuxDictionary = QStringLiteral("{ExifAux}");
inline const QString IptcDictionary = QStringLiteral("{IPTC}");
inline const QString GpsDictionary = QStringLiteral("{GPS}");

// In the TIFF, Exif, IPTC and GPS groups: the original's tags of that group that
// no key names (maker notes among them), carried unchanged to exported files.
// A QVariantList of QVariantMap {"key": exiv2 key, "type": type id, "data": bytes}.
inline const QString OtherTags = QStringLiteral("OtherTags");
// At the top level and in the TIFF, Exif, IPTC and GPS groups: the original's XMP
// properties of that group (of no group at the top) that no key names, as an
// XMP packet (QByteArray).
inline const QString OtherXmp = QStringLiteral("OtherXMP");

namespace Tiff {
inline const QString Software = QStringLiteral("Software");
inline const QString Copyright = QStringLiteral("Copyright");
inline const QString Artist = QStringLiteral("Artist");
inline const QString ImageDescription = QStringLiteral("ImageDescription");
inline const QString Compression = QStringLiteral("Compression"); // as read; never written back
inline const QString Orientation = QStringLiteral("Orientation");
inline const QString Make = QStringLiteral("Make");
inline const QString Model = QStringLiteral("Model");
inline const QString XResolution = QStringLiteral("XResolution");
inline const QString YResolution = QStringLiteral("YResolution");
inline const QString ResolutionUnit = QStringLiteral("ResolutionUnit"); // 2 inch, 3 cm
inline const QString DateTime = QStringLiteral("DateTime");
} // namespace Tiff

namespace Exif {
inline const QString DateTimeOriginal = QStringLiteral("DateTimeOriginal");
inline const QString DateTimeDigitized = QStringLiteral("DateTimeDigitized");
inline const QString SubsecTimeOriginal = QStringLiteral("SubsecTimeOriginal");
inline const QString SubsecTimeDigitized = QStringLiteral("SubsecTimeDigitized");
inline const QString ExposureTime = QStringLiteral("ExposureTime");
inline const QString FNumber = QStringLiteral("FNumber");
inline const QString IsoSpeedRatings = QStringLiteral("ISOSpeedRatings"); // list
inline const QString FocalLength = QStringLiteral("FocalLength");
inline const QString FocalLengthIn35mmFilm = QStringLiteral("FocalLenIn35mmFilm");
inline const QString Flash = QStringLiteral("Flash");
inline const QString ExposureProgram = QStringLiteral("ExposureProgram");
inline const QString ExposureBiasValue = QStringLiteral("ExposureBiasValue");
inline const QString MeteringMode = QStringLiteral("MeteringMode");
inline const QString UserComment = QStringLiteral("UserComment");
} // namespace Exif

namespace ExifAux {
inline const QString LensModel = QStringLiteral("LensModel");
inline const QString LensId = QStringLiteral("LensID");
inline const QString SerialNumber = QStringLiteral("SerialNumber");
inline const QString ImageNumber = QStringLiteral("ImageNumber");
} // namespace ExifAux

namespace Iptc {
inline const QString Headline = QStringLiteral("Headline");
inline const QString ObjectName = QStringLiteral("ObjectName");
inline const QString CaptionAbstract = QStringLiteral("Caption/Abstract");
inline const QString CopyrightNotice = QStringLiteral("CopyrightNotice");
inline const QString WriterEditor = QStringLiteral("Writer/Editor"); // list
inline const QString SubLocation = QStringLiteral("SubLocation");
inline const QString CountryName = QStringLiteral("Country/PrimaryLocationName");
inline const QString ProvinceState = QStringLiteral("Province/State");
inline const QString City = QStringLiteral("City");
inline const QString Byline = QStringLiteral("Byline"); // list
inline const QString BylineTitle = QStringLiteral("BylineTitle"); // list
// The creator's contact sub-dictionary inside the IPTC group.
inline const QString CreatorContactInfo = QStringLiteral("CreatorContactInfo");
} // namespace Iptc

namespace Contact {
inline const QString Emails = QStringLiteral("CiEmailWork");
inline const QString WebUrls = QStringLiteral("CiUrlWork");
inline const QString Phones = QStringLiteral("CiTelWork");
inline const QString Country = QStringLiteral("CiAdrCtry");
inline const QString StateProvince = QStringLiteral("CiAdrRegion");
inline const QString City = QStringLiteral("CiAdrCity");
inline const QString PostalCode = QStringLiteral("CiAdrPcode");
inline const QString Address = QStringLiteral("CiAdrExtadr");
} // namespace Contact

namespace Gps {
inline const QString LatitudeRef = QStringLiteral("LatitudeRef");
inline const QString Latitude = QStringLiteral("Latitude");
inline const QString LongitudeRef = QStringLiteral("LongitudeRef");
inline const QString Longitude = QStringLiteral("Longitude");
inline const QString AltitudeRef = QStringLiteral("AltitudeRef"); // 1: below sea level
inline const QString Altitude = QStringLiteral("Altitude");
inline const QString TimeStamp = QStringLiteral("TimeStamp");
inline const QString DateStamp = QStringLiteral("DateStamp");
inline const QString ImgDirection = QStringLiteral("ImgDirection");
inline const QString ImgDirectionRef = QStringLiteral("ImgDirectionRef");
} // namespace Gps

} // namespace ImageProperty
