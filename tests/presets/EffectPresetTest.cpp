/*
 * Checks an effect preset in its three forms: as an object with properties, as an XML element and
 * as the record handed to the engine. Most checks turn a preset into one line of text through its
 * Qt meta-object and compare that line, so properties are covered without being listed by hand.
 * The XML tests go through the small helpers that read or write a single element, and one test
 * sends all nine types through a real file. Two rules run through the tests: a value missing from
 * the XML is not replaced by its default, and only the parameters of the preset's own type are
 * written and read.
 */
#include "presets/EffectPreset.h"

#include <QMetaProperty>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The position in this array is the number of the effect type, and the tests use it in both
// directions. A new type has to be added at its own number, and the loops that run to 9 have to
// grow with it.
const char* const kTypeNames[] = { "Monochrome", "Charcoal Drawing", "Mystic Glow", "Negative",
    "Invert Colors", "Invert Lightness", "Texture", "Grain", "Vignetting" };

// Keeps apart values that a plain conversion would make equal: an unset number reads "absent" and
// not 0, and a string stands in quotes, so an empty one differs from one that is not set. Types
// without a branch of their own, such as the booleans, fall through to QVariant's text.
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
    return v.toString().toStdString();
}

// Every property but the type, as name=value, in declaration order.
std::string describe(const EffectPreset& e)
{
    std::string s;
    const QMetaObject* mo = e.metaObject();
    // Starting at propertyOffset leaves out what QObject itself declares, such as objectName. A
    // property added to the class shows up here by itself, and kDefaults then has to be extended
    // at the same position.
    for (int i = EffectPreset::staticMetaObject.propertyOffset(); i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        const std::string name = p.name();
        if (name == "effectType" || name == "effectTypeName")
            continue;
        s += name + "=" + text(p.read(&e)) + " ";
    }
    return s;
}

// A null result can mean either text that does not parse or an element that the preset refuses.
// Parser and text are gone when the function returns, so the tests work only with what the preset
// itself has kept.
EffectPresetPtr readElement(const std::string& elementText)
{
    std::string data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + elementText;
    XMLParser parser;
    if (!parser.parse(data.data(), static_cast<uint32_t>(data.size())))
        return nullptr;
    return EffectPreset::createPresetFromXMLElement(parser.root());
}

QString element(const EffectPreset& e, unsigned level)
{
    QString xml;
    e.appendPresetToXML(xml, level);
    return xml;
}

// One text serves all nine types: a preset holds the parameters of every type, not just of its
// own, and they start out the same. Order, quotes and the space at the end must match what
// describe produces.
const std::string kDefaults
    = "opacity=100 blendingMode='Normal' monoTintColor=(0,0,0) monoMode='Lightness' monoChannelMixerRed=40 "
      "monoChannelMixerGreen=40 monoChannelMixerBlue=20 monoInvertLightness=false "
      "monoDesaturateHighlights=true "
      "monoContrast=20 monoExposure=0 monoHighlights=0 monoShadows=0 monoWhites=0 monoBlacks=0 "
      "charcoalRadius=20 "
      "charcoalSaturation=150 charcoalContrast=20 charcoalExposure=0 mysticGlowTintColor='None' "
      "mysticGlowSaturation=0 mysticGlowExposure=0 mysticGlowContrast=0 textureName='Wet paper' "
      "textureBlendWithImage=true textureIntense=false grainAmount=100 grainBlendWithImage=true "
      "grainIntense=false "
      "vignettingBright=false vignettingIntense=false ";

