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

bool ImageObject::exportImageToPath(const QString& path, const ExportPreset& preset, bool forSocialMedia)
{
    Q_UNUSED(forSocialMedia); // the social-media limit is part of the preset the engine made
    // Held in memory while it is written; made again first when it was evicted.
    ImageMemoryCache::Hold held;
    const QImage image = finalImageForExport(held);
    if (image.isNull())
        return false;
    const bool written = exportImage(resizedExportImage(image, preset), path, preset);
    // Written: the first to leave memory when the run's next photos need room.
    m_finalSlot->demote();
    return written;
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
    if (image.isNull())
        return false;
    const QString originalPath = this->path();
    QVariantMap properties;
    const std::optional<QString> type = exportTypeAndProperties(preset, properties);
    if (!type)
        return false;

    // Linux keeps no settable creation date: the exported file takes the
    // original's date as its modification time. Best effort. The date is read
    // first, as the export may replace the original.
    QDateTime originalDate;
    if (!originalPath.isEmpty()
        && UserDefaults::standard().boolValue(QStringLiteral("exportPreserveOriginalFileCreationDate"))) {
        const QFileInfo original(originalPath);
        if (original.exists())
            originalDate = original.lastModified();
    }

    const bool written = ImageEncoder::writeImageToFile(image, path, *type, properties);

    if (written && originalDate.isValid()) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(originalDate, QFileDevice::FileModificationTime);
    }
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
