/*
 * Looks the texture name up in a table, computes a plane of fixed-point gradient noise and merges
 * it into the destination. noiseTexture fills a plane row by row through noiseRow, and
 * fractalTexture sums several such planes. Positions are 64-bit integers: bits 22 to 29 choose the
 * lattice cell, so the pattern repeats after 256 cells, and bits 14 to 21 give the place inside
 * the cell in 256ths. The caller that receives a plane must release it with free.
 */
#include "engine/Texture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace GLMCPP {

namespace {

// Pseudo-random gradient of lattice corner (i, j), both components in -256..255.
inline void gradient(uint32_t i, uint32_t j, int32_t& gx, int32_t& gy)
{
    // Unsigned products wrap on overflow. The result depends on the corner alone, so neighbouring
    // cells get the same gradient for a corner they share and the noise joins at their border.
    uint32_t h = i * i + j;
    h = h * h;
    const int32_t hs = int16_t(uint16_t(h & 0xFFFF));
    gx = int32_t(((h * uint32_t(hs)) >> 2) & 511) - 256;
    const uint32_t hs1 = uint32_t(hs + 1);
    gy = int32_t(((hs1 * hs1) >> 2) & 511) - 256;
}

// 256 * (3t^2 - 2t^3) for t = f / 256.
inline int32_t fade(int32_t f)
{
    // f = 128 gives 1024 * 8192 >> 16 = 128, and f = 255 gives 255, so the weight stays below 256.
    return ((1536 - 4 * f) * ((f * f) >> 1)) >> 16;
}

enum class Blend { Emboss, SoftLight };

// The shift and steps are read only when fractal is false, and the two factors only for Emboss;
// the other rows leave them at 0.
struct TextureKind {
    const char* name;
    bool fractal;
    unsigned shift, rowStep, columnStep;
    bool staircase;
    Blend blend;
    float factor, intenseFactor;
};

// With 2^22 units to a cell, Tapestry's step of 1048576 makes cells of 4 pixels. Curtain has 128
// columns to a cell, and 1024 rows because each row advances by 1 << 12. A step of 0 keeps the
// noise constant in that direction, which gives the waves.
constexpr TextureKind kTextures[] = {
    { "Wet paper", true, 0, 0, 0, false, Blend::Emboss, 6, 12 },
    { "Tapestry", false, 0, 1048576, 1048576, false, Blend::Emboss, 1, 3 },
    { "Curtain", false, 12, 1, 32768, false, Blend::SoftLight, 0, 0 },
    { "Vertical waves", false, 0, 0, 32768, false, Blend::SoftLight, 0, 0 },
    { "Horizontal waves", false, 15, 1, 0, false, Blend::SoftLight, 0, 0 },
    { "Wood curls", false, 0, 4096, 4096, true, Blend::Emboss, 6, 12 },
    { "Crazy curls", true, 0, 0, 0, true, Blend::Emboss, 6, 12 },
};

// The noise row for the case every texture uses: a constant column step and a
// fixed row. Runs of samples inside one lattice cell share the cell's gradients
// and the row's terms; each sample is the same integer formula as the general row.
void noiseRowAlongX(
    uint64_t X, uint64_t Y, uint64_t xStep, uint16_t count, const uint16_t table[256], uint16_t* output)
{
    const uint32_t yi = uint32_t(Y >> 22) & 255;
    const int32_t fy = int32_t((Y >> 14) & 255);
    const uint32_t yi1 = (yi + 1) & 255;
    const int32_t sy = fade(fy);
    size_t k = 0;
    while (k < count) {
        const uint32_t xi = uint32_t(X >> 22) & 255;
        const uint32_t xi1 = (xi + 1) & 255;
        int32_t g00x, g00y, g10x, g10y, g01x, g01y, g11x, g11y;
        gradient(xi, yi, g00x, g00y);
        gradient(xi1, yi, g10x, g10y);
        gradient(xi, yi1, g01x, g01y);
        gradient(xi1, yi1, g11x, g11y);
        // The vertical part of each corner's dot product is fixed along the row, so only the part
        // with fx remains for the inner loop. Distances to the far corners are taken from 256.
        const int32_t c00 = g00y * fy;
        const int32_t c10 = g10y * fy;
        const int32_t c01 = g01y * (fy - 256);
        const int32_t c11 = g11y * (fy - 256);

        // Samples left before X enters the next cell (modulo 2^64, like X itself).
        size_t run = count - k;
        // A step of 0 never leaves the cell, so the whole row is one run; it would also divide by
        // zero below.
        if (xStep != 0) {
            const uint64_t distance = (((X >> 22) + 1) << 22) - X;
            // Division rounded up, hence at least 1, so the outer loop always advances. With a
            // step of 32768, starting one unit before a border gives 1 sample, and the next cell
            // then gives 128.
            const uint64_t inCell = distance / xStep + (distance % xStep != 0);
            if (inCell < run)
                run = size_t(inCell);
        }
        for (size_t j = 0; j < run; ++j) {
            const int32_t fx = int32_t((X >> 14) & 255);
            const int32_t d00 = g00x * fx + c00;
            const int32_t d10 = g10x * (fx - 256) + c10;
            const int32_t d01 = g01x * fx + c01;
            const int32_t d11 = g11x * (fx - 256) + c11;
            const int32_t sx = fade(fx);
            const int32_t A = d00 + ((d10 - d00) >> 8) * sx;
            const int32_t B = d01 + ((d11 - d01) >> 8) * sx;
            const int32_t V = A + ((B - A) >> 8) * sy;
            // Moves V from around 0 to a table index: V = 0 gives 65536 >> 9 = 128. The mask keeps
            // the index within the table for any V.
            output[k + j] = table[((uint32_t(V) + 65536u) >> 9) & 255];
            X += xStep;
        }
        k += run;
    }
}

} // namespace

