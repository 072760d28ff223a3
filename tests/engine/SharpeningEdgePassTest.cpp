#include "engine/BandRunner.h"
#include "engine/Image.h"
#include "engine/ImageProcessorSIMD.h"
#include "platform/vdsp/VectorOps.h"
#include "support/VectorForms.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The vectorised processor with the base's pixel-by-pixel edge pass (and this kind's blur).
class SequentialEdgePass : public GLMCPP::ImageProcessorSIMD {
public:
    void sharpenInOrder(unsigned radius, unsigned threshold, float amount)
    {
        ImageProcessor::sharpenLabL(radius, threshold, amount);
    }
};

std::unique_ptr<Image> labRecord(uint32_t w, uint32_t h)
{
    auto img = std::make_unique<Image>(w, h);
    EXPECT_TRUE(img->allocateLab());
    unsigned state = w + 3 * h;
    for (size_t i = 0; i < img->pixelCount(); ++i) {
        state = state * 1103515245u + 12345u;
        const float noise = float((state >> 16) % 2001) / 100.0f - 10.0f;
        const size_t x = i % w, y = i / w;
        // Smooth areas (inside the dead zone), edges, and values outside 0..100.
        float v
            = 20.0f + 60.0f * float(x % 97) / 97.0f + ((x / 23 + y / 17) % 3 == 0 ? noise : noise / 40.0f);
        if (i % 211 == 5)
            v = 130.0f;
        if (i % 307 == 9)
            v = -7.0f;
        img->L[i] = v;
        img->a[i] = 0.0f;
        img->b[i] = 0.0f;
    }
    return img;
}

// The sharpening gives the base's pass over the pixels in order, bit for bit, in bands or
// not and in either vector form: without an edge threshold every pixel is sharpened on its
// own (unless a value far outside any range makes the pass go in order); with one, a
// pixel's result hangs on its left and upper neighbours' along rows 64 pixels at a time,
// so rows cross those words' edges or stay inside one, with many pixels changed.
TEST(SharpeningEdgePass, GivesTheInOrderResult)
{
    struct Case {
        uint32_t w, h;
        unsigned radius, threshold;
        float amount;
        bool huge;
    };
    const Case cases[] = {
        { 131, 117, 30, 0, 0.6f, false },
        { 640, 300, 30, 0, 1.7f, false },
        { 300, 200, 2, 0, 3.5f, false },
        { 140, 120, 30, 0, 0.0f, false },
        { 150, 130, 30, 0, 0.9f, true },
        { 200, 150, 2, 2, 3.5f, false },
        { 1100, 700, 1, 4, 1.5f, false },
        { 700, 300, 2, 2, 3.5f, false },
        { 3, 3, 1, 0, 1.0f, false },
        { 130, 60, 1, 4, 6.0f, false },
        { 192, 45, 2, 2, 8.0f, false },
        { 40, 50, 1, 4, 6.0f, false },
        { 3, 40, 1, 2, 5.0f, false },
    };
    const std::vector<fixtures::Form> forms = fixtures::vectorForms();
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " radius "
            + std::to_string(c.radius) + " threshold " + std::to_string(c.threshold);
        auto original = labRecord(c.w, c.h);
        if (c.huge)
            original->L[original->pixelCount() / 2] = 3e30f;
        for (size_t run = 0; run < 2 * forms.size(); ++run) {
            const bool bands = run % 2 != 0;
            const fixtures::VectorForm form(forms[run / 2]);
            Image inOrder(*original, true), fast(*original, true);
            SequentialEdgePass p0;
            p0.source = p0.destination = &inOrder;
            p0.sharpenInOrder(c.radius, c.threshold, c.amount);
            GLMCPP::ImageProcessorSIMD p1;
            p1.source = p1.destination = &fast;
            if (bands) {
                GLMCPP::BandRunner::Scope scope;
                p1.sharpenLabL(c.radius, c.threshold, c.amount);
            } else {
                p1.sharpenLabL(c.radius, c.threshold, c.amount);
            }
            EXPECT_EQ(std::memcmp(inOrder.L, fast.L, inOrder.pixelCount() * sizeof(float)), 0)
                << what << (bands ? " in bands" : "") << fixtures::formName(forms[run / 2]);
        }
    }
}

} // namespace
