/*
 * Builds a scrolling panel of stacked, collapsible groups and edits the processing preset of one
 * photo at a time, the focus photo kept in m_imageObject. Each slider row has one proxy that feeds
 * both its slider and its number field, and setImageObject points the proxies at a new photo
 * before it refreshes the button states and the histogram. Slider edits reach the photo through
 * the bindings, while group buttons and double clicks on labels go through
 * updateImageFromSettingsRefreshingAuto. In the other direction, a queued version signal from the
 * photo updates the buttons and the visible histogram. The view has to be built before anything
 * else runs, because the other methods use its groups without checking them.
 */
#include "panels/PanelAdjustmentsManualController.h"

#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "app/UndoNames.h"
#include "panels/ClickableImage.h"
#include "panels/ClickableLabel.h"
#include "panels/ControlsGroupView.h"
#include "panels/IconPickupButton.h"
#include "panels/PanelIcons.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/PropertyBinding.h"
#include "panels/SelectionProxy.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/HistogramView.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <cstring>

namespace {

// Indexed by Group, as is the key table below, so both must follow the order of the enum.
const char* const kGroupTitles[PanelAdjustmentsManualController::GroupCount]
    = { "Histogram", "Color", "Exposure", "Contrast", "Saturation", "Detail" };
// These strings are both the keys under which the collapsed state is stored and the object names
// of the group widgets. Changing one makes the panel forget the state saved under the old key.
const char* const kCollapsedKeys[PanelAdjustmentsManualController::GroupCount] = {
    "manualAdjustmentsHistogramCollapsed",
    "manualAdjustmentsColorCollapsed",
    "manualAdjustmentsExposureCollapsed",
    "manualAdjustmentsContrastCollapsed",
    "manualAdjustmentsSaturationCollapsed",
    "manualAdjustmentsDetailCollapsed",
};

// Which values a double click on a label's title resets.
struct LabelReset {
    // Compared with the whole text of the clicked label, case included: "color" resets the colour
    // noise, and a title "Color" would match nothing.
    const char* title;
    // One or two preset properties to set to 0; a null entry is skipped.
    const char* keys[2];
};
// The titles repeat those given to addRow and makeLabel in buildGroupControls, and a label renamed
// there stops resetting until it is renamed here too. Both ends of a two-sided slider lead to the
// same key, so "Blue" and "Yellow" each reset blueYellowShift. The heading "Noise reduction:"
// resets two values in one undo step.
const LabelReset kLabelResets[] = {
    { "Blue", { "blueYellowShift", nullptr } },
    { "Yellow", { "blueYellowShift", nullptr } },
    { "Green", { "greenMagentaShift", nullptr } },
    { "Magenta", { "greenMagentaShift", nullptr } },
    { "Exposure", { "exposure", nullptr } },
    { "Highlights", { "highlights", nullptr } },
    { "Shadows", { "shadows", nullptr } },
    { "Whites", { "whites", nullptr } },
    { "Blacks", { "blacks", nullptr } },
    { "Contrast", { "contrast", nullptr } },
    { "Clarity", { "clarity", nullptr } },
    { "Saturation", { "saturation", nullptr } },
    { "skin colors", { "saturationSkinColors", nullptr } },
    { "Sharpening", { "sharpening", nullptr } },
    { "luminance", { "luminanceNoise", nullptr } },
    { "color", { "colorNoise", nullptr } },
    { "Noise reduction:", { "luminanceNoise", "colorNoise" } },
};

constexpr int kGroupGap = 10;
// Added to the summed group heights. With six groups the gaps above them use 6 x 10 = 60 of it,
// which leaves 20 below the last group; another group would use up 10 more.
constexpr int kContainerExtra = 80;
constexpr int kHeaderHeight = 24;

// Null when the photo has no settings or the settings have no preset. The result is a plain
// pointer that owns nothing, so callers hold the photo's mutex from before this call until they
// have finished with the preset.
ProcessingPreset* presetOf(ImageObject& photo)
{
    ImageSettings* settings = photo.settingsObject();
    return settings ? settings->processingPreset().get() : nullptr;
}

// True when the analysis decides and its compensation has a whole part of 0, the state the Auto
// button leads to. A compensation of 0.4 still counts as zero here, one of 1 does not.
bool autoAtZero(int configuration, const Number& compensation)
{
    return configuration == ProcessingConfigurationAuto && integerPart(compensation) == 0;
}

} // namespace

