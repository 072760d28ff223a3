/*
 * Draws into a malloc'ed buffer of 32-bit pixels, which a QImage wraps without owning. Callers
 * work in y-up user coordinates, and userToPixels maps them to rows counted from the top.
 * drawImage picks one of three samplers by the shape of the mapping; the sampler passes rows of
 * premultiplied pixels to blendRow, which composites them with the current blend mode and opacity.
 * The buffer is freed by the destructor unless takeData or detachImage has handed it over, after
 * which drawing calls do nothing.
 */
#include "platform/graphics/BitmapContext.h"

#include "platform/foundation/RoundHalfUp.h"
#include "platform/graphics/PictureSampler.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace {

// The premultiplied 32-bit format with the same byte order as a canvas format.
QImage::Format premultipliedSibling(QImage::Format f)
{
    // Two formats with the same sibling have the same byte order; drawImage compares siblings to
    // decide whether red and blue must be swapped.
    switch (f) {
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return QImage::Format_RGBA8888_Premultiplied;
    default:
        return QImage::Format_ARGB32_Premultiplied;
    }
}

// The picture as 32-bit premultiplied pixels, sharing its bits where they
// already are (opaque 32-bit formats keep 255 in their fourth byte, so they
// read as premultiplied as they are).
QImage premultipliedPixels(const QImage& image, QImage::Format preferred)
{
    switch (image.format()) {
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888_Premultiplied:
        return image;
    case QImage::Format_RGB32:
        // This wrapper points into the caller's bits without holding a reference to them, so it
        // must not outlive image.
        return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
            QImage::Format_ARGB32_Premultiplied);
    case QImage::Format_RGBX8888:
        return QImage(image.constBits(), image.width(), image.height(), image.bytesPerLine(),
            QImage::Format_RGBA8888_Premultiplied);
    default:
        return image.convertToFormat(preferred);
    }
}

bool finite(const QRectF& r)
{
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width())
        && std::isfinite(r.height());
}

// Whole canvas pixels touched by a mapped rectangle, grown by `margin` pixels.
QRect pixelBox(const QRectF& box, int margin, const QRect& bounds)
{
    // The 1e-9 absorbs rounding noise: a right edge at 10.0000000001 stays at 10 and does not take
    // in another pixel column.
    const double left = std::floor(box.left() + 1e-9) - margin;
    const double top = std::floor(box.top() + 1e-9) - margin;
    const double right = std::ceil(box.right() - 1e-9) + margin;
    const double bottom = std::ceil(box.bottom() - 1e-9) + margin;
    // Clipping happens while the values are still doubles, so a huge rectangle cannot overflow the
    // casts to int below. QRect's right and bottom are inclusive, hence the + 1.
    const double l = std::max(left, double(bounds.left()));
    const double t = std::max(top, double(bounds.top()));
    const double r = std::min(right, double(bounds.right() + 1));
    const double b = std::min(bottom, double(bounds.bottom() + 1));
    // Written as a negation so that NaN edges also give an empty box.
    if (!(r > l && b > t))
        return {};
    return QRect(int(l), int(t), int(r - l), int(b - t));
}

} // namespace

std::unique_ptr<BitmapContext> BitmapContext::create(
    unsigned width, unsigned height, int bitsPerComponent, size_t bytesPerRow, uint32_t bitmapInfo)
{
    // A quarter of the int range keeps four bytes per pixel times the width within an int.
    constexpr unsigned kMaxSide = unsigned(std::numeric_limits<int>::max() / 4);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return nullptr;
    const BitmapLayout layout { bitsPerComponent, bitmapInfo };
    const QImage::Format format = layout.contextFormat();
    // Pixels are reached as uint32_t, so a row must hold width words and its stride must be a
    // multiple of four bytes.
    if (format == QImage::Format_Invalid || bytesPerRow < size_t(width) * 4 || bytesPerRow % 4 != 0)
        return nullptr;
    // Ensures that bytesPerRow * height below does not wrap around.
    if (bytesPerRow > std::numeric_limits<size_t>::max() / height)
        return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(bytesPerRow * height));
    if (!data)
        return nullptr;
    std::unique_ptr<BitmapContext> ctx(new BitmapContext);
    ctx->m_width = int(width);
    ctx->m_height = int(height);
    ctx->m_bytesPerRow = bytesPerRow;
    ctx->m_layout = layout;
    ctx->m_format = format;
    // From here the destructor frees the buffer, which covers the early return further down.
    ctx->m_data = data;
    ctx->m_canvas = QImage(data, int(width), int(height), qsizetype(bytesPerRow), format);
    if (ctx->m_canvas.isNull())
        return nullptr;
    // malloc leaves the bytes undefined; this makes the canvas transparent, or opaque black in a
    // layout without alpha.
    ctx->clearRect(QRectF(0, 0, width, height));
    return ctx;
}

