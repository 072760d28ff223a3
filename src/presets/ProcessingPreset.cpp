/*
 * Keeps the values of a processing preset and carries them between setters, the "processing" XML
 * element and the engine's record. One static table describes the fields, and groups() cuts it
 * into adjustment groups that are Undefined, Auto or Manual; copying, resetting, XML and change
 * reports loop over these tables. Setters write m_values and then announce, and setting a manual
 * value also turns its group Manual. Code that must not switch a group therefore computes a plain
 * ProcessingPresetValues, swaps it in silently and then announces the differences. The engine
 * conversions, the Auto calculation and the isOriginal queries name their fields by hand, so a new
 * table row does not reach them by itself.
 */
#include "presets/ProcessingPreset.h"

#include "platform/foundation/Log.h"
#include "presets/PresetFieldBinding.h"

#include <algorithm>
#include <cstring>

namespace {

using V = ProcessingPresetValues;
using P = ProcessingPreset;
using Row = PresetFieldBinding<P, V>;
using GLMCPP::ValueRange;
namespace Ranges = GLMCPP::Ranges;

// What the "processing" element does with a field.
enum Role : int {
    // The crop ratio: written when present.
    RoleCrop,
    // A group's configuration: the group's "...Auto" child, absent when undefined.
    RoleConfiguration,
    // Written while the group is defined at all.
    RoleOption,
    // Written while the group is Auto; taken as given.
    RoleCompensation,
    // Written while the group is Manual; clamped to its range.
    RoleValue,
};

// A present zero rather than an empty Number, for the predefined configurations that set a
// compensation back to none.
const Number kZero = Decimal(0);

// The default is Undefined, so a preset built from the defaults has no defined group until a
// setter, a copy or a read gives it one. alsoNotify is a second signal for a property derived from
// the configuration, as detailAuto() is from three of them.
Row configuration(const char* name, const char* xmlName, const char* group, int V::*member,
    void (P::*notify)(), void (P::*alsoNotify)() = nullptr)
{
    return { { name, xmlName, group, std::nullopt, QVariant(int(ProcessingConfigurationUndefined)) }, member,
        notify, alsoNotify, RoleConfiguration };
}

// The property name doubles as the XML name. There is no range, so a row made here must not be
// passed to clampedValue(), which reads the range unchecked.
Row compensation(const char* name, const char* group, Number V::*member, void (P::*notify)())
{
    return { { name, name, group, std::nullopt, QVariant(0) }, member, notify, nullptr, RoleCompensation };
}

// The range is required here: clampedValue() dereferences it for the setters, the XML reader and
// the engine conversions alike. The default is 0.
Row value(const char* name, const char* group, ValueRange range, int V::*member, void (P::*notify)())
{
    return { { name, name, group, range, QVariant(0) }, member, notify, nullptr, RoleValue };
}

// The processing fields group by group, each group's configuration first; the
// order is the order of the "processing" element.
const std::vector<Row>& rows()
{
    // Built on the first call and kept for the life of the program, which lets Group hold plain
    // pointers to the rows. Rows of one group must stay next to each other, because groups()
    // starts a new group whenever the name changes. The member type must also suit the role: int
    // for configurations and values, bool for the option, Number for compensations; std::get
    // throws on a mismatch.
    static const std::vector<Row> table = {
        { { "cropAspectRatio", "cropAspectRatio", "crop", std::nullopt, QVariant() }, &V::cropAspectRatio,
            &P::cropAspectRatioChanged, &P::requiresCropStraightenChanged, RoleCrop },

        configuration("colorCorrectionConfiguration", "colorCorrectionAuto", "colorCorrection",
            &V::colorCorrectionConfiguration, &P::colorCorrectionConfigurationChanged),
        compensation("autoColorCorrectionCompensation", "colorCorrection",
            &V::autoColorCorrectionCompensation, &P::autoColorCorrectionCompensationChanged),
        value("blueYellowShift", "colorCorrection", Ranges::blueYellowShift, &V::blueYellowShift,
            &P::blueYellowShiftChanged),
        value("greenMagentaShift", "colorCorrection", Ranges::greenMagentaShift, &V::greenMagentaShift,
            &P::greenMagentaShiftChanged),

        configuration("exposureConfiguration", "exposureAuto", "exposure", &V::exposureConfiguration,
            &P::exposureConfigurationChanged),
        compensation("autoExposureCompensation", "exposure", &V::autoExposureCompensation,
            &P::autoExposureCompensationChanged),
        value("exposure", "exposure", Ranges::exposure, &V::exposure, &P::exposureChanged),
        value("highlights", "exposure", Ranges::highlights, &V::highlights, &P::highlightsChanged),
        value("shadows", "exposure", Ranges::shadows, &V::shadows, &P::shadowsChanged),
        value("whites", "exposure", Ranges::whites, &V::whites, &P::whitesChanged),
        value("blacks", "exposure", Ranges::blacks, &V::blacks, &P::blacksChanged),

        configuration("contrastConfiguration", "contrastAuto", "contrast", &V::contrastConfiguration,
            &P::contrastConfigurationChanged),
        compensation("autoContrastCompensation", "contrast", &V::autoContrastCompensation,
            &P::autoContrastCompensationChanged),
        value("contrast", "contrast", Ranges::contrast, &V::contrast, &P::contrastChanged),
        value("clarity", "contrast", Ranges::clarity, &V::clarity, &P::clarityChanged),

        configuration("saturationConfiguration", "saturationAuto", "saturation", &V::saturationConfiguration,
            &P::saturationConfigurationChanged),
        { { "autoSaturationPreserveSkinColors", "autoSaturationPreserveSkinColors", "saturation",
              std::nullopt, QVariant(false) },
            &V::autoSaturationPreserveSkinColors, &P::autoSaturationPreserveSkinColorsChanged, nullptr,
            RoleOption },
        compensation("autoSaturationCompensation", "saturation", &V::autoSaturationCompensation,
            &P::autoSaturationCompensationChanged),
        value("saturation", "saturation", Ranges::saturation, &V::saturation, &P::saturationChanged),
        value("saturationSkinColors", "saturation", Ranges::saturationSkinColors, &V::saturationSkinColors,
            &P::saturationSkinColorsChanged),

        configuration("sharpeningConfiguration", "sharpeningAuto", "sharpening", &V::sharpeningConfiguration,
            &P::sharpeningConfigurationChanged, &P::detailAutoChanged),
        compensation("autoSharpeningCompensation", "sharpening", &V::autoSharpeningCompensation,
            &P::autoSharpeningCompensationChanged),
        value("sharpening", "sharpening", Ranges::sharpening, &V::sharpening, &P::sharpeningChanged),

        configuration("luminanceNoiseConfiguration", "luminanceNoiseAuto", "luminanceNoise",
            &V::luminanceNoiseConfiguration, &P::luminanceNoiseConfigurationChanged, &P::detailAutoChanged),
        compensation("autoLuminanceNoiseCompensation", "luminanceNoise", &V::autoLuminanceNoiseCompensation,
            &P::autoLuminanceNoiseCompensationChanged),
        value("luminanceNoise", "luminanceNoise", Ranges::luminanceNoise, &V::luminanceNoise,
            &P::luminanceNoiseChanged),

        configuration("colorNoiseConfiguration", "colorNoiseAuto", "colorNoise", &V::colorNoiseConfiguration,
            &P::colorNoiseConfigurationChanged, &P::detailAutoChanged),
        compensation("autoColorNoiseCompensation", "colorNoise", &V::autoColorNoiseCompensation,
            &P::autoColorNoiseCompensationChanged),
        value("colorNoise", "colorNoise", Ranges::colorNoise, &V::colorNoise, &P::colorNoiseChanged),
    };
    return table;
}

// One adjustment group: its configuration row and all its rows in table order.
struct Group {
    // Points at the group string of the group's first row. Names are compared with strcmp, since
    // equal literals need not share an address.
    const char* name;
    // Points into the static table and is not owned. It is null only while groups() is still
    // building; code using a finished group dereferences it without a check, so each group needs a
    // configuration row.
    const Row* configuration;
    // Includes the configuration row itself, so copying or announcing these rows covers the
    // configuration as well.
    std::vector<const Row*> rows;
};

// The seven adjustment groups in the order of the element.
const std::vector<Group>& groups()
{
    // One pass over the table: a row either joins the last group made or opens a new one. For
    // example, exposureConfiguration opens "exposure" because the last group is "colorCorrection",
    // and the following rows up to blacks join it.
    static const std::vector<Group> all = [] {
        std::vector<Group> made;
        for (const Row& row : rows()) {
            // The crop ratio has no configuration, so it stays outside the groups. Code that loops
            // over groups() has to handle it separately.
            if (row.role == RoleCrop)
                continue;
            // Only the last group is compared. A row placed apart from its group would open a
            // second group of the same name, without a configuration, and groupNamed() would find
            // only the first.
            if (made.empty() || std::strcmp(made.back().name, row.field.group) != 0)
                made.push_back({ row.field.group, nullptr, {} });
            if (row.role == RoleConfiguration)
                made.back().configuration = &row;
            made.back().rows.push_back(&row);
        }
        return made;
    }();
    return all;
}

// Names must match the table exactly, including case. An unknown name is not reported: it yields
// the first group, colorCorrection, so a misspelt name in a copy or reset would act on that group.
const Group& groupNamed(const char* name)
{
    for (const Group& group : groups())
        if (std::strcmp(group.name, name) == 0)
            return group;
    return groups().front();
}

// Gives the member pointer rather than the value, so one group can be read or written in whichever
// values object the caller has: m_values, a source preset or a set still being read from XML.
int V::*configurationMember(const Group& group)
{
    return std::get<int V::*>(group.configuration->member);
}

// Every field at its default, made once.
const V& defaults()
{
    // Goes through the table, so a field's default is set in its row and nowhere else. New
    // presets, group resets and XML reading start from this one set.
    static const V values = [] {
        V v;
        for (const Row& row : rows())
            row.applyDefault(v);
        return v;
    }();
    return values;
}

// A number as a value of its row: the integer part, clamped to the row's range.
int clampedValue(const Row& row, const Number& value)
{
    // Only rows made by value() carry a range; with another row this would dereference an empty
    // optional.
    return ProcessingPreset::valueAdjustedForRange(value, row.field.range->minimum, row.field.range->maximum);
}

// An empty ratio is stored as "Free".
std::optional<QString> storedCropRatio(const std::optional<QString>& value)
{
    // No ratio stays no ratio; only a present but empty string is replaced. Both the setter and
    // the XML reader pass through here, so they store the same thing.
    return value && value->isEmpty() ? std::optional<QString>(QStringLiteral("Free")) : value;
}

// Analysed first value plus ten steps per unit of compensation; wide
// arithmetic, the setter clamps.
Number compensated(int analysed, const Number& compensation)
{
    // An analysed 5 with compensation 2 gives 5 + 10 * 2 = 25, and -3 with compensation -1 gives
    // -13. The result can lie outside the field's range, so callers must clamp it before storing.
    return Decimal(static_cast<qint64>(analysed) + 10 * static_cast<qint64>(integerPart(compensation)));
}

} // namespace

