#include "platform/autoadjust/AutoAdjustment.h"

#include "platform/autoadjust/HighlightShadowFilter.h"
#include "platform/autoadjust/ToneCurveFilter.h"
#include "platform/autoadjust/VibranceFilter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

// Luminance histogram and mean saturation, read from a small copy: the choices
// depend on the picture's overall tones only.
struct Statistics {
    std::array<uint64_t, 256> histogram {};
    uint64_t count = 0;
    double meanSaturation = 0;

    int percentile(double fraction) const
    {
        const double limit = fraction * double(count);
        uint64_t sum = 0;
        for (int i = 0; i < 256; ++i) {
            sum += histogram[size_t(i)];
            if (double(sum) > limit)
                return i;
        }
        return 255;
    }
    double fractionBelow(int level) const
    {
        uint64_t sum = 0;
        for (int i = 0; i < level; ++i)
            sum += histogram[size_t(i)];
        return count ? double(sum) / double(count) : 0.0;
    }
    double fractionAbove(int level) const
    {
        uint64_t sum = 0;
        for (int i = level + 1; i < 256; ++i)
            sum += histogram[size_t(i)];
        return count ? double(sum) / double(count) : 0.0;
    }
};

Statistics measure(const QImage& image)
{
    Statistics st;
    QImage small = image.width() > 256 || image.height() > 256
        ? image.scaled(256, 256, Qt::KeepAspectRatio, Qt::FastTransformation)
        : image;
    small = small.convertToFormat(QImage::Format_RGBA8888);
    double saturation = 0;
    for (int y = 0; y < small.height(); ++y) {
        const uint8_t* p = small.constScanLine(y);
        for (int x = 0; x < small.width(); ++x, p += 4) {
            const int l = (77 * p[0] + 150 * p[1] + 29 * p[2] + 128) >> 8;
            ++st.histogram[size_t(std::min(l, 255))];
            const int mx = std::max({ p[0], p[1], p[2] });
            const int mn = std::min({ p[0], p[1], p[2] });
            saturation += mx > 0 ? double(mx - mn) / double(mx) : 0.0;
        }
    }
    st.count = uint64_t(small.width()) * uint64_t(small.height());
    st.meanSaturation = st.count ? saturation / double(st.count) : 0.0;
    return st;
}

} // namespace

std::vector<std::unique_ptr<AutoAdjustFilter>> AutoAdjustment::filtersForImage(const QImage& image)
{
    std::vector<std::unique_ptr<AutoAdjustFilter>> filters;
    if (image.isNull())
        return filters;
    const Statistics st = measure(image);
    if (st.count == 0)
        return filters;

    // Tone curve: black and white points at the darkest and brightest half percent
    // (never cutting more than a tenth of the range), and a gamma that moves the
    // median halfway towards middle gray, within bounds.
    const int black = std::min(st.percentile(0.005), 25);
    const int white = std::max(st.percentile(0.995), 230);
    const double median = std::clamp(double(st.percentile(0.5) - black) / double(white - black), 0.02, 0.98);
    const double target = 0.5 * (median + 0.5);
    const double gamma = std::clamp(std::log(target) / std::log(median), 0.6, 1.6);
    if (black > 0 || white < 255 || std::fabs(gamma - 1.0) > 0.02)
        filters.push_back(std::make_unique<ToneCurveFilter>(black, white, gamma));

    // Vibrance for muted pictures only.
    const double vibrance = std::clamp((0.35 - st.meanSaturation) * 1.5, 0.0, 0.5);
    if (vibrance > 0.01)
        filters.push_back(std::make_unique<VibranceFilter>(vibrance));

    // Shadows lifted when much of the picture is dark, highlights held when much is bright.
    const double shadow = std::clamp((st.fractionBelow(48) - 0.1) * 1.5, 0.0, 0.6);
    const double highlight = std::clamp((st.fractionAbove(232) - 0.05) * 2.0, 0.0, 0.6);
    if (shadow > 0.01 || highlight > 0.01)
        filters.push_back(std::make_unique<HighlightShadowFilter>(shadow, highlight));
    return filters;
}

QImage AutoAdjustment::applyFilters(
    const std::vector<std::unique_ptr<AutoAdjustFilter>>& filters, const QImage& image)
{
    QImage current = image;
    for (const auto& filter : filters) {
        if (current.isNull())
            break;
        current = filter->apply(current);
    }
    return current;
}
