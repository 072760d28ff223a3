/*
 * Checks presets and per-image settings by driving their setters, reading back values, signals and
 * generated text, and by sending them through files in a temporary directory. Two helpers carry
 * the effect tests: one builds shared effect objects, the other reduces a preset's list to type
 * numbers that a single comparison can check. Pointer comparisons show whether an object was kept,
 * copied or replaced. Signal spies are attached after the setup calls, so they count just the
 * signals of the calls under test.
 */
#include "presets/UserPreset.h"

#include "app/AppController.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The opacity is a plain double here and is wrapped in Decimal for the setter. The result is a
// shared pointer, so a test can keep it and later compare object identity.
EffectPresetPtr effect(int32_t type, double opacity = 100)
{
    auto e = std::make_shared<EffectPreset>(type);
    e->setOpacity(Decimal(opacity));
    return e;
}

// Follows list order, so comparing the result checks content, order and length at once. Opacity
// and object identity are lost, and tests that care about them compare those separately.
QList<int32_t> types(const UserPreset& p)
{
    QList<int32_t> t;
    for (const auto& e : p.effects())
        t << e->effectType();
    return t;
}

TEST(UserPreset, AddEffects)
{
    // One row is one addEffects call: start is the list before it, the middle fields are its
    // arguments, and expect and defines describe the preset afterwards.
    struct Case {
        const char* name;
        QList<int32_t> start;
        QList<int32_t> add;
        quint64 index;
        bool onlyUnique, removeOld;
        QList<int32_t> expect;
        bool defines;
    };
    const quint64 append = UserPreset::kNotFound;
    // Uniqueness counts within the added list as well as against the existing one: two grains
    // shrink to one, and the second Negative is dropped while Grain lands at index 1. Inserting
    // three at index 0 keeps their order in front of Negative instead of reversing them. Adding an
    // empty list with removeOld set leaves definesEffects false, unlike clearEffects in the next
    // test.
    const Case cases[] = {
        { "two grains, unique", {}, { EffectTypeGrain, EffectTypeGrain }, append, true, false,
            { EffectTypeGrain }, true },
        { "two grains, not unique", {}, { EffectTypeGrain, EffectTypeGrain }, append, false, false,
            { EffectTypeGrain, EffectTypeGrain }, true },
        { "three in front, in order", { EffectTypeNegative },
            { EffectTypeMonochrome, EffectTypeTexture, EffectTypeVignetting }, 0, false, false,
            { EffectTypeMonochrome, EffectTypeTexture, EffectTypeVignetting, EffectTypeNegative }, true },
        { "unique against existing", { EffectTypeNegative }, { EffectTypeNegative, EffectTypeGrain }, 1, true,
            false, { EffectTypeNegative, EffectTypeGrain }, true },
        { "empty list removing old", { EffectTypeNegative, EffectTypeGrain }, {}, append, false, true, {},
            false },
        { "replace", { EffectTypeNegative }, { EffectTypeGrain }, append, true, true, { EffectTypeGrain },
            true },
    };
    for (const Case& c : cases) {
        UserPreset p;
        // Start effects go in one at a time with uniqueness off, so that nothing is filtered
        // before the call under test. An empty start leaves the preset untouched.
        for (int32_t t : c.start)
            p.addEffects({ effect(t) }, append, false, false);
        QList<EffectPresetPtr> given;
        for (int32_t t : c.add)
            given << effect(t);
        // Attached after the start effects, whose signals would otherwise be counted. One call
        // must then give exactly one signal, whether it inserts three effects or removes and adds
        // in one go.
        QSignalSpy changed(&p, &UserPreset::effectsChanged);
        p.addEffects(given, c.index, c.onlyUnique, c.removeOld);
        EXPECT_EQ(types(p), c.expect) << c.name;
        EXPECT_EQ(p.definesEffects(), c.defines) << c.name;
        EXPECT_EQ(changed.count(), 1) << c.name;
        // contains compares shared pointers by address, so an equal effect in a different object
        // passes. Sharing the object would let a caller's later change reach into the preset.
        for (const auto& e : p.effects())
            EXPECT_FALSE(given.contains(e)) << c.name << ": the list holds copies";
    }
}

