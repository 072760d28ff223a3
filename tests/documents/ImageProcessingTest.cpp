// Full processing of a photo, the preview thumbnail and its timer, and the compositing
// of creative effects with their opacity and blending mode.
#include "documents/ImageObject.h"
#include "engine/Effect.h"
#include "engine/Image.h"
#include "graphics/BitmapFunctions.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A colourful picture whose pixels all differ, so effects and adjustments show everywhere.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(30 + (x * 180) / w, 40 + (y * 170) / h, 60 + ((x * 7 + y * 13) % 120)));
    return image;
}

EffectPresetPtr effect(int32_t type, std::optional<double> opacity, std::optional<QString> mode)
{
    auto preset = std::make_shared<EffectPreset>(type);
    preset->setOpacity(opacity ? Number(Decimal(*opacity)) : Number());
    preset->setBlendingMode(mode);
    return preset;
}

// The effect rendered straight on the engine, as the reference.
QImage rendered(const QImage& image, const EffectPresetPtr& preset)
{
    std::unique_ptr<Image> record = CreateImageRecordFromCGImage(image);
    std::unique_ptr<GLMCPP::Effect> fx(createEffect(preset->cppEffectPreset(), record.get(), record.get()));
    fx->run();
    return CreateCGImageFromImageRecord(record.get());
}

int maxDifference(const QImage& a, const QImage& b)
{
    EXPECT_EQ(a.size(), b.size());
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({ worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    return worst;
}

std::unique_ptr<ImageSettings> settingsWith(const QList<EffectPresetPtr>& effects)
{
    auto settings = std::make_unique<ImageSettings>();
    settings->addEffects(effects, UserPreset::kNotFound, false, true);
    return settings;
}

TEST(EffectsCompositing, OpacityAndModeDecideHowTheEffectIsLaidOver)
{
    const QImage base = picture(37, 23);
    const QImage inverted = rendered(base, effect(EffectTypeInvertColors, 100, QStringLiteral("Normal")));
    ASSERT_GT(maxDifference(base, inverted), 100);

    struct Case {
        const char* what;
        std::optional<double> opacity;
        std::optional<QString> mode;
        bool showsEffect; // else the plain image
    };
    const Case cases[] = {
        { "full opacity, Normal", 100, QStringLiteral("Normal"), true },
        { "a mode differing in case blends as Normal", 100, QStringLiteral("multiply"), true },
        { "an unknown mode blends as Normal", 100, QStringLiteral("Sparkle"), true },
        { "no mode blends as Normal", 100, std::nullopt, true },
        { "no opacity does not show", std::nullopt, QStringLiteral("Normal"), false },
    };
    for (const Case& c : cases) {
        const QImage out = ImageObject::imageWithAppliedEffects(
            base, 1.0, *settingsWith({ effect(EffectTypeInvertColors, c.opacity, c.mode) }));
        EXPECT_EQ(maxDifference(out, c.showsEffect ? inverted : base), 0) << c.what;
    }

    // Half opacity: the average of the image and the effect's output.
    const QImage half = ImageObject::imageWithAppliedEffects(
        base, 1.0, *settingsWith({ effect(EffectTypeInvertColors, 50, QStringLiteral("Normal")) }));
    int worst = 0;
    for (int y = 0; y < base.height(); ++y)
        for (int x = 0; x < base.width(); ++x) {
            const QRgb a = base.pixel(x, y), b = inverted.pixel(x, y), m = half.pixel(x, y);
            worst = std::max({ worst, int(std::ceil(std::abs(qRed(m) - (qRed(a) + qRed(b)) / 2.0))),
                int(std::ceil(std::abs(qGreen(m) - (qGreen(a) + qGreen(b)) / 2.0))),
                int(std::ceil(std::abs(qBlue(m) - (qBlue(a) + qBlue(b)) / 2.0))) });
        }
    EXPECT_LE(worst, 1);

    // Without effects the image comes back as it is.
    EXPECT_EQ(ImageObject::imageWithAppliedEffects(base, 1.0, ImageSettings()).cacheKey(), base.cacheKey());
}

TEST(EffectsCompositing, EachEffectWorksOnTheCompositeBeforeIt)
{
    const QImage base = picture(31, 17);
    auto first = effect(EffectTypeInvertColors, 50, QStringLiteral("Normal"));
    auto second = effect(EffectTypeInvertLightness, 100, QStringLiteral("Normal"));
    const QImage firstOnly = ImageObject::imageWithAppliedEffects(base, 1.0, *settingsWith({ first }));
    const QImage both = ImageObject::imageWithAppliedEffects(base, 1.0, *settingsWith({ first, second }));
    EXPECT_EQ(maxDifference(both, rendered(firstOnly, second)), 0);
    EXPECT_GT(maxDifference(both, rendered(base, second)), 10);
}

class ImageProcessingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UserDefaults::standard().setStorageFile(m_dir.filePath(QStringLiteral("defaults.ini")));
    }

    // A photo whose original is set in memory and analysed, as after a load.
    ImageObjectPtr photo(const QImage& original)
    {
        auto p = ImageObject::create(m_dir.filePath(QStringLiteral("IMG_1.JPG")));
        p->setOriginalImage(original);
        p->analyzeOriginalImage();
        return p;
    }

    static void waitUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QTemporaryDir m_dir;
};

