/*
 * Translates between QImage pixel formats and the description by bits per component and
 * information word. The of() functions go from a picture or format to a layout through one table,
 * and contextFormat() goes back for the few layouts that can be drawn into. Nothing is stored
 * between calls. A format the table does not know gets 0 bits, which contextFormat() refuses, so
 * the two can be chained without a check between them.
 */
#include "platform/graphics/BitmapLayout.h"

// Skipped alpha counts as no alpha: the component takes up room in the pixel but carries no
// opacity.
bool BitmapLayout::hasAlpha() const
{
    const uint32_t a = alpha();
    return a == AlphaPremultipliedLast || a == AlphaPremultipliedFirst || a == AlphaLast || a == AlphaFirst
        || a == AlphaOnly;
}

BitmapLayout BitmapLayout::of(const QImage& image)
{
    if (image.isNull())
        return {};
    // For these formats the colour table decides whether there is alpha, so the format alone
    // cannot tell and the picture has to be asked.
    const bool indexed = image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono
        || image.format() == QImage::Format_MonoLSB;
    const bool paletteAlpha = indexed && image.hasAlphaChannel();
    return of(image.format(), paletteAlpha);
}

BitmapLayout BitmapLayout::of(QImage::Format format, bool paletteHasAlpha)
{
    // The 32-bit ARGB formats are native-endian words 0xAARRGGBB; this layer runs
    // on little-endian machines only, where that is B, G, R, A in memory.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "pixel layouts are written for little-endian machines");
    switch (format) {
    case QImage::Format_RGBA8888_Premultiplied:
        return { 8, AlphaPremultipliedLast };
    case QImage::Format_RGBA8888:
        return { 8, AlphaLast };
    case QImage::Format_RGBX8888:
        return { 8, AlphaNoneSkipLast };
    case QImage::Format_ARGB32_Premultiplied:
        // Alpha is first in the word, so with the little-endian flag it comes last in memory: 2 |
        // 2 << 12 gives 0x2002.
        return { 8, AlphaPremultipliedFirst | kByteOrder32Little };
    case QImage::Format_ARGB32:
        return { 8, AlphaFirst | kByteOrder32Little };
    case QImage::Format_RGB32:
        return { 8, AlphaNoneSkipFirst | kByteOrder32Little };
    case QImage::Format_RGB888:
    case QImage::Format_BGR888:
    case QImage::Format_Grayscale8:
        // Three formats share this result, so channel order and channel count cannot be read back
        // from it.
        return { 8, AlphaNone };
    case QImage::Format_Indexed8:
        return { 8, paletteHasAlpha ? uint32_t(AlphaLast) : uint32_t(AlphaNone) };
    case QImage::Format_Alpha8:
        return { 8, AlphaOnly };
    case QImage::Format_RGBA64_Premultiplied:
        return { 16, AlphaPremultipliedLast | kByteOrder16Little };
    case QImage::Format_RGBA64:
        return { 16, AlphaLast | kByteOrder16Little };
    case QImage::Format_RGBX64:
        return { 16, AlphaNoneSkipLast | kByteOrder16Little };
    case QImage::Format_Grayscale16:
        return { 16, AlphaNone | kByteOrder16Little };
    case QImage::Format_RGBA16FPx4_Premultiplied:
        return { 16, AlphaPremultipliedLast | kFloatComponents | kByteOrder16Little };
    case QImage::Format_RGBA16FPx4:
        return { 16, AlphaLast | kFloatComponents | kByteOrder16Little };
    case QImage::Format_RGBX16FPx4:
        return { 16, AlphaNoneSkipLast | kFloatComponents | kByteOrder16Little };
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return { 32, AlphaPremultipliedLast | kFloatComponents };
    case QImage::Format_RGBA32FPx4:
        return { 32, AlphaLast | kFloatComponents };
    case QImage::Format_RGBX32FPx4:
        return { 32, AlphaNoneSkipLast | kFloatComponents };
    case QImage::Format_BGR30:
    case QImage::Format_RGB30:
        // Three 10-bit colours leave the top two bits of the word, skipped here and alpha in the
        // next pair.
        return { 10, AlphaNoneSkipFirst | kByteOrder32Little };
    case QImage::Format_A2BGR30_Premultiplied:
    case QImage::Format_A2RGB30_Premultiplied:
        return { 10, AlphaPremultipliedFirst | kByteOrder32Little };
    case QImage::Format_RGB16:
        // Green has 6 bits in this format; the single number gives the 5 of red and blue.
        return { 5, AlphaNone | kByteOrder16Little };
    case QImage::Format_RGB555:
        return { 5, AlphaNoneSkipFirst | kByteOrder16Little };
    case QImage::Format_RGB444:
        return { 4, AlphaNoneSkipFirst | kByteOrder16Little };
    case QImage::Format_ARGB4444_Premultiplied:
        return { 4, AlphaPremultipliedFirst | kByteOrder16Little };
    case QImage::Format_RGB666:
        return { 6, AlphaNone };
    case QImage::Format_ARGB6666_Premultiplied:
        return { 6, AlphaPremultipliedFirst };
    case QImage::Format_ARGB8565_Premultiplied:
    case QImage::Format_ARGB8555_Premultiplied:
        return { 5, AlphaPremultipliedFirst };
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        return { 1, paletteHasAlpha ? uint32_t(AlphaLast) : uint32_t(AlphaNone) };
    default:
        return {};
    }
}

QImage::Format BitmapLayout::contextFormat() const
{
    if (bitsPerComponent != 8 || (bitmapInfo & kFloatComponents))
        return QImage::Format_Invalid;
    const uint32_t order = bitmapInfo & kByteOrderMask;
    // No order flag and big-endian 32-bit words both put the components in memory in the named
    // order. The 16-bit orders match neither this nor the little-endian test below, so they end as
    // invalid.
    const bool memoryOrder = order == 0 || order == kByteOrder32Big;
    switch (alpha()) {
    case AlphaPremultipliedLast:
        return memoryOrder ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_Invalid;
    case AlphaNoneSkipLast:
        return memoryOrder ? QImage::Format_RGBX8888 : QImage::Format_Invalid;
    case AlphaPremultipliedFirst:
        // Layout 0x2002 arrives here with order 0x2000 and is accepted; without the flag the bytes
        // would run A, R, G, B, and the result is invalid.
        return order == kByteOrder32Little ? QImage::Format_ARGB32_Premultiplied : QImage::Format_Invalid;
    case AlphaNoneSkipFirst:
        return order == kByteOrder32Little ? QImage::Format_RGB32 : QImage::Format_Invalid;
    default:
        // Unpremultiplied alpha, alpha only and plain AlphaNone end here, so the layout of a
        // Format_ARGB32 or Format_RGB888 picture cannot be used for a context as it stands.
        return QImage::Format_Invalid;
    }
}
