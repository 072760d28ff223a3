// The manual adjustments panel over a tiny real focus photo: its groups' layout
// and remembered states, the bound sliders and fields as focus edits with one
// step each (a drag one step), label resets, AUTO and RESET with their button
// states, the saturation link, the histogram and the gray point picked through
// the preview.
#include "panels/PanelAdjustmentsManualController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "panels/ClickableImage.h"
#include "panels/ClickableLabel.h"
#include "panels/ControlsGroupView.h"
#include "panels/GroupHeader.h"
#include "panels/IconPickupButton.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"
#include "views/HistogramView.h"
#include "views/ImageView.h"
#include "views/ImageViewController.h"
#include "views/ImageViewFast.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using MC = PanelAdjustmentsManualController;
using Values = QList<std::pair<const char*, int>>;

// The pointer is borrowed from the settings object, which owns the preset. The helpers below fetch
// it anew on each use instead of keeping it.
ProcessingPreset* preset(const ImageObjectPtr& p)
{
    return p->settingsObject()->processingPreset().get();
}

// Looks the setting up by its property name, so one table of names and integers can check every
// kind of setting. A Number loses its fraction here. An unknown name yields an invalid QVariant,
// which reads as 0, so a misspelt key looks like a setting at zero.
int value(const ImageObjectPtr& p, const char* key)
{
    const QVariant v = preset(p)->property(key);
    if (v.metaType() == QMetaType::fromType<Number>())
        return integerPart(v.value<Number>());
    return v.toInt();
}

// Sets values straight on the preset, not through the panel's controls, so a test can choose its
// starting state. With update left true the photo then refreshes its image from the new settings.
void write(const ImageObjectPtr& p, const Values& values, bool update = true)
{
    {
        // The lock lives in its own block so that the mutex is free again before the update below
        // starts.
        std::lock_guard lock(p->mutex());
        for (const auto& [key, v] : values) {
            // The property's present type decides how the integer is wrapped: a Number property
            // gets a Number, and anything else gets the plain int, which QVariant converts for
            // bool or enum-like settings.
            const QVariant current = preset(p)->property(key);
            if (current.metaType() == QMetaType::fromType<Number>())
                preset(p)->setProperty(key, QVariant::fromValue(Number(Decimal(v))));
            else
                preset(p)->setProperty(key, v);
        }
    }
    if (update)
        p->updateImageFromSettingsRefreshingAuto(true);
}

// Holds two loaded photos with the first in focus, and defaults stored in a temporary directory.
// The panel is made only when a test asks for it, so settings written earlier are already in place
// when it first appears.
class ManualPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The storage file is switched before any panel exists, because a panel reads its groups'
        // collapsed states from the defaults as it is built. States left by another test would
        // otherwise change the layout.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.ini"));
        AppController::registerDefaults();
        // Both sinks do nothing, so photos handed to them start no further work during a test.
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        for (int i = 0; i < 2; ++i) {
            photos.append(fixtures::loadedQuadrantPhoto(m_dir.filePath(QStringLiteral("m%1.jpg").arg(i))));
            // A fatal failure in SetUp also makes gtest skip the test body, so the tests can use
            // photos[0] and photos[1] without checking them.
            ASSERT_TRUE(photos.last());
        }
        app.imagesArrayController()->addObjects(photos);
        app.setFocusImage(photos[0]);
    }
    void TearDown() override
    {
        // A test may never have built the panel, hence the check. It may also have hidden it
        // already, as the gray point test does, so a second disappearance has to be harmless.
        if (m_panel)
            m_panel->sidePanelDidDisappear(m_panel.get());
    }
    // The first call builds the panel, gives it the application and the undo manager, and only
    // then shows it, since showing makes it take up the focus photo. Later calls return the same
    // panel without showing it again.
    MC& panel()
    {
        if (!m_panel) {
            m_panel = std::make_unique<MC>();
            m_panel->setAppController(&app);
            m_panel->setUndoManager(&undo);
            m_panel->sidePanelDidAppear(m_panel.get());
        }
        return *m_panel;
    }
    // Runs the queued reactions of the panel (version changes arrive queued).
    static void settle() { QTest::qWait(20); }

    QTemporaryDir m_dir;
    AppController app;
    UndoManager undo;
    QList<ImageObjectPtr> photos;
    // Declared last so that it is destroyed first, while the application and the undo manager it
    // was given still exist.
    std::unique_ptr<MC> m_panel;
};

