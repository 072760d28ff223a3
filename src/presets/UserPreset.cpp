/*
 * Keeps a preset made of a name and optional processing, effects and metadata parts, and turns it
 * into XML, HTML or another preset. Null processing or metadata means the preset does not define
 * that part; for effects a separate flag says so, because an empty list that is defined still has
 * a meaning. Copies go through copyDataFrom, which updates existing parts in place where it can,
 * so observers keep their objects. Changes to the effect list are bracketed by
 * effectsAboutToChange and effectsChanged, while the plain setters signal only when the value
 * differs. Reading builds an empty preset and fills it one child element at a time, mirroring what
 * appendPresetToXML writes.
 */
#include "presets/UserPreset.h"

#include "platform/foundation/Log.h"
#include "presets/EffectPreset.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"

#include <QTextDocument>
#include <algorithm>
#include <cstdlib>

namespace {

// Escapes text placed between tags; quotes stay as they are, so the result does not suit attribute
// values.
QString htmlEscaped(const QString& text)
{
    QString s = text;
    // The ampersand goes first: replaced last, it would also hit the entities made below, and "<"
    // would end up as "&amp;lt;".
    s.replace('&', "&amp;");
    s.replace('<', "&lt;");
    s.replace('>', "&gt;");
    return s;
}

} // namespace

UserPreset::UserPreset(QObject* parent)
    : XMLPreset(parent)
    , m_name(QStringLiteral("New Preset"))
{
}

UserPreset::~UserPreset() = default;

// The copy shares no part with this preset: processing, effects and metadata are all duplicated by
// copyDataFrom, so editing one leaves the other alone.
UserPresetPtr UserPreset::copy() const
{
    auto preset = std::make_shared<UserPreset>();
    preset->copyDataFrom(*this);
    return preset;
}

void UserPreset::setName(const std::optional<QString>& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}

void UserPreset::setProcessingPreset(const std::shared_ptr<ProcessingPreset>& preset)
{
    // Pointers are compared, not settings: another object with equal values still counts as a
    // change and is announced.
    if (m_processingPreset == preset)
        return;
    m_processingPreset = preset;
    // Runs with the new pointer already stored and before the signal, so observers find this step
    // done when they are told.
    processingPresetReplaced();
    emit processingPresetChanged();
}

void UserPreset::setDefinesEffects(bool value)
{
    if (m_definesEffects == value)
        return;
    m_definesEffects = value;
    emit definesEffectsChanged();
}

void UserPreset::setMetadataPreset(const std::shared_ptr<MetadataPreset>& preset)
{
    if (m_metadataPreset == preset)
        return;
    m_metadataPreset = preset;
    emit metadataPresetChanged();
}

// Makes this preset equal to source part by part through the setters, so each part sends its own
// signals and observers may see a half-copied state in between.
void UserPreset::copyDataFrom(const UserPreset& source)
{
    // Copying onto itself would change nothing, yet setEffectValues would still announce the
    // effects as changed.
    if (&source == this)
        return;
    setName(source.m_name);

    if (!source.m_processingPreset) {
        // A preset that must keep its processing object gets every group set to undefined instead
        // of losing the object, so pointers to it held elsewhere stay current. Otherwise absence
        // is copied as null.
        if (keepsProcessingPreset() && m_processingPreset)
            m_processingPreset->setAllProcessingToUndefined();
        else
            setProcessingPreset(nullptr);
    } else if (m_processingPreset) {
        // Filled in place, so the object and the connections to it survive; only a preset without
        // one receives a fresh copy below.
        m_processingPreset->copyDataFrom(*source.m_processingPreset);
    } else {
        setProcessingPreset(source.m_processingPreset->copy());
    }

    setDefinesEffects(source.m_definesEffects);

    setEffectValues(source.effectValues());

    if (!source.m_metadataPreset) {
        setMetadataPreset(nullptr);
    } else if (m_metadataPreset) {
        // The metadata object is kept as well, and its three parts, resolution, IPTC and GPS, are
        // taken over one by one.
        m_metadataPreset->setDpiWidth(source.m_metadataPreset->dpiWidth());
        m_metadataPreset->copyIptcDataFrom(source.m_metadataPreset.get());
        m_metadataPreset->copyGpsDataFrom(source.m_metadataPreset.get());
    } else {
        setMetadataPreset(source.m_metadataPreset->copy());
    }
}

