/*
 * Stores one effect's parameters in a plain record and drives defaults, change signals, XML
 * writing and XML reading from a single table of rows. Each row ties a member of the record to its
 * element name, group, default and signal. Single setters go through assignField(), bulk changes
 * through setValues(), and both store before they announce. The engine's record is filled and read
 * back by separate hand-written lists, so a new parameter needs a row in the table, a setter and
 * an entry in both lists. The effect type is fixed at construction, and later bulk changes keep
 * it.
 */
#include "presets/EffectPreset.h"

#include "platform/foundation/Log.h"
#include "presets/PresetFieldBinding.h"

#include <algorithm>
#include <cstring>

namespace {

using V = EffectPresetValues;
using P = EffectPreset;
using Row = PresetFieldBinding<P, V>;

// A float as settings files write it: up to seven significant digits, no
// trailing zeros ("0", "16", "-20", "12.5").
std::optional<QString> floatText(float v)
{
    // Seven digits hide the noise of widening a float: 0.1f becomes 0.10000000149 as a double but
    // is written "0.1". With 'g', values of eight or more integer digits switch to exponent form,
    // so 12345678 gives "1.234568e+07".
    return QString::number(static_cast<double>(v), 'g', 7);
}

// Builds one row of the table. T is deduced from the member pointer, which later decides the
// branch that writes and reads the parameter.
template <class T>
Row field(const char* name, const char* group, QVariant defaultValue, T V::*member, void (P::*notify)())
{
    // The same text fills the first two names, so renaming a parameter here also changes the
    // element name that existing files are read by.
    return { { name, name, group, std::nullopt, std::move(defaultValue) }, member, notify };
}

// The parameters in the order of the "effect" element: those of every effect
// (group "effect"), then each type's own (group: the type's name).
const std::vector<Row>& rows()
{
    // Built on the first call and shared by all effects afterwards. The row order is the order of
    // the written children and of the signals in setValues(). A type's group must match its type
    // name letter for letter, or its rows are silently skipped in files. Negative, Invert Colors
    // and Invert Lightness have no rows of their own, so only opacity and blendingMode follow
    // their type.
    static const std::vector<Row> table = {
        field("opacity", "effect", QVariant(100), &V::opacity, &P::opacityChanged),
        field("blendingMode", "effect", QVariant(QStringLiteral("Normal")), &V::blendingMode,
            &P::blendingModeChanged),
        field("monoTintColor", "Monochrome", QVariant::fromValue(LABColor {}), &V::monoTintColor,
            &P::monoTintColorChanged),
        field("monoMode", "Monochrome", QVariant(QStringLiteral("Lightness")), &V::monoMode,
            &P::monoModeChanged),
        field("monoChannelMixerRed", "Monochrome", QVariant(40), &V::monoChannelMixerRed,
            &P::monoChannelMixerRedChanged),
        field("monoChannelMixerGreen", "Monochrome", QVariant(40), &V::monoChannelMixerGreen,
            &P::monoChannelMixerGreenChanged),
        field("monoChannelMixerBlue", "Monochrome", QVariant(20), &V::monoChannelMixerBlue,
            &P::monoChannelMixerBlueChanged),
        field("monoInvertLightness", "Monochrome", QVariant(false), &V::monoInvertLightness,
            &P::monoInvertLightnessChanged),
        field("monoDesaturateHighlights", "Monochrome", QVariant(true), &V::monoDesaturateHighlights,
            &P::monoDesaturateHighlightsChanged),
        field("monoContrast", "Monochrome", QVariant(20), &V::monoContrast, &P::monoContrastChanged),
        field("monoExposure", "Monochrome", QVariant(0), &V::monoExposure, &P::monoExposureChanged),
        field("monoHighlights", "Monochrome", QVariant(0), &V::monoHighlights, &P::monoHighlightsChanged),
        field("monoShadows", "Monochrome", QVariant(0), &V::monoShadows, &P::monoShadowsChanged),
        field("monoWhites", "Monochrome", QVariant(0), &V::monoWhites, &P::monoWhitesChanged),
        field("monoBlacks", "Monochrome", QVariant(0), &V::monoBlacks, &P::monoBlacksChanged),
        field("charcoalRadius", "Charcoal Drawing", QVariant(20), &V::charcoalRadius,
            &P::charcoalRadiusChanged),
        field("charcoalSaturation", "Charcoal Drawing", QVariant(150), &V::charcoalSaturation,
            &P::charcoalSaturationChanged),
        field("charcoalContrast", "Charcoal Drawing", QVariant(20), &V::charcoalContrast,
            &P::charcoalContrastChanged),
        field("charcoalExposure", "Charcoal Drawing", QVariant(0), &V::charcoalExposure,
            &P::charcoalExposureChanged),
        field("mysticGlowTintColor", "Mystic Glow", QVariant(QStringLiteral("None")), &V::mysticGlowTintColor,
            &P::mysticGlowTintColorChanged),
        field("mysticGlowSaturation", "Mystic Glow", QVariant(0), &V::mysticGlowSaturation,
            &P::mysticGlowSaturationChanged),
        field("mysticGlowExposure", "Mystic Glow", QVariant(0), &V::mysticGlowExposure,
            &P::mysticGlowExposureChanged),
        field("mysticGlowContrast", "Mystic Glow", QVariant(0), &V::mysticGlowContrast,
            &P::mysticGlowContrastChanged),
        field("textureName", "Texture", QVariant(QStringLiteral("Wet paper")), &V::textureName,
            &P::textureNameChanged),
        field("textureBlendWithImage", "Texture", QVariant(true), &V::textureBlendWithImage,
            &P::textureBlendWithImageChanged),
        field("textureIntense", "Texture", QVariant(false), &V::textureIntense, &P::textureIntenseChanged),
        field("grainAmount", "Grain", QVariant(100), &V::grainAmount, &P::grainAmountChanged),
        field("grainBlendWithImage", "Grain", QVariant(true), &V::grainBlendWithImage,
            &P::grainBlendWithImageChanged),
        field("grainIntense", "Grain", QVariant(false), &V::grainIntense, &P::grainIntenseChanged),
        field("vignettingBright", "Vignetting", QVariant(false), &V::vignettingBright,
            &P::vignettingBrightChanged),
        field("vignettingIntense", "Vignetting", QVariant(false), &V::vignettingIntense,
            &P::vignettingIntenseChanged),
    };
    return table;
}

// Decides for both the writer and the reader which rows belong in an element, so the two agree.
// For a "Grain" effect it accepts opacity, blendingMode, grainAmount, grainBlendWithImage and
// grainIntense, and rejects the rest.
bool isWrittenFor(const Row& row, const QString& typeName)
{
    // The group is a C string, so its text has to be compared; comparing with == would compare
    // addresses.
    return std::strcmp(row.field.group, "effect") == 0 || typeName == QLatin1String(row.field.group);
}

} // namespace

