/*
 * Keeps the values of an export preset in one record and drives defaults, copying and XML reading
 * and writing from one ordered table of rows. A row ties a member of the record to its element
 * name, default, change signal and the conditions for writing and reading it. The setters go
 * through setField, which stores the value, announces a real change and, for size values, has
 * sizeKeyChanged adjust the unit and recompute validity. Row order matters, because conditions and
 * follow-ups build on values set by earlier rows. File types, extensions and byte limits are
 * derived from the same record.
 */
#include "presets/ExportPreset.h"

#include "platform/foundation/FilePath.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrintResolution.h"
#include "presets/PresetFieldBinding.h"

#include <cmath>

namespace {

const QString kOriginal = QStringLiteral("Original");
const QString kJPEG = QStringLiteral("JPEG");
const QString kTIFF = QStringLiteral("TIFF");

// The extensions are lower case with the preferred one first. utiForFileExtension lower-cases its
// input and then compares exactly, so an upper-case entry in the list would not be found.
struct FileType {
    const char* format;
    const char* mime;
    QStringList extensions;
};

// Built on first use and kept from then on, which lets fileTypeForMime hand out pointers into the
// list.
const QList<FileType>& fileTypes()
{
    static const QList<FileType> types = {
        { "JPEG", "image/jpeg", { "jpg", "jpeg" } },
        { "TIFF", "image/tiff", { "tif", "tiff" } },
        { "PNG", "image/png", { "png" } },
        { "GIF", "image/gif", { "gif" } },
        { "BMP", "image/bmp", { "bmp" } },
    };
    return types;
}

const FileType* fileTypeForMime(const std::optional<QString>& mime)
{
    if (!mime)
        return nullptr;
    for (const FileType& t : fileTypes())
        if (*mime == QLatin1String(t.mime))
            return &t;
    return nullptr;
}

// An absent optional compares unequal to a string, so a missing type gives false without a
// separate check.
bool isTwoValueType(const std::optional<QString>& type)
{
    return type == QStringLiteral("width and/or height") || type == QStringLiteral("dimensions");
}

bool isPhysicalUnit(const std::optional<QString>& unit)
{
    return unit == QStringLiteral("in") || unit == QStringLiteral("cm");
}

// Tells the caller whether the stored value really changed; setField announces only then. Two
// absent optionals count as equal.
template <typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

using V = ExportPresetValues;
using P = ExportPreset;
using Row = PresetFieldBinding<P, V>;

// Which values the "preset" element holds, by what the values before them say.
using Condition = bool (*)(const V&);

bool always(const V&)
{
    return true;
}
bool whenOriginal(const V& v)
{
    return v.imageFormat == kOriginal;
}
// With "Original" the alternative format decides, otherwise imageFormat alone. "Original" with
// alternative "TIFF" therefore stores the LZW flag and no JPEG quality, while "PNG" stores
// neither, even if the alternative still says "JPEG".
bool whenJpeg(const V& v)
{
    return (v.imageFormat == kOriginal ? v.alternativeImageFormat : v.imageFormat) == kJPEG;
}
bool whenTiff(const V& v)
{
    return (v.imageFormat == kOriginal ? v.alternativeImageFormat : v.imageFormat) == kTIFF;
}
bool whenConstrained(const V& v)
{
    return v.constrainImageSize;
}
// dimension1 is stored only for types that use two lengths. The other types keep their single
// number in dimension2.
bool whenTwoValues(const V& v)
{
    return v.constrainImageSize && isTwoValueType(v.constrainType);
}
// Megapixel count needs no stored unit: it supports just one, and sizeKeyChanged fills that in
// when the type is set. An absent type passes this test, because an absent optional differs from
// the string.
bool whenUnit(const V& v)
{
    return v.constrainImageSize && v.constrainType != QStringLiteral("megapixel count");
}
bool whenPhysicalUnit(const V& v)
{
    return v.constrainImageSize && isPhysicalUnit(v.dimensionUnit);
}
// Differs from whenPhysicalUnit only for megapixel count: with that type and the unit "cm" the
// resolution is written, but it is not looked for on reading.
bool whenPhysicalUnitRead(const V& v)
{
    return whenUnit(v) && isPhysicalUnit(v.dimensionUnit);
}

// What the element and the setters do with a value, beyond what its type says.
enum Role : int {
    // Roles are bits tested with &, so values can be combined and a further role needs the next
    // power of two.
    RolePlain = 0,
    // Read only when the element has it; otherwise the value stays.
    RoleKeptWhenAbsent = 1,
    // A size value: every set runs the size follow-ups.
    RoleSize = 2,
};

// The conditions see different records: written gets the complete preset, read gets a preset
// filled only up to the preceding row.
struct ExportRow {
    Row row;
    Condition written;
    Condition read;
};

// T comes from the member pointer, so the row's variant holds the alternative for that value type.
// The XML code later picks its branch by asking for that alternative.
template <class T>
ExportRow field(const char* name, const char* xmlName, const char* group, QVariant defaultValue, T V::*member,
    void (P::*notify)(), Condition written, Condition read, int role = RolePlain)
{
    return { { { name, xmlName, group, std::nullopt, std::move(defaultValue) }, member, notify, nullptr,
                 role },
        written, read };
}

// The values in the order of the "preset" element and of every copy.
const std::vector<ExportRow>& exportRows()
{
    // A condition may look only at values from earlier rows: imageFormat and
    // alternativeImageFormat come before the quality settings, constrainType before the
    // dimensions, dimensionUnit before the resolution. If a row moved ahead of a value its
    // condition needs, reading would test the default instead of the value in the element.
    static const std::vector<ExportRow> table = {
        field("name", "name", "naming", QVariant(QStringLiteral("New Preset")), &V::name, &P::nameChanged,
            always, always),
        field("filenameTokens", "filename", "naming",
            QVariant(QStringList { QStringLiteral("filename"), QStringLiteral("-enhanced") }),
            &V::filenameTokens, &P::filenameTokensChanged, always, always),
        field("fileBaseNameCase", "fileBaseNameCase", "naming", QVariant(QStringLiteral("do not change")),
            &V::fileBaseNameCase, &P::fileBaseNameCaseChanged, always, always, RoleKeptWhenAbsent),
        field("fileExtensionCase", "fileExtensionCase", "naming", QVariant(QStringLiteral("lower case")),
            &V::fileExtensionCase, &P::fileExtensionCaseChanged, always, always, RoleKeptWhenAbsent),
        field("imageFormat", "imageFormat", "format", QVariant(kJPEG), &V::imageFormat,
            &P::imageFormatChanged, always, always),
        field("alternativeImageFormat", "alternativeImageFormat", "format", QVariant(kJPEG),
            &V::alternativeImageFormat, &P::alternativeImageFormatChanged, whenOriginal, whenOriginal),
        field("jpegQuality", "jpegQuality", "format", QVariant(80), &V::jpegQuality, &P::jpegQualityChanged,
            whenJpeg, whenJpeg),
        field("tiffCompressionLZW", "tiffCompressionLZW", "format", QVariant(true), &V::tiffCompressionLZW,
            &P::tiffCompressionLZWChanged, whenTiff, whenTiff),
        field("constrainImageSize", "constrainImageSize", "size", QVariant(false), &V::constrainImageSize,
            &P::constrainImageSizeChanged, always, always, RoleSize),
        field("constrainType", "constrainType", "size", QVariant(QStringLiteral("long edge")),
            &V::constrainType, &P::constrainTypeChanged, whenConstrained, whenConstrained, RoleSize),
        field("dimension1", "dimension1", "size", QVariant(1000), &V::dimension1, &P::dimension1Changed,
            whenTwoValues, whenTwoValues, RoleSize),
        field("dimension2", "dimension2", "size", QVariant(1000), &V::dimension2, &P::dimension2Changed,
            whenConstrained, whenConstrained, RoleSize),
        field("dimensionUnit", "dimensionUnit", "size", QVariant(QStringLiteral("pixels")), &V::dimensionUnit,
            &P::dimensionUnitChanged, whenUnit, whenUnit, RoleSize),
        field("imageResolution", "imageResolution", "size", QVariant(300), &V::imageResolution,
            &P::imageResolutionChanged, whenPhysicalUnit, whenPhysicalUnitRead, RoleSize),
        field("imageResolutionUnit", "imageResolutionUnit", "size",
            QVariant(QStringLiteral("pixels per inch")), &V::imageResolutionUnit,
            &P::imageResolutionUnitChanged, whenPhysicalUnit, whenPhysicalUnitRead, RoleSize),
    };
    return table;
}

const std::vector<Row>& rows()
{
    // Drops the conditions, since defaults, copies and setters treat every row alike.
    static const std::vector<Row> table = [] {
        std::vector<Row> r;
        for (const ExportRow& e : exportRows())
            r.push_back(e.row);
        return r;
    }();
    return table;
}

} // namespace

