/*
 * Edits the list of effects applied to the focus photo: their order, their parameters and the tint
 * of the monochrome one. The selected rows decide which subview is shown and which effects a
 * control writes to. An edit first calls beginEdit, which opens a batch run or joins the pending
 * one, then changes the effect under the photo's mutex and starts the timer. When the timer fires
 * outside a drag, or something needs the result at once, reprocessImageNow finishes the run as one
 * step. In the other direction, refreshControls copies the effect's values into the controls
 * without causing edits.
 */
#include "panels/PanelEffectsManualController.h"

#include "app/AppController.h"
#include "app/UndoNames.h"
#include "engine/EffectPreset.h"
#include "engine/Image.h"
#include "graphics/BitmapFunctions.h"
#include "panels/ClickableLabel.h"
#include "panels/ColorWell.h"
#include "panels/EffectListModel.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/SelectionProxy.h"
#include "presets/ImageSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMetaProperty>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kStepName = QString::fromLatin1(UndoNames::kCreativeEffectUpdate);
// Dynamic properties on the title labels: the effect property that a double click resets, and the
// plain value it is reset to. textFieldClicked reads both.
const char* const kResetProperty = "resetProperty";
const char* const kResetValue = "resetValue";
constexpr int kMonochrome = 0;

// Reads the property by name through Qt's property system, in the plain form that the controls and
// writeProperty exchange.
QVariant plainProperty(const EffectPreset& effect, const QByteArray& property)
{
    return SelectionProxy::plainValue(effect.property(property.constData()));
}

// The colour's Lab a and b, with L 0: only the hue of a tint counts.
LABColor tintOfColor(const QColor& color)
{
    // A single pixel is run through the engine's own conversion. If no record or no a and b planes
    // come out of it, the result is a default LABColor.
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(color.rgb());
    std::unique_ptr<Image> record = CreateImageRecordFromCGImage(pixel);
    if (!record || !record->convertRgbToLab(false) || !record->a || !record->b)
        return {};
    return LABColor { 0.0f, record->a[0], record->b[0] };
}

} // namespace

const QList<PanelEffectsManualController::NamedTint>& PanelEffectsManualController::namedTints()
{
    // The popup lists these in the same order, so an index there is an index here, and the index
    // just past the end stands for "Other…".
    static const QList<NamedTint> tints = {
        { "Black", { 0, 0, 0 } },
        { "Sepia", { 0, 3, 16 } },
        { "Bright Sepia", { 0, 13, 31 } },
        { "Blue", { 0, -1, -20 } },
        { "Cyan", { 0, -14, -22 } },
        { "Green", { 0, -18, 10 } },
    };
    return tints;
}

