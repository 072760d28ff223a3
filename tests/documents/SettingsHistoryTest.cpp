// Undo and redo of a photo's settings, the photo-level edits built on them, and the
// placement of the settings file.
#include "documents/ImageObject.h"
#include "export/ExportEngine.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "presets/UserPreset.h"
#include "support/PhotoFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

int exposureOf(const std::shared_ptr<ImageSettings>& s)
{
    return s->processingPreset()->exposure();
}

// Lists the exposures in history order. The undo history runs from the oldest entry to the current
// one; in the redo history the last entry is the next to be redone.
std::vector<int> exposures(const QList<std::shared_ptr<ImageSettings>>& history)
{
    std::vector<int> values;
    for (const auto& entry : history)
        values.push_back(exposureOf(entry));
    return values;
}

// A photo right after its analysis: one history entry, the settings S0 (exposure 0).
ImageObjectPtr analysedPhoto()
{
    auto p = ImageObject::create(QStringLiteral("/nonexistent/IMG_1.JPG"));
    // The reset comes before the version is raised, so that the entry recorded then holds the
    // reset values.
    p->settings()->processingPreset()->resetAllProcessing();
    p->incrementImageVersion();
    return p;
}

void change(const ImageObjectPtr& p, int exposure)
{
    // Setting the value alone records nothing; the update after it adds the history entry and
    // raises the version.
    p->settings()->processingPreset()->setExposure(exposure);
    p->updateImageFromSettingsRefreshingAuto(false);
}

TEST(SettingsHistory, UndoAndRedoSequences)
{
    // Steps: 'c' changes to the next exposure, 'u' undoes, 'r' redoes. After each step:
    // the settings' exposure, the undo and redo histories, and the version's rise.
    struct Step {
        char op;
        int exposure;
        std::vector<int> undo;
        std::vector<int> redo;
        // How far the version moves in this one step; zero means that the step did nothing a
        // viewer could see.
        int versionRise;
    };
    struct Sequence {
        const char* what;
        std::vector<Step> steps;
    };
    // Undoing with a single entry left moves that entry to the redo history but keeps the settings
    // and the version, since there is no older state to restore. The next redo then brings back
    // the first entry: the exposure stays 0, yet the version rises by one. Undo and redo with
    // nothing to take leave everything alone.
    const Sequence sequences[] = {
        { "undo back to the first entry, past it, and redo twice",
            { { 'c', 10, { 0, 10 }, {}, 1 }, { 'u', 0, { 0 }, { 10 }, 1 }, { 'u', 0, {}, { 10, 0 }, 0 },
                { 'u', 0, {}, { 10, 0 }, 0 }, { 'r', 0, { 0 }, { 10 }, 1 }, { 'r', 10, { 0, 10 }, {}, 1 },
                { 'r', 10, { 0, 10 }, {}, 0 } } },
        { "a change after an undo empties the redo history",
            { { 'c', 10, { 0, 10 }, {}, 1 }, { 'c', 20, { 0, 10, 20 }, {}, 1 },
                { 'u', 10, { 0, 10 }, { 20 }, 1 }, { 'c', 30, { 0, 10, 30 }, {}, 1 },
                { 'r', 30, { 0, 10, 30 }, {}, 0 } } },
    };
    for (const Sequence& sequence : sequences) {
        // Each sequence starts from a new photo, since the steps build on the history left by the
        // ones before.
        auto p = analysedPhoto();
        int next = 0;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            SCOPED_TRACE(testing::Message() << sequence.what << ", step " << i << " " << step.op);
            // Read before each step, so that the rise is counted per step and not from the start
            // of the sequence.
            const quint64 before = p->version();
            if (step.op == 'c')
                change(p, next = step.exposure);
            else if (step.op == 'u')
                p->undoLastImageSettingsChange();
            else
                p->redoLastImageSettingsChange();
            EXPECT_EQ(p->settings()->processingPreset()->exposure(), step.exposure);
            EXPECT_EQ(exposures(p->imageSettingsUndoHistory()), step.undo);
            EXPECT_EQ(exposures(p->imageSettingsRedoHistory()), step.redo);
            EXPECT_EQ(p->version() - before, quint64(step.versionRise));
        }
        (void)next;
    }
}