ExportPreset::ExportPreset(QObject* parent)
    : XMLPreset(parent)
{
    // The default record is computed once from the table and shared by later constructions.
    static const ExportPresetValues defaults = [] {
        ExportPresetValues v;
        for (const Row& row : rows())
            row.applyDefault(v);
        return v;
    }();
    // The defaults are loaded while m_kvoEnabled is still false, so half-filled size settings are
    // not judged and no unit is replaced. Once it is true, a single refresh establishes the
    // validity of the finished record.
    setValues(defaults);
    m_kvoEnabled = true;
    refreshIsSizeConfigurationValidStatus();
}

ExportPreset::~ExportPreset()
{
    m_kvoEnabled = false;
}

const PresetFieldTable& ExportPreset::fieldTable()
{
    static const PresetFieldTable table = presetFieldTableOf(rows());
    return table;
}

ExportPresetPtr ExportPreset::copy() const
{
    auto preset = std::make_shared<ExportPreset>();
    preset->copyFrom(*this);
    return preset;
}

void ExportPreset::copyFrom(const ExportPreset& o)
{
    setValues(o.m_values);
}

// Sets values in table order, so the unit comes after the type and has the last word. Copying
// "file size" with "kilobyte" onto a preset with "long edge" and "pixels" first makes the
// follow-up choose "megabyte"; the dimensionUnit row then stores "kilobyte". Listeners can see the
// value in between.
void ExportPreset::setValues(const ExportPresetValues& values)
{
    for (const Row& row : rows())
        std::visit([&](auto member) { setField(member, values.*member); }, row.member);
}

