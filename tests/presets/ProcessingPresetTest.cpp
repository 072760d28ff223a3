/*
 * Pins down how ProcessingPreset stores its settings: how setters clamp values and switch a group
 * between Undefined, Auto and Manual, when changes are signalled, how results of an analysis are
 * combined with compensations, and how a preset passes through XML and the engine's record. Small
 * helpers turn a preset into one line of text, into an XML element and back, so a comparison also
 * catches a change in a value that the test did not expect to move. In those lines the
 * configurations appear as 0 for Undefined, 1 for Auto and 2 for Manual.
 */
#include "presets/ProcessingPreset.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>

namespace {

// Keeps an unset number apart from a zero, which matters for compensations.
std::string num(const Number& n)
{
    return n ? n->toString().toStdString() : "absent";
}

// Every stored value of a preset, for comparisons.
std::string describe(const ProcessingPreset& p)
{
    std::string s = "crop=" + (p.cropAspectRatio() ? p.cropAspectRatio()->toStdString() : "absent");
    // The order of these calls is the order in the expected texts of the tests below. A value
    // added here has to be added to those texts at the same place.
    auto add = [&](const char* name, const std::string& v) { s += std::string(" ") + name + "=" + v; };
    auto i = [](int v) { return std::to_string(v); };
    add("cc", i(p.colorCorrectionConfiguration()));
    add("ccComp", num(p.autoColorCorrectionCompensation()));
    add("by", i(p.blueYellowShift()));
    add("gm", i(p.greenMagentaShift()));
    add("ex", i(p.exposureConfiguration()));
    add("exComp", num(p.autoExposureCompensation()));
    add("exposure", i(p.exposure()));
    add("highlights", i(p.highlights()));
    add("shadows", i(p.shadows()));
    add("whites", i(p.whites()));
    add("blacks", i(p.blacks()));
    add("co", i(p.contrastConfiguration()));
    add("coComp", num(p.autoContrastCompensation()));
    add("contrast", i(p.contrast()));
    add("clarity", i(p.clarity()));
    add("sa", i(p.saturationConfiguration()));
    add("saComp", num(p.autoSaturationCompensation()));
    add("preserve", i(p.autoSaturationPreserveSkinColors()));
    add("saturation", i(p.saturation()));
    add("skin", i(p.saturationSkinColors()));
    add("sh", i(p.sharpeningConfiguration()));
    add("shComp", num(p.autoSharpeningCompensation()));
    add("sharpening", i(p.sharpening()));
    add("ln", i(p.luminanceNoiseConfiguration()));
    add("lnComp", num(p.autoLuminanceNoiseCompensation()));
    add("luminanceNoise", i(p.luminanceNoise()));
    add("cn", i(p.colorNoiseConfiguration()));
    add("cnComp", num(p.autoColorNoiseCompensation()));
    add("colorNoise", i(p.colorNoise()));
    return s;
}

// Each level indents by two spaces, so level 2 starts the element at column four.
QString element(const ProcessingPreset& p, unsigned level = 0)
{
    QString xml;
    p.appendPresetToXML(xml, level);
    return xml;
}

// Parses one element given as text and makes a preset of it.
ProcessingPresetPtr read(const std::string& elementText)
{
    // A local copy, because the parser takes a writable pointer. The preset is made while the
    // parser is still alive.
    std::string data = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + elementText;
    XMLParser parser;
    // Null is returned for text that cannot be parsed; an element that the preset class refuses
    // gives null too.
    if (!parser.parse(data.data(), static_cast<uint32_t>(data.size())))
        return nullptr;
    return ProcessingPreset::createPresetFromXMLElement(parser.root());
}

// A preset with every value set and every group Manual.
void fillManual(ProcessingPreset& p)
{
    // No configuration is set here, because setting a value already makes its group Manual. The
    // numbers all differ, so two values swapped in a copy or in a file would show.
    p.setCropAspectRatio(QStringLiteral("3 x 2"));
    p.setBlueYellowShift(-11);
    p.setGreenMagentaShift(12);
    p.setExposure(-13);
    p.setHighlights(14);
    p.setShadows(-15);
    p.setWhites(16);
    p.setBlacks(-17);
    p.setContrast(18);
    p.setClarity(19);
    p.setAutoSaturationPreserveSkinColors(true);
    p.setSaturation(150);
    p.setSaturationSkinColors(-20);
    p.setSharpening(21);
    p.setLuminanceNoise(22);
    p.setColorNoise(23);
}

TEST(ProcessingPreset, NewPresetIsUndefinedAndWritesAnEmptyElement)
{
    ProcessingPreset p;
    EXPECT_EQ(describe(p),
        "crop=absent cc=0 ccComp=0 by=0 gm=0 ex=0 exComp=0 exposure=0 highlights=0 shadows=0 "
        "whites=0 blacks=0 co=0 coComp=0 contrast=0 clarity=0 sa=0 saComp=0 preserve=0 "
        "saturation=0 skin=0 sh=0 shComp=0 sharpening=0 ln=0 lnComp=0 luminanceNoise=0 cn=0 "
        "cnComp=0 colorNoise=0");
    // A group that is Undefined writes nothing, not even its switch, which leaves the bare tags.
    EXPECT_EQ(element(p, 1), QStringLiteral("  <processing>\n  </processing>\n"));
}

TEST(ProcessingPreset, ValueSettersClampTruncateAndSwitchToManual)
{
    // Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would
    // give -3. An unset number and one that is not a number both count as 0.
    const struct {
        Number given;
        int expected;
    } exposures[] = {
        { Decimal(150), 100 },
        { Decimal(-150), -100 },
        { Decimal(2.9), 2 },
        { Decimal(-2.9), -2 },
        { std::nullopt, 0 },
        { Decimal::notANumber(), 0 },
    };
    for (const auto& c : exposures) {
        // A new preset for each case, so that Manual must come from this very call.
        ProcessingPreset p;
        p.setExposure(c.given);
        EXPECT_EQ(p.exposure(), c.expected) << num(c.given);
        EXPECT_EQ(p.exposureConfiguration(), ProcessingConfigurationManual);
    }
    ProcessingPreset p;
    // The ranges are not all the same: clarity ends at 0 below, saturation at 200 above and the
    // skin colours at -100 below.
    p.setClarity(-5);
    EXPECT_EQ(p.clarity(), 0);
    p.setSaturation(250);
    EXPECT_EQ(p.saturation(), 200);
    p.setSaturationSkinColors(-101);
    EXPECT_EQ(p.saturationSkinColors(), -100);
    p.setSharpening(101);
    EXPECT_EQ(p.sharpening(), 100);
    // Compensations are neither clamped nor cut to whole numbers by the setter.
    p.setAutoExposureCompensation(Decimal(1234.5));
    EXPECT_EQ(p.autoExposureCompensation(), Number(Decimal(1234.5)));
}

TEST(ProcessingPreset, Notifications)
{
    ProcessingPreset p;
    // Done before the spies are connected, so that the switch to Auto is not counted.
    p.setExposureConfiguration(ProcessingConfigurationAuto);
    QSignalSpy configuration(&p, &ProcessingPreset::exposureConfigurationChanged);
    QSignalSpy highlights(&p, &ProcessingPreset::highlightsChanged);
    p.setHighlights(5);
    p.setHighlights(6);
    EXPECT_EQ(p.exposureConfiguration(), ProcessingConfigurationManual);
    // The first call finds the group in Auto and changes it to Manual; the second finds it Manual
    // already, so the configuration is signalled once although the value is signalled twice.
    EXPECT_EQ(configuration.count(), 1);
    EXPECT_EQ(highlights.count(), 2);

    QSignalSpy requiresCrop(&p, &ProcessingPreset::requiresCropStraightenChanged);
    // A null string inside the optional still counts as a ratio and is stored as "Free";
    // std::nullopt is what clears the field.
    p.setCropAspectRatio(QString());
    EXPECT_EQ(p.cropAspectRatio(), QStringLiteral("Free"));
    p.setCropAspectRatio(std::nullopt);
    p.setCropAspectRatio(std::nullopt);
    EXPECT_EQ(p.cropAspectRatio(), std::nullopt);
    // Signalled on each of the three calls, even the last one, which changes nothing.
    EXPECT_EQ(requiresCrop.count(), 3);

    // The detail switch around a fast run wakes nobody and restores exactly.
    p.setSharpening(40);
    // Sharpening is now Manual, luminance noise Auto and colour noise still Undefined. The three
    // detail groups start from three different states, so each must get its own back.
    p.setLuminanceNoiseConfiguration(ProcessingConfigurationAuto);
    const std::string before = describe(p);
    QSignalSpy sharpening(&p, &ProcessingPreset::sharpeningChanged);
    QSignalSpy sharpeningConfiguration(&p, &ProcessingPreset::sharpeningConfigurationChanged);
    QSignalSpy noiseConfiguration(&p, &ProcessingPreset::luminanceNoiseConfigurationChanged);
    p.temporarilyDisableDetailWithoutKVO();
    // In between, all three groups act as Manual with nothing to apply, so neither a value nor an
    // automatic setting is left in force.
    EXPECT_EQ(p.sharpening(), 0);
    EXPECT_EQ(p.luminanceNoiseConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(p.colorNoiseConfiguration(), ProcessingConfigurationManual);
    p.enableTemporarilyDisabledDetailWithoutKVO();
    EXPECT_EQ(describe(p), before);
    EXPECT_EQ(p.colorNoiseConfiguration(), ProcessingConfigurationUndefined);
    // Counts cannot be negative, so a sum of 0 means that none of the three signals was sent. The
    // spies were connected after the setters above for that reason.
    EXPECT_EQ(sharpening.count() + sharpeningConfiguration.count() + noiseConfiguration.count(), 0);
}

TEST(ProcessingPreset, AutoRuleWorkedExamples)
{
    // Stands for the result of an analysis. Its values are what gets copied; whether a group takes
    // them depends on the configuration in settings.
    ProcessingPreset analysed;
    analysed.setBlueYellowShift(15);
    analysed.setGreenMagentaShift(-7);
    analysed.setExposure(80);
    analysed.setHighlights(-30);
    analysed.setShadows(25);
    analysed.setWhites(5);
    analysed.setBlacks(-5);
    analysed.setSaturation(195);
    analysed.setSaturationSkinColors(33);
    analysed.setSharpening(40);

    ProcessingPreset settings;
    settings.configureFullAuto();
    // One step of compensation moves the blue-yellow shift by ten: 15 with -2 gives -5. The
    // green-magenta shift is in the same group but is copied as it is.
    settings.setAutoColorCorrectionCompensation(Decimal(-2));
    // At ten per step, 80 with 3.7 comes to 117 and is clamped to 100. Highlights, shadows, whites
    // and blacks are taken over without compensation.
    settings.setAutoExposureCompensation(Decimal(3.7));
    settings.setAutoSaturationCompensation(Decimal(1));
    settings.setAutoSaturationPreserveSkinColors(true);
    settings.setContrast(50); // Manual now: left alone
    // A group that is not Auto takes nothing, so the analysed sharpening of 40 must not arrive and
    // the value stays 0.
    settings.setSharpeningConfiguration(ProcessingConfigurationUndefined);
    settings.copyCompensatedAutoSettingsFromPreset(analysed);

    EXPECT_EQ(settings.blueYellowShift(), -5);
    EXPECT_EQ(settings.greenMagentaShift(), -7);
    EXPECT_EQ(settings.exposure(), 100);
    EXPECT_EQ(settings.highlights(), -30);
    EXPECT_EQ(settings.shadows(), 25);
    EXPECT_EQ(settings.whites(), 5);
    EXPECT_EQ(settings.blacks(), -5);
    // 195 with a compensation of 1 comes to 205, which the upper end of 200 cuts off.
    EXPECT_EQ(settings.saturation(), 200);
    // With skin colours preserved their saturation becomes 0, whatever the analysis found, here
    // 33.
    EXPECT_EQ(settings.saturationSkinColors(), 0);
    EXPECT_EQ(settings.contrast(), 50);
    EXPECT_EQ(settings.sharpening(), 0);
    // Writing the results must not switch the groups to Manual as the public setters do, or the
    // next photo would no longer be adjusted automatically.
    EXPECT_EQ(settings.colorCorrectionConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(settings.exposureConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(settings.saturationConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(settings.contrastConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(settings.sharpeningConfiguration(), ProcessingConfigurationUndefined);

    settings.setAutoSaturationPreserveSkinColors(false);
    settings.copyCompensatedAutoSettingsFromPreset(analysed);
    // The run starts again from the analysed values, so compensations do not add up. Without
    // preservation the skin colours get the compensated saturation of 200, not the analysed 33.
    EXPECT_EQ(settings.saturationSkinColors(), 200);
}

TEST(ProcessingPreset, CopiesAndPredefinedConfigurations)
{
    ProcessingPreset source;
    fillManual(source);
    // With one group in Auto and one Undefined among the Manual ones, the copy has to carry all
    // three states as well as the values.
    source.setExposureConfiguration(ProcessingConfigurationAuto);
    source.setAutoExposureCompensation(Decimal(2.5));
    source.setContrastConfiguration(ProcessingConfigurationUndefined);
    const ProcessingPresetPtr copy = source.copy();
    EXPECT_NE(copy.get(), &source);
    EXPECT_EQ(describe(*copy), describe(source));

    ProcessingPreset onlySharpening;
    // Makes sharpening the one defined group of this preset; everything else, the crop ratio
    // included, must leave the target alone.
    onlySharpening.setSharpening(70);
    ProcessingPreset target;
    fillManual(target);
    const std::string before = describe(target);
    target.copyDefinedFieldsFromPreset(onlySharpening);
    std::string expected = before;
    // 13 is the length of "sharpening=21". The rest of the line stays as it was, so any other
    // field touched by the copy would fail the comparison.
    expected.replace(expected.find("sharpening=21"), 13, "sharpening=70");
    EXPECT_EQ(describe(target), expected);

    target.configureFullAuto();
    // Full Auto starts from a clean state: besides switching all seven groups it clears the values
    // that fillManual had set, and the crop ratio with them.
    EXPECT_EQ(describe(target),
        "crop=absent cc=1 ccComp=0 by=0 gm=0 ex=1 exComp=0 exposure=0 highlights=0 shadows=0 "
        "whites=0 blacks=0 co=1 coComp=0 contrast=0 clarity=0 sa=1 saComp=0 preserve=0 "
        "saturation=0 skin=0 sh=1 shComp=0 sharpening=0 ln=1 lnComp=0 luminanceNoise=0 cn=1 "
        "cnComp=0 colorNoise=0");
    EXPECT_TRUE(target.detailAuto());

    fillManual(target);
    // Keeps what full Auto clears: the crop ratio stays, and so does the exposure of -13, as its
    // group is Auto and the number waits to be replaced. Groups that are to do nothing become
    // Manual with 0.
    target.configureBasicAuto();
    EXPECT_EQ(target.colorCorrectionConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(target.blueYellowShift(), 0);
    EXPECT_EQ(target.exposureConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(target.exposure(), -13);
    EXPECT_FALSE(target.autoSaturationPreserveSkinColors());
    EXPECT_EQ(target.sharpeningConfiguration(), ProcessingConfigurationAuto);
    EXPECT_EQ(target.luminanceNoiseConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(target.luminanceNoise(), 0);
    EXPECT_EQ(target.cropAspectRatio(), QStringLiteral("3 x 2"));
    // Sharpening alone is Auto; both kinds of noise reduction would have to be as well.
    EXPECT_FALSE(target.detailAuto());
    target.configureBasicAutoWithColor();
    EXPECT_EQ(target.colorCorrectionConfiguration(), ProcessingConfigurationAuto);

    target.configureOriginal();
    // A group is original when it is Manual and changes nothing, which is more than being unset,
    // as the Undefined groups further down show.
    EXPECT_TRUE(target.isOriginalColor() && target.isOriginalExposure() && target.isOriginalContrast()
        && target.isOriginalSaturation() && target.isOriginalSharpening() && target.isOriginalLuminanceNoise()
        && target.isOriginalColorNoise());
    target.setAutoSaturationPreserveSkinColors(true);
    // The flag counts for the saturation group, even though it is Manual.
    EXPECT_FALSE(target.isOriginalSaturation());
    target.setAutoExposureCompensation(Decimal(0.5));
    // A compensation has no effect on a Manual group and so does not stop it from being original.
    EXPECT_TRUE(target.isOriginalExposure());
    target.setAllProcessingToUndefined();
    EXPECT_FALSE(target.isOriginalExposure());
    EXPECT_EQ(element(target), QStringLiteral("<processing>\n</processing>\n"));
}

TEST(ProcessingPreset, ElementAsWritten)
{
    ProcessingPreset p;
    // An Auto group writes its switch and its compensation but none of its values, which an
    // analysis would replace anyway.
    p.setExposureConfiguration(ProcessingConfigurationAuto);
    p.setAutoExposureCompensation(Decimal(2));
    EXPECT_EQ(element(p, 2),
        QStringLiteral("    <processing>\n"
                       "      <exposureAuto>YES</exposureAuto>\n"
                       "      <autoExposureCompensation>2</autoExposureCompensation>\n"
                       "    </processing>\n"));
    // Makes the contrast group Manual; clarity belongs to it and is written right behind the
    // contrast.
    p.setContrast(-20);
    p.setClarity(30);
    p.setSaturation(10);
    p.setSaturationSkinColors(5);
    // Set last but written first: the order of elements is fixed and does not follow the calls.
    p.setCropAspectRatio(QStringLiteral("16 x 9"));
    EXPECT_EQ(element(p),
        QStringLiteral("<processing>\n"
                       "  <cropAspectRatio>16 x 9</cropAspectRatio>\n"
                       "  <exposureAuto>YES</exposureAuto>\n"
                       "  <autoExposureCompensation>2</autoExposureCompensation>\n"
                       "  <contrastAuto>NO</contrastAuto>\n"
                       "  <contrast>-20</contrast>\n"
                       "  <clarity>30</clarity>\n"
                       "  <saturationAuto>NO</saturationAuto>\n"
                       "  <autoSaturationPreserveSkinColors>NO</autoSaturationPreserveSkinColors>\n"
                       "  <saturation>10</saturation>\n"
                       "  <saturationSkinColors>5</saturationSkinColors>\n"
                       "</processing>\n"));
}

TEST(ProcessingPreset, ElementAsRead)
{
    // Each group is read according to its switch. Exposure is Auto, so the value 50 is passed
    // over; sharpening is Manual, so its compensation of 4 is passed over and 150 is clamped to
    // 100. The blue-yellow shift has no switch beside it, so its group stays Undefined and the 9
    // is lost.
    ProcessingPresetPtr p = read("<processing><exposureAuto>YES</exposureAuto><exposure>50</exposure>"
                                 "<sharpeningAuto>NO</sharpeningAuto><sharpening>150</sharpening>"
                                 "<autoSharpeningCompensation>4</autoSharpeningCompensation>"
                                 "<blueYellowShift>9</blueYellowShift>"
                                 "<contrastAuto>yes</contrastAuto><contrast>7</contrast>"
                                 "<saturationAuto>YES</saturationAuto>"
                                 "<autoSaturationPreserveSkinColors>YES</autoSaturationPreserveSkinColors>"
                                 "<autoSaturationCompensation>-1.5</autoSaturationCompensation>"
                                 "<cropAspectRatio></cropAspectRatio><unknown>1</unknown></processing>");
    ASSERT_TRUE(p);
    // Only the exact text YES means Auto; "yes" gives Manual, hence co=2 with the contrast of 7. A
    // compensation missing from an Auto group is read as absent rather than as the 0 of a new
    // preset. The unknown element is ignored.
    EXPECT_EQ(describe(*p),
        "crop=Free cc=0 ccComp=0 by=0 gm=0 ex=1 exComp=absent exposure=0 highlights=0 shadows=0 "
        "whites=0 blacks=0 co=2 coComp=0 contrast=7 clarity=0 sa=1 saComp=-1.5 preserve=1 "
        "saturation=0 skin=0 sh=2 shComp=0 sharpening=100 ln=0 lnComp=0 luminanceNoise=0 cn=0 "
        "cnComp=0 colorNoise=0");
    // Not simply the input again: what was passed over is gone, the absent exposure compensation
    // is left out, and clarity appears with its 0 because its group is Manual.
    EXPECT_EQ(element(*p),
        QStringLiteral("<processing>\n"
                       "  <cropAspectRatio>Free</cropAspectRatio>\n"
                       "  <exposureAuto>YES</exposureAuto>\n"
                       "  <contrastAuto>NO</contrastAuto>\n"
                       "  <contrast>7</contrast>\n"
                       "  <clarity>0</clarity>\n"
                       "  <saturationAuto>YES</saturationAuto>\n"
                       "  <autoSaturationPreserveSkinColors>YES</autoSaturationPreserveSkinColors>\n"
                       "  <autoSaturationCompensation>-1.5</autoSaturationCompensation>\n"
                       "  <sharpeningAuto>NO</sharpeningAuto>\n"
                       "  <sharpening>100</sharpening>\n"
                       "</processing>\n"));

    // The capture has to begin before the call and is ended by fetching the text. Element names
    // are compared with regard to case, so the capital P is enough for a refusal.
    testing::internal::CaptureStderr();
    EXPECT_EQ(read("<Processing></Processing>"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: wrong XML element in the processing preset: \"Processing\"\n");
}

TEST(ProcessingPreset, EveryValueSurvivesAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("presets.xml"));
    // Three presets, one for each state a group can be in, because each state writes different
    // elements.
    auto manual = std::make_shared<ProcessingPreset>();
    fillManual(*manual);
    auto automatic = std::make_shared<ProcessingPreset>();
    automatic->configureFullAuto();
    // The seven compensations differ from one another, so a mix-up between groups would be
    // noticed. The fractions 2.5 and 0.25 must survive as text.
    automatic->setAutoColorCorrectionCompensation(Decimal(-1));
    automatic->setAutoExposureCompensation(Decimal(2.5));
    automatic->setAutoContrastCompensation(Decimal(3));
    automatic->setAutoSaturationCompensation(Decimal(-4));
    automatic->setAutoSaturationPreserveSkinColors(true);
    automatic->setAutoSharpeningCompensation(Decimal(5));
    automatic->setAutoLuminanceNoiseCompensation(Decimal(-6));
    automatic->setAutoColorNoiseCompensation(Decimal(0.25));
    automatic->setCropAspectRatio(QStringLiteral("Original"));
    auto undefined = std::make_shared<ProcessingPreset>();

    // The file's own element for a preset wraps the processing element.
    class Holder : public XMLPreset {
    public:
        // The reader is given this class as its template argument and calls this function for each
        // preset element; it steps down to the inner element before handing over.
        static XMLPresetPtr createPresetFromXMLElement(XMLParser::Element* e)
        {
            return ProcessingPreset::createPresetFromXMLElement(e->findSubElement("processing"));
        }
    };
    struct Wrapped : ProcessingPreset {
        void appendPresetToXML(QString& xml, unsigned level) const override
        {
            // The second argument tells the opening tag from the closing one. The inner element
            // goes in between, one level deeper.
            appendTag(QStringLiteral("preset"), false, xml, level);
            ProcessingPreset::appendPresetToXML(xml, level + 1);
            appendTag(QStringLiteral("preset"), true, xml, level);
        }
    };
    PresetsTree tree;
    for (const auto& p : { manual, automatic, undefined }) {
        auto w = std::make_shared<Wrapped>();
        // The wrapper is an object of its own, so it takes over the data of the preset. What the
        // file is compared with later is the original, which also tests this copy.
        w->copyDataFrom(*p);
        tree.append(w);
    }
    // Name and version must be the same here and in the reading call, as the reader checks both.
    ASSERT_TRUE(XMLPreset::writePresets<ProcessingPreset>(tree, path, "test", 1.0f));
    int code = 0;
    const auto read = XMLPreset::readPresetsFromFile<Holder>(path, &code, "test", 1.0f);
    ASSERT_EQ(code, 1);
    ASSERT_EQ(read->size(), 3);
    // The cast is valid because Holder makes nothing but processing presets.
    EXPECT_EQ(
        describe(static_cast<ProcessingPreset&>(*std::get<XMLPresetPtr>(read->at(0)))), describe(*manual));
    EXPECT_EQ(
        describe(static_cast<ProcessingPreset&>(*std::get<XMLPresetPtr>(read->at(1)))), describe(*automatic));
    // An empty processing element has to come back as an Undefined preset, not as one with zeros
    // in Manual groups.
    EXPECT_EQ(
        describe(static_cast<ProcessingPreset&>(*std::get<XMLPresetPtr>(read->at(2)))), describe(*undefined));
}

TEST(ProcessingPreset, EngineRecordBothWays)
{
    ProcessingPreset p;
    p.setExposure(40);
    // The record holds whole numbers, cut towards zero: 2.9 becomes 2 and -1.9 becomes -1. Setting
    // the compensation leaves the exposure Manual, as the record shows.
    p.setAutoExposureCompensation(Decimal(2.9));
    p.setSaturationConfiguration(ProcessingConfigurationAuto);
    p.setAutoSaturationCompensation(Decimal(-1.9));
    p.setAutoSaturationPreserveSkinColors(true);
    // The preset keeps one record and hands out the same pointer on later calls after writing its
    // defined groups into it.
    GLMCPP::ProcessingPreset* record = p.cppProcessingPreset();
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->exposureAuto);
    EXPECT_EQ(record->exposure, 40);
    EXPECT_EQ(record->autoExposureCompensation, 2);
    EXPECT_TRUE(record->saturationAuto);
    EXPECT_EQ(record->autoSaturationCompensation, -1);
    EXPECT_TRUE(record->autoSaturationPreserveSkinColors);

    // An undefined group leaves its fields as an earlier call wrote them.
    record->blueYellowShift = 33;
    record->colorCorrectionAuto = true;
    EXPECT_EQ(p.cppProcessingPreset(), record);
    // Colour correction is still Undefined in the preset, so the 33 written from outside outlasts
    // the call.
    EXPECT_EQ(record->blueYellowShift, 33);

    // Read back: every group ends Auto or Manual as the record says.
    record->colorCorrectionAuto = false;
    record->blueYellowShift = 0;
    // Written straight into the field, past the record's setter, so the clamping to 100 has to
    // happen on the way back into the preset.
    record->exposure = 150;
    record->exposureAuto = true;
    QSignalSpy contrast(&p, &ProcessingPreset::contrastChanged);
    p.updateFromCppProcessingPreset();
    // The group was Undefined before. The record knows just Auto or not Auto, so that third state
    // is lost when reading back.
    EXPECT_EQ(p.colorCorrectionConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(p.blueYellowShift(), 0);
    EXPECT_EQ(p.exposure(), 100);
    EXPECT_EQ(p.exposureConfiguration(), ProcessingConfigurationAuto);
    // The preset had 2.9 here. The fraction was cut when the record was filled and cannot return.
    EXPECT_EQ(p.autoExposureCompensation(), Number(Decimal(2)));
    EXPECT_EQ(p.contrastConfiguration(), ProcessingConfigurationManual);
    // The contrast group changes from Undefined to Manual, but its value is the same as before and
    // is not signalled.
    EXPECT_EQ(contrast.count(), 0);

    // This preset has never handed out a record, so one is made during the update and a warning is
    // printed. Its groups are not Auto, which turns Undefined into Manual, as the sharpening
    // shows.
    ProcessingPreset fresh;
    testing::internal::CaptureStderr();
    fresh.updateFromCppProcessingPreset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "WARNING: updating the processing preset from a newly generated CPP preset!\n");
    EXPECT_EQ(fresh.sharpeningConfiguration(), ProcessingConfigurationManual);
}

} // namespace