ProcessingPreset::ProcessingPreset(QObject* parent)
    : XMLPreset(parent)
    , m_values(defaults())
{
    // Every group undefined, every value at its default.
}

ProcessingPreset::~ProcessingPreset() = default;

const PresetFieldTable& ProcessingPreset::fieldTable()
{
    // Derived once from the same rows, so the table handed out agrees with the one the setters
    // use.
    static const PresetFieldTable table = presetFieldTableOf(rows());
    return table;
}

// An empty number counts as 0 and is then clamped like other input, so it gives the lower bound if
// the range starts above 0. With bounds of -100 and 100, 250 becomes 100. The bounds must be in
// order, as std::clamp requires, and must fit in an int for the final cast.
int ProcessingPreset::valueAdjustedForRange(const Number& value, qint64 from, qint64 to)
{
    const qint64 v = value ? value->toInt64() : 0;
    return static_cast<int>(std::clamp(v, from, to));
}

// Stores the value as given and announces it even when it equals the old one. The row is found
// through the member pointer, so the member needs a row in the table. The group's configuration is
// left alone, which is why setting a compensation does not turn a group Auto.
template <class T> void ProcessingPreset::assignField(T V::*member, const T& value)
{
    m_values.*member = value;
    presetFieldRow(rows(), member).announce(*this);
}

