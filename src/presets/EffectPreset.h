#pragma once

#include "engine/EffectPreset.h"
#include "engine/LABColor.h"
#include "platform/foundation/Decimal.h"
#include "presets/EffectPresetValues.h"
#include "presets/PresetFieldTable.h"
#include "presets/XMLPreset.h"

#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

Q_DECLARE_METATYPE(LABColor)

// The nine creative effect types; files store their names.
enum EffectType : int32_t {
    EffectTypeMonochrome = 0,
    EffectTypeCharcoalDrawing = 1,
    EffectTypeMysticGlow = 2,
    EffectTypeNegative = 3,
    EffectTypeInvertColors = 4,
    EffectTypeInvertLightness = 5,
    EffectTypeTexture = 6,
    EffectTypeGrain = 7,
    EffectTypeVignetting = 8,
};

class EffectPreset;
using EffectPresetPtr = std::shared_ptr<EffectPreset>;

// One creative effect as the user sets it up: its type, opacity (percent),
// blending mode and the parameters of every effect type in one object (only
// those of its own type are rendered and written). Nothing is checked or
// clamped here; the effects interpret the values. Numbers and strings may be
// absent (an effect read from a file that lacks them). Compared by identity.
// Owns the engine record it hands to the effects.
class EffectPreset : public XMLPreset {
    Q_OBJECT
    Q_PROPERTY(int effectType READ effectType CONSTANT)
    Q_PROPERTY(QString effectTypeName READ effectTypeName CONSTANT)
    Q_PROPERTY(Number opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(std::optional<QString> blendingMode READ blendingMode WRITE setBlendingMode NOTIFY
            blendingModeChanged)
    Q_PROPERTY(LABColor monoTintColor READ monoTintColor WRITE setMonoTintColor NOTIFY monoTintColorChanged)
    Q_PROPERTY(std::optional<QString> monoMode READ monoMode WRITE setMonoMode NOTIFY monoModeChanged)
    Q_PROPERTY(Number monoChannelMixerRed READ monoChannelMixerRed WRITE setMonoChannelMixerRed NOTIFY
            monoChannelMixerRedChanged)
    Q_PROPERTY(Number monoChannelMixerGreen READ monoChannelMixerGreen WRITE setMonoChannelMixerGreen NOTIFY
            monoChannelMixerGreenChanged)
    Q_PROPERTY(Number monoChannelMixerBlue READ monoChannelMixerBlue WRITE setMonoChannelMixerBlue NOTIFY
            monoChannelMixerBlueChanged)
    Q_PROPERTY(bool monoInvertLightness READ monoInvertLightness WRITE setMonoInvertLightness NOTIFY
            monoInvertLightnessChanged)
    Q_PROPERTY(bool monoDesaturateHighlights READ monoDesaturateHighlights WRITE setMonoDesaturateHighlights
            NOTIFY monoDesaturateHighlightsChanged)
    Q_PROPERTY(Number monoContrast READ monoContrast WRITE setMonoContrast NOTIFY monoContrastChanged)
    Q_PROPERTY(Number monoExposure READ monoExposure WRITE setMonoExposure NOTIFY monoExposureChanged)
    Q_PROPERTY(Number monoHighlights READ monoHighlights WRITE setMonoHighlights NOTIFY monoHighlightsChanged)
    Q_PROPERTY(Number monoShadows READ monoShadows WRITE setMonoShadows NOTIFY monoShadowsChanged)
    Q_PROPERTY(Number monoWhites READ monoWhites WRITE setMonoWhites NOTIFY monoWhitesChanged)
    Q_PROPERTY(Number monoBlacks READ monoBlacks WRITE setMonoBlacks NOTIFY monoBlacksChanged)
    Q_PROPERTY(Number charcoalRadius READ charcoalRadius WRITE setCharcoalRadius NOTIFY charcoalRadiusChanged)
    Q_PROPERTY(Number charcoalSaturation READ charcoalSaturation WRITE setCharcoalSaturation NOTIFY
            charcoalSaturationChanged)
    Q_PROPERTY(Number charcoalContrast READ charcoalContrast WRITE setCharcoalContrast NOTIFY
            charcoalContrastChanged)
    Q_PROPERTY(Number charcoalExposure READ charcoalExposure WRITE setCharcoalExposure NOTIFY
            charcoalExposureChanged)
    Q_PROPERTY(std::optional<QString> mysticGlowTintColor READ mysticGlowTintColor WRITE
            setMysticGlowTintColor NOTIFY mysticGlowTintColorChanged)
    Q_PROPERTY(Number mysticGlowSaturation READ mysticGlowSaturation WRITE setMysticGlowSaturation NOTIFY
            mysticGlowSaturationChanged)
    Q_PROPERTY(Number mysticGlowExposure READ mysticGlowExposure WRITE setMysticGlowExposure NOTIFY
            mysticGlowExposureChanged)
    Q_PROPERTY(Number mysticGlowContrast READ mysticGlowContrast WRITE setMysticGlowContrast NOTIFY
            mysticGlowContrastChanged)
    Q_PROPERTY(
        std::optional<QString> textureName READ textureName WRITE setTextureName NOTIFY textureNameChanged)
    Q_PROPERTY(bool textureBlendWithImage READ textureBlendWithImage WRITE setTextureBlendWithImage NOTIFY
            textureBlendWithImageChanged)
    Q_PROPERTY(bool textureIntense READ textureIntense WRITE setTextureIntense NOTIFY textureIntenseChanged)
    Q_PROPERTY(Number grainAmount READ grainAmount WRITE setGrainAmount NOTIFY grainAmountChanged)
    Q_PROPERTY(bool grainBlendWithImage READ grainBlendWithImage WRITE setGrainBlendWithImage NOTIFY
            grainBlendWithImageChanged)
    Q_PROPERTY(bool grainIntense READ grainIntense WRITE setGrainIntense NOTIFY grainIntenseChanged)
    Q_PROPERTY(
        bool vignettingBright READ vignettingBright WRITE setVignettingBright NOTIFY vignettingBrightChanged)
    Q_PROPERTY(bool vignettingIntense READ vignettingIntense WRITE setVignettingIntense NOTIFY
            vignettingIntenseChanged)

public:
    // An effect of the given type (0 to 8) with every default.
    explicit EffectPreset(int32_t effectType, QObject* parent = nullptr);
    ~EffectPreset() override;

    // An effect of the named type; null, after a warning, for a name that is
    // none of the nine (names compare with case) or an absent one.
    static EffectPresetPtr createWithEffectTypeName(const std::optional<QString>& name);

    // A new effect of the same type with equal values; no engine record, no group.
    EffectPresetPtr copy() const;
    // Sets every property but the type from other, in place, each with its notification.
    void copyDataFrom(const EffectPreset& other);

    static QString effectNameFromType(int32_t effectType);
    // -1 when the name is none of the nine or absent.
    static int32_t effectTypeByName(const std::optional<QString>& name);

    // The names of the sixteen blending modes, indexed by the compositing's
    // mode number; a name that is none of them composites as "Normal" (0).
    static const char* const blendingModeNames[16];
    static int blendingModeByName(const std::optional<QString>& name);

    int32_t effectType() const { return m_values.effectType; }
    QString effectTypeName() const { return effectNameFromType(m_values.effectType); }

    // The "effect" element.
    void appendPresetToXML(QString& xml, unsigned indentLevel) const override;
    static EffectPresetPtr createPresetFromXMLElement(XMLParser::Element* element);

    // The engine record, refilled from every property on each call; owned by
    // this effect and valid as long as it lives.
    GLMCPP::EffectPreset* cppEffectPreset();
    // Sets every property but the type back from the record.
    void updateFromCppEffectPreset();
    // The engine record of plain values, for work off the GUI thread.
    static GLMCPP::EffectPreset engineRecord(const EffectPresetValues& values);

    // Every parameter of the class with its element name, default and group (the
    // effect type's name, or "effect" for those every type has). Nothing is clamped.
    static const PresetFieldTable& fieldTable();
    // The values as a plain record, and every property but the type set from one,
    // each announced once after all are stored.
    const EffectPresetValues& values() const { return m_values; }
    void setValues(const EffectPresetValues& values);

    Number opacity() const { return m_values.opacity; }
    std::optional<QString> blendingMode() const { return m_values.blendingMode; }
    LABColor monoTintColor() const { return m_values.monoTintColor; }
    std::optional<QString> monoMode() const { return m_values.monoMode; }
    Number monoChannelMixerRed() const { return m_values.monoChannelMixerRed; }
    Number monoChannelMixerGreen() const { return m_values.monoChannelMixerGreen; }
    Number monoChannelMixerBlue() const { return m_values.monoChannelMixerBlue; }
    bool monoInvertLightness() const { return m_values.monoInvertLightness; }
    bool monoDesaturateHighlights() const { return m_values.monoDesaturateHighlights; }
    Number monoContrast() const { return m_values.monoContrast; }
    Number monoExposure() const { return m_values.monoExposure; }
    Number monoHighlights() const { return m_values.monoHighlights; }
    Number monoShadows() const { return m_values.monoShadows; }
    Number monoWhites() const { return m_values.monoWhites; }
    Number monoBlacks() const { return m_values.monoBlacks; }
    Number charcoalRadius() const { return m_values.charcoalRadius; }
    Number charcoalSaturation() const { return m_values.charcoalSaturation; }
    Number charcoalContrast() const { return m_values.charcoalContrast; }
    Number charcoalExposure() const { return m_values.charcoalExposure; }
    std::optional<QString> mysticGlowTintColor() const { return m_values.mysticGlowTintColor; }
    Number mysticGlowSaturation() const { return m_values.mysticGlowSaturation; }
    Number mysticGlowExposure() const { return m_values.mysticGlowExposure; }
    Number mysticGlowContrast() const { return m_values.mysticGlowContrast; }
    std::optional<QString> textureName() const { return m_values.textureName; }
    bool textureBlendWithImage() const { return m_values.textureBlendWithImage; }
    bool textureIntense() const { return m_values.textureIntense; }
    Number grainAmount() const { return m_values.grainAmount; }
    bool grainBlendWithImage() const { return m_values.grainBlendWithImage; }
    bool grainIntense() const { return m_values.grainIntense; }
    bool vignettingBright() const { return m_values.vignettingBright; }
    bool vignettingIntense() const { return m_values.vignettingIntense; }

    void setOpacity(const Number& value);
    void setBlendingMode(const std::optional<QString>& value);
    void setMonoTintColor(const LABColor& value);
    void setMonoMode(const std::optional<QString>& value);
    void setMonoChannelMixerRed(const Number& value);
    void setMonoChannelMixerGreen(const Number& value);
    void setMonoChannelMixerBlue(const Number& value);
    void setMonoInvertLightness(bool value);
    void setMonoDesaturateHighlights(bool value);
    void setMonoContrast(const Number& value);
    void setMonoExposure(const Number& value);
    void setMonoHighlights(const Number& value);
    void setMonoShadows(const Number& value);
    void setMonoWhites(const Number& value);
    void setMonoBlacks(const Number& value);
    void setCharcoalRadius(const Number& value);
    void setCharcoalSaturation(const Number& value);
    void setCharcoalContrast(const Number& value);
    void setCharcoalExposure(const Number& value);
    void setMysticGlowTintColor(const std::optional<QString>& value);
    void setMysticGlowSaturation(const Number& value);
    void setMysticGlowExposure(const Number& value);
    void setMysticGlowContrast(const Number& value);
    void setTextureName(const std::optional<QString>& value);
    void setTextureBlendWithImage(bool value);
    void setTextureIntense(bool value);
    void setGrainAmount(const Number& value);
    void setGrainBlendWithImage(bool value);
    void setGrainIntense(bool value);
    void setVignettingBright(bool value);
    void setVignettingIntense(bool value);

signals:
    void opacityChanged();
    void blendingModeChanged();
    void monoTintColorChanged();
    void monoModeChanged();
    void monoChannelMixerRedChanged();
    void monoChannelMixerGreenChanged();
    void monoChannelMixerBlueChanged();
    void monoInvertLightnessChanged();
    void monoDesaturateHighlightsChanged();
    void monoContrastChanged();
    void monoExposureChanged();
    void monoHighlightsChanged();
    void monoShadowsChanged();
    void monoWhitesChanged();
    void monoBlacksChanged();
    void charcoalRadiusChanged();
    void charcoalSaturationChanged();
    void charcoalContrastChanged();
    void charcoalExposureChanged();
    void mysticGlowTintColorChanged();
    void mysticGlowSaturationChanged();
    void mysticGlowExposureChanged();
    void mysticGlowContrastChanged();
    void textureNameChanged();
    void textureBlendWithImageChanged();
    void textureIntenseChanged();
    void grainAmountChanged();
    void grainBlendWithImageChanged();
    void grainIntenseChanged();
    void vignettingBrightChanged();
    void vignettingIntenseChanged();

private:
    template <class T> void assignField(T EffectPresetValues::*member, const T& value);

    EffectPresetValues m_values;
    std::unique_ptr<GLMCPP::EffectPreset> m_cppPreset;
};
