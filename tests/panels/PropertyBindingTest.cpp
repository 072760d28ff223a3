// Controls bound to the selected photos' settings: model changes from any thread
// reach the control, user changes write once with one undo step (one per drag,
// one per key step), and the markers for several values and for no selection.
#include "panels/PropertyBinding.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "app/UndoNames.h"
#include "documents/ImageMetadata.h"
#include "panels/SelectionProxy.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Gives each test two photos loaded from files in a temporary directory, and an empty undo stack.
// The directory is declared first, so it is removed only after the fixture has let go of its
// photos.
class PropertyBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (int i = 0; i < 2; ++i) {
            m_photos.append(fixtures::loadedQuadrantPhoto(m_dir.filePath(QStringLiteral("b%1.jpg").arg(i))));
            ASSERT_TRUE(m_photos.last());
        }
    }
    // Writes straight to the photo's current processing preset under the photo's mutex, past any
    // binding, so it adds no undo step. The preset is looked up on each call, so a replaced one is
    // found too.
    static void setExposure(const ImageObjectPtr& p, int value)
    {
        std::lock_guard lock(p->mutex());
        p->settingsObject()->processingPreset()->setExposure(Decimal(value));
    }
    static int exposure(const ImageObjectPtr& p)
    {
        return p->settingsObject()->processingPreset()->exposure();
    }

    QTemporaryDir m_dir;
    QList<ImageObjectPtr> m_photos;
    UndoManager m_undo;
};

TEST_F(PropertyBindingTest, AChangeOnAnotherThreadReachesTheControl)
{
    SelectionProxy proxy("exposure", SelectionProxy::processingPresetOf);
    proxy.setPhotos({ m_photos[0] });
    QSlider slider(Qt::Horizontal);
    slider.setRange(-100, 100);
    PropertyBinding binding(&slider, &proxy);
    binding.setRule(BatchRun::Rule::Focus, UndoNames::kImageSettingsChange, false, &m_undo);
    // The history is compared with its length at this point, so the test does not depend on what
    // loading a photo puts there.
    const qsizetype entries = m_photos[0]->imageSettingsUndoHistory().size();

    // Joining at once means the write is complete before the wait below. What remains open is only
    // whether the change gets across to the control's thread.
    std::thread worker([&] { setExposure(m_photos[0], 42); });
    worker.join();
    // The wait runs the event loop for up to two seconds. A widget may be changed only on its own
    // thread, so a change made by the worker needs that loop to arrive.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider.value() == 42; }, 2000));
    EXPECT_EQ(m_undo.count(), 0) << "showing a value records no edit";
    EXPECT_EQ(m_photos[0]->imageSettingsUndoHistory().size(), entries);

    // The photo's processing values replaced (a preset applied): the proxy follows the new object.
    auto replacement = std::make_shared<ProcessingPreset>();
    // The value is set before the preset is handed over, so the slider can reach -7 only by
    // reading the new object when the replacement is announced.
    replacement->setExposure(Decimal(-7));
    m_photos[0]->settingsObject()->setProcessingPreset(replacement);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider.value() == -7; }, 2000));
    // This writes to the replacement. The slider reaches 9 only if the proxy now listens to that
    // object and not just to the one it started with.
    setExposure(m_photos[0], 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider.value() == 9; }, 2000));
}

TEST_F(PropertyBindingTest, ADragIsOneStepAndEachKeyStepIsOne)
{
    SelectionProxy proxy("exposure", SelectionProxy::processingPresetOf);
    proxy.setPhotos({ m_photos[0] });
    QSlider slider(Qt::Horizontal);
    slider.setRange(-100, 100);
    // The size sets the scale of the drag: 200 values over somewhat less than 400 pixels, as the
    // handle takes some width, so 100 pixels move the value by about 50. The check for more than
    // 20 leaves room for differences between styles.
    slider.resize(400, 30);
    PropertyBinding binding(&slider, &proxy);
    binding.setRule(BatchRun::Rule::Focus, UndoNames::kImageSettingsChange, false, &m_undo);
    int refreshes = 0;
    binding.setAfterEdit([&] { ++refreshes; });
    slider.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const ImageObjectPtr& p = m_photos[0];
    const qsizetype entries = p->imageSettingsUndoHistory().size();

    // The slider's own method for filling this option is protected, so the fields that place the
    // handle are copied by hand.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.orientation = Qt::Horizontal;
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.value();
    const QPoint handle = slider.style()
                              ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider)
                              .center();
    // The press has to hit the handle. On the groove beside it, a slider would page or jump and
    // the moves would not be a drag from the current value.
    QTest::mousePress(&slider, Qt::LeftButton, {}, handle);
    // Twenty moves of 5 pixels, each able to change the value, must still add up to a single step.
    for (int dx = 5; dx <= 100; dx += 5)
        QTest::mouseMove(&slider, handle + QPoint(dx, 0));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, handle + QPoint(100, 0));
    // An assertion that stops the test, because the counts below say nothing if the slider never
    // moved.
    ASSERT_GT(exposure(p), 20) << "the drag moved the value";
    EXPECT_EQ(exposure(p), slider.value());
    EXPECT_EQ(p->imageSettingsUndoHistory().size(), entries + 1);
    EXPECT_EQ(m_undo.count(), 1);
    EXPECT_EQ(refreshes, 1);
    const int dragged = exposure(p);

    // Handles what the drag left in the event queue, so that the first key press does not fall
    // together with it.
    QCoreApplication::processEvents();
    slider.setFocus();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(&slider, Qt::Key_Right);
        QCoreApplication::processEvents(); // each key press is its own user event
    }
    // One step for the drag plus three for the keys.
    EXPECT_EQ(m_undo.count(), 4);
    EXPECT_EQ(p->imageSettingsUndoHistory().size(), entries + 4);
    // Three undos take back the key steps one by one and stop at the dragged value. The fourth
    // takes back the whole drag at once, to the 0 the photo began with.
    m_undo.undo();
    m_undo.undo();
    m_undo.undo();
    EXPECT_EQ(exposure(p), dragged);
    m_undo.undo();
    EXPECT_EQ(exposure(p), 0);
    // Undo changes the photo and not the slider, so the control has to follow by the same route as
    // any other model change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return slider.value() == 0; }, 2000));
}

