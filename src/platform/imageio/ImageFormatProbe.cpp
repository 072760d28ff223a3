/*
 * Picks the picture's size, sample depth, colour model and resolution out of the leading bytes of
 * a JPEG or PNG. fromBytes chooses the parser by the file's signature, and that parser walks the
 * segments or chunks in order, filling the result as it meets them. What was found so far stands
 * when the data ends early, so callers must test each field on its own.
 */
#include "platform/imageio/ImageFormatProbe.h"

#include "platform/imageio/JpegSegments.h"

#include <cstring>

namespace {

unsigned be16(const unsigned char* p)
{
    return (unsigned(p[0]) << 8) | p[1];
}
unsigned long be32(const unsigned char* p)
{
    return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16)
        | (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

QString colorModelForComponents(int components)
{
    switch (components) {
    case 1:
        return QStringLiteral("Gray");
    case 3:
        return QStringLiteral("RGB");
    case 4:
        return QStringLiteral("CMYK");
    default:
        return {};
    }
}

void probeJpeg(const unsigned char* d, size_t size, ImageFormatProbe& out)
{
    walkJpegHeaders(d, size, [&](const JpegSegment& segment) {
        const unsigned char marker = segment.marker;
        // Skips the two marker bytes and the two length bytes, so seg[0] is the first payload
        // byte.
        const unsigned char* seg = d + segment.at + 4;
        const size_t segLength = segment.end - segment.at - 4;
        if (marker == 0xE0 && segLength >= 12 && std::memcmp(seg, "JFIF\0", 5) == 0) {
            const int units = seg[7];
            const double xDensity = be16(seg + 8);
            const double yDensity = be16(seg + 10);
            // Unit 1 is dots per inch and 2 dots per centimetre: 118 per centimetre becomes 299.72
            // dpi. Unit 0 gives only an aspect ratio, so the resolution stays empty.
            if ((units == 1 || units == 2) && xDensity > 0 && yDensity > 0) {
                const double factor = units == 2 ? 2.54 : 1.0;
                out.dpiWidth = xDensity * factor;
                out.dpiHeight = yDensity * factor;
            }
        }
        // C4, C8 and CC lie in the frame range but are not frame headers.
        const bool isFrame
            = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame && segLength >= 6) {
            out.depth = seg[0];
            out.height = static_cast<int>(be16(seg + 1));
            out.width = static_cast<int>(be16(seg + 3));
            out.colorModel = colorModelForComponents(seg[5]);
            return false; // the frame is all that is looked for after the density
        }
        return true;
    });
}

void probePng(const unsigned char* d, size_t size, ImageFormatProbe& out)
{
    size_t pos = 8;
    while (pos + 8 <= size) {
        const unsigned long length = be32(d + pos);
        const unsigned char* type = d + pos + 4;
        // The loop condition keeps this subtraction from wrapping; a chunk that claims more than
        // what remains ends the walk.
        if (length > size - pos - 8) {
            return;
        }
        const unsigned char* chunk = d + pos + 8;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            out.width = static_cast<int>(be32(chunk));
            out.height = static_cast<int>(be32(chunk + 4));
            out.depth = chunk[8];
            const int colorType = chunk[9];
            // Types 0 and 4 are grey without and with alpha; palette pictures count as RGB.
            out.colorModel
                = (colorType == 0 || colorType == 4) ? QStringLiteral("Gray") : QStringLiteral("RGB");
        } else if (std::memcmp(type, "pHYs", 4) == 0 && length >= 9) {
            const double x = be32(chunk);
            const double y = be32(chunk + 4);
            if (chunk[8] == 1 && x > 0 && y > 0) { // pixels per metre
                // 11811 pixels per metre give about 300 dpi.
                out.dpiWidth = x * 0.0254;
                out.dpiHeight = y * 0.0254;
            }
        } else if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) {
            return;
        }
        // Length, type and checksum take 12 bytes around the data.
        pos += 12 + length;
    }
}

} // namespace

ImageFormatProbe ImageFormatProbe::fromBytes(const unsigned char* data, size_t size)
{
    ImageFormatProbe out;
    if (data == nullptr) {
        return out;
    }
    static const unsigned char pngSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (size >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
        probeJpeg(data, size, out);
    } else if (size >= 8 && std::memcmp(data, pngSignature, 8) == 0) {
        probePng(data, size, out);
    }
    return out;
}
