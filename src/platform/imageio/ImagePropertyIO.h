#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The metadata half of the image IO layer: reads the property dictionary of a
// file's first image (keys of platform/imageio/ImagePropertyKeys.h) and writes
// such a dictionary back into an encoded JPEG, TIFF or PNG. Failures never throw:
// they give false and one "ERROR: " line on stderr.
class ImagePropertyIO {
public:
    // Fills properties (replacing what it held) from the file at path: the picture's
    // size, resolution, depth, colour model and profile name, and the TIFF, Exif,
    // ExifAux, IPTC (with its creator contact) and GPS groups. Every group is
    // present, possibly empty. False when the file cannot be read as an image.
    static bool readFile(const QString& path, QVariantMap& properties);

    // As readFile, for an encoded image held in memory.
    static bool readData(const QByteArray& data, QVariantMap& properties);

    // Replaces the metadata of the encoded image in place by the dictionary's:
    // every value it holds is written, the original's tags that no key names (kept
    // in the groups' OtherTags and OtherXmp entries) are carried over, and the
    // encoded picture's own structure is kept. False (and encoded unchanged) when
    // the image cannot take metadata.
    static bool writeIntoEncoded(QByteArray& encoded, const QVariantMap& properties);
};
