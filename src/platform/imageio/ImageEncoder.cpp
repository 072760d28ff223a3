#include "platform/imageio/ImageEncoder.h"

#include "engine/BandRunner.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Log.h"
#include "platform/imageio/ImagePropertyIO.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "platform/imageio/JpegSegments.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <gif_lib.h>
#include <lcms2.h>
#include <libimagequant.h>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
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

// A run of bytes of an encoded JPEG; the file is made of several when it was encoded in strips.
struct JpegPiece {
    const unsigned char* data;
    size_t size;
};

// The file of an encoded JPEG (its pieces one after another; the first holds the headers)
// in one copy: the JFIF density set (units: dots per inch) and the sRGB profile spliced in
// as an APP2 segment right after the JFIF segment. Each copy of a file of megabytes costs
// fresh pages, so none is made twice.
QByteArray finishJpeg(std::span<const JpegPiece> pieces, double dpiX, double dpiY)
{
    const unsigned char* jpeg = pieces.front().data;
    const size_t size = pieces.front().size;
    const bool jfif
        = size > 20 && jpeg[2] == 0xFF && jpeg[3] == 0xE0 && std::memcmp(jpeg + 6, "JFIF\0", 5) == 0;
    const size_t insertAt = jfif ? std::min(size, size_t(4) + ((size_t(jpeg[4]) << 8) | jpeg[5])) : 2;
    const QByteArray& icc = ImageEncoder::srgbProfile();
    const int length = 2 + 14 + int(icc.size());
    size_t total = 0;
    for (const JpegPiece& piece : pieces)
        total += piece.size;
    QByteArray file;
    file.reserve(qsizetype(total) + 4 + 14 + icc.size());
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
    for (const JpegPiece& piece : pieces.subspan(1))
        file.append(reinterpret_cast<const char*>(piece.data), qsizetype(piece.size));
    return file;
}

// What the JPEG encodes share: the picture's rows and the encoder's settings.
struct JpegInput {
    const unsigned char* bits;
    int width, height, bytesPerLine;
    int pixelFormat, quality;
    double dpiX, dpiY;
};

void logJpegError(const char* reason)
{
    logError(QStringLiteral("could not encode the JPEG image: %1").arg(QString::fromLocal8Bit(reason)));
}

// The whole picture in one encode, on the calling thread.
QByteArray encodeJpegWhole(const JpegInput& in)
{
    tjhandle handle = tjInitCompress();
    if (!handle)
        return {};
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, in.bits, in.width, in.bytesPerLine, in.height, in.pixelFormat, &out,
        &size, TJSAMP_420, in.quality, 0);
    QByteArray bytes;
    if (rc == 0 && out && size > 0)
        bytes = finishJpeg(std::array { JpegPiece { out, size } }, in.dpiX, in.dpiY);
    else
        logJpegError(tjGetErrorStr2(handle));
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// Pictures taller than one strip are encoded in strips of whole MCU rows (16 pixel rows in
// 4:2:0), each on its own and on the processors that are free, and joined as the restart
// intervals of one baseline scan. The encoder converts colour per row, averages chroma
// within MCU rows and transforms blocks on their own, so each strip's coefficients are the
// whole picture's; a strip's scan starts with DC predictions 0 and ends padded with 1 bits,
// as a restart interval does. The file thus decodes to the pixels of the one-piece encode.
// The strip height depends on the width alone, so the file's bytes never depend on how
// many threads made it. Strips of 64 rows keep every free processor busy to the end of
// a large picture's encode; each costs some 3 bytes of the file and little time.
constexpr int kStripMcuRows = 4;
constexpr int kMcuSize = 16;
constexpr int kMaxRestartInterval = 65535;
constexpr int kMaxJpegSide = 65500; // the encoder's largest side

// Pixel rows per strip: at most kStripMcuRows MCU rows, fewer where a strip's MCUs would not
// fit in a restart interval.
int jpegStripRows(int width)
{
    const int mcusPerRow = (width + kMcuSize - 1) / kMcuSize;
    return kMcuSize * std::clamp(kMaxRestartInterval / std::max(mcusPerRow, 1), 1, kStripMcuRows);
}

struct TjFree {
    void operator()(unsigned char* p) const { tjFree(p); }
};

// One strip's encoded file and where its parts lie: the SOS segment starts at sos, the
// entropy-coded data at scan and runs to the EOI that ends the file.
struct JpegStrip {
    std::unique_ptr<unsigned char, TjFree> bytes;
    size_t size = 0;
    size_t sofHeight = 0; // offset of the frame's height field
    size_t sos = 0;
    size_t scan = 0;
    bool joinable = false;
};

// Finds a strip's parts by walking its segments. False for anything but headers, one
// baseline frame and one scan whose data holds no marker but its stuffed 0xFF bytes until
// the final EOI: a strip of another kind cannot become a restart interval.
bool parseJpegStrip(JpegStrip& strip)
{
    const unsigned char* p = strip.bytes.get();
    const size_t n = strip.size;
    bool frame = false;
    const std::optional<JpegSegment> scan = walkJpegHeaders(p, n, [&](const JpegSegment& segment) {
        const unsigned char marker = segment.marker;
        if (marker == 0xC0) { // baseline frame: precision, height, width, components
            if (frame || segment.end - segment.at < 10)
                return false;
            frame = true;
            strip.sofHeight = segment.at + 5;
            return true;
        }
        if (marker == 0xDA)
            return frame;
        // Only tables, application segments and comments besides.
        return marker == 0xDB || marker == 0xC4 || marker == 0xFE || (marker & 0xF0) == 0xE0;
    });
    if (!scan)
        return false;
    strip.sos = scan->at;
    strip.scan = scan->end;
    if (n < strip.scan + 2 || p[n - 2] != 0xFF || p[n - 1] != 0xD9)
        return false;
    const unsigned char* end = p + n - 2;
    for (const unsigned char* q = p + strip.scan; q < end; q += 2) {
        q = static_cast<const unsigned char*>(std::memchr(q, 0xFF, size_t(end - q)));
        if (!q)
            break;
        if (q + 1 >= end || q[1] != 0x00)
            return false;
    }
    return true;
}

