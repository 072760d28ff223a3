#include "platform/graphics/PictureSampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kCoefficientTolerance = 1e-9;
constexpr double kOffsetTolerance = 1e-6;

bool near(double v, double target, double tol)
{
    return std::fabs(v - target) <= tol;
}

bool isUnitOrZero(double v)
{
    return near(v, 0, kCoefficientTolerance) || near(std::fabs(v), 1, kCoefficientTolerance);
}

bool isWhole(double v)
{
    return near(v, std::round(v), kOffsetTolerance);
}

int floorToInt(double v)
{
    int t = static_cast<int>(v);
    return t > v ? t - 1 : t;
}

inline uint8_t toByte(float v)
{
    if (v <= 0.0f)
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<uint8_t>(v + 0.5f);
}

// The source pixels covering each destination pixel along one axis, with
// weights that sum to 1 for a fully covered pixel.
struct Footprint {
    int first = 0;
    std::vector<float> weights;
};

// Destination pixel index d covers the source interval [(d - offset) / scale,
// (d + 1 - offset) / scale] (in either order); the part of it inside [0, size]
// counts, each source pixel by the length it shares with the interval.
std::vector<Footprint> footprints(int firstDest, int count, double scale, double offset, int size)
{
    std::vector<Footprint> result(size_t(std::max(count, 0)));
    const double magnitude = std::fabs(scale);
    for (int i = 0; i < count; ++i) {
        const double d = firstDest + i;
        double lo = (d - offset) / scale;
        double hi = (d + 1 - offset) / scale;
        if (lo > hi)
            std::swap(lo, hi);
        lo = std::max(lo, 0.0);
        hi = std::min(hi, double(size));
        Footprint& f = result[size_t(i)];
        if (!(hi > lo))
            continue;
        const int first = std::max(0, floorToInt(lo));
        const int last = std::min(size, static_cast<int>(std::ceil(hi)));
        f.first = first;
        for (int s = first; s < last; ++s) {
            const double overlap = std::min(hi, double(s + 1)) - std::max(lo, double(s));
            f.weights.push_back(float(std::max(overlap, 0.0) * magnitude));
        }
    }
    return result;
}

} // namespace

bool PictureSampler::isAxisAligned(const QTransform& m)
{
    return !!m.isAffine() && near(m.m12(), 0, kCoefficientTolerance)
        && near(m.m21(), 0, kCoefficientTolerance);
}

bool PictureSampler::isPixelPermutation(const QTransform& m)
{
    if (!m.isAffine())
        return false;
    if (!isUnitOrZero(m.m11()) || !isUnitOrZero(m.m12()) || !isUnitOrZero(m.m21()) || !isUnitOrZero(m.m22()))
        return false;
    const bool straight = !near(m.m11(), 0, kCoefficientTolerance) && !near(m.m22(), 0, kCoefficientTolerance)
        && near(m.m12(), 0, kCoefficientTolerance) && near(m.m21(), 0, kCoefficientTolerance);
    const bool swapped = near(m.m11(), 0, kCoefficientTolerance) && near(m.m22(), 0, kCoefficientTolerance)
        && !near(m.m12(), 0, kCoefficientTolerance) && !near(m.m21(), 0, kCoefficientTolerance);
    return (straight || swapped) && isWhole(m.dx()) && isWhole(m.dy());
}

QImage PictureSampler::permute(const QImage& source, const QTransform& toDevice, const QRect& area)
{
    QImage layer(area.size(), source.format());
    if (layer.isNull())
        return layer;
    layer.fill(0);
    const QTransform inv = toDevice.inverted();
    // Source pixel of destination pixel (X, Y): u = cu + au X + bu Y, v = cv + av X + bv Y.
    const QPointF c = inv.map(QPointF(area.x() + 0.5, area.y() + 0.5));
    const int cu = static_cast<int>(std::lround(c.x() - 0.5));
    const int cv = static_cast<int>(std::lround(c.y() - 0.5));
    const int au = static_cast<int>(std::lround(inv.m11()));
    const int bu = static_cast<int>(std::lround(inv.m21()));
    const int av = static_cast<int>(std::lround(inv.m12()));
    const int bv = static_cast<int>(std::lround(inv.m22()));
    const int sw = source.width();
    const int sh = source.height();
    const qsizetype sbpl = source.bytesPerLine();
    const uchar* sbits = source.constBits();
    const int w = area.width();
    const int h = area.height();

    // Work in tiles so that transposed reads stay within the cache.
    constexpr int kTile = 64;
    for (int ty = 0; ty < h; ty += kTile) {
        const int yEnd = std::min(h, ty + kTile);
        for (int tx = 0; tx < w; tx += kTile) {
            const int xEnd = std::min(w, tx + kTile);
            for (int y = ty; y < yEnd; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(layer.scanLine(y));
                int u = cu + au * tx + bu * y;
                int v = cv + av * tx + bv * y;
                if (au == 1 && av == 0 && v >= 0 && v < sh && u >= 0 && u + (xEnd - tx) <= sw) {
                    std::memcpy(out + tx, sbits + v * sbpl + qsizetype(u) * 4, size_t(xEnd - tx) * 4);
                    continue;
                }
                for (int x = tx; x < xEnd; ++x, u += au, v += av) {
                    if (u >= 0 && u < sw && v >= 0 && v < sh)
                        out[x] = reinterpret_cast<const uint32_t*>(sbits + v * sbpl)[u];
                }
            }
        }
    }
    return layer;
}

