#pragma once

#include "engine/ProcessingPreset.h"
#include "platform/foundation/Decimal.h"
#include "presets/XMLPreset.h"

#include <QString>
#include <memory>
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

class ProcessingPreset;
using ProcessingPresetPtr = std::shared_ptr<ProcessingPreset>;

// The adjustment settings of a photo or of a user preset: seven groups (colour
// correction, exposure, contrast, saturation, sharpening, luminance noise,
// colour noise), each with a configuration, an automatic compensation (steps of
// ten units of the group's first value) and manual values that the setters
// clamp to their ranges, plus the skin-colour flag and the crop aspect ratio
// ("Free", "Original" or "<w> x <h>"; absent when the preset sets none).
// Every setter notifies its own key; the few writes that must not wake
// observers say so in their names. Owns the engine record it hands out.
class ProcessingPreset : public XMLPreset {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> cropAspectRatio READ cropAspectRatio WRITE setCropAspectRatio NOTIFY
            cropAspectRatioChanged)
    Q_PROPERTY(int colorCorrectionConfiguration READ colorCorrectionConfiguration WRITE
            setColorCorrectionConfiguration NOTIFY colorCorrectionConfigurationChanged)
    Q_PROPERTY(Number autoColorCorrectionCompensation READ autoColorCorrectionCompensation WRITE
            setAutoColorCorrectionCompensation NOTIFY autoColorCorrectionCompensationChanged)
    Q_PROPERTY(
        int blueYellowShift READ blueYellowShift WRITE setBlueYellowShift NOTIFY blueYellowShiftChanged)
    Q_PROPERTY(int greenMagentaShift READ greenMagentaShift WRITE setGreenMagentaShift NOTIFY
            greenMagentaShiftChanged)
    Q_PROPERTY(int exposureConfiguration READ exposureConfiguration WRITE setExposureConfiguration NOTIFY
            exposureConfigurationChanged)
    Q_PROPERTY(Number autoExposureCompensation READ autoExposureCompensation WRITE setAutoExposureCompensation
            NOTIFY autoExposureCompensationChanged)
    Q_PROPERTY(int exposure READ exposure WRITE setExposure NOTIFY exposureChanged)
    Q_PROPERTY(int highlights READ highlights WRITE setHighlights NOTIFY highlightsChanged)
    Q_PROPERTY(int shadows READ shadows WRITE setShadows NOTIFY shadowsChanged)
    Q_PROPERTY(int whites READ whites WRITE setWhites NOTIFY whitesChanged)
    Q_PROPERTY(int blacks READ blacks WRITE setBlacks NOTIFY blacksChanged)
    Q_PROPERTY(int contrastConfiguration READ contrastConfiguration WRITE setContrastConfiguration NOTIFY
            contrastConfigurationChanged)
    Q_PROPERTY(Number autoContrastCompensation READ autoContrastCompensation WRITE setAutoContrastCompensation
            NOTIFY autoContrastCompensationChanged)
    Q_PROPERTY(int contrast READ contrast WRITE setContrast NOTIFY contrastChanged)
    Q_PROPERTY(int clarity READ clarity WRITE setClarity NOTIFY clarityChanged)
    Q_PROPERTY(int saturationConfiguration READ saturationConfiguration WRITE setSaturationConfiguration
            NOTIFY saturationConfigurationChanged)
    Q_PROPERTY(Number autoSaturationCompensation READ autoSaturationCompensation WRITE
            setAutoSaturationCompensation NOTIFY autoSaturationCompensationChanged)
    Q_PROPERTY(bool autoSaturationPreserveSkinColors READ autoSaturationPreserveSkinColors WRITE
            setAutoSaturationPreserveSkinColors NOTIFY autoSaturationPreserveSkinColorsChanged)
    Q_PROPERTY(int saturation READ saturation WRITE setSaturation NOTIFY saturationChanged)
    Q_PROPERTY(int saturationSkinColors READ saturationSkinColors WRITE setSaturationSkinColors NOTIFY
            saturationSkinColorsChanged)
    Q_PROPERTY(int sharpeningConfiguration READ sharpeningConfiguration WRITE setSharpeningConfiguration
            NOTIFY sharpeningConfigurationChanged)
    Q_PROPERTY(Number autoSharpeningCompensation READ autoSharpeningCompensation WRITE
            setAutoSharpeningCompensation NOTIFY autoSharpeningCompensationChanged)
    Q_PROPERTY(int sharpening READ sharpening WRITE setSharpening NOTIFY sharpeningChanged)
    Q_PROPERTY(int luminanceNoiseConfiguration READ luminanceNoiseConfiguration WRITE
            setLuminanceNoiseConfiguration NOTIFY luminanceNoiseConfigurationChanged)
    Q_PROPERTY(Number autoLuminanceNoiseCompensation READ autoLuminanceNoiseCompensation WRITE
            setAutoLuminanceNoiseCompensation NOTIFY autoLuminanceNoiseCompensationChanged)
    Q_PROPERTY(int luminanceNoise READ luminanceNoise WRITE setLuminanceNoise NOTIFY luminanceNoiseChanged)
    Q_PROPERTY(int colorNoiseConfiguration READ colorNoiseConfiguration WRITE setColorNoiseConfiguration
            NOTIFY colorNoiseConfigurationChanged)
    Q_PROPERTY(Number autoColorNoiseCompensation READ autoColorNoiseCompensation WRITE
            setAutoColorNoiseCompensation NOTIFY autoColorNoiseCompensationChanged)
    Q_PROPERTY(int colorNoise READ colorNoise WRITE setColorNoise NOTIFY colorNoiseChanged)
    Q_PROPERTY(bool detailAuto READ detailAuto WRITE setDetailAuto NOTIFY detailAutoChanged)

