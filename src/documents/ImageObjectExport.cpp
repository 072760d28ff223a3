// The export half of the photo document: the resized export image, the writer
// of exported files and the clipboard picture.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "documents/ResizeEngine.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/imageio/ImageEncoder.h"
#include "presets/ExportPreset.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// Linux keeps no settable creation date: the exported file takes the original's
// date as its modification time. Best effort. The date is read before the
// write, as the export may replace the original.
QDateTime originalDateToKeep(const QString& originalPath)
{
    if (originalPath.isEmpty()
        || !UserDefaults::standard().boolValue(QStringLiteral("exportPreserveOriginalFileCreationDate")))
        return {};
    const QFileInfo original(originalPath);
    return original.exists() ? original.lastModified() : QDateTime();
}

void keepDate(const QString& path, const QDateTime& date)
{
    if (!date.isValid())
        return;
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(date, QFileDevice::FileModificationTime);
}

} // namespace

bool ImageObject::exportImageToPath(
    const QString& path, const ExportPreset& preset, bool forSocialMedia, QString* reason)
{
    Q_UNUSED(forSocialMedia); // the social-media limit is part of the preset the engine made
    return writeEncodedExportFile(encodedExportFile(preset), path, reason);
}

QImage ImageObject::resizedExportImage(const ExportPreset& preset)
{
    return resizedExportImage(finalImage(), preset);
}

QImage ImageObject::resizedExportImage(const QImage& image, const ExportPreset& preset)
{
    if (image.isNull())
        return image;
    return ResizeEngine::resizedImage(
        image, preset, [this](const QImage& trial, const ExportPreset& trialPreset) {
            return encodedExportImage(trial, trialPreset);
        });
}

std::optional<QString> ImageObject::exportTypeAndProperties(
    const ExportPreset& preset, QVariantMap& dictionary)
{
    const std::optional<QString> type = preset.imageFormatUTI(path());
    if (!type || !ImageEncoder::isSupportedType(*type))
        return std::nullopt;

    // The changes stay on the photo's own metadata, as the exported files show them.
    std::shared_ptr<ImageMetadata> properties = metadata();
    if (!properties)
        properties = std::make_shared<ImageMetadata>();
    properties->setOrientation(1); // the pixels are upright already
    const Number quality = preset.jpegQuality();
    properties->setCompressionQuality(double(float(quality ? quality->toDouble() : 80.0) / 100.0f));
    properties->setTiffSoftware(AppIdentity::applicationName(true, true));
    properties->setTiffCompression(preset.tiffCompressionLZW() ? 5 : 1);
    dictionary = properties->imagePropertiesDictionary();
    return type;
}

QByteArray ImageObject::encodedExportImage(const QImage& image, const ExportPreset& preset)
{
    if (image.isNull())
        return {};
    QVariantMap properties;
    const std::optional<QString> type = exportTypeAndProperties(preset, properties);
    if (!type)
        return {};
    return ImageEncoder::encodeWithProperties(image, *type, properties);
}

bool ImageObject::exportImage(const QImage& image, const QString& path, const ExportPreset& preset)
{
    return writeEncodedExportFile(encodedExportImage(image, preset), path);
}

QByteArray ImageObject::encodedExportFile(const ExportPreset& preset)
{
    ImageMemoryCache::Hold held;
    const QImage image = finalImageForExport(held);
    if (image.isNull())
        return {};
    const QByteArray bytes = encodedExportImage(resizedExportImage(image, preset), preset);
    // Made: the first to leave memory when the run's next photos need room.
    m_finalSlot->demote();
    return bytes;
}

bool ImageObject::writeEncodedExportFile(const QByteArray& bytes, const QString& path, QString* reason)
{
    if (bytes.isEmpty())
        return false;
    const QDateTime originalDate = originalDateToKeep(this->path());
    const bool written = ImageEncoder::writeEncodedFile(bytes, path, reason);
    if (written)
        keepDate(path, originalDate);
    return written;
}

QImage ImageObject::generatePasteboardImage() const
{
    QImage image = finalImage();
    if (image.isNull())
        image = originalImage();
    if (!image.isNull())
        image.setDevicePixelRatio(1.0); // one point per pixel
    return image;
}