// The index is not checked, so the group has to be a real one; controlsGroupDidChangeFrame tests
// for -1 before it calls this.
QString PanelAdjustmentsManualController::collapsedDefaultsKey(Group group)
{
    return QString::fromLatin1(kCollapsedKeys[group]);
}

// The order matters: the collapsed states and the button states are both applied to groups that
// buildView creates. No photo has been set at this point, so the last call leaves the Auto and
// Reset buttons disabled.
PanelAdjustmentsManualController::PanelAdjustmentsManualController(QObject* parent)
    : SidePanelBase(parent)
{
    buildView();
    loadCollapsedStates();
    updateControlGroupsButtonsState();
}

PanelAdjustmentsManualController::~PanelAdjustmentsManualController()
{
    // The photo's signal handler touches the group widgets, so it is disconnected before the view
    // is deleted.
    for (const QMetaObject::Connection& c : m_photoConnections)
        QObject::disconnect(c);
    disableKVO();
    // The scroll area is created without a parent, and deleting it takes the container and the
    // groups along. The proxies and bindings are children of this controller instead and go with
    // it.
    delete view();
}

// ---- The view ----

void PanelAdjustmentsManualController::buildView()
{
    m_scrollArea = new QScrollArea;
    m_scrollArea->setObjectName(QStringLiteral("panelAdjustmentsManual"));
    m_scrollArea->resize(PlaceholderSidePanel::kPanelWidth, 600);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // The scroll area leaves the container's size alone; repositionControlGroups sets its height
    // each time a group's frame changes.
    m_scrollArea->setWidgetResizable(false);
    setView(m_scrollArea);

    // Room for the scroll bar, so that no group is hidden under it.
    const int width
        = PlaceholderSidePanel::kPanelWidth - m_scrollArea->verticalScrollBar()->sizeHint().width();
    m_container = new QWidget;
    m_container->resize(width, 400);
    for (int g = 0; g < GroupCount; ++g) {
        auto* group = new ControlsGroupView(m_container);
        group->setObjectName(QString::fromLatin1(kCollapsedKeys[g]));
        group->setTitle(QString::fromLatin1(kGroupTitles[g]));
        group->setHeaderHeight(kHeaderHeight);
        // Leaves a margin of 8 on both sides. The y of 0 is provisional, since
        // repositionControlGroups stacks the groups later.
        group->setGeometry(8, 0, width - 16, kHeaderHeight);
        QWidget* controls = buildGroupControls(Group(g));
        controls->setFixedWidth(width - 16);
        controls->adjustSize();
        // Pins the height to what the layout asks for, so the controls keep their full size
        // whatever height the group around them has.
        controls->setFixedHeight(controls->sizeHint().height());
        group->setControlsSubview(controls);
        // The histogram has no settings behind it, so it gets neither button; the Auto and Reset
        // handlers also ignore that group.
        if (g != GroupHistogram) {
            group->setShowButtonAuto(true);
            group->setShowButtonReset(true);
        }
        // Set only after the group is filled. A frame callback during the setup would run
        // repositionControlGroups, which goes through m_groups while later entries are still
        // unset.
        group->setDelegate(this);
        m_groups[g] = group;
    }
    m_scrollArea->setWidget(m_container);
}

// Labels made here react to clicks and can be found through label(). The zoom links are created
// separately and stay out of m_labels.
ClickableLabel* PanelAdjustmentsManualController::makeLabel(const QString& title, QWidget* parent)
{
    auto* label = new ClickableLabel(title, parent);
    label->setClickDelegate(this);
    m_labels.append(label);
    return label;
}

