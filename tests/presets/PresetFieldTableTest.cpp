/*
 * Walks the field tables of four preset classes and checks for each field that the table finds it,
 * that its default is right, that another value survives being set, written as XML and read back,
 * and that numbers outside its range are clamped. A row of kClasses supplies what differs between
 * the classes: a preset prepared so that the field gets written, and a reader for the element.
 * Values of different types are compared as text. A second test pushes the engine's record past
 * the same ranges.
 */
#include "presets/EffectPreset.h"
#include "presets/ExportPreset.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"

#include <QMetaProperty>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

// What the test needs of one preset class: its table, a new preset in which a
// field's value is written to the element, and the element reader.
struct PresetClassUnderTest {
    // Labels failures, but the main test also compares it with "processing" to leave out one
    // default check, so renaming that row changes what is tested.
    const char* name;
    const PresetFieldTable& (*table)();
    // Takes the field because the setup differs from field to field. The setup should leave the
    // field itself alone, since the test reads the default from this same preset.
    std::function<std::shared_ptr<XMLPreset>(const PresetField&)> presetWriting;
    std::function<std::shared_ptr<XMLPreset>(XMLParser::Element*)> read;
};

// Compares the exact meta type; a property whose type merely converts to T does not match.
template <class T> bool holds(const QMetaProperty& p)
{
    return p.metaType() == QMetaType::fromType<T>();
}

// An unset number or string becomes "absent" while a set string is quoted, so an empty string and
// a missing one stay distinguishable in comparisons and failure messages.
std::string text(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Number>()) {
        const Number n = v.value<Number>();
        return n ? n->toString().toStdString() : "absent";
    }
    if (v.metaType() == QMetaType::fromType<std::optional<QString>>()) {
        const auto s = v.value<std::optional<QString>>();
        return s ? "'" + s->toStdString() + "'" : "absent";
    }
    if (v.metaType() == QMetaType::fromType<LABColor>()) {
        const LABColor c = v.value<LABColor>();
        return QStringLiteral("(%1,%2,%3)").arg(c.labL).arg(c.labA).arg(c.labB).toStdString();
    }
    if (v.metaType() == QMetaType::fromType<QStringList>())
        return v.toStringList().join('|').toStdString();
    return v.toString().toStdString();
}

// The field's default in the type of its property.
QVariant typedDefault(const QMetaProperty& p, const QVariant& d)
{
    // An invalid variant in the table means that the field starts unset, which is not the same as
    // a default of 0.
    if (holds<Number>(p))
        return QVariant::fromValue(d.isValid() ? Number(Decimal(d.toDouble())) : Number());
    if (holds<std::optional<QString>>(p))
        return QVariant::fromValue(d.isValid() ? std::optional<QString>(d.toString()) : std::nullopt);
    if (holds<LABColor>(p))
        return QVariant::fromValue(d.isValid() ? d.value<LABColor>() : LABColor {});
    // Without a default in the table, the remaining types start from their own empty value, such
    // as 0 or false.
    QVariant v = d.isValid() ? d : QVariant(p.metaType());
    v.convert(p.metaType());
    return v;
}

// A value other than the default, inside the field's range.
QVariant otherValue(const QMetaProperty& p, const PresetField& f)
{
    // One below the maximum stays in range, so a maximum of 100 gives 99. This differs from the
    // default as long as no default sits exactly there.
    if (holds<int>(p))
        return f.range ? f.range->maximum - 1 : f.defaultValue.toInt() + 1;
    if (holds<bool>(p))
        return !f.defaultValue.toBool();
    // An invalid default converts to 0, so the value is then 12.5. The fraction would reveal a
    // reader or writer that cuts to whole numbers.
    if (holds<Number>(p))
        return QVariant::fromValue(Number(Decimal(f.defaultValue.toDouble() + 12.5)));
    if (holds<std::optional<QString>>(p))
        return QVariant::fromValue(std::optional<QString>(QStringLiteral("x y")));
    if (holds<QStringList>(p))
        return QStringList { QStringLiteral("a"), QStringLiteral("b c") };
    // Any type not handled above ends here and gets a colour, so a property of a new type needs
    // its own branch. The three numbers are exact as floats and give the same text after a round
    // trip.
    return QVariant::fromValue(LABColor { 50.0f, -12.5f, 30.0f });
}

