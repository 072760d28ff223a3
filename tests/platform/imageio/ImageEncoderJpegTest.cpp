// The JPEG encoder's files made of strips: whatever the picture's size and pixel format,
// the file decodes to exactly the pixels of the picture encoded in one piece, its restart
// intervals are laid out as its strips, and its bytes do not depend on the threads.
#include "engine/BandRunner.h"
#include "platform/imageio/ImageEncoder.h"
#include "platform/imageio/ImagePropertyKeys.h"
#include "platform/imageio/JpegReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>
#include <turbojpeg.h>
#include <vector>

namespace IP = ImageProperty;

namespace {

// Noise over a gradient: every block has detail, and the entropy-coded data has 0xFF bytes.
QImage busyPicture(int w, int h, QImage::Format format)
{
    QImage image(w, h, format);
    uint32_t seed = 12345u + uint32_t(w) * 31u + uint32_t(h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 26);
            image.setPixel(x, y,
                qRgb((x * 255 / w + noise) & 0xFF, (y * 255 / h + 2 * noise) & 0xFF, (x + y + noise) & 0xFF));
        }
    return image;
}

// The picture in one piece, as the encoder made every file before it used strips.
QByteArray wholeEncode(const QImage& image, int quality)
{
    tjhandle handle = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    const int rc = tjCompress2(handle, image.constBits(), image.width(), int(image.bytesPerLine()),
        image.height(), image.format() == QImage::Format_RGBX8888 ? TJPF_RGBX : TJPF_BGRX, &out, &size,
        TJSAMP_420, quality, 0);
    QByteArray bytes
        = rc == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(size)) : QByteArray();
    tjFree(out);
    tjDestroy(handle);
    return bytes;
}

// The decoded RGB pixels, empty when the file does not decode.
std::vector<unsigned char> decodedPixels(const QByteArray& jpeg)
{
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, subsampling = 0, colorspace = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    std::vector<unsigned char> pixels;
    if (tjDecompressHeader3(handle, data, (unsigned long)jpeg.size(), &w, &h, &subsampling, &colorspace)
        == 0) {
        pixels.resize(size_t(w) * size_t(h) * 3);
        if (tjDecompress2(handle, data, (unsigned long)jpeg.size(), pixels.data(), w, 0, h, TJPF_RGB, 0) != 0)
            pixels.clear();
    }
    tjDestroy(handle);
    return pixels;
}

// The picture the application's own reader makes of the file.
QImage readBack(const QByteArray& jpeg, const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return {};
    file.close();
    return JpegReader(path).decode();
}

// What the segments up to the scan say, and the restart markers in the scan's data.
struct Layout {
    int height = 0;
    int restartInterval = 0;
    int restarts = 0;
    bool restartsInOrder = true;
};

Layout layoutOf(const QByteArray& jpeg)
{
    const auto* p = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype n = jpeg.size();
    Layout layout;
    qsizetype at = 2;
    while (at + 4 <= n && p[at] == 0xFF) {
        const int marker = p[at + 1];
        const int length = (p[at + 2] << 8) | p[at + 3];
        if (marker >= 0xC0 && marker <= 0xC2)
            layout.height = (p[at + 5] << 8) | p[at + 6];
        if (marker == 0xDD)
            layout.restartInterval = (p[at + 4] << 8) | p[at + 5];
        at += 2 + length;
        if (marker == 0xDA)
            break;
    }
    for (; at + 1 < n; ++at)
        if (p[at] == 0xFF && p[at + 1] >= 0xD0 && p[at + 1] <= 0xD7) {
            layout.restartsInOrder = layout.restartsInOrder && p[at + 1] == 0xD0 + layout.restarts % 8;
            ++layout.restarts;
        }
    return layout;
}

QVariantMap qualityOf(int quality)
{
    return { { IP::LossyCompressionQuality, quality / 100.0 } };
}

struct StripCase {
    int width, height;
    int strips; // of 64 rows (4 MCU rows)
    int quality;
};

} // namespace

