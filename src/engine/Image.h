#pragma once

#include <cstddef>
#include <cstdint>

// The engine's picture: the same photo as 8-bit sRGB RGBA bytes, as CIE Lab
// float planes and as histograms. Every buffer is optional and owned by the
// record; a released buffer always reads as null.
class Image {
public:
    Image(uint32_t width, uint32_t height, bool hasAlpha = false);
    // Same size and alpha flag; with copyData the RGB and Lab buffers are copied too.
    Image(const Image& other, bool copyData);
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = false;
    uint8_t* rgba = nullptr;
    float* L = nullptr;
    float* a = nullptr;
    float* b = nullptr;
    uint32_t* histRed = nullptr;
    uint32_t* histGreen = nullptr;
    uint32_t* histBlue = nullptr;
    uint32_t* histL = nullptr;
    uint32_t* histA = nullptr;
    uint32_t* histB = nullptr;

    static constexpr size_t kRgbBins = 256;
    static constexpr size_t kLBins = 101;
    static constexpr size_t kABBins = 256;

    // Pixel count, or 0 when a buffer of 16 bytes per pixel would not fit in memory's address range.
    size_t pixelCount() const;

    bool allocateRgb();
    bool allocateRgbHistograms();
    bool allocateLab();
    bool allocateLabHistograms();

    void freeRgb();
    void freeRgbHistograms();
    void freeLab();
    void freeLabPlanes();
    void freeLabHistograms();
    void freeLHistogram();
    void freeABHistograms();

    // Copies of another record's buffers: false when it has another size or lacks the
    // buffers, or when this record cannot allocate its own (this record then lacks them).
    bool copyRgbFrom(const Image& other);
    bool copyLabFrom(const Image& other);
    bool isSameSize(const Image& other) const { return width == other.width && height == other.height; }

    bool computeRgbHistograms();
    bool computeLabHistograms();
    bool hasLabWithHistograms() const;
    bool hasLabPlanes() const { return L && a && b; }

    bool swapAB();

    bool convertRgbToLab(bool onlyIfMissing);
    bool convertLabToRgb(bool onlyIfMissing);

    // Bins of the Lab histograms, clamped so that values outside the planes' ranges never index past a bin.
    static size_t binL(float l);
    static size_t binAB(float v);
};
