#pragma once

#include "engine/BufferPool.h"

#include <QImage>
#include <limits>

// A picture of 32-bit pixels whose bytes come from the pool of working buffers and go back
// to it when the last copy of the picture is released, so that the next picture of about
// the same size finds its pages in place instead of the kernel clearing fresh ones. Rows are
// width * 4 bytes long; the contents are undefined until written. Null when the size is
// empty or too large, or no memory could be had.
inline QImage CreatePooledImage(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0 || width > std::numeric_limits<int>::max() / 4)
        return {};
    struct PooledPixels {
        void* data;
        size_t bytes;
    };
    const size_t rowBytes = size_t(width) * 4;
    auto* pooled
        = new PooledPixels { GLMCPP::BufferPool::take(rowBytes * size_t(height)), rowBytes * size_t(height) };
    if (!pooled->data) {
        delete pooled;
        return {};
    }
    QImage image(
        static_cast<uchar*>(pooled->data), width, height, qsizetype(rowBytes), format,
        [](void* info) {
            auto* pixels = static_cast<PooledPixels*>(info);
            GLMCPP::BufferPool::give(pixels->data, pixels->bytes);
            delete pixels;
        },
        pooled);
    if (image.isNull()) {
        GLMCPP::BufferPool::give(pooled->data, pooled->bytes);
        delete pooled;
    }
    return image;
}
