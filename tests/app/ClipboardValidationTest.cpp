// The settings clipboard and the enabling of the application controller's
// items: the chosen settings built from the dialog's choices, pasted onto the
// selection as one undo step, presets made or updated from a photo, and every
// item enabled by its rule.
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "dialogs/CopyImageSettingsWindowController.h"
#include "documents/ImageMetadata.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/EffectPreset.h"
#include "presets/ImageSettings.h"
#include "presets/MetadataPreset.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QAction>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using R = CopySettingsRules;

// Members are destroyed in reverse order, so the controller goes before the application object
// that was given its address, and the temporary directory outlives them both and the photos. The
// first photo carries the settings to copy; the others start without them.
class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on the directory and on four loaded photos.
        ASSERT_TRUE(m_dir.isValid());
        // Defaults go to a file in the temporary directory, so that values stored by a test stay
        // apart from the user's own.
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.ini"));
        m_app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        m_controller.setAppController(&m_app);
        m_app.setMainWindowController(&m_controller);
        m_controller.setTipRequester([](qint32, bool, double) {});
        // The application object and the controller are linked in both directions before setUp
        // runs.
        m_controller.setUp();
        for (const char* name : { "a.jpg", "b.jpg", "c.jpg", "d.jpg" }) {
            ImageObjectPtr p = fixtures::loadedQuadrantPhoto(m_dir.filePath(name));
            ASSERT_TRUE(p);
            m_photos.append(p);
        }
        m_app.imagesArrayController()->addObjects(m_photos);
        // The source: manual exposure 40, a ratio, a crop, an angle, two effects and a title.
        const ImageObjectPtr src = m_photos[0];
        // The lock is held for all the edits below and released when SetUp returns.
        std::lock_guard lock(src->mutex());
        ImageSettings& s = *src->settingsObject();
        s.processingPreset()->setExposureConfiguration(ProcessingConfigurationManual);
        s.processingPreset()->setExposure(40);
        s.processingPreset()->setCropAspectRatio(QStringLiteral("3 x 2"));
        s.setCropRect(QRectF(0.1, 0.1, 0.5, 0.5));
        s.setStraightenAngle(Decimal(3));
        // The order counts: a case below expects the effect at index 1 to be the negative.
        s.addEffects({ std::make_shared<EffectPreset>(EffectTypeGrain),
                         std::make_shared<EffectPreset>(EffectTypeNegative) },
            UserPreset::kNotFound, false, false);
        // Metadata can be null. The property is an optional string, so the variant carries that
        // type and not a plain QString.
        if (src->metadata())
            src->metadata()->setProperty(
                "iptcTitle", QVariant::fromValue(std::optional<QString>(QStringLiteral("Dawn"))));
    }
    // The controller is destroyed before the application object, which must not be left with a
    // pointer to it.
    void TearDown() override { m_app.setMainWindowController(nullptr); }

    // Opens the dialog for the first photo, sets the choices and confirms.
    void copy(bool createPreset, const std::function<void(CopyImageSettingsWindowController&)>& choose,
        const std::shared_ptr<UserPreset>& preset = nullptr, int tag = 1)
    {
        // This replaces the selection with the first photo alone, so a test that needs another
        // selection has to set it after calling copy.
        m_app.imagesArrayController()->setSelectedObjects({ m_photos[0] });
        m_app.copySelectedImageSettingsForPresetCreation(createPreset, preset);
        CopyImageSettingsWindowController& d = *m_app.copyImageSettingsWindowController();
        // Despite its name, the call with a null sender has to leave the choices off: the
        // "exposure only" case ticks one flag and expects no effects, metadata or crop.
        d.checkAll(nullptr);
        choose(d);
        QObject button;
        // The dialog tells its buttons apart by the "tag" property, so a bare object is enough: 1
        // confirms and 0 cancels.
        button.setProperty("tag", tag);
        d.closePanel(&button);
    }
    static int exposure(const ImageObjectPtr& p)
    {
        return p->settingsObject()->processingPreset()->exposure();
    }

    QTemporaryDir m_dir;
    AppController m_app;
    MainWindowController m_controller;
    QList<ImageObjectPtr> m_photos;
};