// Whether another thread finds the mutex taken: a receiver run under the photo's mutex would.
bool takenElsewhere(std::recursive_mutex& mutex)
{
    bool free = false;
    // The attempt must come from another thread: a recursive mutex lets its owner lock it again,
    // so trying from the notified thread would succeed even while the mutex is held. Joining at
    // once makes the result ready to read.
    std::thread([&] {
        if (mutex.try_lock()) {
            free = true;
            // The probe gives the mutex straight back, or the photo could not be locked again
            // afterwards.
            mutex.unlock();
        }
    }).join();
    return !free;
}

TEST(SettingsHistory, NotificationsComeOnceTheMutexIsFree)
{
    auto p = analysedPhoto();
    // The crop, the turn and the analysis need a picture to work on, and 40 x 30 is enough.
    p->setOriginalImage(QImage(40, 30, QImage::Format_RGB32));
    p->settings()->addEffects(
        { std::make_shared<EffectPreset>(EffectTypeGrain) }, UserPreset::kNotFound, false, true);
    // Two changes leave the entries 0, 10 and 20, so the undo and redo below really move the
    // exposure, from 20 to 10 and back.
    change(p, 10);
    change(p, 20);
    // What each notification found: its name, and whether the mutex was taken.
    std::vector<std::pair<std::string, bool>> seen;
    // The direct connection runs the receiver inside the emission, so the mutex is probed at the
    // very moment of notifying. A queued one would run later and prove nothing.
    auto watch = [&](auto* sender, auto signal, const char* name) {
        QObject::connect(
            sender, signal, sender, [&, name] { seen.emplace_back(name, takenElsewhere(p->mutex())); },
            Qt::DirectConnection);
    };
    watch(p.get(), &ImageObject::versionChanged, "version");
    watch(p.get(), &ImageObject::settingsChanged, "settings");
    watch(p.get(), &ImageObject::cropRectChanged, "crop");
    // The settings and preset objects are watched directly. This works across undo and redo
    // because those restore values in place instead of putting new objects there.
    watch(p->settingsObject(), &ImageSettings::cropRectChanged, "settings crop");
    watch(p->settingsObject(), &ImageSettings::effectsChanged, "effects");
    watch(p->settings()->processingPreset().get(), &ProcessingPreset::exposureChanged, "exposure");
    watch(p.get(), &ImageObject::autoProcessingPresetChanged, "automatic values");
    watch(p->autoProcessingPresetObject(), &ProcessingPreset::exposureChanged, "analysed exposure");

    struct Case {
        const char* what;
        std::function<void()> run;
        // Names that must appear; others may come too, in any order.
        std::vector<std::string> expected; // among the notifications
    };
    // The cases share one photo and run in this order. The redo needs the undo before it, and the
    // turn needs the crop: (4, 3, 20, 15) in the 40 x 30 picture moves to (12, 4, 15, 20), so
    // there is a crop change to announce.
    const Case cases[] = {
        { "a change that applies the automatic values again",
            [&] { p->updateImageFromSettingsRefreshingAuto(true); }, { "exposure", "version" } },
        { "undo", [&] { p->undoLastImageSettingsChange(); }, { "exposure", "settings", "version" } },
        { "redo", [&] { p->redoLastImageSettingsChange(); }, { "exposure", "settings", "version" } },
        { "a crop", [&] { p->setCropRect(QRectF(4, 3, 20, 15)); }, { "settings crop", "crop", "version" } },
        { "a turn that moves the crop",
            [&] { p->applyTransformationWorker(ImageObject::ImageTransformationRotateClockwise, nullptr); },
            { "settings crop", "crop", "version" } },
        { "removing the effects", [&] { p->clearEffects(); }, { "effects", "version" } },
        { "the analysis, with exposure on Auto",
            [&] {
                p->settings()->processingPreset()->setExposureConfiguration(ProcessingConfigurationAuto);
                // A value put in ahead of the analysis, so that the analysis has something to
                // replace and announce.
                p->autoProcessingPresetObject()->setExposure(77);
                p->autoProcessingPresetObject()->setExposureConfiguration(ProcessingConfigurationAuto);
                // The preparation above sends notifications of its own; they are dropped so that
                // only those of the analysis are judged.
                seen.clear();
                p->analyzeOriginalImage();
            },
            { "analysed exposure", "automatic values", "exposure", "version" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        c.run();
        // Whatever was notified is checked, including names that the case does not list.
        for (const auto& [name, taken] : seen)
            EXPECT_FALSE(taken) << name;
        for (const std::string& name : c.expected) {
            EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.first == name; }))
                << name;
        }
        // Each value that changed is announced once.
        EXPECT_LE(
            std::count_if(seen.begin(), seen.end(), [](const auto& s) { return s.first == "exposure"; }), 1);
    }
}

