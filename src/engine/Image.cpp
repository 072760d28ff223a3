/*
 * Manages the buffers of a picture held as RGBA bytes, Lab planes and histograms, and converts
 * between these forms. Pixels and planes are taken from BufferPool and given back with a byte size
 * recomputed from width and height, so the two must not change while buffers are held. Histograms
 * use calloc and free instead. Allocating drops the old buffers first, and the colour conversions
 * pass the record to a temporary SIMD processor as both source and destination.
 */
#include "engine/Image.h"

#include "engine/BufferPool.h"
#include "engine/ImageProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

template <typename T> void release(T*& p)
{
    std::free(p);
    p = nullptr;
}

// A pixel buffer of the record: from the pool of working buffers and back to it, since
// records of the same size follow each other run after run.
template <typename T> T* takePixels(size_t n)
{
    return static_cast<T*>(GLMCPP::BufferPool::take(n * sizeof(T)));
}

template <typename T> void givePixels(T*& p, size_t n)
{
    GLMCPP::BufferPool::give(p, n * sizeof(T));
    p = nullptr;
}

template <typename T> T* allocZeroed(size_t n)
{
    return static_cast<T*>(std::calloc(n, sizeof(T)));
}

} // namespace

Image::Image(uint32_t w, uint32_t h, bool alpha)
    : width(w)
    , height(h)
    , hasAlpha(alpha)
{
}

Image::Image(const Image& other, bool copyData)
    : width(other.width)
    , height(other.height)
    , hasAlpha(other.hasAlpha)
{
    // A constructor has no result to return, so a caller that needs the copies must check the
    // buffers; those that could not be made are null.
    if (copyData) {
        copyRgbFrom(other);
        copyLabFrom(other);
    }
}

Image::~Image()
{
    freeRgb();
    freeLabPlanes();
    freeLabHistograms();
}

size_t Image::pixelCount() const
{
    const size_t n = size_t(width) * size_t(height); // cannot overflow: both are 32-bit
    // Zero stands for an empty picture and for one that is too large; the allocators tell them
    // apart by checking that both sides are non-zero. The factor 16 leaves room for the later
    // multiplications by 4 bytes.
    if (n > std::numeric_limits<size_t>::max() / 16)
        return 0;
    return n;
}

bool Image::allocateRgb()
{
    freeRgb();
    const size_t n = pixelCount();
    if (n == 0 && width != 0 && height != 0)
        return false;
    rgba = takePixels<uint8_t>(n * 4);
    return rgba != nullptr;
}

bool Image::allocateRgbHistograms()
{
    freeRgbHistograms();
    histRed = allocZeroed<uint32_t>(kRgbBins);
    histGreen = allocZeroed<uint32_t>(kRgbBins);
    histBlue = allocZeroed<uint32_t>(kRgbBins);
    return histRed && histGreen && histBlue;
}

bool Image::allocateLab()
{
    freeLabPlanes();
    // Histograms of the old planes would not describe the new ones.
    freeLabHistograms();
    const size_t n = pixelCount();
    if (n == 0 && width != 0 && height != 0)
        return false;
    L = takePixels<float>(n);
    a = takePixels<float>(n);
    b = takePixels<float>(n);
    // After a partial failure the planes already obtained stay in the record: hasLabPlanes reads
    // false, and the next allocation or the destructor gives them back.
    return L && a && b;
}

bool Image::allocateLabHistograms()
{
    freeLabHistograms();
    histL = allocZeroed<uint32_t>(kLBins);
    histA = allocZeroed<uint32_t>(kABBins);
    histB = allocZeroed<uint32_t>(kABBins);
    // This also requires the planes, so without them the result is false even when the three
    // histograms were allocated. computeLabHistograms relies on that before it reads L, a and b.
    return hasLabWithHistograms();
}

void Image::freeRgb()
{
    givePixels(rgba, pixelCount() * 4);
    freeRgbHistograms();
}

void Image::freeRgbHistograms()
{
    release(histRed);
    release(histGreen);
    release(histBlue);
}

void Image::freeLab()
{
    freeLabPlanes();
    freeLabHistograms();
}

void Image::freeLabPlanes()
{
    const size_t n = pixelCount();
    givePixels(L, n);
    givePixels(a, n);
    givePixels(b, n);
}

void Image::freeLabHistograms()
{
    release(histL);
    freeABHistograms();
}

void Image::freeLHistogram()
{
    release(histL);
}

void Image::freeABHistograms()
{
    release(histA);
    release(histB);
}

