#pragma once

// How a bitmap context lays a drawn picture over its canvas. The values are the
// indices of the effect blending-mode names, "Normal" to "Luminosity": the first
// twelve work per colour component, the last four on hue, saturation and
// luminosity of the whole colour.
enum class BlendMode : int {
    Normal = 0,
    Multiply = 1,
    Screen = 2,
    Overlay = 3,
    Darken = 4,
    Lighten = 5,
    ColorDodge = 6,
    ColorBurn = 7,
    SoftLight = 8,
    HardLight = 9,
    Difference = 10,
    Exclusion = 11,
    Hue = 12,
    Saturation = 13,
    Color = 14,
    Luminosity = 15,
};

// The mode of an index 0 to 15; Normal for any other index.
inline BlendMode BlendModeFromIndex(int index)
{
    return index >= 0 && index <= 15 ? BlendMode(index) : BlendMode::Normal;
}