// The position is the mode number, so reordering the list changes the meaning of numbers already
// in use. "Normal" has to stay first because blendingModeByName() falls back to 0, and that
// function's loop counts to the same 16.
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

// The type is stored without a range check; callers that start from a name get the check in
// createWithEffectTypeName(). No change signal is announced here, since the record is assigned
// directly.
EffectPreset::EffectPreset(int32_t effectType, QObject* parent)
    : XMLPreset(parent)
{
    // Every parameter at its default, made once for all effects.
    static const EffectPresetValues defaults = [] {
        // Starts with absent numbers and strings and false flags; the rows then put in the real
        // defaults, such as 100 for opacity.
        EffectPresetValues v;
        for (const Row& row : rows())
            row.applyDefault(v);
        return v;
    }();
    // The type must be set after this copy, because the shared defaults carry type 0 and would
    // overwrite it.
    m_values = defaults;
    m_values.effectType = effectType;
}

EffectPreset::~EffectPreset() = default;

// Derived from the same rows that read and write files, so the names, groups and defaults it
// reports cannot drift from them.
const PresetFieldTable& EffectPreset::fieldTable()
{
    static const PresetFieldTable table = presetFieldTableOf(rows());
    return table;
}

// Turns a stored type name into an effect with defaults; createPresetFromXMLElement() relies on
// its null result to give up on an unknown type.
EffectPresetPtr EffectPreset::createWithEffectTypeName(const std::optional<QString>& name)
{
    const int32_t type = effectTypeByName(name);
    if (type < 0) {
        Log::line(QStringLiteral("WARNING: cannot initialize an EffectPreset of a wrong type \"%1\"")
                      .arg(name ? *name : QStringLiteral("(null)")));
        return nullptr;
    }
    // Made without a QObject parent, so the shared pointer is the sole owner. Giving it a parent
    // as well would let two owners delete it.
    return std::make_shared<EffectPreset>(type);
}