// The common path of the manual value setters: clamp, store, announce, then switch the group. An
// Auto group or an Undefined one becomes Manual here, so these setters cannot be used to fill in
// the results of an Auto group.
void ProcessingPreset::setManualValue(int V::*member, const Number& value)
{
    const Row& row = presetFieldRow(rows(), member);
    m_values.*member = clampedValue(row, value);
    // The value is announced before the configuration changes, so a directly connected observer
    // still sees the old configuration at this point.
    row.announce(*this);
    // Setting a value makes its group Manual.
    const Row& configuration = *groupNamed(row.field.group).configuration;
    int V::*configurationValue = std::get<int V::*>(configuration.member);
    // The configuration is announced only when it really changes. Moving a slider in a group that
    // is already Manual reports the value alone.
    if (m_values.*configurationValue != ProcessingConfigurationManual) {
        m_values.*configurationValue = ProcessingConfigurationManual;
        configuration.announce(*this);
    }
}

// Replaces all fields before the first announcement, so observers see the complete new set. Each
// row is announced whether or not it changed; notifyChangesSince() is the narrower way.
void ProcessingPreset::setValues(const ProcessingPresetValues& values)
{
    m_values = values;
    for (const Row& row : rows())
        row.announce(*this);
}

// Returns the previous values so that the caller can pass them to notifyChangesSince() once the
// swap is done. Without that second step observers are not told.
ProcessingPresetValues ProcessingPreset::setValuesWithoutNotifying(const ProcessingPresetValues& values)
{
    ProcessingPresetValues before = m_values;
    m_values = values;
    return before;
}

// Compares row by row with the values now in place, so it has to run after the new values are
// stored. Fields that ended up equal stay quiet.
void ProcessingPreset::notifyChangesSince(const ProcessingPresetValues& before)
{
    for (const Row& row : rows())
        if (!row.equal(before, m_values))
            row.announce(*this);
}

// Copies the configuration along with the values, so an Undefined source group makes this one
// Undefined too. Two loops are used on purpose: the whole group is in place before the first
// announcement, and no observer sees half of it.
void ProcessingPreset::copyGroupSettingsFromValues(const ProcessingPresetValues& source, const char* group)
{
    const Group& g = groupNamed(group);
    for (const Row* row : g.rows)
        row->copy(m_values, source);
    for (const Row* row : g.rows)
        row->announce(*this);
}

// A reset group is Manual with default values, not Undefined.
void ProcessingPreset::resetGroup(const char* group)
{
    const Group& g = groupNamed(group);
    for (const Row* row : g.rows)
        row->copy(m_values, defaults());
    // The defaults just copied have put the configuration at Undefined, so this must come after
    // the copy and before the announcements.
    m_values.*configurationMember(g) = ProcessingConfigurationManual;
    for (const Row* row : g.rows)
        row->announce(*this);
}

void ProcessingPreset::setCropAspectRatio(const std::optional<QString>& value)
{
    // An empty string arrives in m_values as "Free", while std::nullopt clears the ratio.
    assignField(&V::cropAspectRatio, storedCropRatio(value));
}

// The setters below follow one pattern per group. Configurations and compensations go through
// assignField() and are stored unchecked; the adjustment values go through setManualValue(), are
// clamped and make the group Manual. To end up with an Auto group, set its configuration after its
// values.
void ProcessingPreset::setColorCorrectionConfiguration(int value)
{
    assignField(&V::colorCorrectionConfiguration, value);
}
void ProcessingPreset::setAutoColorCorrectionCompensation(const Number& value)
{
    assignField(&V::autoColorCorrectionCompensation, value);
}
void ProcessingPreset::setBlueYellowShift(const Number& value)
{
    setManualValue(&V::blueYellowShift, value);
}
void ProcessingPreset::setGreenMagentaShift(const Number& value)
{
    setManualValue(&V::greenMagentaShift, value);
}

