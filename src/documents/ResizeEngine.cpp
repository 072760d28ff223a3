/*
 * Works out the pixel size a photo may have under an export preset's limit and scales the photo
 * down to it. resizedImage asks finalSizeForOriginalImage, which picks one rule by the preset's
 * constraint text. The dimension and edge rules rearrange a copy of the preset and hand it to the
 * width and/or height rule, the megapixel rule calculates directly, and the file size rule encodes
 * trial images. The rules report failure as 0 x 0, which resizedImage turns into a null image.
 * Photos within the limit are not enlarged.
 */
#include "documents/ResizeEngine.h"

#include "graphics/BitmapFunctions.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FilePath.h"
#include "platform/foundation/PrintResolution.h"
#include "presets/ExportPreset.h"

#include <QTemporaryDir>
#include <cmath>

namespace {

// Preset numbers are taken as 32-bit floats.
float asFloat(const Number& n)
{
    // A missing number counts as 0.
    return n ? float(n->toDouble()) : 0.0f;
}

// A percentage refers to the photo's own side and is rounded down: 50 percent of 3001 is 1500.5,
// giving 1500. Other units are converted through the preset's resolution.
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

// A dimension that is not set yields the photo's own length, so that side sets no limit. The edge
// rules rely on this when they clear one dimension.
QSizeF ResizeEngine::targetPixelSizeForImageSize(QSizeF size, const ExportPreset& preset)
{
    const double tw
        = preset.dimension1() ? pixelsOf(preset.dimension1(), size.width(), preset) : size.width();
    const double th
        = preset.dimension2() ? pixelsOf(preset.dimension2(), size.height(), preset) : size.height();
    return { tw, th };
}

// Width is limited first, then height on the result, each time with the original aspect ratio. For
// 6000 x 4000 in 3000 x 1500, the width step gives 3000 x 2000 and the height step 2250 x 1500.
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

// The box is turned when it and the photo have opposite orientations. For a 6000 x 4000 photo, a
// 2000 x 3000 box is used as 3000 x 2000 and gives 3000 x 2000. A square photo or box is not
// turned.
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

// The limit is read from dimension2. It moves to the width for a landscape or square photo and
// stays on the height for a portrait one: a limit of 2000 turns 6000 x 4000 into 2000 x 1333.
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

// The mirror case of the long edge: dimension2 limits the width of a portrait or square photo and
// the height of a landscape one, so a limit of 2000 turns 6000 x 4000 into 3000 x 2000.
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
        // A zero or negative limit has no usable scale, and dividing by it must be avoided.
        if (!(limit > 0.0))
            return { 0.0, 0.0 };
        // The area shrinks by the square of the side's divisor, hence the root: 24 million pixels
        // under a limit of 6 million give 2, so 6000 x 4000 becomes 3000 x 2000.
        const double s = std::sqrt(pixels / limit);
        return { std::floor(size.width() / s), std::floor(size.height() / s) };
    }
    return size;
}

// Searches for the largest encoded image within the byte limit, starting with the full size and
// correcting the long side after each trial, for at most 20 trials. A failed scaling or encoding
// ends the search with 0 x 0.
QSizeF ResizeEngine::finalSizeWithConstrainedFileSizeForImage(
    const QImage& image, const TrialEncoder& encoder, const ExportPreset& preset, QString* outputFilePath)
{
    const QString folder = FilePath::appendingPathComponent(AppIdentity::temporaryDirectory(), "FileSize");
    if (!AppIdentity::ensureDirectoryExistsAtPath(folder) || !encoder)
        return { 0.0, 0.0 };

    unsigned longSide = unsigned(std::max(image.width(), image.height()));
    const quint64 maxBytes = preset.maximumFileSizeInBytes();
    const float maxBytesF = float(maxBytes);
    QSizeF bestSize(0.0, 0.0);
    QByteArray best;
    float ratio = 0.0f;

    // Each trial is encoded in memory: its byte count is the size its file would have.
    for (int trial = 0; trial < 20; ++trial) {
        QImage trialImage = image;
        const bool isOriginal = ratio == 0.0f;
        if (!isOriginal) {
            // Byte count is taken as proportional to area. With a limit of 1,000,000 bytes, a
            // 4,000,000 byte trial at 4000 pixels leads to 2000; if that gives 800,000, the ratio
            // 1.25 leads up to 2236.
            longSide = unsigned(std::floor(std::sqrt(ratio) * float(longSide)));
            if (longSide < 2)
                return { 0.0, 0.0 };
            // Each trial is scaled from the full image and not from the previous trial, so losses
            // do not add up.
            trialImage = CreateImageScaledToMaxSide(image, longSide, false);
        }
        const QByteArray bytes = trialImage.isNull() ? QByteArray() : encoder(trialImage, preset);
        if (bytes.isEmpty())
            return { 0.0, 0.0 };
        const quint64 size = quint64(bytes.size());
        ratio = maxBytesF / float(size);
        if (size > maxBytes)
            continue;
        if (size > quint64(best.size())) {
            best = bytes;
            bestSize = QSizeF(trialImage.width(), trialImage.height());
        }
        // The search ends when the full size already fits, when the limit is less than 5 percent
        // above the trial's size, or when a fitting trial came out smaller than the best one.
        if (isOriginal || ratio < 1.05f || size < quint64(best.size()))
            break;
    }
    if (best.isEmpty())
        return { 0.0, 0.0 };
    if (outputFilePath) {
        // The best file, for a caller that wants it, in a folder of this search's own,
        // so that searches running side by side never share a file.
        QTemporaryDir own(FilePath::appendingPathComponent(folder, "XXXXXX"));
        // The folder has to outlive this function, since the caller receives the path of the file
        // in it.
        own.setAutoRemove(false);
        const QString bestPath = FilePath::appendingPathComponent(own.path(), "bestimg");
        if (!own.isValid() || !AtomicFile::write(bestPath, best))
            return { 0.0, 0.0 };
        *outputFilePath = bestPath;
    }
    return bestSize;
}

// The texts have to match exactly; a missing or unknown type leaves the photo's own size. The file
// size search gets no output path here, so it writes no image file.
QSizeF ResizeEngine::finalSizeForOriginalImage(
    const QImage& image, const ExportPreset& preset, const TrialEncoder& encoder)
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
        return finalSizeWithConstrainedFileSizeForImage(image, encoder, preset);
    return size;
}

QImage ResizeEngine::resizedImage(
    const QImage& image, const ExportPreset& preset, const TrialEncoder& encoder)
{
    if (!preset.constrainImageSize())
        return image;
    const QSizeF size = finalSizeForOriginalImage(image, preset, encoder);
    // Written as a negated test so that NaN fails it too, along with 0 x 0 and sides below one
    // pixel.
    if (!(size.width() >= 1.0 && size.height() >= 1.0))
        return QImage();
    if (image.width() > size.width() || image.height() > size.height())
        return CreateResizedImage(size.width(), size.height(), image, true);
    return image;
}