TEST(SettingsHistory, EntriesAreSeparateFromTheSettings)
{
    auto p = analysedPhoto();
    change(p, 10);
    // Kept to compare identity later: undo must fill the existing object, since others may hold a
    // pointer to it.
    const ImageSettings* own = p->settingsObject();
    p->settings()->processingPreset()->setExposure(99); // edited, not yet recorded
    // The entries are copies, so the 99 set on the live settings does not reach the entry that
    // recorded 10.
    EXPECT_EQ(exposures(p->imageSettingsUndoHistory()), (std::vector<int> { 0, 10 }));
    p->undoLastImageSettingsChange();
    EXPECT_EQ(p->settingsObject(), own); // restored in place
    // Undo goes to the entry before the last recorded one. With 0 and 10 recorded the result is 0,
    // and the unrecorded 99 is lost rather than treated as a step of its own.
    EXPECT_EQ(p->settings()->processingPreset()->exposure(), 0);
}

TEST(SettingsHistory, EffectRemovalChangesOnlyWhenSomethingGoes)
{
    auto p = analysedPhoto();
    p->settings()->addEffects(
        { std::make_shared<EffectPreset>(EffectTypeGrain), std::make_shared<EffectPreset>(EffectTypeNegative),
            std::make_shared<EffectPreset>(EffectTypeGrain) },
        UserPreset::kNotFound, false, true);
    quint64 before = p->version();
    // No vignetting is present and the index set is empty, so neither call removes anything and
    // the version must stay.
    p->removeEffectsWithTypeIndexes({ EffectTypeVignetting });
    p->removeEffectsAtIndexes({});
    EXPECT_EQ(p->version(), before);
    p->removeEffectsWithTypeIndexes({ EffectTypeGrain });
    ASSERT_EQ(p->settings()->effects().size(), 1);
    EXPECT_EQ(p->settings()->effects()[0]->effectType(), EffectTypeNegative);
    // Both grain effects go in one call and count as one change.
    EXPECT_EQ(p->version(), before + 1);
    p->clearEffects();
    before = p->version();
    // The list is already empty, so clearing it again is no change.
    p->clearEffects();
    EXPECT_EQ(p->version(), before);
}

TEST(SettingsHistory, UserPresetAppliesWhatItDefines)
{
    auto p = analysedPhoto();
    p->settings()->addEffects(
        { std::make_shared<EffectPreset>(EffectTypeGrain) }, UserPreset::kNotFound, false, true);
    quint64 before = p->version();
    // A new preset defines nothing, and applying it must leave no trace.
    UserPreset nothing;
    p->applyUserPreset(nothing);
    EXPECT_EQ(p->version(), before);

    // A defined but empty effects list removes the photo's effects.
    UserPreset noEffects;
    // The flag separates an empty list that is meant from a list that was never given.
    noEffects.setDefinesEffects(true);
    p->applyUserPreset(noEffects);
    EXPECT_TRUE(p->settings()->effects().isEmpty());
    EXPECT_EQ(p->version(), before + 1);

    UserPreset processing;
    auto values = std::make_shared<ProcessingPreset>();
    // Undefining everything first and then giving a value to the exposure alone makes a preset
    // that carries just this one setting.
    values->setAllProcessingToUndefined();
    values->resetExposure();
    values->setExposure(25);
    processing.setProcessingPreset(values);
    p->applyUserPreset(processing);
    EXPECT_EQ(p->settings()->processingPreset()->exposure(), 25);
    // The three entries are the analysed state, the removal of the effects and the exposure. The
    // preset that defined nothing added none.
    EXPECT_EQ(p->imageSettingsUndoHistory().size(), 3);
}

