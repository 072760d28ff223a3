#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

// The encoding half of the image IO layer: a picture encoded in memory as JPEG,
// TIFF, PNG, GIF or BMP (file types named by their MIME names), the property
// dictionary written into it, then one atomic write of the whole file. The
// dictionary's top level gives the encoder its settings: the lossy quality
// (0..1), the TIFF compression (5 LZW, else none) from the TIFF group, and the
// resolution. Failures give false or an empty result and one "ERROR: " line.
class ImageEncoder {
public:
    static bool isSupportedType(const QString& type);

    // The picture alone in the type's encoding, with the sRGB profile embedded
    // where the format takes one; empty when it cannot be encoded.
    static QByteArray encode(const QImage& image, const QString& type, const QVariantMap& properties);

    // The whole file in memory: the picture encoded with the dictionary written
    // into it (with the picture's own size; GIF and BMP carry no metadata);
    // empty when it cannot be made.
    static QByteArray encodeWithProperties(
        const QImage& image, const QString& type, const QVariantMap& properties);

    // Writes the file of encodeWithProperties and replaces the file at path in one
    // step: a temporary file in the same folder renamed over the target, so a
    // failed write leaves an existing file as it was.
    static bool writeImageToFile(
        const QImage& image, const QString& path, const QString& type, const QVariantMap& properties);
    // The same write for bytes encodeWithProperties made earlier; false for none.
    // A failed write logs the system's reason and, with reason, gives it to the caller.
    static bool writeEncodedFile(const QByteArray& bytes, const QString& path, QString* reason = nullptr);

    // The sRGB profile embedded in exported files.
    static const QByteArray& srgbProfile();
};