PanelEffectsManualController::PanelEffectsManualController(QObject* parent)
    : SidePanelBase(parent)
{
    QWidget* view = createPanelView(QStringLiteral("panelEffectsManual"), 700);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);

    m_model = new EffectListModel(this);
    // A move asked for through the model ends in moveEffects, the same path as the up and down
    // buttons.
    m_model->setMover([this](const QList<int>& rows, int target) { moveEffects(rows, target); });
    m_list = new QListView(view);
    m_list->setObjectName(QStringLiteral("appliedEffectsList"));
    m_list->setModel(m_model);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragDropMode(QAbstractItemView::DragDrop);
    m_list->setDefaultDropAction(Qt::MoveAction);
    // Drops fall between rows and do not replace the row under the pointer.
    m_list->setDragDropOverwriteMode(false);
    m_list->setDropIndicatorShown(true);
    m_list->setFixedHeight(150);
    layout->addWidget(m_list);

    auto* buttons = new QHBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("+"), view);
    m_removeButton = new QPushButton(QStringLiteral("\u2212"), view);
    m_removeAllButton = new QPushButton(tr("Remove All"), view);
    m_removeAllButton->setProperty("tag", 1);
    m_upButton = new QPushButton(QStringLiteral("\u25B2"), view);
    m_downButton = new QPushButton(QStringLiteral("\u25BC"), view);
    for (QPushButton* b : { m_addButton, m_removeButton, m_upButton, m_downButton })
        b->setFixedWidth(34);
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_removeAllButton);
    buttons->addStretch(1);
    buttons->addWidget(m_upButton);
    buttons->addWidget(m_downButton);
    layout->addLayout(buttons);

    m_addMenu = new QMenu(view);
    for (int type = 0; type < kEffectTypeCount; ++type) {
        QAction* action = m_addMenu->addAction(EffectPreset::effectNameFromType(type));
        action->setData(type);
        connect(action, &QAction::triggered, this, [this, type] { addEffectOfType(type); });
    }
    connect(m_addButton, &QPushButton::clicked, this,
        [this] { m_addMenu->popup(m_addButton->mapToGlobal(QPoint(0, m_addButton->height()))); });
    connect(m_removeButton, &QPushButton::clicked, this, [this] { removeEffectsAtRows(selectedRows()); });
    // No list at all means every effect, while an empty list would remove none.
    connect(m_removeAllButton, &QPushButton::clicked, this, [this] { removeEffectsAtRows(std::nullopt); });
    connect(m_upButton, &QPushButton::clicked, this, &PanelEffectsManualController::moveEffectUp);
    connect(m_downButton, &QPushButton::clicked, this, &PanelEffectsManualController::moveEffectDown);

    m_container = new QWidget(view);
    m_container->setObjectName(QStringLiteral("effectConfigContainer"));
    m_containerLayout = new QVBoxLayout(m_container);
    m_containerLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_container);
    // The subviews are built once and kept hidden; selectionChanged shows one of them. Types
    // without parameters leave a null entry, which its callers must allow for.
    for (int type = 0; type < kEffectTypeCount; ++type) {
        m_subviews[type] = buildSubview(type);
        if (m_subviews[type]) {
            m_containerLayout->addWidget(m_subviews[type]);
            m_subviews[type]->hide();
        }
    }

    auto* common = new QWidget(view);
    auto* commonLayout = new QVBoxLayout(common);
    commonLayout->setContentsMargins(0, 0, 0, 0);
    addSlider(common, commonLayout, QStringLiteral("Strength"), "opacity", 0, 100);
    // Setting a reset value through last() works only directly after the add call, which has just
    // appended its title label.
    m_labels.last()->setProperty(kResetValue, 100);
    QStringList modes;
    for (const char* name : EffectPreset::blendingModeNames)
        modes.append(QString::fromLatin1(name));
    addCombo(common, commonLayout, QStringLiteral("Blending mode"), "blendingMode", modes);
    m_labels.last()->setProperty(kResetValue, QStringLiteral("Normal"));
    layout->addSpacing(10);
    layout->addWidget(common);
    layout->addStretch(1);
    setView(view);

    // This has to follow setModel, which gives the view a new selection model.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &PanelEffectsManualController::selectionChanged);
    // A model reset clears the selection, so the rows are noted before it and selected again after
    // it. Both lambdas share this list.
    auto saved = std::make_shared<QList<int>>();
    connect(
        m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this, saved] { *saved = selectedRows(); });
    // Rows are restored by position, not by effect: with rows 1 and 3 saved and three rows left,
    // only row 1 returns. The explicit selectionChanged also covers a reset that leaves the
    // selection as it was but changes the effects behind it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this, saved] {
        QList<int> rows;
        for (int row : *saved)
            if (row < m_model->rowCount())
                rows.append(row);
        selectRows(rows);
        selectionChanged();
    });

    // Each edit starts the timer again, so a burst of changes leads to one update after it goes
    // quiet.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(kReprocessMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &PanelEffectsManualController::timerFired);
    selectionChanged();
}

PanelEffectsManualController::~PanelEffectsManualController()
{
    disableKVO();
    delete view();
}

QWidget* PanelEffectsManualController::addRow(
    QWidget* host, QVBoxLayout* layout, const QString& label, QWidget* control)
{
    auto* row = new QHBoxLayout;
    // The label must be a direct child of the host, because textFieldClicked takes its parent to
    // tell which subview it belongs to.
    auto* title = new ClickableLabel(label, host);
    title->setClickDelegate(this);
    title->setFixedWidth(96);
    m_labels.append(title);
    row->addWidget(title);
    row->addWidget(control, 1);
    layout->addLayout(row);
    return title;
}