TEST(SettingsHistory, GrayPointMakesThePickedPixelNeutral)
{
    // Warm on the left, cool on the right; the pick is on the left.
    QImage picture(40, 20, QImage::Format_RGB32);
    // The left half has red 70 above blue and the right half has blue 60 above red, so a pick read
    // from the wrong half would call for the opposite correction.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, x < 20 ? qRgb(170, 140, 100) : qRgb(100, 120, 160));
    auto p = ImageObject::create(QStringLiteral("/nonexistent/IMG_1.JPG"));
    p->setOriginalImage(picture);
    p->settings()->processingPreset()->resetAllProcessing();
    p->analyzeOriginalImage();
    // Taken after the analysis, which may raise the version and record an entry itself.
    const quint64 before = p->version();
    const qsizetype entries = p->imageSettingsUndoHistory().size();
    // A fractional point belongs to the pixel that contains it, here (5, 10), well inside the warm
    // half.
    p->setGrayImagePoint(QPointF(5.7, 10.2));
    EXPECT_EQ(p->version(), before + 1);
    EXPECT_EQ(p->imageSettingsUndoHistory().size(), entries + 1);
    const ProcessingPreset& values = *p->settings()->processingPreset();
    // The pick sets the shifts explicitly, so the colour correction must no longer be automatic.
    EXPECT_EQ(values.colorCorrectionConfiguration(), ProcessingConfigurationManual);
    EXPECT_NE(values.blueYellowShift(), 0);

    // The worker is called directly, so the final image is there to read when it returns. The
    // completion is optional.
    p->processImageWorkerCompletionBlock(nullptr);
    const QRgb picked = p->finalImage().pixel(5, 10);
    // The channels start 70 apart; six levels leave room for rounding in the processing.
    EXPECT_LE(std::abs(qRed(picked) - qBlue(picked)), 6);
    EXPECT_LE(std::abs(qRed(picked) - qGreen(picked)), 6);
}

// Gives each test a temporary folder with an original under photos, an empty out folder as the
// target, and a photo whose exposure of 17 can be recognised after reading it back.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("photos"))));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("out"))));
        m_original = m_dir.filePath(QStringLiteral("photos/IMG_1.JPG"));
        // Plain bytes are enough, because these tests copy the original and never decode it.
        ASSERT_TRUE(fixtures::writeFile(m_original, QByteArrayLiteral("original bytes")));
        m_photo = ImageObject::create(m_original);
        m_photo->settings()->processingPreset()->setExposure(17);
    }
    QString out(const char* name) const
    {
        return m_dir.filePath(QStringLiteral("out/") + QLatin1String(name));
    }
    // A file that cannot be opened reads as empty, so a comparison with the expected bytes fails
    // instead of stopping the test.
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir m_dir;
    QString m_original;
    ImageObjectPtr m_photo;
};

