/*
 * Runs the panel that applies automatic and stepwise adjustments to a batch of photos. The
 * adjustment actions share one course: disable the controls, start a batch run, change each
 * photo's processing preset under that photo's mutex, report the photo to the run with an undo
 * name once the lock is released, finish the run and refresh. refresh() goes the other way: it
 * folds the values of the selected photos into one state per category, fills the widgets and
 * enables them again. Selection and version changes also lead there, through scheduleRefresh(),
 * which merges a burst of them into one pass.
 */
#include "panels/PanelAdjustmentsController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoNames.h"
#include "panels/ClickableImage.h"
#include "panels/ClickableLabel.h"
#include "panels/PanelIcons.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/TriStateCheckBox.h"
#include "presets/ImageSettings.h"
#include "presets/ProcessingPreset.h"
#include "views/PreviewAreaController.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

using namespace AdjustmentCategories;

namespace {

// Indexed by Category, so the order must be that of the enumeration.
const char* const kCategoryLabels[CategoryCount]
    = { "Color:", "Exposure:", "Contrast:", "Saturation:", "Sharpness:", "Noise:" };
// Indexed by the button's tag; the order must match the switch in setPredefinedConfiguration(),
// where 3 is the default branch.
const char* const kConfigurationTitles[4] = { "Original", "Basic", "Basic + Color", "Full Auto" };

// The pointer still belongs to the settings. Callers hold the photo's mutex from this call until
// they are done with the preset, and must expect null when there are no settings or no preset.
ProcessingPreset* presetOf(ImageObject& photo)
{
    ImageSettings* settings = photo.settingsObject();
    return settings ? settings->processingPreset().get() : nullptr;
}

// Copies the values under the lock, so the caller can work on them without it. It takes the mutex
// itself, so callers do not hold it already. A photo without a preset gives default values.
ProcessingPresetValues valuesOf(ImageObject& photo)
{
    std::lock_guard lock(photo.mutex());
    ProcessingPreset* preset = presetOf(photo);
    return preset ? preset->values() : ProcessingPresetValues {};
}

// The compensation of an automatic group one step on, when it stays within -5..5.
std::optional<int> steppedCompensation(const Number& compensation, int direction)
{
    const int next = integerPart(compensation) + direction;
    // From 4 a step up gives 5; from 5 it would give 6, so nothing is returned and the caller
    // leaves the photo alone instead of storing 5 again.
    if (next < -5 || next > 5)
        return std::nullopt;
    return next;
}

} // namespace

PanelAdjustmentsController::PanelAdjustmentsController(QObject* parent)
    : SidePanelBase(parent)
{
    // Fills m_controls, which the next call walks through, so the order matters. The controls stay
    // disabled until a refresh finds selected photos.
    buildView();
    setEnableAdjustmentControls(false);
}

PanelAdjustmentsController::~PanelAdjustmentsController()
{
    // Connections are cut before the view is deleted, so no model signal can lead to a refresh of
    // widgets that are gone.
    for (const QMetaObject::Connection& c : m_photoConnections)
        QObject::disconnect(c);
    disableKVO();
    delete view();
}