EffectPresetPtr EffectPreset::copy() const
{
    // The type has to go in through the constructor, as copyDataFrom() leaves the target's type
    // alone.
    auto effect = std::make_shared<EffectPreset>(m_values.effectType);
    effect->copyDataFrom(*this);
    return effect;
}

// Effects of different types can be mixed: a Grain effect filled from a Texture effect stays Grain
// but also takes over the texture parameters, which its own file element then leaves out.
void EffectPreset::copyDataFrom(const EffectPreset& other)
{
    setValues(other.m_values);
}

// Replaces the whole record first and signals afterwards, so a slot on the first signal already
// sees every new value. All rows are announced, including those whose value did not change.
void EffectPreset::setValues(const EffectPresetValues& values)
{
    // Kept aside because the assignment below also overwrites the type. With type 7 here and 6 in
    // the argument, the effect ends up with 7.
    const int32_t type = m_values.effectType;
    m_values = values;
    m_values.effectType = type;
    for (const Row& row : rows())
        row.announce(*this);
}

// Common path of the single-value setters. Both arguments must give the same T, so a value has to
// be of the member's exact type before it gets here. There is no comparison with the old value:
// setting an equal value signals again, and a slot that writes the same property back from its own
// signal would start over.
template <class T> void EffectPreset::assignField(T V::*member, const T& value)
{
    m_values.*member = value;
    // The signal is found through the member pointer, so a setter names only its member and the
    // pairing with the signal lives in the table alone.
    presetFieldRow(rows(), member).announce(*this);
}

QString EffectPreset::effectNameFromType(int32_t effectType)
{
    // Guards the array access below, since the constructor accepts any number. Out of range gives
    // a null string, for instance for -1 or kEffectTypeCount itself.
    if (effectType < 0 || effectType >= kEffectTypeCount)
        return QString();
    return QString::fromUtf8(effectTypeNames[effectType]);
}

// An absent name is answered here, before the lookup, which needs a C string. Callers test for a
// negative result.
int32_t EffectPreset::effectTypeByName(const std::optional<QString>& name)
{
    if (!name)
        return -1;
    return effectTypeFromName(name->toUtf8().constData());
}

// The result 0 is ambiguous: it stands for "Normal", for an absent name and for an unknown one.
// The match is exact, so "Multiply" gives 1 while "multiply" gives 0.
int EffectPreset::blendingModeByName(const std::optional<QString>& name)
{
    if (!name)
        return 0;
    // Held in a local so that the converted bytes outlive each comparison and the conversion
    // happens once, not sixteen times.
    const QByteArray bytes = name->toUtf8();
    for (int i = 0; i < 16; ++i) {
        if (std::strcmp(bytes.constData(), blendingModeNames[i]) == 0)
            return i;
    }
    return 0;
}

// Takes any number, including an absent one. A negative opacity is kept as it is here and only
// raised to 0 in engineRecord().
void EffectPreset::setOpacity(const Number& value)
{
    assignField(&V::opacity, value);
}

// The name is not checked against blendingModeNames, so an unknown one is stored and written to
// files unchanged.
void EffectPreset::setBlendingMode(const std::optional<QString>& value)
{
    assignField(&V::blendingMode, value);
}