// Inserts copies of the given effects, so the caller's objects are never shared. With kNotFound as
// index they go to the end; otherwise they form a run starting at index, in the order given.
void UserPreset::addEffects(
    const QList<std::shared_ptr<EffectPreset>>& effects, quint64 index, bool onlyUnique, bool removeOld)
{
    emit effectsAboutToChange();
    if (removeOld)
        m_effects.clear();
    for (const auto& effect : effects) {
        // The check looks at the list as it grows, so with onlyUnique a type that occurs twice in
        // the input is also added just once. Null entries are skipped.
        if (!effect || (onlyUnique && containsEffectOfType(effect->effectType())))
            continue;
        if (index == kNotFound) {
            m_effects.append(effect->copy());
        } else {
            // Positions come from the shown list; one past the end appends.
            const qsizetype at = qsizetype(std::min<quint64>(index, quint64(m_effects.size())));
            // With 2 effects in the list and index 5, the first lands at 2 and the next at 3.
            // Moving index past each insertion keeps the input order; a fixed index would reverse
            // it.
            m_effects.insert(at, effect->copy());
            index = quint64(at) + 1;
        }
    }
    // The flag follows the resulting list: removeOld with nothing to add leaves the preset
    // defining no effects.
    setDefinesEffects(!m_effects.isEmpty());
    emit effectsChanged();
}

// Leaves definesEffects as it is, so a preset that defined effects now stands for removing them.
void UserPreset::clearEffects()
{
    if (m_effects.isEmpty())
        return;
    emit effectsAboutToChange();
    m_effects.clear();
    emit effectsChanged();
}

// Takes positions in any order, with repeats, and ignores those past the end. Like clearEffects it
// does not touch definesEffects, even when the last effect goes.
void UserPreset::removeEffectsAtIndexes(std::vector<quint64> indexes)
{
    if (indexes.empty())
        return;
    std::sort(indexes.begin(), indexes.end());
    // A repeated position would remove the neighbour that has moved into the gap.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    emit effectsAboutToChange();
    // Going from the highest position down keeps the remaining ones valid: for 2, 0, 2 the list
    // becomes 0, 2, then item 2 is removed and item 0 after it.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        if (*it < quint64(m_effects.size()))
            m_effects.removeAt(qsizetype(*it));
    emit effectsChanged();
}

QList<EffectPresetValues> UserPreset::effectValues() const
{
    QList<EffectPresetValues> values;
    values.reserve(m_effects.size());
    for (const auto& effect : m_effects)
        values.append(effect->values());
    return values;
}

// Makes the effects equal to the given records while reusing objects where possible. It signals
// even when nothing differs and leaves definesEffects to the caller.
void UserPreset::setEffectValues(const QList<EffectPresetValues>& effects)
{
    auto made = [](const EffectPresetValues& values) {
        auto effect = std::make_shared<EffectPreset>(values.effectType);
        effect->setValues(values);
        return effect;
    };
    emit effectsAboutToChange();
    // With equal counts each position is matched by type: going from types 3, 5 to 3, 7 updates
    // the first object and replaces the second. A different count rebuilds the whole list, so no
    // old object survives.
    if (m_effects.size() == effects.size()) {
        for (qsizetype i = 0; i < m_effects.size(); ++i) {
            if (m_effects[i]->effectType() == effects[i].effectType)
                m_effects[i]->setValues(effects[i]);
            else
                m_effects[i] = made(effects[i]);
        }
    } else {
        m_effects.clear();
        for (const EffectPresetValues& values : effects)
            m_effects.append(made(values));
    }
    emit effectsChanged();
}

bool UserPreset::containsEffectOfType(int32_t effectType) const
{
    return std::any_of(m_effects.begin(), m_effects.end(),
        [effectType](const auto& e) { return e->effectType() == effectType; });
}

// Words one group's state. A compensation of 2 with "warmer" and "cooler" gives "auto (warmer
// ×2)", -1 gives "auto (cooler ×1)" and 0 just "auto". An undefined configuration gives an empty
// string.
QString UserPreset::configurationDescription(int configuration, bool isOriginal, const Number& compensation,
    const QString& positiveString, const QString& negativeString)
{
    if (configuration == ProcessingConfigurationAuto) {
        QString text = QStringLiteral("auto");
        const int c = integerPart(compensation);
        if (c != 0)
            text += QStringLiteral(" (%1 \u00d7%2)")
                        .arg(c > 0 ? positiveString : negativeString, QString::number(std::abs(c)));
        return text;
    }
    if (configuration == ProcessingConfigurationManual)
        return isOriginal ? QStringLiteral("original") : QStringLiteral("custom");
    return QString();
}