// The size keys run their follow-ups on every set, as an observer of the
// preset would, and announce only real changes.
template <class T> void ExportPreset::setField(T V::*member, const T& value)
{
    const Row& row = presetFieldRow(rows(), member);
    // The value is stored before its signal goes out, so a listener that reads the preset gets the
    // new value.
    if (assign(m_values.*member, value))
        row.announce(*this);
    if (row.role & RoleSize)
        sizeKeyChanged(row.binds(&V::constrainType));
}

void ExportPreset::setName(const OptString& v)
{
    setField(&V::name, v);
}
void ExportPreset::setFilenameTokens(const QStringList& v)
{
    setField(&V::filenameTokens, v);
}
void ExportPreset::setFileBaseNameCase(const OptString& v)
{
    setField(&V::fileBaseNameCase, v);
}
void ExportPreset::setFileExtensionCase(const OptString& v)
{
    setField(&V::fileExtensionCase, v);
}
void ExportPreset::setImageFormat(const OptString& v)
{
    setField(&V::imageFormat, v);
}
void ExportPreset::setAlternativeImageFormat(const OptString& v)
{
    setField(&V::alternativeImageFormat, v);
}
void ExportPreset::setJpegQuality(const Number& v)
{
    setField(&V::jpegQuality, v);
}
void ExportPreset::setTiffCompressionLZW(bool v)
{
    setField(&V::tiffCompressionLZW, v);
}
void ExportPreset::setConstrainImageSize(bool v)
{
    setField(&V::constrainImageSize, v);
}
void ExportPreset::setConstrainType(const OptString& v)
{
    setField(&V::constrainType, v);
}
void ExportPreset::setDimension1(const Number& v)
{
    setField(&V::dimension1, v);
}
void ExportPreset::setDimension2(const Number& v)
{
    setField(&V::dimension2, v);
}
void ExportPreset::setDimensionUnit(const OptString& v)
{
    setField(&V::dimensionUnit, v);
}
void ExportPreset::setImageResolution(const Number& v)
{
    setField(&V::imageResolution, v);
}
void ExportPreset::setImageResolutionUnit(const OptString& v)
{
    setField(&V::imageResolutionUnit, v);
}

