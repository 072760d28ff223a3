#include "platform/imageio/ImagePropertyIO.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/ImageFormatProbe.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QStringDecoder>
#include <lcms2.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <climits>
#include <cmath>
#include <mutex>
#include <numeric>
#include <set>
#include <vector>

namespace IP = ImageProperty;

namespace {

// ---------------------------------------------------------------------------
// The exiv2 library: XMP must be initialised once, with a lock that serialises
// every use of the XMP toolkit from any thread. Its own warnings are muted; this
// layer reports failures itself.

void xmpLockUnlock(void* data, bool lock)
{
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock) {
        mutex->lock();
    } else {
        mutex->unlock();
    }
}

void ensureExiv2()
{
    static const bool initialised = [] {
        static std::recursive_mutex xmpMutex;
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(xmpLockUnlock, &xmpMutex);
        return true;
    }();
    (void)initialised;
}

// ---------------------------------------------------------------------------
// The mapping between our keys and exiv2's.

enum class Group { Top, Tiff, Exif, ExifAux, Iptc, Contact, Gps, Count };
enum class Kind { Text, Integer, Real, IntegerList, Coordinate, Time, Comment };

struct ExifField {
    Group group;
    const QString* key;
    const char* exifKey;
    Kind kind;
    bool written; // false: describes the file's own encoding and is never written back
};

