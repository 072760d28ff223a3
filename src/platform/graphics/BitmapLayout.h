#pragma once

#include <QImage>
#include <cstdint>

// How the pixels of a picture or a bitmap context are laid out, described the
// way the bitmap functions reason about them: bits per component and one
// bitmap information word (alpha layout in the low five bits, a floating-point
// flag and a byte-order field above it). Every QImage format maps to one such
// description, so the rules that pick a context's format from a picture's
// format can be written against these numbers.
struct BitmapLayout {
    // Alpha layouts: the low five bits of the information word.
    enum Alpha : uint32_t {
        AlphaNone = 0,
        AlphaPremultipliedLast = 1,
        AlphaPremultipliedFirst = 2,
        AlphaLast = 3,
        AlphaFirst = 4,
        AlphaNoneSkipLast = 5,
        AlphaNoneSkipFirst = 6,
        AlphaOnly = 7,
    };
    static constexpr uint32_t kAlphaMask = 0x1F;
    static constexpr uint32_t kFloatComponents = 1u << 8;
    // Byte order of the pixel words; absent means the components lie in memory in the named order.
    static constexpr uint32_t kByteOrderMask = 7u << 12;
    static constexpr uint32_t kByteOrder16Little = 1u << 12;
    static constexpr uint32_t kByteOrder32Little = 2u << 12;
    static constexpr uint32_t kByteOrder16Big = 3u << 12;
    static constexpr uint32_t kByteOrder32Big = 4u << 12;

    int bitsPerComponent = 0;
    uint32_t bitmapInfo = 0;

    uint32_t alpha() const { return bitmapInfo & kAlphaMask; }
    // True for the layouts that carry an alpha component (premultiplied or not, or alpha only).
    bool hasAlpha() const;

    // The layout of a picture; a null picture gives bits 0.
    static BitmapLayout of(const QImage& image);
    static BitmapLayout of(QImage::Format format, bool paletteHasAlpha = false);

    // The QImage format a drawable context of this layout uses, or Format_Invalid
    // when the layout cannot be drawn into (only 8-bit, four-component layouts with
    // premultiplied or skipped alpha can).
    QImage::Format contextFormat() const;
};