TEST(EffectPreset, EveryTypeHasEveryDefaultAndItsName)
{
    for (int type = 0; type < 9; ++type) {
        EffectPreset e(type);
        EXPECT_EQ(describe(e), kDefaults) << type;
        EXPECT_EQ(e.effectTypeName(), QString::fromUtf8(kTypeNames[type]));
        EXPECT_EQ(EffectPreset::effectTypeByName(QString::fromUtf8(kTypeNames[type])), type);
    }
    // Names are compared exactly, including case: "Invert Colors" is a type and "Invert colors" is
    // not. An unknown name and a missing one both give -1.
    EXPECT_EQ(EffectPreset::effectTypeByName(QStringLiteral("Invert colors")), -1);
    EXPECT_EQ(EffectPreset::effectTypeByName(std::nullopt), -1);
    EXPECT_EQ(EffectPreset::blendingModeByName(QStringLiteral("Luminosity")), 15);
    EXPECT_EQ(EffectPreset::blendingModeByName(QStringLiteral("Soft Light")), 8);
    // An unknown blending mode gives 0 and not -1, so unlike with the effect type the caller
    // cannot tell a failed lookup from the first mode.
    EXPECT_EQ(EffectPreset::blendingModeByName(QStringLiteral("soft light")), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(EffectPreset::createWithEffectTypeName(QStringLiteral("Sepia")), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "WARNING: cannot initialize an EffectPreset of a wrong type \"Sepia\"\n");
    ASSERT_TRUE(EffectPreset::createWithEffectTypeName(QStringLiteral("Grain")));
    EXPECT_EQ(EffectPreset::createWithEffectTypeName(QStringLiteral("Grain"))->effectType(), EffectTypeGrain);
}

TEST(EffectPreset, CopiesAreIndependentAndCopyingInPlaceNotifiesEveryKey)
{
    EffectPreset source(EffectTypeGrain);
    source.setGrainAmount(Decimal(55));
    source.setMonoTintColor(LABColor { 1, 2, 3 });
    source.setBlendingMode(QStringLiteral("Screen"));
    const EffectPresetPtr copy = source.copy();
    EXPECT_NE(copy.get(), &source);
    EXPECT_EQ(copy->effectType(), EffectTypeGrain);
    EXPECT_EQ(describe(*copy), describe(source));
    // Changing the copy to 10 must leave the 55 of the source alone, which shows that the two
    // share no data.
    copy->setGrainAmount(Decimal(10));
    EXPECT_EQ(source.grainAmount(), Number(Decimal(55)));

    // The target has another type than the source on purpose, to show that copying in place takes
    // over the parameters but not the type.
    EffectPreset target(EffectTypeVignetting);
    std::vector<std::string> notified;
// The name is used twice: pasted before Changed it selects the signal, and as a string it is what
// gets recorded. GLM_WATCH(opacity) connects to opacityChanged and appends "opacity".
#define GLM_WATCH(name)                                                                                      \
    QObject::connect(&target, &EffectPreset::name##Changed, [&] { notified.push_back(#name); })
    GLM_WATCH(opacity);
    GLM_WATCH(blendingMode);
    GLM_WATCH(monoTintColor);
    GLM_WATCH(monoMode);
    GLM_WATCH(monoChannelMixerRed);
    GLM_WATCH(monoChannelMixerGreen);
    GLM_WATCH(monoChannelMixerBlue);
    GLM_WATCH(monoInvertLightness);
    GLM_WATCH(monoDesaturateHighlights);
    GLM_WATCH(monoContrast);
    GLM_WATCH(monoExposure);
    GLM_WATCH(monoHighlights);
    GLM_WATCH(monoShadows);
    GLM_WATCH(monoWhites);
    GLM_WATCH(monoBlacks);
    GLM_WATCH(charcoalRadius);
    GLM_WATCH(charcoalSaturation);
    GLM_WATCH(charcoalContrast);
    GLM_WATCH(charcoalExposure);
    GLM_WATCH(mysticGlowTintColor);
    GLM_WATCH(mysticGlowSaturation);
    GLM_WATCH(mysticGlowExposure);
    GLM_WATCH(mysticGlowContrast);
    GLM_WATCH(textureName);
    GLM_WATCH(textureBlendWithImage);
    GLM_WATCH(textureIntense);
    GLM_WATCH(grainAmount);
    GLM_WATCH(grainBlendWithImage);
    GLM_WATCH(grainIntense);
    GLM_WATCH(vignettingBright);
    GLM_WATCH(vignettingIntense);
#undef GLM_WATCH
    // Afterwards both describe the same although their types differ, since describe leaves the
    // type out.
    target.copyDataFrom(source);
    EXPECT_EQ(target.effectType(), EffectTypeVignetting);
    EXPECT_EQ(describe(target), describe(source));

    // Declaration order is the order of the copy; an identical source notifies all the same.
    std::vector<std::string> expected;
    for (int i = EffectPreset::staticMetaObject.propertyOffset(); i < target.metaObject()->propertyCount();
         ++i) {
        const std::string name = target.metaObject()->property(i).name();
        if (name != "effectType" && name != "effectTypeName")
            expected.push_back(name);
    }
    // Fixes the number of copied properties. One added without a line in the watch list above
    // would be expected below but never recorded.
    ASSERT_EQ(expected.size(), 31u);
    EXPECT_EQ(notified, expected);
    notified.clear();
    // Copying a preset onto itself changes no value, yet each signal is sent once more. Listeners
    // can thus rely on a notification after every copy, but must not take it as proof of a change.
    target.copyDataFrom(target);
    EXPECT_EQ(notified, expected);
}

TEST(EffectPreset, ElementsAsWritten)
{
    // Each level indents by two spaces, so level 3 starts at six. Only the common values and those
    // of the preset's own type appear, booleans are written as YES and NO, and a colour becomes an
    // element with three children.
    EXPECT_EQ(element(EffectPreset(EffectTypeMonochrome), 3),
        QStringLiteral("      <effect>\n"
                       "        <type>Monochrome</type>\n"
                       "        <opacity>100</opacity>\n"
                       "        <blendingMode>Normal</blendingMode>\n"
                       "        <monoTintColor>\n"
                       "          <labL>0</labL>\n"
                       "          <labA>0</labA>\n"
                       "          <labB>0</labB>\n"
                       "        </monoTintColor>\n"
                       "        <monoMode>Lightness</monoMode>\n"
                       "        <monoChannelMixerRed>40</monoChannelMixerRed>\n"
                       "        <monoChannelMixerGreen>40</monoChannelMixerGreen>\n"
                       "        <monoChannelMixerBlue>20</monoChannelMixerBlue>\n"
                       "        <monoInvertLightness>NO</monoInvertLightness>\n"
                       "        <monoDesaturateHighlights>YES</monoDesaturateHighlights>\n"
                       "        <monoContrast>20</monoContrast>\n"
                       "        <monoExposure>0</monoExposure>\n"
                       "        <monoHighlights>0</monoHighlights>\n"
                       "        <monoShadows>0</monoShadows>\n"
                       "        <monoWhites>0</monoWhites>\n"
                       "        <monoBlacks>0</monoBlacks>\n"
                       "      </effect>\n"));
    // Negative has no parameters of its own, so only the type and the two common values are left.
    EXPECT_EQ(element(EffectPreset(EffectTypeNegative), 0),
        QStringLiteral("<effect>\n"
                       "  <type>Negative</type>\n"
                       "  <opacity>100</opacity>\n"
                       "  <blendingMode>Normal</blendingMode>\n"
                       "</effect>\n"));
    EffectPreset tinted(EffectTypeMonochrome);
    // The float nearest to 0.1 is not exactly 0.1; the output has to show the short form and not a
    // tail of further digits.
    tinted.setMonoTintColor(LABColor { 16.0f, -20.0f, 0.1f });
    // The preset neither limits nor checks what it is given: a negative opacity and a blending
    // mode that does not exist are written as set. Only the characters with a meaning in XML are
    // replaced.
    tinted.setOpacity(Decimal(-20));
    tinted.setBlendingMode(QStringLiteral("Soft Light & <more>"));
    const QString xml = element(tinted, 0);
    EXPECT_TRUE(xml.contains(QStringLiteral("<labL>16</labL>\n    <labA>-20</labA>\n    <labB>0.1</labB>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<opacity>-20</opacity>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<blendingMode>Soft Light &amp; &lt;more&gt;</blendingMode>")));
}

TEST(EffectPreset, EveryTypeSurvivesAFileWithOnlyItsOwnParameters)
{
    // Non-default values for every parameter of every type.
    auto changeAll = [](EffectPreset& e) {
        e.setOpacity(Decimal(55.5));
        e.setBlendingMode(QStringLiteral("Multiply"));
        e.setMonoTintColor(LABColor { 50.25f, -12.5f, 0.1234567f });
        e.setMonoMode(QStringLiteral("Channel Mixer"));
        e.setMonoChannelMixerRed(Decimal(10));
        e.setMonoChannelMixerGreen(Decimal(11));
        e.setMonoChannelMixerBlue(Decimal(12));
        e.setMonoInvertLightness(true);
        e.setMonoDesaturateHighlights(false);
        e.setMonoContrast(Decimal(-13));
        e.setMonoExposure(Decimal(14));
        e.setMonoHighlights(Decimal(-15));
        e.setMonoShadows(Decimal(16));
        e.setMonoWhites(Decimal(-17));
        e.setMonoBlacks(Decimal(18));
        e.setCharcoalRadius(Decimal(19));
        e.setCharcoalSaturation(Decimal(-20));
        e.setCharcoalContrast(Decimal(21));
        e.setCharcoalExposure(Decimal(-22));
        e.setMysticGlowTintColor(QStringLiteral("Bright Sepia"));
        e.setMysticGlowSaturation(Decimal(23));
        e.setMysticGlowExposure(Decimal(-24));
        e.setMysticGlowContrast(Decimal(25));
        // The leading spaces are part of the test: neither writer nor parser may trim the text of
        // an element.
        e.setTextureName(QStringLiteral("  Crazy curls"));
        e.setTextureBlendWithImage(false);
        e.setTextureIntense(true);
        e.setGrainAmount(Decimal(26));
        e.setGrainBlendWithImage(false);
        e.setGrainIntense(true);
        e.setVignettingBright(true);
        e.setVignettingIntense(true);
    };
    // Indexed by effect type. The dash stands for types without parameters; no property name
    // starts with it, so for them only the common values count as their own.
    const char* const prefixes[]
        = { "mono", "charcoal", "mysticGlow", "-", "-", "-", "texture", "grain", "vignetting" };

    // The reader calls this static function for each preset element of the file. It steps down to
    // the effect inside, as a real preset that contains an effect would do.
    class Holder : public XMLPreset {
    public:
        static XMLPresetPtr createPresetFromXMLElement(XMLParser::Element* e)
        {
            return EffectPreset::createPresetFromXMLElement(e->findSubElement("effect"));
        }
    };
    // The writing counterpart of Holder: it puts the effect into a preset element, one level
    // deeper. It has no Q_OBJECT of its own, so its meta-object is still that of EffectPreset and
    // the property loops work unchanged.
    struct Wrapped : EffectPreset {
        using EffectPreset::EffectPreset;
        void appendPresetToXML(QString& xml, unsigned level) const override
        {
            appendTag(QStringLiteral("preset"), false, xml, level);
            EffectPreset::appendPresetToXML(xml, level + 1);
            appendTag(QStringLiteral("preset"), true, xml, level);
        }
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("effects.xml"));
    PresetsTree tree;
    for (int type = 0; type < 9; ++type) {
        auto e = std::make_shared<Wrapped>(type);
        changeAll(*e);
        tree.append(e);
    }
    ASSERT_TRUE(XMLPreset::writePresets<EffectPreset>(tree, path, "test", 1.0f));
    int code = 0;
    const auto read = XMLPreset::readPresetsFromFile<Holder>(path, &code, "test", 1.0f);
    ASSERT_EQ(code, 1);
    ASSERT_EQ(read->size(), 9);
    for (int type = 0; type < 9; ++type) {
        const auto& back = static_cast<const EffectPreset&>(*std::get<XMLPresetPtr>(read->at(type)));
        const auto& written = static_cast<const EffectPreset&>(*std::get<XMLPresetPtr>(tree.at(type)));
        EXPECT_EQ(back.effectType(), type);
        // Its own parameters come back as written, those of the other types at their defaults.
        const EffectPreset fresh(type);
        std::string expected;
        const QMetaObject* mo = back.metaObject();
        for (int i = EffectPreset::staticMetaObject.propertyOffset(); i < mo->propertyCount(); ++i) {
            const QMetaProperty p = mo->property(i);
            const std::string name = p.name();
            if (name == "effectType" || name == "effectTypeName")
                continue;
            // rfind with position 0 can match only at the very start, so this tests for a prefix:
            // "grainAmount" belongs to "grain".
            const bool own
                = name == "opacity" || name == "blendingMode" || name.rfind(prefixes[type], 0) == 0;
            // Builds the expected line from two presets: a parameter of the own type is read from
            // the one written, any other from a fresh one. As changeAll altered them all, a value
            // of another type that slipped into the file would show up.
            expected += name + "=" + text(p.read(own ? &written : &fresh)) + " ";
        }
        EXPECT_EQ(describe(back), expected) << type;
    }
}

TEST(EffectPreset, ElementsAsRead)
{
    EffectPresetPtr e
        = readElement("<effect><type>Grain</type><blendingMode>Overlay</blendingMode>"
                      "<grainAmount>30.5</grainAmount><textureIntense>YES</textureIntense></effect>");
    ASSERT_TRUE(e);
    // The opacity was not in the element and stays unset instead of becoming the default 100. The
    // same goes for booleans below: grainBlendWithImage is true in a new preset but false when its
    // element is missing.
    EXPECT_EQ(e->opacity(), std::nullopt);
    EXPECT_EQ(e->grainAmount(), Number(Decimal(30.5)));
    EXPECT_FALSE(e->grainBlendWithImage());
    // The element does say YES, but the parameter belongs to Texture and is ignored for a Grain
    // preset.
    EXPECT_FALSE(e->textureIntense());
    EXPECT_FALSE(element(*e, 0).contains(QStringLiteral("opacity")));
    EXPECT_TRUE(element(*e, 0).contains(QStringLiteral("<grainAmount>30.5</grainAmount>")));
    // The engine's record cannot express an unset value, so a missing number becomes 0 there and a
    // missing string becomes empty. Fractions are cut off, not rounded up: 30.5 turns into 30.
    EXPECT_EQ(e->cppEffectPreset()->opacity, 0u);
    EXPECT_EQ(e->cppEffectPreset()->grainAmount, 30);

    e = readElement(
        "<effect><type>Monochrome</type><monoTintColor><labB>12.5</labB></monoTintColor></effect>");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->monoTintColor().labL, 0.0f);
    EXPECT_EQ(e->monoTintColor().labB, 12.5f);
    EXPECT_FALSE(e->monoDesaturateHighlights());
    EXPECT_EQ(e->monoMode(), std::nullopt);
    EXPECT_EQ(e->cppEffectPreset()->monoMode, "");
    // Text that is no number counts as 0, and of "-3x" the leading -3 is used. Bad digits
    // therefore do not make the preset invalid.
    e = readElement("<effect><type>Monochrome</type><monoTintColor><labL>abc</labL><labA>-3x</labA>"
                    "</monoTintColor></effect>");
    EXPECT_EQ(e->monoTintColor().labL, 0.0f);
    EXPECT_EQ(e->monoTintColor().labA, -3.0f);
    // Only the exact YES means true; the lower-case form reads as false.
    e = readElement(
        "<effect><type>Texture</type><textureBlendWithImage>yes</textureBlendWithImage></effect>");
    EXPECT_FALSE(e->textureBlendWithImage());
    EXPECT_EQ(e->textureName(), std::nullopt);

    // One capture covers all three refusals, so the order of the calls has to match the order of
    // the messages. A wrong or missing type is a warning, a wrong element name an error.
    testing::internal::CaptureStderr();
    EXPECT_EQ(readElement("<effect><type>grain</type></effect>"), nullptr);
    EXPECT_EQ(readElement("<effect><opacity>5</opacity></effect>"), nullptr);
    EXPECT_EQ(readElement("<effects><effect><type>Grain</type></effect></effects>"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "WARNING: cannot initialize an EffectPreset of a wrong type \"grain\"\n"
        "WARNING: cannot initialize an EffectPreset of a wrong type \"(null)\"\n"
        "ERROR: wrong XML element in the effect preset: \"effects\"\n");
}

TEST(EffectPreset, EngineRecordIsRefilledOnEveryCall)
{
    EffectPreset e(EffectTypeGrain);
    e.setMonoTintColor(LABColor { 1.5f, 2.5f, 3.5f });
    e.setCharcoalRadius(Decimal(7.9));
    e.setBlendingMode(QStringLiteral("Color \u00e9"));
    // The pointer is kept for the rest of the test on purpose, to show that later calls give back
    // the same record with new content. The test does not free it.
    GLMCPP::EffectPreset* record = e.cppEffectPreset();
    EXPECT_EQ(record->effectType, EffectTypeGrain);
    EXPECT_EQ(record->opacity, 100u);
    EXPECT_EQ(record->blendingMode, "Color \xC3\xA9");
    EXPECT_EQ(record->grainAmount, 100);
    EXPECT_EQ(record->monoChannelMixerRed, 40);
    EXPECT_EQ(record->charcoalRadius, 7);
    EXPECT_EQ(record->monoTintColor.labB, 3.5f);
    EXPECT_TRUE(record->monoDesaturateHighlights);
    EXPECT_EQ(record->textureName, "Wet paper");

    e.setGrainAmount(Decimal(12));
    EffectPreset other(EffectTypeGrain);
    other.setVignettingBright(true);
    e.copyDataFrom(other);
    // The record is looked at before the next call and again after it. Changes to the preset are
    // picked up when cppEffectPreset runs: only then does charcoalRadius go from 7 back to the 20
    // that the copy brought in.
    EXPECT_EQ(record->grainAmount, 100);
    EXPECT_EQ(e.cppEffectPreset(), record);
    EXPECT_EQ(record->grainAmount, 100);
    EXPECT_TRUE(record->vignettingBright);
    EXPECT_EQ(record->charcoalRadius, 20);

    // The way back: values changed in the record reach the properties only through
    // updateFromCppEffectPreset. Calling cppEffectPreset in between would fill the record from the
    // properties again and lose the 44.
    record->grainAmount = 44;
    record->mysticGlowTintColor = "Cyan";
    e.updateFromCppEffectPreset();
    EXPECT_EQ(e.grainAmount(), Number(Decimal(44)));
    EXPECT_EQ(e.mysticGlowTintColor(), QStringLiteral("Cyan"));
    EXPECT_EQ(e.effectType(), EffectTypeGrain);
}

} // namespace