const std::vector<ExifField>& exifFields()
{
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

enum class XmpKind { Text, LangAlt, Seq, Integer };

// An IPTC field: its IIM dataset and the XMP property that says the same.
struct IptcField {
    const QString* key;
    const char* iimKey;
    const char* xmpKey;
    XmpKind xmpKind;
    bool list; // a list of texts (repeatable dataset)
};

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

const char* const kContactStruct = "Xmp.iptc.CreatorContactInfo";

// The creator contact lives in XMP only: fields of the IPTC Core contact structure.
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

// Lens and body read from XMP when the Exif 2.3 tags are missing; the lens ID
// has no Exif tag and is XMP only.
struct AuxField {
    const QString* key;
    const char* xmpKey;
    XmpKind kind;
};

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

// XMP properties that describe the original's pixels; an exported file has others.
bool isStaleXmp(const std::string& key)
{
    return key == "Xmp.tiff.Orientation" || key == "Xmp.tiff.ImageWidth" || key == "Xmp.tiff.ImageLength"
        || key == "Xmp.exif.PixelXDimension" || key == "Xmp.exif.PixelYDimension";
}

// Tags of the first image directory that describe the encoding of the file's
// picture (or point at other blocks): they belong to the file, not to the photo.
bool isStructuralImageTag(uint16_t tag)
{
    static const std::set<uint16_t> tags = { 0x00fe, 0x00ff, 0x0100, 0x0101, 0x0102, 0x0103, 0x0106, 0x0107,
        0x0108, 0x0109, 0x010a, 0x0111, 0x0115, 0x0116, 0x0117, 0x0118, 0x0119, 0x011c, 0x0122, 0x0123,
        0x0124, 0x0125, 0x013d, 0x0140, 0x0142, 0x0143, 0x0144, 0x0145, 0x014a, 0x0152, 0x0153, 0x0154,
        0x0155, 0x0200, 0x0201, 0x0202, 0x0203, 0x0205, 0x0206, 0x0207, 0x0208, 0x0209, 0x0211, 0x0212,
        0x0213, 0x0214, 0x02bc, 0x83bb, 0x8649, 0x8769, 0x8773, 0x8825 };
    return tags.count(tag) > 0 || (tag >= 0xc612 && tag <= 0xcfff); // and the raw-format tags
}

bool isDroppedExifGroup(const std::string& group)
{
    // Thumbnails and further images of the original do not show the exported picture.
    if (group == "Thumbnail" || group.rfind("SubImage", 0) == 0 || group.rfind("SubThumb", 0) == 0) {
        return true;
    }
    return group.size() > 5 && group.rfind("Image", 0) == 0
        && std::isdigit(static_cast<unsigned char>(group[5]));
}

// ---------------------------------------------------------------------------
// Value conversions.

QString textFromBytes(std::string bytes)
{
    while (!bytes.empty() && bytes.back() == '\0') {
        bytes.pop_back();
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(QByteArray::fromStdString(bytes));
    if (decoder.hasError()) {
        return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    return text;
}

// Whether v converts to int: a file may hold any number where a small one is expected.
bool fitsInt(double v)
{
    return v >= double(INT_MIN) && v <= double(INT_MAX);
}

// "a/b" or "a" in the C locale; false for a zero denominator or other text.
bool parseRational(const std::string& text, double& out)
{
    const QString s = QString::fromStdString(text).trimmed();
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    bool ok = false;
    if (slash < 0) {
        out = s.toDouble(&ok);
        return ok;
    }
    bool okDen = false;
    const double num = s.left(slash).toDouble(&ok);
    const double den = s.mid(slash + 1).toDouble(&okDen);
    if (!ok || !okDen || den == 0) {
        return false;
    }
    out = num / den;
    return true;
}

// A rational close to v: exact for integers and unit fractions (1/250 s).
std::string rationalText(double v)
{
    if (!std::isfinite(v)) {
        return "0/1";
    }
    if (v == std::floor(v) && std::fabs(v) < 2.0e9) {
        return std::to_string(static_cast<long long>(v)) + "/1";
    }
    const double a = std::fabs(v);
    if (a < 1.0) {
        const double inv = 1.0 / a;
        if (inv < 2.0e9 && std::fabs(inv - std::round(inv)) < 1e-6 * inv) {
            return std::string(v < 0 ? "-1/" : "1/")
                + std::to_string(static_cast<long long>(std::round(inv)));
        }
    }
    long long den = 1000000;
    while (den > 1 && a * static_cast<double>(den) > 2.0e9) {
        den /= 10;
    }
    long long num = std::llround(v * static_cast<double>(den));
    const long long g = std::gcd(num < 0 ? -num : num, den);
    if (g > 1) {
        num /= g;
        den /= g;
    }
    return std::to_string(num) + "/" + std::to_string(den);
}

std::optional<QString> variantText(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        const QVariantList list = v.toList();
        if (list.isEmpty()) {
            return std::nullopt;
        }
        return variantText(list.first());
    }
    if (v.canConvert<QString>()) {
        return v.toString();
    }
    return std::nullopt;
}

std::optional<double> variantNumber(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) {
        return std::nullopt;
    }
    if (v.typeId() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        return list.isEmpty() ? std::nullopt : variantNumber(list.first());
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) {
        return std::nullopt;
    }
    return d;
}

QStringList variantTextList(const QVariant& v)
{
    QStringList out;
    if (v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList) {
        for (const QVariant& item : v.toList()) {
            if (auto t = variantText(item); t && !t->isEmpty()) {
                out << *t;
            }
        }
    } else if (auto t = variantText(v); t && !t->isEmpty()) {
        out << *t;
    }
    return out;
}

QString gpsTimeText(double h, double m, double s)
{
    const int hi = static_cast<int>(h), mi = static_cast<int>(m);
    if (s == std::floor(s)) {
        return QString::asprintf("%02d:%02d:%02d", hi, mi, static_cast<int>(s));
    }
    return QString::asprintf("%02d:%02d:%05.2f", hi, mi, s);
}

QVariant exifValue(const Exiv2::Exifdatum& d, Kind kind)
{
    const long count = d.count();
    if (count <= 0) {
        return {};
    }
    double parts[3] = { 0, 0, 0 };
    switch (kind) {
    case Kind::Text:
        return textFromBytes(d.toString());
    case Kind::Integer:
        return static_cast<qint64>(d.toLong(0));
    case Kind::Real: {
        double v = 0;
        return parseRational(d.toString(0), v) ? QVariant(v) : QVariant();
    }
    case Kind::IntegerList: {
        QVariantList list;
        for (long i = 0; i < count; ++i) {
            list << static_cast<qint64>(d.toLong(i));
        }
        return list;
    }
    case Kind::Coordinate:
    case Kind::Time:
        if (count < 3) {
            return {};
        }
        for (int i = 0; i < 3; ++i) {
            if (!parseRational(d.toString(i), parts[i])) {
                return {};
            }
        }
        if (kind == Kind::Coordinate) {
            return parts[0] + parts[1] / 60.0 + parts[2] / 3600.0;
        }
        if (!fitsInt(parts[0]) || !fitsInt(parts[1]) || !fitsInt(parts[2])) {
            return {};
        }
        return gpsTimeText(parts[0], parts[1], parts[2]);
    case Kind::Comment: {
        const auto* comment = dynamic_cast<const Exiv2::CommentValue*>(&d.value());
        const QString text = textFromBytes(comment ? comment->comment() : d.toString()).trimmed();
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    }
    return {};
}

// The text that exiv2 reads into a value of the tag's own type.
std::optional<std::string> exifValueText(const QVariant& v, Kind kind)
{
    switch (kind) {
    case Kind::Text: {
        auto t = variantText(v);
        if (!t || t->isEmpty()) {
            return std::nullopt;
        }
        return t->toStdString();
    }
    case Kind::Integer: {
        auto n = variantNumber(v);
        return n ? std::optional(std::to_string(static_cast<long long>(*n))) : std::nullopt;
    }
    case Kind::Real: {
        // A value beyond every integer has no rational form: the tag is left out.
        auto n = variantNumber(v);
        return n && std::fabs(*n) < 9.2e18 ? std::optional(rationalText(*n)) : std::nullopt;
    }
    case Kind::IntegerList: {
        const QVariantList list = v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList { v };
        std::string out;
        for (const QVariant& item : list) {
            if (auto n = variantNumber(item)) {
                out += (out.empty() ? "" : " ") + std::to_string(static_cast<long long>(*n));
            }
        }
        return out.empty() ? std::nullopt : std::optional(out);
    }
    case Kind::Coordinate: {
        auto n = variantNumber(v);
        if (!n) {
            return std::nullopt;
        }
        const double a = std::fabs(*n);
        const long long deg = static_cast<long long>(a);
        const double minutes = (a - static_cast<double>(deg)) * 60.0;
        const long long min = static_cast<long long>(minutes);
        const long long milliSeconds = std::llround((minutes - static_cast<double>(min)) * 60.0 * 1000.0);
        return std::to_string(deg) + "/1 " + std::to_string(min) + "/1 " + std::to_string(milliSeconds)
            + "/1000";
    }
    case Kind::Time: {
        auto t = variantText(v);
        if (!t) {
            return std::nullopt;
        }
        const QStringList parts = t->trimmed().split(QLatin1Char(':'));
        if (parts.size() != 3) {
            return std::nullopt;
        }
        bool okH = false, okM = false, okS = false;
        const int h = parts[0].toInt(&okH);
        const int m = parts[1].toInt(&okM);
        const double s = parts[2].toDouble(&okS);
        if (!okH || !okM || !okS || h < 0 || m < 0 || s < 0) {
            return std::nullopt;
        }
        return std::to_string(h) + "/1 " + std::to_string(m) + "/1 " + std::to_string(std::llround(s * 100))
            + "/100";
    }
    case Kind::Comment: {
        auto t = variantText(v);
        if (!t || t->isEmpty()) {
            return std::nullopt;
        }
        bool ascii = true;
        for (QChar c : *t) {
            ascii = ascii && c.unicode() < 128;
        }
        return std::string(ascii ? "charset=Ascii " : "charset=Unicode ") + t->toStdString();
    }
    }
    return std::nullopt;
}

// An exiv2 value kept as its key, type and bytes, to be rebuilt unchanged.
template <typename Datum> QVariantMap otherTag(const Datum& d)
{
    QByteArray bytes(static_cast<qsizetype>(d.size()), '\0');
    if (!bytes.isEmpty()) {
        d.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::littleEndian);
    }
    return { { QStringLiteral("key"), QString::fromStdString(d.key()) },
        { QStringLiteral("type"), static_cast<int>(d.typeId()) }, { QStringLiteral("data"), bytes } };
}

std::unique_ptr<Exiv2::Value> rebuiltValue(const QVariantMap& tag, Exiv2::ByteOrder order)
{
    const QByteArray bytes = tag.value(QStringLiteral("data")).toByteArray();
    std::unique_ptr<Exiv2::Value> value(
        Exiv2::Value::create(static_cast<Exiv2::TypeId>(tag.value(QStringLiteral("type")).toInt()))
            .release());
    value->read(
        reinterpret_cast<const Exiv2::byte*>(bytes.constData()), static_cast<long>(bytes.size()), order);
    return value;
}

QString xmpText(const Exiv2::Xmpdatum& d, XmpKind kind)
{
    if (kind == XmpKind::LangAlt) {
        if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&d.value())) {
            auto it = alt->value_.find("x-default");
            if (it == alt->value_.end()) {
                it = alt->value_.begin();
            }
            return it == alt->value_.end() ? QString() : QString::fromStdString(it->second);
        }
    }
    if (d.count() > 1) {
        return QString::fromStdString(d.toString(0));
    }
    return QString::fromStdString(d.toString());
}

