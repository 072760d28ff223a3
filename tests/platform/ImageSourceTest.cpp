// Header-first sizes, decoding into sRGB and refusals of broken files.
#include "platform/imageio/ImageSource.h"

#include "engine/BufferPool.h"
#include "support/PhotoFixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Linear RGB to XYZ from the primaries and the white point (chromaticities).
std::array<double, 9> rgbToXyz(const double xy[3][2], double wx, double wy)
{
    // Row-major 3x3 with one primary per column, each scaled to Y = 1. The red primary 0.64, 0.33
    // gives the column 1.939, 1, 0.0909.
    double m[9];
    for (int c = 0; c < 3; ++c) {
        m[0 + c] = xy[c][0] / xy[c][1];
        m[3 + c] = 1.0;
        m[6 + c] = (1 - xy[c][0] - xy[c][1]) / xy[c][1];
    }
    // XYZ of the white point at Y = 1; for 0.3127, 0.3290 that is about 0.9505, 1, 1.0891.
    const double W[3] = { wx / wy, 1.0, (1 - wx - wy) / wy };
    // Solve m * s = W by Cramer's rule.
    auto det = [](const double* a) {
        return a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6])
            + a[2] * (a[3] * a[7] - a[4] * a[6]);
    };
    // The division by d below needs a non-zero determinant, which holds as long as the three
    // primaries do not lie on one line.
    const double d = det(m);
    std::array<double, 9> out {};
    for (int c = 0; c < 3; ++c) {
        // For each primary, t is m with column c replaced by the white point, so det(t) / d is how
        // much of that primary the white needs. With its columns scaled by these amounts, the
        // result maps linear 1, 1, 1 exactly to W.
        double t[9];
        std::copy(m, m + 9, t);
        for (int r = 0; r < 3; ++r)
            t[3 * r + c] = W[r];
        const double s = det(t) / d;
        for (int r = 0; r < 3; ++r)
            out[3 * r + c] = m[3 * r + c] * s;
    }
    return out;
}

// Adjugate divided by the determinant, row-major in and out. A singular matrix has no inverse and
// would divide by zero; the matrices built by rgbToXyz from real primaries are not singular.
std::array<double, 9> inverse(const std::array<double, 9>& a)
{
    const double d = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6])
        + a[2] * (a[3] * a[7] - a[4] * a[6]);
    return { (a[4] * a[8] - a[5] * a[7]) / d, (a[2] * a[7] - a[1] * a[8]) / d,
        (a[1] * a[5] - a[2] * a[4]) / d, (a[5] * a[6] - a[3] * a[8]) / d, (a[0] * a[8] - a[2] * a[6]) / d,
        (a[2] * a[3] - a[0] * a[5]) / d, (a[3] * a[7] - a[4] * a[6]) / d, (a[1] * a[6] - a[0] * a[7]) / d,
        (a[0] * a[4] - a[1] * a[3]) / d };
}

// The sRGB bytes of an Adobe RGB (1998) colour, from the two colour spaces' definitions.
std::array<int, 3> adobeToSrgb(int r, int g, int b)
{
    const double adobe[3][2] = { { 0.64, 0.33 }, { 0.21, 0.71 }, { 0.15, 0.06 } };
    const double srgb[3][2] = { { 0.64, 0.33 }, { 0.30, 0.60 }, { 0.15, 0.06 } };
    // Both spaces are given the same white point, so the way through XYZ needs no chromatic
    // adaptation and equal grey components stay equal.
    const auto toXyz = rgbToXyz(adobe, 0.3127, 0.3290);
    const auto toSrgb = inverse(rgbToXyz(srgb, 0.3127, 0.3290));
    // Adobe RGB uses a pure power curve with the exponent 563/256, about 2.2, and has no linear
    // part near black, unlike the sRGB curve applied further down.
    const double lin[3] = { std::pow(r / 255.0, 563.0 / 256.0), std::pow(g / 255.0, 563.0 / 256.0),
        std::pow(b / 255.0, 563.0 / 256.0) };
    double xyz[3], out[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = toXyz[3 * i] * lin[0] + toXyz[3 * i + 1] * lin[1] + toXyz[3 * i + 2] * lin[2];
    std::array<int, 3> bytes {};
    for (int i = 0; i < 3; ++i) {
        out[i] = toSrgb[3 * i] * xyz[0] + toSrgb[3 * i + 1] * xyz[1] + toSrgb[3 * i + 2] * xyz[2];
        // A colour outside the sRGB gamut leaves 0..1 here and is cut to its edge, as a byte
        // cannot hold it. For 30, 180, 90 the linear red comes out near -0.17 and becomes 0.
        double v = std::clamp(out[i], 0.0, 1.0);
        // The sRGB transfer curve: a straight line for the darkest values, then an offset power.
        // The bounds keep the rounded byte within 0..255.
        v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        bytes[i] = int(std::lround(v * 255));
    }
    return bytes;
}

QImage noise(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // The fixed seed makes two calls of the same size return equal pictures. DecodedFormats relies
    // on it: it encodes one noise(4, 4) and takes the expected colour from another.
    quint32 seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the overflow is well defined and the
            // sequence is the same on every platform.
            seed = seed * 1664525u + 1013904223u;
            // The low 24 bits become the colour; the top byte is forced to 0xFF, the value
            // Format_RGB32 expects there.
            image.setPixel(x, y, seed | 0xFF000000u);
        }
    return image;
}

