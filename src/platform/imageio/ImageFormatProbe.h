#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <optional>

// What the header of a JPEG or PNG file says about its picture, found without
// decoding it: pixel size, bits per sample, colour model and the resolution
// that the JFIF density or the PNG pHYs chunk gives. Fields stay empty for
// other formats or when the header does not say.
struct ImageFormatProbe {
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> depth;
    QString colorModel;
    std::optional<double> dpiWidth;
    std::optional<double> dpiHeight;

    // Reads the header of an encoded file held in memory; never reads past size.
    static ImageFormatProbe fromBytes(const unsigned char* data, size_t size);
};