TEST_F(ClipboardTest, ChosenSettingsAreBuiltFromTheChoices)
{
    // One row ticks some choices and inspects the settings built from them. The check also
    // receives the source's settings, to compare values and object identity.
    struct Case {
        const char* what;
        // Decides where the result is read: true takes it from the new preset sink, false from the
        // clipboard.
        bool preset;
        std::function<void(CopyImageSettingsWindowController&)> choose;
        std::function<void(const ImageSettings&, const ImageSettings& src)> check;
    };
    const Case cases[] = {
        { "exposure only", false, [](auto& d) { d.setFlag(R::Exposure, true); },
            [](const ImageSettings& s, const ImageSettings&) {
                ASSERT_TRUE(s.processingPreset());
                EXPECT_EQ(s.processingPreset()->exposureConfiguration(), ProcessingConfigurationManual);
                EXPECT_EQ(s.processingPreset()->exposure(), 40);
                // An option that was not ticked stays undefined instead of taking the source's
                // value.
                EXPECT_EQ(
                    s.processingPreset()->colorCorrectionConfiguration(), ProcessingConfigurationUndefined);
                // The source has the ratio "3 x 2", so an empty optional shows that it was left
                // out on purpose.
                EXPECT_FALSE(s.processingPreset()->cropAspectRatio());
                EXPECT_FALSE(s.definesEffects());
                EXPECT_FALSE(s.metadataPreset());
                EXPECT_FALSE(s.cropRectIsDefined());
            } },
        { "processing off", false, [](auto& d) { d.setFlag(R::Effects, true); },
            [](const ImageSettings& s, const ImageSettings&) { EXPECT_FALSE(s.processingPreset()); } },
        { "crop only when copying", false, [](auto& d) { d.setFlag(R::CropAndStraighten, true); },
            [](const ImageSettings& s, const ImageSettings& src) {
                EXPECT_EQ(s.cropRect(), src.cropRect());
                EXPECT_EQ(s.straightenAngle(), src.straightenAngle());
            } },
        { "no crop when saving", true, [](auto& d) { d.setFlag(R::ProcessingOptions, true); },
            [](const ImageSettings& s, const ImageSettings&) {
                // The source does have a crop rectangle, and it must not enter a preset. Ticking
                // the processing options as a whole is enough to bring the ratio along.
                EXPECT_FALSE(s.cropRectIsDefined());
                EXPECT_EQ(s.processingPreset()->cropAspectRatio(), std::optional<QString>("3 x 2"));
                // No preset was passed in, so the new one gets the default name.
                EXPECT_EQ(s.name(), std::optional<QString>("New preset"));
            } },
        { "effects as new objects", false, [](auto& d) { d.setFlag(R::Effects, true); },
            [](const ImageSettings& s, const ImageSettings& src) {
                ASSERT_TRUE(s.definesEffects());
                ASSERT_EQ(s.effects().size(), 2);
                EXPECT_EQ(s.effects()[1]->effectType(), EffectTypeNegative);
                // The pointers must differ: with shared effect objects, a later edit of the copy
                // would change the source photo too.
                EXPECT_NE(s.effects()[0], src.effects()[0]);
            } },
        { "ticked rows", false, [](auto& d) { d.rules().setRowUsed(2, true); },
            [](const ImageSettings& s, const ImageSettings&) {
                // Row 2 is the title. The headline was not ticked and stays unset.
                ASSERT_TRUE(s.metadataPreset());
                EXPECT_EQ(s.metadataPreset()->iptcTitle(), std::optional<QString>("Dawn"));
                EXPECT_FALSE(s.metadataPreset()->iptcHeadline());
            } },
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so a preset made for an earlier row cannot pass for the result
        // of this one.
        std::shared_ptr<ImageSettings> made;
        m_app.setNewPresetSink([&](std::shared_ptr<ImageSettings> s) { made = std::move(s); });
        copy(c.preset, c.choose);
        const std::shared_ptr<ImageSettings> s = c.preset ? made : m_app.copiedImageSettings();
        // This stops before the null pointer is dereferenced below. It names the case itself
        // because the trace starts on the next line.
        ASSERT_TRUE(s) << c.what;
        // Failures inside the check functions carry the name of the case through this trace.
        SCOPED_TRACE(c.what);
        c.check(*s, *m_photos[0]->settingsObject());
    }

    // A photo without a ratio gives "Free".
    {
        // The inner block releases the mutex before the dialog reads the photo in the copy below.
        std::lock_guard lock(m_photos[0]->mutex());
        m_photos[0]->settingsObject()->processingPreset()->setCropAspectRatio(std::nullopt);
    }
    copy(false, [](auto& d) { d.setFlag(R::CropAspectRatio, true); });
    // A ticked ratio must differ from one that was not ticked. Both would be an empty optional
    // here, so the missing ratio is written out as "Free".
    EXPECT_EQ(
        m_app.copiedImageSettings()->processingPreset()->cropAspectRatio(), std::optional<QString>("Free"));
}

