#include "platform/graphics/PictureSampler.h"

#include "platform/foundation/RoundHalfUp.h"
#include "platform/vdsp/VectorOps.h"
#include "support/VectorForms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The source pixels one destination pixel covers along an axis, with their weights.
struct Span {
    int first = 0;
    std::vector<float> weights;
};

Span span(int d, double scale, double offset, int size)
{
    double lo = (d - offset) / scale, hi = (d + 1 - offset) / scale;
    if (lo > hi)
        std::swap(lo, hi);
    lo = std::max(lo, 0.0);
    hi = std::min(hi, double(size));
    Span s;
    if (!(hi > lo))
        return s;
    s.first = int(std::floor(lo));
    for (int i = s.first; i < int(std::ceil(hi)); ++i)
        s.weights.push_back(float((std::min(hi, i + 1.0) - std::max(lo, double(i))) * std::fabs(scale)));
    return s;
}

// The area average channel by channel in plain float loops: each row of the footprint
// summed along x, those sums added down the column, the total rounded to a byte.
std::vector<uint32_t> reference(const QImage& src, const QTransform& m, const QRect& area)
{
    std::vector<uint32_t> out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const Span rows = span(y, m.m22(), m.dy(), src.height());
        for (int x = area.left(); x <= area.right(); ++x) {
            const Span cols = span(x, m.m11(), m.dx(), src.width());
            uint8_t bytes[4];
            for (int c = 0; c < 4; ++c) {
                float acc = 0;
                for (size_t j = 0; j < rows.weights.size(); ++j) {
                    const uchar* line = src.constScanLine(rows.first + int(j));
                    float s = 0;
                    for (size_t i = 0; i < cols.weights.size(); ++i)
                        s += line[(cols.first + int(i)) * 4 + c] * cols.weights[i];
                    acc += s * rows.weights[j];
                }
                bytes[c] = acc <= 0 ? 0 : acc >= 255 ? 255 : uint8_t(roundHalfUp(acc));
            }
            uint32_t word;
            std::memcpy(&word, bytes, 4);
            out.push_back(word);
        }
    }
    return out;
}

// Random bytes; with alpha, premultiplied (no colour byte above the alpha).
QImage picture(int w, int h, bool alpha)
{
    QImage img(w, h, alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    unsigned state = unsigned(w * 977 + h);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            state = state * 1103515245u + 12345u;
            const uint32_t a = alpha ? state >> 24 : 255u;
            line[x] = (a << 24) | (std::min((state >> 16) & 0xFFu, a) << 16)
                | (std::min((state >> 8) & 0xFFu, a) << 8) | std::min(state & 0xFFu, a);
        }
    }
    return img;
}

// Byte for byte the plain loops, in the baseline form and, where the CPU has it, the
// AVX2 form: shrinking by whole and broken factors, upright and flipped, enlarging, one
// to one at a fraction of a pixel, a picture one pixel wide, and an area reaching past
// the picture, whose outer pixels no source pixel covers.
TEST(PictureSampler, AreaAverageGivesTheBytesOfPlainLoops)
{
    struct Case {
        int w, h;
        bool alpha;
        double sx, sy, dx, dy;
        int margin;
    };
    const Case cases[] = {
        { 64, 48, false, 0.5, 0.5, 0, 0, 0 },
        { 1001, 677, true, 1 / 3.7, 1 / 3.7, 0, 0, 0 },
        { 2003, 1601, false, 1 / 20.0, -1 / 20.0, 0, 1601 / 20.0, 0 },
        { 9, 7, false, 2.5, 2.5, 0, 0, 0 },
        { 37, 29, true, 1, 1, 0.3, -0.6, 0 },
        { 1, 50, true, 1, 1 / 3.7, 0, 0, 0 },
        { 45, 31, false, 1 / 3.7, 1 / 2.2, 1.4, 0.7, 2 },
    };
    const std::vector<fixtures::Form> forms = fixtures::vectorForms();
    for (const fixtures::Form f : forms) {
        const fixtures::VectorForm form(f);
        for (const Case& c : cases) {
            const QImage src = picture(c.w, c.h, c.alpha);
            const QTransform m(c.sx, 0, 0, c.sy, c.dx, c.dy);
            const QRect area = m.mapRect(QRectF(0, 0, c.w, c.h))
                                   .toAlignedRect()
                                   .adjusted(-c.margin, -c.margin, c.margin, c.margin);
            std::vector<uint32_t> got(size_t(area.width()) * area.height(), 0xDEADBEEFu);
            PictureSampler::areaAverage(src, m, area, [&](int y, const uint32_t* row) {
                std::copy(row, row + area.width(), got.begin() + qsizetype(y) * area.width());
            });
            const std::vector<uint32_t> want = reference(src, m, area);
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(got[i], want[i])
                    << c.w << "x" << c.h << " scale " << c.sx << "," << c.sy << " pixel "
                    << i % size_t(area.width()) << "," << i / size_t(area.width()) << fixtures::formName(f);
        }
    }
}

} // namespace
