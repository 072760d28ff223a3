/*
 * Turns the metadata of an encoded image into a nested property dictionary and writes such a
 * dictionary back into encoded bytes. On reading, one map per group is filled from the picture
 * itself, then Exif, IPTC and XMP, and assemble nests the maps; XMP comes last because it only
 * fills what the others left open. On writing, the dictionary replaces the metadata already in the
 * bytes, except the tags that describe how the picture is stored. Tags without a key of their own
 * travel as raw entries or XMP packets, so they survive a read followed by a write. Exceptions
 * from Exiv2 end here as a logged error and false.
 */
#include "platform/imageio/ImagePropertyIO.h"

#include "platform/foundation/Log.h"
#include "platform/imageio/ImageFormatProbe.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "platform/imageio/ImagePropertyTables.h"
#include "platform/imageio/ImagePropertyValues.h"
#include "platform/imageio/JpegSegments.h"
#include "platform/imageio/XmpPacketRepair.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cmath>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace IP = ImageProperty;
using namespace ImagePropertyTables;
using namespace ImagePropertyValues;

namespace {

using Groups = std::array<QVariantMap, static_cast<size_t>(Group::Count)>;

QVariantMap& groupOf(Groups& groups, Group g)
{
    return groups[static_cast<size_t>(g)];
}

// Nests the flat groups into the dictionary callers see. The contact map goes into the IPTC map
// before that one is inserted, because insert stores a copy and later changes to iptc would be
// lost. Groups without entries are inserted as empty maps.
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

// The list is taken out, extended and put back, since value() returns a copy; a group without the
// key starts from an empty list.
void appendOther(QVariantMap& group, const QVariantMap& tag)
{
    QVariantList list = group.value(IP::OtherTags).toList();
    list << tag;
    group.insert(IP::OtherTags, list);
}

// Runs in two passes: the table's fields first, each under its own key, then every remaining tag
// as a raw entry in the list of its group. writeExif reads both forms back.
void readExif(const Exiv2::ExifData& exif, Groups& groups)
{
    std::set<std::string> mapped;
    for (const ExifField& field : exifFields()) {
        // Noted even when the file lacks the tag, so the second pass can tell named keys from
        // others by this set alone.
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
    // These belong to one particular file: writeExif sets the two dimensions from the encoded
    // picture, so the old ones are not carried along.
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
            // Tags on the storage of the picture, such as strips and samples, would be wrong for a
            // picture encoded anew, so they are left out here and refused again in writeExif.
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

// Walks the datasets in file order, because a repeatable field is spread over several datasets
// with the same key. Must run before readXmp, which skips the fields found here.
void readIptc(const Exiv2::IptcData& iptc, Groups& groups)
{
    QVariantMap& group = groupOf(groups, Group::Iptc);
    // The character set counts as mapped but is stored nowhere: writeIptc declares its own when it
    // writes.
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
            // Two datasets "sea" and "sun" of a list field give the list "sea", "sun"; for a
            // single-valued field the first one stays and later ones are ignored.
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

// Fills the gaps that Exif and IPTC left, then sorts the remaining properties by namespace into
// one packet per group. Needs readExif and readIptc to have run, as the contains tests below look
// at their results.
void readXmp(const Exiv2::XmpData& xmp, Groups& groups)
{
    QVariantMap& iptc = groupOf(groups, Group::Iptc);
    QVariantMap& aux = groupOf(groups, Group::ExifAux);
    std::set<std::string> mapped;
    for (const IptcField& field : iptcFields()) {
        // Marked as mapped even if the IPTC value wins, so the losing XMP copy does not come back
        // through a raw packet; writeXmp writes the property from the winning value.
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
        // Members of the contact structure are addressed by path: the structure's key, a slash,
        // then the member's name.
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
            // Text that is not a whole number leaves the field out instead of storing 0.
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
        // rfind with position 0 tests for a prefix, so this drops the contact structure and all
        // its members at once.
        if (mapped.count(key) || key.rfind(kContactStruct, 0) == 0 || isStaleXmp(key)) {
            continue;
        }
        const std::string prefix = d.groupName();
        // GPS properties share the exif namespace, so this test must come before the next one:
        // Xmp.exif.GPSLatitude goes to the GPS group, Xmp.exif.Flash to the Exif group.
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
    // Each group gets its own packet, which addXmpPacket later merges again; a group without
    // leftovers gets no key.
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
    // Gives the first component of a tag as a number, or nothing when the tag is absent, has no
    // components or does not parse.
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
        // The range is checked before the cast, because converting a double outside the range of
        // int is undefined behaviour.
        if (!v || !fitsInt(*v)) {
            return std::nullopt;
        }
        return static_cast<int>(*v);
    };
    const bool isTiff = image.mimeType() == "image/tiff";

    // The header probe comes first and knows only JPEG and PNG; for other formats the size that
    // Exiv2 found is used. Unless both sides are positive, neither is stored.
    const int width = probe.width.value_or(image.pixelWidth());
    const int height = probe.height.value_or(image.pixelHeight());
    if (width > 0 && height > 0) {
        top.insert(IP::PixelWidth, width);
        top.insert(IP::PixelHeight, height);
    }
    std::optional<int> depth = probe.depth;
    QString model = probe.colorModel;
    // A TIFF describes its samples in its own tags. BitsPerSample has one entry per channel, and
    // only the first is taken: 8 8 8 gives a depth of 8.
    if (isTiff) {
        if (auto bits = exifInteger("Exif.Image.BitsPerSample")) {
            depth = *bits;
        }
        if (auto photometric = exifInteger("Exif.Image.PhotometricInterpretation")) {
            // Values of the TIFF standard: 0 and 1 are grey, 2 is RGB, 3 a palette and 6 YCbCr,
            // both shown as RGB, 5 is separated inks, and 8 to 10 are Lab variants. Any other
            // value leaves the model as it was.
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
    // One missing axis is enough to take both from Exif, so the two never come from different
    // sources.
    if (!dpiX || !dpiY) {
        auto x = exifNumber("Exif.Image.XResolution");
        auto y = exifNumber("Exif.Image.YResolution");
        // A missing unit counts as 2, inches, the default of the standard. Unit 3 is centimetres:
        // 118.11 becomes about 300 dpi. Unit 1 means no absolute unit, so no resolution is
        // derived.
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
        // TIFF files can hold the profile as a plain tag, which is looked at when Exiv2 reports no
        // profile of the image.
        profile = iccProfileName(*image.iccProfile());
    } else if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.InterColorProfile")); it != exif.end()) {
        Exiv2::DataBuf buf(it->size());
        it->copy(buf.pData_, Exiv2::littleEndian);
        profile = iccProfileName(buf);
    }
    if (!profile.isEmpty()) {
        top.insert(IP::ProfileName, profile);
    }
    // Kept at the top level as well, where it takes precedence over the TIFF group's value when
    // writing.
    if (auto orientation = exifInteger("Exif.Image.Orientation")) {
        top.insert(IP::Orientation, static_cast<qint64>(*orientation));
    }
}

void logError(const QString& message)
{
    Log::line(QStringLiteral("ERROR: ") + message);
}

void logWarning(const QString& message)
{
    Log::line(QStringLiteral("WARNING: ") + message);
}

// The image's raw XMP packet: its own block, or in TIFF-based files the
// XMLPacket tag.
std::string rawXmpPacket(const Exiv2::Image& image)
{
    // The image's own block wins; the tag is only looked at when that block is empty.
    if (!image.xmpPacket().empty())
        return image.xmpPacket();
    const Exiv2::ExifData& exif = image.exifData();
    auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.XMLPacket"));
    if (it == exif.end() || it->size() <= 0)
        return {};
    Exiv2::DataBuf buf(it->size());
    it->copy(buf.pData_, Exiv2::littleEndian);
    return std::string(reinterpret_cast<const char*>(buf.pData_), static_cast<size_t>(buf.size_));
}

// Whether a warning about a file's metadata is still to be given: a file's
// metadata is read at its load and again at each export, and the user is told once.
bool firstWarningAbout(const QString& path)
{
    static std::mutex mutex;
    static std::set<QString> warned;
    std::lock_guard lock(mutex);
    // insert reports true only when the path was not in the set yet. The set lives as long as the
    // process, and the lock lets several threads ask at once.
    return warned.insert(path).second;
}

// The image's XMP properties. A packet the parser refuses because it repeats
// properties is read again without the repetitions; what is left out is told,
// once per file (path) or at every read of data in memory (no path).
Exiv2::XmpData readableXmp(const Exiv2::Image& image, const QString& what, bool isFile)
{
    const auto warn = [&](const QString& message) {
        if (!isFile || firstWarningAbout(what))
            logWarning(message);
    };
    // With properties already parsed there is nothing to repair; only an empty result needs a
    // closer look at the raw packet.
    if (!image.xmpData().empty())
        return image.xmpData();
    const std::string packet = rawXmpPacket(image);
    if (packet.empty())
        return image.xmpData();
    Exiv2::XmpData xmp;
    // decode returns 0 on success, so an empty result here means that the packet really holds
    // nothing, and no warning is due.
    if (Exiv2::XmpParser::decode(xmp, packet) == 0)
        return xmp; // a packet without properties
    const std::optional<XmpPacketRepair::Result> repaired
        = XmpPacketRepair::withoutRepeatedProperties(packet);
    // Without a removal the packet would be the same one that was just refused, so a second
    // attempt is made only if something was taken out.
    if (repaired && repaired->removed > 0 && Exiv2::XmpParser::decode(xmp, repaired->packet) == 0) {
        warn(QStringLiteral("the XMP metadata of %1 gives %2 properties more than once: only the first "
                            "value of each is kept")
                 .arg(what, QString::number(repaired->removed)));
        return xmp;
    }
    warn(QStringLiteral("the XMP metadata of %1 cannot be read: it is left out").arg(what));
    // An unreadable packet costs only the XMP part: the caller goes on with the Exif and IPTC
    // values it has.
    return {};
}

// Common path of readFile and readData. properties is assigned only on success, so after a failure
// the caller's dictionary is unchanged. The data must stay valid for the whole call, since the
// parsers work on it in place.
bool readBytes(
    const unsigned char* data, size_t size, const QString& what, bool isFile, QVariantMap& properties)
{
    ensureExiv2();
    Groups groups;
    try {
        // Exiv2 does not recognise the format, so Qt is asked instead.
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
        // Must come before the readers below: until then the image object holds no metadata.
        image->readMetadata();
        readPictureProperties(data, size, *image, groups);
        readExif(image->exifData(), groups);
        readIptc(image->iptcData(), groups);
        // Last on purpose, as Exif and IPTC values take precedence over XMP.
        readXmp(readableXmp(*image, what, isFile), groups);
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
    // The order of declaration matters: members are initialised in this order, and contact is
    // taken from iptc, so iptc must stand before it. A group missing from the dictionary becomes
    // an empty map.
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

    // Returns a reference into this object, valid as long as the object lives. Count is no real
    // group and shares the last return, so every path gives a map.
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

// Removes the first entry with this key, if there is one. Used before add, which appends without
// replacing and would leave the tag there twice.
void eraseExif(Exiv2::ExifData& exif, const char* key)
{
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it != exif.end()) {
        exif.erase(it);
    }
}

// Rebuilds the Exif data in layers: the storage tags of the encoded picture stay, raw entries go
// in next, and named fields come last so that they override a raw entry with the same key. The
// image's metadata must have been read before, for both the tags kept and the pixel size.
void writeExif(Exiv2::Image& image, const SourceGroups& source)
{
    Exiv2::ExifData& exif = image.exifData();
    // Keep only what describes the encoded picture itself (a TIFF's strips and samples).
    for (auto it = exif.begin(); it != exif.end();) {
        // The five tags excluded here count as structural but point to the Exif and GPS
        // directories or hold embedded XMP, IPTC and Photoshop blocks, so they are old metadata
        // and not part of the picture's storage.
        if (it->groupName() == "Image" && isStructuralImageTag(it->tag()) && it->tag() != 0x8769
            && it->tag() != 0x8825 && it->tag() != 0x02bc && it->tag() != 0x83bb && it->tag() != 0x8649) {
            ++it;
        } else {
            // erase returns the entry after the removed one, so the loop advances only in the
            // other branch.
            it = exif.erase(it);
        }
    }
    for (const QVariantMap* group : { &source.tiff, &source.exif, &source.gps }) {
        for (const QVariant& item : group->value(IP::OtherTags).toList()) {
            const QVariantMap tag = item.toMap();
            const Exiv2::ExifKey key(tag.value(QStringLiteral("key")).toString().toStdString());
            // A raw entry must not replace the strips, samples or sizes of the newly encoded
            // picture.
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
        // Compares addresses, not texts: the table points to the key constants. With 1 at the top
        // level and 6 in the TIFF group, 1 is written.
        if (field.key == &IP::Tiff::Orientation && source.top.contains(IP::Orientation)) {
            value = source.top.value(IP::Orientation); // the picture's orientation decides
        }
        const auto text = exifValueText(value, field.kind);
        // Erased even when there is no new value, so a field missing from the dictionary is also
        // missing from the file.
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
    // Taken from the encoded picture and not from the dictionary: a 4000 x 3000 original exported
    // at 2000 x 1500 gets 2000 and 1500. Without other photo tags no photo directory is started
    // just for these.
    if (hasPhoto && image.pixelWidth() > 0 && image.pixelHeight() > 0) {
        exif["Exif.Photo.PixelXDimension"].setValue(std::to_string(image.pixelWidth()));
        exif["Exif.Photo.PixelYDimension"].setValue(std::to_string(image.pixelHeight()));
    }
    // A GPS directory is expected to state its version; one carried over from the source is kept.
    if (hasGps && exif.findKey(Exiv2::ExifKey("Exif.GPSInfo.GPSVersionID")) == exif.end()) {
        exif["Exif.GPSInfo.GPSVersionID"].setValue("2 2 0 0");
    }
}

void writeIptc(Exiv2::Image& image, const SourceGroups& source)
{
    // Starts empty, so datasets already in the encoded file are replaced as a whole by setIptcData
    // below.
    Exiv2::IptcData iptc;
    for (const QVariant& item : source.iptc.value(IP::OtherTags).toList()) {
        const QVariantMap tag = item.toMap();
        iptc.add(Exiv2::IptcKey(tag.value(QStringLiteral("key")).toString().toStdString()),
            rebuiltValue(tag, Exiv2::bigEndian).get());
    }
    for (const IptcField& field : iptcFields()) {
        QStringList texts = variantTextList(source.iptc.value(*field.key));
        // A field that is not repeatable gets only its first text, matching what readIptc keeps.
        if (!field.list && texts.size() > 1) {
            texts = texts.mid(0, 1);
        }
        for (const QString& text : texts) {
            Exiv2::Iptcdatum datum { Exiv2::IptcKey(field.iimKey) };
            datum.setValue(text.toStdString());
            iptc.add(datum);
        }
    }
    // Declared only when there is something to declare it for, so an empty dictionary does not
    // produce a block holding just the character set. The texts above are UTF-8 because
    // toStdString gives that encoding.
    if (!iptc.empty()) {
        iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G"; // UTF-8
    }
    image.setIptcData(iptc);
}

// Merges a packet stored by readXmp into xmp. An empty or undecodable packet adds nothing, and the
// rest of the metadata is still written.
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

// Builds the XMP data from nothing: the raw packets first, then the named fields. The packets made
// by readXmp leave out the named keys, so the two parts do not repeat each other.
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
            // The prefix files the text under the default language: "Harbour" is read as
            // "lang=x-default Harbour". Only the first text is used.
            value->read("lang=x-default " + texts.first().toStdString());
            xmp.add(Exiv2::XmpKey(field.xmpKey), value.get());
            break;
        }
        case XmpKind::Seq: {
            std::unique_ptr<Exiv2::Value> value(Exiv2::Value::create(Exiv2::xmpSeq).release());
            for (const QString& text : texts) {
                // For an array value each read appends one element, so the order of the texts is
                // kept.
                value->read(text.toStdString());
            }
            xmp.add(Exiv2::XmpKey(field.xmpKey), value.get());
            break;
        }
        case XmpKind::Text:
        case XmpKind::Integer:
            // Several texts become one string: "sea" and "sun" give "sea, sun".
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
        // The parent must exist as a structure before its members are added. It is created at the
        // first non-empty member, so an empty contact leaves no empty structure behind.
        if (!contactStarted) {
            Exiv2::XmpTextValue structValue;
            structValue.setXmpStruct();
            xmp.add(Exiv2::XmpKey(kContactStruct), &structValue);
            contactStarted = true;
        }
        xmp[std::string(kContactStruct) + "/" + name] = text->toStdString();
    }
    if (auto lensId = variantNumber(source.exifAux.value(IP::ExifAux::LensId))) {
        // The cast to an integer drops the decimals that to_string would print for a double: 154
        // is written as "154", not "154.000000".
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
    // An empty file is refused here, before mapping, with a message that names the cause.
    const qint64 size = file.size();
    if (size <= 0) {
        logError(QStringLiteral("could not read the image properties of %1: the file is empty").arg(path));
        return false;
    }
    // Mapped, not read: only the headers and metadata blocks are touched.
    const uchar* mapped = file.map(0, size);
    if (mapped != nullptr) {
        const bool ok = readBytes(mapped, static_cast<size_t>(size), path, true, properties);
        // Unmapped only after readBytes has returned, since it works directly on the mapped
        // memory.
        file.unmap(const_cast<uchar*>(mapped));
        return ok;
    }
    // Where the file cannot be mapped, its whole content is read into memory instead.
    const QByteArray bytes = file.readAll();
    return readBytes(reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<size_t>(bytes.size()), path, true, properties);
}

bool ImagePropertyIO::readData(const QByteArray& data, QVariantMap& properties)
{
    if (data.isEmpty()) {
        logError(QStringLiteral("could not read the image properties: no data"));
        return false;
    }
    // With isFile false, XMP warnings are given at every read, as data in memory has no path to
    // remember.
    return readBytes(reinterpret_cast<const unsigned char*>(data.constData()),
        static_cast<size_t>(data.size()), QStringLiteral("the image data"), false, properties);
}

namespace {

// The metadata written into size bytes at data by the metadata library, into out.
bool writeWithExiv2(const unsigned char* data, size_t size, const QVariantMap& properties, QByteArray& out)
{
    try {
        auto image
            = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(data), static_cast<long>(size));
        if (image.get() == nullptr) {
            logError(QStringLiteral("could not write the image's metadata: unknown image format"));
            return false;
        }
        // Loads the picture's size and storage tags, which writeExif needs; the three writers then
        // change the image object only, and writeMetadata puts the result into its memory.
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
        // The result is copied once, straight from the memory it was written into.
        const long written = io.size();
        const Exiv2::byte* result = written > 0 ? io.mmap() : nullptr;
        if (!result) {
            io.close();
            logError(QStringLiteral("could not write the image's metadata: the result is incomplete"));
            return false;
        }
        // This constructor copies the bytes, which has to happen before munmap and close end
        // access to them. out is set only here, so a failure leaves it untouched.
        out = QByteArray(reinterpret_cast<const char*>(result), written);
        io.munmap();
        io.close();
        return true;
    } catch (const std::exception& e) {
        logError(
            QStringLiteral("could not write the image's metadata: %1").arg(QString::fromLocal8Bit(e.what())));
        return false;
    }
}

} // namespace

// Replaces encoded only after complete success; on failure the caller still has the bytes it
// passed in.
bool ImagePropertyIO::writeIntoEncoded(QByteArray& encoded, const QVariantMap& properties)
{
    ensureExiv2();
    // A JPEG's metadata lies before its first scan, and the metadata library copies a file from
    // there on as it is: only the headers, the scan's header and an end marker go through it, and
    // the scan's data (nearly all of the file) is appended once, instead of being copied three
    // times in fresh memory. Should its result not end with what it was given, the whole file
    // goes through it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(encoded.constData());
    // The callback accepts every segment, so the walk goes on to the scan header. at is where that
    // header starts and end is where the scan's data begins.
    if (const auto scan
        = walkJpegHeaders(bytes, size_t(encoded.size()), [](const JpegSegment&) { return true; })) {
        const size_t sos = scan->at, data = scan->end;
        QByteArray head = encoded.left(qsizetype(data));
        // The end marker closes the shortened file so that it is a complete JPEG for the library;
        // it is taken off again below.
        head.append("\xFF\xD9", 2);
        QByteArray written;
        if (!writeWithExiv2(reinterpret_cast<const unsigned char*>(head.constData()), size_t(head.size()),
                properties, written))
            return false;
        // The scan header plus the end marker: with the header at 600 and data from 614, head has
        // 616 bytes and kept the last 16. Finding them unchanged at the end of the result shows
        // that the data can follow directly.
        const QByteArrayView kept = QByteArrayView(head).sliced(qsizetype(sos));
        if (written.endsWith(kept)) {
            // For a file of 5,000,000 bytes with data from 614 and a result of 9,000 bytes, 8,998
            // remain after the cut and 4,999,386 are appended, 5,008,384 in all. The real end
            // marker comes with the appended data.
            written.chop(2);
            written.reserve(written.size() + encoded.size() - qsizetype(data));
            written.append(QByteArrayView(encoded).sliced(qsizetype(data)));
            encoded = std::move(written);
            return true;
        }
    }
    // Reached when no scan was found, as with other formats, or when the shortened result did not
    // end as expected. encoded is still unchanged at this point, so the whole file can be
    // processed from the start.
    QByteArray written;
    if (!writeWithExiv2(reinterpret_cast<const unsigned char*>(encoded.constData()), size_t(encoded.size()),
            properties, written))
        return false;
    encoded = std::move(written);
    return true;
}
