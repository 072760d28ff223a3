/*
 * Translates between the integer user values kept in the fields and the float engine units of the
 * accessors. Each setter undoes its getter's scaling and passes the result through stored, which
 * truncates and limits it to the range of that value. The activity tests read the integers
 * directly, with 0 as the neutral setting, and the resets return each group to that state.
 */
#include "engine/ProcessingPreset.h"

#include "engine/ValueRange.h"

#include <cmath>

namespace GLMCPP {

namespace {

// Converts in double precision, truncates toward zero, then clamps; values
// beyond int's range (or NaN) clamp instead of overflowing.
int stored(double v, const ValueRange& range)
{
    // NaN fails both comparisons below and would reach the cast to int, which is undefined for it;
    // it is treated as 0 instead.
    if (std::isnan(v))
        return range.clamp(0);
    // 3.9 becomes 3 and -3.9 becomes -3. The limits are compared as doubles, so the cast only sees
    // values strictly between them.
    const double t = std::trunc(v);
    if (t <= range.minimum)
        return range.minimum;
    if (t >= range.maximum)
        return range.maximum;
    return int(t);
}

} // namespace

ProcessingPreset::ProcessingPreset()
{
    // The fields have no initialisers, so without this call a new preset would hold indeterminate
    // values.
    reset();
}

void ProcessingPreset::reset()
{
    resetColorCorrection();
    resetExposure();
    resetContrast();
    resetSaturation();
    resetSharpening();
    resetLuminanceNoise();
    resetColorNoise();
}

float ProcessingPreset::getGreenMagentaShift() const
{
    // One stored step is half an engine unit: 3 reads as 1.5.
    return float(greenMagentaShift) * 0.5f;
}
void ProcessingPreset::setGreenMagentaShift(float v)
{
    // Doubling keeps half units; finer parts are cut, so 1.3 becomes 2.6, is stored as 2 and reads
    // back as 1.0.
    greenMagentaShift = stored(2.0 * v, Ranges::greenMagentaShift);
}
float ProcessingPreset::getBlueYellowShift() const
{
    return float(blueYellowShift) * 0.5f;
}
void ProcessingPreset::setBlueYellowShift(float v)
{
    blueYellowShift = stored(2.0 * v, Ranges::blueYellowShift);
}
float ProcessingPreset::getExposure() const
{
    return float(exposure);
}
void ProcessingPreset::setExposure(float v)
{
    exposure = stored(v, Ranges::exposure);
}
float ProcessingPreset::getHighlights() const
{
    return float(highlights);
}
void ProcessingPreset::setHighlights(float v)
{
    highlights = stored(v, Ranges::highlights);
}
float ProcessingPreset::getShadows() const
{
    return float(shadows);
}
void ProcessingPreset::setShadows(float v)
{
    shadows = stored(v, Ranges::shadows);
}
float ProcessingPreset::getWhitePoint() const
{
    // A quarter unit per step, running the opposite way: whites of 20 give a white point of 95,
    // and -20 gives 105. Dividing by 4.0 keeps the quarters that integer division would drop.
    return float(100.0 - whites / 4.0);
}
void ProcessingPreset::setWhitePoint(float v)
{
    // The inverse of the getter: a white point of 95 is stored as 20.
    whites = stored((100.0 - double(v)) * 4.0, Ranges::whites);
}
float ProcessingPreset::getBlackPoint() const
{
    // The sign is turned here too: blacks of -20 give a black point of 5, and 20 gives -5.
    return float(-blacks / 4.0);
}
void ProcessingPreset::setBlackPoint(float v)
{
    blacks = stored(-4.0 * double(v), Ranges::blacks);
}
float ProcessingPreset::getContrast() const
{
    return float(contrast);
}
void ProcessingPreset::setContrast(float v)
{
    contrast = stored(v, Ranges::contrast);
}
float ProcessingPreset::getClarity() const
{
    // A stored 50 is the engine's 1.0 and 100 is 2.0.
    return float(2.0 * clarity / 100.0);
}
void ProcessingPreset::setClarity(float v)
{
    clarity = stored(double(v) * 100.0 * 0.5, Ranges::clarity);
}
float ProcessingPreset::getSaturation() const
{
    // The stored value is a percentage offset from a neutral factor of 1: -100 gives 0, 0 gives 1
    // and 50 gives 1.5.
    return float((saturation + 100) / 100.0);
}
void ProcessingPreset::setSaturation(float v)
{
    // The factor becomes an offset again before truncation, so 1.5 is stored as 50 and 0.5 as -50.
    saturation = stored(double(v) * 100.0 - 100.0, Ranges::saturation);
}
float ProcessingPreset::getSaturationSkinColors() const
{
    return float((saturationSkinColors + 100) / 100.0);
}
void ProcessingPreset::setSaturationSkinColors(float v)
{
    saturationSkinColors = stored(double(v) * 100.0 - 100.0, Ranges::saturationSkinColors);
}
float ProcessingPreset::getSharpening() const
{
    // Stored in tenths: 25 reads as 2.5.
    return float(sharpening / 10.0);
}
void ProcessingPreset::setSharpening(float v)
{
    sharpening = stored(double(v) * 10.0, Ranges::sharpening);
}
float ProcessingPreset::getLuminanceNoise() const
{
    // Stored in 25ths: 25 reads as 1.0 and 50 as 2.0; colour noise uses the same scale.
    return float(luminanceNoise / 25.0);
}
void ProcessingPreset::setLuminanceNoise(float v)
{
    luminanceNoise = stored(double(v) * 25.0, Ranges::luminanceNoise);
}
float ProcessingPreset::getColorNoise() const
{
    return float(colorNoise / 25.0);
}
void ProcessingPreset::setColorNoise(float v)
{
    colorNoise = stored(double(v) * 25.0, Ranges::colorNoise);
}

bool ProcessingPreset::hasManualColorCorrection() const
{
    // The manual tests look only at the adjustment values; neither the automatic flag nor the
    // compensation counts.
    return greenMagentaShift != 0 || blueYellowShift != 0;
}
bool ProcessingPreset::hasManualExposure() const
{
    return exposure != 0 || highlights != 0 || shadows != 0 || whites != 0 || blacks != 0;
}
bool ProcessingPreset::hasManualContrast() const
{
    return contrast != 0 || clarity != 0;
}
bool ProcessingPreset::hasManualSaturation() const
{
    return saturation != 0 || saturationSkinColors != 0;
}
bool ProcessingPreset::hasManualSharpening() const
{
    return sharpening != 0;
}
bool ProcessingPreset::hasManualLuminanceNoise() const
{
    return luminanceNoise != 0;
}
bool ProcessingPreset::hasManualColorNoise() const
{
    return colorNoise != 0;
}

bool ProcessingPreset::isColorCorrectionActive() const
{
    // A group is active through its automatic flag or a value other than 0. A compensation alone
    // does not activate it.
    return colorCorrectionAuto || hasManualColorCorrection();
}
bool ProcessingPreset::isExposureActive() const
{
    return exposureAuto || hasManualExposure();
}
bool ProcessingPreset::isContrastActive() const
{
    return contrastAuto || hasManualContrast();
}
bool ProcessingPreset::isSaturationActive() const
{
    return saturationAuto || hasManualSaturation();
}
bool ProcessingPreset::isSharpeningActive() const
{
    return sharpeningAuto || hasManualSharpening();
}
bool ProcessingPreset::isLuminanceNoiseActive() const
{
    return luminanceNoiseAuto || hasManualLuminanceNoise();
}
bool ProcessingPreset::isColorNoiseActive() const
{
    return colorNoiseAuto || hasManualColorNoise();
}
bool ProcessingPreset::isAnyAdjustmentActive() const
{
    // A new group has to be added here as well as in reset, or it would go unnoticed when it is
    // the only active one.
    return isColorCorrectionActive() || isExposureActive() || isContrastActive() || isSaturationActive()
        || isSharpeningActive() || isLuminanceNoiseActive() || isColorNoiseActive();
}

void ProcessingPreset::resetColorCorrection()
{
    colorCorrectionAuto = false;
    autoColorCorrectionCompensation = 0;
    // Zero is neutral in each group once converted: no shift here, a white point of 100 and black
    // point of 0 for exposure, a factor of 1 for saturation.
    blueYellowShift = 0;
    greenMagentaShift = 0;
}

void ProcessingPreset::resetExposure()
{
    exposureAuto = false;
    autoExposureCompensation = 0;
    exposure = highlights = shadows = whites = blacks = 0;
}

void ProcessingPreset::resetContrast()
{
    contrastAuto = false;
    autoContrastCompensation = 0;
    contrast = clarity = 0;
}

void ProcessingPreset::resetSaturation()
{
    saturationAuto = false;
    autoSaturationCompensation = 0;
    // This flag belongs to the automatic mode and does not count as a manual value.
    autoSaturationPreserveSkinColors = false;
    saturation = saturationSkinColors = 0;
}

void ProcessingPreset::resetSharpening()
{
    sharpeningAuto = false;
    autoSharpeningCompensation = 0;
    sharpening = 0;
}

void ProcessingPreset::resetLuminanceNoise()
{
    luminanceNoiseAuto = false;
    autoLuminanceNoiseCompensation = 0;
    luminanceNoise = 0;
}

void ProcessingPreset::resetColorNoise()
{
    colorNoiseAuto = false;
    autoColorNoiseCompensation = 0;
    colorNoise = 0;
}

int ProcessingPreset::clampValue(int v, int min, int max)
{
    // Both bounds are included: with 0..3, 5 gives 3 and -1 gives 0. min must not exceed max.
    if (v < min)
        return min;
    return v < max ? v : max;
}

} // namespace GLMCPP