TEST_F(ClipboardTest, CancelAndEmptyClipboardChangeNothingAndUpdatedPresetKeepsItsObject)
{
    // Nothing has been copied yet, so pasting has to be harmless and leave the clipboard empty.
    m_app.pasteImageSettings(nullptr);
    EXPECT_FALSE(m_app.hasImageSettingsToPaste());
    copy(
        false, [](auto& d) { d.setFlag(R::Exposure, true); }, nullptr, 0);
    EXPECT_FALSE(m_app.hasImageSettingsToPaste()) << "Cancel leaves the clipboard";

    auto preset = std::make_shared<UserPreset>();
    preset->setName(QStringLiteral("Mine"));
    // This may be null, when the preset starts without processing settings; the comparison after
    // the copy allows for both cases.
    ProcessingPreset* before = preset->processingPreset().get();
    copy(
        true,
        [&](auto& d) {
            // Updating an existing preset opens the dialog with that preset's name.
            EXPECT_EQ(d.name(), "Mine");
            d.setFlag(R::Exposure, true);
        },
        preset);
    EXPECT_EQ(preset->processingPreset()->exposure(), 40);
    // If there was an object, it must be the same one, updated in place. If there was none, the
    // comparison with null must fail, which means that a new object was made.
    EXPECT_EQ(preset->processingPreset().get() == before, before != nullptr)
        << "bound views keep their object";
    EXPECT_FALSE(m_app.hasImageSettingsToPaste()) << "saving a preset leaves the clipboard";
}

TEST_F(ClipboardTest, PasteOnThreePhotosIsOneUndoStepAndUsesTheChoicesOfTheCopy)
{
    copy(false, [](auto& d) {
        d.setFlag(R::Exposure, true);
        d.setFlag(R::CropAndStraighten, true);
    });
    EXPECT_TRUE(m_app.hasImageSettingsToPaste());
    // A later use of the dialog for a preset clears crop and straighten there.
    copy(
        true, [](auto& d) { d.setFlag(R::Color, true); }, nullptr, 0);
    // Crop was ticked for the copy and is off in the dialog now. A paste that read the dialog's
    // present flags would therefore leave the crop out, and the crop check below would fail.
    EXPECT_FALSE(m_app.copyImageSettingsWindowController()->flag(R::CropAndStraighten));

    // The second to fourth photos; the source is left out.
    const QList<ImageObjectPtr> targets = m_photos.mid(1);
    // Cleared first, so that a set flag after the paste can come from the paste alone.
    for (const ImageObjectPtr& p : targets)
        p->setNeedToAnalyzeOriginalImage(false);
    // All fields of one target are kept, to show that undo restores more than the exposure.
    const QStringList before = fixtures::settingsFields(*targets[2]);
    m_app.imagesArrayController()->setSelectedObjects(targets);
    m_app.pasteImageSettings(nullptr);
    // Read before the event loop runs: the thumbnail timer starts the new analysis soon after.
    for (const ImageObjectPtr& p : targets)
        EXPECT_TRUE(p->needToAnalyzeOriginalImage()) << "a pasted crop is analysed again";
    QCoreApplication::processEvents();
    for (const ImageObjectPtr& p : targets) {
        EXPECT_EQ(exposure(p), 40);
        EXPECT_TRUE(p->settingsObject()->cropRectIsDefined()) << "the copy's crop choice holds";
    }
    EXPECT_EQ(m_controller.undoManager()->undoText(), "Paste Settings");
    // One call has to restore all three photos. With one undo step per photo, two of them would
    // still have exposure 40.
    m_controller.undoManager()->undo();
    fixtures::settle(targets[2]);
    for (const ImageObjectPtr& p : targets)
        EXPECT_EQ(exposure(p), 0);
    EXPECT_EQ(fixtures::settingsFields(*targets[2]), before);
}