QString elementOf(const XMLPreset& p)
{
    QString xml;
    p.appendPresetToXML(xml, 0);
    return xml;
}

std::shared_ptr<XMLPreset> readElement(const PresetClassUnderTest& c, const QString& xml)
{
    // The parser takes a writable pointer, hence the local copy. The element is read while the
    // parser and these bytes are still in scope.
    QByteArray data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.toUtf8();
    XMLParser parser;
    if (!parser.parse(data.data(), uint32_t(data.size())))
        return nullptr;
    return c.read(parser.root());
}

// Finds the group's switch by the suffix of its name. A field such as exposure gets Manual, one
// starting with "auto" gets Auto; in the wrong state its element would be missing from the XML.
std::shared_ptr<XMLPreset> processingWriting(const PresetField& f)
{
    auto p = std::make_shared<ProcessingPreset>();
    // Compensations are stored while their group is Auto, values while it is Manual.
    for (const PresetField* other : ProcessingPreset::fieldTable().fieldsInGroup(f.group))
        if (QByteArray(other->name).endsWith("Configuration"))
            p->setProperty(other->name,
                QByteArray(f.name).startsWith("auto") ? ProcessingConfigurationAuto
                                                      : ProcessingConfigurationManual);
    return p;
}

std::shared_ptr<XMLPreset> effectWriting(const PresetField& f)
{
    // The table's group name doubles as the name of the effect type. A group that names no type
    // gives a negative number, and the monochrome type is used instead.
    const int32_t type = EffectPreset::effectTypeByName(QString::fromLatin1(f.group));
    return std::make_shared<EffectPreset>(type < 0 ? EffectTypeMonochrome : type);
}

std::shared_ptr<XMLPreset> exportWriting(const PresetField& f)
{
    auto p = std::make_shared<ExportPreset>();
    const QByteArray name = f.name;
    if (name == "alternativeImageFormat")
        p->setImageFormat(QStringLiteral("Original"));
    if (name == "tiffCompressionLZW")
        p->setImageFormat(QStringLiteral("TIFF"));
    // The other size fields need the constraint switched on to be written. The switch itself is
    // left out so that its own default can still be checked.
    if (QByteArray(f.group) == "size" && name != "constrainImageSize")
        p->setConstrainImageSize(true);
    if (name == "dimension1")
        p->setConstrainType(QStringLiteral("dimensions"));
    if (name.startsWith("imageResolution"))
        p->setDimensionUnit(QStringLiteral("in"));
    return p;
}

// A further preset class with a field table gets all the checks of the first test by adding a row
// here.
const PresetClassUnderTest kClasses[] = {
    { "processing", &ProcessingPreset::fieldTable, processingWriting,
        [](XMLParser::Element* e) -> std::shared_ptr<XMLPreset> {
            return ProcessingPreset::createPresetFromXMLElement(e);
        } },
    { "effect", &EffectPreset::fieldTable, effectWriting,
        [](XMLParser::Element* e) -> std::shared_ptr<XMLPreset> {
            return EffectPreset::createPresetFromXMLElement(e);
        } },
    { "metadata", &MetadataPreset::fieldTable,
        [](const PresetField&) -> std::shared_ptr<XMLPreset> { return std::make_shared<MetadataPreset>(); },
        [](XMLParser::Element* e) -> std::shared_ptr<XMLPreset> {
            return MetadataPreset::createPresetFromXMLElement(e);
        } },
    { "export", &ExportPreset::fieldTable, exportWriting,
        [](XMLParser::Element* e) -> std::shared_ptr<XMLPreset> {
            return ExportPreset::createPresetFromXMLElement(e);
        } },
};

