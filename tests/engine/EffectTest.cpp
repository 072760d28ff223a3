#include "engine/EffectPreset.h"

#include <gtest/gtest.h>

namespace {

TEST(EffectTypeNames, LookupIsExactAndCaseSensitive)
{
    for (int t = 0; t < kEffectTypeCount; ++t)
        EXPECT_EQ(effectTypeFromName(effectTypeNames[t]), t) << effectTypeNames[t];
    EXPECT_EQ(effectTypeFromName("Vignetting"), 8);
    EXPECT_EQ(effectTypeFromName("vignetting"), -1);
    EXPECT_EQ(effectTypeFromName("Invert colors"), -1);
    EXPECT_EQ(effectTypeFromName("Grain "), -1);
    EXPECT_EQ(effectTypeFromName(""), -1);
    EXPECT_EQ(effectTypeFromName(nullptr), -1);
}

}  // namespace