// Whether a later strip's headers are the first one's but for the frame's height.
bool sameJpegHeaders(const JpegStrip& first, const JpegStrip& other)
{
    const unsigned char* a = first.bytes.get();
    const unsigned char* b = other.bytes.get();
    return other.sofHeight == first.sofHeight && other.scan == first.scan
        && std::memcmp(a, b, first.sofHeight) == 0
        && std::memcmp(a + first.sofHeight + 2, b + first.sofHeight + 2, first.scan - first.sofHeight - 2)
        == 0;
}

// The picture encoded in strips of rows rows; nullopt when the strips cannot be joined
// (the encoder was set to make another kind of file), empty when a strip failed.
std::optional<QByteArray> encodeJpegInStrips(const JpegInput& in, int rows)
{
    const size_t count = size_t((in.height + rows - 1) / rows);
    std::vector<JpegStrip> strips(count);
    std::atomic<bool> failed { false };
    std::mutex errorMutex;
    std::string error;
    GLMCPP::BandRunner::run(count, 1, [&](size_t first, size_t last) {
        tjhandle handle = tjInitCompress(); // one per band: a handle is not shared between threads
        if (!handle) {
            failed = true;
            return;
        }
        for (size_t k = first; k < last && !failed; ++k) {
            const int y = int(k) * rows;
            JpegStrip& strip = strips[k];
            unsigned char* out = nullptr;
            unsigned long size = 0;
            const int rc = tjCompress2(handle, in.bits + size_t(y) * size_t(in.bytesPerLine), in.width,
                in.bytesPerLine, std::min(rows, in.height - y), in.pixelFormat, &out, &size, TJSAMP_420,
                in.quality, 0);
            strip.bytes.reset(out);
            strip.size = size;
            if (rc != 0 || !out || size == 0) {
                std::lock_guard lock(errorMutex);
                if (!failed.exchange(true))
                    error = tjGetErrorStr2(handle);
                break;
            }
            strip.joinable = parseJpegStrip(strip);
        }
        tjDestroy(handle);
    });
    if (failed) {
        logJpegError(error.empty() ? "the encoder could not start" : error.c_str());
        return QByteArray();
    }
    const JpegStrip& head = strips.front();
    for (const JpegStrip& strip : strips)
        if (!strip.joinable || !sameJpegHeaders(head, strip))
            return std::nullopt;

    // The first strip's headers with the whole picture's height, the restart interval, its
    // SOS; then each strip's data, the next restart marker between two strips; then EOI.
    const unsigned char* headBytes = head.bytes.get();
    std::vector<unsigned char> headers(headBytes, headBytes + head.sos);
    headers[head.sofHeight] = (unsigned char)(in.height >> 8);
    headers[head.sofHeight + 1] = (unsigned char)(in.height & 0xFF);
    const int interval = rows / kMcuSize * ((in.width + kMcuSize - 1) / kMcuSize);
    const unsigned char restart[]
        = { 0xFF, 0xDD, 0x00, 0x04, (unsigned char)(interval >> 8), (unsigned char)(interval & 0xFF) };
    headers.insert(headers.end(), std::begin(restart), std::end(restart));
    headers.insert(headers.end(), headBytes + head.sos, headBytes + head.scan);
    static const unsigned char kMarkers[9][2] = { { 0xFF, 0xD0 }, { 0xFF, 0xD1 }, { 0xFF, 0xD2 },
        { 0xFF, 0xD3 }, { 0xFF, 0xD4 }, { 0xFF, 0xD5 }, { 0xFF, 0xD6 }, { 0xFF, 0xD7 }, { 0xFF, 0xD9 } };
    std::vector<JpegPiece> pieces { { headers.data(), headers.size() } };
    pieces.reserve(2 * count + 1);
    for (size_t k = 0; k < count; ++k) {
        const JpegStrip& strip = strips[k];
        pieces.push_back({ strip.bytes.get() + strip.scan, strip.size - 2 - strip.scan });
        pieces.push_back({ kMarkers[k + 1 < count ? k % 8 : 8], 2 });
    }
    return finishJpeg(pieces, in.dpiX, in.dpiY);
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
    const JpegInput in { image.constBits(), image.width(), image.height(), int(image.bytesPerLine()),
        rgbx ? TJPF_RGBX : TJPF_BGRX, jpegQuality(properties), dpiOf(properties, IP::DpiWidth),
        dpiOf(properties, IP::DpiHeight) };
    const int rows = jpegStripRows(in.width);
    // Pictures larger than the encoder takes fail in one piece, as their strips would not.
    if (in.height > rows && in.width <= kMaxJpegSide && in.height <= kMaxJpegSide) {
        if (std::optional<QByteArray> joined = encodeJpegInStrips(in, rows))
            return std::move(*joined);
    }
    return encodeJpegWhole(in);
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
