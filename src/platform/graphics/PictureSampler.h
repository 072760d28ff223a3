#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>
#include <cstdint>
#include <functional>

// Resamples a picture under an affine mapping into a layer of destination
// pixels, ready to be composited. The source is a 32-bit picture whose four
// bytes per pixel are premultiplied (or opaque); the samplers treat the four
// bytes alike, so the channel order does not matter and the layer has the
// source's format. `toDevice` maps source pixel coordinates (y down) to
// destination pixel coordinates (y down); `area` is the block of destination
// pixels wanted. The result is handed over row by row, top to bottom: row y
// holds area.width() pixels for destination pixels area.x() .. of row
// area.y() + y. Destination pixels that no source pixel reaches are transparent.
// The area average hands over bands of rows from several threads at once where
// the calling thread allows bands (see BandRunner): each row once, in any order.
class PictureSampler {
public:
    using RowSink = std::function<void(int y, const uint32_t* row)>;

    // True when the mapping only moves whole pixels (quarter turns, half turn,
    // mirrors and transposes by whole-pixel offsets), so a copy is exact.
    static bool isPixelPermutation(const QTransform& toDevice);
    // True when the mapping keeps the axes (no rotation or shear).
    static bool isAxisAligned(const QTransform& toDevice);

    // Exact copy for a pixel permutation.
    static void permute(
        const QImage& source, const QTransform& toDevice, const QRect& area, const RowSink& sink);
    // Each destination pixel is the average of the source area it covers; for
    // shrinking along the axes.
    static void areaAverage(
        const QImage& source, const QTransform& toDevice, const QRect& area, const RowSink& sink);
    // Bilinear interpolation between the four nearest source pixels, any mapping;
    // outside the source counts as transparent, which softens the picture's edges.
    static void bilinear(
        const QImage& source, const QTransform& toDevice, const QRect& area, const RowSink& sink);
};
