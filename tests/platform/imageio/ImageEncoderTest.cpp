// The export encoders: each format decodes back to the same picture size, carries
// the resolution it was given and (JPEG, TIFF, PNG) the sRGB profile, and the
// file is replaced only by a complete write.
#include "platform/imageio/ImageEncoder.h"

#include "platform/imageio/ImagePropertyKeys.h"
#include "support/ExifTool.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace IP = ImageProperty;

namespace {

// Red grows with x, green with y, and blue stays at 128. The integer division keeps the last
// column and row below 255: with w = 61, column 60 gets 60 * 255 / 61 = 250.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    return image;
}

// The type selects the encoder and the extension only names the output file. The flag hasProfile
// also decides whether the EXIF tags are checked.
struct FormatCase {
    const char* type;
    const char* extension;
    bool hasProfile;
};

} // namespace

TEST(ImageEncoderTest, EveryFormatDecodesWithItsSizeResolutionAndProfile)
{
    QTemporaryDir dir;
    const QVariantMap properties = { { IP::DpiWidth, 300.0 }, { IP::DpiHeight, 300.0 },
        { IP::LossyCompressionQuality, 0.9 }, { IP::Orientation, 1 },
        { IP::TiffDictionary, QVariantMap { { IP::Tiff::Software, QStringLiteral("Orvane Glimmora") } } } };
    const FormatCase cases[] = { { "image/jpeg", "jpg", true }, { "image/tiff", "tif", true },
        { "image/png", "png", true }, { "image/gif", "gif", false }, { "image/bmp", "bmp", false } };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.type);
        const QString path = dir.filePath(QStringLiteral("out.") + QLatin1String(c.extension));
        // Processed pictures are RGBX: the encoders must read their channels in that order.
        ASSERT_TRUE(ImageEncoder::writeImageToFile(gradient(61, 37).convertToFormat(QImage::Format_RGBX8888),
            path, QLatin1String(c.type), properties));
        QImageReader reader(path);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull());
        EXPECT_EQ(back.size(), QSize(61, 37));
        // Colours survive (GIF quantises, JPEG compresses: loosely).
        EXPECT_NEAR(qRed(back.pixel(60, 0)), 251, 12);
        // The bottom row holds 36 * 255 / 37 = 248. Blue is 128 everywhere, so the red check
        // above, with its tolerance of 12, would fail if red and blue were swapped.
        EXPECT_NEAR(qGreen(back.pixel(0, 36)), 248, 12);
        const QJsonObject tags = exiftoolTags(path);
        // Equality checks both directions: GIF and BMP must carry no profile description.
        EXPECT_EQ(tags.contains(QStringLiteral("ICC_Profile:ProfileDescription")), c.hasProfile);
        if (c.hasProfile) {
            EXPECT_EQ(tags.value(QStringLiteral("ICC_Profile:ProfileDescription")).toString(),
                QStringLiteral("sRGB"));
            EXPECT_EQ(
                tags.value(QStringLiteral("EXIF:Software")).toString(), QStringLiteral("Orvane Glimmora"));
            EXPECT_EQ(tags.value(QStringLiteral("EXIF:Orientation")).toInt(), 1);
        }
        // QImage keeps the resolution as whole dots per metre, so 300 dpi becomes 11811, which
        // converts back to 299.9994; the tolerance absorbs that rounding.
        if (QLatin1String(c.type) != QLatin1String("image/gif"))
            EXPECT_NEAR(back.dotsPerMeterX() * 0.0254, 300.0, 1.0);
    }
}

TEST(ImageEncoderTest, TiffCompressionFollowsTheDictionary)
{
    QTemporaryDir dir;
    // Two different values are tried, so an encoder that ignored the dictionary and used one fixed
    // compression would fail one of them.
    for (int compression : { 5, 1 }) {
        SCOPED_TRACE(compression);
        const QString path = dir.filePath(QStringLiteral("c%1.tif").arg(compression));
        const QVariantMap properties
            = { { IP::TiffDictionary, QVariantMap { { IP::Tiff::Compression, compression } } } };
        ASSERT_TRUE(
            ImageEncoder::writeImageToFile(gradient(40, 30), path, QStringLiteral("image/tiff"), properties));
        EXPECT_EQ(exiftoolTags(path).value(QStringLiteral("EXIF:Compression")).toInt(), compression);
    }
}

TEST(ImageEncoderTest, FailuresLeaveTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.gif"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("original bytes");
    // Closing flushes the bytes to disk before the encoder is given the same path.
    file.close();
    // Unknown type, empty picture, and a picture no GIF can hold.
    EXPECT_FALSE(ImageEncoder::writeImageToFile(gradient(4, 4), path, QStringLiteral("image/x-unknown"), {}));
    // The type is valid here, so only the null picture can cause the refusal.
    EXPECT_FALSE(ImageEncoder::writeImageToFile(QImage(), path, QStringLiteral("image/png"), {}));
    // GIF stores its width in 16 bits, at most 65535, so 70000 columns cannot be represented.
    EXPECT_FALSE(ImageEncoder::writeImageToFile(
        QImage(70000, 1, QImage::Format_RGB32), path, QStringLiteral("image/gif"), {}));
    // Opening by path again reads whatever file now has that name, so a replaced target would be
    // noticed as well as an overwritten one.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("original bytes"));
}

TEST(ImageEncoderTest, AWriteFailureLogsTheSystemsReason)
{
    QTemporaryDir dir;
    // A name longer than the file system allows, as a long caption used in a name gives.
    const QString path = dir.filePath(QString(296, QLatin1Char('c')) + QStringLiteral(".png"));
    // Capturing has to start before the write, because the message is printed during that call.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ImageEncoder::writeImageToFile(gradient(4, 4), path, QStringLiteral("image/png"), {}));
    // The whole captured output is compared, so an additional message would fail the test too. The
    // name has 296 + 4 = 300 characters, and the ending is the system's text for that error.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "ERROR: could not write the image file " + path.toStdString() + ": File name too long\n");
    // A failed write must not leave a partial file behind under another name either.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