QSlider* PanelEffectsManualController::addSlider(QWidget* host, QVBoxLayout* layout, const QString& label,
    const QByteArray& property, int minimum, int maximum)
{
    // Each slider shares a holder with its value label alone, so refreshControls can find that
    // label by searching the slider's parent.
    auto* holder = new QWidget(host);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, holder);
    slider->setObjectName(QString::fromLatin1(property));
    slider->setRange(minimum, maximum);
    auto* value = new QLabel(holder);
    value->setFixedWidth(32);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(slider, 1);
    row->addWidget(value);
    connect(slider, &QSlider::valueChanged, value, [value](int v) { value->setNum(v); });
    connect(slider, &QSlider::valueChanged, this, [this, property](int v) { controlEdited(property, v); });
    // Press and release mark a drag. Changes by key or wheel come without them and are settled by
    // the timer.
    connect(slider, &QSlider::sliderPressed, this, &PanelEffectsManualController::gestureBegan);
    connect(slider, &QSlider::sliderReleased, this, &PanelEffectsManualController::gestureEnded);
    QWidget* title = addRow(host, layout, label, holder);
    title->setProperty(kResetProperty, property);
    // m_building is the subview under construction, and null for the shared controls made after
    // the subviews.
    m_controls.append({ property, slider, m_building });
    return slider;
}

QCheckBox* PanelEffectsManualController::addCheck(
    QWidget* host, QVBoxLayout* layout, const QString& text, const QByteArray& property)
{
    auto* check = new QCheckBox(text, host);
    check->setObjectName(QString::fromLatin1(property));
    // clicked comes from the user only; toggled would also answer to setChecked during a refresh.
    connect(check, &QCheckBox::clicked, this, [this, property](bool on) { controlEdited(property, on); });
    layout->addWidget(check);
    m_controls.append({ property, check, m_building });
    return check;
}

QComboBox* PanelEffectsManualController::addCombo(QWidget* host, QVBoxLayout* layout, const QString& label,
    const QByteArray& property, const QStringList& values)
{
    auto* combo = new QComboBox(host);
    combo->setObjectName(QString::fromLatin1(property));
    // The text is stored as the item's data too: edits send that data, and refreshControls looks
    // up the effect's value in it.
    for (const QString& value : values)
        combo->addItem(value, value);
    connect(combo, &QComboBox::activated, this,
        [this, property, combo](int index) { controlEdited(property, combo->itemData(index)); });
    QWidget* title = addRow(host, layout, label, combo);
    title->setProperty(kResetProperty, property);
    m_controls.append({ property, combo, m_building });
    return combo;
}

