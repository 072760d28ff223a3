// The adjustments panel over tiny real photos: its actions as the batch rule runs
// them (values, the lists of each step, names, Undo back to the settings of
// before), its refresh from the selection, and the zoom link.
#include "panels/PanelAdjustmentsController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/UndoManager.h"
#include "panels/ClickableImage.h"
#include "panels/ClickableLabel.h"
#include "panels/TriStateCheckBox.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace AdjustmentCategories;

namespace {

using Values = QList<std::pair<const char*, int>>;

// The pointer is borrowed from the settings' smart pointer; the helpers below use it at once and
// do not keep it.
ProcessingPreset* preset(const ImageObjectPtr& p)
{
    return p->settingsObject()->processingPreset().get();
}

// Reads a setting by its property name, so the tables below can list plain keys. Number properties
// are unwrapped to their integer part; the others go through toInt, where a flag becomes 0 or 1.
int value(const ImageObjectPtr& p, const char* key)
{
    const QVariant v = preset(p)->property(key);
    if (v.metaType() == QMetaType::fromType<Number>())
        return integerPart(v.value<Number>());
    return v.toInt();
}

// Sets all the values under one lock. It only edits the preset: a test that wants a visible panel
// to notice must call updateImageFromSettingsRefreshingAuto afterwards.
void write(const ImageObjectPtr& p, const Values& values)
{
    std::lock_guard lock(p->mutex());
    for (const auto& [key, v] : values) {
        // The present value tells the property's type. An int has to be wrapped as a Number for
        // the Number properties, since QVariant does not convert to a custom type by itself.
        const QVariant current = preset(p)->property(key);
        if (current.metaType() == QMetaType::fromType<Number>())
            preset(p)->setProperty(key, QVariant::fromValue(Number(Decimal(v))));
        else
            preset(p)->setProperty(key, v);
    }
}

// A working panel over one photo per setup, all of them selected. Members are destroyed in reverse
// order, so the panel goes before the undo manager and the app controller it was given pointers
// to.
struct Fixture {
    QTemporaryDir dir;
    AppController app;
    UndoManager undo;
    PanelAdjustmentsController panel;
    QList<ImageObjectPtr> photos;

    explicit Fixture(const QList<Values>& setups)
    {
        for (int i = 0; i < setups.size(); ++i) {
            photos.append(fixtures::loadedQuadrantPhoto(dir.filePath(QStringLiteral("a%1.jpg").arg(i))));
            EXPECT_TRUE(photos.last());
            write(photos.last(), setups[i]);
            photos.last()->updateImageFromSettingsRefreshingAuto(true);
        }
        app.imagesArrayController()->addObjects(photos);
        app.imagesArrayController()->setSelectedObjects(photos);
        panel.setAppController(&app);
        panel.setUndoManager(&undo);
        // Comes last, when the selection and both managers are in place: appearing refreshes the
        // panel at once, so tests can read its controls without processing events first.
        panel.sidePanelDidAppear(&panel);
    }
    // Mirrors the appearance while the photos and the managers still exist, so the panel stops
    // following them before they are destroyed.
    ~Fixture() { panel.sidePanelDidDisappear(&panel); }

