// The side-panel contract: observations exist exactly while the panel is shown,
// one set of them however often it comes and goes, and the editing rules reach
// the model and the main window's undo stack.
#include "panels/SidePanelBase.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "panels/SelectionProxy.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Counts what reaches the panel, so a doubled or leftover connection shows up as a wrong number.
class CountingPanel : public SidePanelBase {
public:
    using SidePanelBase::SidePanelBase;
    int focusChanges = 0;
    int refreshes = 0;
    int proxyChanges = 0;
    SelectionProxy proxy { "exposure", SelectionProxy::processingPresetOf };

protected:
    // Runs each time observation starts, so everything connected here must be undone when the
    // panel disappears. The two observe() calls make up the observation count; following the focus
    // photo is not part of it, as the expected count of 2 shows.
    void observeModel() override
    {
        observe(appController(), &AppController::focusImageChanged, [this] { ++focusChanges; });
        observe(&proxy, &SelectionProxy::valueChanged, [this] { ++proxyChanges; });
        followFocusPhoto(&proxy);
    }
    void refresh() override { ++refreshes; }
};

TEST(SidePanelBase, ObservesOnlyWhileShownWithOneSetOfObservations)
{
    QTemporaryDir dir;
    AppController app;
    ImageObjectPtr photo = fixtures::loadedQuadrantPhoto(dir.filePath("s.jpg"));
    ASSERT_TRUE(photo);
    app.imagesArrayController()->addObject(photo);

    auto panel = std::make_unique<CountingPanel>();
    // Having a controller is not enough to observe; that begins when the panel appears.
    panel->setAppController(&app);
    EXPECT_FALSE(panel->kvoEnabled());

    panel->sidePanelDidAppear(panel.get());
    EXPECT_TRUE(panel->kvoEnabled());
    EXPECT_EQ(panel->refreshes, 1) << "observations first, then the refresh";
    const int connections = panel->observationCount();
    EXPECT_EQ(connections, 2);

    panel->sidePanelDidDisappear(panel.get());
    EXPECT_FALSE(panel->kvoEnabled());
    EXPECT_EQ(panel->observationCount(), 0);
    // The focus changes while the panel is hidden, and nothing may react yet. The panel has to
    // catch up when it appears again, which the check of the proxy's photos after that confirms.
    app.setFocusImage(photo);
    EXPECT_EQ(panel->focusChanges, 0);
    EXPECT_EQ(panel->proxy.photos().size(), 0) << "the proxy stopped following too";
    panel->disableKVO(); // a second one is harmless

    panel->sidePanelDidAppear(panel.get());
    EXPECT_EQ(panel->observationCount(), connections);
    EXPECT_EQ(panel->proxy.photos(), QList<ImageObjectPtr>({ photo }));
    // Reset so that only the next change is counted. A second set of connections left from the
    // first appearance would make it 2.
    panel->focusChanges = 0;
    app.setFocusImage(nullptr);
    EXPECT_EQ(panel->focusChanges, 1) << "one reaction per change: one set of observations";
    EXPECT_TRUE(panel->proxy.photos().isEmpty());

    // The destructor takes the observations away: the model no longer calls in.
    panel.reset();
    // There is no expectation to check here: a connection that outlived the panel would call into
    // a destroyed object.
    app.setFocusImage(photo);
}

TEST(SidePanelBase, EditsRunOnTheSelectionOrTheFocusPhotoWithTheUndoStack)
{
    QTemporaryDir dir;
    AppController app;
    QList<ImageObjectPtr> photos;
    for (int i = 0; i < 3; ++i)
        photos.append(fixtures::loadedQuadrantPhoto(dir.filePath(QStringLiteral("e%1.jpg").arg(i))));
    app.imagesArrayController()->addObjects(photos);
    // The first and third photos are selected, so a run that took a continuous range or all photos
    // would be noticed.
    app.imagesArrayController()->setSelectedObjects({ photos[0], photos[2] });
    UndoManager undo;
    CountingPanel panel;
    panel.setAppController(&app);
    EXPECT_EQ(panel.undoManager(), nullptr) << "no main window";
    panel.setUndoManager(&undo);

    // The run fixes its photos when it starts. The selection is changed right afterwards to show
    // that a running edit does not wander to other photos.
    std::unique_ptr<BatchRun> batch = panel.startBatchRun();
    EXPECT_EQ(batch->photos(), QList<ImageObjectPtr>({ photos[0], photos[2] }));
    app.imagesArrayController()->setSelectedObjects({ photos[1] });
    EXPECT_EQ(batch->photos().size(), 2) << "a copy taken at the start";

    std::unique_ptr<BatchRun> none = panel.startFocusRun();
    EXPECT_TRUE(none->photos().isEmpty());
    none->finish();
    EXPECT_EQ(undo.count(), 0) << "without a focus photo nothing happens";

    app.setFocusImage(photos[1]);
    std::unique_ptr<BatchRun> focus = panel.startFocusRun();
    focus->setName("image settings change");
    // Nothing is edited between start and finish. Under the focus rule that still gives one step,
    // whereas under the batch rule an edit that changes no photo gives none.
    focus->finish();
    EXPECT_EQ(undo.count(), 1) << "the focus rule registers even without a changed value";
}

} // namespace
