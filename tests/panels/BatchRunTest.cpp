// The two editing rules: which photos a batch edit updates and lists in its step,
// the two lists of one action, and the focus rule's step on every call.
#include "panels/BatchRun.h"

#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int exposure(const ImageObjectPtr& p)
{
    return p->settingsObject()->processingPreset()->exposure();
}

// Changes the value and nothing else: no history entry or undo step comes from here, that is left
// to updatePhoto. The lock is released on return, so callers do not hold it when they go on to
// update the photo.
void writeExposure(const ImageObjectPtr& p, int value)
{
    std::lock_guard lock(p->mutex());
    p->settingsObject()->processingPreset()->setExposure(Decimal(value));
}

// Each case runs one whole edit, from start values through update and finish, then looks at the
// step's photo list, the history of each photo, and the values after Undo and Redo.
TEST(BatchRun, ListsTheUpdatedPhotosAndRegistersAsTheRuleSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* name;
        BatchRun::Rule rule;
        QList<int> start; // exposure of each photo before
        int target;
        // When set, the photos left out of the first list are changed too, in a second list of the
        // same run.
        bool twoLists;
        int steps; // on the stack afterwards
        QList<int> listed; // photos of the step, by index
    };
    // The rules part where nothing changes: Batch with every photo at 30 leaves the stack empty,
    // while Focus with its photo already at 30 still registers a step.
    const QList<Case> cases = {
        { "all updated", BatchRun::Rule::Batch, { 0, 0, 0 }, 30, false, 1, { 0, 1, 2 } },
        { "some already there", BatchRun::Rule::Batch, { 0, 30, 0 }, 30, false, 1, { 0, 2 } },
        { "none to update", BatchRun::Rule::Batch, { 30, 30, 30 }, 30, false, 0, {} },
        { "two lists, one step", BatchRun::Rule::Batch, { 0, 30, 0 }, 30, true, 1, { 0, 2, 1 } },
        { "focus, value changed", BatchRun::Rule::Focus, { 0, 0, 0 }, 30, false, 1, { 0 } },
        { "focus, value unchanged", BatchRun::Rule::Focus, { 30, 0, 0 }, 30, false, 1, { 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ImageObjectPtr> photos;
        for (int i = 0; i < c.start.size(); ++i) {
            photos.append(fixtures::loadedQuadrantPhoto(dir.filePath(QStringLiteral("p%1.jpg").arg(i))));
            ASSERT_TRUE(photos.last());
            writeExposure(photos.last(), c.start[i]);
        }
        // Taken after the start values are written, so the later comparison counts only the
        // entries the run adds.
        QList<qsizetype> entries;
        for (const ImageObjectPtr& p : photos)
            entries.append(p->imageSettingsUndoHistory().size());

        // Declared outside the block because the run holds a pointer to it and the step is
        // examined after the run is gone.
        UndoManager undo;
        {
            BatchRun run(photos, &undo, c.rule);
            for (const ImageObjectPtr& p : run.photos()) {
                // Focus has no such skip: its photo is updated even when it already has the target
                // value, which is what the "value unchanged" case relies on.
                if (c.rule == BatchRun::Rule::Batch && exposure(p) == c.target)
                    continue; // a photo that needs no change is skipped
                writeExposure(p, c.target);
                run.updatePhoto(p, false, UndoNames::kAdjustment[1]);
            }
            if (c.twoLists) {
                // A second change that depends on the first: here the photos the first skipped.
                run.beginSecondList();
                for (int i = 0; i < photos.size(); ++i) {
                    // List 0 is the first one. From { 0, 30, 0 } it holds photos 0 and 2, so only
                    // photo 1 is changed here, and the step lists 0, 2, 1.
                    if (!run.updatedPhotos(0).contains(photos[i])) {
                        // A value other than the target, so the change shows: photo 1 goes from 30
                        // to 35, back to 30 on Undo and to 35 again on Redo.
                        writeExposure(photos[i], c.target + 5);
                        run.updatePhoto(photos[i], false, UndoNames::kAutoAdjustment[1]);
                    }
                }
            }
            run.finish();
        }
        // Kept for the Redo check, since photos of the second list do not end at the target.
        QList<int> after;
        for (const ImageObjectPtr& p : photos)
            after.append(exposure(p));
        // Has to stop the test on a mismatch, because the code below reads command 0.
        ASSERT_EQ(undo.count(), c.steps);
        if (!c.steps)
            continue;
        const auto* step = dynamic_cast<const UndoStep*>(undo.command(0));
        QList<ImageObjectPtr> listed;
        for (int i : c.listed)
            listed.append(photos[i]);
        // The changes are read in the order they were registered, so the comparison covers the
        // sequence as well as the set of photos.
        QList<ImageObjectPtr> stepPhotos;
        for (const UndoPhotoChange& change : step->changes())
            stepPhotos.append(change.photo);
        EXPECT_EQ(stepPhotos, listed);
        for (int i = 0; i < photos.size(); ++i) {
            const bool isListed = c.listed.contains(i);
            EXPECT_EQ(photos[i]->imageSettingsUndoHistory().size(), entries[i] + (isListed ? 1 : 0))
                << "one history entry per listed photo, none for a skipped one (photo " << i << ")";
        }

        // A single call must take back both lists of an action.
        undo.undo();
        for (int i = 0; i < photos.size(); ++i)
            EXPECT_EQ(exposure(photos[i]), c.rule == BatchRun::Rule::Focus && i > 0 ? 0 : c.start[i]) << i;
        undo.redo();
        for (int i = 0; i < photos.size(); ++i)
            EXPECT_EQ(exposure(photos[i]), after[i]) << "redone (photo " << i << ")";
    }
}

// Follows a drag: many updates between beginGesture and finish, one history entry and one step in
// the end.
TEST(BatchRun, AGestureKeepsOneHistoryEntryAndRegistersOnce)
{
    QTemporaryDir dir;
    ImageObjectPtr p = fixtures::loadedQuadrantPhoto(dir.filePath("g.jpg"));
    ASSERT_TRUE(p);
    UndoManager undo;
    const qsizetype entries = p->imageSettingsUndoHistory().size();
    const quint64 version = p->version();
    {
        BatchRun run({ p }, &undo, BatchRun::Rule::Focus);
        run.beginGesture();
        // Twelve moves write 1 to 12. The single entry must hold 12, so later moves refresh it
        // instead of leaving the first value there.
        for (int v = 1; v <= 12; ++v) {
            writeExposure(p, v);
            run.updatePhoto(p, false, UndoNames::kImageSettingsChange);
        }
        EXPECT_EQ(p->version(), version + 12) << "every move raises the version";
        EXPECT_EQ(p->imageSettingsUndoHistory().size(), entries + 1);
        EXPECT_EQ(p->imageSettingsUndoHistory().last()->processingPreset()->exposure(), 12);
        EXPECT_EQ(undo.count(), 0) << "no step before the release";
        run.finish();
    }
    EXPECT_EQ(undo.count(), 1);
    // Changes the photo outside the run, which shows that finish ended the gesture: this update
    // adds a second entry rather than overwriting the first.
    writeExposure(p, 50);
    p->updateImageFromSettingsRefreshingAuto(false);
    EXPECT_EQ(p->imageSettingsUndoHistory().size(), entries + 2) << "after the gesture entries append again";
    // The step goes back to the settings of before the first move, giving 0 although the photo
    // stood at 50 and not at the gesture's 12.
    undo.undo();
    EXPECT_EQ(exposure(p), 0);
}

} // namespace