void Texture::noiseRow(uint64_t x0, uint64_t y0, uint64_t xStep, uint64_t yStep, uint64_t xStepIncrement,
    uint64_t yStepIncrement, uint16_t count, const uint16_t table[256], uint16_t* output)
{
    // A fixed row with a constant step takes the faster path, which gives the same samples.
    if (yStep == 0 && xStepIncrement == 0 && yStepIncrement == 0) {
        noiseRowAlongX(x0, y0, xStep, count, table, output);
        return;
    }
    uint64_t X = x0;
    uint64_t Y = y0;
    // Neighbouring samples mostly share their lattice cell: its corner gradients
    // are computed again only when the cell changes.
    uint32_t cellX = 256, cellY = 256;
    // These zeros are never used: cellX and cellY start at 256, which a masked index cannot reach,
    // so the first sample fills them.
    int32_t g00x = 0, g00y = 0, g10x = 0, g10y = 0, g01x = 0, g01y = 0, g11x = 0, g11y = 0;
    for (uint16_t k = 0; k < count; ++k) {
        const uint32_t xi = uint32_t(X >> 22) & 255;
        const int32_t fx = int32_t((X >> 14) & 255);
        const uint32_t yi = uint32_t(Y >> 22) & 255;
        const int32_t fy = int32_t((Y >> 14) & 255);
        const uint32_t xi1 = (xi + 1) & 255;
        const uint32_t yi1 = (yi + 1) & 255;

        if (xi != cellX || yi != cellY) {
            cellX = xi;
            cellY = yi;
            gradient(xi, yi, g00x, g00y);
            gradient(xi1, yi, g10x, g10y);
            gradient(xi, yi1, g01x, g01y);
            gradient(xi1, yi1, g11x, g11y);
        }
        const int32_t d00 = g00x * fx + g00y * fy;
        const int32_t d10 = g10x * (fx - 256) + g10y * fy;
        const int32_t d01 = g01x * fx + g01y * (fy - 256);
        const int32_t d11 = g11x * (fx - 256) + g11y * (fy - 256);

        const int32_t sx = fade(fx);
        const int32_t sy = fade(fy);
        const int32_t A = d00 + ((d10 - d00) >> 8) * sx;
        const int32_t B = d01 + ((d11 - d01) >> 8) * sx;
        const int32_t V = A + ((B - A) >> 8) * sy;
        output[k] = table[((uint32_t(V) + 65536u) >> 9) & 255];

        X += xStep;
        Y += yStep;
        // The steps grow after they are used, so the first move is the step as passed in.
        xStep += xStepIncrement;
        yStep += yStepIncrement;
    }
}