void ProcessingPreset::setExposureConfiguration(int value)
{
    assignField(&V::exposureConfiguration, value);
}
void ProcessingPreset::setAutoExposureCompensation(const Number& value)
{
    assignField(&V::autoExposureCompensation, value);
}
void ProcessingPreset::setExposure(const Number& value)
{
    setManualValue(&V::exposure, value);
}
void ProcessingPreset::setHighlights(const Number& value)
{
    setManualValue(&V::highlights, value);
}
void ProcessingPreset::setShadows(const Number& value)
{
    setManualValue(&V::shadows, value);
}
void ProcessingPreset::setWhites(const Number& value)
{
    setManualValue(&V::whites, value);
}
void ProcessingPreset::setBlacks(const Number& value)
{
    setManualValue(&V::blacks, value);
}

void ProcessingPreset::setContrastConfiguration(int value)
{
    assignField(&V::contrastConfiguration, value);
}
void ProcessingPreset::setAutoContrastCompensation(const Number& value)
{
    assignField(&V::autoContrastCompensation, value);
}
void ProcessingPreset::setContrast(const Number& value)
{
    setManualValue(&V::contrast, value);
}
void ProcessingPreset::setClarity(const Number& value)
{
    setManualValue(&V::clarity, value);
}

void ProcessingPreset::setSaturationConfiguration(int value)
{
    assignField(&V::saturationConfiguration, value);
}
void ProcessingPreset::setAutoSaturationCompensation(const Number& value)
{
    assignField(&V::autoSaturationCompensation, value);
}
// Belongs to the saturation group but does not change its configuration. It matters to the Auto
// result, where compensatedAutoValues() uses it to choose the skin colour value.
void ProcessingPreset::setAutoSaturationPreserveSkinColors(bool value)
{
    assignField(&V::autoSaturationPreserveSkinColors, value);
}
void ProcessingPreset::setSaturation(const Number& value)
{
    setManualValue(&V::saturation, value);
}
void ProcessingPreset::setSaturationSkinColors(const Number& value)
{
    setManualValue(&V::saturationSkinColors, value);
}

void ProcessingPreset::setSharpeningConfiguration(int value)
{
    assignField(&V::sharpeningConfiguration, value);
}
void ProcessingPreset::setAutoSharpeningCompensation(const Number& value)
{
    assignField(&V::autoSharpeningCompensation, value);
}
void ProcessingPreset::setSharpening(const Number& value)
{
    setManualValue(&V::sharpening, value);
}

void ProcessingPreset::setLuminanceNoiseConfiguration(int value)
{
    assignField(&V::luminanceNoiseConfiguration, value);
}
void ProcessingPreset::setAutoLuminanceNoiseCompensation(const Number& value)
{
    assignField(&V::autoLuminanceNoiseCompensation, value);
}
void ProcessingPreset::setLuminanceNoise(const Number& value)
{
    setManualValue(&V::luminanceNoise, value);
}

void ProcessingPreset::setColorNoiseConfiguration(int value)
{
    assignField(&V::colorNoiseConfiguration, value);
}
void ProcessingPreset::setAutoColorNoiseCompensation(const Number& value)
{
    assignField(&V::autoColorNoiseCompensation, value);
}
void ProcessingPreset::setColorNoise(const Number& value)
{
    setManualValue(&V::colorNoise, value);
}

// ---- copying ----

ProcessingPresetPtr ProcessingPreset::copy() const
{
    // The copy receives the field values only. The saved detail settings and the engine record of
    // this preset are not carried over.
    auto preset = std::make_shared<ProcessingPreset>();
    preset->copyDataFrom(*this);
    return preset;
}

void ProcessingPreset::copyDataFrom(const ProcessingPreset& source)
{
    setValues(source.m_values);
}

// The group copies below take over the source group whole, including an Undefined configuration.
// Use copyDefinedFieldsFromPreset() when undefined parts of the source should leave this preset as
// it is.
void ProcessingPreset::copyColorCorrectionSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "colorCorrection");
}
void ProcessingPreset::copyExposureSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "exposure");
}
void ProcessingPreset::copyContrastSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "contrast");
}
void ProcessingPreset::copySaturationSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "saturation");
}
void ProcessingPreset::copySharpeningSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "sharpening");
}
void ProcessingPreset::copyLuminanceNoiseSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "luminanceNoise");
}
void ProcessingPreset::copyColorNoiseSettingsFromPreset(const ProcessingPreset& source)
{
    copyGroupSettingsFromValues(source.m_values, "colorNoise");
}

// Overlays the source on this preset. If the source defines only exposure, the exposure group is
// replaced whole and the crop ratio and the other groups keep their present state.
void ProcessingPreset::copyDefinedFieldsFromPreset(const ProcessingPreset& source)
{
    if (source.m_values.cropAspectRatio)
        setCropAspectRatio(source.m_values.cropAspectRatio);
    for (const Group& group : groups())
        if (source.m_values.*configurationMember(group) != ProcessingConfigurationUndefined)
            copyGroupSettingsFromValues(source.m_values, group.name);
}

// Fills the Auto groups with concrete numbers from an analysed preset while they remain Auto. The
// new set is computed from the current values before it is swapped in, and only fields that differ
// are announced.
void ProcessingPreset::copyCompensatedAutoSettingsFromPreset(const ProcessingPreset& analysed)
{
    const ProcessingPresetValues before
        = setValuesWithoutNotifying(compensatedAutoValues(m_values, analysed.m_values));
    notifyChangesSince(before);
}

