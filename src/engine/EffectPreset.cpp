/*
 * Maps effect type numbers to names and back; a name's position in the table is its type number,
 * so the order matters.
 */
#include "engine/EffectPreset.h"

#include <cstring>

const char* const effectTypeNames[kEffectTypeCount] = {
    "Monochrome",
    "Charcoal Drawing",
    "Mystic Glow",
    "Negative",
    "Invert Colors",
    "Invert Lightness",
    "Texture",
    "Grain",
    "Vignetting",
};

int effectTypeFromName(const char* name)
{
    if (!name)
        return -1;
    for (int i = 0; i < kEffectTypeCount; ++i) {
        if (std::strcmp(name, effectTypeNames[i]) == 0)
            return i;
    }
    return -1;
}