// Checks the stacking of the groups from top to bottom, then that a click on a header both moves
// the groups below and stores the new state, and finally that a new panel starts from what was
// stored.
TEST_F(ManualPanelTest, GroupsHangFromTheTopAndRememberTheirStates)
{
    MC& p = panel();
    const UserDefaults& defaults = UserDefaults::standard();
    EXPECT_TRUE(p.groupView(MC::GroupHistogram)->collapsed());
    // Holds the first free row under the previous group. It starts at 0, so the first group too
    // must lie 10 points below the container's top.
    int y = 0;
    int total = 0;
    for (int g = 0; g < MC::GroupCount; ++g) {
        ControlsGroupView* group = p.groupView(MC::Group(g));
        if (g != MC::GroupHistogram)
            EXPECT_FALSE(group->collapsed()) << g;
        EXPECT_EQ(group->y(), y + 10) << "10 points above group " << g;
        // QRect::bottom() is the last row inside the rectangle, so the next free row is one
        // further. A group at y 10 with height 30 has its bottom at 39, and the next group starts
        // at 40 + 10 = 50.
        y = group->geometry().bottom() + 1;
        total += group->height();
    }
    // With the six groups listed further down, 60 of the 80 points are the gaps above the groups
    // and the other 20 lie under the last one.
    EXPECT_EQ(p.groupsContainer()->height(), total + 80);
    EXPECT_FALSE(defaults.hasUserValue(MC::collapsedDefaultsKey(MC::GroupHistogram)))
        << "a state equal to the group's start is not written at load";
    EXPECT_TRUE(defaults.hasUserValue(MC::collapsedDefaultsKey(MC::GroupDetail)))
        << "the detail key is unregistered, read as expanded, and written when applied";

    // Expanding the histogram pushes the others down by its controls' height.
    const int colorY = p.groupView(MC::GroupColor)->y();
    // Both measurements are taken before the click. The controls keep their full height while the
    // group is collapsed, so this height is exactly how far the color group must move.
    const int histogramHeight = p.groupView(MC::GroupHistogram)->controlsSubview()->height();
    QTest::mouseClick(p.groupView(MC::GroupHistogram)->header(), Qt::LeftButton);
    EXPECT_FALSE(p.groupView(MC::GroupHistogram)->collapsed());
    EXPECT_EQ(p.groupView(MC::GroupColor)->y(), colorY + histogramHeight);
    EXPECT_TRUE(defaults.hasUserValue(MC::collapsedDefaultsKey(MC::GroupHistogram)));
    // Read together with the line above: the key has been written, and what was written is false,
    // meaning expanded.
    EXPECT_FALSE(defaults.boolValue(MC::collapsedDefaultsKey(MC::GroupHistogram)));

    // A new panel loads the stored states.
    UserDefaults::standard().setValue(MC::collapsedDefaultsKey(MC::GroupExposure), true);
    UserDefaults::standard().setValue(MC::collapsedDefaultsKey(MC::GroupDetail), true);
    // This panel gets no application and is never shown, so the states checked below must have
    // been applied by its constructor.
    MC second;
    // In group order: the histogram is false because of the click above, while exposure at index 2
    // and detail at index 5 are true from the two values just stored.
    const bool expected[MC::GroupCount] = { false, false, true, false, false, true };
    for (int g = 0; g < MC::GroupCount; ++g)
        EXPECT_EQ(second.groupView(MC::Group(g))->collapsed(), expected[g]) << g;
    // The layout must already count the exposure group at its collapsed height, otherwise the
    // contrast group would sit too low.
    EXPECT_EQ(second.groupView(MC::GroupContrast)->y(),
        second.groupView(MC::GroupExposure)->geometry().bottom() + 1 + 10);
}

