#include "views/HistogramView.h"

#include "engine/Image.h"

#include <QPainter>
#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <vector>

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

std::shared_ptr<Image> HistogramView::histogramRecordOf(const QImage& picture)
{
    auto record = std::make_shared<Image>(
        uint32_t(std::max(0, picture.width())), uint32_t(std::max(0, picture.height())));
    if (!record->allocateRgbHistograms())
        return nullptr;
    std::fill_n(record->histRed, Image::kRgbBins, 0u);
    std::fill_n(record->histGreen, Image::kRgbBins, 0u);
    std::fill_n(record->histBlue, Image::kRgbBins, 0u);
    if (picture.isNull())
        return record;
    QImage source = picture;
    int r = 0, g = 1, b = 2; // byte offsets of the channels in a pixel
    switch (picture.format()) {
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        break;
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        // 0xAARRGGBB words: B, G, R, A in memory on little-endian machines.
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            r = 2, b = 0;
        else
            r = 1, g = 2, b = 3;
        break;
    default:
        source = picture.convertToFormat(QImage::Format_RGBX8888);
        break;
    }
    // Two sets of bins taken in turns, so that equal neighbours do not wait on
    // each other's increments.
    std::vector<uint32_t> bins(6 * 256, 0);
    uint32_t* h0 = bins.data();
    uint32_t* h1 = h0 + 3 * 256;
    const int w = source.width();
    for (int y = 0; y < source.height(); ++y) {
        const uchar* px = source.constScanLine(y);
        int x = 0;
        for (; x + 1 < w; x += 2, px += 8) {
            ++h0[px[r]];
            ++h0[256 + px[g]];
            ++h0[512 + px[b]];
            ++h1[px[4 + r]];
            ++h1[256 + px[4 + g]];
            ++h1[512 + px[4 + b]];
        }
        if (x < w) {
            ++h0[px[r]];
            ++h0[256 + px[g]];
            ++h0[512 + px[b]];
        }
    }
    for (int k = 0; k < 256; ++k) {
        record->histRed[k] = h0[k] + h1[k];
        record->histGreen[k] = h0[256 + k] + h1[256 + k];
        record->histBlue[k] = h0[512 + k] + h1[512 + k];
    }
    return record;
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
    painter.setPen(Qt::NoPen);
    // Whole points: the bars are one point wide, and their tops on the pixel grid
    // keep the painting on the fast path.
    QRect rects[256];
    const int viewHeight = height();
    for (int c = 0; c < 3; ++c) {
        int n = 0;
        for (int k = 0; k < 256; ++k) {
            const int b = int(std::lround(bars[c][k]));
            if (b > 0)
                rects[n++] = QRect(k, viewHeight - b, 1, b);
        }
        // One call per channel: the bars of a channel never overlap each other.
        painter.setBrush(colours[c]);
        painter.drawRects(rects, n);
    }
}