// Works on copies and touches no preset. Groups of own that are not Auto come back unchanged, and
// the configurations and compensations in a are ignored: the compensation is the one in own. Only
// the first value of a group is compensated; the others are taken from the analysis, apart from
// the skin colour saturation.
ProcessingPresetValues ProcessingPreset::compensatedAutoValues(
    const ProcessingPresetValues& own, const ProcessingPresetValues& a)
{
    V v = own;
    // Each value passes its setter's clamping; the groups stay Auto.
    auto store = [&](int V::*member, const Number& value) {
        // Writes the member directly instead of calling the setter, which would turn the group
        // Manual.
        v.*member = clampedValue(presetFieldRow(rows(), member), value);
    };
    if (own.colorCorrectionConfiguration == ProcessingConfigurationAuto) {
        store(&V::blueYellowShift, compensated(a.blueYellowShift, own.autoColorCorrectionCompensation));
        store(&V::greenMagentaShift, a.greenMagentaShift);
    }
    if (own.exposureConfiguration == ProcessingConfigurationAuto) {
        store(&V::exposure, compensated(a.exposure, own.autoExposureCompensation));
        store(&V::highlights, a.highlights);
        store(&V::shadows, a.shadows);
        store(&V::whites, a.whites);
        store(&V::blacks, a.blacks);
    }
    if (own.contrastConfiguration == ProcessingConfigurationAuto) {
        store(&V::contrast, compensated(a.contrast, own.autoContrastCompensation));
        store(&V::clarity, a.clarity);
    }
    if (own.saturationConfiguration == ProcessingConfigurationAuto) {
        store(&V::saturation, compensated(a.saturation, own.autoSaturationCompensation));
        // Reads v.saturation, so it must follow the line above: without the option, skin colours
        // get the already compensated and clamped saturation. With the option they get 0. For
        // example, an analysed 10 with compensation 1 stores 20, provided the range allows it, and
        // skin colours then get 20 or 0. The analysed skin colour value is not used.
        store(&V::saturationSkinColors, own.autoSaturationPreserveSkinColors ? 0 : v.saturation);
    }
    if (own.sharpeningConfiguration == ProcessingConfigurationAuto)
        store(&V::sharpening, compensated(a.sharpening, own.autoSharpeningCompensation));
    if (own.luminanceNoiseConfiguration == ProcessingConfigurationAuto)
        store(&V::luminanceNoise, compensated(a.luminanceNoise, own.autoLuminanceNoiseCompensation));
    if (own.colorNoiseConfiguration == ProcessingConfigurationAuto)
        store(&V::colorNoise, compensated(a.colorNoise, own.autoColorNoiseCompensation));
    return v;
}

// Switches off sharpening and both noise groups in a copy. They become Manual with 0 rather than
// Undefined, because fillEngineRecord() skips undefined groups and the zeros would not reach the
// record. The compensations stay as they were.
ProcessingPresetValues ProcessingPreset::valuesWithoutDetail(const ProcessingPresetValues& values)
{
    V v = values;
    v.sharpeningConfiguration = ProcessingConfigurationManual;
    v.sharpening = 0;
    v.luminanceNoiseConfiguration = ProcessingConfigurationManual;
    v.luminanceNoise = 0;
    v.colorNoiseConfiguration = ProcessingConfigurationManual;
    v.colorNoise = 0;
    return v;
}

// ---- resets and predefined configurations ----

void ProcessingPreset::resetColorCorrection()
{
    resetGroup("colorCorrection");
}
void ProcessingPreset::resetExposure()
{
    resetGroup("exposure");
}
void ProcessingPreset::resetContrast()
{
    resetGroup("contrast");
}
void ProcessingPreset::resetSaturation()
{
    resetGroup("saturation");
}
void ProcessingPreset::resetSharpening()
{
    resetGroup("sharpening");
}
void ProcessingPreset::resetLuminanceNoise()
{
    resetGroup("luminanceNoise");
}
void ProcessingPreset::resetColorNoise()
{
    resetGroup("colorNoise");
}

// Leaves the three detail groups Manual at their defaults, so detailAuto() is false afterwards.
void ProcessingPreset::resetDetail()
{
    resetSharpening();
    resetLuminanceNoise();
    resetColorNoise();
}

// The crop ratio is cleared first and on its own, as it belongs to no group. The result has each
// group defined and Manual, which differs from a newly constructed preset, whose groups are
// Undefined.
void ProcessingPreset::resetAllProcessing()
{
    setCropAspectRatio(std::nullopt);
    for (const Group& group : groups())
        resetGroup(group.name);
}

void ProcessingPreset::configureOriginal()
{
    resetAllProcessing();
}

// Colour correction and the two noise groups become Manual at their defaults; exposure, contrast,
// saturation and sharpening become Auto with no compensation. The crop ratio is not touched, and
// the Auto groups keep their old adjustment values until an analysis replaces them.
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

// The basic set has just made colour correction Manual, so switching it to Auto has to come
// second.
void ProcessingPreset::configureBasicAutoWithColor()
{
    configureBasicAuto();
    setColorCorrectionConfiguration(ProcessingConfigurationAuto);
    setAutoColorCorrectionCompensation(kZero);
}

// The reset comes first because it leaves the groups Manual. It also puts the compensations back
// to 0 and clears the skin colour option and the crop ratio, so only the configurations remain to
// be set.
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

// The values go to their defaults first. The configurations have to follow, since resetGroup()
// ends with each group Manual.
void ProcessingPreset::setAllProcessingToUndefined()
{
    resetAllProcessing();
    m_values.cropAspectRatio.reset();
    m_values.colorCorrectionConfiguration = ProcessingConfigurationUndefined;
    m_values.exposureConfiguration = ProcessingConfigurationUndefined;
    m_values.contrastConfiguration = ProcessingConfigurationUndefined;
    m_values.saturationConfiguration = ProcessingConfigurationUndefined;
    m_values.sharpeningConfiguration = ProcessingConfigurationUndefined;
    m_values.luminanceNoiseConfiguration = ProcessingConfigurationUndefined;
    m_values.colorNoiseConfiguration = ProcessingConfigurationUndefined;
}