// Besides laying out the widgets, fills the tables the other methods rely on: m_popups by
// category, m_stepButtons and m_configurationButtons by tag, and m_controls with everything that
// is enabled and disabled together.
void PanelAdjustmentsController::buildView()
{
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("panelAdjustments"));
    panel->resize(PlaceholderSidePanel::kPanelWidth, 520);
    panel->setAutoFillBackground(true);
    setView(panel);

    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(14, 14, 14, 14);
    outer->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Automatic Adjustments"), panel);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    outer->addWidget(title);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    // Counted apart from the category, because the check box after Saturation takes a grid row of
    // its own and moves the later categories down by one.
    int row = 0;
    for (int c = 0; c < CategoryCount; ++c) {
        grid->addWidget(new QLabel(QString::fromLatin1(kCategoryLabels[c]), panel), row, 0);
        auto* combo = new QComboBox(panel);
        combo->setObjectName(QStringLiteral("popup%1").arg(c));
        m_popups[c] = combo;
        grid->addWidget(combo, row, 1);
        // activated() comes only from a choice by the user, so refreshPopup() can rebuild the list
        // without starting an edit.
        connect(combo, &QComboBox::activated, this,
            [this, combo](int index) { adjustmentPopupClicked(combo, index); });
        m_controls.append(combo);

        // The plus button carries this tag and the minus button its negative, so one number tells
        // adjustmentButtonClicked() both category and direction.
        const int up = info(Category(c)).stepTag;
        auto addStep = [&](int tag, const QString& text, int column) {
            auto* button = new QToolButton(panel);
            button->setText(text);
            button->setProperty("tag", tag);
            button->setAutoRaise(false);
            button->setFixedWidth(26);
            // The tag is captured by value, since addStep's parameter is long gone when the button
            // is clicked.
            connect(button, &QToolButton::clicked, this, [this, tag] { adjustmentButtonClicked(tag); });
            m_stepButtons[tag] = button;
            m_controls.append(button);
            grid->addWidget(button, row, column);
        };
        // Categories with a step tag above 4 get a plus button only, and stepButton() returns null
        // for their negative tags.
        if (up <= 4)
            addStep(-up, QStringLiteral("\u2212"), 2);
        addStep(up, QStringLiteral("+"), 3);
        ++row;

        if (c == Saturation) {
            m_checkBoxPreserveSkinColors
                = new TriStateCheckBox(QStringLiteral("Preserve skin colors"), panel);
            // clicked() is not emitted when refresh() sets the state, so only the user starts this
            // action.
            connect(m_checkBoxPreserveSkinColors, &QCheckBox::clicked, this,
                [this] { preserveSkinColorsCheckboxClicked(); });
            m_controls.append(m_checkBoxPreserveSkinColors);
            grid->addWidget(m_checkBoxPreserveSkinColors, row++, 1, 1, 3);
        }
    }
    outer->addLayout(grid);

    auto* quick = new QLabel(QStringLiteral("Quick settings"), panel);
    quick->setFont(titleFont);
    outer->addWidget(quick);
    auto* configurations = new QGridLayout;
    configurations->setSpacing(6);
    for (int tag = 0; tag < 4; ++tag) {
        auto* button = new QPushButton(QString::fromLatin1(kConfigurationTitles[tag]), panel);
        button->setProperty("tag", tag);
        connect(button, &QPushButton::clicked, this, [this, tag] { setPredefinedConfiguration(tag); });
        m_configurationButtons[tag] = button;
        m_controls.append(button);
        // Two buttons to a row: tag 2 goes to row 1, column 0 and tag 3 to row 1, column 1.
        configurations->addWidget(button, tag / 2, tag % 2);
    }
    outer->addLayout(configurations);

    auto* zoomRow = new QHBoxLayout;
    zoomRow->setSpacing(6);
    // The icon and the text are one link and both report to this object. Neither is added to
    // m_controls, so the link keeps working while the adjustments are disabled.
    m_clickableImageViewZoom100 = new ClickableImage(panel);
    m_clickableImageViewZoom100->setPixmap(PanelIcons::zoom100());
    m_clickableImageViewZoom100->setDelegate(this);
    m_clickableTextFieldZoom100
        = new ClickableLabel(QStringLiteral("Zoom to 100% to judge sharpness and noise"), panel);
    m_clickableTextFieldZoom100->setWordWrap(true);
    m_clickableTextFieldZoom100->setStyleSheet(QStringLiteral("color: #1f5fbf;"));
    m_clickableTextFieldZoom100->setClickDelegate(this);
    zoomRow->addWidget(m_clickableImageViewZoom100, 0, Qt::AlignTop);
    zoomRow->addWidget(m_clickableTextFieldZoom100, 1);
    outer->addLayout(zoomRow);
    outer->addStretch(1);
}

void PanelAdjustmentsController::setEnableAdjustmentControls(bool enable)
{
    // The widgets are set on every call, even when the flag stays the same: the constructor's call
    // must reach them whatever value the flag starts with. Only the signal depends on a real
    // change.
    for (QWidget* control : m_controls)
        control->setEnabled(enable);
    if (enable == m_enableAdjustmentControls)
        return;
    m_enableAdjustmentControls = enable;
    emit enableAdjustmentControlsChanged();
}

QAbstractButton* PanelAdjustmentsController::stepButton(int tag) const
{
    auto it = m_stepButtons.find(tag);
    return it == m_stepButtons.end() ? nullptr : it->second;
}

QAbstractButton* PanelAdjustmentsController::configurationButton(int tag) const
{
    return tag >= 0 && tag < 4 ? m_configurationButtons[tag] : nullptr;
}

