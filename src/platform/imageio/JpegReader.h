#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Reads JPEG files with libjpeg-turbo: the header alone (size, components, ICC profile)
// and the whole picture as 8-bit RGBX. A file that ends before its picture does is a
// failure, not a picture with a grey tail.
class JpegReader {
public:
    explicit JpegReader(const QString& path);

    // Reads the header; false when the file is no readable JPEG.
    bool readHeader();
    QSize size() const { return m_size; }
    // 1 gray, 3 YCbCr or RGB, 4 CMYK or YCCK.
    int components() const { return m_components; }
    // The ICC profile of the APP2 segments, empty when there is none.
    QByteArray iccProfile() const { return m_icc; }

    // Decodes the picture, gray and colour alike, into RGBX8888 (without colour
    // management); null on failure or for 4-component files.
    QImage decode();

    // Whether the file starts with the JPEG signature.
    static bool hasJpegSignature(const QString& path);

private:
    QString m_path;
    QSize m_size;
    int m_components = 0;
    QByteArray m_icc;
};