// Each case starts from the same settings, double clicks one label and expects just the listed
// values to become 0, in one undo step and one history entry.
TEST_F(ManualPanelTest, LabelDoubleClicksResetTheirValues)
{
    struct Case {
        const char* title;
        QList<const char*> keys; // set to 0; every other value stays
    };
    // The noise label resets two values in a single step. The last title belongs to no label of
    // the panel, and a double click on such a label still registers a step although no value
    // changes.
    const QList<Case> cases = {
        { "Magenta", { "greenMagentaShift" } },
        { "Blue", { "blueYellowShift" } },
        { "Shadows", { "shadows" } },
        { "Clarity", { "clarity" } },
        { "skin colors", { "saturationSkinColors" } },
        { "Noise reduction:", { "luminanceNoise", "colorNoise" } },
        { "no such value", {} },
    };
    // Every numeric value starts away from 0, so a wrong reset shows up. Skin color preservation
    // is on because without it an edit of one saturation value carries the other along, and the
    // skin colors case would then change both.
    const Values start
        = { { "colorCorrectionConfiguration", 2 }, { "blueYellowShift", 20 }, { "greenMagentaShift", -30 },
              { "exposureConfiguration", 2 }, { "shadows", 40 }, { "contrastConfiguration", 2 },
              { "clarity", 50 }, { "saturationConfiguration", 2 }, { "autoSaturationPreserveSkinColors", 1 },
              { "saturation", 60 }, { "saturationSkinColors", 70 }, { "luminanceNoiseConfiguration", 2 },
              { "luminanceNoise", 25 }, { "colorNoiseConfiguration", 2 }, { "colorNoise", 35 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        write(photos[0], start);
        MC& p = panel();
        // Steps that were undone still count until they are replaced, so the one left by the
        // previous case has to go before this case counts its own.
        undo.clear();
        const QStringList before = fixtures::settingsFields(*photos[0]);
        const qsizetype entries = photos[0]->imageSettingsUndoHistory().size();
        // Stands in for the sender when the panel has no label with this title and the lookup
        // below returns null.
        ClickableLabel unknown(QString::fromLatin1(c.title));
        ClickableLabel* label = p.label(QString::fromLatin1(c.title));
        p.textFieldClicked(label ? label : &unknown, false);
        EXPECT_EQ(undo.count(), 0) << "a single click does nothing";
        p.textFieldClicked(label ? label : &unknown, true);
        for (const auto& [key, v] : start) {
            const bool reset = c.keys.contains(key);
            EXPECT_EQ(value(photos[0], key), reset ? 0 : v) << key;
        }
        ASSERT_EQ(undo.count(), 1);
        EXPECT_EQ(undo.undoText(), QStringLiteral("image setting reset"));
        EXPECT_EQ(photos[0]->imageSettingsUndoHistory().size(), entries + 1);
        undo.undo();
        // Compares all the settings fields, not just the listed keys, so a side effect that Undo
        // fails to restore is caught as well.
        EXPECT_EQ(fixtures::settingsFields(*photos[0]), before);
    }
}

// Follows the detail group through AUTO and RESET, then checks the buttons for a fully automatic
// photo, for no photo at all and for a hidden panel.
TEST_F(ManualPanelTest, AutoAndResetWithTheirButtonStates)
{
    // This mix is neither what AUTO sets nor what RESET sets, so both buttons have something to do
    // and must be enabled.
    write(photos[0],
        { { "sharpeningConfiguration", 2 }, { "sharpening", 30 }, { "luminanceNoiseConfiguration", 2 },
            { "colorNoiseConfiguration", 0 } });
    MC& p = panel();
    ControlsGroupView* detail = p.groupView(MC::GroupDetail);
    EXPECT_TRUE(detail->enableButtonAuto());
    EXPECT_TRUE(detail->enableButtonReset());
    const QStringList before = fixtures::settingsFields(*photos[0]);

    detail->buttonAuto()->click();
    // AUTO turns each configuration to 1 and zeroes its compensation. The values are read at once
    // because the edit itself is not queued.
    for (const char* key :
        { "sharpeningConfiguration", "luminanceNoiseConfiguration", "colorNoiseConfiguration" })
        EXPECT_EQ(value(photos[0], key), 1) << key;
    for (const char* key :
        { "autoSharpeningCompensation", "autoLuminanceNoiseCompensation", "autoColorNoiseCompensation" })
        EXPECT_EQ(value(photos[0], key), 0) << key;
    EXPECT_EQ(undo.undoText(), QStringLiteral("auto image settings"));
    // The button states follow a queued version change, so they are right only after the event
    // loop has run.
    settle();
    EXPECT_FALSE(detail->enableButtonAuto());
    EXPECT_TRUE(detail->enableButtonReset());

    detail->buttonReset()->click();
    // RESET leaves the configuration at 2 with the value at 0. That differs from the automatic
    // state, which is why AUTO becomes available again while RESET goes off.
    EXPECT_EQ(value(photos[0], "sharpeningConfiguration"), 2);
    EXPECT_EQ(value(photos[0], "sharpening"), 0);
    EXPECT_EQ(undo.undoText(), QStringLiteral("image settings reset"));
    settle();
    EXPECT_TRUE(detail->enableButtonAuto());
    EXPECT_FALSE(detail->enableButtonReset());
    // AUTO and RESET registered one step each, so two undos lead back to the mixed start.
    undo.undo();
    undo.undo();
    EXPECT_EQ(fixtures::settingsFields(*photos[0]), before);

    // A photo with every group Auto at 0: no AUTO to offer, every RESET.
    {
        std::lock_guard lock(photos[1]->mutex());
        preset(photos[1])->configureFullAuto();
    }
    photos[1]->updateImageFromSettingsRefreshingAuto(true);
    app.setFocusImage(photos[1]);
    // The loop begins after the histogram group and needs no settling first, since a focus change
    // updates the buttons directly.
    for (int g = MC::GroupColor; g < MC::GroupCount; ++g) {
        EXPECT_FALSE(p.groupView(MC::Group(g))->enableButtonAuto()) << g;
        EXPECT_TRUE(p.groupView(MC::Group(g))->enableButtonReset()) << g;
    }

    // No photo: every button off, and they do nothing.
    app.setFocusImage(nullptr);
    EXPECT_EQ(p.imageObject(), nullptr);
    for (int g = MC::GroupColor; g < MC::GroupCount; ++g) {
        EXPECT_FALSE(p.groupView(MC::Group(g))->enableButtonAuto()) << g;
        EXPECT_FALSE(p.groupView(MC::Group(g))->enableButtonReset()) << g;
    }
    const int steps = undo.count();
    // The handlers are called directly because click() on a disabled button does nothing, and the
    // handlers themselves must also cope with having no photo.
    p.controlsGroupDidSetAuto(detail);
    p.controlsGroupDidReset(detail);
    p.textFieldClicked(p.label("Shadows"), true);
    EXPECT_EQ(undo.count(), steps);
    EXPECT_FALSE(p.slider("exposure")->isEnabled());

    // Hidden, the panel keeps its photo but follows the focus no more.
    app.setFocusImage(photos[0]);
    p.sidePanelDidDisappear(&p);
    app.setFocusImage(photos[1]);
    EXPECT_EQ(p.imageObject(), photos[0]);
    // Showing the panel again makes it catch up with the focus at once: photo 1 was focused while
    // it was hidden.
    p.sidePanelDidAppear(&p);
    EXPECT_EQ(p.imageObject(), photos[1]);
}

// With preservation off, editing one of the two saturation values sets the other to the same
// number. The test first makes sure that merely showing a photo does not trigger this link.
TEST_F(ManualPanelTest, SaturationLinkOnlyInThePanelsOwnEdits)
{
    // Showing a photo whose two values differ with preservation off writes nothing.
    write(photos[0],
        { { "saturationConfiguration", 2 }, { "saturation", 10 }, { "saturationSkinColors", 30 } });
    // Taken before the panel exists, so a write caused by showing the photo would make the later
    // comparison fail.
    const QStringList shown = fixtures::settingsFields(*photos[0]);
    const qsizetype entries = photos[0]->imageSettingsUndoHistory().size();
    MC& p = panel();
    settle();
    EXPECT_EQ(fixtures::settingsFields(*photos[0]), shown);
    EXPECT_EQ(photos[0]->imageSettingsUndoHistory().size(), entries);
    EXPECT_EQ(undo.count(), 0);
    EXPECT_EQ(p.field("saturationSkinColors")->value(), 30);

    struct Case {
        bool preserve;
        const char* edited;
        int skinAfter;
        int saturationAfter;
    };
    // Saturation starts at 10 and skin colors at 30, and 40 is typed into the edited field.
    // Without preservation both end at 40, whichever was edited; with it, editing saturation
    // leaves skin colors at 30.
    const Case cases[] = {
        { false, "saturation", 40, 40 },
        { true, "saturation", 30, 40 },
        { false, "saturationSkinColors", 40, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.edited) + (c.preserve ? ", preserved" : ", not preserved"));
        write(photos[0],
            { { "saturation", 10 }, { "saturationSkinColors", 30 },
                { "autoSaturationPreserveSkinColors", c.preserve } });
        // Lets the fields take over the values just written, so the typing below starts from what
        // the photo really holds.
        settle();
        undo.clear();
        const QStringList before = fixtures::settingsFields(*photos[0]);
        const qsizetype entriesBefore = photos[0]->imageSettingsUndoHistory().size();
        QSpinBox* field = p.field(c.edited);
        field->setFocus();
        // With the old number selected, the first key replaces it: 10 becomes 4 and then 40.
        // Without the selection the digits would be inserted into the old number.
        field->selectAll();
        // Two keystrokes, each a user event of its own.
        QTest::keyClick(field, '4');
        settle();
        QTest::keyClick(field, '0');
        settle();
        EXPECT_EQ(value(photos[0], "saturation"), c.saturationAfter);
        EXPECT_EQ(value(photos[0], "saturationSkinColors"), c.skinAfter);
        EXPECT_EQ(p.slider(c.edited)->value(), 40) << "the slider follows the field";
        // Each keystroke that reads as a number is one edit with one history entry.
        EXPECT_EQ(undo.count(), 2);
        EXPECT_EQ(photos[0]->imageSettingsUndoHistory().size(), entriesBefore + 2);
        EXPECT_EQ(undo.undoText(), QStringLiteral("image settings change"));
        // The two keystrokes are undone separately, the first undo going back to 4 and the second
        // to the starting values, including the linked one.
        undo.undo();
        undo.undo();
        EXPECT_EQ(fixtures::settingsFields(*photos[0]), before);
    }
}