QByteArray xmpPacket(const Exiv2::XmpData& data)
{
    if (data.empty()) {
        return {};
    }
    std::string packet;
    if (Exiv2::XmpParser::encode(
            packet, data, Exiv2::XmpParser::omitPacketWrapper | Exiv2::XmpParser::useCompactFormat)
        != 0) {
        return {};
    }
    return QByteArray::fromStdString(packet);
}

QString iccProfileName(const Exiv2::DataBuf& profile)
{
    if (profile.pData_ == nullptr || profile.size_ <= 0) {
        return {};
    }
    cmsHPROFILE handle = cmsOpenProfileFromMem(profile.pData_, static_cast<cmsUInt32Number>(profile.size_));
    if (handle == nullptr) {
        return {};
    }
    char name[512] = { 0 };
    const cmsUInt32Number length
        = cmsGetProfileInfoASCII(handle, cmsInfoDescription, "en", "US", name, sizeof(name));
    cmsCloseProfile(handle);
    return length > 0 ? QString::fromLatin1(name).trimmed() : QString();
}

using Groups = std::array<QVariantMap, static_cast<size_t>(Group::Count)>;

QVariantMap& groupOf(Groups& groups, Group g)
{
    return groups[static_cast<size_t>(g)];
}

QVariantMap assemble(Groups& groups)
{
    QVariantMap top = groupOf(groups, Group::Top);
    QVariantMap iptc = groupOf(groups, Group::Iptc);
    iptc.insert(IP::Iptc::CreatorContactInfo, groupOf(groups, Group::Contact));
    top.insert(IP::TiffDictionary, groupOf(groups, Group::Tiff));
    top.insert(IP::ExifDictionary, groupOf(groups, Group::Exif));
    top.insert(IP::ExifAuxDictionary, groupOf(groups, Group::ExifAux));
    top.insert(IP::IptcDictionary, iptc);
    top.insert(IP::GpsDictionary, groupOf(groups, Group::Gps));
    return top;
}

