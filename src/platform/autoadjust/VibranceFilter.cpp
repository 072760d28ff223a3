/*
 * Pushes each channel away from the pixel's mean, by a gain that shrinks as the spread between its
 * largest and smallest channel grows. Grays stay gray, since their channels equal the mean.
 */
#include "platform/autoadjust/VibranceFilter.h"

#include "platform/foundation/RoundHalfUp.h"

#include <algorithm>
#include <cstdint>

VibranceFilter::VibranceFilter(double amount)
    : m_amount(std::clamp(amount, 0.0, 1.0))
{
}

QImage VibranceFilter::apply(const QImage& input) const
{
    QImage out = workingCopy(input);
    const float amount = float(m_amount);
    for (int y = 0; y < out.height(); ++y) {
        uint8_t* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            const float r = p[0], g = p[1], b = p[2];
            const float mx = std::max({ r, g, b });
            const float mn = std::min({ r, g, b });
            // Amount 0.5 on (150, 100, 50): the spread is 100, the gain about 1.304, and the
            // result (165, 100, 35).
            const float gain = 1.0f + amount * (1.0f - (mx - mn) / 255.0f);
            const float mean = (r + g + b) / 3.0f;
            auto put = [&](uint8_t& c, float v) {
                // The clamp comes before the narrowing, as a stretched channel can leave 0..255.
                c = uint8_t(roundHalfUp(std::clamp(mean + (v - mean) * gain, 0.0f, 255.0f)));
            };
            put(p[0], r);
            put(p[1], g);
            put(p[2], b);
        }
    }
    return out;
}