BitmapContext::~BitmapContext()
{
    // The wrapper is dropped first because it refers to the memory freed next.
    m_canvas = QImage();
    std::free(m_data);
}

uint8_t* BitmapContext::takeData()
{
    // Ownership goes to the caller, who must release the buffer with free.
    m_canvas = QImage();
    uint8_t* data = m_data;
    m_data = nullptr;
    return data;
}

void BitmapContext::translate(double tx, double ty)
{
    // The new step is put in front, so it acts in the current user space: after scale(2, 2),
    // translate(10, 0) moves drawing by 20 pixels. The other transform methods follow the same
    // order.
    m_transform = QTransform::fromTranslate(tx, ty) * m_transform;
}

void BitmapContext::scale(double sx, double sy)
{
    m_transform = QTransform::fromScale(sx, sy) * m_transform;
}

void BitmapContext::rotate(double radians)
{
    const double c = std::cos(radians);
    const double s = std::sin(radians);
    // A positive angle turns counter-clockwise, seen with y pointing up.
    m_transform = QTransform(c, s, -s, c, 0, 0) * m_transform;
}

void BitmapContext::concat(const QTransform& t)
{
    m_transform = t * m_transform;
}

// With a height of 100, user y 0 lands on the bottom edge at 100 and user y 100 on the top edge at
// 0.
QTransform BitmapContext::userToPixels() const
{
    // y-up canvas coordinates to pixel rows counted from the top.
    return m_transform * QTransform(1, 0, 0, -1, 0, m_height);
}

void BitmapContext::clearRect(const QRectF& rect)
{
    if (!m_data || !finite(rect))
        return;
    // A pixel touched in part is cleared whole, and under a rotation the bounding box of the
    // mapped rectangle is cleared.
    const QRect box = pixelBox(userToPixels().mapRect(rect.normalized()), 0, m_canvas.rect());
    if (box.isEmpty())
        return;
    // Layouts without alpha keep 255 in their skipped byte, as their format requires.
    // (For both opaque formats that is the fourth byte in memory, the word's top byte.)
    const uint32_t clear = m_layout.hasAlpha() ? 0u : 0xFF000000u;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        auto* px = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_bytesPerRow) + box.left();
        std::fill(px, px + box.width(), clear);
    }
}

void BitmapContext::fillRect(const QRectF& rect, const QColor& color)
{
    if (!m_data || !finite(rect))
        return;
    // The painter gets just the transform, so the context's blend mode and opacity do not affect
    // fills.
    QPainter p(&m_canvas);
    p.setTransform(userToPixels());
    p.fillRect(rect, color.toRgb());
}

void BitmapContext::drawImage(const QImage& image, const QRectF& rect)
{
    if (!m_data || image.isNull() || !finite(rect) || rect.width() == 0 || rect.height() == 0)
        return;
    // Picture pixels (y down) into the rectangle, then onto the canvas.
    const QTransform toRect(rect.width() / image.width(), 0, 0, -rect.height() / image.height(), rect.x(),
        rect.y() + rect.height());
    const QTransform toDevice = toRect * userToPixels();
    const QImage source = premultipliedPixels(image, premultipliedSibling(m_format));
    if (source.isNull())
        return;
    // Samplers work on the source's own byte order; the swap is left to blendRow. Pictures
    // converted by premultipliedPixels already match the canvas and need none.
    const bool swapRedBlue = premultipliedSibling(source.format()) != premultipliedSibling(m_format);
    const QRectF mapped = toDevice.mapRect(QRectF(0, 0, image.width(), image.height()));
    QRect area;
    // area is captured by reference because the branches below set it before sampling starts. The
    // sink's y counts from the top of area.
    auto sink = [&](int y, const uint32_t* row) {
        blendRow(row, area.width(), area.x(), area.y() + y, swapRedBlue);
    };
    if (PictureSampler::isPixelPermutation(toDevice)) {
        // Rounding removes floating-point noise, so a mapped width of 99.9999999 covers 100
        // pixels.
        const QRectF whole(std::round(mapped.x()), std::round(mapped.y()), std::round(mapped.width()),
            std::round(mapped.height()));
        area = pixelBox(whole, 0, m_canvas.rect());
        if (!area.isEmpty())
            PictureSampler::permute(source, toDevice, area, sink);
    } else if (PictureSampler::isAxisAligned(toDevice) && std::fabs(toDevice.m11()) <= 1 + 1e-9
        && std::fabs(toDevice.m22()) <= 1 + 1e-9) {
        // Here m11 and m22 are at most 1 in size, with slack for inexact division; a larger factor
        // in either goes to bilinear() instead.
        area = pixelBox(mapped, 0, m_canvas.rect());
        if (!area.isEmpty())
            PictureSampler::areaAverage(source, toDevice, area, sink);
    } else {
        // One pixel is added around the box before clipping: columns 10 to 20 become 9 to 21.
        area = pixelBox(mapped, 1, m_canvas.rect());
        if (!area.isEmpty())
            PictureSampler::bilinear(source, toDevice, area, sink);
    }
}