TEST_F(PropertyBindingTest, ShowsMarkersAndWritesEverySelectedPhoto)
{
    setExposure(m_photos[0], 10);
    setExposure(m_photos[1], 20);
    SelectionProxy proxy("exposure", SelectionProxy::processingPresetOf);
    QLineEdit edit;
    QSpinBox spin;
    spin.setRange(-100, 100);
    PropertyBinding editBinding(&edit, &proxy);
    PropertyBinding spinBinding(&spin, &proxy);
    // Two controls share one proxy, so an edit in the line edit must also show in the spin box.
    for (PropertyBinding* b : { &editBinding, &spinBinding })
        b->setRule(BatchRun::Rule::Batch, UndoNames::kAdjustment[1], false, &m_undo);

    proxy.setPhotos({});
    EXPECT_FALSE(edit.isEnabled());
    EXPECT_EQ(edit.placeholderText(), "No selection");
    EXPECT_FALSE(spin.isEnabled());
    // A spin box shows the marker as its text, while the line edit shows it as a placeholder.
    EXPECT_EQ(spin.text(), "No selection");

    proxy.setPhotos(m_photos);
    EXPECT_TRUE(edit.isEnabled());
    // The text itself stays empty, so the marker is never taken for something the user typed.
    EXPECT_EQ(edit.text(), "");
    EXPECT_EQ(edit.placeholderText(), "Multiple values");
    EXPECT_EQ(spin.text(), "Multiple values");

    // The photo's notifications follow the write once its mutex is free again.
    QList<bool> mutexFreeWhenNotified;
    QObject::connect(
        m_photos[0]->settingsObject()->processingPreset().get(), &ProcessingPreset::exposureChanged, [&] {
            bool free = false;
            // The attempt is made from a thread of its own. On the thread that may already hold
            // the mutex, trying to lock it would give no dependable answer.
            std::thread probe([&] {
                free = m_photos[0]->mutex().try_lock();
                if (free)
                    m_photos[0]->mutex().unlock();
            });
            probe.join();
            mutexFreeWhenNotified.append(free);
        });

    // A user's edit reaches both photos: one step, one entry each.
    edit.setFocus();
    // With everything selected, the typed digits replace the old text instead of being added to
    // it.
    edit.selectAll();
    QTest::keyClicks(&edit, "15");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(exposure(m_photos[0]), 15);
    EXPECT_EQ(exposure(m_photos[1]), 15);
    EXPECT_EQ(m_undo.count(), 1);
    // Checked first, because an empty list would also contain no false and the next check would
    // pass without a single notification.
    ASSERT_FALSE(mutexFreeWhenNotified.isEmpty());
    EXPECT_FALSE(mutexFreeWhenNotified.contains(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return spin.text() == "15"; }, 2000));
    EXPECT_EQ(edit.text(), "15");
    EXPECT_EQ(edit.placeholderText(), "");

    // Editing the same value again changes no photo: no step under the batch rule.
    QCoreApplication::processEvents();
    edit.selectAll();
    QTest::keyClicks(&edit, "15");
    QTest::keyClick(&edit, Qt::Key_Return);
    EXPECT_EQ(m_undo.count(), 1);

    // One undo covers both photos and gives each its own former value, 10 and 20, not a common
    // one.
    m_undo.undo();
    EXPECT_EQ(exposure(m_photos[0]), 10);
    EXPECT_EQ(exposure(m_photos[1]), 20);
}

