/*
 * Works out a gain for each of the 256 luminance levels once, in the constructor, so that
 * filtering a pixel takes one lookup and three multiplications.
 */
#include "platform/autoadjust/HighlightShadowFilter.h"

#include <algorithm>
#include <cstdint>

HighlightShadowFilter::HighlightShadowFilter(double shadowAmount, double highlightAmount)
    : m_shadow(std::clamp(shadowAmount, 0.0, 1.0))
    , m_highlight(std::clamp(highlightAmount, 0.0, 1.0))
{
    // The lift fades out towards the middle gray from below, the hold-back from above.
    for (int i = 0; i < 256; ++i) {
        const double l = i / 255.0;
        const double low = std::max(0.0, 1.0 - 2.0 * l);
        const double high = std::max(0.0, 2.0 * l - 1.0);
        // With m_shadow 0.6 and l 0.2, low is 0.6 and the lift 0.5 * 0.6 * 0.36 * 0.8 = 0.0864, a
        // gain of about 1.43.
        const double moved = l + 0.5 * m_shadow * low * low * (1.0 - l) - 0.5 * m_highlight * high * high * l;
        // Black has no ratio (0 / 0), so it keeps gain 1.
        m_gain[size_t(i)] = i == 0 ? 1.0f : float(moved / l);
    }
}

QImage HighlightShadowFilter::apply(const QImage& input) const
{
    QImage out = workingCopy(input);
    for (int y = 0; y < out.height(); ++y) {
        uint8_t* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            const int l = (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8;
            const float gain = m_gain[size_t(std::min(l, 255))];
            // A strong blue has a low luminance and may get a gain above 1, hence the cap at 255.
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::min(255.0f, p[c] * gain + 0.5f));
        }
    }
    return out;
}