// Adds one line with title, slider, optional right title and number field. The key pointer is
// stored in the row and captured by the saturation hook, not copied as text, so it must outlive
// the panel; the callers pass string literals.
void PanelAdjustmentsManualController::addRow(QWidget* parent, QGridLayout* grid, int row, const char* key,
    const char* leftTitle, const char* rightTitle)
{
    const PresetField* field = ProcessingPreset::fieldTable().field(key);
    // A property that is missing from the field table, or has no range there, gets -100 to 100.
    // Slider and number field share the range, so neither can show a value the other cannot.
    const GLMCPP::ValueRange range = field && field->range ? *field->range : GLMCPP::ValueRange { -100, 100 };
    Row r;
    r.key = key;
    ClickableLabel* left = makeLabel(QString::fromLatin1(leftTitle), parent);
    grid->addWidget(left, row, 0);
    r.slider = new QSlider(Qt::Horizontal, parent);
    r.slider->setObjectName(QString::fromLatin1(key));
    r.slider->setRange(range.minimum, range.maximum);
    r.slider->setPageStep(10);
    grid->addWidget(r.slider, row, 1);
    if (rightTitle)
        grid->addWidget(makeLabel(QString::fromLatin1(rightTitle), parent), row, 2);
    r.field = new QSpinBox(parent);
    r.field->setRange(range.minimum, range.maximum);
    r.field->setButtonSymbols(QAbstractSpinBox::NoButtons);
    r.field->setAlignment(Qt::AlignRight);
    r.field->setFixedWidth(44);
    grid->addWidget(r.field, row, 3);

    // One proxy serves both controls of the row, so setImageObject has a single place per row to
    // switch the photo.
    r.proxy = new SelectionProxy(key, SelectionProxy::processingPresetOf, this);
    for (QWidget* control : { static_cast<QWidget*>(r.slider), static_cast<QWidget*>(r.field) }) {
        auto* binding = new PropertyBinding(control, r.proxy, this);
        // Only the two saturation rows need the hook, because either one may have to carry the
        // other along. linkSaturation compares the values in the preset, so it relies on the
        // edited value having been written there already.
        if (std::strcmp(key, "saturation") == 0 || std::strcmp(key, "saturationSkinColors") == 0)
            binding->setBeforeUpdate([this, key] { linkSaturation(key); });
        m_bindings.append(binding);
    }
    // Every keystroke that reads as a number is an edit of its own.
    r.field->setKeyboardTracking(true);
    m_rows.append(r);
}

// Returns the widget without a parent; buildView hands it to the group through setControlsSubview.
QWidget* PanelAdjustmentsManualController::buildGroupControls(Group group)
{
    auto* controls = new QWidget;
    if (group == GroupHistogram) {
        auto* layout = new QVBoxLayout(controls);
        layout->setContentsMargins(8, 6, 8, 8);
        m_histogramView = new HistogramView(controls);
        m_histogramView->setFixedHeight(90);
        layout->addWidget(m_histogramView);
        return controls;
    }
    auto* grid = new QGridLayout(controls);
    grid->setContentsMargins(6, 6, 6, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    grid->setColumnStretch(1, 1);
    // One label column for all groups, so that the sliders line up.
    grid->setColumnMinimumWidth(0, 72);
    // Fills the two members passed by reference, because the click handlers recognise the zoom
    // links by pointer and not by their text, which is the same in both groups.
    auto zoomLink = [&](ClickableImage*& image, ClickableLabel*& text, int row) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        image = new ClickableImage(controls);
        image->setPixmap(PanelIcons::zoom100(14));
        image->setDelegate(this);
        text = new ClickableLabel(QStringLiteral("View at 100%"), controls);
        text->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
        text->setClickDelegate(this);
        line->addWidget(image);
        line->addWidget(text);
        line->addStretch(1);
        grid->addLayout(line, row, 0, 1, 4);
    };
    switch (group) {
    case GroupColor: {
        addRow(controls, grid, 0, "blueYellowShift", "Blue", "Yellow");
        addRow(controls, grid, 1, "greenMagentaShift", "Green", "Magenta");
        auto* line = new QHBoxLayout;
        m_grayColorPickerButton = new IconPickupButton(controls);
        m_grayColorPickerButton->setIcon(PanelIcons::eyedropper());
        m_grayColorPickerButton->setFixedSize(28, 24);
        m_grayColorPickerButton->setToolTip(QStringLiteral("Pick a gray point in the preview"));
        connect(m_grayColorPickerButton, &QPushButton::clicked, this, [this] { grayColorPickerClicked(); });
        line->addWidget(m_grayColorPickerButton);
        line->addWidget(new QLabel(QStringLiteral("Gray point"), controls));
        line->addStretch(1);
        grid->addLayout(line, 2, 0, 1, 4);
        break;
    }
    case GroupExposure:
        addRow(controls, grid, 0, "exposure", "Exposure", nullptr);
        addRow(controls, grid, 1, "highlights", "Highlights", nullptr);
        addRow(controls, grid, 2, "shadows", "Shadows", nullptr);
        addRow(controls, grid, 3, "whites", "Whites", nullptr);
        addRow(controls, grid, 4, "blacks", "Blacks", nullptr);
        break;
    case GroupContrast:
        addRow(controls, grid, 0, "contrast", "Contrast", nullptr);
        addRow(controls, grid, 1, "clarity", "Clarity", nullptr);
        zoomLink(m_zoomImageClarity, m_zoomTextClarity, 2);
        break;
    case GroupSaturation:
        addRow(controls, grid, 0, "saturation", "Saturation", nullptr);
        addRow(controls, grid, 1, "saturationSkinColors", "skin colors", nullptr);
        break;
    default:
        addRow(controls, grid, 0, "sharpening", "Sharpening", nullptr);
        grid->addWidget(makeLabel(QStringLiteral("Noise reduction:"), controls), 1, 0, 1, 4);
        addRow(controls, grid, 2, "luminanceNoise", "luminance", nullptr);
        addRow(controls, grid, 3, "colorNoise", "color", nullptr);
        zoomLink(m_zoomImageDetails, m_zoomTextDetails, 4);
    }
    return controls;
}

