#pragma once

#include "platform/autoadjust/AutoAdjustFilter.h"

// Raises the saturation of muted colours more than that of colours that are
// already strong, so skin and saturated areas do not clip.
class VibranceFilter : public AutoAdjustFilter {
public:
    // amount 0 leaves the picture as it is; 1 doubles the spread of a gray-near colour.
    explicit VibranceFilter(double amount);
    QString name() const override { return QStringLiteral("Vibrance"); }
    QImage apply(const QImage& input) const override;
    double amount() const { return m_amount; }

private:
    double m_amount;
};
