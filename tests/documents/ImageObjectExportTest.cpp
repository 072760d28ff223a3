// The photo's export write: upright files with orientation 1 and the program's
// name, the original's metadata carried over, the preset's quality and TIFF
// compression, file-size limits, the original's date, and refused formats.
#include "documents/ImageMetadata.h"
#include "documents/ImageObject.h"
#include "documents/ResizeEngine.h"
#include "graphics/BitmapFunctions.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"
#include "support/ExifTool.h"
#include "support/PhotoFixtures.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Left half dark, right half light: which way up a file is shows in its pixels.
QImage halves(int w, int h)
{
    // The greys 20 and 230 lie far apart, so the small errors of JPEG cannot carry a pixel across
    // the limits of 60 and 180 used in the checks.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgb(20, 20, 20) : qRgb(230, 230, 230));
    return image;
}

ExportPresetPtr preset(const char* format)
{
    auto p = std::make_shared<ExportPreset>();
    // The format is taken as plain text and not checked at this point; an unsupported one is
    // refused only by the export.
    p->setImageFormat(QString::fromLatin1(format));
    p->setJpegQuality(Decimal(80));
    return p;
}

ExportPresetPtr fileSizeLimit(int kilobytes)
{
    // The limit is made of three settings together: the constraint type, the unit and the number
    // in the second dimension. The export reads them back as maximumFileSizeInBytes.
    auto p = preset("JPEG");
    p->setConstrainImageSize(true);
    p->setConstrainType(QStringLiteral("file size"));
    p->setDimensionUnit(QStringLiteral("kilobyte"));
    p->setDimension2(Decimal(kilobytes));
    return p;
}