QWidget* PanelEffectsManualController::buildSubview(int type)
{
    if (type >= 3 && type <= 5)
        return nullptr; // no parameters of their own
    auto* subview = new QWidget(m_container);
    m_building = subview;
    auto* layout = new QVBoxLayout(subview);
    layout->setContentsMargins(0, 0, 0, 0);
    // The labels' reset values: numbers 0 unless set otherwise below.
    auto slider = [&](const char* label, const char* property, int minimum, int maximum) {
        QSlider* s = addSlider(subview, layout, QString::fromLatin1(label), property, minimum, maximum);
        // addSlider has just appended this slider's title, so last() is the right label.
        m_labels.last()->setProperty(kResetValue, 0);
        return s;
    };
    // The case numbers are effect type indexes, the same ones that subviewOfType is asked for.
    switch (type) {
    case 0: {
        m_tintPopup = new QComboBox(subview);
        m_tintPopup->setObjectName(QStringLiteral("monochromeTintColorPopup"));
        for (const NamedTint& tint : namedTints())
            m_tintPopup->addItem(QString::fromLatin1(tint.title));
        m_tintPopup->addItem(QStringLiteral("Other\u2026"));
        // This popup is not in m_controls, because a tint is a colour and not a plain value;
        // refreshTint keeps it up to date instead.
        connect(m_tintPopup, &QComboBox::activated, this, &PanelEffectsManualController::tintChosen);
        auto* tintHolder = new QWidget(subview);
        auto* tintRow = new QHBoxLayout(tintHolder);
        tintRow->setContentsMargins(0, 0, 0, 0);
        tintRow->addWidget(m_tintPopup, 1);
        m_colorWell = new ColorWell(tintHolder);
        m_colorWell->setObjectName(QStringLiteral("monochromeTintColorWell"));
        m_colorWell->hide();
        connect(m_colorWell, &ColorWell::colorPicked, this, &PanelEffectsManualController::colorPicked);
        tintRow->addWidget(m_colorWell);
        // No reset value is set here, since textFieldClicked handles the tint separately.
        addRow(subview, layout, QStringLiteral("Color"), tintHolder)
            ->setProperty(kResetProperty, "monoTintColor");
        addCombo(subview, layout, QStringLiteral("Mode"), "monoMode",
            { QStringLiteral("Lightness"), QStringLiteral("Channel Mixer") });
        m_labels.last()->setProperty(kResetValue, QStringLiteral("Lightness"));
        // The mixer sliders are also gathered here, so they can be disabled when the mode is not
        // "Channel Mixer".
        m_mixerControls.append(slider("red", "monoChannelMixerRed", 0, 200));
        m_mixerControls.append(slider("green", "monoChannelMixerGreen", 0, 200));
        m_mixerControls.append(slider("blue", "monoChannelMixerBlue", 0, 200));
        addCheck(subview, layout, QStringLiteral("Invert lightness"), "monoInvertLightness");
        addCheck(subview, layout, QStringLiteral("Desaturate highlights"), "monoDesaturateHighlights");
        slider("Contrast", "monoContrast", -100, 100);
        slider("Exposure", "monoExposure", -100, 100);
        slider("Highlights", "monoHighlights", -100, 100);
        slider("Shadows", "monoShadows", -100, 100);
        slider("Whites", "monoWhites", -100, 100);
        slider("Blacks", "monoBlacks", -100, 100);
        break;
    }
    case 1:
        slider("Radius", "charcoalRadius", 0, 100);
        slider("Saturation", "charcoalSaturation", -100, 100);
        slider("Contrast", "charcoalContrast", -100, 100);
        slider("Exposure", "charcoalExposure", -100, 100);
        break;
    case 2:
        addCombo(subview, layout, QStringLiteral("Tint"), "mysticGlowTintColor",
            { QStringLiteral("None"), QStringLiteral("Sepia"), QStringLiteral("Mid Sepia"),
                QStringLiteral("Bright Sepia"), QStringLiteral("Blue"), QStringLiteral("Cyan"),
                QStringLiteral("Green") });
        m_labels.last()->setProperty(kResetValue, QStringLiteral("None"));
        slider("Saturation", "mysticGlowSaturation", -100, 100);
        slider("Contrast", "mysticGlowContrast", -100, 100);
        slider("Exposure", "mysticGlowExposure", -100, 100);
        break;
    case 6:
        // These texts are also the values written to the effect, so a changed wording no longer
        // matches what effects already hold.
        addCombo(subview, layout, QStringLiteral("Texture"), "textureName",
            { QStringLiteral("Wet paper"), QStringLiteral("Tapestry"), QStringLiteral("Curtain"),
                QStringLiteral("Vertical waves"), QStringLiteral("Horizontal waves"),
                QStringLiteral("Wood curls"), QStringLiteral("Crazy curls") });
        m_labels.last()->setProperty(kResetValue, QStringLiteral("Wet paper"));
        addCheck(subview, layout, QStringLiteral("Blend with image"), "textureBlendWithImage");
        addCheck(subview, layout, QStringLiteral("Intense"), "textureIntense");
        break;
    case 7:
        slider("Amount", "grainAmount", 0, 100);
        addCheck(subview, layout, QStringLiteral("Blend with image"), "grainBlendWithImage");
        addCheck(subview, layout, QStringLiteral("Intense"), "grainIntense");
        break;
    case 8:
        // Checks have no title label, so a double click resets none of them.
        addCheck(subview, layout, QStringLiteral("Bright"), "vignettingBright");
        addCheck(subview, layout, QStringLiteral("Intense"), "vignettingIntense");
        break;
    default:
        break;
    }
    m_building = nullptr;
    return subview;
}

QWidget* PanelEffectsManualController::subviewOfType(int effectType) const
{
    // An index out of range and a type without parameters both give null.
    return effectType >= 0 && effectType < kEffectTypeCount ? m_subviews[effectType] : nullptr;
}

QWidget* PanelEffectsManualController::controlFor(const QByteArray& property) const
{
    for (const Control& control : m_controls)
        if (control.property == property)
            return control.widget;
    return nullptr;
}

void PanelEffectsManualController::observeModel()
{
    AppController* app = appController();
    if (!app)
        return;
    // Pending edits belong to the photo they were made on: finished before the focus moves.
    observe(app, &AppController::focusImageWillChange, [this] {
        if (m_pendingRun)
            reprocessImageNow();
    });
    observe(app, &AppController::focusImageChanged, [this] { followFocus(); });
}

void PanelEffectsManualController::sidePanelDidAppear(SidePanel* panel)
{
    SidePanelBase::sidePanelDidAppear(panel);
    // Observing reports only later changes, so the photo that has the focus now is taken up here.
    followFocus();
}