TEST(UserPreset, ClearAndRemoveKeepDefinesEffects)
{
    UserPreset p;
    p.addEffects({ effect(EffectTypeGrain), effect(EffectTypeNegative), effect(EffectTypeTexture) },
        UserPreset::kNotFound, false, false);
    // Both indexes refer to the list as it was before the call: taking 0 and 2 out of Grain,
    // Negative, Texture leaves Negative. Applied one after the other from the front, index 2 would
    // already lie outside the two remaining entries.
    p.removeEffectsAtIndexes({ 0, 2 });
    EXPECT_EQ(types(p), QList<int32_t> { EffectTypeNegative });
    // Clearing empties the list but leaves the flag set, because "defines effects, and there are
    // none" is a different state from "says nothing about effects".
    p.clearEffects();
    EXPECT_TRUE(p.effects().isEmpty());
    EXPECT_TRUE(p.definesEffects());
    // The list is already empty at this point, so neither call changes anything and neither may
    // emit.
    QSignalSpy changed(&p, &UserPreset::effectsChanged);
    p.clearEffects();
    p.removeEffectsAtIndexes({});
    EXPECT_EQ(changed.count(), 0);
}

TEST(UserPreset, CopyDataFromKeepsObjectsOfTheSameType)
{
    UserPreset target;
    target.setProcessingPreset(std::make_shared<ProcessingPreset>());
    target.addEffects(
        { effect(EffectTypeGrain), effect(EffectTypeNegative) }, UserPreset::kNotFound, false, false);
    // Holding these pointers keeps the old objects alive, so a new effect cannot reuse a freed
    // address and confuse the identity checks below.
    const auto firstBefore = target.effects()[0];
    const auto secondBefore = target.effects()[1];

    UserPreset source;
    source.setName(QString("Source"));
    source.addEffects(
        { effect(EffectTypeGrain, 40), effect(EffectTypeTexture, 60) }, UserPreset::kNotFound, false, false);
    // Index 0 is Grain on both sides, so its object stays and takes over opacity 40. Index 1 goes
    // from Negative to Texture, which needs another object. The processing preset that target had
    // is dropped, so this is a copy of the source's state and not a merge.
    target.copyDataFrom(source);
    EXPECT_EQ(target.name(), "Source");
    EXPECT_EQ(target.effects()[0], firstBefore);
    EXPECT_EQ(target.effects()[0]->opacity(), Number(Decimal(40)));
    EXPECT_NE(target.effects()[1], secondBefore);
    EXPECT_EQ(target.effects()[1]->effectType(), EffectTypeTexture);
    EXPECT_FALSE(target.definesProcessing()); // source has none

    auto meta = std::make_shared<MetadataPreset>();
    meta->setDpiWidth(Decimal(240));
    meta->setIptcCity(QString("Lyon"));
    source.setMetadataPreset(meta);
    // target has no metadata preset yet, so it must get an object of its own instead of sharing
    // meta.
    target.copyDataFrom(source);
    ASSERT_TRUE(target.metadataPreset());
    EXPECT_NE(target.metadataPreset(), meta);
    const auto keptMeta = target.metadataPreset();
    // An unset value has to overwrite "Lyon" on the next copy, while the width of 240 stays and
    // the metadata object remains the same one.
    meta->setIptcCity(std::nullopt);
    target.copyDataFrom(source);
    EXPECT_EQ(target.metadataPreset(), keptMeta);
    EXPECT_EQ(keptMeta->iptcCity(), std::nullopt);
    EXPECT_EQ(keptMeta->dpiWidth(), Number(Decimal(240)));
}