// Drags the real slider handle with mouse events and expects one undo step for all the moves, then
// checks that separate key presses stay separate steps.
TEST_F(ManualPanelTest, ASliderDragIsOneStepOfTheFocusPhoto)
{
    write(photos[0], { { "exposureConfiguration", 2 }, { "exposure", 0 } });
    // The second photo gets an exposure of its own, so an edit that reached more than the focus
    // photo would show.
    write(photos[1], { { "exposureConfiguration", 2 }, { "exposure", 5 } });
    const QStringList other = fixtures::settingsFields(*photos[1]);
    MC& p = panel();
    QWidget* view = p.view();
    // The handle's position comes from the slider's real geometry, so the view needs a size and
    // must be on screen before it is measured.
    view->resize(300, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    QSlider* slider = p.slider("exposure");
    ASSERT_TRUE(slider->isVisible());
    const QStringList before = fixtures::settingsFields(*photos[0]);

    // The style can locate the handle only from a filled option. It is filled by hand because
    // QSlider::initStyleOption is protected.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->value();
    option.sliderValue = slider->value();
    const QRect handle
        = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QPoint start = handle.center();
    // The press must land on the handle. On the groove it would page or jump the slider instead of
    // starting a drag.
    QTest::mousePress(slider, Qt::LeftButton, {}, start);
    for (int dx = 4; dx <= 40; dx += 4) {
        // A move is caused by no button but has the left one held down, hence NoButton followed by
        // LeftButton. Ten such moves of 4 pixels cover the 40 pixels.
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx, 0)),
            slider->mapToGlobal(QPointF(start + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(slider, &move);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, start + QPoint(40, 0));
    settle();
    const int dragged = value(photos[0], "exposure");
    // The exact value depends on the style and the slider's width, so only a clear movement is
    // required here, and the field is compared with whatever value was reached.
    EXPECT_GT(dragged, 10);
    EXPECT_EQ(p.field("exposure")->value(), dragged);
    ASSERT_EQ(undo.count(), 1) << "one step for the whole drag";
    EXPECT_EQ(undo.undoText(), QStringLiteral("image settings change"));
    undo.undo();
    EXPECT_EQ(fixtures::settingsFields(*photos[0]), before);
    EXPECT_EQ(fixtures::settingsFields(*photos[1]), other) << "other photos untouched";
    settle();
    EXPECT_EQ(slider->value(), 0);

    // A key step is one step of its own.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    settle();
    QTest::keyClick(slider, Qt::Key_Right);
    settle();
    EXPECT_EQ(value(photos[0], "exposure"), 2);
    // The first key step replaces the undone drag in the undo history, so the count is the two key
    // steps and not three.
    EXPECT_EQ(undo.count(), 2);
}

// The histogram view holds an image just while its group is open: it gets one on expanding, a new
// one when the photo's version changes and none after collapsing.
TEST_F(ManualPanelTest, TheHistogramGetsTheThumbnailRecordOnlyWhileOpen)
{
    MC& p = panel();
    HistogramView* histogram = p.histogramView();
    EXPECT_EQ(histogram->image(), nullptr);
    // The record comes from the thumbnail processor, so one must exist before the group is
    // expanded.
    if (!photos[0]->hasPreviewThumbnailImageProcessor())
        photos[0]->preparePreviewThumbnailImageProcessor();
    p.groupView(MC::GroupHistogram)->setCollapsed(false);
    ASSERT_NE(histogram->image(), nullptr) << "the record on expand";
    const auto first = histogram->image();

    write(photos[0], { { "exposureConfiguration", 2 }, { "exposure", 60 } });
    // The thumbnail is processed here directly instead of waiting for a timer. The panel then
    // reacts through the queued version change, which settle() lets through.
    photos[0]->reprocessPreviewThumbnail();
    settle();
    EXPECT_NE(histogram->image(), first) << "a fresh copy after a version change";

    QWidget* view = p.view();
    view->resize(300, 900);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Saves a picture of the panel for viewing by eye when the variable names a directory. The
    // test result does not depend on it.
    if (const QByteArray dir = qgetenv("GLM_GRAB_DIR"); !dir.isEmpty())
        view->grab().save(QString::fromLocal8Bit(dir) + "/panelAdjustmentsManual.png");
    // The open histogram draws coloured bars over its background.
    const QImage shot = histogram->grab().toImage();
    int coloured = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            // Adds 1 for each pixel whose strongest and weakest channels differ by more than 60. A
            // gray of 120, 120, 120 has a spread of 0 and is skipped, while 200, 80, 80 has 120
            // and counts.
            coloured
                += std::max({ c.red(), c.green(), c.blue() }) - std::min({ c.red(), c.green(), c.blue() })
                > 60;
        }
    EXPECT_GT(coloured, 50);

    p.groupView(MC::GroupHistogram)->setCollapsed(true);
    EXPECT_EQ(histogram->image(), nullptr) << "none on collapse";
    // A new focus photo must not bring an image back while the group is collapsed.
    app.setFocusImage(photos[1]);
    EXPECT_EQ(histogram->image(), nullptr);
}

