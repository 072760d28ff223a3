#pragma once

#include <QImage>
#include <cstdint>

// Small pictures made by the tests and pixel comparisons between them.
namespace testpictures {

// Every pixel a different opaque colour, so that any move of a pixel shows.
inline QImage distinct(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(10 + 20 * x, 10 + 20 * y, (x * 7 + y * 13) % 256));
    return img.convertToFormat(format);
}

// Premultiplied pixel as 0xAARRGGBB, whatever the picture's format.
inline uint32_t px(const QImage& img, int x, int y)
{
    return img.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(x, y);
}

inline bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull() != b.isNull())
        return false;
    const QImage pa = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage pb = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (pa.pixel(x, y) != pb.pixel(x, y))
                return false;
    return true;
}

} // namespace testpictures
