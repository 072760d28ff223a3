/*
 * Drives a StatusManager through importing, counting and stopping, and checks after each step that
 * the attached StatusLineView shows the matching text, bar and stop button. The steps share one
 * manager and one view, so each starts from the state the previous one left.
 */
#include "views/StatusLineView.h"

#include "export/StatusManager.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

TEST(StatusLineView, ShowsTheManagersLineAndStopsThroughIt)
{
    StatusManager status;
    status.setImageCountsProvider([] { return StatusManager::ImageCounts { 5, 3, 1 }; });
    StatusLineView view;
    view.setStatusManager(&status);
    view.resize(600, 28);
    // The button's isVisible check below needs a shown parent; isHidden alone would work without
    // it.
    view.show();
    EXPECT_EQ(view.statusText()->text(), "3 out of 5 images (1 selected)");
    EXPECT_TRUE(view.progressIndicator()->isHidden());
    EXPECT_TRUE(view.stopAllOperationsButton()->isHidden());

    status.startOperation(StatusOperationImporting);
    status.setProgress(0.25f, StatusOperationImporting);
    EXPECT_EQ(view.statusText()->text(), "Importing images...");
    EXPECT_FALSE(view.progressIndicator()->isHidden());
    EXPECT_EQ(view.progressIndicator()->value(), StatusLineView::kProgressSteps / 4);
    EXPECT_TRUE(view.stopAllOperationsButton()->isVisible());
    EXPECT_TRUE(view.stopAllOperationsButton()->isEnabled());

    // Counting first: the bar has no range and animates.
    status.endOperation(StatusOperationImporting);
    status.startOperation(StatusOperationCounting);
    // While counting, progress is the number found so far, not a fraction: 7.0 appears as "(7)" in
    // the text.
    status.setProgress(7.0f, StatusOperationCounting);
    EXPECT_EQ(view.statusText()->text(), "Counting images to import (7)...");
    EXPECT_EQ(view.progressIndicator()->maximum(), 0);

    // The spy must exist before the click to record the request. The click alone also clears the
    // running operations, with no endOperation call here.
    QSignalSpy importStop(&status, &StatusManager::terminateImageImportRequested);
    view.stopAllOperationsButton()->click();
    EXPECT_EQ(importStop.count(), 1);
    EXPECT_TRUE(status.currentOperations().isEmpty());
    EXPECT_EQ(view.statusText()->text(), "3 out of 5 images (1 selected)");
    EXPECT_TRUE(view.stopAllOperationsButton()->isHidden());
    EXPECT_TRUE(view.progressIndicator()->isHidden());

    view.setStatusManager(nullptr);
    // Once detached, the view's text is empty and an operation started on the old manager no
    // longer reaches it.
    status.startOperation(StatusOperationProcessing);
    EXPECT_EQ(view.statusText()->text(), QString());
}
