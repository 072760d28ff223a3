// How the settings of the selected photos fold into what a category's popup shows.
#include "panels/AdjustmentCategories.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

using namespace AdjustmentCategories;

namespace {

// Checks one fold step over every pairing of a previous state with a photo kind. Undefined and
// Manual at 0 share the same column values, so a photo without a configuration counts as original.
// A Mixed state stays Mixed whatever follows, and an unknown configuration gives -1 as the first
// photo but Mixed after any other state.
TEST(AdjustmentCategories, EachConfigurationAfterEachState)
{
    // Photo kinds: undefined, Auto, Manual at 0, Manual with a value, an unknown configuration.
    struct Kind {
        // Raw number as the photo's settings hold it; 7 stands for a value outside the known ones
        // and must not be taken for Auto or Manual.
        int configuration;
        // Tells the two Manual kinds apart: with configuration 2 a first photo gives 1 when this
        // is true and 2 when it is false.
        bool zeroed;
    };
    const Kind kinds[] = { { 0, true }, { 1, true }, { 2, true }, { 2, false }, { 7, true } };
    // Rows: the previous state -1, 0, 1, 2, 3 (same compensation); columns: the kinds.
    const int expected[5][5] = {
        { 1, 0, 1, 2, -1 },
        { 3, 0, 3, 3, 3 },
        { 1, 3, 1, 3, 3 },
        { 3, 3, 3, 2, 3 },
        { 3, 3, 3, 3, 3 },
    };
    // States start at -1, hence the + 1 in the row index: previous 1 with kind 3 reads
    // expected[2][3], which is 3, because a photo with a value after an original one makes the
    // selection mixed.
    for (int previous = -1; previous <= 3; ++previous) {
        for (int k = 0; k < 5; ++k) {
            // The photo's own compensation is passed as 2 below, so the earlier one is 2 as well
            // and Auto after Auto can stay Auto. Only the first photo starts from kNoCompensation.
            const int previousCompensation = previous == -1 ? kNoCompensation : 2;
            EXPECT_EQ(stateFromPreviousState(
                          previous, previousCompensation, kinds[k].configuration, 2, kinds[k].zeroed),
                expected[previous + 1][k])
                << "previous " << previous << ", kind " << k;
        }
    }
    // Auto after Auto with another compensation is mixed; the first photo has none to differ from.
    EXPECT_EQ(stateFromPreviousState(0, 1, 1, 2, true), StateMixed);
    // The same call as row -1, column 1 of the table, which ties the bare 0 there to StateAuto.
    EXPECT_EQ(stateFromPreviousState(-1, kNoCompensation, 1, 2, true), StateAuto);
}

using Setup = std::function<void(ProcessingPresetValues&)>;

// Runs the setup on default values, so a case names only the fields it depends on, and an empty
// setup yields an undefined photo.
ProcessingPresetValues photo(const Setup& setup)
{
    ProcessingPresetValues v;
    setup(v);
    return v;
}

// The returned setup runs after this function has ended, so it has to hold the compensation by
// value; a reference would dangle.
Setup exposureAuto(int compensation)
{
    return [compensation](ProcessingPresetValues& v) {
        v.exposureConfiguration = 1;
        v.autoExposureCompensation = Decimal(compensation);
    };
}

TEST(AdjustmentCategories, FoldsTitlesAndPopupItems)
{
    // One selection with what each of the three chained calls must return for it: the fold, the
    // Auto title and the popup's items.
    struct Case {
        const char* name;
        Category category;
        QList<ProcessingPresetValues> photos;
        int state;
        QString autoTitle;
        // Order matters: plain Auto comes first, then the title with a compensation if there is
        // one, then Original, and last Custom or Mixed when that is the state.
        QStringList items;
        // Index into items, or -1 when no photo is selected and nothing may be marked.
        int selected;
    };
    // The sign placed before the size of a compensation. Colour +2 reads "warmer" with 2 and
    // exposure -1 reads "darker" with 1, so the direction is in the word and the number has no
    // minus.
    const QString multiply = QStringLiteral("\u00D7");
    const QList<Case> cases = {
        { "no photo", Exposure, {}, StateNone, "Auto", { "Auto", "Original" }, -1 },
        { "colour Auto +2", Color, { photo([](auto& v) {
             v.colorCorrectionConfiguration = 1;
             v.autoColorCorrectionCompensation = Decimal(2);
         }) },
            StateAuto, "Auto (warmer " + multiply + "2)",
            { "Auto", "Auto (warmer " + multiply + "2)", "Original" }, 1 },
        { "exposure Auto -1", Exposure, { photo(exposureAuto(-1)) }, StateAuto,
            "Auto (darker " + multiply + "1)", { "Auto", "Auto (darker " + multiply + "1)", "Original" }, 1 },
        { "Auto at 0", Exposure, { photo(exposureAuto(0)), photo(exposureAuto(0)) }, StateAuto, "Auto",
            { "Auto", "Original" }, 0 },
        { "equal compensations", Exposure, { photo(exposureAuto(3)), photo(exposureAuto(3)) }, StateAuto,
            "Auto (brighter " + multiply + "3)", { "Auto", "Auto (brighter " + multiply + "3)", "Original" },
            1 },
        { "differing compensations", Exposure, { photo(exposureAuto(1)), photo(exposureAuto(2)) }, StateMixed,
            "Auto", { "Auto", "Original", "Mixed" }, 2 },
        { "mixed stays mixed", Exposure,
            { photo(exposureAuto(1)), photo(exposureAuto(2)), photo(exposureAuto(2)) }, StateMixed, "Auto",
            { "Auto", "Original", "Mixed" }, 2 },
        { "manual at 0", Exposure, { photo([](auto& v) { v.exposureConfiguration = 2; }) }, StateOriginal,
            "Auto", { "Auto", "Original" }, 1 },
        { "manual highlights 5", Exposure, { photo([](auto& v) {
             // The exposure value itself stays at its default: one changed field of the group is
             // enough to turn Original into Custom.
             v.exposureConfiguration = 2;
             v.highlights = 5;
         }) },
            StateCustom, "Auto", { "Auto", "Original", "Custom" }, 2 },
        { "undefined", Contrast, { photo([](auto&) {}) }, StateOriginal, "Auto", { "Auto", "Original" }, 1 },
        { "Auto beside Original", Contrast,
            { photo([](auto& v) { v.contrastConfiguration = 1; }), photo([](auto&) {}) }, StateMixed, "Auto",
            { "Auto", "Original", "Mixed" }, 2 },
        { "sharpness Auto -2", Sharpness, { photo([](auto& v) {
             v.sharpeningConfiguration = 1;
             v.autoSharpeningCompensation = Decimal(-2);
         }) },
            StateAuto, "Auto ( " + multiply + "2)", { "Auto", "Auto ( " + multiply + "2)", "Original" }, 1 },
        { "noise Auto 0 and 1", Noise, { photo([](auto& v) {
             // Noise folds two parts within a single photo. Luminance keeps its default
             // compensation while colour has 1, so one photo alone is already Mixed.
             v.luminanceNoiseConfiguration = 1;
             v.colorNoiseConfiguration = 1;
             v.autoColorNoiseCompensation = Decimal(1);
         }) },
            StateMixed, "Auto", { "Auto", "Original", "Mixed" }, 2 },
        { "noise Auto 2 on both parts", Noise, { photo([](auto& v) {
             v.luminanceNoiseConfiguration = 1;
             v.colorNoiseConfiguration = 1;
             v.autoLuminanceNoiseCompensation = Decimal(2);
             v.autoColorNoiseCompensation = Decimal(2);
         }) },
            StateAuto, "Auto (lower " + multiply + "2)",
            { "Auto", "Auto (lower " + multiply + "2)", "Original" }, 1 },
        { "noise luminance original, colour custom", Noise, { photo([](auto& v) {
             // Luminance has no value and counts as original, colour has 10 and counts as custom;
             // the two parts disagree just as two photos would.
             v.luminanceNoiseConfiguration = 2;
             v.colorNoiseConfiguration = 2;
             v.colorNoise = 10;
         }) },
            StateMixed, "Auto", { "Auto", "Original", "Mixed" }, 2 },
        { "noise both custom", Noise, { photo([](auto& v) {
             v.luminanceNoiseConfiguration = 2;
             v.colorNoiseConfiguration = 2;
             v.luminanceNoise = 10;
             v.colorNoise = 10;
         }) },
            StateCustom, "Auto", { "Auto", "Original", "Custom" }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fold f = fold(c.category, c.photos);
        EXPECT_EQ(f.state, c.state);
        const QString title = autoMenuItemTitle(c.category, f);
        EXPECT_EQ(title, c.autoTitle);
        // Only the state and the title go in. With Auto at compensation 0 the title is plain
        // "Auto", and the list must then hold it once, with index 0 selected.
        const PopupItems items = popupItems(f.state, title);
        EXPECT_EQ(items.titles, c.items);
        EXPECT_EQ(items.selected, c.selected);
    }
}

// The fold gives 1 for on, 0 for off, -1 for a mixture, and a constant of its own for an empty
// selection.
TEST(AdjustmentCategories, SkinColoursFoldOverTheSelection)
{
    auto skin = [](bool on) { return photo([on](auto& v) { v.autoSaturationPreserveSkinColors = on; }); };
    struct Case {
        QList<ProcessingPresetValues> photos;
        int expected;
    };
    // The last case ends on the value it began with: off, on, off must still be -1, so a mixture
    // may not be undone by a later photo.
    const QList<Case> cases = {
        { {}, kNoSkinColors },
        { { skin(true) }, 1 },
        { { skin(false) }, 0 },
        { { skin(true), skin(true), skin(true) }, 1 },
        { { skin(true), skin(false) }, -1 },
        { { skin(false), skin(true), skin(false) }, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(skinColorsFold(c.photos), c.expected) << c.photos.size() << " photos";
}

TEST(AdjustmentCategories, StepTagsName)
{
    // The size of a tag names the category and its sign the direction, so 4 and -4 are both
    // Saturation. Sharpness and noise have positive tags only; -5, -6 and numbers outside the
    // range give -1.
    const std::pair<int, int> tags[] = { { 1, Color }, { -1, Color }, { 2, Exposure }, { -3, Contrast },
        { 4, Saturation }, { -4, Saturation }, { 5, Sharpness }, { 6, Noise }, { 0, -1 }, { -5, -1 },
        { -6, -1 }, { 7, -1 } };
    for (const auto& [tag, category] : tags)
        EXPECT_EQ(categoryForStepTag(tag), category) << tag;
}

} // namespace