bool Image::copyRgbFrom(const Image& other)
{
    // Must come before the allocation, which would release the very buffer to be copied.
    if (&other == this)
        return true;
    if (!isSameSize(other) || !other.rgba)
        return false;
    if (!allocateRgb())
        return false;
    std::memcpy(rgba, other.rgba, pixelCount() * 4);
    // Histograms are copied only as a full set; otherwise this record has none, since allocateRgb
    // dropped its old ones.
    if (other.histRed && other.histGreen && other.histBlue) {
        if (!allocateRgbHistograms()) {
            freeRgbHistograms();
            return false;
        }
        std::memcpy(histRed, other.histRed, kRgbBins * sizeof(uint32_t));
        std::memcpy(histGreen, other.histGreen, kRgbBins * sizeof(uint32_t));
        std::memcpy(histBlue, other.histBlue, kRgbBins * sizeof(uint32_t));
    }
    return true;
}

bool Image::copyLabFrom(const Image& other)
{
    if (&other == this)
        return true;
    if (!isSameSize(other) || !other.hasLabPlanes())
        return false;
    if (!allocateLab()) {
        freeLabPlanes();
        return false;
    }
    const size_t bytes = pixelCount() * sizeof(float);
    std::memcpy(L, other.L, bytes);
    std::memcpy(a, other.a, bytes);
    std::memcpy(b, other.b, bytes);
    if (other.histL && other.histA && other.histB) {
        if (!allocateLabHistograms()) {
            freeLabHistograms();
            return false;
        }
        std::memcpy(histL, other.histL, kLBins * sizeof(uint32_t));
        std::memcpy(histA, other.histA, kABBins * sizeof(uint32_t));
        std::memcpy(histB, other.histB, kABBins * sizeof(uint32_t));
    }
    return true;
}

bool Image::computeRgbHistograms()
{
    if (!rgba)
        return false;
    if (!allocateRgbHistograms())
        return false;
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) {
        // The fourth byte, alpha, is not counted.
        const uint8_t* p = rgba + 4 * i;
        ++histRed[p[0]];
        ++histGreen[p[1]];
        ++histBlue[p[2]];
    }
    return true;
}

size_t Image::binL(float l)
{
    // The negated test also catches NaN, whose conversion to an integer would be undefined.
    // Fractions are cut off, so 99.7 falls in bin 99.
    if (!(l > 0.0f)) // also NaN
        return 0;
    const size_t bin = size_t(l);
    return bin < kLBins ? bin : kLBins - 1;
}

size_t Image::binAB(float v)
{
    if (!(v > -128.0f))
        return 0;
    // Bin 128 takes everything between -1 and 1, twice the width of the others: -0.5 gives 128,
    // -1.5 gives 127 and 127 gives 255.
    const long bin = long(v) + 128; // truncation toward zero
    return bin < long(kABBins) ? size_t(bin) : kABBins - 1;
}

bool Image::computeLabHistograms()
{
    if (!allocateLabHistograms())
        return false;
    const size_t n = pixelCount();
    for (size_t i = 0; i < n; ++i) {
        ++histL[binL(L[i])];
        ++histA[binAB(a[i])];
        ++histB[binAB(b[i])];
    }
    return true;
}

bool Image::hasLabWithHistograms() const
{
    return L && a && b && histL && histA && histB;
}

bool Image::swapAB()
{
    if (!hasLabPlanes())
        return false;
    // Only pointers change hands, and the histograms move along so that each still describes its
    // plane.
    std::swap(a, b);
    std::swap(histA, histB);
    return true;
}

bool Image::convertRgbToLab(bool onlyIfMissing)
{
    if (!rgba)
        return false;
    // False here means that nothing was converted, not that the planes are unusable.
    if (onlyIfMissing && hasLabPlanes())
        return false;
    GLMCPP::ImageProcessor* processor
        = createImageProcessor(GLMCPP::ImageProcessorTypeSIMD, this, nullptr, 0);
    const bool converted = processor->convertRgbToLab();
    delete processor;
    if (converted && hasLabPlanes())
        return true;
    std::fputs("ERROR (Image::convertRgbToLab): RGB to LAB conversion failed!\n", stderr);
    return false;
}

bool Image::convertLabToRgb(bool onlyIfMissing)
{
    if (!hasLabPlanes())
        return false;
    // As in the other direction, existing pixels give false without an error message.
    if (onlyIfMissing && rgba)
        return false;
    GLMCPP::ImageProcessor* processor
        = createImageProcessor(GLMCPP::ImageProcessorTypeSIMD, this, nullptr, 0);
    const bool converted = processor->convertLabToRgb();
    delete processor;
    if (converted && rgba)
        return true;
    std::fputs("ERROR (Image::convertLabToRgb): LAB to RGB conversion failed!\n", stderr);
    return false;
}
