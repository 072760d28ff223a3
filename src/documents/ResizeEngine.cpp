#include "documents/ResizeEngine.h"

#include "graphics/BitmapFunctions.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/FilePath.h"
#include "platform/foundation/PrintResolution.h"
#include "presets/ExportPreset.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

// Preset numbers are taken as 32-bit floats.
float asFloat(const Number& n)
{
    return n ? float(n->toDouble()) : 0.0f;
}

double pixelsOf(const Number& value, double ownLength, const ExportPreset& preset)
{
    if (preset.dimensionUnit() == QStringLiteral("percent"))
        return std::floor(ownLength * asFloat(value) * 0.01);
    return ResizeEngine::pixelLengthForLength(
        value, preset.dimensionUnit(), preset.imageResolution(), preset.imageResolutionUnit());
}

} // namespace

double ResizeEngine::pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
    const Number& imageResolution, const std::optional<QString>& imageResolutionUnit)
{
    return PrintResolution::pixelLengthForLength(length, unit, imageResolution, imageResolutionUnit);
}

QSizeF ResizeEngine::targetPixelSizeForImageSize(QSizeF size, const ExportPreset& preset)
{
    const double tw
        = preset.dimension1() ? pixelsOf(preset.dimension1(), size.width(), preset) : size.width();
    const double th
        = preset.dimension2() ? pixelsOf(preset.dimension2(), size.height(), preset) : size.height();
    return { tw, th };
}

QSizeF ResizeEngine::finalSizeWithConstrainedWidthAndOrHeightForImageSize(
    QSizeF size, const ExportPreset& preset)
{
    const QSizeF target = targetPixelSizeForImageSize(size, preset);
    const double aspect = size.width() / size.height();
    QSizeF result = size;
    if (result.width() > target.width())
        result = { target.width(), std::floor(target.width() / aspect) };
    if (result.height() > target.height())
        result = { std::floor(aspect * target.height()), target.height() };
    return result;
}

QSizeF ResizeEngine::finalSizeWithConstrainedDimensionsForImageSize(QSizeF size, const ExportPreset& preset)
{
    const QSizeF box = targetPixelSizeForImageSize(size, preset);
    const double photo = size.width() / size.height();
    const double boxAspect = box.width() / box.height();
    if ((photo > 1.0 && boxAspect < 1.0) || (photo < 1.0 && boxAspect > 1.0)) {
        const ExportPresetPtr turned = preset.copy();
        turned->setDimension1(preset.dimension2());
        turned->setDimension2(preset.dimension1());
        return finalSizeWithConstrainedWidthAndOrHeightForImageSize(size, *turned);
    }
    return finalSizeWithConstrainedWidthAndOrHeightForImageSize(size, preset);
}

QSizeF ResizeEngine::finalSizeWithConstrainedLongEdgeForImageSize(QSizeF size, const ExportPreset& preset)
{
    const ExportPresetPtr edge = preset.copy();
    if (size.width() >= size.height()) {
        edge->setDimension1(preset.dimension2());
        edge->setDimension2(std::nullopt);
    } else {
        edge->setDimension1(std::nullopt);
    }
    return finalSizeWithConstrainedWidthAndOrHeightForImageSize(size, *edge);
}

QSizeF ResizeEngine::finalSizeWithConstrainedShortEdgeForImageSize(QSizeF size, const ExportPreset& preset)
{
    const ExportPresetPtr edge = preset.copy();
    if (size.height() >= size.width()) {
        edge->setDimension1(preset.dimension2());
        edge->setDimension2(std::nullopt);
    } else {
        edge->setDimension1(std::nullopt);
    }
    return finalSizeWithConstrainedWidthAndOrHeightForImageSize(size, *edge);
}

QSizeF ResizeEngine::finalSizeWithConstrainedMegapixelCountForImageSize(
    QSizeF size, const ExportPreset& preset)
{
    const double limit = double(asFloat(preset.dimension2())) * 1000000.0;
    const double pixels = size.width() * size.height();
    if (pixels > limit) {
        if (!(limit > 0.0))
            return { 0.0, 0.0 };
        const double s = std::sqrt(pixels / limit);
        return { std::floor(size.width() / s), std::floor(size.height() / s) };
    }
    return size;
}

