#pragma once

#include "platform/foundation/Decimal.h"

#include <QString>
#include <optional>

// How one adjustment group of a processing preset is set.
enum ProcessingConfiguration : int {
    // Not part of the preset: not written, not applied, not sent to the engine.
    ProcessingConfigurationUndefined = 0,
    // The analysed values corrected by the group's compensation.
    ProcessingConfigurationAuto = 1,
    // The manual values as they stand.
    ProcessingConfigurationManual = 2,
};

// The values of a processing preset as a plain record: what crosses threads (a
// processing run, an analysis, an undo step) and what the observable preset is filled
// from and makes. Cheap to copy; compared value by value.
struct ProcessingPresetValues {
    std::optional<QString> cropAspectRatio;
    int colorCorrectionConfiguration = ProcessingConfigurationUndefined;
    Number autoColorCorrectionCompensation = Decimal(0);
    int blueYellowShift = 0;
    int greenMagentaShift = 0;
    int exposureConfiguration = ProcessingConfigurationUndefined;
    Number autoExposureCompensation = Decimal(0);
    int exposure = 0;
    int highlights = 0;
    int shadows = 0;
    int whites = 0;
    int blacks = 0;
    int contrastConfiguration = ProcessingConfigurationUndefined;
    Number autoContrastCompensation = Decimal(0);
    int contrast = 0;
    int clarity = 0;
    int saturationConfiguration = ProcessingConfigurationUndefined;
    bool autoSaturationPreserveSkinColors = false;
    Number autoSaturationCompensation = Decimal(0);
    int saturation = 0;
    int saturationSkinColors = 0;
    int sharpeningConfiguration = ProcessingConfigurationUndefined;
    Number autoSharpeningCompensation = Decimal(0);
    int sharpening = 0;
    int luminanceNoiseConfiguration = ProcessingConfigurationUndefined;
    Number autoLuminanceNoiseCompensation = Decimal(0);
    int luminanceNoise = 0;
    int colorNoiseConfiguration = ProcessingConfigurationUndefined;
    Number autoColorNoiseCompensation = Decimal(0);
    int colorNoise = 0;

    bool operator==(const ProcessingPresetValues&) const = default;
};