QObject* PanelAdjustmentsController::preview() const
{
    // A preview set on this object wins over the one of the main window.
    if (m_preview)
        return m_preview;
    AppController* app = appController();
    MainWindowController* window = app ? app->mainWindowController() : nullptr;
    // The cast gives null when the preview controller is not a QObject; callers then do nothing.
    return window ? dynamic_cast<QObject*>(window->previewController()) : nullptr;
}

// ---- Following the model ----

void PanelAdjustmentsController::observeModel()
{
    AppController* app = appController();
    if (!app)
        return;
    // The photo connections are renewed at once, while the refresh waits for the event loop.
    observe(app->imagesArrayController(), &ImagesArrayController::selectionIndexesChanged, [this] {
        followSelectedPhotos();
        scheduleRefresh();
    });
    // The signal reports later changes only, so the photos selected right now are followed here.
    followSelectedPhotos();
}

void PanelAdjustmentsController::sidePanelDidDisappear(SidePanel* panel)
{
    SidePanelBase::sidePanelDidDisappear(panel);
    // These connections change with the selection and are kept in a list of their own, so they are
    // cut here. A panel that is not shown then hears nothing of new versions.
    for (const QMetaObject::Connection& c : m_photoConnections)
        QObject::disconnect(c);
    m_photoConnections.clear();
}

void PanelAdjustmentsController::followSelectedPhotos()
{
    // Without this, a photo that stays selected would be connected twice and every earlier photo
    // would keep triggering refreshes.
    for (const QMetaObject::Connection& c : m_photoConnections)
        QObject::disconnect(c);
    m_photoConnections.clear();
    AppController* app = appController();
    if (!app)
        return;
    // A version may change on the photo's own queue: only a refresh is queued from there.
    for (const ImageObjectPtr& photo : app->selectedImages())
        m_photoConnections.append(connect(
            photo.get(), &ImageObject::versionChanged, this, [this] { scheduleRefresh(); },
            Qt::QueuedConnection));
}

void PanelAdjustmentsController::scheduleRefresh()
{
    // One waiting refresh is enough: if 50 photos report new versions in a row, the first call
    // starts the timer and the other 49 return here. The flag has no lock, so this must run on the
    // controller's own thread.
    if (m_refreshScheduled || !kvoEnabled())
        return;
    m_refreshScheduled = true;
    // With this object as the context, the timer's call is dropped if the controller is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the refresh, so a change that arrives during it can queue another one.
        // Observation is tested again because the panel may have disappeared since the timer was
        // started.
        m_refreshScheduled = false;
        if (kvoEnabled())
            refresh();
    });
}

// ---- Refresh ----

void PanelAdjustmentsController::refresh()
{
    AppController* app = appController();
    const QList<ImageObjectPtr> photos = app ? app->selectedImages() : QList<ImageObjectPtr> {};
    // With nothing selected the widgets keep their last contents and are only disabled.
    if (photos.isEmpty()) {
        setEnableAdjustmentControls(false);
        return;
    }
    // One entry per photo. Each photo is locked just for its own copy, so no two mutexes are held
    // at once and the widgets are filled without a lock.
    QList<ProcessingPresetValues> values;
    for (const ImageObjectPtr& photo : photos)
        values.append(valuesOf(*photo));

    for (int c = 0; c < CategoryCount; ++c) {
        const Fold f = fold(Category(c), values);
        refreshPopup(m_popups[c], f.state, autoMenuItemTitle(Category(c), f));
    }

    // 1 means checked, -1 mixed among the photos, and anything else unchecked.
    const int skin = skinColorsFold(values);
    {
        QSignalBlocker blocker(m_checkBoxPreserveSkinColors);
        // The third state is allowed only while the photos differ; once they agree the box goes
        // back to plain on and off.
        m_checkBoxPreserveSkinColors->setTristate(skin == -1);
        m_checkBoxPreserveSkinColors->setCheckState(
            skin == 1 ? Qt::Checked : (skin == -1 ? Qt::PartiallyChecked : Qt::Unchecked));
    }
    // This also undoes the disabling at the start of each action, which is why the actions end
    // with a refresh.
    setEnableAdjustmentControls(true);
}

void PanelAdjustmentsController::refreshPopup(QComboBox* popup, int state, const QString& autoItemTitle)
{
    const PopupItems items = popupItems(state, autoItemTitle);
    // clear(), addItem() and setCurrentIndex() would otherwise report index changes that no user
    // made.
    QSignalBlocker blocker(popup);
    popup->clear();
    // The title is stored as the item's data as well, and adjustmentPopupClicked() reads it from
    // there to tell which entry was chosen.
    for (const QString& title : items.titles)
        popup->addItem(title, title);
    popup->setCurrentIndex(items.selected);
}