void PanelEffectsManualController::sidePanelDidDisappear(SidePanel* panel)
{
    // Pending edits are finished while the model still holds their photo; the model lets go of it
    // last.
    if (m_pendingRun)
        reprocessImageNow();
    SidePanelBase::sidePanelDidDisappear(panel);
    m_model->setPhoto(nullptr);
}

void PanelEffectsManualController::followFocus()
{
    AppController* app = appController();
    const ImageObjectPtr photo = app ? app->focusImage() : nullptr;
    // The previous photo is let go first, or its changes would go on refreshing these controls.
    for (const QMetaObject::Connection& c : m_effectConnections)
        disconnect(c);
    m_effectConnections.clear();
    m_model->setPhoto(photo);
    // Queued, so the refresh runs later on this object's thread and not inside whatever code
    // changed the settings.
    if (photo)
        m_effectConnections.append(connect(photo.get(), &ImageObject::settingsChanged, this,
            &PanelEffectsManualController::refreshControls, Qt::QueuedConnection));
    selectRows(m_model->rowCount() > 0 ? QList<int> { 0 } : QList<int>());
    // Called directly because row 0 may already be selected. The selection model then sends no
    // signal, although another photo's effect is behind that row.
    selectionChanged();
}

QList<int> PanelEffectsManualController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& index : m_list->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model does not promise row order; the callers take first() as the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void PanelEffectsManualController::selectRows(const QList<int>& rows)
{
    // The rows are gathered first and applied in one call, so listeners hear of one change and not
    // one per row. Rows out of range are skipped, and an empty list clears the selection.
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < m_model->rowCount())
            selection.select(m_model->index(row), m_model->index(row));
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current row without touching the selection just made.
    if (!rows.isEmpty() && rows.first() < m_model->rowCount())
        m_list->selectionModel()->setCurrentIndex(
            m_model->index(rows.first()), QItemSelectionModel::NoUpdate);
}

QList<EffectPresetPtr> PanelEffectsManualController::selectedEffects() const
{
    QList<EffectPresetPtr> effects;
    // A row without an effect is skipped, so the result can be shorter than the list of rows.
    for (int row : selectedRows())
        if (EffectPresetPtr effect = m_model->effectAt(row))
            effects.append(effect);
    return effects;
}

void PanelEffectsManualController::selectionChanged()
{
    const QList<int> rows = selectedRows();
    const int n = m_model->rowCount();
    // The topmost selected row alone decides about moving. Of three rows, row 0 can only go down,
    // row 1 both ways, row 2 only up; -1 stands for no selection and allows neither.
    const int s = rows.isEmpty() ? -1 : rows.first();
    m_canMoveUp = s > 0;
    m_canMoveDown = s >= 0 && s < n - 1;
    m_upButton->setEnabled(m_canMoveUp);
    m_downButton->setEnabled(m_canMoveDown);
    m_removeButton->setEnabled(!rows.isEmpty());
    m_removeAllButton->setEnabled(n > 0);

    QWidget* next = m_currentSubview;
    if (rows.isEmpty())
        next = nullptr;
    else if (rows.size() == 1) {
        const EffectPresetPtr effect = m_model->effectAt(s);
        next = effect ? subviewOfType(effect->effectType()) : nullptr;
    } // several: the shown subview stays
    if (next != m_currentSubview) {
        // The old subview is hidden before the new one is shown, so the layout does not have to
        // fit both at once.
        if (m_currentSubview)
            m_currentSubview->hide();
        m_currentSubview = next;
        if (m_currentSubview)
            m_currentSubview->show();
    }
    refreshControls();
}

