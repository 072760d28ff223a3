// Undo and Redo of settings edits on tiny real photos: one step per user event,
// the snapshots of each side restored through the photo, turns undone by the
// inverse turn.
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "engine/Image.h"
#include "panels/BatchRun.h"
#include "presets/ProcessingPreset.h"
#include "presets/UserPreset.h"
#include "support/UndoFixtures.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class UndoStepTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    ImageObjectPtr photo(const char* name)
    {
        ImageObjectPtr p = fixtures::loadedQuadrantPhoto(m_dir.filePath(QString::fromUtf8(name)));
        // EXPECT is used because ASSERT macros return without a value and so do not compile in a
        // function that returns one.
        EXPECT_TRUE(p);
        return p;
    }
    // One edit of the exposure under the batch rule, registered as the panels do.
    void setExposure(UndoManager& undo, const QList<ImageObjectPtr>& photos, int value, const char* name)
    {
        // The run has to exist before the first value changes: Undo later brings back the settings
        // from before the edit, and nothing else in this helper keeps them.
        BatchRun run(photos, &undo);
        for (const ImageObjectPtr& p : run.photos()) {
            {
                // The lock covers just the write and is released before the run gets the photo for
                // its update.
                std::lock_guard lock(p->mutex());
                p->settingsObject()->processingPreset()->setExposure(Decimal(value));
            }
            run.updatePhoto(p, false, QString::fromUtf8(name));
        }
        run.finish();
    }
    static int exposure(const ImageObjectPtr& p)
    {
        return p->settingsObject()->processingPreset()->exposure();
    }
    // The end of the user event: the next registration starts a new step.
    static void nextEvent() { QCoreApplication::processEvents(); }

    QTemporaryDir m_dir;
};

// No event passes between the two edits, so three changes (a and b to 10, then a to 20) join into
// one step.
TEST_F(UndoStepTest, RegistrationsOfOneEventAreOneStepUndoneLastFirst)
{
    UndoManager undo;
    ImageObjectPtr a = photo("a.jpg");
    ImageObjectPtr b = photo("b.jpg");
    const QStringList start = fixtures::settingsFields(*a);

    setExposure(undo, { a, b }, 10, UndoNames::kAdjustment[1]);
    // Both are read after the first edit, so the growth by one below belongs to the second. Qt's
    // undo stack calls a command's redo when it is pushed; if that applied the settings again, the
    // numbers would grow further.
    const quint64 version = a->version();
    const qsizetype entries = a->imageSettingsUndoHistory().size();
    setExposure(undo, { a }, 20, UndoNames::kAutoAdjustment[1]);
    EXPECT_EQ(a->version(), version + 1) << "push applies nothing a second time";
    EXPECT_EQ(a->imageSettingsUndoHistory().size(), entries + 1);
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), "auto exposure adjustment") << "the later name wins";

    QList<int> seen;
    // The signal belongs to the preset the photo holds now, so the list fills only if Undo and
    // Redo write into that object instead of replacing it. It records the way as well as the end:
    // 20 to 10 to 0, then 10 and 20 again.
    QObject::connect(a->settingsObject()->processingPreset().get(), &ProcessingPreset::exposureChanged,
        [&] { seen.append(exposure(a)); });
    undo.undo();
    EXPECT_EQ(seen, QList<int>({ 10, 0 })) << "the later registration is undone first";
    EXPECT_EQ(fixtures::settingsFields(*a), start);
    EXPECT_EQ(exposure(b), 0);

    seen.clear();
    undo.redo();
    EXPECT_EQ(seen, QList<int>({ 10, 20 }));
    EXPECT_EQ(exposure(b), 10);

    nextEvent();
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    // Ends the event of the Undo, so that the edit of b is registered as a step of its own.
    nextEvent();
    setExposure(undo, { b }, 30, UndoNames::kAdjustment[1]);
    EXPECT_FALSE(undo.canRedo()) << "a new step empties Redo";
    // The undone step is dropped and the new one takes its place, hence one and not two; a stays
    // at 0, where Undo left it.
    EXPECT_EQ(undo.count(), 1);
    EXPECT_EQ(exposure(a), 0);
}

TEST_F(UndoStepTest, APhotoListedTwiceIsOneChange)
{
    UndoManager undo;
    ImageObjectPtr a = photo("a.jpg");
    // Taken before the change. registerOperation gets photos and snapshots as parallel lists, so
    // the doubled photo needs its snapshot twice.
    const SettingsSnapshot before = UndoManager::snapshot(*a);
    {
        std::lock_guard lock(a->mutex());
        a->settingsObject()->processingPreset()->setExposure(Decimal(15));
    }
    // The edit is applied by hand instead of through BatchRun, so the list with the duplicate
    // reaches registerOperation as it is.
    a->updateImageFromSettingsRefreshingAuto(false);
    const QStringList after = fixtures::settingsFields(*a);
    undo.registerOperation(UndoNames::kAdjustment[1], { a, a }, { before, before });
    // The stack hands out its base command type; the cast reaches the list of changes, which must
    // hold one entry although two were passed.
    const auto* step = dynamic_cast<const UndoStep*>(undo.command(0));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->changes().size(), 1);
    undo.undo();
    EXPECT_EQ(fixtures::settingsFields(*a), fixtures::settingsFields(*before));
    undo.redo();
    EXPECT_EQ(fixtures::settingsFields(*a), after);
}