void PanelAdjustmentsManualController::loadCollapsedStates()
{
    // Done first so that the groups are stacked even if applying the stored states changes no
    // frame.
    repositionControlGroups();
    const UserDefaults& defaults = UserDefaults::standard();
    // The detail key has no registered default: absent reads as expanded.
    for (int g = 0; g < GroupCount; ++g)
        m_groups[g]->setCollapsed(defaults.boolValue(collapsedDefaultsKey(Group(g))));
}

// Stacks the groups from their current heights, so it has to run after every change of height. Six
// groups of height 24 land at y = 10, 44, 78, 112, 146 and 180; the last ends at 204 in a
// container of 6 x 24 + 80 = 224.
void PanelAdjustmentsManualController::repositionControlGroups()
{
    int total = 0;
    for (ControlsGroupView* group : m_groups)
        total += group->height();
    m_container->resize(m_container->width(), total + kContainerExtra);
    int y = 0;
    for (ControlsGroupView* group : m_groups) {
        y += kGroupGap;
        group->move(group->x(), y);
        y += group->height();
    }
}

// Compares the text of the key, not the pointer, so a caller may pass its own string. An unknown
// key gives null.
QSlider* PanelAdjustmentsManualController::slider(const char* key) const
{
    for (const Row& r : m_rows) {
        if (std::strcmp(r.key, key) == 0)
            return r.slider;
    }
    return nullptr;
}

QSpinBox* PanelAdjustmentsManualController::field(const char* key) const
{
    for (const Row& r : m_rows) {
        if (std::strcmp(r.key, key) == 0)
            return r.field;
    }
    return nullptr;
}

// Returns the first label with exactly this text, else null.
ClickableLabel* PanelAdjustmentsManualController::label(const QString& title) const
{
    for (ClickableLabel* l : m_labels) {
        if (l->text() == title)
            return l;
    }
    return nullptr;
}

// A controller set explicitly wins over the main window's. The result is null without an
// application or a window, or when the window's preview is of another type, so callers test it.
ImageViewController* PanelAdjustmentsManualController::previewsController() const
{
    if (m_previewsController)
        return m_previewsController;
    AppController* app = appController();
    MainWindowController* window = app ? app->mainWindowController() : nullptr;
    return window ? dynamic_cast<ImageViewController*>(window->previewController()) : nullptr;
}

// ---- Following the model ----

void PanelAdjustmentsManualController::observeModel()
{
    // Slider and field edits get the same Focus rule that the buttons use in
    // updateImageFromSettingsRefreshingAuto.
    for (PropertyBinding* binding : m_bindings)
        binding->setRule(BatchRun::Rule::Focus, QString::fromLatin1(UndoNames::kImageSettingsChange), false,
            undoManager());
    if (AppController* app = appController())
        observe(app, &AppController::focusImageChanged, [this, app] { setImageObject(app->focusImage()); });
}

void PanelAdjustmentsManualController::refresh()
{
    AppController* app = appController();
    setImageObject(app ? app->focusImage() : nullptr);
}

void PanelAdjustmentsManualController::sidePanelDidDisappear(SidePanel* panel)
{
    // Ends a pick in progress, so that the preview does not keep waiting for a gray point while
    // the panel is hidden.
    if (m_isChoosingGrayPoint)
        setColorPickerMode(false);
    SidePanelBase::sidePanelDidDisappear(panel);
    for (const QMetaObject::Connection& c : m_photoConnections)
        QObject::disconnect(c);
    m_photoConnections.clear();
}