void PanelEffectsManualController::refreshControls()
{
    // With several effects selected the controls show the values of the first, though an edit goes
    // to all of them.
    const QList<EffectPresetPtr> effects = selectedEffects();
    const EffectPresetPtr first = effects.value(0);
    const ImageObjectPtr photo = m_model->photo();
    // While this is set, controlEdited ignores what the controls report.
    m_refreshing = true;
    {
        // Without a photo the lock stays empty and nothing is locked. The effect's values are read
        // inside this block, so they belong to one state of the settings.
        std::unique_lock<std::recursive_mutex> lock;
        if (photo)
            lock = std::unique_lock(photo->mutex());
        m_enableMixer = first && first->effectType() == kMonochrome
            && first->monoMode() == QStringLiteral("Channel Mixer");
        for (const Control& control : m_controls) {
            // Without a selected effect the value is invalid, which sets sliders to 0 and clears
            // checks; the controls are disabled below.
            const QVariant value = first ? plainProperty(*first, control.property) : QVariant();
            const QSignalBlocker blocker(control.widget);
            if (auto* slider = qobject_cast<QSlider*>(control.widget))
                slider->setValue(value.toInt());
            else if (auto* check = qobject_cast<QCheckBox*>(control.widget))
                check->setChecked(value.toBool());
            else if (auto* combo = qobject_cast<QComboBox*>(control.widget))
                combo->setCurrentIndex(combo->findData(value.toString()));
            control.widget->setEnabled(bool(first));
        }
    }
    // This must come after the loop, which enables every control whenever an effect is selected,
    // the mixer sliders included.
    for (QWidget* mixer : m_mixerControls)
        mixer->setEnabled(m_enableMixer);
    // The sliders' value labels follow the blocked sliders.
    for (const Control& control : m_controls)
        if (auto* slider = qobject_cast<QSlider*>(control.widget))
            if (auto* label = control.widget->parentWidget()->findChild<QLabel*>())
                label->setNum(slider->value());
    m_refreshing = false;
    refreshTint();
}

void PanelEffectsManualController::refreshTint()
{
    const QList<EffectPresetPtr> effects = selectedEffects();
    // Only a single monochrome effect has a tint to show; otherwise the popup is left as it is.
    if (effects.size() != 1 || effects[0]->effectType() != kMonochrome)
        return;
    LABColor tint;
    {
        std::lock_guard lock(m_model->photo()->mutex());
        tint = effects[0]->monoTintColor();
    }
    int index = int(namedTints().size()); // "Other…"
    // The comparison is exact and leaves L out. A tint with a 3 and b 16 shows as "Sepia", while a
    // 3.02 and b 16 shows as "Other…" together with the colour well.
    for (int i = 0; i < namedTints().size(); ++i)
        if (namedTints()[i].color.labA == tint.labA && namedTints()[i].color.labB == tint.labB) {
            index = i;
            break;
        }
    const QSignalBlocker blocker(m_tintPopup);
    m_tintPopup->setCurrentIndex(index);
    m_colorWell->setVisible(index == namedTints().size());
}

bool PanelEffectsManualController::beginEdit()
{
    // Edits made before the pending run is finished join it and so become part of the same step.
    if (m_pendingRun)
        return true;
    std::unique_ptr<BatchRun> run = startFocusRun();
    // The run works on the application's focus photo, while the edits go to the photo in the
    // model. If they differ, the edit is refused, so that no photo is changed under another one's
    // run.
    if (!run || run->photos().isEmpty() || run->photos().first() != m_model->photo())
        return false;
    run->setName(kStepName);
    m_pendingRun = std::move(run);
    // m_updatedInRun tells that a drag has already updated the photo in this run,
    // m_dirtySinceUpdate that something has changed since then. Both start afresh with each run.
    m_updatedInRun = false;
    m_dirtySinceUpdate = false;
    return true;
}

void PanelEffectsManualController::writeProperty(const QByteArray& property, const QVariant& plain)
{
    const ImageObjectPtr photo = m_model->photo();
    if (!photo)
        return;
    const QList<EffectPresetPtr> effects = selectedEffects();
    std::lock_guard lock(photo->mutex());
    for (const EffectPresetPtr& effect : effects) {
        const int index = effect->metaObject()->indexOfProperty(property.constData());
        // An effect that does not have the property is passed over.
        if (index < 0)
            continue;
        const QMetaProperty meta = effect->metaObject()->property(index);
        // Controls deliver plain numbers, booleans and texts; the value is converted to the
        // declared type of the property before it is written.
        meta.write(effect.get(), SelectionProxy::typedValue(plain, meta.metaType()));
    }
}

void PanelEffectsManualController::controlEdited(const QByteArray& property, const QVariant& plain)
{
    // beginEdit stands last because it may open a run, which must not happen during a refresh or
    // without a selected effect.
    if (m_refreshing || selectedEffects().isEmpty() || !beginEdit())
        return;
    writeProperty(property, plain);
    m_dirtySinceUpdate = true;
    // The mode decides whether the mixer sliders are enabled, so the controls are refreshed at
    // once.
    if (property == "monoMode")
        refreshControls();
    runReprocessTimer();
}

