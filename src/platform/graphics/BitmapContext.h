#pragma once

#include "platform/graphics/BitmapLayout.h"
#include "platform/graphics/BlendMode.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QTransform>
#include <cstddef>
#include <cstdint>
#include <memory>

// How pictures are resampled when they are drawn scaled or turned. Whole-pixel
// moves (quarter turns, mirrors) are always exact copies, and shrinking along the
// axes averages the covered area at every quality, since interpolating a large
// photo down to a thumbnail aliases; enlarging and turning are bilinear.
enum class InterpolationQuality {
    Default = 0,
    Low = 2,
    High = 3,
};

// A drawing surface over a pixel buffer that the context allocates with malloc.
// Coordinates are y-up with the origin at the bottom-left corner of the canvas;
// the current transform maps them to the canvas, and pictures are drawn into
// rectangles of those coordinates with their top row at the rectangle's top.
// The buffer is freed with the context unless it was taken with takeData().
class BitmapContext {
public:
    // A context of width x height pixels, rows of bytesPerRow bytes, in the given
    // layout; null when either side is 0, the layout cannot be drawn into, the
    // rows are too short or the buffer cannot be allocated. The canvas starts
    // cleared (transparent black; black for layouts without alpha).
    static std::unique_ptr<BitmapContext> create(
        unsigned width, unsigned height, int bitsPerComponent, size_t bytesPerRow, uint32_t bitmapInfo);
    ~BitmapContext();
    BitmapContext(const BitmapContext&) = delete;
    BitmapContext& operator=(const BitmapContext&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    size_t bytesPerRow() const { return m_bytesPerRow; }
    BitmapLayout layout() const { return m_layout; }
    QImage::Format format() const { return m_format; }
    // The pixel buffer, rows top to bottom; null once taken.
    uint8_t* data() const { return m_data; }
    // Hands the buffer (malloc'd) to the caller; the context can no longer draw.
    uint8_t* takeData();

    QTransform transform() const { return m_transform; }
    void translate(double tx, double ty);
    void scale(double sx, double sy);
    // Turns the coordinates by the angle in radians, counter-clockwise.
    void rotate(double radians);
    // Applies t before the current transform.
    void concat(const QTransform& t);

    InterpolationQuality interpolationQuality() const { return m_quality; }
    void setInterpolationQuality(InterpolationQuality q) { m_quality = q; }

    // The opacity (0 to 1) and the mode with which drawn pictures are laid over the
    // canvas; 1 and Normal at the start.
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha); // clamped to 0..1; not a number counts as 0
    BlendMode blendMode() const { return m_blendMode; }
    void setBlendMode(BlendMode mode) { m_blendMode = mode; }

    // Makes every pixel of the rectangle's device box transparent black.
    void clearRect(const QRectF& rect);
    void fillRect(const QRectF& rect, const QColor& color);
    // Draws the picture scaled into the rectangle, laid over the canvas with the
    // context's alpha and blend mode.
    void drawImage(const QImage& image, const QRectF& rect);

    // A picture of the canvas with its own copy of the pixels.
    QImage makeImage() const;
    // The canvas as a picture that takes over the buffer, without a copy, for a
    // context that is done drawing; the context can no longer draw.
    QImage detachImage();

private:
    BitmapContext() = default;
    QTransform userToPixels() const;
    // Lays one row of premultiplied pixels over the canvas from pixel (x, y) on;
    // the place where compositing modes other than source over belong.
    void blendRow(const uint32_t* row, int count, int x, int y, bool swapRedBlue);

    int m_width = 0;
    int m_height = 0;
    size_t m_bytesPerRow = 0;
    BitmapLayout m_layout;
    QImage::Format m_format = QImage::Format_Invalid;
    uint8_t* m_data = nullptr;
    QImage m_canvas; // over m_data
    QTransform m_transform;
    InterpolationQuality m_quality = InterpolationQuality::Default;
    double m_alpha = 1.0;
    BlendMode m_blendMode = BlendMode::Normal;
};
