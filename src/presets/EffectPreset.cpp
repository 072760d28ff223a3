#include "presets/EffectPreset.h"

#include "platform/foundation/Log.h"

#include <algorithm>
#include <cstring>

namespace {

// A float as settings files write it: up to seven significant digits, no
// trailing zeros ("0", "16", "-20", "12.5").
std::optional<QString> floatText(float v)
{
    return QString::number(static_cast<double>(v), 'g', 7);
}

} // namespace

const char* const EffectPreset::blendingModeNames[16] = {
    "Normal",
    "Multiply",
    "Screen",
    "Overlay",
    "Darken",
    "Lighten",
    "Color Dodge",
    "Color Burn",
    "Soft Light",
    "Hard Light",
    "Difference",
    "Exclusion",
    "Hue",
    "Saturation",
    "Color",
    "Luminosity",
};

EffectPreset::EffectPreset(int32_t effectType, QObject* parent)
    : XMLPreset(parent)
    , m_effectType(effectType)
{
    setOpacity(Decimal(100));
    setBlendingMode(QStringLiteral("Normal"));
    m_monoMode = QStringLiteral("Lightness");
    m_monoChannelMixerRed = Decimal(40);
    m_monoChannelMixerGreen = Decimal(40);
    m_monoChannelMixerBlue = Decimal(20);
    m_monoInvertLightness = false;
    m_monoDesaturateHighlights = true;
    m_monoContrast = Decimal(20);
    m_monoExposure = Decimal(0);
    m_monoHighlights = Decimal(0);
    m_monoShadows = Decimal(0);
    m_monoWhites = Decimal(0);
    m_monoBlacks = Decimal(0);
    m_charcoalRadius = Decimal(20);
    m_charcoalSaturation = Decimal(150);
    m_charcoalContrast = Decimal(20);
    m_charcoalExposure = Decimal(0);
    m_mysticGlowTintColor = QStringLiteral("None");
    m_mysticGlowSaturation = Decimal(0);
    m_mysticGlowExposure = Decimal(0);
    m_mysticGlowContrast = Decimal(0);
    m_textureName = QStringLiteral("Wet paper");
    m_textureBlendWithImage = true;
    m_textureIntense = false;
    m_grainAmount = Decimal(100);
    m_grainBlendWithImage = true;
    m_grainIntense = false;
    m_vignettingBright = false;
    m_vignettingIntense = false;
}

EffectPreset::~EffectPreset() = default;

EffectPresetPtr EffectPreset::createWithEffectTypeName(const std::optional<QString>& name)
{
    const int32_t type = effectTypeByName(name);
    if (type < 0) {
        Log::line(QStringLiteral("WARNING: cannot initialize an EffectPreset of a wrong type \"%1\"")
                      .arg(name ? *name : QStringLiteral("(null)")));
        return nullptr;
    }
    return std::make_shared<EffectPreset>(type);
}

EffectPresetPtr EffectPreset::copy() const
{
    auto effect = std::make_shared<EffectPreset>(m_effectType);
    effect->copyDataFrom(*this);
    return effect;
}

void EffectPreset::copyDataFrom(const EffectPreset& other)
{
    setOpacity(other.m_opacity);
    setBlendingMode(other.m_blendingMode);
    setMonoTintColor(other.m_monoTintColor);
    setMonoMode(other.m_monoMode);
    setMonoChannelMixerRed(other.m_monoChannelMixerRed);
    setMonoChannelMixerGreen(other.m_monoChannelMixerGreen);
    setMonoChannelMixerBlue(other.m_monoChannelMixerBlue);
    setMonoInvertLightness(other.m_monoInvertLightness);
    setMonoDesaturateHighlights(other.m_monoDesaturateHighlights);
    setMonoContrast(other.m_monoContrast);
    setMonoExposure(other.m_monoExposure);
    setMonoHighlights(other.m_monoHighlights);
    setMonoShadows(other.m_monoShadows);
    setMonoWhites(other.m_monoWhites);
    setMonoBlacks(other.m_monoBlacks);
    setCharcoalRadius(other.m_charcoalRadius);
    setCharcoalSaturation(other.m_charcoalSaturation);
    setCharcoalContrast(other.m_charcoalContrast);
    setCharcoalExposure(other.m_charcoalExposure);
    setMysticGlowTintColor(other.m_mysticGlowTintColor);
    setMysticGlowSaturation(other.m_mysticGlowSaturation);
    setMysticGlowExposure(other.m_mysticGlowExposure);
    setMysticGlowContrast(other.m_mysticGlowContrast);
    setTextureName(other.m_textureName);
    setTextureBlendWithImage(other.m_textureBlendWithImage);
    setTextureIntense(other.m_textureIntense);
    setGrainAmount(other.m_grainAmount);
    setGrainBlendWithImage(other.m_grainBlendWithImage);
    setGrainIntense(other.m_grainIntense);
    setVignettingBright(other.m_vignettingBright);
    setVignettingIntense(other.m_vignettingIntense);
}

