#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// How the property keys of platform/imageio/ImagePropertyKeys.h map onto exiv2's
// Exif, IPTC and XMP keys: one row per key, read by the property reader and writer alike.
namespace ImagePropertyTables {

// Initialises exiv2 once: XMP with a lock that serialises every use of its toolkit
// from any thread, and the library's own warnings muted (this layer reports failures).
void ensureExiv2();

// The dictionaries of a property set: the top level and its groups.
enum class Group { Top, Tiff, Exif, ExifAux, Iptc, Contact, Gps, Count };
// How an Exif value is read and written.
enum class Kind { Text, Integer, Real, IntegerList, Coordinate, Time, Comment };

struct ExifField {
    Group group;
    const QString* key;
    const char* exifKey;
    Kind kind;
    bool written; // false: describes the file's own encoding and is never written back
};
const std::vector<ExifField>& exifFields();

enum class XmpKind { Text, LangAlt, Seq, Integer };

// An IPTC field: its IIM dataset and the XMP property that says the same.
struct IptcField {
    const QString* key;
    const char* iimKey;
    const char* xmpKey;
    XmpKind xmpKind;
    bool list; // a list of texts (repeatable dataset)
};
const std::vector<IptcField>& iptcFields();

inline constexpr const char* kContactStruct = "Xmp.iptc.CreatorContactInfo";
// The creator contact lives in XMP only: fields of the IPTC Core contact structure.
const std::vector<std::pair<const QString*, const char*>>& contactFields();

// Lens and body read from XMP when the Exif 2.3 tags are missing; the lens ID
// has no Exif tag and is XMP only.
struct AuxField {
    const QString* key;
    const char* xmpKey;
    XmpKind kind;
};
const std::vector<AuxField>& auxFields();

// XMP properties that describe the original's pixels; an exported file has others.
bool isStaleXmp(const std::string& key);
// Tags of the first image directory that describe the encoding of the file's
// picture (or point at other blocks): they belong to the file, not to the photo.
bool isStructuralImageTag(uint16_t tag);
// Exif groups of thumbnails and further images, which do not show the exported picture.
bool isDroppedExifGroup(const std::string& group);

} // namespace ImagePropertyTables
