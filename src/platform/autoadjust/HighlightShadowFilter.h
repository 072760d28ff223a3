#pragma once

#include "platform/autoadjust/AutoAdjustFilter.h"

#include <array>

// Lifts the dark tones and holds back the bright ones, scaling each pixel's
// colour by the change of its luminance so that hues stay as they are.
class HighlightShadowFilter : public AutoAdjustFilter {
public:
    // Both 0..1; 0 and 0 leave the picture as it is.
    HighlightShadowFilter(double shadowAmount, double highlightAmount);
    QString name() const override { return QStringLiteral("HighlightShadowAdjust"); }
    QImage apply(const QImage& input) const override;
    double shadowAmount() const { return m_shadow; }
    double highlightAmount() const { return m_highlight; }

private:
    double m_shadow;
    double m_highlight;
    std::array<float, 256> m_gain {}; // new luminance / old luminance, by luminance
};
