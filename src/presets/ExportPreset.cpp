#include "presets/ExportPreset.h"

#include "platform/foundation/FilePath.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PrintResolution.h"

#include <cmath>

namespace {

const QString kOriginal = QStringLiteral("Original");
const QString kJPEG = QStringLiteral("JPEG");
const QString kTIFF = QStringLiteral("TIFF");

struct FileType {
    const char* format;
    const char* mime;
    QStringList extensions;
};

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

bool isTwoValueType(const std::optional<QString>& type)
{
    return type == QStringLiteral("width and/or height") || type == QStringLiteral("dimensions");
}

bool isPhysicalUnit(const std::optional<QString>& unit)
{
    return unit == QStringLiteral("in") || unit == QStringLiteral("cm");
}

template <typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace

ExportPreset::ExportPreset(QObject* parent)
    : XMLPreset(parent)
{
    setName(QStringLiteral("New Preset"));
    setFilenameTokens({ QStringLiteral("filename"), QStringLiteral("-enhanced") });
    setFileBaseNameCase(QStringLiteral("do not change"));
    setFileExtensionCase(QStringLiteral("lower case"));
    setImageFormat(kJPEG);
    setAlternativeImageFormat(kJPEG);
    setJpegQuality(Decimal(80));
    setTiffCompressionLZW(true);
    setConstrainImageSize(false);
    setConstrainType(QStringLiteral("long edge"));
    setDimension1(Decimal(1000));
    setDimension2(Decimal(1000));
    setDimensionUnit(QStringLiteral("pixels"));
    setImageResolution(Decimal(300));
    setImageResolutionUnit(QStringLiteral("pixels per inch"));
    m_kvoEnabled = true;
    refreshIsSizeConfigurationValidStatus();
}

ExportPreset::~ExportPreset()
{
    m_kvoEnabled = false;
}

ExportPresetPtr ExportPreset::copy() const
{
    auto preset = std::make_shared<ExportPreset>();
    preset->copyFrom(*this);
    return preset;
}

void ExportPreset::copyFrom(const ExportPreset& o)
{
    setName(o.m_name);
    setFilenameTokens(o.m_filenameTokens);
    setFileBaseNameCase(o.m_fileBaseNameCase);
    setFileExtensionCase(o.m_fileExtensionCase);
    setImageFormat(o.m_imageFormat);
    setAlternativeImageFormat(o.m_alternativeImageFormat);
    setJpegQuality(o.m_jpegQuality);
    setTiffCompressionLZW(o.m_tiffCompressionLZW);
    setConstrainImageSize(o.m_constrainImageSize);
    setConstrainType(o.m_constrainType);
    setDimension1(o.m_dimension1);
    setDimension2(o.m_dimension2);
    setDimensionUnit(o.m_dimensionUnit);
    setImageResolution(o.m_imageResolution);
    setImageResolutionUnit(o.m_imageResolutionUnit);
}

void ExportPreset::setName(const OptString& v)
{
    if (assign(m_name, v))
        emit nameChanged();
}
void ExportPreset::setFilenameTokens(const QStringList& v)
{
    if (assign(m_filenameTokens, v))
        emit filenameTokensChanged();
}
void ExportPreset::setFileBaseNameCase(const OptString& v)
{
    if (assign(m_fileBaseNameCase, v))
        emit fileBaseNameCaseChanged();
}
void ExportPreset::setFileExtensionCase(const OptString& v)
{
    if (assign(m_fileExtensionCase, v))
        emit fileExtensionCaseChanged();
}
void ExportPreset::setImageFormat(const OptString& v)
{
    if (assign(m_imageFormat, v))
        emit imageFormatChanged();
}
void ExportPreset::setAlternativeImageFormat(const OptString& v)
{
    if (assign(m_alternativeImageFormat, v))
        emit alternativeImageFormatChanged();
}
void ExportPreset::setJpegQuality(const Number& v)
{
    if (assign(m_jpegQuality, v))
        emit jpegQualityChanged();
}
void ExportPreset::setTiffCompressionLZW(bool v)
{
    if (assign(m_tiffCompressionLZW, v))
        emit tiffCompressionLZWChanged();
}

// The size keys run their follow-ups on every set, as an observer of the
// preset would, and announce only real changes.
void ExportPreset::setConstrainImageSize(bool v)
{
    if (assign(m_constrainImageSize, v))
        emit constrainImageSizeChanged();
    sizeKeyChanged(false);
}
void ExportPreset::setConstrainType(const OptString& v)
{
    if (assign(m_constrainType, v))
        emit constrainTypeChanged();
    sizeKeyChanged(true);
}
void ExportPreset::setDimension1(const Number& v)
{
    if (assign(m_dimension1, v))
        emit dimension1Changed();
    sizeKeyChanged(false);
}
void ExportPreset::setDimension2(const Number& v)
{
    if (assign(m_dimension2, v))
        emit dimension2Changed();
    sizeKeyChanged(false);
}
void ExportPreset::setDimensionUnit(const OptString& v)
{
    if (assign(m_dimensionUnit, v))
        emit dimensionUnitChanged();
    sizeKeyChanged(false);
}
void ExportPreset::setImageResolution(const Number& v)
{
    if (assign(m_imageResolution, v))
        emit imageResolutionChanged();
    sizeKeyChanged(false);
}
void ExportPreset::setImageResolutionUnit(const OptString& v)
{
    if (assign(m_imageResolutionUnit, v))
        emit imageResolutionUnitChanged();
    sizeKeyChanged(false);
}

void ExportPreset::sizeKeyChanged(bool constrainTypeKey)
{
    if (!m_kvoEnabled)
        return;
    if (constrainTypeKey) {
        emit supportedDimensionUnitsChanged();
        const QStringList units = supportedDimensionUnits();
        if (!units.isEmpty() && (!m_dimensionUnit || !units.contains(*m_dimensionUnit)))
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

QStringList ExportPreset::supportedDimensionUnits() const
{
    if (m_constrainType == QStringLiteral("file size"))
        return { "megabyte", "mebibyte", "kilobyte", "kibibyte", "byte" };
    if (m_constrainType == QStringLiteral("megapixel count"))
        return { "megapixels" };
    return { "pixels", "in", "cm" };
}

ExportPreset::OptString ExportPreset::effectiveImageFormat() const
{
    return m_imageFormat == kOriginal ? m_alternativeImageFormat : m_imageFormat;
}

void ExportPreset::refreshIsSizeConfigurationValidStatus()
{
    bool valid = true;
    if (m_constrainImageSize) {
        const auto& type = m_constrainType;
        if (type == QStringLiteral("width and/or height")) {
            const bool ok1 = isDimensionValueValid(m_dimension1);
            const bool ok2 = isDimensionValueValid(m_dimension2);
            valid = (ok1 && ok2) || (ok1 && !m_dimension2) || (!m_dimension1 && ok2);
        } else if (type == QStringLiteral("dimensions")) {
            valid = isDimensionValueValid(m_dimension1) && isDimensionValueValid(m_dimension2);
        } else if (type == QStringLiteral("long edge") || type == QStringLiteral("short edge")) {
            valid = isDimensionValueValid(m_dimension2);
        } else if (type == QStringLiteral("megapixel count")) {
            valid = isNonzeroValueDefined(m_dimension2);
        } else if (type == QStringLiteral("file size")) {
            valid = isNonzeroValueDefined(m_dimension2) && maximumFileSizeInBytes() > 499;
        }
    }
    if (valid != m_isSizeConfigurationValid) {
        m_isSizeConfigurationValid = valid;
        emit isSizeConfigurationValidChanged();
    }
}

bool ExportPreset::isDimensionValueValid(const Number& value) const
{
    if (!value || !isResolutionConfigValid())
        return false;
    const double pixels = PrintResolution::pixelLengthForLength(
        value, m_dimensionUnit, m_imageResolution, m_imageResolutionUnit);
    if (!(pixels >= 5.0))
        return false;
    return m_dimensionUnit != QStringLiteral("pixels") || isIntegerValueDefined(value);
}

bool ExportPreset::isResolutionConfigValid() const
{
    if (!isPhysicalUnit(m_dimensionUnit))
        return true;
    return isNonzeroValueDefined(m_imageResolution) && isIntegerValueDefined(m_imageResolution);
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
    if (!m_dimension2)
        return 0;
    float factor = 1.0f;
    if (m_dimensionUnit == QStringLiteral("megabyte"))
        factor = 1000000.0f;
    else if (m_dimensionUnit == QStringLiteral("mebibyte"))
        factor = 1048576.0f;
    else if (m_dimensionUnit == QStringLiteral("kilobyte"))
        factor = 1000.0f;
    else if (m_dimensionUnit == QStringLiteral("kibibyte"))
        factor = 1024.0f;
    const float bytes = float(m_dimension2->toDouble()) * factor;
    // Negative, not-a-number and absurd values cannot name a size.
    if (!(bytes > 0.0f))
        return 0;
    if (bytes >= 18446744073709551615.0f)
        return ~quint64(0);
    return quint64(bytes);
}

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

ExportPreset::OptString ExportPreset::imageFormatUTI(const OptString& originalPath) const
{
    if (m_imageFormat == kOriginal) {
        if (originalPath) {
            const OptString uti = utiForFileExtension(FilePath::pathExtension(*originalPath));
            if (uti)
                return uti;
        }
        return utiForFileExtension(m_alternativeImageFormat);
    }
    return utiForFileExtension(m_imageFormat);
}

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

void ExportPreset::appendPresetToXML(QString& xml, unsigned level) const
{
    appendTag(QStringLiteral("preset"), false, xml, level);
    appendObject(m_name, "name", xml, level + 1);
    appendTag(QStringLiteral("filename"), false, xml, level + 1);
    for (const QString& token : m_filenameTokens)
        appendObject(OptString(token), "token", xml, level + 2);
    appendTag(QStringLiteral("filename"), true, xml, level + 1);
    appendObject(m_fileBaseNameCase, "fileBaseNameCase", xml, level + 1);
    appendObject(m_fileExtensionCase, "fileExtensionCase", xml, level + 1);
    appendObject(m_imageFormat, "imageFormat", xml, level + 1);
    if (m_imageFormat == kOriginal)
        appendObject(m_alternativeImageFormat, "alternativeImageFormat", xml, level + 1);
    const OptString format = effectiveImageFormat();
    if (format == kJPEG)
        appendObject(m_jpegQuality, "jpegQuality", xml, level + 1);
    if (format == kTIFF)
        appendBoolean(m_tiffCompressionLZW, "tiffCompressionLZW", xml, level + 1);
    appendBoolean(m_constrainImageSize, "constrainImageSize", xml, level + 1);
    if (m_constrainImageSize) {
        appendObject(m_constrainType, "constrainType", xml, level + 1);
        if (isTwoValueType(m_constrainType))
            appendObject(m_dimension1, "dimension1", xml, level + 1);
        appendObject(m_dimension2, "dimension2", xml, level + 1);
        if (m_constrainType != QStringLiteral("megapixel count"))
            appendObject(m_dimensionUnit, "dimensionUnit", xml, level + 1);
        if (isPhysicalUnit(m_dimensionUnit)) {
            appendObject(m_imageResolution, "imageResolution", xml, level + 1);
            appendObject(m_imageResolutionUnit, "imageResolutionUnit", xml, level + 1);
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
    XMLParser::Element* filename = element->findSubElement("filename");
    if (!filename)
        return nullptr;

    auto preset = std::make_shared<ExportPreset>();
    preset->setName(readStringProperty("name", element));
    QStringList tokens;
    for (uint32_t i = 0; i < filename->getSubElementCount(); ++i) {
        const char* text = filename->getSubElement(i)->getText();
        tokens << QString::fromUtf8(text ? text : "");
    }
    preset->setFilenameTokens(tokens);
    if (OptString v = readStringProperty("fileBaseNameCase", element))
        preset->setFileBaseNameCase(v);
    if (OptString v = readStringProperty("fileExtensionCase", element))
        preset->setFileExtensionCase(v);
    preset->setImageFormat(readStringProperty("imageFormat", element));
    if (preset->imageFormat() == kOriginal)
        preset->setAlternativeImageFormat(readStringProperty("alternativeImageFormat", element));
    const OptString format = preset->effectiveImageFormat();
    if (format == kJPEG)
        preset->setJpegQuality(readNumberProperty("jpegQuality", element));
    else if (format == kTIFF)
        preset->setTiffCompressionLZW(readBooleanProperty("tiffCompressionLZW", element));
    preset->setConstrainImageSize(readBooleanProperty("constrainImageSize", element));
    if (!preset->constrainImageSize())
        return preset;

    preset->setConstrainType(readStringProperty("constrainType", element));
    const OptString type = preset->constrainType();
    if (isTwoValueType(type))
        preset->setDimension1(readNumberProperty("dimension1", element));
    preset->setDimension2(readNumberProperty("dimension2", element));
    if (type != QStringLiteral("megapixel count")) {
        preset->setDimensionUnit(readStringProperty("dimensionUnit", element));
        if (isPhysicalUnit(preset->dimensionUnit())) {
            preset->setImageResolution(readNumberProperty("imageResolution", element));
            preset->setImageResolutionUnit(readStringProperty("imageResolutionUnit", element));
        }
    }
    return preset;
}