TEST_F(PropertyBindingTest, CheckBoxesCombosAndAbsentNumbers)
{
    // Combo boxes show and write by item data; several values show no current item.
    SelectionProxy configuration("exposureConfiguration", SelectionProxy::processingPresetOf);
    QComboBox combo;
    for (int i = 0; i < 3; ++i)
        combo.addItem(QStringLiteral("item %1").arg(i), i);
    PropertyBinding comboBinding(&combo, &configuration);
    comboBinding.setRule(BatchRun::Rule::Batch, UndoNames::kAuto[1], true, &m_undo);
    {
        // Adding one modulo 3 always gives the second photo a different value that the combo box
        // still has an item for: 0 becomes 1, and 2 becomes 0.
        std::lock_guard lock(m_photos[1]->mutex());
        m_photos[1]->settingsObject()->processingPreset()->setExposureConfiguration(
            (m_photos[0]->settingsObject()->processingPreset()->exposureConfiguration() + 1) % 3);
    }
    configuration.setPhotos(m_photos);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(combo.placeholderText(), "Multiple values");
    const int target = m_photos[1]->settingsObject()->processingPreset()->exposureConfiguration();
    // Qt emits this signal only for a choice made by the user, not when code sets the index, so
    // the test emits it by hand. The second photo already holds the target value, so only the
    // first one changes.
    emit combo.activated(combo.findData(target));
    EXPECT_EQ(m_photos[0]->settingsObject()->processingPreset()->exposureConfiguration(), target);
    EXPECT_EQ(m_undo.count(), 1) << "only the photo that changed is listed; one step";

    // A check box shows several values as partly checked.
    SelectionProxy skin("autoSaturationPreserveSkinColors", SelectionProxy::processingPresetOf);
    QCheckBox check;
    PropertyBinding checkBinding(&check, &skin);
    {
        std::lock_guard lock(m_photos[1]->mutex());
        // The opposite of the first photo's value, so the two differ whatever the default is.
        m_photos[1]->settingsObject()->processingPreset()->setProperty("autoSaturationPreserveSkinColors",
            !m_photos[0]
                 ->settingsObject()
                 ->processingPreset()
                 ->property("autoSaturationPreserveSkinColors")
                 .toBool());
    }
    skin.setPhotos(m_photos);
    EXPECT_EQ(check.checkState(), Qt::PartiallyChecked);

    // An absent number shows empty, and an emptied field writes it absent.
    ImageMetadata* meta = m_photos[0]->metadataObject();
    ASSERT_TRUE(meta);
    meta->setExifFocalLength(std::nullopt);
    SelectionProxy dpi("exifFocalLength", SelectionProxy::metadataOf);
    dpi.setPhotos({ m_photos[0] });
    QLineEdit edit;
    PropertyBinding dpiBinding(&edit, &dpi);
    EXPECT_EQ(edit.text(), "");
    // Both text and placeholder are empty: a missing value in one photo must not look like several
    // values or no selection.
    EXPECT_EQ(edit.placeholderText(), "");
    dpi.writeValue(35.0);
    EXPECT_EQ(meta->exifFocalLength(), std::optional<double>(35.0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return edit.text() == "35"; }, 2000));
    // An invalid variant stands for no value and clears the optional, where a 0 would be stored as
    // a number.
    dpi.writeValue(QVariant());
    EXPECT_FALSE(meta->exifFocalLength().has_value());
}

TEST_F(PropertyBindingTest, FollowsTheSelectionOrTheFocusPhoto)
{
    setExposure(m_photos[0], 10);
    setExposure(m_photos[1], 20);
    AppController controller;
    controller.imagesArrayController()->addObjects(m_photos);
    SelectionProxy selection("exposure", SelectionProxy::processingPresetOf);
    SelectionProxy focus("exposure", SelectionProxy::processingPresetOf);
    selection.followSelection(&controller);
    focus.followFocusPhoto(&controller);
    EXPECT_EQ(selection.marker(), SelectionProxy::Marker::NoSelection);
    EXPECT_EQ(focus.marker(), SelectionProxy::Marker::NoSelection);

    controller.imagesArrayController()->setSelectedObjects(m_photos);
    // Checked without running the event loop, so the proxy has to follow the selection within the
    // call that changes it.
    EXPECT_EQ(selection.marker(), SelectionProxy::Marker::MultipleValues);
    controller.setFocusImage(m_photos[1]);
    EXPECT_EQ(focus.value(), QVariant(20));
    controller.imagesArrayController()->setSelectedObjects({ m_photos[0] });
    EXPECT_EQ(selection.value(), QVariant(10));

    // Stopping keeps the photos the proxy already has. It goes on showing 20 from the second
    // photo, although the new focus photo holds 10.
    focus.stopFollowing();
    controller.setFocusImage(m_photos[0]);
    EXPECT_EQ(focus.value(), QVariant(20)) << "no longer following";
}

} // namespace