public:
    explicit ProcessingPreset(QObject* parent = nullptr);
    ~ProcessingPreset() override;

    // A new preset equal to this one, group by group; it has no engine record yet.
    ProcessingPresetPtr copy() const;
    // Makes this preset equal to source in place, keeping its identity.
    void copyDataFrom(const ProcessingPreset& source);
    // Group copies: values, then compensation, then the source's configuration.
    void copyColorCorrectionSettingsFromPreset(const ProcessingPreset& source);
    void copyExposureSettingsFromPreset(const ProcessingPreset& source);
    void copyContrastSettingsFromPreset(const ProcessingPreset& source);
    void copySaturationSettingsFromPreset(const ProcessingPreset& source);
    void copySharpeningSettingsFromPreset(const ProcessingPreset& source);
    void copyLuminanceNoiseSettingsFromPreset(const ProcessingPreset& source);
    void copyColorNoiseSettingsFromPreset(const ProcessingPreset& source);
    // Applies a user preset: its crop ratio when it has one and every group it defines.
    void copyDefinedFieldsFromPreset(const ProcessingPreset& source);
    // The Auto rule: every Auto group takes the analysed first value plus ten
    // times its own compensation (clamped) and the other analysed values, and
    // stays Auto.
    void copyCompensatedAutoSettingsFromPreset(const ProcessingPreset& analysed);

    // Resets: the group Manual with compensation and values 0.
    void resetColorCorrection();
    void resetExposure();
    void resetContrast();
    void resetSaturation();
    void resetSharpening();
    void resetLuminanceNoise();
    void resetColorNoise();
    void resetDetail();
    void resetAllProcessing();

    // Predefined configurations.
    void configureOriginal();
    void configureBasicAuto();
    void configureBasicAutoWithColor();
    void configureFullAuto();
    void setAllProcessingToUndefined();

    // True when sharpening and both noise groups are Auto.
    bool detailAuto() const;
    void setDetailAuto(bool value);

    // Switch the detail groups off around one fast processing run and back,
    // without notifying observers.
    void temporarilyDisableDetailWithoutKVO();
    void enableTemporarilyDisabledDetailWithoutKVO();

    // True when the group is Manual with compensation and values 0.
    bool isOriginalColor() const;
    bool isOriginalExposure() const;
    bool isOriginalContrast() const;
    bool isOriginalSaturation() const;
    bool isOriginalSharpening() const;
    bool isOriginalLuminanceNoise() const;
    bool isOriginalColorNoise() const;

    // The integer part of value (absent and not-a-number count 0) clamped to [from, to].
    static int valueAdjustedForRange(const Number& value, qint64 from, qint64 to);

    // The "processing" element.
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;
    static ProcessingPresetPtr createPresetFromXMLElement(XMLParser::Element* element);
    static int readProcessingConfigurationNamed(const char* name, const XMLParser::Element* element);

    // The engine record, refreshed from the defined groups; owned by this preset.
    GLMCPP::ProcessingPreset* cppProcessingPreset();
    // Reads the engine record back (after an analysis or a gray-point pick).
    void updateFromCppProcessingPreset();

    std::optional<QString> cropAspectRatio() const { return m_cropAspectRatio; }
    int colorCorrectionConfiguration() const { return m_colorCorrectionConfiguration; }
    Number autoColorCorrectionCompensation() const { return m_autoColorCorrectionCompensation; }
    int blueYellowShift() const { return m_blueYellowShift; }
    int greenMagentaShift() const { return m_greenMagentaShift; }
    int exposureConfiguration() const { return m_exposureConfiguration; }
    Number autoExposureCompensation() const { return m_autoExposureCompensation; }
    int exposure() const { return m_exposure; }
    int highlights() const { return m_highlights; }
    int shadows() const { return m_shadows; }
    int whites() const { return m_whites; }
    int blacks() const { return m_blacks; }
    int contrastConfiguration() const { return m_contrastConfiguration; }
    Number autoContrastCompensation() const { return m_autoContrastCompensation; }
    int contrast() const { return m_contrast; }
    int clarity() const { return m_clarity; }
    int saturationConfiguration() const { return m_saturationConfiguration; }
    Number autoSaturationCompensation() const { return m_autoSaturationCompensation; }
    bool autoSaturationPreserveSkinColors() const { return m_autoSaturationPreserveSkinColors; }
    int saturation() const { return m_saturation; }
    int saturationSkinColors() const { return m_saturationSkinColors; }
    int sharpeningConfiguration() const { return m_sharpeningConfiguration; }
    Number autoSharpeningCompensation() const { return m_autoSharpeningCompensation; }
    int sharpening() const { return m_sharpening; }
    int luminanceNoiseConfiguration() const { return m_luminanceNoiseConfiguration; }
    Number autoLuminanceNoiseCompensation() const { return m_autoLuminanceNoiseCompensation; }
    int luminanceNoise() const { return m_luminanceNoise; }
    int colorNoiseConfiguration() const { return m_colorNoiseConfiguration; }
    Number autoColorNoiseCompensation() const { return m_autoColorNoiseCompensation; }
    int colorNoise() const { return m_colorNoise; }

    void setCropAspectRatio(const std::optional<QString>& value);
    void setColorCorrectionConfiguration(int value);
    void setAutoColorCorrectionCompensation(const Number& value);
    void setBlueYellowShift(const Number& value);
    void setGreenMagentaShift(const Number& value);
    void setExposureConfiguration(int value);
    void setAutoExposureCompensation(const Number& value);
    void setExposure(const Number& value);
    void setHighlights(const Number& value);
    void setShadows(const Number& value);
    void setWhites(const Number& value);
    void setBlacks(const Number& value);
    void setContrastConfiguration(int value);
    void setAutoContrastCompensation(const Number& value);
    void setContrast(const Number& value);
    void setClarity(const Number& value);
    void setSaturationConfiguration(int value);
    void setAutoSaturationCompensation(const Number& value);
    void setAutoSaturationPreserveSkinColors(bool value);
    void setSaturation(const Number& value);
    void setSaturationSkinColors(const Number& value);
    void setSharpeningConfiguration(int value);
    void setAutoSharpeningCompensation(const Number& value);
    void setSharpening(const Number& value);
    void setLuminanceNoiseConfiguration(int value);
    void setAutoLuminanceNoiseCompensation(const Number& value);
    void setLuminanceNoise(const Number& value);
    void setColorNoiseConfiguration(int value);
    void setAutoColorNoiseCompensation(const Number& value);
    void setColorNoise(const Number& value);