QString EffectPreset::effectNameFromType(int32_t effectType)
{
    if (effectType < 0 || effectType >= kEffectTypeCount)
        return QString();
    return QString::fromUtf8(effectTypeNames[effectType]);
}

int32_t EffectPreset::effectTypeByName(const std::optional<QString>& name)
{
    if (!name)
        return -1;
    return effectTypeFromName(name->toUtf8().constData());
}

int EffectPreset::blendingModeByName(const std::optional<QString>& name)
{
    if (!name)
        return 0;
    const QByteArray bytes = name->toUtf8();
    for (int i = 0; i < 16; ++i) {
        if (std::strcmp(bytes.constData(), blendingModeNames[i]) == 0)
            return i;
    }
    return 0;
}

void EffectPreset::setOpacity(const Number& value)
{
    m_opacity = value;
    emit opacityChanged();
}

void EffectPreset::setBlendingMode(const std::optional<QString>& value)
{
    m_blendingMode = value;
    emit blendingModeChanged();
}

void EffectPreset::setMonoTintColor(const LABColor& value)
{
    m_monoTintColor = value;
    emit monoTintColorChanged();
}

void EffectPreset::setMonoMode(const std::optional<QString>& value)
{
    m_monoMode = value;
    emit monoModeChanged();
}

void EffectPreset::setMonoChannelMixerRed(const Number& value)
{
    m_monoChannelMixerRed = value;
    emit monoChannelMixerRedChanged();
}

void EffectPreset::setMonoChannelMixerGreen(const Number& value)
{
    m_monoChannelMixerGreen = value;
    emit monoChannelMixerGreenChanged();
}

void EffectPreset::setMonoChannelMixerBlue(const Number& value)
{
    m_monoChannelMixerBlue = value;
    emit monoChannelMixerBlueChanged();
}

void EffectPreset::setMonoInvertLightness(bool value)
{
    m_monoInvertLightness = value;
    emit monoInvertLightnessChanged();
}

void EffectPreset::setMonoDesaturateHighlights(bool value)
{
    m_monoDesaturateHighlights = value;
    emit monoDesaturateHighlightsChanged();
}

void EffectPreset::setMonoContrast(const Number& value)
{
    m_monoContrast = value;
    emit monoContrastChanged();
}

void EffectPreset::setMonoExposure(const Number& value)
{
    m_monoExposure = value;
    emit monoExposureChanged();
}

void EffectPreset::setMonoHighlights(const Number& value)
{
    m_monoHighlights = value;
    emit monoHighlightsChanged();
}

void EffectPreset::setMonoShadows(const Number& value)
{
    m_monoShadows = value;
    emit monoShadowsChanged();
}

void EffectPreset::setMonoWhites(const Number& value)
{
    m_monoWhites = value;
    emit monoWhitesChanged();
}

void EffectPreset::setMonoBlacks(const Number& value)
{
    m_monoBlacks = value;
    emit monoBlacksChanged();
}

void EffectPreset::setCharcoalRadius(const Number& value)
{
    m_charcoalRadius = value;
    emit charcoalRadiusChanged();
}

void EffectPreset::setCharcoalSaturation(const Number& value)
{
    m_charcoalSaturation = value;
    emit charcoalSaturationChanged();
}

void EffectPreset::setCharcoalContrast(const Number& value)
{
    m_charcoalContrast = value;
    emit charcoalContrastChanged();
}

void EffectPreset::setCharcoalExposure(const Number& value)
{
    m_charcoalExposure = value;
    emit charcoalExposureChanged();
}

void EffectPreset::setMysticGlowTintColor(const std::optional<QString>& value)
{
    m_mysticGlowTintColor = value;
    emit mysticGlowTintColorChanged();
}

void EffectPreset::setMysticGlowSaturation(const Number& value)
{
    m_mysticGlowSaturation = value;
    emit mysticGlowSaturationChanged();
}