TEST(ImageEncoderJpegTest, StripsDecodeToTheOnePieceEncodesPixels)
{
    QTemporaryDir dir;
    const StripCase cases[] = {
        { 17, 9, 1, 90 }, // shorter than a strip, neither side a multiple of 16
        { 33, 64, 1, 90 }, // exactly one strip
        { 61, 65, 2, 80 }, // a last strip of one row
        { 45, 1000, 16, 95 }, // a partial last strip
        { 300, 700, 11, 75 }, // more strips than restart markers' numbers
        { 1, 700, 11, 90 }, // one pixel wide
        { 700, 1, 1, 90 }, // one pixel high
        { 4099, 520, 9, 30 },
    };
    for (const StripCase& c : cases)
        for (const QImage::Format format : { QImage::Format_RGBX8888, QImage::Format_RGB32 }) {
            SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << int(format));
            const QImage picture = busyPicture(c.width, c.height, format);
            const QByteArray made
                = ImageEncoder::encode(picture, QStringLiteral("image/jpeg"), qualityOf(c.quality));
            const QByteArray whole = wholeEncode(picture, c.quality);
            ASSERT_FALSE(made.isEmpty());
            ASSERT_FALSE(whole.isEmpty());

            const Layout layout = layoutOf(made);
            EXPECT_EQ(layout.height, c.height);
            EXPECT_EQ(layout.restartInterval, c.strips > 1 ? 4 * ((c.width + 15) / 16) : 0);
            EXPECT_EQ(layout.restarts, c.strips - 1);
            EXPECT_TRUE(layout.restartsInOrder);

            const std::vector<unsigned char> pixels = decodedPixels(made);
            ASSERT_EQ(pixels.size(), size_t(c.width) * size_t(c.height) * 3);
            EXPECT_TRUE(pixels == decodedPixels(whole));
            const QImage back = readBack(made, dir, "made.jpg");
            ASSERT_EQ(back.size(), picture.size());
            EXPECT_TRUE(back == readBack(whole, dir, "whole.jpg"));
        }
}

TEST(ImageEncoderJpegTest, PicturesTallerThanTheEncoderTakesFailAsInOnePiece)
{
    // Each strip is short enough, the whole picture is not.
    const QImage picture = busyPicture(2, 65501, QImage::Format_RGBX8888);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(ImageEncoder::encode(picture, QStringLiteral("image/jpeg"), qualityOf(90)).isEmpty());
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("could not encode the JPEG image"), std::string::npos);
    EXPECT_TRUE(wholeEncode(picture, 90).isEmpty());
}

TEST(ImageEncoderJpegTest, TheFilesBytesDoNotDependOnTheThreadsThatMadeIt)
{
    const QImage picture = busyPicture(1200, 3000, QImage::Format_RGBX8888);
    const QVariantMap properties = qualityOf(90);
    const QByteArray alone = ImageEncoder::encode(picture, QStringLiteral("image/jpeg"), properties);
    ASSERT_FALSE(alone.isEmpty());
    for (int run = 0; run < 3; ++run) {
        GLMCPP::BandRunner::Scope bands;
        EXPECT_EQ(ImageEncoder::encode(picture, QStringLiteral("image/jpeg"), properties), alone);
    }
}

TEST(ImageEncoderJpegTest, StripsTheEncoderWasSetToMakeOtherwiseAreNotJoined)
{
    // The encoder's own settings from the environment: each strip with its own Huffman
    // tables, with restart markers of its own, or progressive. The picture is then encoded
    // in one piece.
    const QImage picture = busyPicture(200, 700, QImage::Format_RGBX8888);
    const std::vector<unsigned char> expected = decodedPixels(wholeEncode(picture, 90));
    for (const char* variable : { "TJ_OPTIMIZE", "TJ_RESTART", "TJ_PROGRESSIVE" }) {
        SCOPED_TRACE(variable);
        qputenv(variable, "1");
        const QByteArray made = ImageEncoder::encode(picture, QStringLiteral("image/jpeg"), qualityOf(90));
        qunsetenv(variable);
        ASSERT_FALSE(made.isEmpty());
        EXPECT_TRUE(decodedPixels(made) == expected);
        EXPECT_NE(layoutOf(made).restartInterval, 4 * 13); // not the strips' interval
    }
}