// Edits that add history entries of their own (or none) before their step: Undo
// must take back exactly that edit, then exactly the exposure change before it.
TEST_F(UndoStepTest, EachUndoTakesBackExactlyItsOwnEdit)
{
    struct Case {
        const char* name;
        // Makes the change and registers one step for it. The caller ends the event before and
        // after.
        std::function<void(UndoManager&, const ImageObjectPtr&)> edit;
    };
    const QList<Case> cases = {
        { "paste",
            [](UndoManager& undo, const ImageObjectPtr& p) {
                UserPreset copied;
                auto processing = std::make_shared<ProcessingPreset>();
                processing->setContrast(Decimal(35));
                processing->setSaturation(Decimal(-20));
                copied.setProcessingPreset(processing);
                // Already holds the exposure of 40 from the step before, so undoing the paste must
                // return to 40 and not to the photo as loaded.
                const SettingsSnapshot before = UndoManager::snapshot(*p);
                p->applyUserPreset(copied);
                undo.registerOperation(UndoNames::kPasteSettings, { p }, { before });
            } },
        { "reset",
            [](UndoManager& undo, const ImageObjectPtr& p) {
                const SettingsSnapshot before = UndoManager::snapshot(*p);
                p->resetAdjustments();
                undo.registerOperation(UndoNames::kResetAdjustments, { p }, { before });
            } },
        { "turn",
            [](UndoManager& undo, const ImageObjectPtr& p) {
                // No snapshot is taken for a turn; its step is given the direction alone, and the
                // comparisons below cover the pixels as well as the settings.
                BatchProcessor::sharedBatchProcessor()->transformImages(
                    { p }, ImageObject::ImageTransformationRotateClockwise);
                undo.registerTransformation(
                    UndoNames::kTransformation[1], { p }, ImageObject::ImageTransformationRotateClockwise);
            } },
        { "gray point",
            [](UndoManager& undo, const ImageObjectPtr& p) {
                const SettingsSnapshot before = UndoManager::snapshot(*p);
                p->setGrayImagePoint(QPointF(3, 3));
                undo.registerOperation(UndoNames::kGrayPoint, { p }, { before });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UndoManager undo;
        // The temporary byte array lives until the end of the full expression, so the pointer is
        // valid while photo() runs.
        ImageObjectPtr p = photo((QByteArray(c.name) + ".jpg").constData());
        // s0 is the photo as loaded, s1 after the exposure change and s2 after the case's edit.
        // There is no pixels1, because the exposure is expected to leave the original image as it
        // was in pixels0.
        const QStringList s0 = fixtures::settingsFields(*p);
        const QImage pixels0 = p->originalImage();

        setExposure(undo, { p }, 40, UndoNames::kImageSettingsChange);
        nextEvent();
        const QStringList s1 = fixtures::settingsFields(*p);
        c.edit(undo, p);
        fixtures::settle(p);
        nextEvent();
        const QStringList s2 = fixtures::settingsFields(*p);
        const QImage pixels2 = p->originalImage();
        // Without this an edit that did nothing would pass all the comparisons below.
        ASSERT_TRUE(s2 != s1 || pixels2 != pixels0) << "the edit changes something";
        // Two steps, because the event was ended after the exposure change; joined into one, the
        // first Undo would jump past s1 to s0.
        ASSERT_EQ(undo.count(), 2);

        undo.undo();
        fixtures::settle(p);
        EXPECT_EQ(fixtures::settingsFields(*p), s1);
        EXPECT_EQ(p->originalImage(), pixels0);
        undo.undo();
        fixtures::settle(p);
        EXPECT_EQ(fixtures::settingsFields(*p), s0);
        EXPECT_EQ(p->originalImage(), pixels0);

        undo.redo();
        undo.redo();
        fixtures::settle(p);
        EXPECT_EQ(fixtures::settingsFields(*p), s2);
        EXPECT_EQ(p->originalImage(), pixels2);
    }
}

TEST_F(UndoStepTest, StepsKeepTheirPhotosAlive)
{
    UndoManager undo;
    ImageObjectPtr a = photo("a.jpg");
    // Watches the photo without owning it, so it can tell when the last owner lets go.
    std::weak_ptr<ImageObject> watch = a;
    setExposure(undo, { a }, 5, UndoNames::kAdjustment[1]);
    // From here the test owns the photo no longer, and the step must keep it alive for Undo to
    // work on.
    a.reset();
    EXPECT_FALSE(watch.expired());
    undo.undo();
    // lock() makes an owner for this statement alone, so it cannot hold up the expiry checked at
    // the end.
    EXPECT_EQ(exposure(watch.lock()), 0);
    undo.clear();
    // Objects given to deleteLater go away when their DeferredDelete event is delivered. It is
    // sent by hand here, so that such an object cannot still hold the photo at the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.expired());
}

} // namespace
