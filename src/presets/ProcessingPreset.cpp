#include "presets/ProcessingPreset.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace {

const Number kZero = Decimal(0);

// Analysed first value plus ten steps per unit of compensation; wide
// arithmetic, the setter clamps.
Number compensated(int analysed, const Number& compensation)
{
    return Decimal(static_cast<qint64>(analysed) + 10 * static_cast<qint64>(integerPart(compensation)));
}

} // namespace

ProcessingPreset::ProcessingPreset(QObject* parent)
    : XMLPreset(parent)
{
    setAllProcessingToUndefined();
}

ProcessingPreset::~ProcessingPreset() = default;

int ProcessingPreset::valueAdjustedForRange(const Number& value, qint64 from, qint64 to)
{
    const qint64 v = value ? value->toInt64() : 0;
    return static_cast<int>(std::clamp(v, from, to));
}

void ProcessingPreset::setCropAspectRatio(const std::optional<QString>& value)
{
    m_cropAspectRatio = value && value->isEmpty() ? std::optional<QString>(QStringLiteral("Free")) : value;
    emit cropAspectRatioChanged();
    emit requiresCropStraightenChanged();
}

void ProcessingPreset::setColorCorrectionConfiguration(int value)
{
    m_colorCorrectionConfiguration = value;
    emit colorCorrectionConfigurationChanged();
}

void ProcessingPreset::setAutoColorCorrectionCompensation(const Number& value)
{
    m_autoColorCorrectionCompensation = value;
    emit autoColorCorrectionCompensationChanged();
}

