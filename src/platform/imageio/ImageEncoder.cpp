#include "platform/imageio/ImageEncoder.h"

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImagePropertyIO.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <gif_lib.h>
#include <lcms2.h>
#include <libimagequant.h>
#include <memory>
#include <turbojpeg.h>
#include <vector>

namespace IP = ImageProperty;

namespace {

const QString kJpeg = QStringLiteral("image/jpeg");
const QString kTiff = QStringLiteral("image/tiff");
const QString kPng = QStringLiteral("image/png");
const QString kGif = QStringLiteral("image/gif");
const QString kBmp = QStringLiteral("image/bmp");

void logError(const QString& message)
{
    Log::line(QStringLiteral("ERROR: ") + message);
}

double numberOr(const QVariantMap& map, const QString& key, double fallback)
{
    bool ok = false;
    const double v = map.value(key).toDouble(&ok);
    return ok && std::isfinite(v) ? v : fallback;
}

double dpiOf(const QVariantMap& properties, const QString& key)
{
    const double dpi = numberOr(properties, key, 72.0);
    return dpi >= 1.0 ? dpi : 72.0;
}

int dotsPerMeter(double dpi)
{
    return int(std::lround(std::min(dpi, 1.0e6) / 0.0254));
}

// The JPEG quality 1..100 of the dictionary's lossy quality 0..1 (80 without one).
int jpegQuality(const QVariantMap& properties)
{
    const double q = numberOr(properties, IP::LossyCompressionQuality, 0.8);
    return std::clamp(int(std::lround(q * 100.0)), 1, 100);
}

bool tiffLzw(const QVariantMap& properties)
{
    return numberOr(properties.value(IP::TiffDictionary).toMap(), IP::Tiff::Compression, 1.0) == 5.0;
}

// The file of an encoded JPEG (size bytes at jpeg) in one copy: the JFIF density set
// (units: dots per inch) and the sRGB profile spliced in as an APP2 segment right after
// the JFIF segment. Each copy of a file of megabytes costs fresh pages, so none is made twice.
QByteArray finishJpeg(const unsigned char* jpeg, size_t size, double dpiX, double dpiY)
{
    const bool jfif
        = size > 20 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 && std::memcmp(jpeg + 6, "JFIF\0", 5) == 0;
    const size_t insertAt = jfif ? std::min(size, size_t(4) + ((size_t(jpeg[4]) << 8) | jpeg[5])) : 2;
    const QByteArray& icc = ImageEncoder::srgbProfile();
    const int length = 2 + 14 + int(icc.size());
    QByteArray file;
    file.reserve(qsizetype(size) + 4 + 14 + icc.size());
    file.append(reinterpret_cast<const char*>(jpeg), qsizetype(insertAt));
    if (jfif) {
        const auto put16 = [&file](int i, double v) {
            const int n = std::clamp(int(std::lround(v)), 1, 65535);
            file[i] = char(n >> 8);
            file[i + 1] = char(n & 0xFF);
        };
        file[13] = 1;
        put16(14, dpiX);
        put16(16, dpiY);
    }
    file.append("\xFF\xE2", 2).append(char(length >> 8)).append(char(length & 0xFF));
    file.append("ICC_PROFILE", 11).append('\0').append(char(1)).append(char(1));
    file.append(icc);
    file.append(reinterpret_cast<const char*>(jpeg) + insertAt, qsizetype(size - insertAt));
    return file;
}

QByteArray encodeJpeg(const QImage& source, const QVariantMap& properties)
{
    // The processed pictures (RGBX) and the opaque 32-bit ones go in as they are;
    // the rest, gray ones too, as RGB, so that the embedded sRGB profile fits.
    const bool rgbx = source.format() == QImage::Format_RGBX8888;
    QImage image = source;
    if (!rgbx && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32); // alpha dropped: JPEG has none
    if (image.isNull())
        return {};
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()),
        image.height(), rgbx ? TJPF_RGBX : TJPF_BGRX, &out, &size, TJSAMP_420, jpegQuality(properties), 0);
    QByteArray bytes;
    if (rc == 0 && out && size > 0)
        bytes = finishJpeg(out, size, dpiOf(properties, IP::DpiWidth), dpiOf(properties, IP::DpiHeight));
    else
        logError(QStringLiteral("could not encode the JPEG image: %1")
                     .arg(QString::fromLocal8Bit(tjGetErrorStr2(handle))));
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// TIFF, PNG and BMP through the Qt writers, which also store the resolution
// (and, for TIFF and PNG, the profile).
QByteArray encodeWithQt(
    const QImage& source, const QVariantMap& properties, const char* format, bool embedProfile)
{
    QImage image = source;
    image.setDotsPerMeterX(dotsPerMeter(dpiOf(properties, IP::DpiWidth)));
    image.setDotsPerMeterY(dotsPerMeter(dpiOf(properties, IP::DpiHeight)));
    if (embedProfile)
        image.setColorSpace(QColorSpace::fromIccProfile(ImageEncoder::srgbProfile()));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (qstrcmp(format, "tiff") == 0)
        writer.setCompression(tiffLzw(properties) ? 1 : 0);
    if (!writer.write(image)) {
        logError(QStringLiteral("could not encode the %1 image: %2")
                     .arg(QString::fromLatin1(format).toUpper(), writer.errorString()));
        return {};
    }
    return bytes;
}

struct LiqDeleter {
    void operator()(liq_attr* p) const { liq_attr_destroy(p); }
    void operator()(liq_image* p) const { liq_image_destroy(p); }
    void operator()(liq_result* p) const { liq_result_destroy(p); }
};