// Builds the text section by section, in the order processing, effects, metadata. User text, such
// as the name, the ratio and metadata values, is escaped before it enters the markup.
QString UserPreset::presetDescriptionHtml() const
{
    QString html = QStringLiteral("<h3>%1</h3>").arg(htmlEscaped(m_name.value_or(QString())));
    bool wroteProcessing = false;
    if (const ProcessingPreset* p = m_processingPreset.get()) {
        html += QStringLiteral("<h4>Defines processing settings:</h4>");
        wroteProcessing = true;
        struct Group {
            int configuration;
            bool original;
            Number compensation;
            const char* format;
            const char* positive;
            const char* negative;
        };
        const Group groups[] = {
            { p->colorCorrectionConfiguration(), p->isOriginalColor(), p->autoColorCorrectionCompensation(),
                "Color: <strong>%1</strong> <br />", "warmer", "cooler" },
            { p->exposureConfiguration(), p->isOriginalExposure(), p->autoExposureCompensation(),
                "Exposure: <strong>%1</strong> <br />", "brighter", "darker" },
            { p->contrastConfiguration(), p->isOriginalContrast(), p->autoContrastCompensation(),
                "Contrast: <strong>%1</strong> <br />", "stronger", "weaker" },
            { p->saturationConfiguration(), p->isOriginalSaturation(), p->autoSaturationCompensation(),
                "Saturation: <strong>%1</strong>%2 <br />", "stronger", "weaker" },
            { p->sharpeningConfiguration(), p->isOriginalSharpening(), p->autoSharpeningCompensation(),
                "Sharpening: <strong>%1</strong> <br />", "sharper", "" },
            { p->luminanceNoiseConfiguration(), p->isOriginalLuminanceNoise(),
                p->autoLuminanceNoiseCompensation(), "Luminance noise: <strong>%1</strong> <br />", "",
                "lower" },
            { p->colorNoiseConfiguration(), p->isOriginalColorNoise(), p->autoColorNoiseCompensation(),
                "Color noise: <strong>%1</strong> <br />", "", "lower" },
        };
        for (const Group& g : groups) {
            if (g.configuration == ProcessingConfigurationUndefined)
                continue;
            QString line = QString::fromUtf8(g.format).arg(configurationDescription(g.configuration,
                g.original, g.compensation, QString::fromUtf8(g.positive), QString::fromUtf8(g.negative)));
            // Only the saturation format has a second marker. It is still there after the first
            // arg call, which fills just the lowest-numbered one, and must be filled even without
            // skin colour protection or it would show in the text.
            if (line.contains(QLatin1String("%2")))
                line = line.arg(p->autoSaturationPreserveSkinColors()
                        ? QStringLiteral(", preserves skin colors")
                        : QString());
            html += line;
        }
        if (const auto ratio = p->cropAspectRatio())
            html += QStringLiteral("Crop aspect ratio: <strong>%1</strong> <br />").arg(htmlEscaped(*ratio));
    }
    bool wroteEffects = false;
    if (m_definesEffects) {
        // A break is written only between sections, so the flags record whether anything precedes
        // this one.
        if (wroteProcessing)
            html += QStringLiteral("<br />");
        wroteEffects = true;
        // Defined but empty is a setting of its own: applying the preset takes existing effects
        // away.
        if (m_effects.isEmpty()) {
            html += QStringLiteral("<h4>Removes creative effects</h4>");
        } else {
            html += QStringLiteral("<h4>Defines creative effects:</h4>");
            for (const auto& e : m_effects)
                html += QStringLiteral("<strong>%1</strong> <br />").arg(htmlEscaped(e->effectTypeName()));
        }
    }
    if (const MetadataPreset* m = m_metadataPreset.get()) {
        if (wroteProcessing || wroteEffects)
            html += QStringLiteral("<br />");
        html += QStringLiteral("<h4>Defines metadata:</h4>");
        if (m->dpiWidth())
            html += QStringLiteral("Image resolution (DPI): <strong>%1</strong> <br />")
                        .arg(htmlEscaped(m->dpiWidth()->toString()));
        const std::pair<const char*, std::optional<QString>> texts[] = {
            { "Headline", m->iptcHeadline() },
            { "Title", m->iptcTitle() },
            { "Description", m->iptcDescription() },
            { "Copyright", m->iptcCopyright() },
            { "Writer/Editor", m->iptcDescriptionWriter() },
            { "Sublocation", m->iptcSublocation() },
            { "Country", m->iptcCountry() },
            { "State/Province", m->iptcState() },
            { "City", m->iptcCity() },
            { "Creator", m->iptcCreator() },
            { "Creator Title", m->iptcCreatorTitle() },
            { "Creator E-mail", m->iptcCreatorEmail() },
            { "Creator Website", m->iptcCreatorWebsite() },
            { "Creator Phone", m->iptcCreatorPhone() },
            { "Creator Country", m->iptcCreatorCountry() },
            { "Creator State/Province", m->iptcCreatorState() },
            { "Creator City", m->iptcCreatorCity() },
            { "Creator Postal Code", m->iptcCreatorPostalCode() },
            { "Creator Address", m->iptcCreatorAddress() },
        };
        // An absent value means the field is not defined and gets no line, while a present but
        // empty text is still listed.
        for (const auto& [label, value] : texts)
            if (value)
                html += QStringLiteral("%1: <strong>%2</strong> <br />")
                            .arg(QString::fromUtf8(label), htmlEscaped(*value));
        // One present field is enough for the GPS line, which names no values.
        const bool gps = m->gpsLatitudeRef() || m->gpsLatitude() || m->gpsLongitudeRef() || m->gpsLongitude()
            || m->gpsAltitude() || m->gpsLowerThanSeaLevel() || m->gpsImageDirection() || m->gpsDateStamp()
            || m->gpsTimeStamp();
        if (gps)
            html += QStringLiteral("<strong>Defines GPS (location) information</strong> <br />");
    }
    return html;
}