// Setting the unit from here enters this method again through setField, but with constrainTypeKey
// false, so the nesting ends after one level.
void ExportPreset::sizeKeyChanged(bool constrainTypeKey)
{
    if (!m_kvoEnabled)
        return;
    if (constrainTypeKey) {
        // Sent on every set of the type, even if the list stays the same, and before the unit is
        // adjusted, so a listener may still see the old unit here.
        emit supportedDimensionUnitsChanged();
        const QStringList units = supportedDimensionUnits();
        // A unit that fits the new type is kept: going from "long edge" to "short edge" leaves
        // "cm" alone, while going to "file size" replaces it with "megabyte".
        if (!units.isEmpty() && (!m_values.dimensionUnit || !units.contains(*m_values.dimensionUnit)))
            setDimensionUnit(units.first());
    }
    refreshIsSizeConfigurationValidStatus();
}

QStringList ExportPreset::supportedFileFormats()
{
    return { "JPEG", "TIFF", "PNG", "GIF", "BMP", "Original" };
}

QStringList ExportPreset::supportedFileFormatsWithoutOriginal()
{
    return { "JPEG", "TIFF", "PNG", "GIF", "BMP" };
}

// The first entry is also the unit sizeKeyChanged falls back to, so reordering a list changes that
// choice. An absent or unknown type gets the length units.
QStringList ExportPreset::supportedDimensionUnits() const
{
    if (m_values.constrainType == QStringLiteral("file size"))
        return { "megabyte", "mebibyte", "kilobyte", "kibibyte", "byte" };
    if (m_values.constrainType == QStringLiteral("megapixel count"))
        return { "megapixels" };
    return { "pixels", "in", "cm" };
}

ExportPreset::OptString ExportPreset::effectiveImageFormat() const
{
    return m_values.imageFormat == kOriginal ? m_values.alternativeImageFormat : m_values.imageFormat;
}

// Starts from valid, so an unconstrained size and an absent or unknown type both count as valid.
// The signal is sent only when the result flips.
void ExportPreset::refreshIsSizeConfigurationValidStatus()
{
    bool valid = true;
    if (m_values.constrainImageSize) {
        const auto& type = m_values.constrainType;
        if (type == QStringLiteral("width and/or height")) {
            const bool ok1 = isDimensionValueValid(m_values.dimension1);
            const bool ok2 = isDimensionValueValid(m_values.dimension2);
            // One side may be absent, but a side that is present must be valid. Width 1000 without
            // a height passes; width 1000 with a height that fails its check does not, and neither
            // do two absent sides.
            valid = (ok1 && ok2) || (ok1 && !m_values.dimension2) || (!m_values.dimension1 && ok2);
        } else if (type == QStringLiteral("dimensions")) {
            valid = isDimensionValueValid(m_values.dimension1) && isDimensionValueValid(m_values.dimension2);
        } else if (type == QStringLiteral("long edge") || type == QStringLiteral("short edge")) {
            valid = isDimensionValueValid(m_values.dimension2);
        } else if (type == QStringLiteral("megapixel count")) {
            valid = isNonzeroValueDefined(m_values.dimension2);
        } else if (type == QStringLiteral("file size")) {
            // The limit must reach 500 whole bytes: 0.5 kilobyte gives 500 and passes, 499.9 bytes
            // is cut to 499 and fails.
            valid = isNonzeroValueDefined(m_values.dimension2) && maximumFileSizeInBytes() > 499;
        }
    }
    if (valid != m_isSizeConfigurationValid) {
        m_isSizeConfigurationValid = valid;
        emit isSizeConfigurationValidChanged();
    }
}

