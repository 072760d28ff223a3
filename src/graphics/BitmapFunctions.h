#pragma once

// Bitmap contexts in the application's working format, conversion between
// pictures and engine Image records, scaling, resizing and flattening. Every
// function is synchronous, keeps no state and may run on any thread. Functions
// named Create... hand back what they make: a null QImage or a null pointer
// when it failed. A context frees its pixel buffer when it is destroyed unless
// the buffer was taken from it.

#include "engine/Image.h"
#include "platform/graphics/BitmapContext.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <memory>
#include <optional>

// An 8-bit sRGB context, 4 bytes per pixel in the order R, G, B, A, rows of
// exactly width x 4 bytes: premultiplied alpha when hasAlpha, else a skipped
// fourth byte. Cleared to transparent black.
std::unique_ptr<BitmapContext> CreateRGBA8BitmapContext(unsigned width, unsigned height, bool hasAlpha);

// A context whose layout follows the picture's: layouts without alpha become
// skipped alpha, non-premultiplied alpha becomes premultiplied, pictures deeper
// than 8 bits per component become 8-bit premultiplied RGBA; forceAlpha asks for
// premultiplied RGBA. Cleared to transparent black.
std::unique_ptr<BitmapContext> CreateBitmapContextForImage(
    const QImage& image, unsigned width, unsigned height, bool forceAlpha);

// A record holding the picture as 8-bit sRGB RGBA, premultiplied when the picture
// has alpha; only its rgba buffer is present.
std::unique_ptr<Image> CreateImageRecordFromCGImage(const QImage& image);

// A picture of the record's size with its own copy of the record's rgba: premultiplied
// alpha when the record has alpha (colour bytes clamped to their alpha), else opaque.
// Null for a missing record, a record without pixels or of size 0.
QImage CreateCGImageFromImageRecord(const Image* record);

// The picture's size scaled so that its longer side is maxSide, the shorter side
// truncated to whole pixels; the picture's own size when it already fits.
QSizeF ImageSizeFittingMaxSide(const QImage& image, unsigned maxSide);

// The picture scaled to fit maxSide (never enlarged); with flipVertically stored
// upside down, for views whose y axis points down. A picture that already fits
// and needs no flip is returned as it is.
QImage CreateImageScaledToMaxSide(const QImage& image, unsigned maxSide, bool flipVertically);

// The picture drawn into width x height (the canvas truncated to whole pixels, the
// picture drawn into the unrounded size), with high or low interpolation quality.
QImage CreateResizedImage(double width, double height, const QImage& image, bool highQuality);

// The picture drawn at drawSize on a canvas of canvasSize, at origin (y-up canvas
// coordinates) or centred when none is given; unless keepAlpha, the canvas is
// first filled with the background colour.
QImage CreateImageFlattenedOnColor(const QImage& image, QSizeF drawSize, QSizeF canvasSize, bool keepAlpha,
    const QColor& background, std::optional<QPointF> origin = std::nullopt);

// The colour as the drawing layer uses it: its sRGB components.
QColor CreateCGColorFromNSColor(const QColor& color);