void EffectPreset::setMonoTintColor(const LABColor& value)
{
    assignField(&V::monoTintColor, value);
}

void EffectPreset::setMonoMode(const std::optional<QString>& value)
{
    assignField(&V::monoMode, value);
}

void EffectPreset::setMonoChannelMixerRed(const Number& value)
{
    assignField(&V::monoChannelMixerRed, value);
}

// Each mixer channel is set alone; the three are not rebalanced to keep the sum of 100 that the
// defaults 40, 40 and 20 have.
void EffectPreset::setMonoChannelMixerGreen(const Number& value)
{
    assignField(&V::monoChannelMixerGreen, value);
}

void EffectPreset::setMonoChannelMixerBlue(const Number& value)
{
    assignField(&V::monoChannelMixerBlue, value);
}

void EffectPreset::setMonoInvertLightness(bool value)
{
    assignField(&V::monoInvertLightness, value);
}

void EffectPreset::setMonoDesaturateHighlights(bool value)
{
    assignField(&V::monoDesaturateHighlights, value);
}

void EffectPreset::setMonoContrast(const Number& value)
{
    assignField(&V::monoContrast, value);
}

void EffectPreset::setMonoExposure(const Number& value)
{
    assignField(&V::monoExposure, value);
}

void EffectPreset::setMonoHighlights(const Number& value)
{
    assignField(&V::monoHighlights, value);
}

void EffectPreset::setMonoShadows(const Number& value)
{
    assignField(&V::monoShadows, value);
}

void EffectPreset::setMonoWhites(const Number& value)
{
    assignField(&V::monoWhites, value);
}

void EffectPreset::setMonoBlacks(const Number& value)
{
    assignField(&V::monoBlacks, value);
}

void EffectPreset::setCharcoalRadius(const Number& value)
{
    assignField(&V::charcoalRadius, value);
}

void EffectPreset::setCharcoalSaturation(const Number& value)
{
    assignField(&V::charcoalSaturation, value);
}

void EffectPreset::setCharcoalContrast(const Number& value)
{
    assignField(&V::charcoalContrast, value);
}

void EffectPreset::setCharcoalExposure(const Number& value)
{
    assignField(&V::charcoalExposure, value);
}

// The text "None" is the default and is a present value, distinct from an absent one; only the
// absent one becomes an empty string in the engine's record.
void EffectPreset::setMysticGlowTintColor(const std::optional<QString>& value)
{
    assignField(&V::mysticGlowTintColor, value);
}

void EffectPreset::setMysticGlowSaturation(const Number& value)
{
    assignField(&V::mysticGlowSaturation, value);
}

void EffectPreset::setMysticGlowExposure(const Number& value)
{
    assignField(&V::mysticGlowExposure, value);
}

void EffectPreset::setMysticGlowContrast(const Number& value)
{
    assignField(&V::mysticGlowContrast, value);
}

void EffectPreset::setTextureName(const std::optional<QString>& value)
{
    assignField(&V::textureName, value);
}

void EffectPreset::setTextureBlendWithImage(bool value)
{
    assignField(&V::textureBlendWithImage, value);
}

void EffectPreset::setTextureIntense(bool value)
{
    assignField(&V::textureIntense, value);
}

void EffectPreset::setGrainAmount(const Number& value)
{
    assignField(&V::grainAmount, value);
}

void EffectPreset::setGrainBlendWithImage(bool value)
{
    assignField(&V::grainBlendWithImage, value);
}

void EffectPreset::setGrainIntense(bool value)
{
    assignField(&V::grainIntense, value);
}

void EffectPreset::setVignettingBright(bool value)
{
    assignField(&V::vignettingBright, value);
}

void EffectPreset::setVignettingIntense(bool value)
{
    assignField(&V::vignettingIntense, value);
}