// True only when all three groups are Auto; one Manual or Undefined group is enough to make it
// false.
bool ProcessingPreset::detailAuto() const
{
    return m_values.sharpeningConfiguration == ProcessingConfigurationAuto
        && m_values.luminanceNoiseConfiguration == ProcessingConfigurationAuto
        && m_values.colorNoiseConfiguration == ProcessingConfigurationAuto;
}

// Sets the three configurations and clears their compensations, but keeps the stored sharpening
// and noise values, which count again when value is false. Each configuration setter also
// announces detailAutoChanged. Starting from three Manual groups, detailAuto() turns true only
// with the third configuration, so observers can still read false on the earlier signals.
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

// Saves the configuration and value of the three detail groups and then sets them to Manual with
// 0, without announcing anything. Compensations are not saved because they are not changed. Pair
// each call with enableTemporarilyDisabledDetailWithoutKVO(): a second call in between would save
// the zeros over the real settings.
void ProcessingPreset::temporarilyDisableDetailWithoutKVO()
{
    m_tempDisabledSharpeningConfiguration = m_values.sharpeningConfiguration;
    m_tempDisabledSharpening = m_values.sharpening;
    m_tempDisabledLuminanceNoiseConfiguration = m_values.luminanceNoiseConfiguration;
    m_tempDisabledLuminanceNoise = m_values.luminanceNoise;
    m_tempDisabledColorNoiseConfiguration = m_values.colorNoiseConfiguration;
    m_tempDisabledColorNoise = m_values.colorNoise;
    m_values.sharpeningConfiguration = ProcessingConfigurationManual;
    m_values.sharpening = 0;
    m_values.luminanceNoiseConfiguration = ProcessingConfigurationManual;
    m_values.luminanceNoise = 0;
    m_values.colorNoiseConfiguration = ProcessingConfigurationManual;
    m_values.colorNoise = 0;
}

// Puts back what the matching disable call saved, again silently. Changes made to these
// configurations and values in between are overwritten. A value that was not saved comes back as
// 0.
void ProcessingPreset::enableTemporarilyDisabledDetailWithoutKVO()
{
    m_values.sharpeningConfiguration = m_tempDisabledSharpeningConfiguration;
    m_values.sharpening = m_tempDisabledSharpening.value_or(0);
    m_values.luminanceNoiseConfiguration = m_tempDisabledLuminanceNoiseConfiguration;
    m_values.luminanceNoise = m_tempDisabledLuminanceNoise.value_or(0);
    m_values.colorNoiseConfiguration = m_tempDisabledColorNoiseConfiguration;
    m_values.colorNoise = m_tempDisabledColorNoise.value_or(0);
}

// ---- queries ----

bool ProcessingPreset::isOriginalColor() const
{
    // The isOriginal queries need a Manual group: Undefined or Auto is not original even when the
    // numbers are 0. The compensation counts too although a Manual group does not store it in XML,
    // so a Manual group with a leftover compensation of 1 is not original. A reset group passes.
    return m_values.colorCorrectionConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoColorCorrectionCompensation) == 0 && m_values.blueYellowShift == 0
        && m_values.greenMagentaShift == 0;
}

bool ProcessingPreset::isOriginalExposure() const
{
    return m_values.exposureConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoExposureCompensation) == 0 && m_values.exposure == 0
        && m_values.highlights == 0 && m_values.shadows == 0 && m_values.whites == 0 && m_values.blacks == 0;
}

bool ProcessingPreset::isOriginalContrast() const
{
    return m_values.contrastConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoContrastCompensation) == 0 && m_values.contrast == 0
        && m_values.clarity == 0;
}

bool ProcessingPreset::isOriginalSaturation() const
{
    return m_values.saturationConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoSaturationCompensation) == 0 && !m_values.autoSaturationPreserveSkinColors
        && m_values.saturation == 0 && m_values.saturationSkinColors == 0;
}

bool ProcessingPreset::isOriginalSharpening() const
{
    return m_values.sharpeningConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoSharpeningCompensation) == 0 && m_values.sharpening == 0;
}

bool ProcessingPreset::isOriginalLuminanceNoise() const
{
    return m_values.luminanceNoiseConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoLuminanceNoiseCompensation) == 0 && m_values.luminanceNoise == 0;
}

bool ProcessingPreset::isOriginalColorNoise() const
{
    return m_values.colorNoiseConfiguration == ProcessingConfigurationManual
        && integerPart(m_values.autoColorNoiseCompensation) == 0 && m_values.colorNoise == 0;
}

// ---- the "processing" element ----