TEST(UserPreset, ElementRoundTripOfAnEmptyEffectsBlock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("UserPresets.glppr");
    // The flag is set with no effects added, the state that is easily lost in a file. It has to be
    // written as an empty block, whereas the second preset writes none and reads back as false.
    auto removes = std::make_shared<UserPreset>();
    removes->setName(QString("Removes effects"));
    removes->setDefinesEffects(true);
    auto plain = std::make_shared<UserPreset>();
    // An unset name must come back unset, not as an empty string.
    plain->setName(std::nullopt);
    ASSERT_TRUE(UserPreset::writePresets(
        { PresetItem(XMLPresetPtr(removes)), PresetItem(XMLPresetPtr(plain)) }, path));
    int code = 0;
    auto tree = UserPreset::readPresetsFromFile(path, &code);
    ASSERT_TRUE(tree);
    ASSERT_EQ(tree->size(), 2);
    // Tree entries are variants holding base pointers. The cast gives null for another preset
    // class, so both results are asserted before use.
    auto a = std::dynamic_pointer_cast<UserPreset>(std::get<XMLPresetPtr>((*tree)[0]));
    auto b = std::dynamic_pointer_cast<UserPreset>(std::get<XMLPresetPtr>((*tree)[1]));
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(a->definesEffects());
    EXPECT_TRUE(a->effects().isEmpty());
    EXPECT_FALSE(b->definesEffects());
    EXPECT_EQ(b->name(), std::nullopt);
    // Looks at the bytes on disk: an empty block is written as an opening and a closing tag on
    // separate lines, not as one self-closing tag.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("    <effects>\n    </effects>\n"));
}

TEST(UserPreset, Description)
{
    UserPreset p;
    p.setName(QString("<b>Bold</b> & more"));
    auto proc = std::make_shared<ProcessingPreset>();
    proc->setColorNoiseConfiguration(ProcessingConfigurationAuto);
    // The sign of a compensation picks the word and its size the factor: -2 becomes "lower ×2"
    // here, and +2 becomes "brighter ×2" for the exposure below.
    proc->setAutoColorNoiseCompensation(Decimal(-2));
    proc->setExposureConfiguration(ProcessingConfigurationAuto);
    proc->setAutoExposureCompensation(Decimal(2));
    p.setProcessingPreset(proc);
    p.addEffects({ effect(EffectTypeGrain) }, UserPreset::kNotFound, false, false);
    const QString html = p.presetDescriptionHtml();
    // The name is escaped in the HTML, or its "<b>" would act as markup. Converting the document
    // to plain text gives the raw name back.
    EXPECT_TRUE(
        html.startsWith("<h3>&lt;b&gt;Bold&lt;/b&gt; &amp; more</h3><h4>Defines processing settings:</h4>"));
    EXPECT_TRUE(html.contains("Exposure: <strong>auto (brighter \u00d72)</strong> <br />"));
    EXPECT_TRUE(html.contains("Color noise: <strong>auto (lower \u00d72)</strong> <br />"));
    // Its configuration was not set, so the description has no line for it.
    EXPECT_FALSE(html.contains("Luminance noise"));
    EXPECT_TRUE(html.contains("<br /><h4>Defines creative effects:</h4><strong>Grain</strong> <br />"));
    EXPECT_TRUE(p.presetDescription()->toPlainText().startsWith("<b>Bold</b> & more"));

    // The first word goes with positive amounts and the second with negative ones, so -1 picks
    // "darker". An empty word still leaves its blank, giving "auto ( ×1)".
    EXPECT_EQ(UserPreset::configurationDescription(
                  ProcessingConfigurationAuto, false, Decimal(-1), "brighter", "darker"),
        "auto (darker \u00d71)");
    EXPECT_EQ(
        UserPreset::configurationDescription(ProcessingConfigurationAuto, false, Decimal(1), "", "lower"),
        "auto ( \u00d71)");
    // In manual mode the boolean decides between "original" and "custom"; the amount can be empty.
    EXPECT_EQ(UserPreset::configurationDescription(ProcessingConfigurationManual, true, Number(), "", ""),
        "original");
    EXPECT_EQ(UserPreset::configurationDescription(ProcessingConfigurationManual, false, Number(), "", ""),
        "custom");
}