// The resolution is checked first because the conversion to pixels uses it for physical units.
bool ExportPreset::isDimensionValueValid(const Number& value) const
{
    if (!value || !isResolutionConfigValid())
        return false;
    const double pixels = PrintResolution::pixelLengthForLength(
        value, m_values.dimensionUnit, m_values.imageResolution, m_values.imageResolutionUnit);
    // Written as a negated comparison so that a not-a-number result is rejected along with lengths
    // under five pixels.
    if (!(pixels >= 5.0))
        return false;
    // Pixels must be whole, while inches and centimetres may have fractions.
    return m_values.dimensionUnit != QStringLiteral("pixels") || isIntegerValueDefined(value);
}

// The resolution matters only for "in" and "cm", where it must be positive and whole: 300 passes,
// 0 and 72.5 do not. With other units a missing or odd resolution is ignored.
bool ExportPreset::isResolutionConfigValid() const
{
    if (!isPhysicalUnit(m_values.dimensionUnit))
        return true;
    return isNonzeroValueDefined(m_values.imageResolution) && isIntegerValueDefined(m_values.imageResolution);
}

bool ExportPreset::isNonzeroValueDefined(const Number& value)
{
    return value && value->toDouble() > 0.0;
}

bool ExportPreset::isIntegerValueDefined(const Number& value)
{
    if (!value)
        return false;
    const float f = float(value->toDouble());
    return f == std::floor(f);
}

quint64 ExportPreset::maximumFileSizeInBytes() const
{
    if (!m_values.dimension2)
        return 0;
    // A unit not listed below, including "byte" and an absent one, leaves the number as plain
    // bytes.
    float factor = 1.0f;
    if (m_values.dimensionUnit == QStringLiteral("megabyte"))
        factor = 1000000.0f;
    else if (m_values.dimensionUnit == QStringLiteral("mebibyte"))
        factor = 1048576.0f;
    else if (m_values.dimensionUnit == QStringLiteral("kilobyte"))
        factor = 1000.0f;
    else if (m_values.dimensionUnit == QStringLiteral("kibibyte"))
        factor = 1024.0f;
    const float bytes = float(m_values.dimension2->toDouble()) * factor;
    // Negative, not-a-number and absurd values cannot name a size.
    if (!(bytes > 0.0f))
        return 0;
    // As a float this constant rounds to 2^64, one above the largest quint64. Values from there on
    // are capped, because converting them would be undefined. Below it the fraction is cut off.
    if (bytes >= 18446744073709551615.0f)
        return ~quint64(0);
    return quint64(bytes);
}

// Takes a format name as well as an extension, ignoring case: "JPEG" and "jpg" both give
// image/jpeg. A leading dot is not stripped, and "Original" matches nothing.
ExportPreset::OptString ExportPreset::utiForFileExtension(const OptString& extension)
{
    if (!extension)
        return std::nullopt;
    const QString ext = extension->toLower();
    for (const FileType& t : fileTypes())
        if (ext == QString::fromLatin1(t.format).toLower() || t.extensions.contains(ext))
            return QString::fromLatin1(t.mime);
    return std::nullopt;
}

bool ExportPreset::isUtiSupported(const OptString& uti)
{
    return fileTypeForMime(uti) != nullptr;
}

// For "Original" the type follows the extension of the source path. Without a path, or with an
// extension that fileTypes does not list, the alternative format decides.
ExportPreset::OptString ExportPreset::imageFormatUTI(const OptString& originalPath) const
{
    if (m_values.imageFormat == kOriginal) {
        if (originalPath) {
            const OptString uti = utiForFileExtension(FilePath::pathExtension(*originalPath));
            if (uti)
                return uti;
        }
        return utiForFileExtension(m_values.alternativeImageFormat);
    }
    return utiForFileExtension(m_values.imageFormat);
}

// Goes through the MIME type to reach the table entry, so "Original" and a path with the extension
// "TIF" give "tif" and "tiff".
std::optional<QStringList> ExportPreset::filenameExtensions(const OptString& originalPath) const
{
    const FileType* type = fileTypeForMime(imageFormatUTI(originalPath));
    if (!type)
        return std::nullopt;
    return type->extensions;
}