void PanelEffectsManualController::runReprocessTimer()
{
    // Starting a running timer begins its interval again.
    m_timer.start();
}

void PanelEffectsManualController::fireReprocessTimerForTesting()
{
    if (m_timer.isActive())
        timerFired();
}

void PanelEffectsManualController::timerFired()
{
    // The test hook calls this while the timer still runs; stopping it prevents a second firing.
    m_timer.stop();
    if (m_inGesture && m_pendingRun) {
        // During a drag the photo follows, keeping one history entry; the step waits for the release.
        const ImageObjectPtr photo = m_pendingRun->photos().value(0);
        if (photo) {
            m_pendingRun->updatePhoto(photo, false, kStepName);
            m_updatedInRun = true;
            m_dirtySinceUpdate = false;
        }
        return;
    }
    reprocessImageNow();
}

void PanelEffectsManualController::reprocessImageNow()
{
    m_timer.stop();
    m_inGesture = false;
    // Callers may come without a pending run, in which case one is opened here. If that fails
    // there is nothing to finish.
    if (!m_pendingRun && !beginEdit())
        return;
    // The run is moved out first, so code reached from finish finds no pending run.
    std::unique_ptr<BatchRun> run = std::move(m_pendingRun);
    const ImageObjectPtr photo = run->photos().value(0);
    // Needed only when a drag was updated and then went on. If the timer updated the photo at 40
    // and the slider was released at 55, the photo is updated once more; released at 40, it is
    // not.
    if (m_updatedInRun && m_dirtySinceUpdate && photo)
        run->updatePhoto(photo, false, kStepName);
    run->setName(kStepName);
    run->finish();
    m_updatedInRun = false;
    m_dirtySinceUpdate = false;
}

void PanelEffectsManualController::gestureBegan()
{
    if (selectedEffects().isEmpty() || !beginEdit())
        return;
    // The run is opened at the press, before any value changes, and is told that a drag begins.
    m_pendingRun->beginGesture();
    m_inGesture = true;
}

void PanelEffectsManualController::gestureEnded()
{
    // reprocessImageNow clears the flag, so a release that comes after it, such as after a change
    // of focus during the drag, does nothing.
    if (!m_inGesture)
        return;
    m_inGesture = false;
    if (!m_pendingRun)
        return;
    // An edit still waiting for the timer keeps the run alive, even when this press itself changed
    // nothing.
    if (!m_dirtySinceUpdate && !m_updatedInRun && !m_timer.isActive()) {
        m_pendingRun.reset(); // pressed and released without a change
        return;
    }
    reprocessImageNow();
}

void PanelEffectsManualController::addEffectOfType(int effectType)
{
    const ImageObjectPtr photo = m_model->photo();
    // The cheap checks come first, so a wrong type or a missing photo does not open a run.
    if (!photo || !photo->settingsObject() || effectType < 0 || effectType >= kEffectTypeCount
        || !beginEdit())
        return;
    {
        std::lock_guard lock(photo->mutex());
        photo->settingsObject()->addEffects(
            { std::make_shared<EffectPreset>(effectType) }, UserPreset::kNotFound, false, false);
    }
    // The last row is selected, so the controls show the effect that stands there.
    selectRows({ m_model->rowCount() - 1 });
    m_dirtySinceUpdate = true;
    runReprocessTimer();
}

void PanelEffectsManualController::removeEffectsAtRows(const std::optional<QList<int>>& rows)
{
    const ImageObjectPtr photo = m_model->photo();
    if (!photo || !photo->settingsObject() || !beginEdit())
        return;
    {
        std::lock_guard lock(photo->mutex());
        if (!rows) {
            photo->settingsObject()->clearEffects();
        } else if (!rows->isEmpty()) {
            std::vector<quint64> indexes;
            // The rows count in the list as it is before the removal. They are passed together,
            // because removing them one by one would shift the later ones.
            for (int row : *rows)
                indexes.push_back(quint64(row));
            photo->settingsObject()->removeEffectsAtIndexes(indexes);
        }
    }
    m_dirtySinceUpdate = true;
    runReprocessTimer();
}