TEST(ImageSettings, StraightenAngle)
{
    struct Case {
        Number angle;
        double expect;
    };
    // The range includes both ends, so 45 and -45 are stored. Out-of-range values such as 60 and
    // -45.5, as well as not-a-number, are ignored and the earlier 10 stays. An empty angle is
    // different: it sets 0.
    const Case cases[] = { { Decimal(30), 30 }, { Decimal(60), 10 }, { Decimal(-45.5), 10 },
        { Decimal(45), 45 }, { Decimal(-45), -45 }, { std::nullopt, 0 }, { Decimal::notANumber(), 10 } };
    for (const Case& c : cases) {
        ImageSettings s;
        // Starting from 10 separates an ignored value, which leaves 10, from a reset, which gives
        // 0.
        s.setStraightenAngle(Decimal(10));
        s.setStraightenAngle(c.angle);
        ASSERT_TRUE(s.straightenAngle());
        EXPECT_EQ(s.straightenAngle()->toDouble(), c.expect);
    }
}

TEST(ImageSettings, CropRulesAndReset)
{
    struct Case {
        QRectF rect;
        bool defined;
    };
    // Coordinates are fractions of the image, so the full unit rectangle means no crop, as do a
    // null rectangle and one without width. A height of 0.99 is enough to count.
    const Case cases[] = { { QRectF(0, 0, 1, 1), false }, { QRectF(), false },
        { QRectF(0.1, 0.1, 0, 0.5), false }, { QRectF(0, 0, 1, 0.99), true } };
    for (const Case& c : cases) {
        ImageSettings s;
        s.setCropRect(c.rect);
        EXPECT_EQ(s.cropRectIsDefined(), c.defined);
        EXPECT_EQ(s.requiresCropStraighten(), c.defined);
    }

    ImageSettings s;
    QSignalSpy requiresSpy(&s, &ImageSettings::requiresCropStraightenChanged);
    // Clearing a crop that was not set leaves the derived flag as it was, so no signal may follow.
    s.setCropRect(QRectF());
    EXPECT_EQ(requiresSpy.count(), 0);
    // An aspect ratio alone, without crop or angle, can raise the flag; "Free" lowers it again.
    s.processingPreset()->setCropAspectRatio(QString("3 x 2"));
    EXPECT_TRUE(s.requiresCropStraighten());
    s.processingPreset()->setCropAspectRatio(QString("Free"));
    EXPECT_FALSE(s.requiresCropStraighten());
    // With no crop and no angle set, the reset leaves "Original" in place. Once an angle of 3
    // gives it something to undo, the same call clears the ratio too and returns the angle to 0.
    s.processingPreset()->setCropAspectRatio(QString("Original"));
    s.resetCropStraighten();
    EXPECT_EQ(s.processingPreset()->cropAspectRatio(), "Original");
    s.setStraightenAngle(Decimal(3));
    s.resetCropStraighten();
    EXPECT_EQ(s.processingPreset()->cropAspectRatio(), std::nullopt);
    EXPECT_EQ(s.straightenAngle()->toDouble(), 0.0);
}

