#pragma once

#include <QByteArray>
#include <QImage>

// Turns decoded pictures into sRGB with LittleCMS, from the ICC profile embedded in
// their file. Pictures without a profile are taken as sRGB already.
class SrgbConversion {
public:
    // Converts an 8-bit RGBX8888 or RGBA8888 (not premultiplied) picture in place.
    // A profile that cannot be read, or whose colour space is neither RGB nor gray,
    // leaves the pixels as they are and returns false; an empty profile returns true.
    static bool convertInPlace(QImage& image, const QByteArray& iccProfile);
    // Converts an 8-bit gray picture with a gray profile into a new RGBX8888 picture;
    // null when the profile is no gray profile.
    static QImage convertGray(const QImage& gray, const QByteArray& iccProfile);
};