float* Texture::noiseTexture(unsigned shift, unsigned rowStep, unsigned columnStep, bool staircase) const
{
    float* layer = newPlane();
    if (!layer)
        return nullptr;
    // The staircase clears the low three bits, leaving 32 levels: 100 becomes 96.
    uint16_t table[256];
    for (unsigned i = 0; i < 256; ++i)
        table[i] = uint16_t(staircase ? i & ~7u : i);

    const uint32_t w = destination->width;
    const uint32_t h = destination->height;
    // Rows are made in runs of at most 65535 samples, the most one noise row takes.
    const uint32_t run = w < 65535 ? w : 65535;
    std::vector<uint16_t> samples(run);
    for (uint32_t y = 0; y < h; ++y) {
        // The product is made in 64 bits. The offset 0xFFFFFF puts the first sample one unit
        // before the border of cell 4.
        const uint64_t y0 = uint64_t(uint32_t(y << shift)) * rowStep + 0xFFFFFFu;
        float* row = layer + size_t(y) * w;
        for (uint32_t x = 0; x < w; x += run) {
            const uint16_t count = uint16_t(w - x < run ? w - x : run);
            // Each run starts at its own column's position, so wide rows continue without a seam.
            noiseRow(
                0xFFFFFFu + uint64_t(x) * columnStep, y0, columnStep, 0, 0, 0, count, table, samples.data());
            for (uint16_t k = 0; k < count; ++k)
                row[x + k] = float(samples[k]) * 100.0f / 256.0f;
        }
    }
    return layer;
}

float* Texture::fractalTexture(bool staircase) const
{
    // Cells shrink from 256 pixels to 8, or from 512 to 128 for the staircase, which uses just the
    // first three scales.
    static constexpr unsigned kSteps[] = { 16384, 32768, 65536, 131072, 262144, 524288 };
    static constexpr float kScales[] = { 0.5f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f };
    static constexpr unsigned kStairSteps[] = { 8192, 16384, 32768 };
    const unsigned* steps = staircase ? kStairSteps : kSteps;
    const int octaves = staircase ? 3 : 6;

    // The octaves are summed from the last to the first; making them in that
    // order keeps two planes alive instead of six and adds in the same order.
    float* sum = nullptr;
    for (int k = octaves - 1; k >= 0; --k) {
        float* layer = noiseTexture(0, steps[k], steps[k], staircase);
        if (!layer) {
            // Freeing is harmless when the first layer fails, as sum is still null.
            std::free(sum);
            return nullptr;
        }
        scalePlane(layer, kScales[k]);
        if (sum) {
            // The total has to end up in layer, because the old sum is freed at once and layer
            // takes its place.
            addPlanes(sum, layer);
            std::free(sum);
        }
        sum = layer;
    }
    // The scales add up to more than 1 (1.46875 for six octaves), so the sum can pass 100.
    clipPlane(sum);
    return sum;
}

void Texture::embossBlend(const float* layer, float factor) const
{
    const uint32_t w = destination->width;
    const uint32_t h = destination->height;
    if (w < 5)
        return;
    for (uint32_t y = 0; y < h; ++y) {
        float* __restrict L = destination->L + size_t(y) * w;
        const float* __restrict T = layer + size_t(y) * w;
        // The two outermost columns on each side keep their lightness, since they lack a neighbour
        // two pixels away. With a factor of 6, a rise of 2 in the layer lifts L from 60 to 72,
        // while 95 stops at 100.
        for (uint32_t x = 2; x + 2 < w; ++x) {
            const float v = L[x] + (T[x + 2] - T[x - 2]) * factor;
            L[x] = v < 0.0f ? 0.0f : (v > 100.0f ? 100.0f : v);
        }
    }
}

bool Texture::apply()
{
    const TextureKind* kind = nullptr;
    for (const TextureKind& k : kTextures) {
        // The name must match exactly, including case.
        if (preset->textureName == k.name) {
            kind = &k;
            break;
        }
    }
    if (!kind) {
        std::fprintf(
            stderr, "ERROR: trying to apply an unknown texture \"%s\"\n", preset->textureName.c_str());
        // The picture stays as it is, as it would without the effect; no run failed.
        return true;
    }

    // Null means a plane could not be made; L is untouched at that point.
    float* layer = kind->fractal
        ? fractalTexture(kind->staircase)
        : noiseTexture(kind->shift, kind->rowStep, kind->columnStep, kind->staircase);
    if (!layer)
        return false;
    if (preset->textureBlendWithImage) {
        if (kind->blend == Blend::Emboss) {
            embossBlend(layer, preset->textureIntense ? kind->intenseFactor : kind->factor);
        } else {
            blendLayer(layer, preset->textureIntense);
        }
    } else {
        // Without blending, textureIntense has no influence. The layer is freed next, so no branch
        // may keep a pointer to it.
        replaceWithLayer(layer);
    }
    std::free(layer);
    return true;
}

} // namespace GLMCPP