TEST(ImageSettings, SettingsFileRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg.glmconfig");
    ImageSettings s;
    s.setName(QString("Mine"));
    s.setCropRect(QRectF(0.1, 0.2, 0.5, 0.6));
    s.setStraightenAngle(Decimal(-12.5));
    s.processingPreset()->setExposureConfiguration(ProcessingConfigurationManual);
    s.processingPreset()->setExposure(Decimal(20));
    s.addEffects({ effect(EffectTypeMonochrome), effect(EffectTypeVignetting, 55) }, UserPreset::kNotFound,
        false, false);
    ASSERT_TRUE(s.writeToFileAtPath(path));

    // Fixes the file layout: crop, then angle, then preset, indented by two blanks a level, with
    // numbers in short form such as 0.1. The application name is asked for at run time because it
    // is part of the root element.
    const QString text = s.xmlDescription();
    const QString app = AppController::applicationName(true, false);
    EXPECT_TRUE(text.startsWith(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                        "<ImageSettings application=\"%1\" fileVersion=\"1.0\">\n"
                                        "  <cropRect>\n    <origin>\n      <x>0.1</x>\n      <y>0.2</y>\n"
                                        "    </origin>\n    <size>\n      <width>0.5</width>\n"
                                        "      <height>0.6</height>\n    </size>\n  </cropRect>\n"
                                        "  <straightenAngle>-12.5</straightenAngle>\n  <preset>\n"
                                        "    <name>Mine</name>\n    <processing>\n")
                                    .arg(app)));
    EXPECT_TRUE(text.endsWith("  </preset>\n</ImageSettings>\n"));

    // A separate object is read into, so the values below must come from the file.
    ImageSettings fresh;
    ASSERT_TRUE(fresh.readFromFileAtPath(path));
    EXPECT_EQ(fresh.name(), "Mine");
    EXPECT_EQ(fresh.cropRect(), QRectF(0.1, 0.2, 0.5, 0.6));
    EXPECT_EQ(fresh.straightenAngle()->toDouble(), -12.5);
    EXPECT_EQ(fresh.processingPreset()->exposureConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(fresh.processingPreset()->exposure(), 20);
    EXPECT_TRUE(fresh.definesEffects());
    // The extra parentheses are needed because the macro would split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(types(fresh), (QList<int32_t> { EffectTypeMonochrome, EffectTypeVignetting }));
    EXPECT_EQ(fresh.effects()[1]->opacity(), Number(Decimal(55)));
}

TEST(ImageSettings, ReadingKeepsWhatTheFileLeavesOut)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.glmconfig");
    ImageSettings whole;
    // A full crop equals no crop, so neither it nor the unset angle is written.
    whole.setCropRect(QRectF(0, 0, 1, 1));
    ASSERT_TRUE(whole.writeToFileAtPath(path));
    EXPECT_FALSE(whole.xmlDescription().contains("cropRect"));
    EXPECT_FALSE(whole.xmlDescription().contains("straightenAngle"));

    ImageSettings s;
    s.setStraightenAngle(Decimal(10));
    s.setCropRect(QRectF(0.2, 0.2, 0.5, 0.5));
    ASSERT_TRUE(s.readFromFileAtPath(path));
    // The two absent elements act differently: the angle falls back to 0, while the crop rectangle
    // keeps its earlier value.
    EXPECT_EQ(s.straightenAngle()->toDouble(), 0.0);
    EXPECT_EQ(s.cropRect(), QRectF(0.2, 0.2, 0.5, 0.5));

    // A preset element without processing leaves undefined processing settings, never none.
    const QString app = AppController::applicationName(true, false);
    // Replaces the file at path with a settings document around the given body. The QFile closes
    // when the lambda returns, so the text is on disk before the next read.
    const auto writeFile = [&](const QString& body, const char* version) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ImageSettings application=\"%1\" "
                        "fileVersion=\"%2\">\n%3</ImageSettings>\n")
                    .arg(app, version, body)
                    .toUtf8());
    };
    s.processingPreset()->setExposureConfiguration(ProcessingConfigurationManual);
    // Kept to show that reading resets the settings inside the same object, so holders of this
    // pointer stay connected.
    const auto processing = s.processingPreset();
    writeFile("  <preset>\n    <name>x</name>\n  </preset>\n", "1.0");
    ASSERT_TRUE(s.readFromFileAtPath(path));
    ASSERT_EQ(s.processingPreset(), processing);
    EXPECT_EQ(s.processingPreset()->exposureConfiguration(), ProcessingConfigurationUndefined);

    // A later file version reads with false and changes nothing.
    writeFile("  <straightenAngle>5</straightenAngle>\n", "1.1");
    // Differs from the 5 in the file, so a value applied before the version was refused would
    // show.
    s.setStraightenAngle(Decimal(7));
    EXPECT_FALSE(s.readFromFileAtPath(path));
    EXPECT_EQ(s.straightenAngle()->toDouble(), 7.0);
    EXPECT_FALSE(s.readFromFileAtPath(dir.filePath("missing.glmconfig")));
}

} // namespace