    // Picks an entry as a user would. The lookup uses the item's data, not its text, so "Auto"
    // finds the plain entry even while the popup displays "Auto (warmer ...)". It returns void
    // because ASSERT_GE needs that.
    void choose(Category category, const char* title)
    {
        QComboBox* popup = panel.popup(category);
        const int index = popup->findData(QString::fromLatin1(title));
        ASSERT_GE(index, 0) << title;
        // Setting the current index from code would not send activated, and the panel's handler
        // would not run.
        emit popup->activated(index);
    }
};

// Configuration 2 with no value set, which the panel treats as original; it serves where a test
// needs some photo that is neither undefined nor Auto.
const Values kManualExposure = { { "exposureConfiguration", 2 } };
const Values kManualSaturation = { { "saturationConfiguration", 2 } };

// Runs each action on a fresh panel and checks the values, the step's photos and name, and that
// one Undo brings every field back. Cases with an empty name must leave both the undo stack and
// the photos alone.
TEST(PanelAdjustments, ActionsFollowTheBatchRuleAndUndoToTheSettingsOfBefore)
{
    struct Case {
        const char* name;
        QList<Values> photos;
        std::function<void(Fixture&)> action;
        // Only the listed keys are compared after the action; the full set of fields is compared
        // after Undo, or at once when no step is expected.
        QList<std::tuple<int, const char*, int>> expected; // photo, key, value after
        // A photo appears once per registration, so an index can repeat. A noise step over two
        // manual parts gives { 0, 0 }. The saturation step gives { 0, 1, 0 }: both photos for the
        // saturation, then photo 0 again for the skin colours, which photo 1 preserves.
        QList<int> stepPhotos; // the step's changes, registration after registration
        QString stepName; // empty: no step
    };
    // The tag goes to the panel's button of that number, and its sign is the direction: step(-4)
    // takes saturation from 50 to 40.
    auto step = [](int tag) { return [tag](Fixture& f) { f.panel.stepButton(tag)->click(); }; };
    auto choose
        = [](Category c, const char* title) { return [c, title](Fixture& f) { f.choose(c, title); }; };
    // Auto groups move their compensation by 1 and stop at 5; manual groups move their value by 10
    // within a limit of 100. So 95 becomes 100 and makes a step, while 100 stays and makes none.
    // In the Auto noise case colour is already at 5, so only luminance goes from 0 to 1 and the
    // photo is listed once.
    const QList<Case> cases = {
        { "Auto where every photo is Auto at 0",
            { { { "exposureConfiguration", 1 } }, { { "exposureConfiguration", 1 } } },
            choose(Exposure, "Auto"), { { 0, "exposureConfiguration", 1 } }, {}, "" },
        { "Auto skips a photo already Auto at 0",
            { { { "contrastConfiguration", 1 } }, { { "contrastConfiguration", 2 }, { "contrast", 30 } } },
            choose(Contrast, "Auto"),
            { { 1, "contrastConfiguration", 1 }, { 1, "autoContrastCompensation", 0 } }, { 1 },
            "auto contrast" },
        { "Auto of noise sets both parts",
            { { { "luminanceNoiseConfiguration", 1 }, { "colorNoiseConfiguration", 2 } } },
            choose(Noise, "Auto"), { { 0, "colorNoiseConfiguration", 1 } }, { 0 }, "auto noise reduction" },
        { "Original updates every photo, also an original one",
            { { { "exposureConfiguration", 2 } }, { { "exposureConfiguration", 2 }, { "shadows", 40 } } },
            choose(Exposure, "Original"), { { 1, "shadows", 0 }, { 1, "exposureConfiguration", 2 } },
            { 0, 1 }, "original exposure" },
        { "Custom only rebuilds", { { { "colorCorrectionConfiguration", 2 }, { "blueYellowShift", 20 } } },
            choose(Color, "Custom"), { { 0, "blueYellowShift", 20 } }, {}, "" },
        { "Auto step stops at 5", { { { "exposureConfiguration", 1 }, { "autoExposureCompensation", 5 } } },
            step(2), { { 0, "autoExposureCompensation", 5 } }, {}, "" },
        { "Auto step of colour",
            { { { "colorCorrectionConfiguration", 1 }, { "autoColorCorrectionCompensation", 1 } } }, step(1),
            { { 0, "autoColorCorrectionCompensation", 2 } }, { 0 }, "auto color adjustment" },
        { "manual step clamps at 100", { { { "exposureConfiguration", 2 }, { "exposure", 95 } } }, step(2),
            { { 0, "exposure", 100 } }, { 0 }, "exposure adjustment" },
        { "manual step at the end changes nothing",
            { { { "exposureConfiguration", 2 }, { "exposure", 100 } } }, step(2), { { 0, "exposure", 100 } },
            {}, "" },
        { "manual colour step leaves green-magenta",
            { { { "colorCorrectionConfiguration", 2 }, { "greenMagentaShift", 7 } } }, step(1),
            { { 0, "blueYellowShift", 10 }, { 0, "greenMagentaShift", 7 } }, { 0 }, "color adjustment" },
        { "undefined group steps its value", { { { "sharpeningConfiguration", 0 } } }, step(5),
            { { 0, "sharpening", 10 }, { 0, "sharpeningConfiguration", 2 } }, { 0 },
            "sharpening adjustment" },
        { "noise step on both manual parts",
            { { { "luminanceNoiseConfiguration", 2 }, { "luminanceNoise", 20 },
                { "colorNoiseConfiguration", 2 }, { "colorNoise", 30 } } },
            step(6), { { 0, "luminanceNoise", 30 }, { 0, "colorNoise", 40 } }, { 0, 0 },
            "noise reduction adjustment" },
        { "noise step on Auto parts",
            { { { "luminanceNoiseConfiguration", 1 }, { "colorNoiseConfiguration", 1 },
                { "autoColorNoiseCompensation", 5 } } },
            step(6), { { 0, "autoLuminanceNoiseCompensation", 1 }, { 0, "autoColorNoiseCompensation", 5 } },
            { 0 }, "auto noise adjustment" },
        { "saturation step: skin colours follow unless preserved",
            { { { "saturationConfiguration", 2 }, { "saturation", 50 }, { "saturationSkinColors", 20 } },
                { { "saturationConfiguration", 2 }, { "saturation", 50 }, { "saturationSkinColors", 20 },
                    { "autoSaturationPreserveSkinColors", 1 } } },
            step(-4),
            { { 0, "saturation", 40 }, { 0, "saturationSkinColors", 40 }, { 1, "saturation", 40 },
                { 1, "saturationSkinColors", 20 } },
            { 0, 1, 0 }, "saturation adjustment" },
        { "preserving skin colours zeroes them",
            { { { "saturationConfiguration", 2 }, { "saturation", 30 }, { "saturationSkinColors", 30 } } },
            [](Fixture& f) { f.panel.checkBoxPreserveSkinColorsSaturation()->click(); },
            { { 0, "autoSaturationPreserveSkinColors", 1 }, { 0, "saturationSkinColors", 0 } }, { 0 },
            "preserve skin colors saturation" },
        { "not preserving copies the saturation",
            { { { "saturationConfiguration", 2 }, { "saturation", 30 },
                  { "autoSaturationPreserveSkinColors", 1 } },
                { { "saturationConfiguration", 1 }, { "autoSaturationPreserveSkinColors", 1 } } },
            [](Fixture& f) { f.panel.checkBoxPreserveSkinColorsSaturation()->click(); },
            { { 0, "autoSaturationPreserveSkinColors", 0 }, { 0, "saturationSkinColors", 30 },
                { 1, "autoSaturationPreserveSkinColors", 0 } },
            { 0, 1 }, "preserve skin colors saturation" },
        { "full auto", { kManualExposure, kManualSaturation },
            [](Fixture& f) { f.panel.configurationButton(3)->click(); },
            { { 0, "exposureConfiguration", 1 }, { 1, "saturationConfiguration", 1 } }, { 0, 1 },
            "full auto" },
        { "revert to original", { { { "exposureConfiguration", 1 } } },
            [](Fixture& f) { f.panel.configurationButton(0)->click(); },
            { { 0, "exposureConfiguration", 2 } }, { 0 }, "revert to original" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so the undo stack starts empty and a count of 0 or 1 belongs to this
        // action alone.
        Fixture f(c.photos);
        // Taken after the fixture has prepared the photos, so it is the state that Undo must
        // reproduce, field by field.
        QList<QStringList> before;
        for (const ImageObjectPtr& p : f.photos)
            before.append(fixtures::settingsFields(*p));
        c.action(f);
        EXPECT_TRUE(f.panel.enableAdjustmentControls()) << "the closing refresh turns the controls on";
        for (const auto& [i, key, v] : c.expected)
            EXPECT_EQ(value(f.photos[i], key), v) << "photo " << i << " " << key;
        if (c.stepName.isEmpty()) {
            EXPECT_EQ(f.undo.count(), 0);
            // An action without a step may not leave a silent change, since the user would have no
            // way to take it back.
            for (int i = 0; i < f.photos.size(); ++i)
                EXPECT_EQ(fixtures::settingsFields(*f.photos[i]), before[i]) << "photo " << i << " untouched";
            continue;
        }
        ASSERT_EQ(f.undo.count(), 1) << "one step for the user";
        EXPECT_EQ(f.undo.undoText(), c.stepName);
        const auto* undoStep = dynamic_cast<const UndoStep*>(f.undo.command(0));
        QList<int> listed;
        // Turns the photos of the step into indexes of the selection, in registration order, for
        // comparison with the table.
        for (const UndoPhotoChange& change : undoStep->changes())
            listed.append(int(f.photos.indexOf(change.photo)));
        EXPECT_EQ(listed, c.stepPhotos);
        // One call has to be enough, also where a photo was registered twice: the noise and
        // saturation cases must get back their first values and not those between the two changes.
        f.undo.undo();
        for (int i = 0; i < f.photos.size(); ++i)
            EXPECT_EQ(fixtures::settingsFields(*f.photos[i]), before[i]) << "photo " << i << " after Undo";
    }
}

// Covers both ways in: the controls, which must be off, and the handlers behind them, which must
// do nothing when called anyway.
TEST(PanelAdjustments, AnEmptySelectionDisablesAndChangesNothing)
{
    Fixture f({ kManualExposure });
    // Shows that the controls were on to begin with, so the later checks see a real change.
    EXPECT_TRUE(f.panel.enableAdjustmentControls());
    EXPECT_TRUE(f.panel.popup(Exposure)->isEnabled());
    const QStringList before = fixtures::settingsFields(*f.photos[0]);
    f.app.imagesArrayController()->clearSelection();
    // The panel refreshes through the event queue, so the controls change only once the events
    // have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.panel.enableAdjustmentControls()) << "the queued refresh after the selection change";
    EXPECT_FALSE(f.panel.popup(Exposure)->isEnabled());
    EXPECT_FALSE(f.panel.stepButton(2)->isEnabled());

    // The handlers are called directly because a disabled button or popup would swallow a click
    // and the check would prove nothing.
    f.panel.adjustmentButtonClicked(2);
    f.panel.setPredefinedConfiguration(3);
    f.panel.adjustmentPopupClicked(f.panel.popup(Exposure), 0);
    f.panel.preserveSkinColorsCheckboxClicked();
    EXPECT_EQ(f.undo.count(), 0);
    EXPECT_EQ(fixtures::settingsFields(*f.photos[0]), before);
    // A normal action ends with a refresh that turns the controls on; with nothing selected it
    // must leave them off.
    EXPECT_FALSE(f.panel.enableAdjustmentControls());
}

// The photos agree on colour but not on preserving skin colours, so one refresh shows a shared
// title and a mixed box side by side. The test then follows a change from outside, two clicks on
// the box, and a hidden panel.
TEST(PanelAdjustments, RefreshShowsTheSelectionAndFollowsItsVersions)
{
    Fixture f({ { { "colorCorrectionConfiguration", 1 }, { "autoColorCorrectionCompensation", 2 } },
        { { "colorCorrectionConfiguration", 1 }, { "autoColorCorrectionCompensation", 2 },
            { "autoSaturationPreserveSkinColors", 1 } } });
    QComboBox* colour = f.panel.popup(Color);
    // Auto, Auto with the compensation, and Original: a shared compensation of 2 adds the middle
    // entry.
    ASSERT_EQ(colour->count(), 3);
    EXPECT_EQ(colour->currentText(), QStringLiteral("Auto (warmer \u00D72)"));
    TriStateCheckBox* box = f.panel.checkBoxPreserveSkinColorsSaturation();
    EXPECT_TRUE(box->isTristate());
    EXPECT_EQ(box->checkState(), Qt::PartiallyChecked);

    // A change made elsewhere shows after the queued refresh.
    write(f.photos[1], { { "autoColorCorrectionCompensation", 1 } });
    f.photos[1]->updateImageFromSettingsRefreshingAuto(true);
    // Keeps processing events until the text changes, for at most two seconds, because the refresh
    // is queued and its moment is not fixed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return colour->currentText() == QStringLiteral("Mixed"); }, 2000));

    // The tristate rule: a click on the mixed box turns it on, and it cannot go back to mixed.
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Checked);
    // A tristate QCheckBox steps from off to partly checked, so with the flag left set a later
    // click could bring the mixed state back.
    EXPECT_FALSE(box->isTristate());
    // The click applies to the whole selection: photo 0 is switched on and photo 1, which was on
    // already, stays so.
    for (const ImageObjectPtr& p : f.photos)
        EXPECT_EQ(value(p, "autoSaturationPreserveSkinColors"), 1);
    box->click();
    EXPECT_EQ(box->checkState(), Qt::Unchecked);

    // Hidden, the panel follows nothing.
    f.panel.sidePanelDidDisappear(&f.panel);
    // Makes the compensations equal again. The popup would have to leave Mixed if the hidden panel
    // were still listening.
    write(f.photos[1], { { "autoColorCorrectionCompensation", 2 } });
    f.photos[1]->updateImageFromSettingsRefreshingAuto(true);
    // Runs the event loop for a while, so that a refresh queued by mistake would get its chance to
    // show up.
    QTest::qWait(50);
    EXPECT_EQ(colour->currentText(), QStringLiteral("Mixed"));
    f.panel.sidePanelDidAppear(&f.panel);
    // Read with no wait in between: appearing has to catch up at once on what was missed while
    // hidden.
    EXPECT_EQ(colour->currentText(), QStringLiteral("Auto (warmer \u00D72)"));
}

TEST(PanelAdjustments, TheZoomLinkShowsActualPixelsOnAnyClick)
{
    Fixture f({ kManualExposure });
    // A bare QObject is enough, because the link reaches the preview through its zoomFactor
    // property and needs no preview class.
    QObject preview;
    f.panel.setPreview(&preview);
    f.panel.view()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.panel.view()));
    // Three ways to use the link: a click on the text, a double click on it, and a click on the
    // image beside it.
    const std::function<void()> clicks[] = {
        [&] { QTest::mouseClick(f.panel.clickableTextFieldZoom100(), Qt::LeftButton); },
        [&] {
            // A double click as a window system delivers it: only its second release says so.
            QWidget* w = f.panel.clickableTextFieldZoom100();
            QTest::mouseClick(w, Qt::LeftButton);
            // The first click has already set 1.0. Putting 0.25 back means only the second release
            // can bring it to 1.0 again.
            preview.setProperty("zoomFactor", 0.25);
            const QPointF pos(w->rect().center());
            // In a double click the second press arrives as this event instead of an ordinary
            // press, so a widget that arms itself only on ordinary presses would ignore the
            // release that follows.
            QMouseEvent second(
                QEvent::MouseButtonDblClick, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
            QApplication::sendEvent(w, &second);
            QTest::mouseRelease(w, Qt::LeftButton);
        },
        [&] { QTest::mouseClick(f.panel.clickableImageViewZoom100(), Qt::LeftButton); },
    };
    for (const auto& click : clicks) {
        // Starts every round away from 1.0, so no round can pass on the result of the one before.
        preview.setProperty("zoomFactor", 0.25);
        click();
        EXPECT_EQ(preview.property("zoomFactor").toDouble(), 1.0);
    }
}

} // namespace