// ---- Actions ----

void PanelAdjustmentsController::adjustmentPopupClicked(QComboBox* sender, int index)
{
    setEnableAdjustmentControls(false);
    // A null sender or a negative index gives an empty title, which matches neither item and ends
    // in the plain refresh below.
    const QString title = sender && index >= 0 ? sender->itemData(index).toString() : QString();
    const bool original = title == QLatin1String(kItemOriginal);
    const bool automatic = title == QLatin1String(kItemAuto);
    // The popup's position is its category; for a popup that is not in the table find() returns
    // the end, which the range test below refuses.
    const int category = int(std::find(m_popups.begin(), m_popups.end(), sender) - m_popups.begin());
    // Only the original and automatic items can be applied. For any other entry the refresh puts
    // the popup back to what the photos hold and enables the controls again.
    if ((!original && !automatic) || category >= CategoryCount) {
        refresh();
        return;
    }
    std::unique_ptr<BatchRun> run = startBatchRun();
    for (const ImageObjectPtr& photo : run->photos()) {
        // Stays true for a reset to the original; the automatic branch clears it for photos that
        // are already as wanted.
        bool update = true;
        {
            std::lock_guard lock(photo->mutex());
            ProcessingPreset* p = presetOf(*photo);
            // A photo without a preset is passed over and gets no undo step.
            if (!p)
                continue;
            if (original) {
                switch (category) {
                case Color:
                    p->resetColorCorrection();
                    break;
                case Exposure:
                    p->resetExposure();
                    break;
                case Contrast:
                    p->resetContrast();
                    break;
                case Saturation:
                    p->resetSaturation();
                    break;
                case Sharpness:
                    p->resetSharpening();
                    break;
                default:
                    // The noise category covers two settings, luminance and colour, and they are
                    // reset together.
                    p->resetLuminanceNoise();
                    p->resetColorNoise();
                }
            } else {
                const ProcessingPresetValues v = p->values();
                // Automatic with a compensation does not count: a photo at automatic +2 is written
                // again and comes out at automatic 0.
                auto isAuto = [](int configuration, const Number& compensation) {
                    return configuration == ProcessingConfigurationAuto && integerPart(compensation) == 0;
                };
                const Decimal zero(0);
                switch (category) {
                case Color:
                    update = !isAuto(v.colorCorrectionConfiguration, v.autoColorCorrectionCompensation);
                    if (update) {
                        p->setColorCorrectionConfiguration(ProcessingConfigurationAuto);
                        p->setAutoColorCorrectionCompensation(zero);
                    }
                    break;
                case Exposure:
                    update = !isAuto(v.exposureConfiguration, v.autoExposureCompensation);
                    if (update) {
                        p->setExposureConfiguration(ProcessingConfigurationAuto);
                        p->setAutoExposureCompensation(zero);
                    }
                    break;
                case Contrast:
                    update = !isAuto(v.contrastConfiguration, v.autoContrastCompensation);
                    if (update) {
                        p->setContrastConfiguration(ProcessingConfigurationAuto);
                        p->setAutoContrastCompensation(zero);
                    }
                    break;
                case Saturation:
                    update = !isAuto(v.saturationConfiguration, v.autoSaturationCompensation);
                    if (update) {
                        p->setSaturationConfiguration(ProcessingConfigurationAuto);
                        p->setAutoSaturationCompensation(zero);
                    }
                    break;
                case Sharpness:
                    update = !isAuto(v.sharpeningConfiguration, v.autoSharpeningCompensation);
                    if (update) {
                        p->setSharpeningConfiguration(ProcessingConfigurationAuto);
                        p->setAutoSharpeningCompensation(zero);
                    }
                    break;
                default:
                    // The photo is left alone only if both parts are already automatic at 0. If
                    // luminance is but colour is manual, both are written.
                    update = !(isAuto(v.luminanceNoiseConfiguration, v.autoLuminanceNoiseCompensation)
                        && isAuto(v.colorNoiseConfiguration, v.autoColorNoiseCompensation));
                    if (update) {
                        p->setLuminanceNoiseConfiguration(ProcessingConfigurationAuto);
                        p->setAutoLuminanceNoiseCompensation(zero);
                        p->setColorNoiseConfiguration(ProcessingConfigurationAuto);
                        p->setAutoColorNoiseCompensation(zero);
                    }
                }
            }
        }
        // By now the lock's scope has ended, so updatePhoto() runs without the mutex being held
        // here.
        if (update)
            run->updatePhoto(photo, automatic,
                QString::fromLatin1(original ? UndoNames::kOriginal[category] : UndoNames::kAuto[category]));
    }
    run->finish();
    refresh();
}

