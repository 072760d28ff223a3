/*
 * Holds plain integers that can be set directly or through float accessors in engine units. The
 * setters clamp to the ranges of ValueRange.h, while a direct write skips that. For each group
 * there is a manual test, an activity test that also counts the automatic flag, and a reset.
 */
#pragma once

namespace GLMCPP {

// The adjustment parameters of one processing run: seven groups, each an
// automatic flag, a compensation and integer values in user units. The engine
// reads and writes them only through the float accessors, in engine units.
class ProcessingPreset {
public:
    // Starts from the same neutral state as reset.
    ProcessingPreset();
    void reset();

    bool colorCorrectionAuto;
    // The compensations are plain fields without accessors and do not make a group active by
    // themselves.
    int autoColorCorrectionCompensation;
    // Both shifts are in half engine units, so 3 means 1.5.
    int blueYellowShift;
    int greenMagentaShift;

    bool exposureAuto;
    int autoExposureCompensation;
    int exposure;
    int highlights;
    int shadows;
    // Whites and blacks are in quarter units with the sign turned: whites of 20 mean a white point
    // of 95.
    int whites;
    int blacks;

    bool contrastAuto;
    int autoContrastCompensation;
    int contrast;
    // 50 means 1.0 in engine units.
    int clarity;

    bool saturationAuto;
    int autoSaturationCompensation;
    bool autoSaturationPreserveSkinColors;
    // Percentage offsets from the factor 1, so -100 removes the colour.
    int saturation;
    int saturationSkinColors;

    bool sharpeningAuto;
    int autoSharpeningCompensation;
    // In tenths of an engine unit.
    int sharpening;

    bool luminanceNoiseAuto;
    int autoLuminanceNoiseCompensation;
    // In 25ths of an engine unit, as colorNoise is.
    int luminanceNoise;

    bool colorNoiseAuto;
    int autoColorNoiseCompensation;
    int colorNoise;

    float getGreenMagentaShift() const;
    void setGreenMagentaShift(float v);
    float getBlueYellowShift() const;
    void setBlueYellowShift(float v);
    float getExposure() const;
    void setExposure(float v);
    float getHighlights() const;
    void setHighlights(float v);
    float getShadows() const;
    void setShadows(float v);
    float getWhitePoint() const;
    void setWhitePoint(float v);
    float getBlackPoint() const;
    void setBlackPoint(float v);
    float getContrast() const;
    void setContrast(float v);
    float getClarity() const;
    void setClarity(float v);
    float getSaturation() const;
    void setSaturation(float v);
    float getSaturationSkinColors() const;
    void setSaturationSkinColors(float v);
    float getSharpening() const;
    void setSharpening(float v);
    float getLuminanceNoise() const;
    void setLuminanceNoise(float v);
    float getColorNoise() const;
    void setColorNoise(float v);

    // True for an automatic flag or a manual value other than 0.
    bool isColorCorrectionActive() const;
    bool isExposureActive() const;
    bool isContrastActive() const;
    bool isSaturationActive() const;
    bool isSharpeningActive() const;
    bool isLuminanceNoiseActive() const;
    bool isColorNoiseActive() const;
    bool isAnyAdjustmentActive() const;

    bool hasManualColorCorrection() const;
    bool hasManualExposure() const;
    bool hasManualContrast() const;
    bool hasManualSaturation() const;
    bool hasManualSharpening() const;
    bool hasManualLuminanceNoise() const;
    bool hasManualColorNoise() const;

    void resetColorCorrection();
    void resetExposure();
    void resetContrast();
    void resetSaturation();
    void resetSharpening();
    void resetLuminanceNoise();
    void resetColorNoise();

    static int clampValue(int v, int min, int max);
};

} // namespace GLMCPP
