#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One image file opened for reading. The pixel size comes from the file's header before
// anything is decoded, so that oversized photos can be refused without allocating
// them; the first image is decoded into 8-bit sRGB (the embedded ICC profile applied),
// RGBX8888 for opaque pictures and RGBA8888_Premultiplied for pictures with alpha.
// The EXIF orientation is not applied here. JPEG is read with libjpeg-turbo, camera raw
// with LibRaw, every other type with Qt's image plugins.
class ImageSource {
public:
    explicit ImageSource(const QString& path);

    // True when the file exists and a decoder knows its type.
    bool isValid() const { return m_kind != Kind::None; }
    // The pixel size from the header; invalid when the header gives none.
    QSize pixelSize() const { return m_size; }
    // Decodes the first image; null when it cannot be decoded (or is larger than
    // maxEdge, for types whose header gave no size).
    QImage createImage(int maxEdge) const;
    // The property dictionary of the first image (keys of ImagePropertyKeys.h); false
    // when the file's metadata cannot be read.
    bool copyProperties(QVariantMap& properties) const;

    // The types that can be read, as MIME names: Qt's readable types plus camera raw
    // ("image/x-dcraw", of which every raw type is a kind).
    static QStringList readableTypeIdentifiers();
    // Whether a file's type (or a type it is a kind of) is among the readable ones.
    static bool isReadableTypeOfFile(const QString& path);

private:
    enum class Kind { None, Jpeg, Raw, Qt };
    QString m_path;
    Kind m_kind = Kind::None;
    QSize m_size;
};