void PanelEffectsManualController::moveEffects(const QList<int>& rows, int target)
{
    const ImageObjectPtr photo = m_model->photo();
    const int n = m_model->rowCount();
    if (!photo || !photo->settingsObject() || rows.isEmpty() || target < 0 || target > n)
        return;
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // A row given twice would otherwise be inserted twice. Once sorted, checking the first and the
    // last row is enough to cover the range.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.first() < 0 || sorted.last() >= n || !beginEdit())
        return;
    // The target is a gap in the list before the move, from 0 to n, and k counts the moved rows
    // above it, whose removal shifts the gap up. For A B C D with rows 0 and 2 and target 3, k is
    // 2: B D remain, and inserting at 1 gives B A C D.
    const int k = int(std::count_if(sorted.begin(), sorted.end(), [target](int r) { return r < target; }));
    {
        std::lock_guard lock(photo->mutex());
        ImageSettings* settings = photo->settingsObject();
        QList<std::shared_ptr<EffectPreset>> moved;
        std::vector<quint64> indexes;
        // The effects are collected before they are removed, in ascending order, so they keep
        // their order among themselves.
        for (int row : sorted) {
            moved.append(settings->effects()[row]);
            indexes.push_back(quint64(row));
        }
        settings->removeEffectsAtIndexes(indexes);
        settings->addEffects(moved, quint64(target - k), false, false);
    }
    // Selects the first of the moved effects at its new place.
    selectRows({ target - k });
    m_dirtySinceUpdate = true;
    runReprocessTimer();
}

void PanelEffectsManualController::moveEffectUp()
{
    if (m_canMoveUp)
        moveEffects(selectedRows(), selectedRows().first() - 1);
}

void PanelEffectsManualController::moveEffectDown()
{
    if (m_canMoveDown)
        moveEffects(selectedRows(), selectedRows().first() + 2);
}

void PanelEffectsManualController::setTint(const LABColor& color)
{
    const QList<EffectPresetPtr> effects = selectedEffects();
    // Only one effect at a time takes a tint. The timer is not started here, so callers must call
    // reprocessImageNow afterwards.
    if (effects.size() != 1 || !beginEdit())
        return;
    {
        std::lock_guard lock(m_model->photo()->mutex());
        effects[0]->setMonoTintColor(color);
    }
    m_dirtySinceUpdate = true;
}

void PanelEffectsManualController::tintChosen(int index)
{
    if (selectedEffects().size() != 1)
        return;
    if (index >= 0 && index < namedTints().size()) {
        m_colorWell->hide();
        setTint(namedTints()[index].color);
        reprocessImageNow();
    } else {
        // "Other…" changes nothing yet; the tint is written when a colour is picked in the well.
        m_colorWell->show();
    }
}

void PanelEffectsManualController::colorPicked(const QColor& color)
{
    if (selectedEffects().size() != 1)
        return;
    setTint(tintOfColor(color));
    reprocessImageNow();
    // A picked colour that equals a named tint switches the popup to that name and hides the well.
    refreshTint();
}

void PanelEffectsManualController::textFieldClicked(ClickableLabel* field, bool doubleClick)
{
    if (!doubleClick || !field || !beginEdit())
        return;
    const QByteArray property = field->property(kResetProperty).toByteArray();
    // Only the labels of the subview shown now and the shared ones reset anything.
    QWidget* host = field->parentWidget();
    // The label's parent is either one of the subviews or the widget of the shared controls.
    // Shared labels count as shown whichever subview is visible.
    const bool inSubview
        = std::find(std::begin(m_subviews), std::end(m_subviews), host) != std::end(m_subviews);
    const bool shown = !inSubview || host == m_currentSubview;
    const QList<EffectPresetPtr> effects = selectedEffects();
    if (shown && !effects.isEmpty()) {
        if (property == "monoTintColor") {
            // setTint works on a single effect only, so the well is hidden under the same
            // condition.
            if (effects.size() == 1) {
                setTint(LABColor {});
                m_colorWell->hide();
            }
        } else if (property.startsWith("monoChannelMixer")) {
            // The mixer labels reset only while the first selected effect uses "Channel Mixer",
            // just as their sliders are enabled only then.
            bool mixer = false;
            {
                std::lock_guard lock(m_model->photo()->mutex());
                mixer = effects[0]->monoMode() == QStringLiteral("Channel Mixer");
            }
            if (mixer)
                writeProperty(property, field->property(kResetValue));
        } else if (!property.isEmpty()) {
            writeProperty(property, field->property(kResetValue));
        }
    }
    m_dirtySinceUpdate = true;
    reprocessImageNow();
    // The photo's settingsChanged is handled through the queue, so the controls are refreshed here
    // to show the reset values at once.
    refreshControls();
}