void ProcessingPreset::appendPresetToXML(QString& xml, unsigned indentLevel) const
{
    // The children are indented one level deeper than the opening and closing "processing" tags.
    const unsigned l = indentLevel + 1;
    appendTag(QStringLiteral("processing"), false, xml, indentLevel);
    appendObject(m_values.cropAspectRatio, "cropAspectRatio", xml, l);
    // A group is its configuration child, then what that configuration stores; an
    // undefined group leaves no trace.
    for (const Group& group : groups()) {
        const int configuration = m_values.*configurationMember(group);
        if (configuration == ProcessingConfigurationUndefined)
            continue;
        // Table order puts the configuration child ahead of the rest. A Manual exposure group
        // writes exposureAuto and then its five values; an Auto one writes exposureAuto and
        // autoExposureCompensation only, so values computed for an Auto group are not kept in the
        // XML.
        for (const Row* row : group.rows) {
            const char* key = row->field.xmlName;
            switch (row->role) {
            case RoleConfiguration:
                appendBoolean(configuration == ProcessingConfigurationAuto, key, xml, l);
                break;
            case RoleOption:
                appendBoolean(m_values.*std::get<bool V::*>(row->member), key, xml, l);
                break;
            case RoleCompensation:
                if (configuration == ProcessingConfigurationAuto)
                    appendObject(m_values.*std::get<Number V::*>(row->member), key, xml, l);
                break;
            case RoleValue:
                if (configuration == ProcessingConfigurationManual)
                    appendObject(Number(Decimal(m_values.*std::get<int V::*>(row->member))), key, xml, l);
                break;
            default:
                break;
            }
        }
    }
    appendTag(QStringLiteral("processing"), true, xml, indentLevel);
}

// A missing element or child means Undefined, the counterpart of writing nothing for an undefined
// group. Only the exact text "YES" means Auto; other text, including "yes", means Manual.
int ProcessingPreset::readProcessingConfigurationNamed(const char* name, const XMLParser::Element* element)
{
    const char* text = element ? element->getSubElementText(name) : nullptr;
    if (!text)
        return ProcessingConfigurationUndefined;
    return std::strcmp(text, "YES") == 0 ? ProcessingConfigurationAuto : ProcessingConfigurationManual;
}

ProcessingPresetPtr ProcessingPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    // The name is checked only when there is an element. Both failures are logged and give a null
    // pointer, so callers must check the result.
    if (!element || std::strcmp(element->getName(), "processing") != 0) {
        Log::line(QStringLiteral("ERROR: wrong XML element in the processing preset: \"%1\"")
                      .arg(QString::fromUtf8(element ? element->getName() : "")));
        return nullptr;
    }
    // Starting from the defaults matters because only part of a group is read: the values of an
    // Auto group and the compensation of a Manual one keep their defaults, and an undefined group
    // keeps all of them.
    V values = defaults();
    if (const std::optional<QString> ratio = readStringProperty("cropAspectRatio", element))
        values.cropAspectRatio = storedCropRatio(ratio);
    // Each group: its configuration first, then what that configuration stores.
    for (const Group& group : groups()) {
        const int configuration
            = readProcessingConfigurationNamed(group.configuration->field.xmlName, element);
        values.*configurationMember(group) = configuration;
        // The configuration decides which children are looked up, so a compensation inside a
        // Manual group or a value inside an Auto one is ignored. Values are clamped as in the
        // setters, so an out-of-range number in the XML is brought to the nearest bound.
        for (const Row* row : group.rows) {
            const char* key = row->field.xmlName;
            if (row->role == RoleOption && configuration != ProcessingConfigurationUndefined)
                values.*std::get<bool V::*>(row->member) = readBooleanProperty(key, element);
            else if (row->role == RoleCompensation && configuration == ProcessingConfigurationAuto)
                values.*std::get<Number V::*>(row->member) = readNumberProperty(key, element);
            else if (row->role == RoleValue && configuration == ProcessingConfigurationManual)
                values.*std::get<int V::*>(row->member)
                    = clampedValue(*row, readNumberProperty(key, element));
        }
    }
    // A new preset has no observers to tell.
    auto p = std::make_shared<ProcessingPreset>();
    p->setValuesWithoutNotifying(values);
    return p;
}

// ---- the engine record ----

void ProcessingPreset::fillEngineRecord(const ProcessingPresetValues& v, GLMCPP::ProcessingPreset& r)
{
    auto isAuto = [](int configuration) { return configuration == ProcessingConfigurationAuto; };
    if (v.colorCorrectionConfiguration != ProcessingConfigurationUndefined) {
        r.colorCorrectionAuto = isAuto(v.colorCorrectionConfiguration);
        r.autoColorCorrectionCompensation = integerPart(v.autoColorCorrectionCompensation);
        r.blueYellowShift = v.blueYellowShift;
        r.greenMagentaShift = v.greenMagentaShift;
    }
    if (v.exposureConfiguration != ProcessingConfigurationUndefined) {
        r.exposureAuto = isAuto(v.exposureConfiguration);
        r.autoExposureCompensation = integerPart(v.autoExposureCompensation);
        r.exposure = v.exposure;
        r.highlights = v.highlights;
        r.shadows = v.shadows;
        r.whites = v.whites;
        r.blacks = v.blacks;
    }
    if (v.contrastConfiguration != ProcessingConfigurationUndefined) {
        r.contrastAuto = isAuto(v.contrastConfiguration);
        r.autoContrastCompensation = integerPart(v.autoContrastCompensation);
        r.contrast = v.contrast;
        r.clarity = v.clarity;
    }
    if (v.saturationConfiguration != ProcessingConfigurationUndefined) {
        r.saturationAuto = isAuto(v.saturationConfiguration);
        r.autoSaturationCompensation = integerPart(v.autoSaturationCompensation);
        r.autoSaturationPreserveSkinColors = v.autoSaturationPreserveSkinColors;
        r.saturation = v.saturation;
        r.saturationSkinColors = v.saturationSkinColors;
    }
    if (v.sharpeningConfiguration != ProcessingConfigurationUndefined) {
        r.sharpeningAuto = isAuto(v.sharpeningConfiguration);
        r.autoSharpeningCompensation = integerPart(v.autoSharpeningCompensation);
        r.sharpening = v.sharpening;
    }
    if (v.luminanceNoiseConfiguration != ProcessingConfigurationUndefined) {
        r.luminanceNoiseAuto = isAuto(v.luminanceNoiseConfiguration);
        r.autoLuminanceNoiseCompensation = integerPart(v.autoLuminanceNoiseCompensation);
        r.luminanceNoise = v.luminanceNoise;
    }
    if (v.colorNoiseConfiguration != ProcessingConfigurationUndefined) {
        r.colorNoiseAuto = isAuto(v.colorNoiseConfiguration);
        r.autoColorNoiseCompensation = integerPart(v.autoColorNoiseCompensation);
        r.colorNoise = v.colorNoise;
    }
}