// Starts picking with the panel's button and delivers the click through the preview, so the panel,
// the preview controller and the fast view must agree on when picking begins and ends.
TEST_F(ManualPanelTest, AGrayPointPickedInThePreviewIsOneStepAndEndsPicking)
{
    write(photos[0],
        { { "colorCorrectionConfiguration", 2 }, { "blueYellowShift", 0 }, { "greenMagentaShift", 0 } });
    ImageViewController preview(&app);
    // The preview shares the fixture's undo manager, so the gray point step lands where the test
    // counts it.
    preview.setUndoManager(&undo);
    preview.awakeFromNib();
    preview.previewWidget()->resize(400, 300);
    preview.previewWidget()->show();
    preview.setPreviewLayout(1);
    // Picking is checked on the fast view, so this mode is set and the event loop given time
    // before the final view is cast to ImageViewFast below.
    preview.setFastPreviewMode(true);
    QTest::qWait(100);
    MC& p = panel();
    p.setPreviewsController(&preview);
    auto* fast = qobject_cast<ImageViewFast*>(preview.finalImageView());
    ASSERT_TRUE(fast);

    QTest::mouseClick(p.grayColorPickerButton(), Qt::LeftButton);
    EXPECT_TRUE(p.isChoosingGrayPoint());
    EXPECT_TRUE(p.grayColorPickerButton()->pickedUp());
    EXPECT_TRUE(p.grayColorPickerButton()->icon().isNull()) << "no image while picking";
    EXPECT_TRUE(fast->isGrayPointPickerActive());

    // Gives the photo a final image, so that its absence after the pick proves that the pick
    // dropped it.
    photos[0]->setFinalImage(photos[0]->originalImage());
    if (!photos[0]->hasPreviewThumbnailImageProcessor())
        photos[0]->preparePreviewThumbnailImageProcessor();
    // With the timer stopped first, an active timer afterwards can only have been started by the
    // pick.
    photos[0]->stopPreviewThumbnailReprocessTimer();
    const QStringList before = fixtures::settingsFields(*photos[0]);
    const qsizetype entries = photos[0]->imageSettingsUndoHistory().size();
    preview.imageViewMouseClickedTheImagePoint(fast, QPointF(3, 12)); // the top left quadrant: red
    // The bitwise OR is 0 only when both shifts are 0, so a change in either one is enough,
    // negative values included: 0 | -30 is -30.
    EXPECT_NE(value(photos[0], "blueYellowShift") | value(photos[0], "greenMagentaShift"), 0);
    EXPECT_EQ(photos[0]->imageSettingsUndoHistory().size(), entries + 1);
    EXPECT_TRUE(photos[0]->finalImage().isNull()) << "the final image drops";
    EXPECT_TRUE(photos[0]->isPreviewThumbnailReprocessTimerActive()) << "the browser's thumbnail follows";
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Gray Point"));
    EXPECT_FALSE(p.isChoosingGrayPoint());
    EXPECT_FALSE(p.grayColorPickerButton()->pickedUp());
    EXPECT_FALSE(p.grayColorPickerButton()->icon().isNull());
    EXPECT_FALSE(fast->isGrayPointPickerActive());
    undo.undo();
    EXPECT_EQ(fixtures::settingsFields(*photos[0]), before) << "Undo restores both shifts";

    // A second click, a focus change and hiding the panel each end picking.
    const std::function<void()> enders[] = {
        [&] { QTest::mouseClick(p.grayColorPickerButton(), Qt::LeftButton); },
        [&] { app.setFocusImage(photos[1]); },
        [&] { p.sidePanelDidDisappear(&p); },
    };
    for (const auto& end : enders) {
        // Each round needs a visible panel, and an earlier ender may have hidden it. Showing a
        // panel that is already shown must therefore do no harm.
        p.sidePanelDidAppear(&p);
        QTest::mouseClick(p.grayColorPickerButton(), Qt::LeftButton);
        ASSERT_TRUE(p.isChoosingGrayPoint());
        end();
        EXPECT_FALSE(p.isChoosingGrayPoint());
        EXPECT_FALSE(fast->isGrayPointPickerActive());
        EXPECT_FALSE(p.grayColorPickerButton()->pickedUp());
    }
    // The one step is the gray point from above, which still counts although it was undone.
    EXPECT_EQ(undo.count(), 1) << "ending picking registers nothing";
}