void appendOther(QVariantMap& group, const QVariantMap& tag)
{
    QVariantList list = group.value(IP::OtherTags).toList();
    list << tag;
    group.insert(IP::OtherTags, list);
}

void readExif(const Exiv2::ExifData& exif, Groups& groups)
{
    std::set<std::string> mapped;
    for (const ExifField& field : exifFields()) {
        mapped.insert(field.exifKey);
        auto it = exif.findKey(Exiv2::ExifKey(field.exifKey));
        if (it == exif.end()) {
            continue;
        }
        const QVariant value = exifValue(*it, field.kind);
        if (value.isValid()) {
            groupOf(groups, field.group).insert(*field.key, value);
        }
    }
    static const std::set<std::string> derived
        = { "Exif.Photo.PixelXDimension", "Exif.Photo.PixelYDimension", "Exif.Photo.InteroperabilityTag" };
    QVariantList tiffOthers, exifOthers, gpsOthers;
    for (const Exiv2::Exifdatum& d : exif) {
        const std::string key = d.key();
        const std::string group = d.groupName();
        if (mapped.count(key) || derived.count(key) || isDroppedExifGroup(group)) {
            continue;
        }
        if (group == "Image") {
            if (!isStructuralImageTag(d.tag())) {
                tiffOthers << otherTag(d);
            }
        } else if (group == "GPSInfo") {
            gpsOthers << otherTag(d);
        } else {
            exifOthers << otherTag(d); // the photo directory, interoperability and maker notes
        }
    }
    if (!tiffOthers.isEmpty()) {
        groupOf(groups, Group::Tiff).insert(IP::OtherTags, tiffOthers);
    }
    if (!exifOthers.isEmpty()) {
        groupOf(groups, Group::Exif).insert(IP::OtherTags, exifOthers);
    }
    if (!gpsOthers.isEmpty()) {
        groupOf(groups, Group::Gps).insert(IP::OtherTags, gpsOthers);
    }
}

void readIptc(const Exiv2::IptcData& iptc, Groups& groups)
{
    QVariantMap& group = groupOf(groups, Group::Iptc);
    std::set<std::string> mapped = { "Iptc.Envelope.CharacterSet" };
    for (const IptcField& field : iptcFields()) {
        mapped.insert(field.iimKey);
    }
    for (const Exiv2::Iptcdatum& d : iptc) {
        const std::string key = d.key();
        if (!mapped.count(key)) {
            QVariantMap tag = otherTag(d);
            if (d.typeId() == Exiv2::string) {
                // Written back under a UTF-8 character set: texts in another encoding are converted.
                tag.insert(QStringLiteral("data"), textFromBytes(d.toString()).toUtf8());
            }
            appendOther(group, tag);
            continue;
        }
        for (const IptcField& field : iptcFields()) {
            if (key != field.iimKey) {
                continue;
            }
            const QString text = textFromBytes(d.toString());
            if (field.list) {
                QVariantList list = group.value(*field.key).toList();
                list << text;
                group.insert(*field.key, list);
            } else if (!group.contains(*field.key)) {
                group.insert(*field.key, text);
            }
        }
    }
}