void EffectPreset::setMysticGlowExposure(const Number& value)
{
    m_mysticGlowExposure = value;
    emit mysticGlowExposureChanged();
}

void EffectPreset::setMysticGlowContrast(const Number& value)
{
    m_mysticGlowContrast = value;
    emit mysticGlowContrastChanged();
}

void EffectPreset::setTextureName(const std::optional<QString>& value)
{
    m_textureName = value;
    emit textureNameChanged();
}

void EffectPreset::setTextureBlendWithImage(bool value)
{
    m_textureBlendWithImage = value;
    emit textureBlendWithImageChanged();
}

void EffectPreset::setTextureIntense(bool value)
{
    m_textureIntense = value;
    emit textureIntenseChanged();
}

void EffectPreset::setGrainAmount(const Number& value)
{
    m_grainAmount = value;
    emit grainAmountChanged();
}

void EffectPreset::setGrainBlendWithImage(bool value)
{
    m_grainBlendWithImage = value;
    emit grainBlendWithImageChanged();
}

void EffectPreset::setGrainIntense(bool value)
{
    m_grainIntense = value;
    emit grainIntenseChanged();
}

void EffectPreset::setVignettingBright(bool value)
{
    m_vignettingBright = value;
    emit vignettingBrightChanged();
}

void EffectPreset::setVignettingIntense(bool value)
{
    m_vignettingIntense = value;
    emit vignettingIntenseChanged();
}

void EffectPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    const unsigned l = indentLevel + 1;
    appendTag(QStringLiteral("effect"), false, xml, indentLevel);
    appendObject(std::optional<QString>(effectTypeName()), "type", xml, l);
    appendObject(m_opacity, "opacity", xml, l);
    appendObject(m_blendingMode, "blendingMode", xml, l);
    switch (m_effectType) {
    case EffectTypeMonochrome:
        appendTag(QStringLiteral("monoTintColor"), false, xml, l);
        appendObject(floatText(m_monoTintColor.labL), "labL", xml, l + 1);
        appendObject(floatText(m_monoTintColor.labA), "labA", xml, l + 1);
        appendObject(floatText(m_monoTintColor.labB), "labB", xml, l + 1);
        appendTag(QStringLiteral("monoTintColor"), true, xml, l);
        appendObject(m_monoMode, "monoMode", xml, l);
        appendObject(m_monoChannelMixerRed, "monoChannelMixerRed", xml, l);
        appendObject(m_monoChannelMixerGreen, "monoChannelMixerGreen", xml, l);
        appendObject(m_monoChannelMixerBlue, "monoChannelMixerBlue", xml, l);
        appendBoolean(m_monoInvertLightness, "monoInvertLightness", xml, l);
        appendBoolean(m_monoDesaturateHighlights, "monoDesaturateHighlights", xml, l);
        appendObject(m_monoContrast, "monoContrast", xml, l);
        appendObject(m_monoExposure, "monoExposure", xml, l);
        appendObject(m_monoHighlights, "monoHighlights", xml, l);
        appendObject(m_monoShadows, "monoShadows", xml, l);
        appendObject(m_monoWhites, "monoWhites", xml, l);
        appendObject(m_monoBlacks, "monoBlacks", xml, l);
        break;
    case EffectTypeCharcoalDrawing:
        appendObject(m_charcoalRadius, "charcoalRadius", xml, l);
        appendObject(m_charcoalSaturation, "charcoalSaturation", xml, l);
        appendObject(m_charcoalContrast, "charcoalContrast", xml, l);
        appendObject(m_charcoalExposure, "charcoalExposure", xml, l);
        break;
    case EffectTypeMysticGlow:
        appendObject(m_mysticGlowTintColor, "mysticGlowTintColor", xml, l);
        appendObject(m_mysticGlowSaturation, "mysticGlowSaturation", xml, l);
        appendObject(m_mysticGlowExposure, "mysticGlowExposure", xml, l);
        appendObject(m_mysticGlowContrast, "mysticGlowContrast", xml, l);
        break;
    case EffectTypeTexture:
        appendObject(m_textureName, "textureName", xml, l);
        appendBoolean(m_textureBlendWithImage, "textureBlendWithImage", xml, l);
        appendBoolean(m_textureIntense, "textureIntense", xml, l);
        break;
    case EffectTypeGrain:
        appendObject(m_grainAmount, "grainAmount", xml, l);
        appendBoolean(m_grainBlendWithImage, "grainBlendWithImage", xml, l);
        appendBoolean(m_grainIntense, "grainIntense", xml, l);
        break;
    case EffectTypeVignetting:
        appendBoolean(m_vignettingBright, "vignettingBright", xml, l);
        appendBoolean(m_vignettingIntense, "vignettingIntense", xml, l);
        break;
    default:
        break;
    }
    appendTag(QStringLiteral("effect"), true, xml, indentLevel);
}