// GoogleTest builds a new fixture for each test, so each has its own directory, which
// QTemporaryDir removes with its contents afterwards. Tests can therefore reuse file names.
class ImageSourceTest : public ::testing::Test {
protected:
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ImageSourceTest, AdobeRgbJpegIsConvertedToSrgb)
{
    // A single flat colour survives JPEG compression almost unchanged, so what moves the decoded
    // values is the colour conversion and not compression error.
    QImage flat(16, 16, QImage::Format_RGB32);
    const int colours[][3] = { { 100, 150, 200 }, { 200, 60, 40 }, { 30, 180, 90 } };
    for (const auto& c : colours) {
        flat.fill(QColor(c[0], c[1], c[2]));
        const QString path = file("adobe.jpg");
        ASSERT_TRUE(fixtures::writeFile(
            path, fixtures::withIccProfile(fixtures::encode(flat, "JPEG"), fixtures::adobeRgbProfile())));
        ImageSource source(path);
        ASSERT_TRUE(source.isValid());
        EXPECT_EQ(source.pixelSize(), QSize(16, 16));
        QImage image = source.createImage(20000);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.format(), QImage::Format_RGBX8888);
        const auto expected = adobeToSrgb(c[0], c[1], c[2]);
        // The middle of the 16 x 16 picture. The tolerance of 3 covers the rounding of JPEG and of
        // the conversion. It still tells the two results apart: for 200, 60, 40 the expected red
        // is a little over 230, far from the stored 200.
        const QColor got = image.pixelColor(8, 8);
        EXPECT_NEAR(got.red(), expected[0], 3) << c[0] << "," << c[1] << "," << c[2];
        EXPECT_NEAR(got.green(), expected[1], 3);
        EXPECT_NEAR(got.blue(), expected[2], 3);
        // Without the profile the same file decodes to its stored values.
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::encode(flat, "JPEG")));
        // Overwrites the same path with a file lacking the profile and opens it with a new source,
        // which shows that the shift above came from the profile.
        const QColor plain = ImageSource(path).createImage(20000).pixelColor(8, 8);
        EXPECT_NEAR(plain.red(), c[0], 2);
        EXPECT_NEAR(plain.green(), c[1], 2);
        EXPECT_NEAR(plain.blue(), c[2], 2);
    }
}

TEST_F(ImageSourceTest, SizeComesFromTheHeaderAlone)
{
    // The header claims 20001 pixels while the data holds 16: the size is the header's.
    const QString path = file("wide.jpg");
    ASSERT_TRUE(
        fixtures::writeFile(path, fixtures::withJpegWidth(fixtures::encode(noise(16, 16), "JPEG"), 20001)));
    ImageSource source(path);
    ASSERT_TRUE(source.isValid());
    EXPECT_EQ(source.pixelSize(), QSize(20001, 16));

    // Unequal sides, 7 and 5, reveal a swap of width and height.
    const QString png = file("p.png");
    ASSERT_TRUE(fixtures::writeFile(png, fixtures::encode(noise(7, 5), "PNG")));
    EXPECT_EQ(ImageSource(png).pixelSize(), QSize(7, 5));
}