void readXmp(const Exiv2::XmpData& xmp, Groups& groups)
{
    QVariantMap& iptc = groupOf(groups, Group::Iptc);
    QVariantMap& aux = groupOf(groups, Group::ExifAux);
    std::set<std::string> mapped;
    for (const IptcField& field : iptcFields()) {
        mapped.insert(field.xmpKey);
        auto it = xmp.findKey(Exiv2::XmpKey(field.xmpKey));
        if (it == xmp.end() || iptc.contains(*field.key)) {
            continue; // the IIM dataset, when present, wins
        }
        if (field.list) {
            QVariantList list;
            for (long i = 0; i < it->count(); ++i) {
                list << QString::fromStdString(it->toString(i));
            }
            if (!list.isEmpty()) {
                iptc.insert(*field.key, list);
            }
        } else {
            iptc.insert(*field.key, xmpText(*it, field.xmpKind));
        }
    }
    QVariantMap& contact = groupOf(groups, Group::Contact);
    for (const auto& [key, name] : contactFields()) {
        auto it = xmp.findKey(Exiv2::XmpKey(std::string(kContactStruct) + "/" + name));
        if (it != xmp.end()) {
            contact.insert(*key, QString::fromStdString(it->toString()));
        }
    }
    for (const AuxField& field : auxFields()) {
        mapped.insert(field.xmpKey);
        auto it = xmp.findKey(Exiv2::XmpKey(field.xmpKey));
        if (it == xmp.end() || aux.contains(*field.key)) {
            continue; // the Exif tag, when present, wins
        }
        if (field.kind == XmpKind::Integer) {
            bool ok = false;
            const qint64 n = QString::fromStdString(it->toString()).trimmed().toLongLong(&ok);
            if (ok) {
                aux.insert(*field.key, n);
            }
        } else {
            aux.insert(*field.key, QString::fromStdString(it->toString()));
        }
    }

    Exiv2::XmpData top, tiff, exif, iptcOthers, gps;
    for (const Exiv2::Xmpdatum& d : xmp) {
        const std::string key = d.key();
        if (mapped.count(key) || key.rfind(kContactStruct, 0) == 0 || isStaleXmp(key)) {
            continue;
        }
        const std::string prefix = d.groupName();
        if (prefix == "exif" && d.tagName().rfind("GPS", 0) == 0) {
            gps.add(d);
        } else if (prefix == "exif" || prefix == "exifEX" || prefix == "aux") {
            exif.add(d);
        } else if (prefix == "tiff") {
            tiff.add(d);
        } else if (prefix == "dc" || prefix == "photoshop" || prefix == "iptc" || prefix == "iptcExt") {
            iptcOthers.add(d);
        } else {
            top.add(d);
        }
    }
    const std::pair<Group, const Exiv2::XmpData*> packets[] = { { Group::Top, &top }, { Group::Tiff, &tiff },
        { Group::Exif, &exif }, { Group::Iptc, &iptcOthers }, { Group::Gps, &gps } };
    for (const auto& [group, data] : packets) {
        const QByteArray packet = xmpPacket(*data);
        if (!packet.isEmpty()) {
            groupOf(groups, group).insert(IP::OtherXmp, packet);
        }
    }
}

