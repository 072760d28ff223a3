#pragma once

namespace GLMCPP {

// The inclusive range of one adjustment value in user units. The engine's clamps
// and the settings model's setters, files and sliders read the same constants.
struct ValueRange {
    int minimum;
    int maximum;

    constexpr int clamp(int v) const { return v < minimum ? minimum : (v > maximum ? maximum : v); }
    constexpr bool operator==(const ValueRange&) const = default;
};

// The ranges of the processing values and of the effect values the engine clamps.
namespace Ranges {
inline constexpr ValueRange blueYellowShift { -100, 100 };
inline constexpr ValueRange greenMagentaShift { -100, 100 };
inline constexpr ValueRange exposure { -100, 100 };
inline constexpr ValueRange highlights { -100, 100 };
inline constexpr ValueRange shadows { -100, 100 };
inline constexpr ValueRange whites { -100, 100 };
inline constexpr ValueRange blacks { -100, 100 };
inline constexpr ValueRange contrast { -100, 100 };
inline constexpr ValueRange clarity { 0, 100 };
inline constexpr ValueRange saturation { -100, 200 };
inline constexpr ValueRange saturationSkinColors { -100, 200 };
inline constexpr ValueRange sharpening { 0, 100 };
inline constexpr ValueRange luminanceNoise { 0, 100 };
inline constexpr ValueRange colorNoise { 0, 100 };
inline constexpr ValueRange charcoalRadius { 0, 100 };
} // namespace Ranges

} // namespace GLMCPP
