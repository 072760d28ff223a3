#pragma once

#include "platform/foundation/Decimal.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class ExportPreset;

// The output pixel size of a photo for an export preset's size constraint,
// and the resized image to write. It never enlarges: every rule gives a size
// no larger than the photo, and the photo is resized only when it is larger.
class ResizeEngine {
public:
    // Encodes a picture in memory exactly as the photo document's export write
    // would write it into a file (the preset's format, the photo's metadata);
    // empty when it cannot. The trials of the file-size search use it.
    using TrialEncoder = std::function<QByteArray(const QImage& image, const ExportPreset& preset)>;

    // The image to write: the given one, or a new one of the output size. A
    // zero output size (a failed file-size search, a limit of 0) gives a null
    // image, so the export of that photo fails instead of writing a wrong size.
    static QImage resizedImage(const QImage& image, const ExportPreset& preset, const TrialEncoder& encoder);
    static QSizeF finalSizeForOriginalImage(
        const QImage& image, const ExportPreset& preset, const TrialEncoder& encoder);

    static QSizeF finalSizeWithConstrainedWidthAndOrHeightForImageSize(
        QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedDimensionsForImageSize(QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedLongEdgeForImageSize(QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedShortEdgeForImageSize(QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedMegapixelCountForImageSize(QSizeF size, const ExportPreset& preset);
    // Finds by trial encodes the largest size whose file stays within the
    // preset's limit; the zero size when none does. With outputFilePath the
    // best trial is written into a folder of its own, whose "bestimg" path is
    // stored there. Searches of different photos may run side by side.
    static QSizeF finalSizeWithConstrainedFileSizeForImage(const QImage& image, const TrialEncoder& encoder,
        const ExportPreset& preset, QString* outputFilePath = nullptr);

    static QSizeF targetPixelSizeForImageSize(QSizeF size, const ExportPreset& preset);

    // A length in the given unit as whole pixels (PrintResolution's rule).
    static double pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
        const Number& imageResolution, const std::optional<QString>& imageResolutionUnit);
};