// The picture's own properties: size, depth, colour model, resolution, profile.
void readPictureProperties(const unsigned char* data, size_t size, Exiv2::Image& image, Groups& groups)
{
    QVariantMap& top = groupOf(groups, Group::Top);
    const ImageFormatProbe probe = ImageFormatProbe::fromBytes(data, size);
    const Exiv2::ExifData& exif = image.exifData();
    auto exifNumber = [&](const char* key) -> std::optional<double> {
        auto it = exif.findKey(Exiv2::ExifKey(key));
        double v = 0;
        if (it == exif.end() || it->count() == 0 || !parseRational(it->toString(0), v)) {
            return std::nullopt;
        }
        return v;
    };
    auto exifInteger = [&](const char* key) -> std::optional<int> {
        const std::optional<double> v = exifNumber(key);
        if (!v || !fitsInt(*v)) {
            return std::nullopt;
        }
        return static_cast<int>(*v);
    };
    const bool isTiff = image.mimeType() == "image/tiff";

    const int width = probe.width.value_or(image.pixelWidth());
    const int height = probe.height.value_or(image.pixelHeight());
    if (width > 0 && height > 0) {
        top.insert(IP::PixelWidth, width);
        top.insert(IP::PixelHeight, height);
    }
    std::optional<int> depth = probe.depth;
    QString model = probe.colorModel;
    if (isTiff) {
        if (auto bits = exifInteger("Exif.Image.BitsPerSample")) {
            depth = *bits;
        }
        if (auto photometric = exifInteger("Exif.Image.PhotometricInterpretation")) {
            switch (*photometric) {
            case 0:
            case 1:
                model = QStringLiteral("Gray");
                break;
            case 2:
            case 3:
            case 6:
                model = QStringLiteral("RGB");
                break;
            case 5:
                model = QStringLiteral("CMYK");
                break;
            case 8:
            case 9:
            case 10:
                model = QStringLiteral("Lab");
                break;
            default:
                break;
            }
        }
    }
    if (depth) {
        top.insert(IP::Depth, *depth);
    }
    if (!model.isEmpty()) {
        top.insert(IP::ColorModel, model);
    }

    std::optional<double> dpiX = probe.dpiWidth, dpiY = probe.dpiHeight;
    if (!dpiX || !dpiY) {
        auto x = exifNumber("Exif.Image.XResolution");
        auto y = exifNumber("Exif.Image.YResolution");
        const double unit = exifNumber("Exif.Image.ResolutionUnit").value_or(2);
        if (x && y && *x > 0 && *y > 0 && unit != 1) {
            const double factor = unit == 3 ? 2.54 : 1.0;
            dpiX = *x * factor;
            dpiY = *y * factor;
        }
    }
    if (dpiX && dpiY) {
        top.insert(IP::DpiWidth, *dpiX);
        top.insert(IP::DpiHeight, *dpiY);
    }

    QString profile;
    if (image.iccProfileDefined()) {
        profile = iccProfileName(*image.iccProfile());
    } else if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile")); it != exif.end()) {
        Exiv2::DataBuf buf(it->size());
        it->copy(buf.pData_, Exiv2::littleEndian);
        profile = iccProfileName(buf);
    }
    if (!profile.isEmpty()) {
        top.insert(IP::ProfileName, profile);
    }
    if (auto orientation = exifInteger("Exif.Image.Orientation")) {
        top.insert(IP::Orientation, static_cast<qint64>(*orientation));
    }
}

void logError(const QString& message)
{
    Log::line(QStringLiteral("ERROR: ") + message);
}

bool readBytes(const unsigned char* data, size_t size, const QString& what, QVariantMap& properties)
{
    ensureExiv2();
    Groups groups;
    try {
        if (Exiv2::ImageFactory::getType(data, static_cast<long>(size)) == Exiv2::ImageType::none) {
            // A picture that only the decoder knows: its size is all we learn.
            QByteArray bytes
                = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            const QSize pixelSize = reader.size();
            if (!reader.canRead() || !pixelSize.isValid()) {
                logError(QStringLiteral("could not read the image properties of %1: not an image").arg(what));
                return false;
            }
            groupOf(groups, Group::Top).insert(IP::PixelWidth, pixelSize.width());
            groupOf(groups, Group::Top).insert(IP::PixelHeight, pixelSize.height());
            properties = assemble(groups);
            return true;
        }
        auto image = Exiv2::ImageFactory::open(data, static_cast<long>(size));
        if (image.get() == nullptr) {
            logError(QStringLiteral("could not read the image properties of %1").arg(what));
            return false;
        }
        image->readMetadata();
        readPictureProperties(data, size, *image, groups);
        readExif(image->exifData(), groups);
        readIptc(image->iptcData(), groups);
        readXmp(image->xmpData(), groups);
    } catch (const std::exception& e) {
        logError(QStringLiteral("could not read the image properties of %1: %2")
                     .arg(what, QString::fromLocal8Bit(e.what())));
        return false;
    }
    properties = assemble(groups);
    return true;
}

// ---------------------------------------------------------------------------
// Writing.

struct SourceGroups {
    QVariantMap top, tiff, exif, exifAux, iptc, contact, gps;

