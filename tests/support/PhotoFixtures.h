#pragma once
// Small photo files written by tests: JPEG bytes with an ICC profile or an XMP packet spliced in, a TIFF
// holding an XMP packet, a
// header whose size is patched, and Adobe RGB (1998) made with LittleCMS.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>
#include <lcms2.h>
#include <tiffio.h>
#include <vector>

namespace fixtures {

inline QByteArray encode(const QImage& image, const char* format, int quality = 100)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Inserts an APP2 segment with the whole profile right after the JPEG's SOI marker.
inline QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& icc)
{
    QByteArray segment("\xFF\xE2", 2);
    const int length = 2 + 14 + int(icc.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append("ICC_PROFILE", 11).append('\0').append(char(1)).append(char(1));
    segment.append(icc);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Inserts an APP1 segment with the XMP packet right after the JPEG's SOI marker.
inline QByteArray withXmpPacket(const QByteArray& jpeg, const QByteArray& packet)
{
    static const char kSignature[] = "http://ns.adobe.com/xap/1.0/";
    QByteArray segment("\xFF\xE1", 2);
    const int length = 2 + int(sizeof kSignature) + int(packet.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(kSignature, sizeof kSignature).append(packet);
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Rewrites the width in the JPEG's SOF0 or SOF2 segment.
inline QByteArray withJpegWidth(QByteArray jpeg, int width)
{
    for (int i = 2; i + 9 < jpeg.size();) {
        const uchar marker = uchar(jpeg[i + 1]);
        const int length = (uchar(jpeg[i + 2]) << 8) | uchar(jpeg[i + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[i + 7] = char(width >> 8);
            jpeg[i + 8] = char(width & 0xFF);
            return jpeg;
        }
        i += 2 + length;
    }
    return {};
}

// The Adobe RGB (1998) profile: D65 white, its primaries, gamma 563/256.
inline QByteArray adobeRgbProfile()
{
    cmsCIExyY white = { 0.3127, 0.3290, 1.0 };
    cmsCIExyYTRIPLE primaries = { { 0.64, 0.33, 1.0 }, { 0.21, 0.71, 1.0 }, { 0.15, 0.06, 1.0 } };
    cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
    cmsToneCurve* curves[3] = { gamma, gamma, gamma };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(gamma);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray icc(int(size), '\0');
    cmsSaveProfileToMem(profile, icc.data(), &size);
    cmsCloseProfile(profile);
    return icc;
}

// A linear camera-raw DNG of w x h: 16-bit RGB, the left half dark gray, the right
// half light gray, with the given EXIF orientation.
inline bool writeLinearDng(const QString& path, int w, int h, int orientation = 1)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, 34892); // linear raw
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(t, TIFFTAG_MAKE, "Test");
    TIFFSetField(t, TIFFTAG_MODEL, "Linear");
    unsigned char version[4] = { 1, 4, 0, 0 };
    TIFFSetField(t, TIFFTAG_DNGVERSION, version);
    TIFFSetField(t, TIFFTAG_UNIQUECAMERAMODEL, "Test Linear");
    // XYZ to camera: the camera sees linear sRGB.
    float xyzToCamera[9]
        = { 3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f };
    TIFFSetField(t, TIFFTAG_COLORMATRIX1, 9, xyzToCamera);
    float neutral[3] = { 1, 1, 1 };
    TIFFSetField(t, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    TIFFSetField(t, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
    std::vector<uint16_t> pixels(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(size_t(y) * w + x) * 3 + c] = x < w / 2 ? 8000 : 30000;
    const bool ok = TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size() * 2)) >= 0;
    TIFFClose(t);
    return ok;
}

// A small 8-bit RGB TIFF whose XMP packet stands in its XMLPacket tag.
inline bool writeTiffWithXmpPacket(const QString& path, const QByteArray& packet)
{
    TIFF* t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!t)
        return false;
    const int w = 8, h = 6;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    TIFFSetField(t, TIFFTAG_XMLPACKET, uint32_t(packet.size()), packet.constData());
    std::vector<unsigned char> pixels(size_t(w) * h * 3, 128);
    const bool ok = TIFFWriteEncodedStrip(t, 0, pixels.data(), tmsize_t(pixels.size())) >= 0;
    TIFFClose(t);
    return ok;
}

} // namespace fixtures