TEST_F(SettingsFileTest, WrittenBesideTheOriginalAndReadBack)
{
    // There is no settings file yet, and reading must say so.
    EXPECT_FALSE(m_photo->readSettingsFromFile());
    // No directory means beside the original.
    ASSERT_TRUE(m_photo->exportImageSettingsToDirectory(std::nullopt, true, nullptr));
    // The suffix is added to the whole name, extension included, so IMG_1.JPG and another format
    // of the same photo would not share a settings file.
    ASSERT_TRUE(QFile::exists(m_original + QStringLiteral(".glmconfig")));
    auto again = ImageObject::create(m_original);
    const quint64 version = again->version();
    ASSERT_TRUE(again->readSettingsFromFile());
    EXPECT_EQ(again->settings()->processingPreset()->exposure(), 17);
    // Reading the settings back is loading, not editing: the version stays and nothing is there to
    // undo.
    EXPECT_EQ(again->version(), version);
    EXPECT_TRUE(again->imageSettingsUndoHistory().isEmpty());
}

TEST_F(SettingsFileTest, CopiesBesideTheOriginalsCopyWithItsName)
{
    // A target folder that does not exist makes the export fail.
    EXPECT_FALSE(m_photo->exportImageSettingsToDirectory(out("missing"), true, nullptr));

    // The word joins the choice for existing files with the flag that suppresses the question, so
    // the export can run without a user.
    quint64 word = FileOverwriteGenerateUnique | FileOverwriteDontAsk;
    ASSERT_TRUE(m_photo->exportImageSettingsToDirectory(m_dir.filePath(QStringLiteral("out")), true, &word));
    EXPECT_EQ(contents(out("IMG_1.JPG")), QByteArrayLiteral("original bytes"));
    EXPECT_TRUE(QFile::exists(out("IMG_1.JPG.glmconfig")));
    // A second export gets a numbered copy, and the settings file carries its name.
    ASSERT_TRUE(m_photo->exportImageSettingsToDirectory(m_dir.filePath(QStringLiteral("out")), true, &word));
    // The settings file must follow the copy's final name, or it would end up describing the first
    // copy.
    EXPECT_TRUE(QFile::exists(out("IMG_1-1.JPG")));
    EXPECT_TRUE(QFile::exists(out("IMG_1-1.JPG.glmconfig")));

    // Skipping an existing copy counts as done and writes nothing.
    ASSERT_TRUE(QFile::remove(out("IMG_1.JPG.glmconfig")));
    // The settings file was removed just above, so its absence afterwards proves that a skipped
    // copy gets none.
    word = FileOverwriteSkip | FileOverwriteDontAsk;
    EXPECT_TRUE(m_photo->exportImageSettingsToDirectory(m_dir.filePath(QStringLiteral("out")), true, &word));
    EXPECT_FALSE(QFile::exists(out("IMG_1.JPG.glmconfig")));

    // Replacing puts the whole original over the old copy.
    ASSERT_TRUE(
        fixtures::writeFile(out("IMG_1.JPG"), QByteArrayLiteral("stale copy, longer than the original")));
    word = FileOverwriteReplace | FileOverwriteDontAsk;
    EXPECT_TRUE(m_photo->exportImageSettingsToDirectory(m_dir.filePath(QStringLiteral("out")), true, &word));
    // The stale copy was longer than the original, so leftover bytes at its end would show here.
    EXPECT_EQ(contents(out("IMG_1.JPG")), QByteArrayLiteral("original bytes"));
    // Two copies with a settings file each, that of IMG_1.JPG written again by the replacement. A
    // fifth file would be a leftover of the copying.
    EXPECT_EQ(QDir(m_dir.filePath(QStringLiteral("out"))).entryList(QDir::Files).size(), 4);
}

TEST_F(SettingsFileTest, ReplacingTheOriginalWithItselfKeepsIt)
{
    // Source and target are the same file here. Clearing the target before copying would destroy
    // the original, so its bytes are compared afterwards, and the settings file must still be
    // written.
    quint64 word = FileOverwriteReplace | FileOverwriteDontAsk;
    ASSERT_TRUE(
        m_photo->exportImageSettingsToDirectory(m_dir.filePath(QStringLiteral("photos")), true, &word));
    EXPECT_EQ(contents(m_original), QByteArrayLiteral("original bytes"));
    EXPECT_TRUE(QFile::exists(m_original + QStringLiteral(".glmconfig")));
}

} // namespace