// Writes the opening tag, the type, the accepted rows in table order and the closing tag.
// Parameters of other types are dropped, so they return to their defaults when the element is read
// again.
void EffectPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    const unsigned l = indentLevel + 1;
    const QString typeName = effectTypeName();
    appendTag(QStringLiteral("effect"), false, xml, indentLevel);
    // The reader needs this child to create the effect at all, and without it rejects the whole
    // element.
    appendObject(std::optional<QString>(typeName), "type", xml, l);
    for (const Row& row : rows()) {
        if (!isWrittenFor(row, typeName))
            continue;
        const char* key = row.field.xmlName;
        // The kind of member pointer held by the row picks the branch. In m_values.**m the inner
        // star yields the member pointer and .* applies it to the record. A new kind of member
        // needs a branch here and in the reader, as an unmatched one is passed over silently.
        if (const auto* m = std::get_if<Number V::*>(&row.member)) {
            appendObject(m_values.**m, key, xml, l);
        } else if (const auto* m = std::get_if<std::optional<QString> V::*>(&row.member)) {
            appendObject(m_values.**m, key, xml, l);
        } else if (const auto* m = std::get_if<bool V::*>(&row.member)) {
            appendBoolean(m_values.**m, key, xml, l);
        } else if (const auto* m = std::get_if<LABColor V::*>(&row.member)) {
            // A colour becomes an element of its own with three children. With indentLevel 0,
            // "effect" is at 0, "monoTintColor" at 1 and "labL" at 2.
            const LABColor& color = m_values.**m;
            appendTag(QString::fromLatin1(key), false, xml, l);
            appendObject(floatText(color.labL), "labL", xml, l + 1);
            appendObject(floatText(color.labA), "labA", xml, l + 1);
            appendObject(floatText(color.labB), "labB", xml, l + 1);
            appendTag(QString::fromLatin1(key), true, xml, l);
        }
    }
    appendTag(QStringLiteral("effect"), true, xml, indentLevel);
}

// Creates the effect from its type, changes a local copy of its values and stores them in one go.
// Returns null, after a log line, for a missing element, a wrong element name or an unusable type.
EffectPresetPtr EffectPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    // The null test must come first, because the name comparison dereferences the element; the
    // message below repeats the test for the same reason.
    if (!element || std::strcmp(element->getName(), "effect") != 0) {
        Log::line(QStringLiteral("ERROR: wrong XML element in the effect preset: \"%1\"")
                      .arg(QString::fromUtf8(element ? element->getName() : "")));
        return nullptr;
    }
    EffectPresetPtr e = createWithEffectTypeName(readStringProperty("type", element));
    if (!e)
        return nullptr;
    // A missing child leaves the parameter absent, not at its default; the other
    // types' parameters keep their defaults.
    V values = e->m_values;
    // The same row filter as in the writer, so a child belonging to another type is ignored even
    // if the element contains it.
    const QString typeName = e->effectTypeName();
    for (const Row& row : rows()) {
        if (!isWrittenFor(row, typeName))
            continue;
        const char* key = row.field.xmlName;
        if (const auto* m = std::get_if<Number V::*>(&row.member)) {
            values.** m = readNumberProperty(key, element);
        } else if (const auto* m = std::get_if<std::optional<QString> V::*>(&row.member)) {
            values.** m = readStringProperty(key, element);
        } else if (const auto* m = std::get_if<bool V::*>(&row.member)) {
            values.** m = readBooleanProperty(key, element);
        } else if (const auto* m = std::get_if<LABColor V::*>(&row.member)) {
            // Unlike numbers and strings, a colour whose element is missing keeps its default.
            // When the element is there, all three components are replaced.
            if (const XMLParser::Element* tint = element->findSubElement(key)) {
                LABColor& color = values.**m;
                color.labL = static_cast<float>(Decimal::leadingValue(tint->getSubElementText("labL")));
                color.labA = static_cast<float>(Decimal::leadingValue(tint->getSubElementText("labA")));
                color.labB = static_cast<float>(Decimal::leadingValue(tint->getSubElementText("labB")));
            }
        }
    }
    // Goes through setValues() so that the finished record replaces the old one as a whole.
    e->setValues(values);
    return e;
}