void PanelAdjustmentsManualController::setImageObject(const ImageObjectPtr& photo)
{
    // A picked point is applied to whatever m_imageObject holds at that moment, so a pick begun on
    // one photo must not carry over to the next. Setting the same photo again leaves the picker
    // on.
    if (photo != m_imageObject && m_isChoosingGrayPoint)
        setColorPickerMode(false);
    m_imageObject = photo;
    // An empty list detaches the rows when there is no focus photo. m_imageObject is already set
    // above because the calls that follow read it.
    for (const Row& r : m_rows)
        r.proxy->setPhotos(photo ? QList<ImageObjectPtr> { photo } : QList<ImageObjectPtr> {});
    followPhotoVersion();
    updateControlGroupsButtonsState();
    if (!m_groups[GroupHistogram]->collapsed())
        showHistogram();
}

// Drops the old connections first, so that repeated calls for the same photo do not make the
// handler run several times per change. Nothing is connected without a photo or while observation
// is off.
void PanelAdjustmentsManualController::followPhotoVersion()
{
    for (const QMetaObject::Connection& c : m_photoConnections)
        QObject::disconnect(c);
    m_photoConnections.clear();
    if (!m_imageObject || !kvoEnabled())
        return;
    // The version may change on the photo's own queue; the reaction runs here.
    m_photoConnections.append(connect(
        m_imageObject.get(), &ImageObject::versionChanged, this,
        [this] {
            // A view without an image is left alone; it gets one when the group expands or a new
            // focus photo is set.
            if (!m_groups[GroupHistogram]->collapsed() && m_histogramView->image())
                showHistogram();
            updateControlGroupsButtonsState();
        },
        Qt::QueuedConnection));
}

void PanelAdjustmentsManualController::showHistogram()
{
    // The photo's own copy of its thumbnail record: a later run never frees it under the view.
    m_histogramView->setImage(m_imageObject ? m_imageObject->finalThumbnailImage() : nullptr);
    m_histogramView->update();
}

// ---- Button states ----

void PanelAdjustmentsManualController::updateControlGroupsButtonsState()
{
    // The values are copied under the photo's mutex and evaluated after its release, so the
    // widgets are never touched with the lock held.
    std::optional<ProcessingPresetValues> values;
    if (m_imageObject) {
        std::lock_guard lock(m_imageObject->mutex());
        if (ProcessingPreset* p = presetOf(*m_imageObject))
            values = p->values();
    }
    auto set = [this](Group g, bool autoOn, bool resetOn) {
        m_groups[g]->setEnableButtonAuto(autoOn);
        m_groups[g]->setEnableButtonReset(resetOn);
    };
    // Without a photo or a preset there is nothing to act on. The loop starts at GroupColor
    // because the histogram has no buttons.
    if (!values) {
        for (int g = GroupColor; g < GroupCount; ++g)
            set(Group(g), false, false);
        return;
    }
    // Auto is offered unless the group is already automatic with zero compensation; Reset is
    // offered when the group is automatic or one of its values is not 0. Automatic at 0 thus gives
    // only Reset, automatic at +2 gives both, and a manual group with zeros gives only Auto.
    // Detail combines three settings: one of them away from automatic zero is enough to enable
    // Auto.
    const ProcessingPresetValues& v = *values;
    auto active = [](int configuration, bool nonZero) {
        return configuration == ProcessingConfigurationAuto || nonZero;
    };
    set(GroupColor, !autoAtZero(v.colorCorrectionConfiguration, v.autoColorCorrectionCompensation),
        active(v.colorCorrectionConfiguration, v.blueYellowShift || v.greenMagentaShift));
    set(GroupExposure, !autoAtZero(v.exposureConfiguration, v.autoExposureCompensation),
        active(v.exposureConfiguration, v.exposure || v.highlights || v.shadows || v.whites || v.blacks));
    set(GroupContrast, !autoAtZero(v.contrastConfiguration, v.autoContrastCompensation),
        active(v.contrastConfiguration, v.contrast || v.clarity));
    set(GroupSaturation, !autoAtZero(v.saturationConfiguration, v.autoSaturationCompensation),
        active(v.saturationConfiguration, v.saturation || v.saturationSkinColors));
    set(GroupDetail,
        !(autoAtZero(v.sharpeningConfiguration, v.autoSharpeningCompensation)
            && autoAtZero(v.luminanceNoiseConfiguration, v.autoLuminanceNoiseCompensation)
            && autoAtZero(v.colorNoiseConfiguration, v.autoColorNoiseCompensation)),
        active(v.sharpeningConfiguration, v.sharpening)
            || active(v.luminanceNoiseConfiguration, v.luminanceNoise)
            || active(v.colorNoiseConfiguration, v.colorNoise));
}