int gifWrite(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

// A palette image quantised with libimagequant; the palette entry that is most
// transparent becomes the transparent colour when it is below half opacity.
QByteArray encodeGif(const QImage& source)
{
    const QImage rgba = source.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull() || rgba.width() > 65535 || rgba.height() > 65535) {
        logError(QStringLiteral("could not encode the GIF image: a GIF holds at most 65535 pixels a side"));
        return {};
    }
    const int w = rgba.width(), h = rgba.height();
    std::unique_ptr<liq_attr, LiqDeleter> attr(liq_attr_create());
    if (!attr)
        return {};
    // Rows of a QImage may be padded, so hand them over row by row.
    std::vector<const unsigned char*> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        rows[size_t(y)] = rgba.constScanLine(y);
    std::unique_ptr<liq_image, LiqDeleter> liqImage(liq_image_create_rgba_rows(
        attr.get(), reinterpret_cast<void**>(const_cast<unsigned char**>(rows.data())), w, h, 0));
    if (!liqImage)
        return {};
    liq_result* rawResult = nullptr;
    if (liq_image_quantize(liqImage.get(), attr.get(), &rawResult) != LIQ_OK || !rawResult) {
        logError(QStringLiteral("could not quantise the GIF image"));
        return {};
    }
    std::unique_ptr<liq_result, LiqDeleter> result(rawResult);
    std::vector<unsigned char> indexes(size_t(w) * size_t(h));
    if (liq_write_remapped_image(result.get(), liqImage.get(), indexes.data(), indexes.size()) != LIQ_OK)
        return {};
    const liq_palette* palette = liq_get_palette(result.get());

    GifColorType colors[256] = {};
    int transparent = -1;
    int lowestAlpha = 128;
    for (unsigned i = 0; i < palette->count && i < 256; ++i) {
        colors[i] = { palette->entries[i].r, palette->entries[i].g, palette->entries[i].b };
        if (palette->entries[i].a < lowestAlpha) {
            lowestAlpha = palette->entries[i].a;
            transparent = int(i);
        }
    }
    int bits = 1;
    while ((1u << bits) < palette->count)
        ++bits;
    ColorMapObject* map = GifMakeMapObject(1 << bits, colors);
    if (!map)
        return {};

    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, gifWrite, &error);
    bool ok = gif != nullptr;
    if (ok) {
        EGifSetGifVersion(gif, true);
        ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK;
        if (ok && transparent >= 0) {
            GraphicsControlBlock gcb = {};
            gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
            gcb.DelayTime = 0;
            gcb.TransparentColor = transparent;
            GifByteType extension[4];
            EGifGCBToExtension(&gcb, extension);
            ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y)
            ok = EGifPutLine(gif, indexes.data() + size_t(y) * size_t(w), w) == GIF_OK;
        if (EGifCloseFile(gif, &error) != GIF_OK)
            ok = false;
    }
    GifFreeMapObject(map);
    if (!ok) {
        logError(QStringLiteral("could not encode the GIF image: %1")
                     .arg(QString::fromLatin1(GifErrorString(error))));
        return {};
    }
    return bytes;
}

} // namespace

const QByteArray& ImageEncoder::srgbProfile()
{
    static const QByteArray profile = [] {
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsMLU* description = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(description, "en", "US", "sRGB");
        cmsWriteTag(srgb, cmsSigProfileDescriptionTag, description);
        cmsMLUfree(description);
        cmsUInt32Number size = 0;
        cmsSaveProfileToMem(srgb, nullptr, &size);
        QByteArray icc(qsizetype(size), '\0');
        cmsSaveProfileToMem(srgb, icc.data(), &size);
        cmsCloseProfile(srgb);
        return icc;
    }();
    return profile;
}

bool ImageEncoder::isSupportedType(const QString& type)
{
    return type == kJpeg || type == kTiff || type == kPng || type == kGif || type == kBmp;
}

QByteArray ImageEncoder::encode(const QImage& image, const QString& type, const QVariantMap& properties)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
        logError(QStringLiteral("could not encode the image: it is empty"));
        return {};
    }
    if (type == kJpeg)
        return encodeJpeg(image, properties);
    if (type == kTiff)
        return encodeWithQt(image, properties, "tiff", true);
    if (type == kPng)
        return encodeWithQt(image, properties, "png", true);
    if (type == kBmp)
        return encodeWithQt(image, properties, "bmp", false);
    if (type == kGif)
        return encodeGif(image);
    logError(QStringLiteral("could not encode the image: the file type %1 is not supported").arg(type));
    return {};
}

QByteArray ImageEncoder::encodeWithProperties(
    const QImage& image, const QString& type, const QVariantMap& properties)
{
    QByteArray bytes = encode(image, type, properties);
    if (bytes.isEmpty())
        return {};
    if (type == kJpeg || type == kTiff || type == kPng) {
        QVariantMap written = properties;
        written.insert(IP::PixelWidth, image.width());
        written.insert(IP::PixelHeight, image.height());
        if (!ImagePropertyIO::writeIntoEncoded(bytes, written))
            return {};
    }
    return bytes;
}

bool ImageEncoder::writeImageToFile(
    const QImage& image, const QString& path, const QString& type, const QVariantMap& properties)
{
    return writeEncodedFile(encodeWithProperties(image, type, properties), path);
}

bool ImageEncoder::writeEncodedFile(const QByteArray& bytes, const QString& path, QString* reason)
{
    if (bytes.isEmpty())
        return false;
    const FileResult written = AtomicFile::write(path, bytes);
    if (!written) {
        logError(QStringLiteral("could not write the image file %1: %2").arg(path, written.reason));
        if (reason)
            *reason = written.reason;
        return false;
    }
    return true;
}