TEST_F(ImageProcessingTest, AnEditDuringProcessingDiscardsTheOldResult)
{
    auto p = photo(picture(120, 80));
    p->settings()->processingPreset()->setExposure(20);
    p->updateImageFromSettingsRefreshingAuto(false);

    // The edit arrives while the run is under way, as from the GUI thread.
    bool edited = false;
    auto connection = QObject::connect(
        p.get(), &ImageObject::isProcessingFullImageChanged, p.get(),
        [&] {
            if (p->isProcessingFullImage() && !edited) {
                edited = true;
                p->settings()->processingPreset()->setExposure(-20);
                p->updateImageFromSettingsRefreshingAuto(false);
            }
        },
        Qt::DirectConnection);
    int calls = 0;
    bool reported = false;
    p->processImageWorkerCompletionBlock([&](bool ok) {
        ++calls;
        reported = ok;
    });
    EXPECT_TRUE(edited);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reported);
    EXPECT_TRUE(p->finalImage().isNull());
    EXPECT_FALSE(p->isProcessingFullImage());

    // The next run, undisturbed, stores its result and thumbnail.
    QObject::disconnect(connection);
    p->processImageWorkerCompletionBlock(nullptr);
    ASSERT_FALSE(p->finalImage().isNull());
    EXPECT_EQ(p->finalImage().size(), QSize(120, 80));
    EXPECT_GT(maxDifference(p->finalImage(), p->originalImage()), 5);
    EXPECT_FALSE(p->flippedFinalThumbnail().isNull());
}

