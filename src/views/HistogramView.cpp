#include "views/HistogramView.h"

#include "engine/Image.h"

#include <QPainter>
#include <algorithm>

namespace {

// A non-empty bin stays visible at one point; taller bars are cut at the view's
// height, and bars below one point (only empty bins get there) are not drawn.
float clampedBar(float b, float viewHeight)
{
    if (b > 0 && b < 1)
        return 1;
    b = std::min(b, viewHeight);
    return b < 1 ? 0 : b;
}

} // namespace

HistogramView::HistogramView(QWidget* parent)
    : QWidget(parent)
{
}

void HistogramView::barHeights(
    const Image& record, float viewHeight, float (&red)[256], float (&green)[256], float (&blue)[256])
{
    const uint32_t* channels[3] = { record.histRed, record.histGreen, record.histBlue };
    float* out[3] = { red, green, blue };
    // The five darkest and brightest bins do not count for the scale: clipped
    // shadows and highlights would flatten everything else.
    uint32_t highest = 0;
    for (const uint32_t* hist : channels) {
        if (!hist)
            continue;
        for (int k = 5; k <= 250; ++k)
            highest = std::max(highest, hist[k]);
    }
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 256; ++k) {
            const uint32_t count = channels[c] ? channels[c][k] : 0;
            float b = 0;
            if (count > 0)
                // Without any count in the middle bins every non-empty bin is full height.
                b = highest > 0 ? float(count) * (viewHeight / float(highest)) : viewHeight;
            out[c][k] = clampedBar(b, viewHeight);
        }
    }
}

void HistogramView::paintEvent(QPaintEvent*)
{
    if (!m_image)
        return;
    float bars[3][256];
    const float h = float(height());
    barHeights(*m_image, h, bars[0], bars[1], bars[2]);
    QPainter painter(this);
    const QColor colours[3] = { QColor::fromRgbF(1, 0, 0, 0.33f), QColor::fromRgbF(0, 1, 0, 0.33f),
        QColor::fromRgbF(0, 0, 1, 0.33f) };
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 256; ++k) {
            const float b = bars[c][k];
            if (b > 0)
                painter.fillRect(QRectF(k, h - b, 1, b), colours[c]);
        }
    }
}