namespace {

// x * a / 255 in each of the four 8-bit lanes, rounded.
inline uint32_t byteMul(uint32_t x, uint32_t a)
{
    // Two lanes are multiplied at once, with eight free bits above each for the product. For 200
    // and 128: 25600 + 100 + 128 is 25828, and its upper byte is 100, the rounded 200 * 128 / 255.
    uint32_t rb = (x & 0x00FF00FFu) * a;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    uint32_t ag = ((x >> 8) & 0x00FF00FFu) * a;
    // These lanes already sit in their final upper bytes, so they are masked and not shifted back.
    ag = (ag + ((ag >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return ag | rb;
}

} // namespace

namespace {

template <bool SwapRedBlue> void sourceOver(uint32_t* dst, const uint32_t* row, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t s = row[i];
        const uint32_t a = s >> 24;
        if (a == 0)
            continue;
        if constexpr (SwapRedBlue)
            s = (s & 0xFF00FF00u) | ((s >> 16) & 0xFFu) | ((s & 0xFFu) << 16);
        // The sum cannot carry into the next lane as long as no component exceeds its alpha.
        // Half-covered red 0x80800000 over opaque white gives alpha 128 + 127 = 255, red 255, and
        // green and blue 127.
        dst[i] = a == 255 ? s : s + byteMul(dst[i], 255 - a);
    }
}

} // namespace

namespace {

// Colour components 0..1 in the order red, green, blue.
struct Rgb {
    float r, g, b;
};

inline float lum(Rgb c)
{
    // The weights add up to 1, so adding the same amount to the three components shifts the
    // luminosity by that amount; setLum relies on this.
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

// Pulls an out-of-range colour towards its own luminosity, which stays the same. For { 1.2, 0.5,
// 0.5 } the luminosity is 0.71, and the result is about { 1, 0.586, 0.586 }.
inline Rgb clipColor(Rgb c)
{
    const float l = lum(c);
    const float n = std::min({ c.r, c.g, c.b });
    const float x = std::max({ c.r, c.g, c.b });
    if (n < 0.0f) {
        // The luminosity asked for lies in 0..1, so with a negative minimum d is above 0 and the
        // division is defined.
        const float d = l - n;
        c = { l + (c.r - l) * l / d, l + (c.g - l) * l / d, l + (c.b - l) * l / d };
    }
    if (x > 1.0f) {
        const float d = x - l;
        c = { l + (c.r - l) * (1 - l) / d, l + (c.g - l) * (1 - l) / d, l + (c.b - l) * (1 - l) / d };
    }
    return c;
}

inline Rgb setLum(Rgb c, float l)
{
    const float d = l - lum(c);
    return clipColor({ c.r + d, c.g + d, c.b + d });
}

inline float sat(Rgb c)
{
    return std::max({ c.r, c.g, c.b }) - std::min({ c.r, c.g, c.b });
}

// The colour with the saturation s, keeping the order of its components.
inline Rgb setSat(Rgb c, float s)
{
    // The pointers are sorted, not the values, so writing through them changes the right fields of
    // c.
    float* v[3] = { &c.r, &c.g, &c.b };
    std::sort(v, v + 3, [](const float* a, const float* b) { return *a < *b; });
    float& mn = *v[0];
    float& mid = *v[1];
    float& mx = *v[2];
    if (mx > mn) {
        // Must come before mx is overwritten. With { 0.2, 0.6, 1.0 } and s 0.4, the middle becomes
        // 0.2 and the result is { 0, 0.2, 0.4 }.
        mid = (mid - mn) * s / (mx - mn);
        mx = s;
    } else {
        // A grey has no order to keep and becomes black; setLum then restores the brightness.
        mid = mx = 0.0f;
    }
    mn = 0.0f;
    return c;
}

inline float hardLight(float b, float s)
{
    // Multiplies by 2s in the lower half and screens with 2s - 1 in the upper; both give b at s =
    // 0.5. Overlay uses it with the arguments exchanged.
    return s <= 0.5f ? b * 2 * s : b + (2 * s - 1) - b * (2 * s - 1);
}

// The mixed colour of a backdrop component b and a source component s (both
// unpremultiplied, 0..1) for the per-component modes.
template <BlendMode M> inline float separable(float b, float s)
{
    if constexpr (M == BlendMode::Normal)
        return s;
    else if constexpr (M == BlendMode::Multiply)
        return b * s;
    else if constexpr (M == BlendMode::Screen)
        return b + s - b * s;
    else if constexpr (M == BlendMode::Overlay)
        return hardLight(s, b);
    else if constexpr (M == BlendMode::Darken)
        return std::min(b, s);
    else if constexpr (M == BlendMode::Lighten)
        return std::max(b, s);
    else if constexpr (M == BlendMode::ColorDodge)
        return b <= 0.0f ? 0.0f : (s >= 1.0f ? 1.0f : std::min(1.0f, b / (1 - s)));
    else if constexpr (M == BlendMode::ColorBurn)
        return b >= 1.0f ? 1.0f : (s <= 0.0f ? 0.0f : 1 - std::min(1.0f, (1 - b) / s));
    else if constexpr (M == BlendMode::HardLight)
        return hardLight(b, s);
    else if constexpr (M == BlendMode::SoftLight) {
        if (s <= 0.5f)
            return b - (1 - 2 * s) * b * (1 - b);
        // The two pieces meet at b = 0.25, where both give 0.5.
        const float d = b <= 0.25f ? ((16 * b - 12) * b + 4) * b : std::sqrt(b);
        return b + (2 * s - 1) * (d - b);
    } else if constexpr (M == BlendMode::Difference)
        return std::fabs(b - s);
    else
        return b + s - 2 * b * s; // Exclusion
}

template <BlendMode M> inline Rgb mix(Rgb b, Rgb s)
{
    // In these four modes setLum is applied last, because setSat changes the luminosity as well.
    if constexpr (M == BlendMode::Hue)
        return setLum(setSat(s, sat(b)), lum(b));
    else if constexpr (M == BlendMode::Saturation)
        return setLum(setSat(b, sat(s)), lum(b));
    else if constexpr (M == BlendMode::Color)
        return setLum(s, lum(b));
    else if constexpr (M == BlendMode::Luminosity)
        return setLum(b, lum(s));
    else
        return { separable<M>(b.r, s.r), separable<M>(b.g, s.g), separable<M>(b.b, s.b) };
}

inline uint32_t toByte(float v)
{
    // The clamp also keeps the argument non-negative, as roundHalfUp requires; 0.5 becomes 127.5
    // and then 128.
    return roundHalfUp(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

// Lays premultiplied source pixels (already in the canvas's byte order, red at
// bit redShift) over the canvas with the opacity: the mixed colour where both are
// covered, each alone where only one is.
template <BlendMode M>
void compose(uint32_t* dst, const uint32_t* row, int count, float opacity, int redShift, bool swapRedBlue)
{
    // Red and blue occupy bits 0 and 16 in either order, so one shift follows from the other.
    const int blueShift = 16 - redShift;
    constexpr float k = 1.0f / 255.0f;
    for (int i = 0; i < count; ++i) {
        uint32_t s = row[i];
        if (swapRedBlue)
            s = (s & 0xFF00FF00u) | ((s >> 16) & 0xFFu) | ((s & 0xFFu) << 16);
        const float sa = float(s >> 24) * k * opacity;
        if (sa <= 0.0f)
            continue;
        const uint32_t d = dst[i];
        const float da = float(d >> 24) * k;
        const Rgb sc { float((s >> redShift) & 0xFFu) * k * opacity, float((s >> 8) & 0xFFu) * k * opacity,
            float((s >> blueShift) & 0xFFu) * k * opacity };
        const Rgb dc { float((d >> redShift) & 0xFFu) * k, float((d >> 8) & 0xFFu) * k,
            float((d >> blueShift) & 0xFFu) * k };
        Rgb out;
        // An empty canvas pixel has no colour to mix with, and dividing by its alpha would fail.
        if (da <= 0.0f) {
            out = sc;
        } else {
            // Mixing works on unpremultiplied colours; the cap absorbs rounding that takes a
            // quotient just above 1.
            const Rgb cs { std::min(1.0f, sc.r / sa), std::min(1.0f, sc.g / sa), std::min(1.0f, sc.b / sa) };
            const Rgb cb { std::min(1.0f, dc.r / da), std::min(1.0f, dc.g / da), std::min(1.0f, dc.b / da) };
            const Rgb m = mix<M>(cb, cs);
            const float both = sa * da;
            // Adds the parts covered by the source alone, by the canvas alone and by both. With
            // both alphas 0.5, white multiplied over black gives 0.25 + 0 + 0 in each component,
            // at alpha 0.75.
            out = { sc.r * (1 - da) + dc.r * (1 - sa) + both * m.r,
                sc.g * (1 - da) + dc.g * (1 - sa) + both * m.g,
                sc.b * (1 - da) + dc.b * (1 - sa) + both * m.b };
        }
        const float oa = sa + da - sa * da;
        const uint32_t a = toByte(oa);
        // Components are rounded separately from alpha, so they are capped to keep the pixel
        // validly premultiplied, which sourceOver relies on.
        const uint32_t r = std::min(a, toByte(out.r));
        const uint32_t g = std::min(a, toByte(out.g));
        const uint32_t b = std::min(a, toByte(out.b));
        dst[i] = (a << 24) | (r << redShift) | (g << 8) | (b << blueShift);
    }
}

using ComposeFunction = void (*)(uint32_t*, const uint32_t*, int, float, int, bool);

template <int... I> constexpr auto composeTable(std::integer_sequence<int, I...>)
{
    return std::array<ComposeFunction, sizeof...(I)> { &compose<BlendMode(I)>... };
}

// The index is the numeric value of BlendMode. A further mode would need a longer table, a wider
// mask in blendRow and its own branch in mix or separable, whose last branch is Exclusion.
constexpr auto kCompose = composeTable(std::make_integer_sequence<int, 16>());

} // namespace

void BitmapContext::setAlpha(double alpha)
{
    // clamp passes NaN through unchanged, so it is turned into full transparency first.
    m_alpha = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
}

// Does no clipping itself: x, y and count must lie within the canvas, which pixelBox ensures for
// drawImage.
void BitmapContext::blendRow(const uint32_t* row, int count, int x, int y, bool swapRedBlue)
{
    // Alpha is the top byte of the word in every canvas format.
    auto* dst = reinterpret_cast<uint32_t*>(m_data + size_t(y) * m_bytesPerRow) + x;
    // The common case stays in integer arithmetic; other modes and partial opacity go through the
    // float version below.
    if (m_blendMode == BlendMode::Normal && m_alpha >= 1.0) {
        // Source over: the premultiplied pixel plus what it leaves of the canvas.
        if (swapRedBlue)
            sourceOver<true>(dst, row, count);
        else
            sourceOver<false>(dst, row, count);
        return;
    }
    if (m_alpha <= 0.0)
        return;
    // Red is the first byte in memory of the RGBA formats, the third of the ARGB ones.
    const bool redFirst = premultipliedSibling(m_format) == QImage::Format_RGBA8888_Premultiplied;
    kCompose[size_t(m_blendMode) & 15](dst, row, count, float(m_alpha), redFirst ? 0 : 16, swapRedBlue);
}

QImage BitmapContext::makeImage() const
{
    if (!m_data)
        return {};
    // A deep copy, because a plain QImage copy would share the buffer that this context keeps
    // drawing into and later frees.
    return m_canvas.copy();
}

QImage BitmapContext::detachImage()
{
    if (!m_data)
        return {};
    // The image takes over the buffer without copying and frees it when its last reference goes.
    QImage image(
        m_data, m_width, m_height, qsizetype(m_bytesPerRow), m_format, [](void* p) { std::free(p); }, m_data);
    // The context still holds its buffer here, so a copy is returned instead.
    if (image.isNull())
        return makeImage();
    // Letting go of the buffer keeps the destructor from freeing it a second time.
    m_canvas = QImage();
    m_data = nullptr;
    return image;
}