    explicit SourceGroups(const QVariantMap& p)
        : top(p)
        , tiff(p.value(IP::TiffDictionary).toMap())
        , exif(p.value(IP::ExifDictionary).toMap())
        , exifAux(p.value(IP::ExifAuxDictionary).toMap())
        , iptc(p.value(IP::IptcDictionary).toMap())
        , contact(iptc.value(IP::Iptc::CreatorContactInfo).toMap())
        , gps(p.value(IP::GpsDictionary).toMap())
    {
    }

    const QVariantMap& of(Group g) const
    {
        switch (g) {
        case Group::Top:
            return top;
        case Group::Tiff:
            return tiff;
        case Group::Exif:
            return exif;
        case Group::ExifAux:
            return exifAux;
        case Group::Iptc:
            return iptc;
        case Group::Contact:
            return contact;
        case Group::Gps:
        case Group::Count:
            break;
        }
        return gps;
    }
};

void eraseExif(Exiv2::ExifData& exif, const char* key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) {
        exif.erase(it);
    }
}

void writeExif(Exiv2::Image& image, const SourceGroups& source)
{
    Exiv2::ExifData& exif = image.exifData();
    // Keep only what describes the encoded picture itself (a TIFF's strips and samples).
    for (auto it = exif.begin(); it != exif.end();) {
        if (it->groupName() == "Image" && isStructuralImageTag(it->tag()) && it->tag() != 0x8769
            && it->tag() != 0x8825 && it->tag() != 0x02bc && it->tag() != 0x83bb && it->tag() != 0x8649) {
            ++it;
        } else {
            it = exif.erase(it);
        }
    }
    for (const QVariantMap* group : { &source.tiff, &source.exif, &source.gps }) {
        for (const QVariant& item : group->value(IP::OtherTags).toList()) {
            const QVariantMap tag = item.toMap();
            const Exiv2::ExifKey key(tag.value(QStringLiteral("key")).toString().toStdString());
            if (key.groupName() == "Image" && isStructuralImageTag(key.tag())) {
                continue;
            }
            eraseExif(exif, key.key().c_str());
            exif.add(key, rebuiltValue(tag, Exiv2::littleEndian).get());
        }
    }
    for (const ExifField& field : exifFields()) {
        if (!field.written) {
            continue;
        }
        QVariant value = source.of(field.group).value(*field.key);
        if (field.key == &IP::Tiff::Orientation && source.top.contains(IP::Orientation)) {
            value = source.top.value(IP::Orientation); // the picture's orientation decides
        }
        const auto text = exifValueText(value, field.kind);
        eraseExif(exif, field.exifKey);
        if (text) {
            exif[field.exifKey].setValue(*text);
        }
    }
    bool hasPhoto = false, hasGps = false;
    for (const Exiv2::Exifdatum& d : exif) {
        hasPhoto = hasPhoto || d.groupName() == "Photo";
        hasGps = hasGps || d.groupName() == "GPSInfo";
    }
    if (hasPhoto && image.pixelWidth() > 0 && image.pixelHeight() > 0) {
        exif["Exif.Photo.PixelXDimension"].setValue(std::to_string(image.pixelWidth()));
        exif["Exif.Photo.PixelYDimension"].setValue(std::to_string(image.pixelHeight()));
    }
    if (hasGps && exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID")) == exif.end()) {
        exif["Exif.GPSInfo.GPSVersionID"].setValue("2 2 0 0");
    }
}

void writeIptc(Exiv2::Image& image, const SourceGroups& source)
{
    Exiv2::IptcData iptc;
    for (const QVariant& item : source.iptc.value(IP::OtherTags).toList()) {
        const QVariantMap tag = item.toMap();
        iptc.add(Exiv2::IptcKey(tag.value(QStringLiteral("key")).toString().toStdString()),
            rebuiltValue(tag, Exiv2::bigEndian).get());
    }
    for (const IptcField& field : iptcFields()) {
        QStringList texts = variantTextList(source.iptc.value(*field.key));
        if (!field.list && texts.size() > 1) {
            texts = texts.mid(0, 1);
        }
        for (const QString& text : texts) {
            Exiv2::Iptcdatum datum { Exiv2::IptcKey(field.iimKey) };
            datum.setValue(text.toStdString());
            iptc.add(datum);
        }
    }
    if (!iptc.empty()) {
        iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G"; // UTF-8
    }
    image.setIptcData(iptc);
}

void addXmpPacket(Exiv2::XmpData& xmp, const QVariant& packet)
{
    const QByteArray bytes = packet.toByteArray();
    if (bytes.isEmpty()) {
        return;
    }
    Exiv2::XmpData decoded;
    if (Exiv2::XmpParser::decode(decoded, bytes.toStdString()) != 0) {
        return;
    }
    for (const Exiv2::Xmpdatum& d : decoded) {
        xmp.add(d);
    }
}