EffectPresetPtr EffectPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    if (!element || std::strcmp(element->getName(), "effect") != 0) {
        Log::line(QStringLiteral("ERROR: wrong XML element in the effect preset: \"%1\"")
                      .arg(QString::fromUtf8(element ? element->getName() : "")));
        return nullptr;
    }
    EffectPresetPtr e = createWithEffectTypeName(readStringProperty("type", element));
    if (!e)
        return nullptr;
    // A missing child leaves the property absent, not at its default.
    e->setOpacity(readNumberProperty("opacity", element));
    e->setBlendingMode(readStringProperty("blendingMode", element));
    switch (e->m_effectType) {
    case EffectTypeMonochrome:
        if (const XMLParser::Element* tint = element->findSubElement("monoTintColor")) {
            LABColor color;
            color.labL = static_cast<float>(Decimal::leadingValue(tint->getSubElementText("labL")));
            color.labA = static_cast<float>(Decimal::leadingValue(tint->getSubElementText("labA")));
            color.labB = static_cast<float>(Decimal::leadingValue(tint->getSubElementText("labB")));
            e->setMonoTintColor(color);
        }
        e->setMonoMode(readStringProperty("monoMode", element));
        e->setMonoChannelMixerRed(readNumberProperty("monoChannelMixerRed", element));
        e->setMonoChannelMixerGreen(readNumberProperty("monoChannelMixerGreen", element));
        e->setMonoChannelMixerBlue(readNumberProperty("monoChannelMixerBlue", element));
        e->setMonoInvertLightness(readBooleanProperty("monoInvertLightness", element));
        e->setMonoDesaturateHighlights(readBooleanProperty("monoDesaturateHighlights", element));
        e->setMonoContrast(readNumberProperty("monoContrast", element));
        e->setMonoExposure(readNumberProperty("monoExposure", element));
        e->setMonoHighlights(readNumberProperty("monoHighlights", element));
        e->setMonoShadows(readNumberProperty("monoShadows", element));
        e->setMonoWhites(readNumberProperty("monoWhites", element));
        e->setMonoBlacks(readNumberProperty("monoBlacks", element));
        break;
    case EffectTypeCharcoalDrawing:
        e->setCharcoalRadius(readNumberProperty("charcoalRadius", element));
        e->setCharcoalSaturation(readNumberProperty("charcoalSaturation", element));
        e->setCharcoalContrast(readNumberProperty("charcoalContrast", element));
        e->setCharcoalExposure(readNumberProperty("charcoalExposure", element));
        break;
    case EffectTypeMysticGlow:
        e->setMysticGlowTintColor(readStringProperty("mysticGlowTintColor", element));
        e->setMysticGlowSaturation(readNumberProperty("mysticGlowSaturation", element));
        e->setMysticGlowExposure(readNumberProperty("mysticGlowExposure", element));
        e->setMysticGlowContrast(readNumberProperty("mysticGlowContrast", element));
        break;
    case EffectTypeTexture:
        e->setTextureName(readStringProperty("textureName", element));
        e->setTextureBlendWithImage(readBooleanProperty("textureBlendWithImage", element));
        e->setTextureIntense(readBooleanProperty("textureIntense", element));
        break;
    case EffectTypeGrain:
        e->setGrainAmount(readNumberProperty("grainAmount", element));
        e->setGrainBlendWithImage(readBooleanProperty("grainBlendWithImage", element));
        e->setGrainIntense(readBooleanProperty("grainIntense", element));
        break;
    case EffectTypeVignetting:
        e->setVignettingBright(readBooleanProperty("vignettingBright", element));
        e->setVignettingIntense(readBooleanProperty("vignettingIntense", element));
        break;
    default:
        break;
    }
    return e;
}