// The caller owns the returned document, which has no parent.
std::unique_ptr<QTextDocument> UserPreset::presetDescription() const
{
    auto doc = std::make_unique<QTextDocument>();
    doc->setHtml(presetDescriptionHtml());
    return doc;
}

// Reading and writing pass the same root element and file version, so the two must stay in step.
std::optional<PresetsTree> UserPreset::readPresetsFromFile(const QString& path, int* returnCode)
{
    return XMLPreset::readPresetsFromFile<UserPreset>(path, returnCode, kRootElement, fileVersion());
}

bool UserPreset::writePresets(const PresetsTree& presets, const QString& path)
{
    return XMLPreset::writePresets<UserPreset>(presets, path, kRootElement, fileVersion());
}

void UserPreset::appendPresetToXML(QString& xml, unsigned level) const
{
    appendTag(QStringLiteral("preset"), false, xml, level);
    appendObject(m_name, "name", xml, level + 1);
    if (m_processingPreset)
        m_processingPreset->appendPresetToXML(xml, level + 1);
    // The element is written even for an empty list, since its presence alone carries
    // definesEffects through a save and load.
    if (m_definesEffects) {
        appendTag(QStringLiteral("effects"), false, xml, level + 1);
        for (const auto& effect : m_effects)
            effect->appendPresetToXML(xml, level + 2);
        appendTag(QStringLiteral("effects"), true, xml, level + 1);
    }
    if (m_metadataPreset)
        m_metadataPreset->appendPresetToXML(xml, level + 1);
    appendTag(QStringLiteral("preset"), true, xml, level);
}

// Returns null for a missing or wrongly named element, and logs the latter.
UserPresetPtr UserPreset::createPresetFromXMLElement(XMLParser::Element* element)
{
    if (!element)
        return nullptr;
    if (qstrcmp(element->getName(), "preset") != 0) {
        Log::line(QStringLiteral("ERROR: wrong user preset named \"%1\" in the presets file")
                      .arg(QString::fromUtf8(element->getName())));
        return nullptr;
    }
    auto preset = std::make_shared<UserPreset>();
    // Replaces the "New Preset" name that the constructor gave.
    preset->setName(readStringProperty("name", element));
    for (uint32_t i = 0; i < element->getSubElementCount(); ++i)
        createSubPresetInUserPreset(*preset, element->getSubElement(i));
    return preset;
}

// Handles one child element and ignores names it does not know. If a kind occurs twice, the later
// element replaces the earlier one.
void UserPreset::createSubPresetInUserPreset(UserPreset& preset, XMLParser::Element* element)
{
    const char* name = element->getName();
    if (qstrcmp(name, "processing") == 0) {
        preset.setProcessingPreset(ProcessingPreset::createPresetFromXMLElement(element));
    } else if (qstrcmp(name, "effects") == 0) {
        preset.setDefinesEffects(true);
        emit preset.effectsAboutToChange();
        preset.m_effects.clear();
        // Entries that yield no effect are left out, and the rest keep their order.
        for (uint32_t i = 0; i < element->getSubElementCount(); ++i)
            if (auto effect = EffectPreset::createPresetFromXMLElement(element->getSubElement(i)))
                preset.m_effects.append(effect);
        emit preset.effectsChanged();
    } else if (qstrcmp(name, "metadata") == 0) {
        preset.setMetadataPreset(MetadataPreset::createPresetFromXMLElement(element));
    }
}