QImage PictureSampler::areaAverage(const QImage& source, const QTransform& toDevice, const QRect& area)
{
    QImage layer(area.size(), source.format());
    if (layer.isNull())
        return layer;
    layer.fill(0);
    const int sw = source.width();
    const int sh = source.height();
    const std::vector<Footprint> columns
        = footprints(area.x(), area.width(), toDevice.m11(), toDevice.dx(), sw);
    const std::vector<Footprint> rows
        = footprints(area.y(), area.height(), toDevice.m22(), toDevice.dy(), sh);
    const int w = area.width();
    std::vector<float> acc(size_t(w) * 4);
    std::vector<float> filtered(size_t(w) * 4);
    int filteredRow = -1;

    auto filterRow = [&](int j) {
        const uchar* src = source.constScanLine(j);
        for (int x = 0; x < w; ++x) {
            const Footprint& f = columns[size_t(x)];
            float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
            const uchar* p = src + qsizetype(f.first) * 4;
            for (float wt : f.weights) {
                s0 += p[0] * wt;
                s1 += p[1] * wt;
                s2 += p[2] * wt;
                s3 += p[3] * wt;
                p += 4;
            }
            float* o = &filtered[size_t(x) * 4];
            o[0] = s0;
            o[1] = s1;
            o[2] = s2;
            o[3] = s3;
        }
        filteredRow = j;
    };

    for (int y = 0; y < area.height(); ++y) {
        const Footprint& f = rows[size_t(y)];
        if (f.weights.empty())
            continue;
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (size_t k = 0; k < f.weights.size(); ++k) {
            const int j = f.first + int(k);
            if (j != filteredRow)
                filterRow(j);
            const float wt = f.weights[k];
            for (size_t i = 0; i < acc.size(); ++i)
                acc[i] += filtered[i] * wt;
        }
        uchar* out = layer.scanLine(y);
        for (size_t i = 0; i < acc.size(); ++i)
            out[i] = toByte(acc[i]);
    }
    return layer;
}

QImage PictureSampler::bilinear(const QImage& source, const QTransform& toDevice, const QRect& area)
{
    QImage layer(area.size(), source.format());
    if (layer.isNull())
        return layer;
    layer.fill(0);
    bool invertible = false;
    const QTransform inv = toDevice.inverted(&invertible);
    if (!invertible)
        return layer;
    const int sw = source.width();
    const int sh = source.height();
    const qsizetype sbpl = source.bytesPerLine();
    const uchar* sbits = source.constBits();
    const double ax = inv.m11(), ay = inv.m12();
    const double cx = inv.m21(), cy = inv.m22();
    // Half the extent of one destination pixel along each source axis: a pixel is
    // covered by the picture in proportion to how much of that footprint lies on it,
    // which gives the picture antialiased edges without darkening its border pixels.
    const double halfU = (std::fabs(ax) + std::fabs(cx)) / 2;
    const double halfV = (std::fabs(ay) + std::fabs(cy)) / 2;
    auto coverage = [](double centre, double half, double size) {
        const double lo = std::max(centre - half, 0.0);
        const double hi = std::min(centre + half, size);
        return hi <= lo ? 0.0 : std::min(1.0, (hi - lo) / (2 * half));
    };

    for (int y = 0; y < area.height(); ++y) {
        const double dy = area.y() + y + 0.5;
        const double rowU = cx * dy + inv.dx();
        const double rowV = cy * dy + inv.dy();
        uchar* out = layer.scanLine(y);
        for (int x = 0; x < area.width(); ++x, out += 4) {
            const double dx = area.x() + x + 0.5;
            // Position of the destination pixel centre in the source.
            const double u = ax * dx + rowU;
            const double v = ay * dx + rowV;
            uint32_t cover = 256;
            if (u - halfU < 0 || v - halfV < 0 || u + halfU > sw || v + halfV > sh) {
                const double c = coverage(u, halfU, sw) * coverage(v, halfV, sh);
                if (!(c > 0))
                    continue;
                cover = static_cast<uint32_t>(c * 256 + 0.5);
            }
            // Interpolated between the centres of the nearest pixels, held at the border pixels.
            const double su = std::clamp(u - 0.5, 0.0, double(sw - 1));
            const double sv = std::clamp(v - 0.5, 0.0, double(sh - 1));
            const int i0 = std::min(static_cast<int>(su), sw - 1);
            const int j0 = std::min(static_cast<int>(sv), sh - 1);
            const uint32_t wx = static_cast<uint32_t>((su - i0) * 256.0 + 0.5);
            const uint32_t wy = static_cast<uint32_t>((sv - j0) * 256.0 + 0.5);
            const uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy);
            const uint32_t w01 = (256 - wx) * wy, w11 = wx * wy;
            const uchar* p00 = sbits + j0 * sbpl + qsizetype(i0) * 4;
            const uchar* p10 = i0 + 1 < sw ? p00 + 4 : p00;
            const uchar* p01 = j0 + 1 < sh ? p00 + sbpl : p00;
            const uchar* p11 = j0 + 1 < sh ? p10 + sbpl : p10;
            if (cover == 256) {
                for (int k = 0; k < 4; ++k)
                    out[k] = uchar((p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16);
            } else {
                for (int k = 0; k < 4; ++k) {
                    const uint32_t v16
                        = (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16;
                    out[k] = uchar((v16 * cover + 128) >> 8);
                }
            }
        }
    }
    return layer;
}