TEST_F(ImageSourceTest, BrokenFilesFailCleanly)
{
    // Noise compresses badly, so most of the file is picture data. Half of it therefore still
    // contains the complete header, which the truncated case depends on.
    const QByteArray jpeg = fixtures::encode(noise(64, 64), "JPEG", 90);
    const struct {
        const char* name;
        QByteArray bytes;
        bool valid; // the header can be read
    } cases[] = {
        { "empty.jpg", QByteArray(), false },
        { "truncated.jpg", jpeg.left(jpeg.size() / 2), true },
        { "text.jpg", QByteArray("not a picture at all"), false },
        { "header-only.jpg", jpeg.left(3), false },
    };
    // The two checks are independent: the truncated file has a readable header and so is valid,
    // yet createImage must return null and not a half-filled picture. The three bytes of
    // header-only.jpg are just the start marker and the first byte of the next one, too few for a
    // size.
    for (const auto& c : cases) {
        const QString path = file(c.name);
        // The second operand lets the empty case go on whatever writeFile reports for zero bytes.
        ASSERT_TRUE(fixtures::writeFile(path, c.bytes) || c.bytes.isEmpty());
        ImageSource source(path);
        EXPECT_EQ(source.isValid(), c.valid) << c.name;
        EXPECT_TRUE(source.createImage(20000).isNull()) << c.name;
    }
    // A path without a file and a null path must both give an invalid source.
    EXPECT_FALSE(ImageSource(file("missing.jpg")).isValid());
    EXPECT_FALSE(ImageSource(QString()).isValid());
}

TEST_F(ImageSourceTest, DecodedFormats)
{
    QImage gray(4, 4, QImage::Format_Grayscale8);
    gray.fill(QColor(90, 90, 90));
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(QColor(200, 100, 50, 128));
    // Sixteen bits per channel. An 8-bit value such as 10 widens to 10 * 257 and narrows back to
    // exactly 10, so this case allows no tolerance.
    QImage deep(4, 4, QImage::Format_RGBX64);
    deep.fill(QColor(10, 20, 30));
    const struct {
        const char* name;
        QImage image;
        const char* format;
        QImage::Format decoded;
        QColor colour; // straight (not premultiplied) colour
        // The largest difference allowed per channel. Premultiplying costs precision: at alpha 128
        // a red of 200 is stored as 100 (200 * 128 / 255 = 100.4) and reads back as about 199.
        int tolerance;
    } cases[] = {
        { "gray.jpg", gray, "JPEG", QImage::Format_RGBX8888, QColor(90, 90, 90), 1 },
        { "alpha.png", alpha, "PNG", QImage::Format_RGBA8888_Premultiplied, QColor(200, 100, 50, 128), 2 },
        { "deep.png", deep, "PNG", QImage::Format_RGBX8888, QColor(10, 20, 30), 0 },
        { "plain.bmp", noise(4, 4), "BMP", QImage::Format_RGBX8888, noise(4, 4).pixelColor(1, 1), 0 },
    };
    for (const auto& c : cases) {
        const QString path = file(c.name);
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::encode(c.image, c.format)));
        ImageSource source(path);
        ASSERT_TRUE(source.isValid()) << c.name;
        EXPECT_TRUE(ImageSource::isReadableTypeOfFile(path)) << c.name;
        QImage image = source.createImage(20000);
        ASSERT_FALSE(image.isNull()) << c.name;
        // The format depends on transparency: the picture with an alpha channel must come back
        // premultiplied, the others as RGBX8888, even from a grey or a 16-bit source.
        EXPECT_EQ(image.format(), c.decoded) << c.name;
        const QColor got = image.pixelColor(1, 1);
        EXPECT_NEAR(got.red(), c.colour.red(), c.tolerance) << c.name;
        EXPECT_NEAR(got.green(), c.colour.green(), c.tolerance) << c.name;
        EXPECT_NEAR(got.blue(), c.colour.blue(), c.tolerance) << c.name;
        EXPECT_NEAR(got.alpha(), c.colour.alpha(), c.tolerance) << c.name;
    }
    EXPECT_TRUE(ImageSource::readableTypeIdentifiers().contains("image/jpeg"));
    EXPECT_TRUE(ImageSource::readableTypeIdentifiers().contains("image/x-dcraw"));
}