GLMCPP::ProcessingPreset ProcessingPreset::engineRecord(const ProcessingPresetValues& values)
{
    // Starts from a fresh record, so undefined groups show the record's own initial values and
    // nothing from an earlier fill.
    GLMCPP::ProcessingPreset record;
    fillEngineRecord(values, record);
    return record;
}

ProcessingPresetValues ProcessingPreset::valuesFromEngineRecord(
    const ProcessingPresetValues& base, const GLMCPP::ProcessingPreset& r)
{
    // Every group takes the record's values, compensation and configuration; the
    // crop ratio stays. Values pass the setters' clamping.
    V v = base;
    // The record has only a flag, with no third state, so a group that is Undefined in base comes
    // out as Auto or Manual.
    auto configurationOf = [](bool automatic) {
        return automatic ? ProcessingConfigurationAuto : ProcessingConfigurationManual;
    };
    // Keeps the present Number when it already equals the recorded one. A present 3 with a
    // recorded 3 stays as it is; an empty one, or 2, becomes 3. The result is therefore not empty.
    auto compensationOf = [](const Number& current, int recorded) {
        return current && *current == Decimal(recorded) ? current : Number(Decimal(recorded));
    };
    // Clamps like the setters but writes straight to the member, so storing a value does not force
    // the group to Manual and the configuration can come from the record's flag.
    auto store = [&](int V::*member, int recorded) {
        v.*member = clampedValue(presetFieldRow(rows(), member), Decimal(recorded));
    };
    store(&V::greenMagentaShift, r.greenMagentaShift);
    store(&V::blueYellowShift, r.blueYellowShift);
    v.autoColorCorrectionCompensation
        = compensationOf(v.autoColorCorrectionCompensation, r.autoColorCorrectionCompensation);
    v.colorCorrectionConfiguration = configurationOf(r.colorCorrectionAuto);

    store(&V::exposure, r.exposure);
    store(&V::highlights, r.highlights);
    store(&V::shadows, r.shadows);
    store(&V::whites, r.whites);
    store(&V::blacks, r.blacks);
    v.autoExposureCompensation = compensationOf(v.autoExposureCompensation, r.autoExposureCompensation);
    v.exposureConfiguration = configurationOf(r.exposureAuto);

    store(&V::contrast, r.contrast);
    store(&V::clarity, r.clarity);
    v.autoContrastCompensation = compensationOf(v.autoContrastCompensation, r.autoContrastCompensation);
    v.contrastConfiguration = configurationOf(r.contrastAuto);

    store(&V::saturation, r.saturation);
    store(&V::saturationSkinColors, r.saturationSkinColors);
    // Copied directly: a bool has no range to clamp to.
    v.autoSaturationPreserveSkinColors = r.autoSaturationPreserveSkinColors;
    v.autoSaturationCompensation = compensationOf(v.autoSaturationCompensation, r.autoSaturationCompensation);
    v.saturationConfiguration = configurationOf(r.saturationAuto);

    store(&V::sharpening, r.sharpening);
    v.autoSharpeningCompensation = compensationOf(v.autoSharpeningCompensation, r.autoSharpeningCompensation);
    v.sharpeningConfiguration = configurationOf(r.sharpeningAuto);

    store(&V::luminanceNoise, r.luminanceNoise);
    v.autoLuminanceNoiseCompensation
        = compensationOf(v.autoLuminanceNoiseCompensation, r.autoLuminanceNoiseCompensation);
    v.luminanceNoiseConfiguration = configurationOf(r.luminanceNoiseAuto);

    store(&V::colorNoise, r.colorNoise);
    v.autoColorNoiseCompensation = compensationOf(v.autoColorNoiseCompensation, r.autoColorNoiseCompensation);
    v.colorNoiseConfiguration = configurationOf(r.colorNoiseAuto);
    return v;
}

// The record is created on first use, and later calls refill and return the same one. This preset
// owns it, so callers must not delete the pointer or use it after the preset is gone. An undefined
// group keeps what the record held before the call.
GLMCPP::ProcessingPreset* ProcessingPreset::cppProcessingPreset()
{
    if (!m_cppPreset)
        m_cppPreset = std::make_unique<GLMCPP::ProcessingPreset>();
    fillEngineRecord(m_values, *m_cppPreset);
    return m_cppPreset.get();
}

// The way back from cppProcessingPreset(): call that first, let the engine change the record, then
// call this. Without an existing record a new one is made, a warning is logged, and its initial
// values replace those of the adjustment groups.
void ProcessingPreset::updateFromCppProcessingPreset()
{
    if (!m_cppPreset) {
        m_cppPreset = std::make_unique<GLMCPP::ProcessingPreset>();
        Log::line(
            QStringLiteral("WARNING: updating the processing preset from a newly generated CPP preset!"));
    }
    // Only what the record changes is announced.
    notifyChangesSince(setValuesWithoutNotifying(valuesFromEngineRecord(m_values, *m_cppPreset)));
}