// The record is created on first use and then reused, so the pointer stays the same between calls.
// Each call overwrites its contents: changes made in the record are lost unless
// updateFromCppEffectPreset() is called first.
GLMCPP::EffectPreset* EffectPreset::cppEffectPreset()
{
    if (!m_cppPreset)
        m_cppPreset = std::make_unique<GLMCPP::EffectPreset>();
    *m_cppPreset = engineRecord(m_values);
    return m_cppPreset.get();
}

// Works from its argument alone and touches no effect object. Opacity is raised to at least 0
// before the cast to unsigned, where -5 would otherwise turn into 4294967291; it has no upper
// limit here. The other numbers are passed on without any limit.
GLMCPP::EffectPreset EffectPreset::engineRecord(const EffectPresetValues& v)
{
    GLMCPP::EffectPreset r;
    r.effectType = v.effectType;
    // An absent string goes over as the empty string, which the compositing
    // and the effects treat as a name they do not know.
    r.opacity = static_cast<uint32_t>(std::max(0, integerPart(v.opacity)));
    r.blendingMode = v.blendingMode ? v.blendingMode->toStdString() : std::string();
    // Both sides use the same colour type, so the components keep their fractions, unlike the
    // numbers reduced to integers around it.
    r.monoTintColor = v.monoTintColor;
    r.monoMode = v.monoMode ? v.monoMode->toStdString() : std::string();
    r.monoChannelMixerRed = integerPart(v.monoChannelMixerRed);
    r.monoChannelMixerGreen = integerPart(v.monoChannelMixerGreen);
    r.monoChannelMixerBlue = integerPart(v.monoChannelMixerBlue);
    r.monoInvertLightness = v.monoInvertLightness;
    r.monoDesaturateHighlights = v.monoDesaturateHighlights;
    r.monoContrast = integerPart(v.monoContrast);
    r.monoExposure = integerPart(v.monoExposure);
    r.monoHighlights = integerPart(v.monoHighlights);
    r.monoShadows = integerPart(v.monoShadows);
    r.monoWhites = integerPart(v.monoWhites);
    r.monoBlacks = integerPart(v.monoBlacks);
    r.charcoalRadius = integerPart(v.charcoalRadius);
    r.charcoalSaturation = integerPart(v.charcoalSaturation);
    r.charcoalContrast = integerPart(v.charcoalContrast);
    r.charcoalExposure = integerPart(v.charcoalExposure);
    r.mysticGlowTintColor = v.mysticGlowTintColor ? v.mysticGlowTintColor->toStdString() : std::string();
    r.mysticGlowSaturation = integerPart(v.mysticGlowSaturation);
    r.mysticGlowExposure = integerPart(v.mysticGlowExposure);
    r.mysticGlowContrast = integerPart(v.mysticGlowContrast);
    r.textureName = v.textureName ? v.textureName->toStdString() : std::string();
    r.textureBlendWithImage = v.textureBlendWithImage;
    r.textureIntense = v.textureIntense;
    r.grainAmount = integerPart(v.grainAmount);
    r.grainBlendWithImage = v.grainBlendWithImage;
    r.grainIntense = v.grainIntense;
    r.vignettingBright = v.vignettingBright;
    r.vignettingIntense = v.vignettingIntense;
    return r;
}

// Not an exact inverse of engineRecord(): a fraction such as the .5 in 12.5 is gone, and absent
// numbers and strings come back as present values, strings as empty ones. Goes through the
// setters, so each property signals as soon as it is stored, before the later ones are updated.
void EffectPreset::updateFromCppEffectPreset()
{
    // Without an earlier cppEffectPreset() call there is nothing to read back, so the properties
    // stay as they are and nothing is signalled.
    if (!m_cppPreset)
        return;
    const GLMCPP::EffectPreset& r = *m_cppPreset;
    // Widened first because the field is unsigned 32-bit: a value such as 3000000000 fits in
    // qint64 but not in a signed 32-bit integer.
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
