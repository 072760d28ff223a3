/*
 * Checks how a preset turns values in their natural units into stored integers and back, and when
 * its adjustments count as active. The table test takes a fresh preset through set, stored field
 * and get for each case; the other tests write fields directly and compare the activity queries
 * before and after a reset.
 */
#include "engine/ProcessingPreset.h"

#include <functional>
#include <gtest/gtest.h>

using GLMCPP::ProcessingPreset;

namespace {

TEST(EngineProcessingPreset, NewRecordIsInactive)
{
    ProcessingPreset p;
    EXPECT_FALSE(p.isAnyAdjustmentActive());
    // A compensation alone does not switch colour correction on; the colour noise set just after
    // shows that one real adjustment makes the total query true.
    p.autoColorCorrectionCompensation = 5;
    EXPECT_FALSE(p.isColorCorrectionActive());
    p.colorNoise = 3;
    EXPECT_TRUE(p.isColorNoiseActive());
    EXPECT_TRUE(p.isAnyAdjustmentActive());
    p.reset();
    EXPECT_FALSE(p.isAnyAdjustmentActive());
}

TEST(EngineProcessingPreset, AccessorsTruncateAndClamp)
{
    struct Case {
        const char* name;
        std::function<void(ProcessingPreset&)> set;
        std::function<int(const ProcessingPreset&)> stored;
        std::function<float(const ProcessingPreset&)> get;
        int expectStored;
        float expectGet;
    };
    // Whites are stored as (100 - value) * 4, cut toward zero and held to 100: 95.9 gives 16.4,
    // stored as 16 and read back as 96; 70 gives 120, held to 100 and read back as 75. The shift
    // is stored doubled, so -3.7 gives -7.4 and then -7, not -8. An exposure of 1e20 does not fit
    // an int, so it has to be limited before the conversion.
    const Case cases[] = {
        { "white 100", [](auto& p) { p.setWhitePoint(100); }, [](auto& p) { return p.whites; },
            [](auto& p) { return p.getWhitePoint(); }, 0, 100.0f },
        { "white 70", [](auto& p) { p.setWhitePoint(70); }, [](auto& p) { return p.whites; },
            [](auto& p) { return p.getWhitePoint(); }, 100, 75.0f },
        { "white 95.9", [](auto& p) { p.setWhitePoint(95.9f); }, [](auto& p) { return p.whites; },
            [](auto& p) { return p.getWhitePoint(); }, 16, 96.0f },
        { "black 30", [](auto& p) { p.setBlackPoint(30); }, [](auto& p) { return p.blacks; },
            [](auto& p) { return p.getBlackPoint(); }, -100, 25.0f },
        { "clarity 0.2", [](auto& p) { p.setClarity(0.2f); }, [](auto& p) { return p.clarity; },
            [](auto& p) { return p.getClarity(); }, 10, 0.2f },
        { "sharpening 1.5", [](auto& p) { p.setSharpening(1.5f); }, [](auto& p) { return p.sharpening; },
            [](auto& p) { return p.getSharpening(); }, 15, 1.5f },
        { "saturation 3.5", [](auto& p) { p.setSaturation(3.5f); }, [](auto& p) { return p.saturation; },
            [](auto& p) { return p.getSaturation(); }, 200, 3.0f },
        { "saturation 0", [](auto& p) { p.setSaturation(0); }, [](auto& p) { return p.saturation; },
            [](auto& p) { return p.getSaturation(); }, -100, 0.0f },
        { "luminance noise -1", [](auto& p) { p.setLuminanceNoise(-1); },
            [](auto& p) { return p.luminanceNoise; }, [](auto& p) { return p.getLuminanceNoise(); }, 0,
            0.0f },
        { "shift -3.7", [](auto& p) { p.setGreenMagentaShift(-3.7f); },
            [](auto& p) { return p.greenMagentaShift; }, [](auto& p) { return p.getGreenMagentaShift(); }, -7,
            -3.5f },
        { "exposure 1e20", [](auto& p) { p.setExposure(1e20f); }, [](auto& p) { return p.exposure; },
            [](auto& p) { return p.getExposure(); }, 100, 100.0f },
    };
    for (const Case& c : cases) {
        ProcessingPreset p;
        c.set(p);
        EXPECT_EQ(c.stored(p), c.expectStored) << c.name;
        EXPECT_FLOAT_EQ(c.get(p), c.expectGet) << c.name;
    }
}

TEST(EngineProcessingPreset, ResetSaturationClearsSkinFlag)
{
    ProcessingPreset p;
    p.saturationAuto = true;
    p.autoSaturationPreserveSkinColors = true;
    // The value and both flags are set, so the reset has to undo more than the number for the
    // checks below to hold.
    p.saturation = 20;
    p.resetSaturation();
    EXPECT_FALSE(p.autoSaturationPreserveSkinColors);
    EXPECT_FALSE(p.isSaturationActive());
    EXPECT_EQ(ProcessingPreset::clampValue(-5, 0, 10), 0);
    EXPECT_EQ(ProcessingPreset::clampValue(15, 0, 10), 10);
}

} // namespace
