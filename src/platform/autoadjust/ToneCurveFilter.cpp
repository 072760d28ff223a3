/*
 * Builds the curve once as a 256-entry table, which then replaces the three colour bytes of each
 * pixel and leaves alpha alone.
 */
#include "platform/autoadjust/ToneCurveFilter.h"

#include <algorithm>
#include <cmath>

ToneCurveFilter::ToneCurveFilter(int black, int white, double gamma)
{
    // Black stops at 254 to leave room for a higher white; the divisor below is thus at least 1.
    black = std::clamp(black, 0, 254);
    white = std::clamp(white, black + 1, 255);
    // Written as a negation so that NaN is caught too.
    if (!(gamma > 0) || !std::isfinite(gamma))
        gamma = 1.0;
    for (int i = 0; i < 256; ++i) {
        const double t = std::clamp(double(i - black) / double(white - black), 0.0, 1.0);
        // Black 20, white 220 and gamma 0.5 take level 70 to t = 0.25, then 0.5, stored as 128.
        m_table[size_t(i)] = uint8_t(std::lround(255.0 * std::pow(t, gamma)));
    }
}

QImage ToneCurveFilter::apply(const QImage& input) const
{
    QImage out = workingCopy(input);
    for (int y = 0; y < out.height(); ++y) {
        uint8_t* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 4) {
            p[0] = m_table[p[0]];
            p[1] = m_table[p[1]];
            p[2] = m_table[p[2]];
        }
    }
    return out;
}
