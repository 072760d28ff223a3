#pragma once

// A colour in CIE Lab: lightness 0..100 and the two opponent axes a and b.
struct LABColor {
    float labL = 0.0f;
    float labA = 0.0f;
    float labB = 0.0f;

    bool operator==(const LABColor&) const = default;
};