std::optional<PresetsTree> ExportPreset::readPresetsFromFile(const QString& path, int* returnCode)
{
    return XMLPreset::readPresetsFromFile<ExportPreset>(path, returnCode, kRootElement, fileVersion());
}

bool ExportPreset::writePresets(const PresetsTree& presets, const QString& path)
{
    return XMLPreset::writePresets<ExportPreset>(presets, path, kRootElement, fileVersion());
}

// Values whose condition fails are left out. A default preset, being JPEG and unconstrained,
// writes its jpegQuality but no alternativeImageFormat, tiffCompressionLZW, constrainType or
// dimensions.
void ExportPreset::appendPresetToXML(QString& xml, unsigned level) const
{
    appendTag(QStringLiteral("preset"), false, xml, level);
    for (const ExportRow& e : exportRows()) {
        if (!e.written(m_values))
            continue;
        const char* key = e.row.field.xmlName;
        // m points to the member pointer held in the variant, so m_values.**m first fetches that
        // member pointer and then applies it to the record.
        if (const auto* m = std::get_if<QStringList V::*>(&e.row.member)) {
            appendTag(QString::fromLatin1(key), false, xml, level + 1);
            for (const QString& token : m_values.**m)
                appendObject(OptString(token), "token", xml, level + 2);
            appendTag(QString::fromLatin1(key), true, xml, level + 1);
        } else if (const auto* m = std::get_if<OptString V::*>(&e.row.member)) {
            appendObject(m_values.**m, key, xml, level + 1);
        } else if (const auto* m = std::get_if<Number V::*>(&e.row.member)) {
            appendObject(m_values.**m, key, xml, level + 1);
        } else if (const auto* m = std::get_if<bool V::*>(&e.row.member)) {
            appendBoolean(m_values.**m, key, xml, level + 1);
        }
    }
    appendTag(QStringLiteral("preset"), true, xml, level);
}

XMLPresetPtr ExportPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    if (!element)
        return nullptr;
    if (qstrcmp(element->getName(), "preset") != 0) {
        Log::line(QStringLiteral("ERROR: wrong XML element in the export preset: \"%1\"")
                      .arg(QString::fromUtf8(element->getName())));
        return nullptr;
    }
    // The filename element is mandatory: without it no preset is created, whereas other missing
    // values are handled row by row below.
    XMLParser::Element* filename = element->findSubElement("filename");
    if (!filename)
        return nullptr;

    // Read in the element's order through the setters, so that each value's
    // follow-ups have run before the next one is looked for.
    auto preset = std::make_shared<ExportPreset>();
    for (const ExportRow& e : exportRows()) {
        // Tests the values read so far. After "megapixel count" the follow-up has already set
        // "megapixels", so the dimensionUnit row is skipped and that unit stays.
        if (!e.read(preset->m_values))
            continue;
        const char* key = e.row.field.xmlName;
        if (const auto* m = std::get_if<QStringList V::*>(&e.row.member)) {
            // filenameTokens is the only list in the table, so the filename element found above is
            // used directly. An element without children gives an empty list, replacing the
            // default tokens.
            QStringList tokens;
            for (uint32_t i = 0; i < filename->getSubElementCount(); ++i) {
                const char* text = filename->getSubElement(i)->getText();
                // A child without text still adds an empty token, which keeps the number and
                // positions of the tokens.
                tokens << QString::fromUtf8(text ? text : "");
            }
            preset->setField(*m, tokens);
        } else if (const auto* m = std::get_if<OptString V::*>(&e.row.member)) {
            const OptString v = readStringProperty(key, element);
            // An absent string normally clears the default. The two case settings keep theirs, so
            // an element without fileExtensionCase yields "lower case".
            if (v || !(e.row.role & RoleKeptWhenAbsent))
                preset->setField(*m, v);
        } else if (const auto* m = std::get_if<Number V::*>(&e.row.member)) {
            preset->setField(*m, readNumberProperty(key, element));
        } else if (const auto* m = std::get_if<bool V::*>(&e.row.member)) {
            preset->setField(*m, readBooleanProperty(key, element));
        }
    }
    return preset;
}