// Zoom labels react to single and double clicks alike, while zoom icons react to a single click
// only.
TEST_F(ManualPanelTest, ZoomLinksShowActualPixels)
{
    ImageViewController preview(&app);
    preview.awakeFromNib();
    preview.previewWidget()->resize(400, 300);
    preview.previewWidget()->show();
    QTest::qWait(50);
    MC& p = panel();
    p.setPreviewsController(&preview);
    const std::function<void()> clicks[] = {
        [&] { p.textFieldClicked(p.clickableTextFieldZoom100Details(), false); },
        [&] { p.textFieldClicked(p.clickableTextFieldZoom100Clarity(), true); },
        [&] { p.imageViewClicked(p.clickableImageViewZoom100Details(), false); },
        [&] { p.imageViewClicked(p.clickableImageViewZoom100Clarity(), false); },
    };
    for (const auto& click : clicks) {
        // Puts the zoom back to 0 before each click, so a link that did nothing could not pass on
        // the previous link's 1.0.
        preview.setZoomFactor(0.0);
        click();
        EXPECT_EQ(preview.zoomFactor(), 1.0);
    }
    preview.setZoomFactor(0.0);
    p.imageViewClicked(p.clickableImageViewZoom100Details(), true);
    EXPECT_EQ(preview.zoomFactor(), 0.0) << "a double click on the icon is ignored";
}

} // namespace