// The file-size search as done with a file per trial, each written by the export
// write and measured on disk: what the search in memory must find.
QSizeF searchWithTrialFiles(
    ImageObject& photo, const QImage& image, const ExportPreset& p, const QString& trialPath)
{
    // Carried from one trial to the next: each new length is worked out from the last one, not
    // from the full size.
    unsigned longSide = unsigned(std::max(image.width(), image.height()));
    const quint64 maxBytes = p.maximumFileSizeInBytes();
    QSizeF bestSize(0, 0);
    quint64 bestBytes = 0;
    // Zero marks the first trial, which uses the image at full size. Later values are the limit
    // divided by the written size, so they are above zero.
    float ratio = 0.0f;
    for (int trial = 0; trial < 20; ++trial) {
        QImage trialImage = image;
        const bool isOriginal = ratio == 0.0f;
        if (!isOriginal) {
            // The size of a file grows roughly with its area, so the side changes by the square
            // root. With a limit of 100 KB and a file of 400 KB the ratio is 0.25, and a side of
            // 1000 becomes 500. A ratio above 1 makes the next trial larger.
            longSide = unsigned(std::floor(std::sqrt(ratio) * float(longSide)));
            if (longSide < 2)
                return { 0, 0 };
            // Each trial is scaled from the full image, so the losses of repeated scaling do not
            // add up.
            trialImage = CreateImageScaledToMaxSide(image, longSide, false);
        }
        if (!photo.exportImage(trialImage, trialPath, p))
            return { 0, 0 };
        const quint64 bytes = quint64(QFileInfo(trialPath).size());
        // Set before the test against the limit, because a trial that is too large also needs it
        // to choose the next side.
        ratio = float(maxBytes) / float(bytes);
        if (bytes > maxBytes)
            continue;
        // Among the trials that fit, the one with the most bytes wins. This comes before the stop
        // test below, so that bytes can be less than bestBytes there only when this trial brought
        // no gain.
        if (bytes > bestBytes) {
            bestSize = QSizeF(trialImage.width(), trialImage.height());
            bestBytes = bytes;
        }
        // The search ends when the full size fits, when less than about 5 percent of the limit is
        // left unused, or when a trial came out smaller than the best so far.
        if (isOriginal || ratio < 1.05f || bytes < bestBytes)
            break;
    }
    return bestBytes ? bestSize : QSizeF(0, 0);
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class ImageObjectExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with a
        // directory that does not exist.
        ASSERT_TRUE(m_dir.isValid());
        // Settings go into the test's own directory and not into the file that was set before.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
    }
    void TearDown() override
    {
        // The settings object is shared by all tests of the process, so the date setting is
        // removed again and cannot affect the next test.
        UserDefaults::standard().removeValue("exportPreserveOriginalFileCreationDate");
    }

    // A loaded photo of a JPEG written by the test, whose final image is its original.
    ImageObjectPtr loadedPhoto(const QImage& picture, const QStringList& tags = {})
    {
        // The name is fixed, so a second call within one test would replace the first photo's
        // file.
        const QString path = m_dir.filePath("original.jpg");
        EXPECT_TRUE(fixtures::writeFile(path, fixtures::encode(picture, "JPEG", 95)));
        // The tags are added to the finished JPEG, since encoding the picture does not write them.
        // Without the overwrite option exiftool would leave a backup copy next to the file.
        if (!tags.isEmpty())
            EXPECT_TRUE(runExiftool(QStringList(tags) << QStringLiteral("-overwrite_original") << path));
        auto photo = ImageObject::create(path);
        bool loaded = false;
        // The callback writes to a local variable by reference, and the result is checked right
        // after the call. This relies on the completion being run before the function returns.
        photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
        EXPECT_TRUE(loaded);
        // Export works on the final image and refuses a photo without one, so the original stands
        // in for a processed result.
        photo->setFinalImage(photo->originalImage());
        return photo;
    }

    // A real photo, loaded, whose final image is its original.
    static ImageObjectPtr realPhoto(const QString& name)
    {
        // These pictures come from the installed desktop backgrounds and are only read. If one is
        // missing, the test fails with its name.
        auto photo = ImageObject::create(QStringLiteral("/usr/share/backgrounds/mate/") + name);
        bool loaded = false;
        photo->loadImageFromDiskWorkerWithCompletionBlock([&](bool ok) { loaded = ok; });
        EXPECT_TRUE(loaded) << name.toStdString();
        photo->setFinalImage(photo->originalImage());
        return photo;
    }

    // Created anew for each test and deleted with its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(ImageObjectExportTest, TurnedPhotoIsWrittenUprightWithItsMetadata)
{
    // The # after Orientation makes exiftool take 6 as the raw number; without it a descriptive
    // text would be expected. 6 means that the picture must be turned a quarter clockwise to stand
    // upright.
    auto photo = loadedPhoto(halves(40, 24),
        { "-Orientation#=6", "-Make=Orvane Optics", "-Model=Seven", "-Artist=Ann Smith", "-ISO=400",
            "-IPTC:Headline=Tower", "-GPSLatitude=48.5", "-GPSLatitudeRef=N" });
    // Loading has already applied the turn, so the 40 by 24 file is held as 24 by 40.
    ASSERT_EQ(photo->finalImage().size(), QSize(24, 40));
    const QString out = m_dir.filePath("out.jpg");
    ASSERT_TRUE(photo->exportImageToPath(out, *preset("JPEG"), false));

    // QImageReader does not apply the orientation tag unless asked to, so these are the pixels
    // exactly as stored in the file.
    const QImage written = QImageReader(out).read();
    ASSERT_EQ(written.size(), QSize(24, 40));
    // Turned clockwise: the stored left (dark) half is now on top.
    EXPECT_LT(qGray(written.pixel(12, 5)), 60);
    // Row 34 of 40 lies in the lower half and row 5 in the upper. Checking both excludes a turn in
    // the wrong direction.
    EXPECT_GT(qGray(written.pixel(12, 34)), 180);

    const QJsonObject tags = exiftoolTags(out);
    // The pixels are upright now, so a tag still at 6 would make viewers turn the picture a second
    // time.
    EXPECT_EQ(tags.value("EXIF:Orientation").toInt(), 1);
    EXPECT_EQ(tags.value("EXIF:Software").toString(), QStringLiteral("Orvane Glimmora"));
    EXPECT_EQ(tags.value("EXIF:Make").toString(), QStringLiteral("Orvane Optics"));
    EXPECT_EQ(tags.value("EXIF:Artist").toString(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(tags.value("EXIF:ISO").toInt(), 400);
    EXPECT_EQ(tags.value("IPTC:Headline").toString(), QStringLiteral("Tower"));
    EXPECT_NEAR(tags.value("EXIF:GPSLatitude").toDouble(), 48.5, 1e-6);
    // The width recorded in Exif must follow the turned picture, not the 40 pixels of the file it
    // came from.
    EXPECT_EQ(tags.value("EXIF:ExifImageWidth").toInt(), 24);
    EXPECT_EQ(tags.value("ICC_Profile:ProfileDescription").toString(), QStringLiteral("sRGB"));

    // The photo's own metadata says what the file says.
    EXPECT_EQ(photo->metadata()->orientation(), 1);
    // The preset's quality of 80 is recorded as a fraction, 0.8. A missing value is read as 0 and
    // fails the comparison.
    EXPECT_FLOAT_EQ(float(photo->metadata()->compressionQuality().value_or(0)), 0.8f);
}

TEST_F(ImageObjectExportTest, TiffCompressionOfThePreset)
{
    auto photo = loadedPhoto(halves(16, 8));
    for (bool lzw : { true, false }) {
        auto tiff = preset("TIFF");
        tiff->setTiffCompressionLZW(lzw);
        const QString out = m_dir.filePath(lzw ? "lzw.tif" : "plain.tif");
        ASSERT_TRUE(photo->exportImageToPath(out, *tiff, false));
        // In TIFF, compression 5 is LZW and 1 means uncompressed.
        EXPECT_EQ(exiftoolTags(out).value("EXIF:Compression").toInt(), lzw ? 5 : 1);
    }
}

TEST_F(ImageObjectExportTest, RefusedWritesLeaveNoFile)
{
    auto photo = loadedPhoto(halves(16, 8));
    const QString out = m_dir.filePath("none.xyz");
    EXPECT_FALSE(photo->exportImageToPath(out, *preset("WebP"), false)); // a format no preset knows
    EXPECT_FALSE(photo->exportImage(QImage(), out, *preset("JPEG")));
    // A second object for the same file, neither loaded nor given a final image.
    auto unprocessed = ImageObject::create(photo->path());
    EXPECT_FALSE(unprocessed->exportImageToPath(out, *preset("JPEG"), false)); // no final image yet
    // One check is enough for all three refusals, because they were given the same path.
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST_F(ImageObjectExportTest, FileSizeLimit)
{
    auto photo = loadedPhoto(halves(300, 200));
    auto limited = preset("JPEG");
    limited->setConstrainImageSize(true);
    limited->setConstrainType(QStringLiteral("file size"));
    limited->setDimensionUnit(QStringLiteral("megabyte"));
    limited->setDimension2(Decimal(5)); // met by the first, full-size trial
    const QString out = m_dir.filePath("limited.jpg");
    ASSERT_TRUE(photo->exportImageToPath(out, *limited, false));
    // A limit that the full-size picture already meets must not shrink it.
    EXPECT_EQ(QImageReader(out).size(), QSize(300, 200));

    // No size can be written within one byte: the photo fails, nothing is written.
    limited->setDimensionUnit(QStringLiteral("kilobyte"));
    limited->setDimension2(Decimal::fromString(QStringLiteral("0.001")));
    // 0.001 kilobyte comes to one whole byte. Checking this first makes sure that the failure
    // below is due to a tiny limit and not to a limit of zero.
    ASSERT_EQ(limited->maximumFileSizeInBytes(), 1u);
    const QString tiny = m_dir.filePath("tiny.jpg");
    EXPECT_FALSE(photo->exportImageToPath(tiny, *limited, false));
    EXPECT_FALSE(QFileInfo::exists(tiny));
}

TEST_F(ImageObjectExportTest, FileSizeSearchInMemoryFindsWhatTrialFilesFound)
{
    // Wraps the photo's encoder in the form the search expects: picture and preset in, encoded
    // bytes out. The photo is held by reference, so it must outlive the returned function.
    const auto encoder = [](ImageObject& photo) {
        return [&photo](
                   const QImage& trial, const ExportPreset& p) { return photo.encodedExportImage(trial, p); };
    };
    for (const char* name : { "nature/Garden.jpg", "nature/Storm.jpg", "abstract/Elephants.jpg" }) {
        auto photo = realPhoto(QString::fromLatin1(name));
        const QImage image = photo->finalImage();
        ASSERT_FALSE(image.isNull());
        // The limits range from tight to generous, so that searches of different lengths are
        // compared.
        for (int kilobytes : { 60, 100, 250, 5000 }) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(kilobytes) + " KB");
            const auto limited = fileSizeLimit(kilobytes);
            const QSizeF expected = searchWithTrialFiles(*photo, image, *limited, m_dir.filePath("tmpimg"));
            // A width of 0 would mean that no trial fitted. Two failed searches would agree with
            // each other without proving anything.
            ASSERT_GT(expected.width(), 0);
            EXPECT_EQ(
                ResizeEngine::finalSizeWithConstrainedFileSizeForImage(image, encoder(*photo), *limited),
                expected);
            // The exported file is the one the found size always gave.
            const QString before = m_dir.filePath("before.jpg"), after = m_dir.filePath("after.jpg");
            // At full size the picture is passed on untouched, because resizing it to its own size
            // could still change pixels and with them the bytes compared below.
            const QImage resized = expected == QSizeF(image.size())
                ? image
                : CreateResizedImage(expected.width(), expected.height(), image, true);
            ASSERT_TRUE(photo->exportImage(resized, before, *limited));
            ASSERT_TRUE(photo->exportImageToPath(after, *limited, false));
            // Compared byte for byte, so the size, the scaling and the metadata written must all
            // match.
            EXPECT_EQ(contents(after), contents(before));
            EXPECT_LE(QFileInfo(after).size(), qint64(limited->maximumFileSizeInBytes()));
        }
    }

    // Two photos searched at once, each keeping its best file: each finds what it
    // finds alone, into a file of its own.
    const auto limited = fileSizeLimit(120);
    ImageObjectPtr photos[] = { realPhoto("nature/Dune.jpg"), realPhoto("nature/Wood.jpg") };
    QSizeF alone[2], together[2];
    QString bestAlone[2], bestTogether[2];
    // Each photo is searched by itself first, to have a result that no second search could have
    // disturbed.
    for (int i = 0; i < 2; ++i)
        alone[i] = ResizeEngine::finalSizeWithConstrainedFileSizeForImage(
            photos[i]->finalImage(), encoder(*photos[i]), *limited, &bestAlone[i]);
    // The two searches share only the preset, and each writes to its own array entries, so the
    // test itself needs no lock.
    std::thread other([&] {
        together[1] = ResizeEngine::finalSizeWithConstrainedFileSizeForImage(
            photos[1]->finalImage(), encoder(*photos[1]), *limited, &bestTogether[1]);
    });
    together[0] = ResizeEngine::finalSizeWithConstrainedFileSizeForImage(
        photos[0]->finalImage(), encoder(*photos[0]), *limited, &bestTogether[0]);
    // The second result may be read only after the thread has ended.
    other.join();
    // Different paths show that neither search could overwrite the best file of the other.
    EXPECT_NE(bestTogether[0], bestTogether[1]);
    for (int i = 0; i < 2; ++i) {
        EXPECT_GT(alone[i].width(), 0);
        EXPECT_EQ(together[i], alone[i]);
        EXPECT_EQ(contents(bestTogether[i]), contents(bestAlone[i]));
        // The search leaves its best file to the caller, who must remove it. The directory around
        // it goes too, as it was made for that one file.
        for (const QString& best : { bestAlone[i], bestTogether[i] })
            QDir(QFileInfo(best).absolutePath()).removeRecursively();
    }
}

TEST_F(ImageObjectExportTest, OriginalDateWhenAsked)
{
    auto photo = loadedPhoto(halves(16, 8));
    UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", true);
    // A fixed whole second far in the past, so it can neither be mistaken for the time of writing
    // nor be rounded by the file system.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1400000000);
    {
        // The inner block closes the file before the export runs, so the date is settled when it
        // is read.
        QFile original(photo->path());
        ASSERT_TRUE(original.open(QIODevice::ReadWrite));
        ASSERT_TRUE(original.setFileTime(old, QFileDevice::FileModificationTime));
    }
    const QString kept = m_dir.filePath("kept.jpg");
    ASSERT_TRUE(photo->exportImageToPath(kept, *preset("JPEG"), false));
    EXPECT_EQ(QFileInfo(kept).lastModified(), old);
    // Replacing the original keeps the date it had before it was replaced.
    ASSERT_TRUE(photo->exportImageToPath(photo->path(), *preset("JPEG"), false));
    EXPECT_EQ(QFileInfo(photo->path()).lastModified(), old);

    UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", false);
    const QString fresh = m_dir.filePath("fresh.jpg");
    ASSERT_TRUE(photo->exportImageToPath(fresh, *preset("JPEG"), false));
    // With the setting off the file carries the time it was written. Five years of distance leaves
    // no doubt about which of the two dates was used.
    EXPECT_GT(QFileInfo(fresh).lastModified(), old.addYears(5));
}

TEST_F(ImageObjectExportTest, PasteboardPictureIsTheFinalImageOrTheOriginal)
{
    auto photo = loadedPhoto(halves(16, 8));
    QImage processed(16, 8, QImage::Format_RGB32);
    processed.fill(Qt::red);
    photo->setFinalImage(processed);
    // Pure red does not occur in the original, and the exact match shows that the final image was
    // handed over without lossy encoding.
    EXPECT_EQ(photo->generatePasteboardImage().pixel(0, 0), qRgb(255, 0, 0));
    // Dropping the final image makes the next call fall back to the original, recognised below by
    // its dark left half.
    photo->releaseFinalImageData();
    const QImage original = photo->generatePasteboardImage();
    EXPECT_EQ(original.size(), QSize(16, 8));
    EXPECT_LT(qGray(original.pixel(1, 1)), 60);
}