// ---- Edits ----

void PanelAdjustmentsManualController::updateImageFromSettingsRefreshingAuto(
    bool refreshAuto, const QString& undoOperationName, const std::function<void(ProcessingPreset&)>& change)
{
    // The local pointer keeps the photo alive and unchanged for the whole run, even if the focus
    // moves to another photo meanwhile.
    const ImageObjectPtr photo = m_imageObject;
    if (!photo)
        return;
    BatchRun run({ photo }, undoManager(), BatchRun::Rule::Focus);
    // The lock covers only the change itself and is released before updatePhoto is called. An
    // empty function, or a photo without a preset, skips the change, but the update still runs.
    if (change) {
        std::lock_guard lock(photo->mutex());
        if (ProcessingPreset* p = presetOf(*photo))
            change(*p);
    }
    run.updatePhoto(photo, refreshAuto, undoOperationName);
    run.finish();
}

void PanelAdjustmentsManualController::linkSaturation(const char* editedKey)
{
    if (!m_imageObject)
        return;
    std::lock_guard lock(m_imageObject->mutex());
    ProcessingPreset* p = presetOf(*m_imageObject);
    // With skin-colour preservation on, the two values are independent and stay as they are.
    // Otherwise the edited one is copied to the other: moving saturation from 10 to 25 also sets
    // saturationSkinColors to 25. Equal values need no setter call.
    if (!p || p->autoSaturationPreserveSkinColors() || p->saturation() == p->saturationSkinColors())
        return;
    if (std::strcmp(editedKey, "saturation") == 0)
        p->setSaturationSkinColors(Decimal(p->saturation()));
    else
        p->setSaturation(Decimal(p->saturationSkinColors()));
}

void PanelAdjustmentsManualController::textFieldClicked(ClickableLabel* field, bool doubleClick)
{
    // The zoom links react to single and double clicks alike, so they are handled before the test
    // that lets only double clicks through to the resets.
    if (field && (field == m_zoomTextDetails || field == m_zoomTextClarity)) {
        zoomToActualPixels();
        return;
    }
    if (!field || !doubleClick)
        return;
    const QString title = field->text();
    updateImageFromSettingsRefreshingAuto(
        false, QString::fromLatin1(UndoNames::kImageSettingReset), [&title](ProcessingPreset& p) {
            for (const LabelReset& reset : kLabelResets) {
                if (title != QLatin1String(reset.title))
                    continue;
                for (const char* key : reset.keys) {
                    // The property is set by name, so the keys in the table have to be property
                    // names of the preset.
                    if (key)
                        p.setProperty(key, 0);
                }
            }
        });
}

void PanelAdjustmentsManualController::imageViewClicked(ClickableImage* view, bool doubleClick)
{
    // The second click of a double click is ignored here, unlike on the text link.
    if (!doubleClick && view && (view == m_zoomImageDetails || view == m_zoomImageClarity))
        zoomToActualPixels();
}

void PanelAdjustmentsManualController::zoomToActualPixels()
{
    if (ImageViewController* preview = previewsController())
        preview->setZoomFactor(1.0);
}

// Gives -1 for null or for a group that is not in this panel, provided the entries are filled.
int PanelAdjustmentsManualController::groupIndex(const ControlsGroupView* group) const
{
    for (int g = 0; g < GroupCount; ++g) {
        if (m_groups[g] == group)
            return g;
    }
    return -1;
}

// The two rectangles are not needed, because the stack is recomputed from the present heights. The
// collapsed state is stored on every frame change, so the next panel starts with the same groups
// open.
void PanelAdjustmentsManualController::controlsGroupDidChangeFrame(
    ControlsGroupView* group, const QRect&, const QRect&)
{
    repositionControlGroups();
    const int g = groupIndex(group);
    if (g >= 0)
        UserDefaults::standard().setValue(collapsedDefaultsKey(Group(g)), group->collapsed());
}