GLMCPP::EffectPreset* EffectPreset::cppEffectPreset()
{
    if (!m_cppPreset) {
        m_cppPreset = std::make_unique<GLMCPP::EffectPreset>();
        m_cppPreset->effectType = m_effectType;
    }
    GLMCPP::EffectPreset& r = *m_cppPreset;
    // An absent string goes over as the empty string, which the compositing
    // and the effects treat as a name they do not know.
    r.opacity = static_cast<uint32_t>(std::max(0, integerPart(m_opacity)));
    r.blendingMode = m_blendingMode ? m_blendingMode->toStdString() : std::string();
    r.monoTintColor = m_monoTintColor;
    r.monoMode = m_monoMode ? m_monoMode->toStdString() : std::string();
    r.monoChannelMixerRed = integerPart(m_monoChannelMixerRed);
    r.monoChannelMixerGreen = integerPart(m_monoChannelMixerGreen);
    r.monoChannelMixerBlue = integerPart(m_monoChannelMixerBlue);
    r.monoInvertLightness = m_monoInvertLightness;
    r.monoDesaturateHighlights = m_monoDesaturateHighlights;
    r.monoContrast = integerPart(m_monoContrast);
    r.monoExposure = integerPart(m_monoExposure);
    r.monoHighlights = integerPart(m_monoHighlights);
    r.monoShadows = integerPart(m_monoShadows);
    r.monoWhites = integerPart(m_monoWhites);
    r.monoBlacks = integerPart(m_monoBlacks);
    r.charcoalRadius = integerPart(m_charcoalRadius);
    r.charcoalSaturation = integerPart(m_charcoalSaturation);
    r.charcoalContrast = integerPart(m_charcoalContrast);
    r.charcoalExposure = integerPart(m_charcoalExposure);
    r.mysticGlowTintColor = m_mysticGlowTintColor ? m_mysticGlowTintColor->toStdString() : std::string();
    r.mysticGlowSaturation = integerPart(m_mysticGlowSaturation);
    r.mysticGlowExposure = integerPart(m_mysticGlowExposure);
    r.mysticGlowContrast = integerPart(m_mysticGlowContrast);
    r.textureName = m_textureName ? m_textureName->toStdString() : std::string();
    r.textureBlendWithImage = m_textureBlendWithImage;
    r.textureIntense = m_textureIntense;
    r.grainAmount = integerPart(m_grainAmount);
    r.grainBlendWithImage = m_grainBlendWithImage;
    r.grainIntense = m_grainIntense;
    r.vignettingBright = m_vignettingBright;
    r.vignettingIntense = m_vignettingIntense;
    return m_cppPreset.get();
}

void EffectPreset::updateFromCppEffectPreset()
{
    if (!m_cppPreset)
        return;
    const GLMCPP::EffectPreset& r = *m_cppPreset;
    setOpacity(Decimal(static_cast<qint64>(r.opacity)));
    setBlendingMode(QString::fromStdString(r.blendingMode));
    setMonoTintColor(r.monoTintColor);
    setMonoMode(QString::fromStdString(r.monoMode));
    setMonoChannelMixerRed(Decimal(r.monoChannelMixerRed));
    setMonoChannelMixerGreen(Decimal(r.monoChannelMixerGreen));
    setMonoChannelMixerBlue(Decimal(r.monoChannelMixerBlue));
    setMonoInvertLightness(r.monoInvertLightness);
    setMonoDesaturateHighlights(r.monoDesaturateHighlights);
    setMonoContrast(Decimal(r.monoContrast));
    setMonoExposure(Decimal(r.monoExposure));
    setMonoHighlights(Decimal(r.monoHighlights));
    setMonoShadows(Decimal(r.monoShadows));
    setMonoWhites(Decimal(r.monoWhites));
    setMonoBlacks(Decimal(r.monoBlacks));
    setCharcoalRadius(Decimal(r.charcoalRadius));
    setCharcoalSaturation(Decimal(r.charcoalSaturation));
    setCharcoalContrast(Decimal(r.charcoalContrast));
    setCharcoalExposure(Decimal(r.charcoalExposure));
    setMysticGlowTintColor(QString::fromStdString(r.mysticGlowTintColor));
    setMysticGlowSaturation(Decimal(r.mysticGlowSaturation));
    setMysticGlowExposure(Decimal(r.mysticGlowExposure));
    setMysticGlowContrast(Decimal(r.mysticGlowContrast));
    setTextureName(QString::fromStdString(r.textureName));
    setTextureBlendWithImage(r.textureBlendWithImage);
    setTextureIntense(r.textureIntense);
    setGrainAmount(Decimal(r.grainAmount));
    setGrainBlendWithImage(r.grainBlendWithImage);
    setGrainIntense(r.grainIntense);
    setVignettingBright(r.vignettingBright);
    setVignettingIntense(r.vignettingIntense);
}
