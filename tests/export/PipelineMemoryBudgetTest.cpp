// The whole pipeline on real photos within a memory budget too small for all of them:
// imported, processed and exported through the batch processor and the export worker,
// with every exported file equal to the one made without a limit.
#include "documents/ImageMemoryCache.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The cast comes before the shift because 64 shifted left by 30 does not fit a 32-bit int. The
// result is 64 GiB, far above what twenty small photos can take.
constexpr uint64_t kUnlimited = uint64_t(64) << 30;

// Stands in for the modal alert: it notes the alert and returns a default response at once, so a
// run that raises one goes on instead of waiting for a click. The tests then expect the list to be
// empty.
struct RecordingAlerts : AlertPresenter {
    QList<Alert> alerts;
    AlertResponse runModal(const Alert& alert) override
    {
        alerts.append(alert);
        return {};
    }
};

class PipelineMemoryBudgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The storage file is moved into the temporary folder before the first value is set, so
        // the settings written here land there.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        UserDefaults::standard().setValue("numberUsedProcessorCores", 4);
        UserDefaults::standard().setValue("exportPreserveOriginalFileCreationDate", false);
        // The presenter that was installed before is kept, because the shared hook has to get it
        // back when the fixture ends.
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        // The engine reaches the batch processor through these two callbacks, one to start
        // processing and one to ask whether it still runs. They capture nothing, so they stay
        // valid after the fixture is gone, although TearDown leaves them in place.
        ExportEngine::sharedExportEngine().setImageProcessing(
            [](const QList<ImageObjectPtr>& images) {
                BatchProcessor::sharedBatchProcessor()->processImages(
                    QList<BatchImagePtr>(images.begin(), images.end()));
            },
            [] { return BatchProcessor::sharedBatchProcessor()->isProcessing(); });
    }
    void TearDown() override
    {
        // m_alerts is a member of the fixture, so it must be uninstalled before the fixture is
        // destroyed. The cache is shared by the whole process too, and a small budget left in it
        // would reach later tests.
        AlertPresenter::install(m_previousAlerts);
        ImageMemoryCache::shared().setCapacity(ImageMemoryCache::defaultCapacity());
    }

    // Scaled-down copies of the real photos (each about 60 kB decoded), as many as asked,
    // the batch repeated when it has fewer.
    QStringList photos(int count)
    {
        QStringList sources;
        QDirIterator it(QStringLiteral("/usr/share/backgrounds/mate"),
            { QStringLiteral("*.jpg"), QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            sources << it.next();
        // Directory iteration has no fixed order; sorting makes photo0 the same picture on each
        // run with the same folder.
        sources.sort();
        // A fatal ASSERT cannot be used in a function that returns a value, so the loop below
        // checks for an empty list itself, which also keeps the modulo from dividing by zero.
        EXPECT_FALSE(sources.isEmpty());
        QStringList paths;
        for (int i = 0; i < count && !sources.isEmpty(); ++i) {
            const QString path = m_dir.filePath(QStringLiteral("photo%1.jpg").arg(i));
            if (!QFile::exists(path)) {
                // The sources are taken in turn: with 3 of them, photo4 is made from source 1. A
                // 3000 x 2000 source becomes 150 x 100, which is 60000 bytes at four bytes a
                // pixel.
                EXPECT_TRUE(QImage(sources[i % sources.size()])
                                .scaled(150, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                .save(path, "JPEG", 92));
            }
            paths << path;
        }
        return paths;
    }

    // Both parts have to be at rest, since an export can call back into the batch processor. It is
    // static so that it can be handed to qWaitFor as a plain function.
    static bool idle()
    {
        return !BatchProcessor::sharedBatchProcessor()->isProcessing()
            && !ExportEngine::sharedExportEngine().isExportInProgress();
    }

    // Imports, processes and exports the photos with the preset into the folder; the files by name.
    QMap<QString, QByteArray> exportAll(
        const QStringList& paths, const ExportPresetPtr& preset, const QString& folder, int* evicted)
    {
        QList<ImageObjectPtr> images;
        for (const QString& path : paths)
            images << ImageObject::create(path);
        BatchProcessor* processor = BatchProcessor::sharedBatchProcessor();
        // Loading and processing are requested back to back, and the one wait below covers both.
        // qWaitFor keeps handling events while it polls, for at most two minutes.
        processor->loadOriginalImages(QList<BatchImagePtr>(images.begin(), images.end()));
        processor->processImages(QList<BatchImagePtr>(images.begin(), images.end()));
        EXPECT_TRUE(QTest::qWaitFor(idle, 120000));
        *evicted = 0;
        // Evictions are counted before the export starts. A photo adds one even when both its
        // original and its final image are gone, so the count cannot exceed the number of photos.
        for (const ImageObjectPtr& image : images)
            *evicted += (image->isOriginalImageEvicted() || image->isFinalImageEvicted()) ? 1 : 0;

        ExportEngine& engine = ExportEngine::sharedExportEngine();
        engine.exportImages(images, m_dir.filePath(folder), std::nullopt, preset,
            FileOverwriteGenerateUnique | FileOverwriteDontAsk);
        EXPECT_TRUE(QTest::qWaitFor(idle, 120000));
        // Keyed by bare file name, so that the results of two runs into different folders can be
        // compared key by key.
        QMap<QString, QByteArray> files;
        for (const QString& written : engine.outputFileMap().keys()) {
            QFile f(written);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            files.insert(QFileInfo(written).fileName(), f.readAll());
        }
        return files;
    }

    QTemporaryDir m_dir;
    RecordingAlerts m_alerts;
    AlertPresenter* m_previousAlerts = nullptr;
};

} // namespace

TEST_F(PipelineMemoryBudgetTest, ExportsWithinASmallBudgetEqualThoseWithoutALimit)
{
    const QStringList paths = photos(20);
    ImageMemoryCache& cache = ImageMemoryCache::shared();
    auto png = std::make_shared<ExportPreset>();
    png->setImageFormat(QStringLiteral("PNG"));
    png->setFilenameTokens({ QStringLiteral("filename") });
    // Under a file-size limit the photos' sizes are searched side by side ahead of the writes.
    ExportPresetPtr fileSize = png->copy();
    fileSize->setImageFormat(QStringLiteral("JPEG"));
    fileSize->setConstrainImageSize(true);
    fileSize->setConstrainType(QStringLiteral("file size"));
    fileSize->setDimensionUnit(QStringLiteral("kilobyte"));
    fileSize->setDimension2(Decimal(2.2));
    for (const ExportPresetPtr& preset : { png, fileSize }) {
        SCOPED_TRACE(preset->imageFormat().value_or(QString()).toStdString());
        int evicted = 0;
        // Set anew in each round, because the round before ends with the small budget still in
        // force.
        cache.setCapacity(kUnlimited);
        const QMap<QString, QByteArray> expected = exportAll(paths, preset, "unlimited", &evicted);
        ASSERT_EQ(expected.size(), 20);
        // The reference files count as unlimited only if nothing was evicted while they were made.
        EXPECT_EQ(evicted, 0);
        if (preset == fileSize) // the sizes were searched: smaller than the photos
            EXPECT_LT(QImage::fromData(expected.first()).width(), QImage(paths.first()).width())
                << expected.first().size();

        // Room for the original and final images of about three photos at a time.
        const uint64_t budget = 400 * 1024;
        // 400 KiB is 409600 bytes, while twenty photos with two images of about 60 kB each would
        // need some 2.4 MB. The peak is restarted after the budget is set, so that the check below
        // measures this run and not the unlimited one.
        cache.setCapacity(budget);
        cache.resetPeak();
        const QMap<QString, QByteArray> limited = exportAll(paths, preset, "limited", &evicted);
        EXPECT_GT(evicted, 10);
        EXPECT_LE(cache.peakResidentBytes(), budget);
        // The names must match before the contents are compared, since value() gives an empty
        // array for a name that is missing.
        ASSERT_EQ(limited.keys(), expected.keys());
        for (const QString& name : expected.keys())
            EXPECT_TRUE(limited.value(name) == expected.value(name)) << name.toStdString();
        EXPECT_TRUE(m_alerts.alerts.isEmpty());
    }
}

TEST_F(PipelineMemoryBudgetTest, BudgetHoldsWhileFortyPhotosLoadAtOnce)
{
    const QStringList paths = photos(40);
    ImageMemoryCache& cache = ImageMemoryCache::shared();
    // 307200 bytes hold about five decoded photos of 60 kB, and forty are loaded, so well over the
    // 20 evictions asked for below are to be expected.
    const uint64_t budget = 300 * 1024;
    cache.setCapacity(budget);
    cache.resetPeak();
    // Replaces the 4 from SetUp before loading begins, so that more loads compete for the budget.
    UserDefaults::standard().setValue("numberUsedProcessorCores", 16);
    QList<ImageObjectPtr> images;
    for (const QString& path : paths)
        images << ImageObject::create(path);
    BatchProcessor::sharedBatchProcessor()->loadOriginalImages(
        QList<BatchImagePtr>(images.begin(), images.end()));
    ASSERT_TRUE(QTest::qWaitFor(idle, 120000));
    int evicted = 0;
    for (const ImageObjectPtr& image : images) {
        // An evicted image still counts as loaded: all forty must report loaded although more than
        // half of them no longer hold their pixels.
        EXPECT_TRUE(image->isOriginalImageLoaded());
        evicted += image->isOriginalImageEvicted() ? 1 : 0;
    }
    EXPECT_GT(evicted, 20);
    EXPECT_LE(cache.peakResidentBytes(), budget);
    EXPECT_TRUE(m_alerts.alerts.isEmpty());
}