signals:
    void cropAspectRatioChanged();
    void colorCorrectionConfigurationChanged();
    void autoColorCorrectionCompensationChanged();
    void blueYellowShiftChanged();
    void greenMagentaShiftChanged();
    void exposureConfigurationChanged();
    void autoExposureCompensationChanged();
    void exposureChanged();
    void highlightsChanged();
    void shadowsChanged();
    void whitesChanged();
    void blacksChanged();
    void contrastConfigurationChanged();
    void autoContrastCompensationChanged();
    void contrastChanged();
    void clarityChanged();
    void saturationConfigurationChanged();
    void autoSaturationCompensationChanged();
    void autoSaturationPreserveSkinColorsChanged();
    void saturationChanged();
    void saturationSkinColorsChanged();
    void sharpeningConfigurationChanged();
    void autoSharpeningCompensationChanged();
    void sharpeningChanged();
    void luminanceNoiseConfigurationChanged();
    void autoLuminanceNoiseCompensationChanged();
    void luminanceNoiseChanged();
    void colorNoiseConfigurationChanged();
    void autoColorNoiseCompensationChanged();
    void colorNoiseChanged();
    void detailAutoChanged();
    // Sent by every crop ratio write: whether a photo needs cropping may change.
    void requiresCropStraightenChanged();