// Returns whether the value really moved. It is read back after the write, so a setter that
// refuses or limits the new value gives false when the old one remains, and the caller records no
// step. The key must be a declared property of the preset: for any other name setProperty() would
// add a dynamic one and the result would still be true. Takes the photo's mutex itself.
bool PanelAdjustmentsController::incrementValueForKey(const char* key, int amount, ImageObject& photo)
{
    bool changed = false;
    {
        std::lock_guard lock(photo.mutex());
        ProcessingPreset* p = presetOf(photo);
        if (!p)
            return false;
        const int before = p->property(key).toInt();
        p->setProperty(key, before + amount);
        changed = p->property(key).toInt() != before;
    }
    return changed;
}

void PanelAdjustmentsController::adjustmentButtonClicked(int tag)
{
    // An unknown tag returns before the controls are disabled, since no refresh would follow to
    // enable them.
    const int category = categoryForStepTag(tag);
    if (category < 0)
        return;
    setEnableAdjustmentControls(false);
    const int d = tag > 0 ? 1 : -1;
    const QString autoName = QString::fromLatin1(UndoNames::kAutoAdjustment[category]);
    const QString manualName = QString::fromLatin1(UndoNames::kAdjustment[category]);

    // The compensation's key of an automatic group.
    static const char* const kCompensationKeys[CategoryCount]
        = { "autoColorCorrectionCompensation", "autoExposureCompensation", "autoContrastCompensation",
              "autoSaturationCompensation", "autoSharpeningCompensation", "autoLuminanceNoiseCompensation" };

    // One step of a group: its compensation when automatic, else its manual value.
    auto step = [&](BatchRun& run, const ImageObjectPtr& photo, const char* configurationKey,
                    const char* compensationKey, const char* valueKey) -> bool {
        bool automatic = false;
        std::optional<int> next;
        {
            std::lock_guard lock(photo->mutex());
            ProcessingPreset* p = presetOf(*photo);
            if (!p)
                return false;
            // Decided for each photo by itself, so one click can change the compensation of one
            // photo and the manual value of the next.
            automatic = p->property(configurationKey).toInt() == ProcessingConfigurationAuto;
            if (automatic) {
                // Automatic groups move by 1 and manual ones by 10: a plus click takes a
                // compensation of 3 to 4, but a manual value of 20 to 30.
                next = steppedCompensation(p->property(compensationKey).value<Number>(), d);
                if (next)
                    p->setProperty(compensationKey, QVariant::fromValue(Number(Decimal(*next))));
            }
        }
        if (automatic) {
            if (!next)
                return false; // beyond -5..5: the photo is skipped
            run.updatePhoto(photo, true, autoName);
            return true;
        }
        // Outside the locked scope above, because this call locks the same mutex.
        if (!incrementValueForKey(valueKey, 10 * d, *photo))
            return false;
        run.updatePhoto(photo, false, manualName);
        return true;
    };
    // Indexed by category like the compensation keys, and the names must be exactly those of the
    // preset's properties. The entries for noise name its luminance part only; its colour part is
    // stepped in a second pass.
    static const char* const kConfigurationKeys[CategoryCount]
        = { "colorCorrectionConfiguration", "exposureConfiguration", "contrastConfiguration",
              "saturationConfiguration", "sharpeningConfiguration", "luminanceNoiseConfiguration" };

    std::unique_ptr<BatchRun> run = startBatchRun();
    QList<ImageObjectPtr> saturationChanged;
    for (const ImageObjectPtr& photo : run->photos()) {
        // Looked up before the step: only manual photos that do not preserve skin colours need the
        // second pass.
        const bool manualSaturation = category == Saturation
            && valuesOf(*photo).saturationConfiguration != ProcessingConfigurationAuto
            && !valuesOf(*photo).autoSaturationPreserveSkinColors;
        const bool updated = step(*run, photo, kConfigurationKeys[category], kCompensationKeys[category],
            info(Category(category)).manualKey);
        // A photo whose step was refused has no new saturation to copy.
        if (updated && manualSaturation)
            saturationChanged.append(photo);
    }
    if (category == Saturation && !saturationChanged.isEmpty()) {
        // The skin colours follow the general saturation while they are not preserved.
        run->beginSecondList();
        for (const ImageObjectPtr& photo : saturationChanged) {
            {
                std::lock_guard lock(photo->mutex());
                ProcessingPreset* p = presetOf(*photo);
                // Reads the value the first pass has stored: a saturation stepped from 20 to 30
                // makes the skin colours 30, whatever they were before.
                p->setSaturationSkinColors(Decimal(p->saturation()));
            }
            run->updatePhoto(photo, false, manualName);
        }
    } else if (category == Noise) {
        // The colour part of every photo, whether or not its luminance part changed.
        run->beginSecondList();
        // The colour part follows its own configuration and limits. With both parts automatic at 5
        // and 2, a plus click leaves luminance at 5 and still takes colour to 3.
        for (const ImageObjectPtr& photo : run->photos())
            step(*run, photo, "colorNoiseConfiguration", "autoColorNoiseCompensation", "colorNoise");
    }
    // The run is finished before the panel reads the photos again.
    run->finish();
    refresh();
}

