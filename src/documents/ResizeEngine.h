#pragma once

#include "platform/foundation/Decimal.h"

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
    // Writes a picture into a file at the path in the preset's format with the
    // photo's metadata (the photo document's export write); used by the trial
    // writes of the file-size search.
    using ImageWriter
        = std::function<bool(const QImage& image, const QString& path, const ExportPreset& preset)>;

    // The image to write: the given one, or a new one of the output size. A
    // zero output size (a failed file-size search, a limit of 0) gives a null
    // image, so the export of that photo fails instead of writing a wrong size.
    static QImage resizedImage(
        const QImage& image, const ExportPreset& preset, const ImageWriter& imageObject);
    static QSizeF finalSizeForOriginalImage(
        const QImage& image, const ExportPreset& preset, const ImageWriter& imageObject);

    static QSizeF finalSizeWithConstrainedWidthAndOrHeightForImageSize(
        QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedDimensionsForImageSize(QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedLongEdgeForImageSize(QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedShortEdgeForImageSize(QSizeF size, const ExportPreset& preset);
    static QSizeF finalSizeWithConstrainedMegapixelCountForImageSize(QSizeF size, const ExportPreset& preset);
    // Finds by trial writes the largest size whose file stays within the
    // preset's limit; the zero size when none does. With outputFilePath the
    // best trial file is kept and its path stored there.
    static QSizeF finalSizeWithConstrainedFileSizeForImage(const QImage& image,
        const ImageWriter& imageObject, const ExportPreset& preset, QString* outputFilePath = nullptr);

    static QSizeF targetPixelSizeForImageSize(QSizeF size, const ExportPreset& preset);

    // A length in the given unit as whole pixels (PrintResolution's rule).
    static double pixelLengthForLength(const Number& length, const std::optional<QString>& unit,
        const Number& imageResolution, const std::optional<QString>& imageResolutionUnit);
};