void ProcessingPreset::setBlueYellowShift(const Number& value)
{
    m_blueYellowShift = valueAdjustedForRange(value, -100, 100);
    emit blueYellowShiftChanged();
    if (m_colorCorrectionConfiguration != ProcessingConfigurationManual)
        setColorCorrectionConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setGreenMagentaShift(const Number& value)
{
    m_greenMagentaShift = valueAdjustedForRange(value, -100, 100);
    emit greenMagentaShiftChanged();
    if (m_colorCorrectionConfiguration != ProcessingConfigurationManual)
        setColorCorrectionConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setExposureConfiguration(int value)
{
    m_exposureConfiguration = value;
    emit exposureConfigurationChanged();
}

void ProcessingPreset::setAutoExposureCompensation(const Number& value)
{
    m_autoExposureCompensation = value;
    emit autoExposureCompensationChanged();
}

void ProcessingPreset::setExposure(const Number& value)
{
    m_exposure = valueAdjustedForRange(value, -100, 100);
    emit exposureChanged();
    if (m_exposureConfiguration != ProcessingConfigurationManual)
        setExposureConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setHighlights(const Number& value)
{
    m_highlights = valueAdjustedForRange(value, -100, 100);
    emit highlightsChanged();
    if (m_exposureConfiguration != ProcessingConfigurationManual)
        setExposureConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setShadows(const Number& value)
{
    m_shadows = valueAdjustedForRange(value, -100, 100);
    emit shadowsChanged();
    if (m_exposureConfiguration != ProcessingConfigurationManual)
        setExposureConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setWhites(const Number& value)
{
    m_whites = valueAdjustedForRange(value, -100, 100);
    emit whitesChanged();
    if (m_exposureConfiguration != ProcessingConfigurationManual)
        setExposureConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setBlacks(const Number& value)
{
    m_blacks = valueAdjustedForRange(value, -100, 100);
    emit blacksChanged();
    if (m_exposureConfiguration != ProcessingConfigurationManual)
        setExposureConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setContrastConfiguration(int value)
{
    m_contrastConfiguration = value;
    emit contrastConfigurationChanged();
}

void ProcessingPreset::setAutoContrastCompensation(const Number& value)
{
    m_autoContrastCompensation = value;
    emit autoContrastCompensationChanged();
}

void ProcessingPreset::setContrast(const Number& value)
{
    m_contrast = valueAdjustedForRange(value, -100, 100);
    emit contrastChanged();
    if (m_contrastConfiguration != ProcessingConfigurationManual)
        setContrastConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setClarity(const Number& value)
{
    m_clarity = valueAdjustedForRange(value, 0, 100);
    emit clarityChanged();
    if (m_contrastConfiguration != ProcessingConfigurationManual)
        setContrastConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setSaturationConfiguration(int value)
{
    m_saturationConfiguration = value;
    emit saturationConfigurationChanged();
}

void ProcessingPreset::setAutoSaturationCompensation(const Number& value)
{
    m_autoSaturationCompensation = value;
    emit autoSaturationCompensationChanged();
}

void ProcessingPreset::setAutoSaturationPreserveSkinColors(bool value)
{
    m_autoSaturationPreserveSkinColors = value;
    emit autoSaturationPreserveSkinColorsChanged();
}

void ProcessingPreset::setSaturation(const Number& value)
{
    m_saturation = valueAdjustedForRange(value, -100, 200);
    emit saturationChanged();
    if (m_saturationConfiguration != ProcessingConfigurationManual)
        setSaturationConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setSaturationSkinColors(const Number& value)
{
    m_saturationSkinColors = valueAdjustedForRange(value, -100, 200);
    emit saturationSkinColorsChanged();
    if (m_saturationConfiguration != ProcessingConfigurationManual)
        setSaturationConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setSharpeningConfiguration(int value)
{
    m_sharpeningConfiguration = value;
    emit sharpeningConfigurationChanged();
    emit detailAutoChanged();
}

void ProcessingPreset::setAutoSharpeningCompensation(const Number& value)
{
    m_autoSharpeningCompensation = value;
    emit autoSharpeningCompensationChanged();
}

void ProcessingPreset::setSharpening(const Number& value)
{
    m_sharpening = valueAdjustedForRange(value, 0, 100);
    emit sharpeningChanged();
    if (m_sharpeningConfiguration != ProcessingConfigurationManual)
        setSharpeningConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setLuminanceNoiseConfiguration(int value)
{
    m_luminanceNoiseConfiguration = value;
    emit luminanceNoiseConfigurationChanged();
    emit detailAutoChanged();
}

void ProcessingPreset::setAutoLuminanceNoiseCompensation(const Number& value)
{
    m_autoLuminanceNoiseCompensation = value;
    emit autoLuminanceNoiseCompensationChanged();
}

void ProcessingPreset::setLuminanceNoise(const Number& value)
{
    m_luminanceNoise = valueAdjustedForRange(value, 0, 100);
    emit luminanceNoiseChanged();
    if (m_luminanceNoiseConfiguration != ProcessingConfigurationManual)
        setLuminanceNoiseConfiguration(ProcessingConfigurationManual);
}

void ProcessingPreset::setColorNoiseConfiguration(int value)
{
    m_colorNoiseConfiguration = value;
    emit colorNoiseConfigurationChanged();
    emit detailAutoChanged();
}

void ProcessingPreset::setAutoColorNoiseCompensation(const Number& value)
{
    m_autoColorNoiseCompensation = value;
    emit autoColorNoiseCompensationChanged();
}

void ProcessingPreset::setColorNoise(const Number& value)
{
    m_colorNoise = valueAdjustedForRange(value, 0, 100);
    emit colorNoiseChanged();
    if (m_colorNoiseConfiguration != ProcessingConfigurationManual)
        setColorNoiseConfiguration(ProcessingConfigurationManual);
}

// ---- copying ----

ProcessingPresetPtr ProcessingPreset::copy() const
{
    auto preset = std::make_shared<ProcessingPreset>();
    preset->copyDataFrom(*this);
    return preset;
}

void ProcessingPreset::copyDataFrom(const ProcessingPreset& source)
{
    setCropAspectRatio(source.m_cropAspectRatio);
    copyColorCorrectionSettingsFromPreset(source);
    copyExposureSettingsFromPreset(source);
    copyContrastSettingsFromPreset(source);
    copySaturationSettingsFromPreset(source);
    copySharpeningSettingsFromPreset(source);
    copyLuminanceNoiseSettingsFromPreset(source);
    copyColorNoiseSettingsFromPreset(source);
}

void ProcessingPreset::copyColorCorrectionSettingsFromPreset(const ProcessingPreset& source)
{
    setBlueYellowShift(source.m_blueYellowShift);
    setGreenMagentaShift(source.m_greenMagentaShift);
    setAutoColorCorrectionCompensation(source.m_autoColorCorrectionCompensation);
    setColorCorrectionConfiguration(source.m_colorCorrectionConfiguration);
}

void ProcessingPreset::copyExposureSettingsFromPreset(const ProcessingPreset& source)
{
    setExposure(source.m_exposure);
    setHighlights(source.m_highlights);
    setShadows(source.m_shadows);
    setWhites(source.m_whites);
    setBlacks(source.m_blacks);
    setAutoExposureCompensation(source.m_autoExposureCompensation);
    setExposureConfiguration(source.m_exposureConfiguration);
}

void ProcessingPreset::copyContrastSettingsFromPreset(const ProcessingPreset& source)
{
    setContrast(source.m_contrast);
    setClarity(source.m_clarity);
    setAutoContrastCompensation(source.m_autoContrastCompensation);
    setContrastConfiguration(source.m_contrastConfiguration);
}

void ProcessingPreset::copySaturationSettingsFromPreset(const ProcessingPreset& source)
{
    setAutoSaturationPreserveSkinColors(source.m_autoSaturationPreserveSkinColors);
    setSaturation(source.m_saturation);
    setSaturationSkinColors(source.m_saturationSkinColors);
    setAutoSaturationCompensation(source.m_autoSaturationCompensation);
    setSaturationConfiguration(source.m_saturationConfiguration);
}

void ProcessingPreset::copySharpeningSettingsFromPreset(const ProcessingPreset& source)
{
    setSharpening(source.m_sharpening);
    setAutoSharpeningCompensation(source.m_autoSharpeningCompensation);
    setSharpeningConfiguration(source.m_sharpeningConfiguration);
}

void ProcessingPreset::copyLuminanceNoiseSettingsFromPreset(const ProcessingPreset& source)
{
    setLuminanceNoise(source.m_luminanceNoise);
    setAutoLuminanceNoiseCompensation(source.m_autoLuminanceNoiseCompensation);
    setLuminanceNoiseConfiguration(source.m_luminanceNoiseConfiguration);
}

void ProcessingPreset::copyColorNoiseSettingsFromPreset(const ProcessingPreset& source)
{
    setColorNoise(source.m_colorNoise);
    setAutoColorNoiseCompensation(source.m_autoColorNoiseCompensation);
    setColorNoiseConfiguration(source.m_colorNoiseConfiguration);
}

void ProcessingPreset::copyDefinedFieldsFromPreset(const ProcessingPreset& source)
{
    if (source.m_cropAspectRatio)
        setCropAspectRatio(source.m_cropAspectRatio);
    if (source.m_colorCorrectionConfiguration != ProcessingConfigurationUndefined)
        copyColorCorrectionSettingsFromPreset(source);
    if (source.m_exposureConfiguration != ProcessingConfigurationUndefined)
        copyExposureSettingsFromPreset(source);
    if (source.m_contrastConfiguration != ProcessingConfigurationUndefined)
        copyContrastSettingsFromPreset(source);
    if (source.m_saturationConfiguration != ProcessingConfigurationUndefined)
        copySaturationSettingsFromPreset(source);
    if (source.m_sharpeningConfiguration != ProcessingConfigurationUndefined)
        copySharpeningSettingsFromPreset(source);
    if (source.m_luminanceNoiseConfiguration != ProcessingConfigurationUndefined)
        copyLuminanceNoiseSettingsFromPreset(source);
    if (source.m_colorNoiseConfiguration != ProcessingConfigurationUndefined)
        copyColorNoiseSettingsFromPreset(source);
}

void ProcessingPreset::copyCompensatedAutoSettingsFromPreset(const ProcessingPreset& analysed)
{
    // The value setters switch a group to Manual on the way; each group is set
    // back to Auto at its end.
    if (m_colorCorrectionConfiguration == ProcessingConfigurationAuto) {
        setBlueYellowShift(compensated(analysed.m_blueYellowShift, m_autoColorCorrectionCompensation));
        setGreenMagentaShift(analysed.m_greenMagentaShift);
        setColorCorrectionConfiguration(ProcessingConfigurationAuto);
    }
    if (m_exposureConfiguration == ProcessingConfigurationAuto) {
        setExposure(compensated(analysed.m_exposure, m_autoExposureCompensation));
        setHighlights(analysed.m_highlights);
        setShadows(analysed.m_shadows);
        setWhites(analysed.m_whites);
        setBlacks(analysed.m_blacks);
        setExposureConfiguration(ProcessingConfigurationAuto);
    }
    if (m_contrastConfiguration == ProcessingConfigurationAuto) {
        setContrast(compensated(analysed.m_contrast, m_autoContrastCompensation));
        setClarity(analysed.m_clarity);
        setContrastConfiguration(ProcessingConfigurationAuto);
    }
    if (m_saturationConfiguration == ProcessingConfigurationAuto) {
        setSaturation(compensated(analysed.m_saturation, m_autoSaturationCompensation));
        setSaturationSkinColors(m_autoSaturationPreserveSkinColors ? 0 : m_saturation);
        setSaturationConfiguration(ProcessingConfigurationAuto);
    }
    if (m_sharpeningConfiguration == ProcessingConfigurationAuto) {
        setSharpening(compensated(analysed.m_sharpening, m_autoSharpeningCompensation));
        setSharpeningConfiguration(ProcessingConfigurationAuto);
    }
    if (m_luminanceNoiseConfiguration == ProcessingConfigurationAuto) {
        setLuminanceNoise(compensated(analysed.m_luminanceNoise, m_autoLuminanceNoiseCompensation));
        setLuminanceNoiseConfiguration(ProcessingConfigurationAuto);
    }
    if (m_colorNoiseConfiguration == ProcessingConfigurationAuto) {
        setColorNoise(compensated(analysed.m_colorNoise, m_autoColorNoiseCompensation));
        setColorNoiseConfiguration(ProcessingConfigurationAuto);
    }
}

// ---- resets and predefined configurations ----

void ProcessingPreset::resetColorCorrection()
{
    setColorCorrectionConfiguration(ProcessingConfigurationManual);
    setAutoColorCorrectionCompensation(kZero);
    setBlueYellowShift(0);
    setGreenMagentaShift(0);
}

void ProcessingPreset::resetExposure()
{
    setExposureConfiguration(ProcessingConfigurationManual);
    setAutoExposureCompensation(kZero);
    setExposure(0);
    setHighlights(0);
    setShadows(0);
    setWhites(0);
    setBlacks(0);
}

void ProcessingPreset::resetContrast()
{
    setContrastConfiguration(ProcessingConfigurationManual);
    setAutoContrastCompensation(kZero);
    setContrast(0);
    setClarity(0);
}

void ProcessingPreset::resetSaturation()
{
    setSaturationConfiguration(ProcessingConfigurationManual);
    setAutoSaturationCompensation(kZero);
    setAutoSaturationPreserveSkinColors(false);
    setSaturation(0);
    setSaturationSkinColors(0);
}

void ProcessingPreset::resetSharpening()
{
    setSharpeningConfiguration(ProcessingConfigurationManual);
    setAutoSharpeningCompensation(kZero);
    setSharpening(0);
}

void ProcessingPreset::resetLuminanceNoise()
{
    setLuminanceNoiseConfiguration(ProcessingConfigurationManual);
    setAutoLuminanceNoiseCompensation(kZero);
    setLuminanceNoise(0);
}

void ProcessingPreset::resetColorNoise()
{
    setColorNoiseConfiguration(ProcessingConfigurationManual);
    setAutoColorNoiseCompensation(kZero);
    setColorNoise(0);
}

void ProcessingPreset::resetDetail()
{
    resetSharpening();
    resetLuminanceNoise();
    resetColorNoise();
}

void ProcessingPreset::resetAllProcessing()
{
    setCropAspectRatio(std::nullopt);
    resetColorCorrection();
    resetExposure();
    resetContrast();
    resetSaturation();
    resetDetail();
}

void ProcessingPreset::configureOriginal()
{
    resetAllProcessing();
}

void ProcessingPreset::configureBasicAuto()
{
    resetColorCorrection();
    setExposureConfiguration(ProcessingConfigurationAuto);
    setAutoExposureCompensation(kZero);
    setContrastConfiguration(ProcessingConfigurationAuto);
    setAutoContrastCompensation(kZero);
    setSaturationConfiguration(ProcessingConfigurationAuto);
    setAutoSaturationCompensation(kZero);
    setAutoSaturationPreserveSkinColors(false);
    setSharpeningConfiguration(ProcessingConfigurationAuto);
    setAutoSharpeningCompensation(kZero);
    resetLuminanceNoise();
    resetColorNoise();
}

void ProcessingPreset::configureBasicAutoWithColor()
{
    configureBasicAuto();
    setColorCorrectionConfiguration(ProcessingConfigurationAuto);
    setAutoColorCorrectionCompensation(kZero);
}

void ProcessingPreset::configureFullAuto()
{
    resetAllProcessing();
    setColorCorrectionConfiguration(ProcessingConfigurationAuto);
    setExposureConfiguration(ProcessingConfigurationAuto);
    setContrastConfiguration(ProcessingConfigurationAuto);
    setSaturationConfiguration(ProcessingConfigurationAuto);
    setSharpeningConfiguration(ProcessingConfigurationAuto);
    setLuminanceNoiseConfiguration(ProcessingConfigurationAuto);
    setColorNoiseConfiguration(ProcessingConfigurationAuto);
}

void ProcessingPreset::setAllProcessingToUndefined()
{
    resetAllProcessing();
    m_cropAspectRatio.reset();
    m_colorCorrectionConfiguration = ProcessingConfigurationUndefined;
    m_exposureConfiguration = ProcessingConfigurationUndefined;
    m_contrastConfiguration = ProcessingConfigurationUndefined;
    m_saturationConfiguration = ProcessingConfigurationUndefined;
    m_sharpeningConfiguration = ProcessingConfigurationUndefined;
    m_luminanceNoiseConfiguration = ProcessingConfigurationUndefined;
    m_colorNoiseConfiguration = ProcessingConfigurationUndefined;
}

bool ProcessingPreset::detailAuto() const
{
    return m_sharpeningConfiguration == ProcessingConfigurationAuto
        && m_luminanceNoiseConfiguration == ProcessingConfigurationAuto
        && m_colorNoiseConfiguration == ProcessingConfigurationAuto;
}

void ProcessingPreset::setDetailAuto(bool value)
{
    const int configuration = value ? ProcessingConfigurationAuto : ProcessingConfigurationManual;
    setSharpeningConfiguration(configuration);
    setAutoSharpeningCompensation(kZero);
    setLuminanceNoiseConfiguration(configuration);
    setAutoLuminanceNoiseCompensation(kZero);
    setColorNoiseConfiguration(configuration);
    setAutoColorNoiseCompensation(kZero);
}

void ProcessingPreset::temporarilyDisableDetailWithoutKVO()
{
    m_tempDisabledSharpeningConfiguration = m_sharpeningConfiguration;
    m_tempDisabledSharpening = m_sharpening;
    m_tempDisabledLuminanceNoiseConfiguration = m_luminanceNoiseConfiguration;
    m_tempDisabledLuminanceNoise = m_luminanceNoise;
    m_tempDisabledColorNoiseConfiguration = m_colorNoiseConfiguration;
    m_tempDisabledColorNoise = m_colorNoise;
    m_sharpeningConfiguration = ProcessingConfigurationManual;
    m_sharpening = 0;
    m_luminanceNoiseConfiguration = ProcessingConfigurationManual;
    m_luminanceNoise = 0;
    m_colorNoiseConfiguration = ProcessingConfigurationManual;
    m_colorNoise = 0;
}

void ProcessingPreset::enableTemporarilyDisabledDetailWithoutKVO()
{
    m_sharpeningConfiguration = m_tempDisabledSharpeningConfiguration;
    m_sharpening = m_tempDisabledSharpening.value_or(0);
    m_luminanceNoiseConfiguration = m_tempDisabledLuminanceNoiseConfiguration;
    m_luminanceNoise = m_tempDisabledLuminanceNoise.value_or(0);
    m_colorNoiseConfiguration = m_tempDisabledColorNoiseConfiguration;
    m_colorNoise = m_tempDisabledColorNoise.value_or(0);
}

// ---- queries ----

bool ProcessingPreset::isOriginalColor() const
{
    return m_colorCorrectionConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoColorCorrectionCompensation) == 0 && m_blueYellowShift == 0
        && m_greenMagentaShift == 0;
}

bool ProcessingPreset::isOriginalExposure() const
{
    return m_exposureConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoExposureCompensation) == 0 && m_exposure == 0 && m_highlights == 0
        && m_shadows == 0 && m_whites == 0 && m_blacks == 0;
}

bool ProcessingPreset::isOriginalContrast() const
{
    return m_contrastConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoContrastCompensation) == 0 && m_contrast == 0 && m_clarity == 0;
}

bool ProcessingPreset::isOriginalSaturation() const
{
    return m_saturationConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoSaturationCompensation) == 0 && !m_autoSaturationPreserveSkinColors
        && m_saturation == 0 && m_saturationSkinColors == 0;
}

bool ProcessingPreset::isOriginalSharpening() const
{
    return m_sharpeningConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoSharpeningCompensation) == 0 && m_sharpening == 0;
}

bool ProcessingPreset::isOriginalLuminanceNoise() const
{
    return m_luminanceNoiseConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoLuminanceNoiseCompensation) == 0 && m_luminanceNoise == 0;
}

bool ProcessingPreset::isOriginalColorNoise() const
{
    return m_colorNoiseConfiguration == ProcessingConfigurationManual
        && integerPart(m_autoColorNoiseCompensation) == 0 && m_colorNoise == 0;
}

// ---- the "processing" element ----

void ProcessingPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    const unsigned l = indentLevel + 1;
    // A group is its configuration child, then its compensation (Auto) or its
    // values (Manual); an undefined group leaves no trace.
    auto group = [&](int configuration, const char* autoKey) {
        if (configuration != ProcessingConfigurationUndefined)
            appendBoolean(configuration == ProcessingConfigurationAuto, autoKey, xml, l);
    };
    auto whenAuto = [&](int configuration, const Number& compensation, const char* key) {
        if (configuration == ProcessingConfigurationAuto)
            appendObject(compensation, key, xml, l);
    };
    auto value = [&](int v, const char* key) { appendObject(Number(Decimal(v)), key, xml, l); };
    const bool manual[] = {
        m_colorCorrectionConfiguration == ProcessingConfigurationManual,
        m_exposureConfiguration == ProcessingConfigurationManual,
        m_contrastConfiguration == ProcessingConfigurationManual,
        m_saturationConfiguration == ProcessingConfigurationManual,
        m_sharpeningConfiguration == ProcessingConfigurationManual,
        m_luminanceNoiseConfiguration == ProcessingConfigurationManual,
        m_colorNoiseConfiguration == ProcessingConfigurationManual,
    };

    appendTag(QStringLiteral("processing"), false, xml, indentLevel);
    appendObject(m_cropAspectRatio, "cropAspectRatio", xml, l);

    group(m_colorCorrectionConfiguration, "colorCorrectionAuto");
    whenAuto(
        m_colorCorrectionConfiguration, m_autoColorCorrectionCompensation, "autoColorCorrectionCompensation");
    if (manual[0]) {
        value(m_blueYellowShift, "blueYellowShift");
        value(m_greenMagentaShift, "greenMagentaShift");
    }

    group(m_exposureConfiguration, "exposureAuto");
    whenAuto(m_exposureConfiguration, m_autoExposureCompensation, "autoExposureCompensation");
    if (manual[1]) {
        value(m_exposure, "exposure");
        value(m_highlights, "highlights");
        value(m_shadows, "shadows");
        value(m_whites, "whites");
        value(m_blacks, "blacks");
    }

    group(m_contrastConfiguration, "contrastAuto");
    whenAuto(m_contrastConfiguration, m_autoContrastCompensation, "autoContrastCompensation");
    if (manual[2]) {
        value(m_contrast, "contrast");
        value(m_clarity, "clarity");
    }

    group(m_saturationConfiguration, "saturationAuto");
    if (m_saturationConfiguration != ProcessingConfigurationUndefined)
        appendBoolean(m_autoSaturationPreserveSkinColors, "autoSaturationPreserveSkinColors", xml, l);
    whenAuto(m_saturationConfiguration, m_autoSaturationCompensation, "autoSaturationCompensation");
    if (manual[3]) {
        value(m_saturation, "saturation");
        value(m_saturationSkinColors, "saturationSkinColors");
    }

    group(m_sharpeningConfiguration, "sharpeningAuto");
    whenAuto(m_sharpeningConfiguration, m_autoSharpeningCompensation, "autoSharpeningCompensation");
    if (manual[4])
        value(m_sharpening, "sharpening");

    group(m_luminanceNoiseConfiguration, "luminanceNoiseAuto");
    whenAuto(
        m_luminanceNoiseConfiguration, m_autoLuminanceNoiseCompensation, "autoLuminanceNoiseCompensation");
    if (manual[5])
        value(m_luminanceNoise, "luminanceNoise");

    group(m_colorNoiseConfiguration, "colorNoiseAuto");
    whenAuto(m_colorNoiseConfiguration, m_autoColorNoiseCompensation, "autoColorNoiseCompensation");
    if (manual[6])
        value(m_colorNoise, "colorNoise");

    appendTag(QStringLiteral("processing"), true, xml, indentLevel);
}

int ProcessingPreset::readProcessingConfigurationNamed(const char* name, const XMLParser::Element* element)
{
    const char* text = element ? element->getSubElementText(name) : nullptr;
    if (!text)
        return ProcessingConfigurationUndefined;
    return std::strcmp(text, "YES") == 0 ? ProcessingConfigurationAuto : ProcessingConfigurationManual;
}

ProcessingPresetPtr ProcessingPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    if (!element || std::strcmp(element->getName(), "processing") != 0) {
        Log::line(QStringLiteral("ERROR: wrong XML element in the processing preset: \"%1\"")
                      .arg(QString::fromUtf8(element ? element->getName() : "")));
        return nullptr;
    }
    auto p = std::make_shared<ProcessingPreset>();
    if (const std::optional<QString> ratio = readStringProperty("cropAspectRatio", element))
        p->setCropAspectRatio(ratio);

    // Each group: its configuration first, then what that configuration stores.
    auto read = [&](const char* autoKey, auto setConfiguration, const char* compensationKey,
                    auto setCompensation, auto readValues) {
        const int configuration = readProcessingConfigurationNamed(autoKey, element);
        (p.get()->*setConfiguration)(configuration);
        if (configuration == ProcessingConfigurationAuto)
            (p.get()->*setCompensation)(readNumberProperty(compensationKey, element));
        else if (configuration == ProcessingConfigurationManual)
            readValues();
        return configuration;
    };
    auto number = [&](const char* key) { return readNumberProperty(key, element); };

    read("colorCorrectionAuto", &ProcessingPreset::setColorCorrectionConfiguration,
        "autoColorCorrectionCompensation", &ProcessingPreset::setAutoColorCorrectionCompensation, [&] {
            p->setBlueYellowShift(number("blueYellowShift"));
            p->setGreenMagentaShift(number("greenMagentaShift"));
        });
    read("exposureAuto", &ProcessingPreset::setExposureConfiguration, "autoExposureCompensation",
        &ProcessingPreset::setAutoExposureCompensation, [&] {
            p->setExposure(number("exposure"));
            p->setHighlights(number("highlights"));
            p->setShadows(number("shadows"));
            p->setWhites(number("whites"));
            p->setBlacks(number("blacks"));
        });
    read("contrastAuto", &ProcessingPreset::setContrastConfiguration, "autoContrastCompensation",
        &ProcessingPreset::setAutoContrastCompensation, [&] {
            p->setContrast(number("contrast"));
            p->setClarity(number("clarity"));
        });
    {
        const int configuration = readProcessingConfigurationNamed("saturationAuto", element);
        p->setSaturationConfiguration(configuration);
        if (configuration != ProcessingConfigurationUndefined)
            p->setAutoSaturationPreserveSkinColors(
                readBooleanProperty("autoSaturationPreserveSkinColors", element));
        if (configuration == ProcessingConfigurationAuto) {
            p->setAutoSaturationCompensation(number("autoSaturationCompensation"));
        } else if (configuration == ProcessingConfigurationManual) {
            p->setSaturation(number("saturation"));
            p->setSaturationSkinColors(number("saturationSkinColors"));
        }
    }
    read("sharpeningAuto", &ProcessingPreset::setSharpeningConfiguration, "autoSharpeningCompensation",
        &ProcessingPreset::setAutoSharpeningCompensation, [&] { p->setSharpening(number("sharpening")); });
    read("luminanceNoiseAuto", &ProcessingPreset::setLuminanceNoiseConfiguration,
        "autoLuminanceNoiseCompensation", &ProcessingPreset::setAutoLuminanceNoiseCompensation,
        [&] { p->setLuminanceNoise(number("luminanceNoise")); });
    read("colorNoiseAuto", &ProcessingPreset::setColorNoiseConfiguration, "autoColorNoiseCompensation",
        &ProcessingPreset::setAutoColorNoiseCompensation, [&] { p->setColorNoise(number("colorNoise")); });
    return p;
}

// ---- the engine record ----

GLMCPP::ProcessingPreset* ProcessingPreset::cppProcessingPreset()
{
    if (!m_cppPreset)
        m_cppPreset = std::make_unique<GLMCPP::ProcessingPreset>();
    GLMCPP::ProcessingPreset& r = *m_cppPreset;
    auto isAuto = [](int configuration) { return configuration == ProcessingConfigurationAuto; };
    if (m_colorCorrectionConfiguration != ProcessingConfigurationUndefined) {
        r.colorCorrectionAuto = isAuto(m_colorCorrectionConfiguration);
        r.autoColorCorrectionCompensation = integerPart(m_autoColorCorrectionCompensation);
        r.blueYellowShift = m_blueYellowShift;
        r.greenMagentaShift = m_greenMagentaShift;
    }
    if (m_exposureConfiguration != ProcessingConfigurationUndefined) {
        r.exposureAuto = isAuto(m_exposureConfiguration);
        r.autoExposureCompensation = integerPart(m_autoExposureCompensation);
        r.exposure = m_exposure;
        r.highlights = m_highlights;
        r.shadows = m_shadows;
        r.whites = m_whites;
        r.blacks = m_blacks;
    }
    if (m_contrastConfiguration != ProcessingConfigurationUndefined) {
        r.contrastAuto = isAuto(m_contrastConfiguration);
        r.autoContrastCompensation = integerPart(m_autoContrastCompensation);
        r.contrast = m_contrast;
        r.clarity = m_clarity;
    }
    if (m_saturationConfiguration != ProcessingConfigurationUndefined) {
        r.saturationAuto = isAuto(m_saturationConfiguration);
        r.autoSaturationCompensation = integerPart(m_autoSaturationCompensation);
        r.autoSaturationPreserveSkinColors = m_autoSaturationPreserveSkinColors;
        r.saturation = m_saturation;
        r.saturationSkinColors = m_saturationSkinColors;
    }
    if (m_sharpeningConfiguration != ProcessingConfigurationUndefined) {
        r.sharpeningAuto = isAuto(m_sharpeningConfiguration);
        r.autoSharpeningCompensation = integerPart(m_autoSharpeningCompensation);
        r.sharpening = m_sharpening;
    }
    if (m_luminanceNoiseConfiguration != ProcessingConfigurationUndefined) {
        r.luminanceNoiseAuto = isAuto(m_luminanceNoiseConfiguration);
        r.autoLuminanceNoiseCompensation = integerPart(m_autoLuminanceNoiseCompensation);
        r.luminanceNoise = m_luminanceNoise;
    }
    if (m_colorNoiseConfiguration != ProcessingConfigurationUndefined) {
        r.colorNoiseAuto = isAuto(m_colorNoiseConfiguration);
        r.autoColorNoiseCompensation = integerPart(m_autoColorNoiseCompensation);
        r.colorNoise = m_colorNoise;
    }
    return m_cppPreset.get();
}

void ProcessingPreset::updateFromCppProcessingPreset()
{
    if (!m_cppPreset) {
        m_cppPreset = std::make_unique<GLMCPP::ProcessingPreset>();
        Log::line(
            QStringLiteral("WARNING: updating the processing preset from a newly generated CPP preset!"));
    }
    const GLMCPP::ProcessingPreset& r = *m_cppPreset;
    auto differs
        = [](const Number& current, int recorded) { return !current || *current != Decimal(recorded); };
    auto configurationOf = [](bool automatic) {
        return automatic ? ProcessingConfigurationAuto : ProcessingConfigurationManual;
    };

    if (r.greenMagentaShift != m_greenMagentaShift)
        setGreenMagentaShift(r.greenMagentaShift);
    if (r.blueYellowShift != m_blueYellowShift)
        setBlueYellowShift(r.blueYellowShift);
    if (differs(m_autoColorCorrectionCompensation, r.autoColorCorrectionCompensation))
        setAutoColorCorrectionCompensation(Decimal(r.autoColorCorrectionCompensation));
    if (configurationOf(r.colorCorrectionAuto) != m_colorCorrectionConfiguration)
        setColorCorrectionConfiguration(configurationOf(r.colorCorrectionAuto));

    if (r.exposure != m_exposure)
        setExposure(r.exposure);
    if (r.highlights != m_highlights)
        setHighlights(r.highlights);
    if (r.shadows != m_shadows)
        setShadows(r.shadows);
    if (r.whites != m_whites)
        setWhites(r.whites);
    if (r.blacks != m_blacks)
        setBlacks(r.blacks);
    if (differs(m_autoExposureCompensation, r.autoExposureCompensation))
        setAutoExposureCompensation(Decimal(r.autoExposureCompensation));
    if (configurationOf(r.exposureAuto) != m_exposureConfiguration)
        setExposureConfiguration(configurationOf(r.exposureAuto));

    if (r.contrast != m_contrast)
        setContrast(r.contrast);
    if (r.clarity != m_clarity)
        setClarity(r.clarity);
    if (differs(m_autoContrastCompensation, r.autoContrastCompensation))
        setAutoContrastCompensation(Decimal(r.autoContrastCompensation));
    if (configurationOf(r.contrastAuto) != m_contrastConfiguration)
        setContrastConfiguration(configurationOf(r.contrastAuto));

    if (r.saturation != m_saturation)
        setSaturation(r.saturation);
    if (r.saturationSkinColors != m_saturationSkinColors)
        setSaturationSkinColors(r.saturationSkinColors);
    if (r.autoSaturationPreserveSkinColors != m_autoSaturationPreserveSkinColors)
        setAutoSaturationPreserveSkinColors(r.autoSaturationPreserveSkinColors);
    if (differs(m_autoSaturationCompensation, r.autoSaturationCompensation))
        setAutoSaturationCompensation(Decimal(r.autoSaturationCompensation));
    if (configurationOf(r.saturationAuto) != m_saturationConfiguration)
        setSaturationConfiguration(configurationOf(r.saturationAuto));

    if (r.sharpening != m_sharpening)
        setSharpening(r.sharpening);
    if (differs(m_autoSharpeningCompensation, r.autoSharpeningCompensation))
        setAutoSharpeningCompensation(Decimal(r.autoSharpeningCompensation));
    if (configurationOf(r.sharpeningAuto) != m_sharpeningConfiguration)
        setSharpeningConfiguration(configurationOf(r.sharpeningAuto));

    if (r.luminanceNoise != m_luminanceNoise)
        setLuminanceNoise(r.luminanceNoise);
    if (differs(m_autoLuminanceNoiseCompensation, r.autoLuminanceNoiseCompensation))
        setAutoLuminanceNoiseCompensation(Decimal(r.autoLuminanceNoiseCompensation));
    if (configurationOf(r.luminanceNoiseAuto) != m_luminanceNoiseConfiguration)
        setLuminanceNoiseConfiguration(configurationOf(r.luminanceNoiseAuto));

    if (r.colorNoise != m_colorNoise)
        setColorNoise(r.colorNoise);
    if (differs(m_autoColorNoiseCompensation, r.autoColorNoiseCompensation))
        setAutoColorNoiseCompensation(Decimal(r.autoColorNoiseCompensation));
    if (configurationOf(r.colorNoiseAuto) != m_colorNoiseConfiguration)
        setColorNoiseConfiguration(configurationOf(r.colorNoiseAuto));
}