void PanelAdjustmentsController::preserveSkinColorsCheckboxClicked()
{
    setEnableAdjustmentControls(false);
    // The click has already changed the box, so its present state is the one wanted. A partly
    // checked box counts as not preserving.
    const bool wanted = m_checkBoxPreserveSkinColors->checkState() == Qt::Checked;
    std::unique_ptr<BatchRun> run = startBatchRun();
    for (const ImageObjectPtr& photo : run->photos()) {
        bool update = false;
        {
            std::lock_guard lock(photo->mutex());
            ProcessingPreset* p = presetOf(*photo);
            if (!p)
                continue;
            // Compared before writing, since the flag alone decides below whether a photo that is
            // not manual needs an update.
            const bool flagChanged = p->autoSaturationPreserveSkinColors() != wanted;
            if (flagChanged)
                p->setAutoSaturationPreserveSkinColors(wanted);
            if (p->saturationConfiguration() == ProcessingConfigurationManual) {
                // In manual mode the flag is carried out through the skin value: with a saturation
                // of 30, preserving writes 0 and not preserving writes 30. The photo is updated
                // even if the flag already had the wanted value.
                p->setSaturationSkinColors(Decimal(wanted ? 0 : p->saturation()));
                update = true;
            } else {
                update = flagChanged;
            }
        }
        if (update)
            run->updatePhoto(photo, true, QString::fromLatin1(UndoNames::kPreserveSkinColors));
    }
    run->finish();
    refresh();
}

void PanelAdjustmentsController::setPredefinedConfiguration(int tag)
{
    // Refused before the controls are disabled, because this path has no refresh to enable them
    // again.
    if (tag < 0 || tag > 3)
        return;
    setEnableAdjustmentControls(false);
    std::unique_ptr<BatchRun> run = startBatchRun();
    for (const ImageObjectPtr& photo : run->photos()) {
        {
            std::lock_guard lock(photo->mutex());
            ProcessingPreset* p = presetOf(*photo);
            if (!p)
                continue;
            // The cases follow the order of the button titles, from original to full auto.
            switch (tag) {
            case 0:
                p->configureOriginal();
                break;
            case 1:
                p->configureBasicAuto();
                break;
            case 2:
                p->configureBasicAutoWithColor();
                break;
            default:
                p->configureFullAuto();
            }
        }
        // There is no comparison with the earlier values: every photo that has a preset is
        // updated, even if it already had this configuration.
        run->updatePhoto(photo, true, QString::fromLatin1(UndoNames::kPredefinedConfiguration[tag]));
    }
    run->finish();
    refresh();
}

// ---- Zoom link ----

void PanelAdjustmentsController::textFieldClicked(ClickableLabel* field, bool)
{
    // Only the zoom text acts; a click reported for any other label is ignored.
    if (field == m_clickableTextFieldZoom100) {
        // The factor is set by property name, so the panel needs to know no more of the preview
        // than that it is a QObject; 1.0 is the 100% of the label. Without a preview the click
        // does nothing.
        if (QObject* target = preview())
            target->setProperty("zoomFactor", 1.0);
    }
}

void PanelAdjustmentsController::imageViewClicked(ClickableImage* view, bool)
{
    // The icon beside the text does the same as the text.
    if (view == m_clickableImageViewZoom100) {
        if (QObject* target = preview())
            target->setProperty("zoomFactor", 1.0);
    }
}