namespace {

// The columns of the picture holding a pixel darker than the threshold: how wide
// the drawn text is.
int darkColumns(const QImage& image, int threshold = 110)
{
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            // qGray runs from 0 for black to 255 for white, so a higher threshold lets paler text
            // count as well.
            if (qGray(image.pixel(x, y)) < threshold) {
                ++columns;
                // One dark pixel is enough for a column. Going on would count it again for each
                // further one and measure ink instead of width.
                break;
            }
        }
    }
    return columns;
}

// Compares pictures of the controls before and after a change, because a correct text or state
// does not show that it was painted. The first pictures must be taken before the actions below
// alter the panel.
TEST(PanelAdjustments, DrawsTheCompensationTitleTheMixedBoxAndDisabledControls)
{
    Fixture f({ { { "colorCorrectionConfiguration", 1 }, { "autoColorCorrectionCompensation", 2 } },
        { { "colorCorrectionConfiguration", 1 }, { "autoColorCorrectionCompensation", 2 },
            { "autoSaturationPreserveSkinColors", 1 } } });
    QWidget* view = f.panel.view();
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    // Saves a picture for a person to look at when the variable names a directory; the checks do
    // not depend on it.
    if (const QByteArray dir = qgetenv("GLM_GRAB_DIR"); !dir.isEmpty())
        view->grab().save(QString::fromLocal8Bit(dir) + "/panelAdjustments.png");

    QComboBox* colour = f.panel.popup(Color);
    const int compensationTitle = darkColumns(colour->grab().toImage());
    const QImage mixed = f.panel.checkBoxPreserveSkinColorsSaturation()->grab().toImage();
    const int enabledText = darkColumns(f.panel.popup(Exposure)->grab().toImage());

    // Sets both compensations from 2 to 0, so the popup falls back to the short title at the same
    // widget size.
    f.choose(Color, "Auto"); // both at compensation 0 now
    EXPECT_EQ(colour->currentText(), QStringLiteral("Auto"));
    // The margin of 20 columns keeps small differences in text drawing from passing as a longer
    // title.
    EXPECT_GT(compensationTitle, darkColumns(colour->grab().toImage()) + 20)
        << "the longer title is drawn in the popup";
    // Takes the box from mixed to on, so the two pictures show these two states.
    f.panel.checkBoxPreserveSkinColorsSaturation()->click();
    EXPECT_NE(f.panel.checkBoxPreserveSkinColorsSaturation()->grab().toImage(), mixed)
        << "the mixed state is drawn apart from on";

    // Called directly, so the selection stays as it is and only the enabled look differs.
    f.panel.setEnableAdjustmentControls(false);
    // Makes sure that the first picture had readable text at all; otherwise the comparison with
    // half its width would say nothing.
    EXPECT_GT(enabledText, 20);
    // Lighter text has fewer pixels below the threshold of 110, so the same title must count for
    // less than half as many columns.
    EXPECT_LT(darkColumns(f.panel.popup(Exposure)->grab().toImage()), enabledText / 2)
        << "disabled controls are drawn lighter";
    if (const QByteArray dir = qgetenv("GLM_GRAB_DIR"); !dir.isEmpty())
        view->grab().save(QString::fromLocal8Bit(dir) + "/panelAdjustmentsDisabled.png");
}

} // namespace
