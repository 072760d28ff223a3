/*
 * Checks how a status manager turns its list of running operations into a text, a progress value,
 * a saving flag and a stop button. Operations are started, given progress and ended by their kind,
 * and the list keeps the order in which they were started. While the list is empty, the text comes
 * from the image counts that a provider callback supplies. Each test builds its own manager, so
 * they share no state.
 */
#include "export/StatusManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

struct IdleTextCase {
    // In the order total, shown, selected, as the expected texts below bear out.
    StatusManager::ImageCounts counts;
    const char* text;
};

TEST(StatusManager, IdleTextCountsPhotosShownAndSelected)
{
    // "out of" appears when fewer photos are shown than exist, and the selected part is dropped at
    // zero. The plural stays for a single photo: "1 images".
    const IdleTextCase cases[] = {
        { { 0, 0, 0 }, "No images" },
        { { 5, 5, 2 }, "5 images (2 selected)" },
        { { 5, 3, 0 }, "3 out of 5 images" },
        { { 5, 3, 1 }, "3 out of 5 images (1 selected)" },
        { { 1, 1, 0 }, "1 images" },
    };
    for (const IdleTextCase& c : cases) {
        StatusManager status;
        status.setImageCountsProvider([&] { return c.counts; });
        EXPECT_EQ(status.statusText(), QString::fromUtf8(c.text));
        EXPECT_TRUE(status.isProgressIndicatorHidden());
        EXPECT_FALSE(status.isStopButtonActive());
    }
}

TEST(StatusManager, RunningOperationsAreJoinedAndTheFirstShowsProgress)
{
    StatusManager status;
    status.startOperation(StatusOperationImporting);
    status.startOperation(StatusOperationProcessing);
    // True because importing is running. It was started first, so its 0.25 is what the bar shows,
    // while processing adds just its text.
    EXPECT_TRUE(status.setProgress(0.25f, StatusOperationImporting));
    EXPECT_EQ(status.statusText(), "Importing images & Processing images...");
    EXPECT_FALSE(status.isProgressIndicatorHidden());
    EXPECT_DOUBLE_EQ(status.progressValue(), 0.25);
    EXPECT_TRUE(status.isStopButtonActive());

    // A second start leaves the one entry with its progress.
    status.startOperation(StatusOperationImporting);
    ASSERT_EQ(status.currentOperations().size(), 2);
    EXPECT_FLOAT_EQ(status.currentOperations()[0].progress, 0.25f);

    EXPECT_TRUE(status.endOperation(StatusOperationImporting));
    EXPECT_EQ(status.statusText(), "Processing images...");
    EXPECT_TRUE(status.endOperation(StatusOperationProcessing));
    // Without a provider the idle text is the one for zero images.
    EXPECT_EQ(status.statusText(), "No images");
    EXPECT_FALSE(status.isStopButtonActive());
}

TEST(StatusManager, CountingShowsItsTruncatedCountAndAnIndeterminateBar)
{
    StatusManager status;
    status.startOperation(StatusOperationCounting);
    // For counting, the progress value is the number of images found so far and not a fraction,
    // which is why it may exceed 1 and why the bar has no end to show.
    status.setProgress(12.7f, StatusOperationCounting);
    status.startOperation(StatusOperationSaving);
    EXPECT_EQ(status.statusText(), "Counting images to import (12) & Saving images...");
    EXPECT_TRUE(status.isProgressIndeterminate()); // busy indicator
    EXPECT_FALSE(status.isProgressIndicatorHidden());
}

TEST(StatusManager, UnknownOperationsChangeNothing)
{
    int rebuilds = 0;
    StatusManager status;
    status.setImageCountsProvider([&] {
        ++rebuilds;
        return StatusManager::ImageCounts { 3, 3, 0 };
    });
    // Setting the provider may already have called it, so the count is noted here and compared
    // afterwards. An unchanged count shows that the two refused calls did not rebuild the text.
    const int before = rebuilds;
    EXPECT_FALSE(status.endOperation(StatusOperationProcessing));
    EXPECT_FALSE(status.setProgress(0.5f, StatusOperationTransforming));
    EXPECT_EQ(rebuilds, before);
    EXPECT_EQ(status.indexOfPerformedOperation(StatusOperationProcessing), -1);
    EXPECT_EQ(status.statusText(), "3 images");
}

TEST(StatusManager, EndingTheMiddleOperationKeepsTheOrder)
{
    StatusManager status;
    status.startOperation(StatusOperationImporting);
    status.startOperation(StatusOperationProcessing);
    status.startOperation(StatusOperationTransforming);
    EXPECT_TRUE(status.endOperation(StatusOperationProcessing));
    EXPECT_EQ(status.statusText(), "Importing images & Transforming images...");
    // Transforming started at index 2 and moves up to 1 when the entry before it is removed.
    EXPECT_EQ(status.indexOfPerformedOperation(StatusOperationTransforming), 1);
}

TEST(StatusManager, SavingFlagAndTheStopButton)
{
    StatusManager status;
    // The spies are attached before the first operation so that they also see the saving flag
    // being raised.
    QSignalSpy saving(&status, &StatusManager::isSavingChanged);
    QSignalSpy importStop(&status, &StatusManager::terminateImageImportRequested);
    QSignalSpy processingStop(&status, &StatusManager::terminateProcessingRequested);
    status.startOperation(StatusOperationSaving);
    EXPECT_TRUE(status.isSaving());
    status.startOperation(StatusOperationProcessing);

    status.terminateAllOperations();
    // Both stop signals are sent, even though no import is running here.
    EXPECT_EQ(importStop.count(), 1);
    EXPECT_EQ(processingStop.count(), 1);
    EXPECT_FALSE(status.isSaving());
    EXPECT_TRUE(status.currentOperations().isEmpty());
    EXPECT_EQ(status.statusText(), "No images");
    EXPECT_FALSE(status.isStopButtonActive());
    // One change when saving started and one when everything was terminated; starting the
    // processing in between adds none.
    EXPECT_EQ(saving.count(), 2);

    status.startOperation(StatusOperationSaving);
    EXPECT_TRUE(status.endOperation(StatusOperationSaving));
    EXPECT_FALSE(status.isSaving());
}

} // namespace
