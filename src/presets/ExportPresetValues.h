#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>
#include <QStringList>
#include <optional>

// The values of an export preset as a plain record: what an export takes with it
// to its worker thread. Cheap to copy; compared value by value.
struct ExportPresetValues {
    std::optional<QString> name;
    QStringList filenameTokens;
    std::optional<QString> fileBaseNameCase;
    std::optional<QString> fileExtensionCase;
    std::optional<QString> imageFormat;
    std::optional<QString> alternativeImageFormat;
    Number jpegQuality;
    bool tiffCompressionLZW = false;
    bool constrainImageSize = false;
    std::optional<QString> constrainType;
    Number dimension1;
    Number dimension2;
    std::optional<QString> dimensionUnit;
    Number imageResolution;
    std::optional<QString> imageResolutionUnit;

    bool operator==(const ExportPresetValues&) const = default;
};