TEST(PresetFieldTable, EveryFieldHasItsPropertyDefaultElementAndRange)
{
    for (const PresetClassUnderTest& c : kClasses) {
        const PresetFieldTable& table = c.table();
        ASSERT_FALSE(table.fields().isEmpty()) << c.name;
        for (const PresetField& f : table.fields()) {
            SCOPED_TRACE(std::string(c.name) + "." + f.name);
            // Compares addresses, not contents. If two fields shared a name or an element name,
            // the lookup for one of them would return the other and fail here.
            EXPECT_EQ(table.field(f.name), &f);
            EXPECT_EQ(table.fieldWithXMLName(f.xmlName), &f);
            EXPECT_TRUE(table.fieldsInGroup(f.group).contains(&f));

            const std::shared_ptr<XMLPreset> preset = c.presetWriting(f);
            const QMetaObject* meta = preset->metaObject();
            const int index = meta->indexOfProperty(f.name);
            ASSERT_GE(index, 0) << "no property";
            const QMetaProperty property = meta->property(index);

            // A new preset holds the default.
            const QVariant expectedDefault = typedDefault(property, f.defaultValue);
            // processingWriting has already changed these switches, so they no longer show the
            // state of a new preset.
            if (QByteArray(c.name) != "processing" || !QByteArray(f.name).endsWith("Configuration"))
                EXPECT_EQ(text(preset->property(f.name)), text(expectedDefault));

            // Another value is written under the field's element name and read back.
            const QVariant value = otherValue(property, f);
            ASSERT_TRUE(preset->setProperty(f.name, value));
            EXPECT_EQ(text(preset->property(f.name)), text(value));
            const QString xml = elementOf(*preset);
            EXPECT_TRUE(xml.contains(QStringLiteral("<%1>").arg(f.xmlName))) << xml.toStdString();
            const std::shared_ptr<XMLPreset> read = readElement(c, xml);
            ASSERT_TRUE(read);
            EXPECT_EQ(text(read->property(f.name)), text(value)) << xml.toStdString();

            if (!f.range)
                continue;
            // Beyond either end, the setter and the reader clamp alike.
            for (const auto& [end, beyond] : { std::pair { f.range->minimum, f.range->minimum - 50 },
                     std::pair { f.range->maximum, f.range->maximum + 50 } }) {
                preset->setProperty(f.name, beyond);
                EXPECT_EQ(preset->property(f.name).toInt(), end) << "setter, " << beyond;
                preset->setProperty(f.name, end);
                QString outside = elementOf(*preset);
                // The setter lets no such value through, so valid text is edited instead: with a
                // maximum of 100, the 100 between the tags becomes 150 and the reader has to bring
                // it back to 100.
                outside.replace(QStringLiteral("<%1>%2<").arg(f.xmlName).arg(end),
                    QStringLiteral("<%1>%2<").arg(f.xmlName).arg(beyond));
                // Without this, a replacement that matched nothing would leave a valid value in
                // the text and the reader check would pass without testing the clamp.
                ASSERT_TRUE(outside.contains(QString::number(beyond))) << outside.toStdString();
                const std::shared_ptr<XMLPreset> clamped = readElement(c, outside);
                ASSERT_TRUE(clamped);
                EXPECT_EQ(clamped->property(f.name).toInt(), end) << "reader, " << beyond;
            }
        }
    }
}

// The engine's record clamps to the same ranges as the settings.
TEST(PresetFieldTable, EngineRangesAreTheTableRanges)
{
    GLMCPP::ProcessingPreset record;
    // The rows convert from the table's scale to what the engine's setters take: a saturation of
    // 100 goes in as 2.0 and a sharpening of 100 as 10.0. What is stored is again on the table's
    // scale.
    const struct {
        const char* name;
        std::function<void(float)> set;
        std::function<int()> stored;
    } values[] = {
        { "exposure", [&](float v) { record.setExposure(v); }, [&] { return record.exposure; } },
        { "contrast", [&](float v) { record.setContrast(v); }, [&] { return record.contrast; } },
        { "saturation", [&](float v) { record.setSaturation(v / 100.0f + 1.0f); },
            [&] { return record.saturation; } },
        { "sharpening", [&](float v) { record.setSharpening(v / 10.0f); },
            [&] { return record.sharpening; } },
    };
    for (const auto& v : values) {
        const PresetField* f = ProcessingPreset::fieldTable().field(v.name);
        ASSERT_TRUE(f && f->range) << v.name;
        // The distance of 1000 stays well outside after scaling; with a maximum of 100, sharpening
        // gets 110.0, which stands for 1100.
        v.set(float(f->range->maximum + 1000));
        EXPECT_EQ(v.stored(), f->range->maximum) << v.name;
        v.set(float(f->range->minimum - 1000));
        EXPECT_EQ(v.stored(), f->range->minimum) << v.name;
    }
}

} // namespace