private:
    std::optional<QString> m_cropAspectRatio;
    int m_colorCorrectionConfiguration = 0;
    Number m_autoColorCorrectionCompensation = Decimal(0);
    int m_blueYellowShift = 0;
    int m_greenMagentaShift = 0;
    int m_exposureConfiguration = 0;
    Number m_autoExposureCompensation = Decimal(0);
    int m_exposure = 0;
    int m_highlights = 0;
    int m_shadows = 0;
    int m_whites = 0;
    int m_blacks = 0;
    int m_contrastConfiguration = 0;
    Number m_autoContrastCompensation = Decimal(0);
    int m_contrast = 0;
    int m_clarity = 0;
    int m_saturationConfiguration = 0;
    Number m_autoSaturationCompensation = Decimal(0);
    bool m_autoSaturationPreserveSkinColors = false;
    int m_saturation = 0;
    int m_saturationSkinColors = 0;
    int m_sharpeningConfiguration = 0;
    Number m_autoSharpeningCompensation = Decimal(0);
    int m_sharpening = 0;
    int m_luminanceNoiseConfiguration = 0;
    Number m_autoLuminanceNoiseCompensation = Decimal(0);
    int m_luminanceNoise = 0;
    int m_colorNoiseConfiguration = 0;
    Number m_autoColorNoiseCompensation = Decimal(0);
    int m_colorNoise = 0;

    std::unique_ptr<GLMCPP::ProcessingPreset> m_cppPreset;
    int m_tempDisabledSharpeningConfiguration = 0;
    int m_tempDisabledLuminanceNoiseConfiguration = 0;
    int m_tempDisabledColorNoiseConfiguration = 0;
    std::optional<int> m_tempDisabledSharpening;
    std::optional<int> m_tempDisabledLuminanceNoise;
    std::optional<int> m_tempDisabledColorNoise;
};