QSizeF ResizeEngine::finalSizeWithConstrainedFileSizeForImage(
    const QImage& image, const ImageWriter& imageObject, const ExportPreset& preset, QString* outputFilePath)
{
    const QString folder = FilePath::appendingPathComponent(AppIdentity::temporaryDirectory(), "FileSize");
    if (!AppIdentity::ensureDirectoryExistsAtPath(folder) || !imageObject)
        return { 0.0, 0.0 };
    const QString trialPath = FilePath::appendingPathComponent(folder, "tmpimg");
    const QString bestPath = FilePath::appendingPathComponent(folder, "bestimg");

    unsigned longSide = unsigned(std::max(image.width(), image.height()));
    const quint64 maxBytes = preset.maximumFileSizeInBytes();
    const float maxBytesF = float(maxBytes);
    QSizeF bestSize(0.0, 0.0);
    quint64 bestBytes = 0;
    float ratio = 0.0f;
    bool failed = false;

    for (int trial = 0; trial < 20; ++trial) {
        QImage trialImage = image;
        const bool isOriginal = ratio == 0.0f;
        if (!isOriginal) {
            longSide = unsigned(std::floor(std::sqrt(ratio) * float(longSide)));
            if (longSide < 2) {
                failed = true;
                break;
            }
            trialImage = CreateImageScaledToMaxSide(image, longSide, false);
        }
        if (trialImage.isNull() || !imageObject(trialImage, trialPath, preset)) {
            failed = true;
            break;
        }
        const QFileInfo info(trialPath);
        if (!info.exists()) {
            failed = true;
            break;
        }
        const quint64 bytes = quint64(info.size());
        ratio = maxBytesF / float(bytes);
        if (bytes > maxBytes)
            continue;
        if (bytes > bestBytes) {
            if (QFile::exists(bestPath)) {
                QFile::remove(bestPath);
                bestBytes = 0;
            }
            if (QFile::copy(trialPath, bestPath)) {
                bestSize = QSizeF(trialImage.width(), trialImage.height());
                bestBytes = bytes;
            }
        }
        if (isOriginal || ratio < 1.05f || bytes < bestBytes)
            break;
    }

    QFile::remove(trialPath);
    if (bestBytes == 0)
        failed = true;
    if (failed || !outputFilePath)
        QFile::remove(bestPath);
    if (failed)
        return { 0.0, 0.0 };
    if (outputFilePath)
        *outputFilePath = bestPath;
    return bestSize;
}

QSizeF ResizeEngine::finalSizeForOriginalImage(
    const QImage& image, const ExportPreset& preset, const ImageWriter& imageObject)
{
    const QSizeF size(image.width(), image.height());
    const auto type = preset.constrainType();
    if (type == QStringLiteral("width and/or height"))
        return finalSizeWithConstrainedWidthAndOrHeightForImageSize(size, preset);
    if (type == QStringLiteral("dimensions"))
        return finalSizeWithConstrainedDimensionsForImageSize(size, preset);
    if (type == QStringLiteral("long edge"))
        return finalSizeWithConstrainedLongEdgeForImageSize(size, preset);
    if (type == QStringLiteral("short edge"))
        return finalSizeWithConstrainedShortEdgeForImageSize(size, preset);
    if (type == QStringLiteral("megapixel count"))
        return finalSizeWithConstrainedMegapixelCountForImageSize(size, preset);
    if (type == QStringLiteral("file size"))
        return finalSizeWithConstrainedFileSizeForImage(image, imageObject, preset);
    return size;
}

QImage ResizeEngine::resizedImage(
    const QImage& image, const ExportPreset& preset, const ImageWriter& imageObject)
{
    if (!preset.constrainImageSize())
        return image;
    const QSizeF size = finalSizeForOriginalImage(image, preset, imageObject);
    if (!(size.width() >= 1.0 && size.height() >= 1.0))
        return QImage();
    if (image.width() > size.width() || image.height() > size.height())
        return CreateResizedImage(size.width(), size.height(), image, true);
    return image;
}
