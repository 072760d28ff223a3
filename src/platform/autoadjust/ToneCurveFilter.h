#pragma once

#include "platform/autoadjust/AutoAdjustFilter.h"

#include <array>
#include <cstdint>

// Stretches the tones between a black and a white point over the whole range and
// bends the midtones by a gamma, the same curve on red, green and blue.
class ToneCurveFilter : public AutoAdjustFilter {
public:
    // black < white, both 0..255; gamma > 0 (below 1 brightens).
    ToneCurveFilter(int black, int white, double gamma);
    QString name() const override { return QStringLiteral("ToneCurve"); }
    QImage apply(const QImage& input) const override;
    const std::array<uint8_t, 256>& table() const { return m_table; }

private:
    std::array<uint8_t, 256> m_table {};
};
