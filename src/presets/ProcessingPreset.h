#pragma once

#include "engine/ProcessingPreset.h"
#include "platform/foundation/Decimal.h"
#include "presets/PresetFieldTable.h"
#include "presets/ProcessingPresetValues.h"
#include "presets/XMLPreset.h"

#include <QString>
#include <memory>
#include <optional>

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
    // stays Auto. One step: each key that changed is announced once, after it.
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

    // Every value of the class with its element name, range, default and group.
    static const PresetFieldTable& fieldTable();
    // The values as a plain record, and the whole preset set from one: each value's
    // key is announced once, after all of them are stored.
    const ProcessingPresetValues& values() const { return m_values; }
    void setValues(const ProcessingPresetValues& values);
    // The two halves of a change made in one step under a lock: the values stored
    // without a notification (the previous ones returned), then, once the lock is
    // released, every key whose value differs from before announced once.
    ProcessingPresetValues setValuesWithoutNotifying(const ProcessingPresetValues& values);
    void notifyChangesSince(const ProcessingPresetValues& before);
    // One group (a group name of the table) copied from values, as the group copies do.
    void copyGroupSettingsFromValues(const ProcessingPresetValues& source, const char* group);

    // The Auto rule on plain values: own with every Auto group taking the analysed
    // first value plus ten times its compensation and the other analysed values.
    static ProcessingPresetValues compensatedAutoValues(
        const ProcessingPresetValues& own, const ProcessingPresetValues& analysed);
    // Values with the detail groups switched off, as a fast thumbnail run uses them.
    static ProcessingPresetValues valuesWithoutDetail(const ProcessingPresetValues& values);

    // The "processing" element.
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;
    static ProcessingPresetPtr createPresetFromXMLElement(XMLParser::Element* element);
    static int readProcessingConfigurationNamed(const char* name, const XMLParser::Element* element);

    // The engine record, refreshed from the defined groups; owned by this preset.
    GLMCPP::ProcessingPreset* cppProcessingPreset();
    // Reads the engine record back (after an analysis or a gray-point pick).
    void updateFromCppProcessingPreset();
    // The same on plain values, for work off the GUI thread: the record that a
    // processing run of values reads, and values with a record's results taken in
    // (the crop ratio of base stays).
    static GLMCPP::ProcessingPreset engineRecord(const ProcessingPresetValues& values);
    static ProcessingPresetValues valuesFromEngineRecord(
        const ProcessingPresetValues& base, const GLMCPP::ProcessingPreset& record);

    std::optional<QString> cropAspectRatio() const { return m_values.cropAspectRatio; }
    int colorCorrectionConfiguration() const { return m_values.colorCorrectionConfiguration; }
    Number autoColorCorrectionCompensation() const { return m_values.autoColorCorrectionCompensation; }
    int blueYellowShift() const { return m_values.blueYellowShift; }
    int greenMagentaShift() const { return m_values.greenMagentaShift; }
    int exposureConfiguration() const { return m_values.exposureConfiguration; }
    Number autoExposureCompensation() const { return m_values.autoExposureCompensation; }
    int exposure() const { return m_values.exposure; }
    int highlights() const { return m_values.highlights; }
    int shadows() const { return m_values.shadows; }
    int whites() const { return m_values.whites; }
    int blacks() const { return m_values.blacks; }
    int contrastConfiguration() const { return m_values.contrastConfiguration; }
    Number autoContrastCompensation() const { return m_values.autoContrastCompensation; }
    int contrast() const { return m_values.contrast; }
    int clarity() const { return m_values.clarity; }
    int saturationConfiguration() const { return m_values.saturationConfiguration; }
    Number autoSaturationCompensation() const { return m_values.autoSaturationCompensation; }
    bool autoSaturationPreserveSkinColors() const { return m_values.autoSaturationPreserveSkinColors; }
    int saturation() const { return m_values.saturation; }
    int saturationSkinColors() const { return m_values.saturationSkinColors; }
    int sharpeningConfiguration() const { return m_values.sharpeningConfiguration; }
    Number autoSharpeningCompensation() const { return m_values.autoSharpeningCompensation; }
    int sharpening() const { return m_values.sharpening; }
    int luminanceNoiseConfiguration() const { return m_values.luminanceNoiseConfiguration; }
    Number autoLuminanceNoiseCompensation() const { return m_values.autoLuminanceNoiseCompensation; }
    int luminanceNoise() const { return m_values.luminanceNoise; }
    int colorNoiseConfiguration() const { return m_values.colorNoiseConfiguration; }
    Number autoColorNoiseCompensation() const { return m_values.autoColorNoiseCompensation; }
    int colorNoise() const { return m_values.colorNoise; }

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
    template <class T> void assignField(T ProcessingPresetValues::*member, const T& value);
    void setManualValue(int ProcessingPresetValues::*member, const Number& value);
    void resetGroup(const char* group);
    // Writes the defined groups of values into record; undefined groups keep what it holds.
    static void fillEngineRecord(const ProcessingPresetValues& values, GLMCPP::ProcessingPreset& record);

    ProcessingPresetValues m_values;
    std::unique_ptr<GLMCPP::ProcessingPreset> m_cppPreset;
    int m_tempDisabledSharpeningConfiguration = 0;
    int m_tempDisabledLuminanceNoiseConfiguration = 0;
    int m_tempDisabledColorNoiseConfiguration = 0;
    std::optional<int> m_tempDisabledSharpening;
    std::optional<int> m_tempDisabledLuminanceNoise;
    std::optional<int> m_tempDisabledColorNoise;
};