void writeXmp(Exiv2::Image& image, const SourceGroups& source)
{
    Exiv2::XmpData xmp;
    for (const QVariantMap* group : { &source.top, &source.tiff, &source.exif, &source.iptc, &source.gps }) {
        addXmpPacket(xmp, group->value(IP::OtherXmp));
    }
    for (const IptcField& field : iptcFields()) {
        const QStringList texts = variantTextList(source.iptc.value(*field.key));
        if (texts.isEmpty()) {
            continue;
        }
        switch (field.xmpKind) {
        case XmpKind::LangAlt: {
            std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(Exiv2::langAlt).release());
            value->read("lang=x-default " + texts.first().toStdString());
            xmp.add(Exiv2::XmpKey(field.xmpKey), value.get());
            break;
        }
        case XmpKind::Seq: {
            std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(Exiv2::xmpSeq).release());
            for (const QString& text : texts) {
                value->read(text.toStdString());
            }
            xmp.add(Exiv2::XmpKey(field.xmpKey), value.get());
            break;
        }
        case XmpKind::Text:
        case XmpKind::Integer:
            xmp[field.xmpKey] = texts.join(QStringLiteral(", ")).toStdString();
            break;
        }
    }
    bool contactStarted = false;
    for (const auto& [key, name] : contactFields()) {
        const auto text = variantText(source.contact.value(*key));
        if (!text || text->isEmpty()) {
            continue;
        }
        if (!contactStarted) {
            Exiv2::XmpTextValue structValue;
            structValue.setXmpStruct();
            xmp.add(Exiv2::XmpKey(kContactStruct), &structValue);
            contactStarted = true;
        }
        xmp[std::string(kContactStruct) + "/" + name] = text->toStdString();
    }
    if (auto lensId = variantNumber(source.exifAux.value(IP::ExifAux::LensId))) {
        xmp["Xmp.aux.LensID"] = std::to_string(static_cast<long long>(*lensId));
    }
    image.setXmpData(xmp);
}

} // namespace

bool ImagePropertyIO::readFile(const QString& path, QVariantMap& properties)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logError(QStringLiteral("could not open %1: %2").arg(path, file.errorString()));
        return false;
    }
    const qint64 size = file.size();
    if (size <= 0) {
        logError(QStringLiteral("could not read the image properties of %1: the file is empty").arg(path));
        return false;
    }
    // Mapped, not read: only the headers and metadata blocks are touched.
    const uchar* mapped = file.map(0, size);
    if (mapped != nullptr) {
        const bool ok = readBytes(mapped, static_cast<size_t>(size), path, properties);
        file.unmap(const_cast<uchar*>(mapped));
        return ok;
    }
    const QByteArray bytes = file.readAll();
    return readBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<size_t>(bytes.size()), path, properties);
}

bool ImagePropertyIO::readData(const QByteArray& data, QVariantMap& properties)
{
    if (data.isEmpty()) {
        logError(QStringLiteral("could not read the image properties: no data"));
        return false;
    }
    return readBytes(reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<size_t>(data.size()), QStringLiteral("the image data"), properties);
}

bool ImagePropertyIO::writeIntoEncoded(QByteArray& encoded, const QVariantMap& properties)
{
    ensureExiv2();
    try {
        auto image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(encoded.constData()), static_cast<long>(encoded.size()));
        if (image.get() == nullptr) {
            logError(QStringLiteral("could not write the image's metadata: unknown image format"));
            return false;
        }
        image->readMetadata();
        const SourceGroups source(properties);
        writeExif(*image, source);
        writeIptc(*image, source);
        writeXmp(*image, source);
        image->writeMetadata();

        Exiv2::BasicIo& io = image->io();
        if (io.open() != 0) {
            logError(QStringLiteral("could not write the image's metadata: the result cannot be read"));
            return false;
        }
        const long size = io.size();
        Exiv2::DataBuf buffer = io.read(size);
        io.close();
        if (buffer.size_ != size || size <= 0) {
            logError(QStringLiteral("could not write the image's metadata: the result is incomplete"));
            return false;
        }
        encoded = QByteArray(reinterpret_cast<const char*>(buffer.pData_), size);
        return true;
    } catch (const std::exception& e) {
        logError(
            QStringLiteral("could not write the image's metadata: %1").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}