// Runs each item through every application state and collects the answers as a string of digits,
// which is compared with the expected string of that item.
TEST_F(ClipboardTest, EveryItemIsEnabledByItsRule)
{
    bool exporting = false;
    bool busy = false;
    bool installed = false;
    // The probes read the local variables by reference, so assigning to these in the loop changes
    // what the application sees.
    m_app.setStateProbes([&] { return exporting; }, [&] { return busy; });
    // These lookups replace the search for installed applications, so the result does not depend
    // on the machine.
    m_app.setApplicationLookups(
        { [](const QString& title) { return title == "Scalora" ? QString("com.orvane.Scalora") : QString(); },
            [&](const QString&) { return installed; },
            [&] { return installed ? QString("com.example.catalog") : QString(); } });
    {
        std::lock_guard lock(m_photos[0]->mutex());
        // The first photo loses the crop, angle and ratio given in SetUp while the second gains a
        // crop. That is why resetCropStraighten expects 0 for the first alone, and 1 for both or
        // for the second alone.
        m_photos[0]->settingsObject()->resetCropStraighten();
        m_photos[0]->settingsObject()->processingPreset()->setCropAspectRatio(std::nullopt);
    }
    {
        std::lock_guard lock(m_photos[1]->mutex());
        m_photos[1]->settingsObject()->setCropRect(QRectF(0.2, 0.2, 0.4, 0.4));
    }

    struct State {
        // Indexes into the photo list, where 0 is the photo called a and 1 the one called b.
        QList<int> selected;
        bool exporting = false;
        bool busy = false;
        bool installed = false;
        bool clipboard = false;
    };
    // Four photos shown. The clipboard state comes last: a copy cannot be taken back.
    const State states[] = { { {} }, { { 0 } }, { { 0, 1 } }, { { 1 } }, { { 0, 1 }, true },
        { { 0 }, false, true }, { { 0 }, false, false, true }, { { 0 }, false, false, false, true } };
    struct Item {
        const char* selector;
        // From 100 on, the tag means all photos: exportImagesToFiles is enabled without a
        // selection for 100 but not for 0. Tag 99 still needs a selection.
        qint64 tag;
        const char* text;
        // One digit per state: none selected, a, a and b, b (cropped), export
        // running, batch busy, applications installed, clipboard filled.
        const char* expected;
    };
    // Read by position, "01010111" for copying means exactly one selected photo: off for none, on
    // for a, off for a and b, on for b. Position five, the running export, is 0 in every row.
    const Item items[] = {
        { "removeSelectedImages", 0, "", "01110111" },
        { "duplicateSelectedImages", 0, "", "01110111" },
        { "showOriginalFilesInFinder", 0, "", "01110111" },
        { "moveOriginalFilesToTrash", 0, "", "01110111" },
        { "resetAdjustments", 0, "", "01110111" },
        { "clearEffects", 0, "", "01110111" },
        { "resetTransformations", 0, "", "01110111" },
        { "restoreOriginal", 0, "", "01110111" },
        { "exportImagesToFiles", 0, "", "01110111" },
        { "exportImagesToFiles", 100, "", "11110111" },
        { "exportImageSettings", 99, "", "01110111" },
        { "startSharingWithService", 103, "", "11110111" },

        { "copySelectedImageSettings", 0, "", "01010111" },
        { "pasteImageSettings", 0, "", "00000001" },
        { "transformImages", 1, "", "01110011" },
        { "resetCropStraighten", 0, "", "00110000" },
        { "focusOnNextSelectedImage", 0, "", "00100000" },
        { "focusOnPreviousSelectedImage", 0, "", "00100000" },
        { "runImportImagesPanel", 0, "", "11110111" },
        { "resetImageSettings", 0, "", "11110111" },
        { "showNextImage", 0, "", "11110111" },
    };
    // One string per item, empty at first, which gains one digit in each state.
    QList<std::string> seen(std::size(items));
    for (const State& state : states) {
        // This has to come before the selection is set, because copy selects the first photo
        // itself.
        if (state.clipboard)
            copy(false, [](auto& d) { d.setFlag(R::Exposure, true); });
        QList<ImageObjectPtr> selected;
        for (int i : state.selected)
            selected.append(m_photos[i]);
        m_app.imagesArrayController()->setSelectedObjects(selected);
        exporting = state.exporting;
        busy = state.busy;
        installed = state.installed;
        // Items form the inner loop, so the position of a digit in each string equals the index of
        // the state.
        for (size_t i = 0; i < std::size(items); ++i) {
            QAction action(QString::fromUtf8(items[i].text));
            // Validation finds the rule by this property and not by the text of the action.
            action.setProperty("selector", QByteArray(items[i].selector));
            action.setProperty("tag", items[i].tag);
            seen[i] += m_app.validateUserInterfaceItem(&action) ? '1' : '0';
        }
    }
    // Comparing after all states shows the whole row in a failure, so the wrong state can be read
    // from the position.
    for (size_t i = 0; i < std::size(items); ++i)
        EXPECT_EQ(seen[i], items[i].expected)
            << items[i].selector << " tag " << items[i].tag << " " << items[i].text;
}

} // namespace