void PanelAdjustmentsManualController::controlsGroupDidExpand(ControlsGroupView* group)
{
    if (group == m_groups[GroupHistogram])
        showHistogram();
}

void PanelAdjustmentsManualController::controlsGroupDidCollapse(ControlsGroupView* group)
{
    if (group == m_groups[GroupHistogram]) {
        // Besides letting go of the image, this makes the version handler skip the histogram until
        // the group expands again.
        m_histogramView->setImage(nullptr);
        m_histogramView->update();
    }
}

void PanelAdjustmentsManualController::controlsGroupDidSetAuto(ControlsGroupView* group)
{
    const int g = groupIndex(group);
    // One comparison rejects both an unknown group (-1) and the histogram, which relies on the
    // histogram being the first in the enum.
    if (!m_imageObject || g <= GroupHistogram)
        return;
    // Asks for the automatic values to be refreshed, since the group has just been handed to the
    // analysis. The compensation goes to 0 as well, so a group that was automatic at +3 returns to
    // plain automatic and its Auto button has nothing left to do.
    updateImageFromSettingsRefreshingAuto(
        true, QString::fromLatin1(UndoNames::kAutoImageSettings), [g](ProcessingPreset& p) {
            const Decimal zero(0);
            switch (g) {
            case GroupColor:
                p.setColorCorrectionConfiguration(ProcessingConfigurationAuto);
                p.setAutoColorCorrectionCompensation(zero);
                break;
            case GroupExposure:
                p.setExposureConfiguration(ProcessingConfigurationAuto);
                p.setAutoExposureCompensation(zero);
                break;
            case GroupContrast:
                p.setContrastConfiguration(ProcessingConfigurationAuto);
                p.setAutoContrastCompensation(zero);
                break;
            case GroupSaturation:
                p.setSaturationConfiguration(ProcessingConfigurationAuto);
                p.setAutoSaturationCompensation(zero);
                break;
            default:
                // The detail group covers sharpening and two kinds of noise reduction, which one
                // call switches together.
                p.setDetailAuto(true);
            }
        });
}

void PanelAdjustmentsManualController::controlsGroupDidReset(ControlsGroupView* group)
{
    const int g = groupIndex(group);
    if (!m_imageObject || g <= GroupHistogram)
        return;
    // Runs without refreshing the automatic values, unlike Auto. The cases follow the same groups,
    // with the detail group again as the default.
    updateImageFromSettingsRefreshingAuto(
        false, QString::fromLatin1(UndoNames::kImageSettingsReset), [g](ProcessingPreset& p) {
            switch (g) {
            case GroupColor:
                p.resetColorCorrection();
                break;
            case GroupExposure:
                p.resetExposure();
                break;
            case GroupContrast:
                p.resetContrast();
                break;
            case GroupSaturation:
                p.resetSaturation();
                break;
            default:
                p.resetDetail();
            }
        });
}

// ---- Gray point ----

void PanelAdjustmentsManualController::grayColorPickerClicked()
{
    setColorPickerMode(!m_isChoosingGrayPoint);
}

// Keeps the flag, the preview and the button in step, so the mode should be changed only through
// here. Without a preview the flag and the button still change. The target is set when switching
// off too, and the eyedropper icon leaves the button while the picker is on.
void PanelAdjustmentsManualController::setColorPickerMode(bool on)
{
    m_isChoosingGrayPoint = on;
    if (ImageViewController* preview = previewsController()) {
        preview->setGrayPointPickerTarget(this);
        preview->setIsGrayPointPickerInFinalPreviewActive(on);
    }
    m_grayColorPickerButton->setIcon(on ? QIcon() : QIcon(PanelIcons::eyedropper()));
    m_grayColorPickerButton->setPickedUp(on);
}

void PanelAdjustmentsManualController::grayPointPickerDidSelectImagePoint(QPointF point)
{
    const ImageObjectPtr photo = m_imageObject;
    if (photo) {
        // The pick is an edit like any other: one entry and one step.
        BatchRun run({ photo }, undoManager(), BatchRun::Rule::Focus);
        photo->setGrayImagePoint(point);
        run.notePhotoUpdated(photo, QString::fromLatin1(UndoNames::kGrayPoint));
        run.finish();
    }
    // One pick ends the mode, even when there was no photo to apply it to.
    setColorPickerMode(false);
}
