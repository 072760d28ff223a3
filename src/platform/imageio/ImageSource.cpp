/*
 * Chooses a decoder once, in the constructor, and remembers only the path, the kind and the
 * header's size. JPEG is recognised by its leading bytes, camera raw by MIME type, and whatever is
 * left is offered to Qt, in that order. createImage and copyProperties branch on the stored kind
 * and open the file afresh, so no handle or decoder stays alive between calls. A file that no
 * branch accepts keeps Kind::None, for which both give up at once.
 */
#include "platform/imageio/ImageSource.h"

#include "platform/imageio/ImagePropertyIO.h"
#include "platform/imageio/JpegReader.h"
#include "platform/imageio/RawReader.h"
#include "platform/imageio/SrgbConversion.h"

#include <QColorSpace>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <cmath>

namespace {

const char* const kCameraRawType = "image/x-dcraw";

// Qt refuses to allocate a decoded picture above its limit; the limit is raised to what
// a photo of 20000 by 20000 pixels at 16 bits per channel with alpha needs, no more.
void raiseAllocationLimit()
{
    // The static's initialiser runs once per process, even with several threads. 20000 * 20000 * 8
    // is 3.2e9 bytes, too many for a 32-bit int, hence the doubles; divided into megabytes and
    // rounded up, that is 3052.
    static const bool raised = [] {
        const double bytes = 20000.0 * 20000.0 * 8.0;
        QImageReader::setAllocationLimit(int(std::ceil(bytes / (1024.0 * 1024.0))));
        return true;
    }();
    (void)raised;
}

bool isCameraRaw(const QString& path)
{
    QMimeDatabase db;
    return db.mimeTypeForFile(path).inherits(kCameraRawType);
}

// Brings a Qt-decoded picture to 8-bit RGBX or straight RGBA, converts it to sRGB and
// premultiplies it when it has alpha.
QImage toSrgb8(QImage image)
{
    // Stays empty for a picture that is untagged or already sRGB.
    QByteArray icc;
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb))
        icc = space.iccProfile();
    // A gray profile describes a single channel, so it is tried before the picture is widened to
    // RGBX. A null result falls through to the general path.
    if (!icc.isEmpty() && image.format() == QImage::Format_Grayscale8) {
        QImage converted = SrgbConversion::convertGray(image, icc);
        if (!converted.isNull())
            return converted;
    }
    const bool alpha = image.hasAlphaChannel();
    // Dropping the tag leaves the pixels alone, but keeps the result from carrying the source's
    // profile once its values are sRGB.
    image.setColorSpace(QColorSpace());
    // Alpha must be straight during colour conversion: a value of 200 at half opacity is stored
    // premultiplied as about 100, and the profile's curve would treat it as a darker colour.
    image.convertTo(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (image.isNull())
        return {};
    SrgbConversion::convertInPlace(image, icc);
    if (alpha)
        image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    return image;
}

} // namespace

ImageSource::ImageSource(const QString& path)
    : m_path(path)
{
    raiseAllocationLimit();
    QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable() || info.size() == 0)
        return;
    if (JpegReader::hasJpegSignature(path)) {
        JpegReader jpeg(path);
        if (jpeg.readHeader()) {
            m_kind = Kind::Jpeg;
            m_size = jpeg.size();
        }
        return; // Qt's reader uses the same codec: what it refuses, Qt cannot read either
    }
    // Unlike a refused JPEG, a raw file that LibRaw cannot open still gets a chance with Qt below.
    if (isCameraRaw(path)) {
        RawReader raw(path);
        if (raw.readHeader()) {
            m_kind = Kind::Raw;
            m_size = raw.size();
            return;
        }
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    if (reader.canRead()) {
        m_kind = Kind::Qt;
        m_size = reader.size();
    }
}

QImage ImageSource::createImage(int maxEdge) const
{
    switch (m_kind) {
    case Kind::None:
        return {};
    case Kind::Jpeg: {
        JpegReader jpeg(m_path);
        if (!jpeg.readHeader())
            return {};
        if (jpeg.components() == 1 || jpeg.components() == 3) {
            QImage image = jpeg.decode();
            if (image.isNull())
                return {};
            const QByteArray icc = jpeg.iccProfile();
            // The gray route runs only when the in-place conversion fails on a one-component file.
            // The decoder wrote gray as equal R, G and B, so Grayscale8 recovers the single
            // channel. A profile that cannot be applied does not fail the decode.
            if (!icc.isEmpty() && !SrgbConversion::convertInPlace(image, icc) && jpeg.components() == 1) {
                QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
                QImage converted = SrgbConversion::convertGray(gray, icc);
                if (!converted.isNull())
                    return converted;
            }
            return image;
        }
        break; // CMYK and YCCK: Qt's reader undoes the inversion of such files
    }
    case Kind::Raw: {
        RawReader raw(m_path);
        return raw.decode();
    }
    case Kind::Qt:
        break;
    }
    QImageReader reader(m_path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull())
        return {};
    // The limit is inclusive: with maxEdge 4000, a side of 4000 passes and 4001 gives null. Only
    // pictures read through Qt are checked here; the other branches have returned already.
    if (image.width() > maxEdge || image.height() > maxEdge)
        return {};
    return toSrgb8(std::move(image));
}

bool ImageSource::copyProperties(QVariantMap& properties) const
{
    if (m_kind == Kind::None)
        return false;
    return ImagePropertyIO::readFile(m_path, properties);
}

QStringList ImageSource::readableTypeIdentifiers()
{
    QStringList types;
    for (const QByteArray& t : QImageReader::supportedMimeTypes())
        types << QString::fromLatin1(t);
    types << QString::fromLatin1(kCameraRawType);
    return types;
}

bool ImageSource::isReadableTypeOfFile(const QString& path)
{
    QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(path);
    // Goes by MIME type alone, without trying a decoder, so true does not promise that the file
    // will open.
    for (const QString& readable : readableTypeIdentifiers()) {
        if (type.inherits(readable))
            return true;
    }
    return false;
}