// A decoded JPEG's pixels come from the pool of working buffers and go back to it once the
// picture is released, so the originals of a batch reuse each other's pages.
TEST_F(ImageSourceTest, DecodedJpegPixelsGoBackToThePool)
{
    const QString path = file("large.jpg");
    ASSERT_TRUE(fixtures::writeFile(path, fixtures::encode(noise(640, 480), "JPEG", 90)));
    // Empties the pool first, so that the byte counts below come from this decode alone.
    GLMCPP::BufferPool::clear();
    {
        // The image lives in its own block because its destructor is what returns the pixels; the
        // count after the block depends on it.
        const QImage image = ImageSource(path).createImage(20000);
        ASSERT_EQ(image.size(), QSize(640, 480));
        EXPECT_EQ(image.bytesPerLine(), 640 * 4);
        // While the picture exists its buffer is in use and not held by the pool, hence zero.
        EXPECT_EQ(GLMCPP::BufferPool::heldBytes(), 0u);
    }
    // 640 * 480 * 4 = 1,228,800 bytes. It is a lower bound, so a buffer larger than the pixels
    // passes too.
    EXPECT_GE(GLMCPP::BufferPool::heldBytes(), size_t(640) * 480 * 4);
    GLMCPP::BufferPool::clear();
}

TEST_F(ImageSourceTest, CameraRawIsDevelopedIntoSrgb)
{
    const QString path = file("linear.dng");
    ASSERT_TRUE(fixtures::writeLinearDng(path, 64, 48));
    EXPECT_TRUE(ImageSource::isReadableTypeOfFile(path));
    ImageSource source(path);
    ASSERT_TRUE(source.isValid());
    EXPECT_EQ(source.pixelSize(), QSize(64, 48));
    const QImage image = source.createImage(20000);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_RGBX8888);
    EXPECT_EQ(image.size(), QSize(64, 48));
    // One pixel near the left edge and one near the right of the same row. The dark one must be
    // neutral within 4 levels, which a wrong white balance or colour matrix would upset, and the
    // right one clearly brighter.
    const QColor dark = image.pixelColor(8, 20), light = image.pixelColor(56, 20);
    EXPECT_NEAR(dark.red(), dark.green(), 4);
    EXPECT_NEAR(dark.blue(), dark.green(), 4);
    EXPECT_GT(light.green(), dark.green() + 40);
}

// A progressive JPEG keeps its coefficients in arrays from the pool of working buffers while
// it decodes: its pixels equal those of the same picture stored sequentially (the same
// coefficients in another order), the arrays go back to the pool, and a truncated one fails.
TEST_F(ImageSourceTest, ProgressiveJpegDecodesThroughPooledCoefficients)
{
    // Neither side is a multiple of 8, so the last column and row of blocks are partial: 641 / 8
    // rounds up to 81 and 481 / 8 to 61.
    const QImage picture = noise(641, 481);
    QByteArray files[2];
    for (int progressive = 0; progressive < 2; ++progressive) {
        QBuffer buffer(&files[progressive]);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.setProgressiveScanWrite(progressive == 1);
        ASSERT_TRUE(writer.write(picture));
    }
    // If the writer ignored the progressive setting, both files would be equal and the comparison
    // below would prove nothing.
    ASSERT_NE(files[0], files[1]);
    ASSERT_TRUE(fixtures::writeFile(file("sequential.jpg"), files[0]));
    ASSERT_TRUE(fixtures::writeFile(file("progressive.jpg"), files[1]));
    GLMCPP::BufferPool::clear();
    const QImage sequential = ImageSource(file("sequential.jpg")).createImage(20000);
    EXPECT_EQ(GLMCPP::BufferPool::heldBytes(), 0u); // sequential pictures need no arrays
    // Both pictures stay alive until the end of the test, so their pixels are not counted in the
    // pool and the bytes held afterwards are those of the coefficient arrays.
    const QImage progressive = ImageSource(file("progressive.jpg")).createImage(20000);
    ASSERT_FALSE(sequential.isNull());
    ASSERT_EQ(progressive.size(), sequential.size());
    for (int y = 0; y < sequential.height(); ++y)
        ASSERT_EQ(std::memcmp(progressive.constScanLine(y), sequential.constScanLine(y), 641 * 4), 0) << y;
    // 81 x 61 blocks of luminance, 64 coefficients of two bytes each.
    EXPECT_GE(GLMCPP::BufferPool::heldBytes(), size_t(81) * 61 * 128);

    // Two thirds of the file keep the header and the early scans but lose later ones. The decoder
    // has coefficients for a coarse picture then, and must still return null.
    ASSERT_TRUE(fixtures::writeFile(file("cut.jpg"), files[1].left(files[1].size() * 2 / 3)));
    EXPECT_TRUE(ImageSource(file("cut.jpg")).createImage(20000).isNull());
    GLMCPP::BufferPool::clear();
}