TEST_F(ImageProcessingTest, FailedProcessingLeavesNoFinalImageAndSaysSoOnce)
{
    // Without its original the run has nothing to process; an earlier result is not kept.
    auto p = ImageObject::create(m_dir.filePath(QStringLiteral("IMG_2.JPG")));
    p->setFinalImage(picture(8, 8));
    testing::internal::CaptureStderr();
    int calls = 0;
    p->processImageWorkerCompletionBlock([&](bool) { ++calls; });
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(p->finalImage().isNull());
    EXPECT_FALSE(p->isProcessingFullImage());
    EXPECT_EQ(log.rfind("ERROR: ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("IMG_2.JPG"), std::string::npos) << log;
}

TEST_F(ImageProcessingTest, FullProcessingOnTheQueueCropsAndAddsEffects)
{
    auto p = photo(picture(90, 60));
    p->setCropRect(QRectF(10, 10, 40, 30));
    p->settings()->addEffects({ effect(EffectTypeInvertColors, 100, QStringLiteral("Normal")) },
        UserPreset::kNotFound, false, true);
    p->updateImageFromSettingsRefreshingAuto(false);
    std::atomic<int> calls { 0 };
    p->processImageCompletionBlock([&](bool ok) { calls += ok ? 1 : 100; });
    waitUntil([&] { return calls.load() != 0; });
    EXPECT_EQ(calls.load(), 1);
    ASSERT_FALSE(p->finalImage().isNull());
    // The crop changed, so the analysis ran first; the result has the crop's size.
    EXPECT_FALSE(p->needToAnalyzeOriginalImage());
    EXPECT_EQ(p->finalImage().size(), QSize(40, 30));
}

TEST_F(ImageProcessingTest, AutomaticEnhancementIgnoresCropAndAdjustments)
{
    QImage dull(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x)
            dull.setPixel(x, y, qRgb(90 + x / 4, 95 + y / 4, 100));
    auto p = photo(dull);
    p->setCropRect(QRectF(0, 0, 40, 30));
    UserDefaults::standard().setValue(QStringLiteral("useCoreImageAutoEnhancement"), true);
    p->processImageWorkerCompletionBlock(nullptr);
    UserDefaults::standard().removeValue(QStringLiteral("useCoreImageAutoEnhancement"));
    const QImage final = p->finalImage();
    ASSERT_FALSE(final.isNull());
    EXPECT_EQ(final.size(), QSize(80, 60));
    EXPECT_FALSE(final.hasAlphaChannel());
    // The narrow tones of the picture are spread: the corners move apart.
    const int before = qRed(dull.pixel(79, 59)) - qRed(dull.pixel(0, 0));
    const int after = qRed(final.pixel(79, 59)) - qRed(final.pixel(0, 0));
    EXPECT_GT(after, before);
}

TEST_F(ImageProcessingTest, TimerCoalescesEditsIntoOneThumbnailRun)
{
    auto bare = ImageObject::create(m_dir.filePath(QStringLiteral("none.jpg")));
    bare->runPreviewThumbnailReprocessTimer(0.01);
    EXPECT_FALSE(bare->isPreviewThumbnailReprocessTimerActive()); // no processor before the analysis

    auto p = photo(picture(800, 500));
    const QImage first = p->flippedFinalThumbnail();
    ASSERT_EQ(first.size(), QSize(400, 250));
    int runs = 0;
    QObject::connect(
        p.get(), &ImageObject::isProcessingThumbnailChanged, p.get(),
        [&] {
            if (p->isProcessingThumbnail())
                ++runs;
        },
        Qt::DirectConnection);
    p->settings()->processingPreset()->setExposure(40);
    p->updateImageFromSettingsRefreshingAuto(false);
    p->settings()->processingPreset()->setExposure(60);
    p->updateImageFromSettingsRefreshingAuto(false);
    EXPECT_TRUE(p->isPreviewThumbnailReprocessTimerActive());
    waitUntil([&] { return runs > 0 && !p->isProcessingThumbnail(); });
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(runs, 1);
    EXPECT_GT(maxDifference(p->flippedFinalThumbnail(), first), 5);
    // The histograms of the processed thumbnail are there for the panels.
    ASSERT_NE(p->finalThumbnailImage(), nullptr);
    EXPECT_NE(p->finalThumbnailImage()->histRed, nullptr);
}

TEST_F(ImageProcessingTest, CropChangedDuringTheAnalysisIsAnalysedAgain)
{
    // The left half dark, the right half bright: the two crops analyse differently.
    QImage halves(120, 80, QImage::Format_RGB32);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x)
            halves.setPixel(
                x, y, x < 60 ? qRgb(20 + y / 4, 25, 30 + x / 4) : qRgb(200 + y / 4, 210, 190 + x / 8));
    const QRectF dark(0, 0, 60, 80), bright(60, 0, 60, 80);
    auto reference = photo(halves);
    reference->setCropRect(bright);
    reference->analyzeOriginalImage();
    const int brightExposure = reference->autoProcessingPreset()->exposure();

    auto p = photo(halves);
    p->setCropRect(dark);
    // The new crop arrives while the old one is being analysed, as from the GUI thread.
    bool edited = false;
    auto connection = QObject::connect(
        p.get(), &ImageObject::autoProcessingPresetChanged, p.get(),
        [&] {
            if (!edited) {
                edited = true;
                p->setCropRect(bright);
            }
        },
        Qt::DirectConnection);
    p->analyzeOriginalImage();
    QObject::disconnect(connection);
    ASSERT_TRUE(edited);
    EXPECT_TRUE(p->needToAnalyzeOriginalImage());
    // So the next processing analyses the crop the photo has.
    p->processImageWorkerCompletionBlock(nullptr);
    EXPECT_FALSE(p->needToAnalyzeOriginalImage());
    EXPECT_EQ(p->autoProcessingPreset()->exposure(), brightExposure);
    EXPECT_EQ(p->finalImage().size(), QSize(60, 80));
}

TEST_F(ImageProcessingTest, HandedOutThumbnailRecordOutlivesLaterRuns)
{
    auto p = photo(picture(800, 500));
    const auto held = p->finalThumbnailImage();
    ASSERT_TRUE(held && held->histRed);
    const std::vector<uint32_t> before(held->histRed, held->histRed + Image::kRgbBins);
    auto histogramOf = [](const auto& record) {
        return std::vector<uint32_t>(record->histRed, record->histRed + Image::kRgbBins);
    };

    // A later run (on the photo's queue in the application) leaves the reader's record
    // as it was and hands newer readers the new histograms.
    p->settings()->processingPreset()->setExposure(80);
    p->reprocessPreviewThumbnail();
    EXPECT_EQ(histogramOf(held), before);
    const auto latest = p->finalThumbnailImage();
    ASSERT_TRUE(latest && latest->histRed);
    EXPECT_NE(histogramOf(latest), before);
    // The record handed out holds the run's pixels as the thumbnail shows them, and no
    // Lab planes, which every photo would otherwise keep.
    EXPECT_FALSE(latest->hasLabPlanes());
    EXPECT_EQ(latest->histL, nullptr);
    const QImage shown = p->flippedFinalThumbnail().convertToFormat(QImage::Format_RGBX8888);
    ASSERT_EQ(shown.size(), QSize(int(latest->width), int(latest->height)));
    int differing = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const uchar* row = shown.constScanLine(y);
        const uint8_t* record = latest->rgba + size_t(y) * latest->width * 4;
        for (int x = 0; x < shown.width(); ++x)
            for (int k = 0; k < 3; ++k)
                differing += row[4 * x + k] != record[4 * x + k] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);

    // Nor does a new processor (a new crop) free it.
    p->preparePreviewThumbnailImageProcessor();
    EXPECT_EQ(histogramOf(held), before);
    EXPECT_EQ(held->width, 400u);
}

TEST(SettingsFile, PathIsTheOriginalsWithTheExtensionAppended)
{
    EXPECT_EQ(ImageObject::settingsFilePathForPath(QStringLiteral("/a/b/IMG_1.JPG")),
        QStringLiteral("/a/b/IMG_1.JPG.glmconfig"));
}

} // namespace
