/*
 * Shows a tree of presets in a side panel and treats its selection in two ways. Normally a
 * selected row works as a button: outlineViewSelectionDidChange applies the preset to the photos
 * of a batch run and then clears the selection. In management mode the selection stays, and the
 * buttons below the tree act on it. State flows one way: refreshSelectionProperties derives flags
 * from the selection and the store, setFlag signals the changes, and refreshButtons turns the
 * flags into button states. Adding and deleting go through the store, with positions looked up by
 * item identity just before the call.
 */
#include "panels/PanelPresetsController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoNames.h"
#include "panels/PresetExaminationPopover.h"
#include "panels/PresetsTreeModel.h"
#include "presets/ImageSettings.h"
#include "presets/PresetsManager.h"
#include "views/ImageAndTextDelegate.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Gives null both for an item that holds a preset and for an empty group pointer, so callers need
// only one test.
PresetGroupPtr asGroup(const PresetItem& item)
{
    const auto* group = std::get_if<PresetGroupPtr>(&item);
    return group ? *group : nullptr;
}

// The tree item holds a preset by its base type, so the cast at run time decides: a group, an
// empty pointer or another kind of preset all give null. Methods that need a user preset rely on
// this single test to refuse a selected group.
UserPresetPtr asUserPreset(const PresetItem& item)
{
    const auto* preset = std::get_if<XMLPresetPtr>(&item);
    return preset ? std::dynamic_pointer_cast<UserPreset>(*preset) : nullptr;
}

// The rows from the top level down to the index: sorting these paths gives the
// order in which the view shows the rows.
QList<int> rowPath(QModelIndex index)
{
    // The third child of the second top-level row gives {1, 2}. Lists compare element by element
    // and a shorter prefix comes first, so it sorts after its group {1} and before the next
    // top-level row {2}.
    QList<int> path;
    for (; index.isValid(); index = index.parent())
        path.prepend(index.row());
    return path;
}

// Filters the outline view's viewport: a mouse selection counts once the button
// is released, as one click, never for every row the mouse passes.
class ReleaseWatcher : public QObject {
public:
    // The callback gets true on a press and false after the release; the owner decides what to do
    // with a selection made in between.
    ReleaseWatcher(QObject* parent, std::function<void(bool)> pressed)
        : QObject(parent)
        , m_pressed(std::move(pressed))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter runs before the viewport handles the event, so the press is known before the
        // selection changes. Qt sends a double-click event in place of the second press, so it has
        // to count as a press too.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            m_pressed(true);
        else if (event->type() == QEvent::MouseButtonRelease) {
            // After the view has handled the release.
            QTimer::singleShot(0, this, [this] { m_pressed(false); });
        }
        // The base filter returns false, which lets the event go on to the view; this class only
        // watches.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(bool)> m_pressed;
};

// The rows' cells draw no highlight of their own; a selected row is
// highlighted across its width behind the icon and title, as outline views do.
class PresetRowDelegate : public ImageAndTextDelegate {
public:
    using ImageAndTextDelegate::ImageAndTextDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The fill has to come before the base paint, or it would cover the icon and title. The
        // inactive colour group is used when the state says the window is not active.
        if (option.state & QStyle::State_Selected) {
            const QPalette::ColorGroup group
                = option.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
            painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        }
        ImageAndTextDelegate::paint(painter, option, index);
    }
};

} // namespace

PanelPresetsController::PanelPresetsController(PresetsManager* store, QObject* parent)
    : SidePanelBase(parent)
    , m_store(store ? store : PresetsManager::sharedPresetsManager())
{
    // The model must exist before buildView, which hands it to the view and connects to its
    // signals.
    m_model = new PresetsTreeModel(m_store, this);
    buildView();
    // Once the view has its rows, the stored expansion comes back.
    QTimer::singleShot(0, this, [this] { expandRequiredItems(); });
}

PanelPresetsController::~PanelPresetsController()
{
    // Observation ends first, so that no change in the store or the photo selection calls into
    // widgets that are being deleted.
    disableKVO();
    delete m_popover.data();
    delete view();
}

void PanelPresetsController::buildView()
{
    QWidget* view = createPanelView(QStringLiteral("panelPresets"), 600);
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(tr("Presets"), view);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title);
    header->addStretch(1);
    m_manageButton = new QToolButton(view);
    m_manageButton->setObjectName(QStringLiteral("manageButton"));
    m_manageButton->setText(tr("Manage"));
    m_manageButton->setToolTip(tr("Organize the presets: add, rename, delete, reorder, import and export"));
    m_manageButton->setCheckable(true);
    header->addWidget(m_manageButton);
    layout->addLayout(header);

    m_outlineView = new QTreeView(view);
    m_outlineView->setObjectName(QStringLiteral("presetsOutlineView"));
    m_outlineView->setModel(m_model);
    m_outlineView->setHeaderHidden(true);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_outlineView->setIndentation(14);
    m_outlineView->setAnimated(false);
    // In management mode a double-click starts editing a title, so it must not also open or close
    // the group.
    m_outlineView->setExpandsOnDoubleClick(false);
    auto* delegate = new PresetRowDelegate(m_outlineView);
    delegate->setImageSize(PresetsTreeModel::kIconSize);
    m_outlineView->setItemDelegate(delegate);
    m_outlineView->setDefaultDropAction(Qt::MoveAction);
    m_outlineView->setDropIndicatorShown(true);
    m_outlineView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outlineView->setDragDropMode(QAbstractItemView::NoDragDrop);
    // m_selectionChangePending is set only when the selection changed while the button was down.
    // Pressing and dragging over three rows therefore ends in one call for the final selection,
    // and a press that changes nothing ends in none.
    m_outlineView->viewport()->installEventFilter(new ReleaseWatcher(this, [this](bool pressed) {
        m_mouseDown = pressed;
        if (!pressed && m_selectionChangePending) {
            m_selectionChangePending = false;
            outlineViewSelectionDidChange();
        }
    }));
    layout->addWidget(m_outlineView, 1);

    m_managementBar = new QWidget(view);
    m_managementBar->setObjectName(QStringLiteral("managementBar"));
    auto* grid = new QGridLayout(m_managementBar);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    // The object name is what control() searches for. As children of the management bar, the
    // buttons appear and disappear with it.
    auto button = [this](const char* name, const QString& text, const QString& tip, int row, int column,
                      QGridLayout* into) {
        auto* b = new QPushButton(text, m_managementBar);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        into->addWidget(b, row, column);
        return b;
    };
    m_newPresetButton = button("newPresetButton", tr("New Preset"),
        tr("Save settings of the selected photo as a new preset"), 0, 0, grid);
    m_updatePresetButton = button("updatePresetButton", tr("Update"),
        tr("Replace the selected preset's settings with those of the selected photo"), 0, 1, grid);
    m_newGroupButton = button("newGroupButton", tr("New Group"), tr("Add a group of presets"), 0, 2, grid);
    m_deleteButton
        = button("deleteButton", tr("Delete"), tr("Delete the selected presets and groups"), 1, 0, grid);
    m_defaultButton = button("defaultButton", tr("For New Photos"),
        tr("Apply the selected preset to every newly imported photo"), 1, 1, grid);
    m_defaultButton->setCheckable(true);
    m_infoButton = button("infoButton", tr("Info"), tr("Show what the selected preset defines"), 1, 2, grid);
    m_importButton
        = button("importButton", tr("Import..."), tr("Add the presets of a presets file"), 2, 0, grid);
    m_exportButton = button(
        "exportButton", tr("Export..."), tr("Write the selected presets and groups to a file"), 2, 1, grid);
    m_managementBar->hide();
    layout->addWidget(m_managementBar);
    setView(view);

    connect(m_manageButton, &QToolButton::toggled, this, &PanelPresetsController::setIsManagementModeActive);
    connect(m_newPresetButton, &QPushButton::clicked, this,
        &PanelPresetsController::createPresetFromSelectedImage);
    connect(m_updatePresetButton, &QPushButton::clicked, this,
        &PanelPresetsController::updateSelectedPresetFromSelectedImage);
    connect(m_newGroupButton, &QPushButton::clicked, this, &PanelPresetsController::createPresetsGroup);
    connect(m_deleteButton, &QPushButton::clicked, this, &PanelPresetsController::deleteSelectedPresets);
    connect(m_defaultButton, &QPushButton::clicked, this, &PanelPresetsController::applyToNewImagesClicked);
    connect(m_infoButton, &QPushButton::clicked, this,
        &PanelPresetsController::toggleShowPresetExaminationPopover);
    connect(m_importButton, &QPushButton::clicked, this, &PanelPresetsController::importPresets);
    connect(m_exportButton, &QPushButton::clicked, this, &PanelPresetsController::exportSelectedPresets);

    // This has to follow setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one.
    connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While the mouse is down the flags and buttons already follow the selection, but applying
        // waits for the release. Changes made by keyboard or by code go straight to the click
        // rule.
        if (m_mouseDown) {
            refreshSelectionProperties();
            m_selectionChangePending = true;
            return;
        }
        outlineViewSelectionDidChange();
    });
    connect(m_outlineView, &QTreeView::expanded, this,
        [this](const QModelIndex& index) { groupExpansionChanged(index, true); });
    connect(m_outlineView, &QTreeView::collapsed, this,
        [this](const QModelIndex& index) { groupExpansionChanged(index, false); });
    // A reset forgets the view's expansion; the tree remembers it.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // The view connected to the reset signal in setModel, and directly connected slots run in
        // the order of connection, so its own reset is over when the groups are opened again.
        expandRequiredItems();
        refreshSelectionProperties();
    });
    connect(
        m_model, &QAbstractItemModel::rowsRemoved, this, &PanelPresetsController::refreshSelectionProperties);
    // Each flag change refreshes the buttons by itself, so code that changes a flag through
    // setFlag need not call refreshButtons.
    for (auto changed : { &PanelPresetsController::isManagementModeActiveChanged,
             &PanelPresetsController::isPresetOrGroupSelectedChanged,
             &PanelPresetsController::isPresetSelectedChanged,
             &PanelPresetsController::isDefaultPresetSelectedChanged,
             &PanelPresetsController::isBuiltInPresetOrGroupSelectedChanged,
             &PanelPresetsController::isOnePresetSelectedChanged })
        connect(this, changed, this, &PanelPresetsController::refreshButtons);
    // The signals come only with a change, so the first button states have to be set by hand.
    refreshButtons();
}

PresetsManager* PanelPresetsController::presetsManager() const
{
    return m_store;
}

PresetExaminationPopover* PanelPresetsController::presetExaminationPopover() const
{
    return m_popover;
}

QWidget* PanelPresetsController::control(const QString& objectName) const
{
    // Null while the panel has no view, and also when no child has that object name.
    return view() ? view()->findChild<QWidget*>(objectName) : nullptr;
}

void PanelPresetsController::receiveNewPresetsFrom(AppController* app)
{
    if (!app)
        return;
    // The callback is stored in the app controller and may be called after this panel is gone, so
    // it holds a guarded pointer that turns null instead of a plain this.
    QPointer<PanelPresetsController> panel = this;
    app->setNewPresetSink([panel](std::shared_ptr<ImageSettings> settings) {
        if (panel)
            panel->addNewPreset(settings);
    });
}

// ---- Side panel ----

void PanelPresetsController::observeModel()
{
    if (m_store)
        observe(m_store.data(), &PresetsManager::presetAppliedToNewImagesChanged,
            [this] { refreshSelectionProperties(); });
    // The photo selection affects only which buttons are enabled and none of the preset flags, so
    // refreshing the buttons is enough here.
    if (AppController* app = appController())
        observe(app->imagesArrayController(), &ImagesArrayController::selectionIndexesChanged,
            [this] { refreshButtons(); });
}

void PanelPresetsController::refresh()
{
    // The tree may have been changed in place while the panel was hidden.
    m_model->reload();
    // Called directly because the buttons also depend on the number of selected photos, and a
    // change in that raises none of the flag signals.
    refreshButtons();
}

// ---- Selection and the click rule ----

std::optional<PresetItem> PanelPresetsController::selectedItem() const
{
    // Several rows can be selected, but the actions for a single item need one of them: the
    // current row wins if it is selected, otherwise the lowest selected row in the view.
    QItemSelectionModel* selection = m_outlineView->selectionModel();
    const QModelIndex current = m_outlineView->currentIndex();
    // The current row can stay current without being selected, for example after clearSelection,
    // so being valid is not enough. With rows 1 and 4 selected and an unselected current row 2,
    // the result is row 4.
    if (current.isValid() && selection->isRowSelected(current.row(), current.parent()))
        return m_model->itemAt(current.siblingAtColumn(0));
    const QModelIndexList rows = selectedRowsInViewOrder();
    return rows.isEmpty() ? std::nullopt : m_model->itemAt(rows.last());
}

QModelIndexList PanelPresetsController::selectedRowsInViewOrder() const
{
    // The selection model returns rows in no promised order. Deleting depends on a group coming
    // before its children, and the fallback in selectedItem depends on the last row being the
    // lowest.
    QModelIndexList rows = m_outlineView->selectionModel()->selectedRows(0);
    std::sort(rows.begin(), rows.end(),
        [](const QModelIndex& a, const QModelIndex& b) { return rowPath(a) < rowPath(b); });
    return rows;
}

// Stores the value before it signals, so a listener that reads the flag sees the new state, and an
// unchanged value signals nothing.
void PanelPresetsController::setFlag(bool& flag, bool value, void (PanelPresetsController::*changed)())
{
    if (flag == value)
        return;
    flag = value;
    emit(this->*changed)();
}

// The flags are set one after another and each change signals at once, so a listener may briefly
// see new flags beside old ones. The button states are right after the last signal because
// refreshButtons reads all the flags each time.
void PanelPresetsController::refreshSelectionProperties()
{
    const std::optional<PresetItem> item = selectedItem();
    const UserPresetPtr preset = item ? asUserPreset(*item) : nullptr;
    const UserPresetPtr forNewPhotos = m_store ? m_store->presetAppliedToNewImages() : nullptr;
    setFlag(
        m_isPresetOrGroupSelected, item.has_value(), &PanelPresetsController::isPresetOrGroupSelectedChanged);
    setFlag(m_isPresetSelected, preset != nullptr, &PanelPresetsController::isPresetSelectedChanged);
    setFlag(m_isOnePresetSelected, preset && m_outlineView->selectionModel()->selectedRows(0).size() == 1,
        &PanelPresetsController::isOnePresetSelectedChanged);
    setFlag(m_isBuiltInPresetOrGroupSelected, item && isBuiltInItem(*item),
        &PanelPresetsController::isBuiltInPresetOrGroupSelectedChanged);
    setFlag(m_isDefaultPresetSelected, preset && preset == forNewPhotos,
        &PanelPresetsController::isDefaultPresetSelectedChanged);
}

// Clearing the selection at the end brings control back here through selectionChanged. That second
// call finds no selected item and returns, which is what ends the cycle. In management mode only
// the flags are updated, so selecting a row there changes no photo.
void PanelPresetsController::outlineViewSelectionDidChange()
{
    refreshSelectionProperties();
    if (m_isManagementModeActive)
        return;
    const std::optional<PresetItem> item = selectedItem();
    if (!item)
        return;
    // Stays 0 for a group, or when the batch run has no photos, so the highlight goes at the next
    // pass of the event loop. An applied preset sets a longer delay, which keeps its row visibly
    // selected for a moment.
    int delay = 0;
    if (const UserPresetPtr preset = asUserPreset(*item))
        applyPresetToBatch(preset, &delay);
    // A row acts as a button: its selection goes, and the keys go back to the
    // browser or the preview.
    QTimer::singleShot(delay, this, [this] {
        m_outlineView->clearSelection();
        AppController* app = appController();
        if (MainWindowController* window = app ? app->mainWindowController() : nullptr)
            window->assignFirstResponder();
    });
}

// Writes the delay only if there were photos to apply the preset to; otherwise the caller's value
// stands. A preset with metadata alone still reaches each photo and still sets the delay, but no
// photo is noted as updated.
void PanelPresetsController::applyPresetToBatch(const UserPresetPtr& preset, int* delay)
{
    std::unique_ptr<BatchRun> run = startBatchRun();
    if (run->photos().isEmpty())
        return;
    const QString name = QString::fromUtf8(UndoNames::kApplyPreset);
    // Metadata alone is no settings change: no photo is updated, no step registered.
    const bool updates = preset->definesProcessing() || preset->definesEffects();
    for (const ImageObjectPtr& photo : run->photos()) {
        photo->applyUserPreset(*preset);
        if (updates)
            run->notePhotoUpdated(photo, name);
    }
    run->finish();
    *delay = kDeselectionDelayMilliseconds;
}

// ---- Actions ----

void PanelPresetsController::createPresetFromSelectedImage()
{
    // Passes no preset, whereas updateSelectedPresetFromSelectedImage passes the selected one; the
    // second argument is the only difference between the two requests.
    if (AppController* app = appController())
        app->copySelectedImageSettingsForPresetCreation(true, nullptr);
}

void PanelPresetsController::updateSelectedPresetFromSelectedImage()
{
    // A selected group ends here as well, since it gives a null preset. Reading the item in the
    // second test is valid because a non-null preset implies that there is an item.
    const std::optional<PresetItem> item = selectedItem();
    const UserPresetPtr preset = item ? asUserPreset(*item) : nullptr;
    // A built-in preset is read again at every start: changes to it would be lost.
    if (!preset || isBuiltInItem(*item))
        return;
    if (AppController* app = appController())
        app->copySelectedImageSettingsForPresetCreation(true, preset);
}

void PanelPresetsController::createPresetsGroup()
{
    auto group = std::make_shared<PresetGroup>();
    group->name = QStringLiteral("New Group");
    addNewPresetItem(group);
}

void PanelPresetsController::addNewPreset(const std::shared_ptr<ImageSettings>& settings)
{
    if (!settings)
        return;
    // The tree gets a new preset object filled from the settings, not the object that was passed
    // in. It is wrapped in the base pointer type because that is what a tree item holds.
    auto preset = std::make_shared<UserPreset>();
    preset->copyDataFrom(static_cast<const UserPreset&>(*settings));
    addNewPresetItem(XMLPresetPtr(preset));
}

// Chooses the place from the selection. With nothing selected the item goes to the end of the top
// level, with a group selected to the start of that group, and with a preset selected right after
// it in the same list, so a preset at position 2 puts the new item at 3.
void PanelPresetsController::addNewPresetItem(const PresetItem& item)
{
    if (!m_store)
        return;
    const bool isGroup = asGroup(item) != nullptr;
    if (!isGroup && !asUserPreset(item))
        return;

    // A null target stands for the top level, both for the insertion and for listOf.
    PresetGroupPtr target;
    PresetsTree& top = m_store->userPresets();
    qsizetype at = top.size();
    if (const std::optional<PresetItem> selected = selectedItem()) {
        if (isBuiltInItem(*selected)) {
            // The built-in group is never written: new items go right after it.
            PresetGroupPtr builtIn = asGroup(*selected);
            // The selection may be the built-in group itself or something inside it; in the second
            // case the parent is taken. The target stays null, so with the built-in group at
            // top-level position 0 the new item goes to position 1.
            if (!builtIn || !builtIn->builtin)
                builtIn = PresetsTreeModel::parentOf(*selected);
            for (qsizetype i = 0; i < top.size(); ++i) {
                if (PresetsTreeModel::identity(top[i]) == builtIn.get())
                    at = i + 1;
            }
        } else if (const PresetGroupPtr group = asGroup(*selected)) {
            target = group;
            at = 0;
        } else {
            target = PresetsTreeModel::parentOf(*selected);
            const PresetsTree& list = m_model->listOf(target.get());
            at = 0;
            for (qsizetype i = 0; i < list.size(); ++i) {
                if (PresetsTreeModel::identity(list[i]) == PresetsTreeModel::identity(*selected))
                    at = i + 1;
            }
        }
    }
    // The insertion must come first, because the index can only be found once the item is in the
    // tree. Opening the parent also runs groupExpansionChanged, so the group remembers that it is
    // open.
    m_store->insertUserPresetItems(target, at, { item });
    // Shown at once: its group opens and the view scrolls to it.
    const QModelIndex index = m_model->indexOf(item);
    if (index.parent().isValid())
        m_outlineView->expand(index.parent());
    m_outlineView->scrollTo(index);
}

void PanelPresetsController::deleteSelectedPresets()
{
    if (!m_store)
        return;
    // Items are gathered before anything is removed, because each removal shifts rows and would
    // make the collected indexes point elsewhere.
    PresetsTree items;
    for (const QModelIndex& index : selectedRowsInViewOrder()) {
        if (const std::optional<PresetItem> item = m_model->itemAt(index))
            items.append(*item);
    }
    // From the bottom up: a group's selected children go before the group.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        // A mixed selection can get here, as the Delete button looks only at the item given by
        // selectedItem. Built-in items are passed over and the rest are still deleted.
        if (isBuiltInItem(*it))
            continue;
        const PresetGroupPtr parent = PresetsTreeModel::parentOf(*it);
        const PresetsTree& list = m_model->listOf(parent.get());
        // The position is looked up afresh for each item, since earlier removals may have moved
        // it. The loop stops right after a removal because the list it walks has just changed.
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (PresetsTreeModel::identity(list[i]) == PresetsTreeModel::identity(*it)) {
                m_store->removeUserPresetItems(parent, i, 1);
                break;
            }
        }
    }
    refreshSelectionProperties();
}

void PanelPresetsController::applyToNewImagesClicked()
{
    const std::optional<PresetItem> item = selectedItem();
    const UserPresetPtr preset = item ? asUserPreset(*item) : nullptr;
    if (!preset || !m_store)
        return;
    // Works as a switch: if the selected preset is already the one for new photos, the setting is
    // cleared, otherwise this preset replaces the earlier one. The choice is saved at once, and
    // the refresh then brings the button's check mark in line with the store.
    m_store->setPresetAppliedToNewImages(m_store->presetAppliedToNewImages() == preset ? nullptr : preset);
    m_store->savePresetAppliedToNewImagesInUserDefaults();
    refreshSelectionProperties();
}

void PanelPresetsController::importPresets()
{
    if (m_store)
        m_store->importPresetsOfType(PresetsFileTypeUserPresets);
}

void PanelPresetsController::exportSelectedPresets()
{
    if (!m_store)
        return;
    // Selected items that lie inside another selected group are left out, since the group brings
    // them along. With a group and one of its presets selected, only the group is passed on;
    // without this the preset would be there twice.
    PresetsTree selected;
    for (const QModelIndex& index : selectedRowsInViewOrder()) {
        if (const std::optional<PresetItem> item = m_model->itemAt(index))
            selected.append(*item);
    }
    // Compares identities and not names, so two groups with the same name are not mistaken for
    // each other.
    const auto isSelected = [&](const void* identity) {
        return std::any_of(selected.cbegin(), selected.cend(),
            [&](const PresetItem& other) { return PresetsTreeModel::identity(other) == identity; });
    };
    PresetsTree items;
    for (const PresetItem& item : selected) {
        bool carried = false;
        // Climbs through all ancestors, not just the direct parent, so a preset is also left out
        // when only its grandparent is selected. The climb ends at the top level, where there is
        // no parent group.
        for (PresetGroupPtr up = PresetsTreeModel::parentOf(item); up && !carried;
             up = up->parentGroup.lock())
            carried = isSelected(up.get());
        if (!carried)
            items.append(item);
    }
    m_store->exportPresetsOfType(items, PresetsFileTypeUserPresets);
}

void PanelPresetsController::toggleShowPresetExaminationPopover()
{
    // A second click on the button closes the popover instead of building a new one.
    if (m_popover && m_popover->isVisible()) {
        m_popover->close();
        delete m_popover.data();
        return;
    }
    const std::optional<PresetItem> item = selectedItem();
    const UserPresetPtr preset = item ? asUserPreset(*item) : nullptr;
    if (!preset)
        return;
    // A popover that was hidden in some other way may still exist, so it is removed before a new
    // one takes its place.
    delete m_popover.data();
    m_popover = new PresetExaminationPopover(preset->presetDescriptionHtml(), m_outlineView);
    const QModelIndex index = m_model->indexOf(*item);
    // visualRect gives viewport coordinates, so the corner is mapped to the screen through the
    // viewport and not through the tree view, whose origin can differ.
    const QRect row = m_outlineView->visualRect(index);
    m_popover->showLeftOf(QRect(m_outlineView->viewport()->mapToGlobal(row.topLeft()), row.size()));
}

// ---- Tree ----

bool PanelPresetsController::isBuiltInItem(const PresetItem& item)
{
    return PresetsTreeModel::isBuiltInItem(item);
}

void PanelPresetsController::expandRequiredItems()
{
    expandRequiredItems(QModelIndex());
}

// Opens the groups marked as expanded but closes none, so it suits a view that has just lost its
// expansion. The rows are read from the model and the mark from the group itself.
void PanelPresetsController::expandRequiredItems(const QModelIndex& parent)
{
    for (int row = 0; row < m_model->rowCount(parent); ++row) {
        const QModelIndex index = m_model->index(row, 0, parent);
        const std::optional<PresetItem> item = m_model->itemAt(index);
        const PresetGroupPtr group = item ? asGroup(*item) : nullptr;
        if (!group)
            continue;
        if (group->expand)
            m_outlineView->expand(index);
        // Goes into closed groups too, so that a nested group marked as expanded is already open
        // when its parent is opened later.
        expandRequiredItems(index);
    }
}

// Also runs when expandRequiredItems opens a group, where it only writes back the value that was
// just read.
void PanelPresetsController::groupExpansionChanged(const QModelIndex& index, bool expanded)
{
    const std::optional<PresetItem> item = m_model->itemAt(index);
    if (const PresetGroupPtr group = item ? asGroup(*item) : nullptr)
        group->expand = expanded;
}

void PanelPresetsController::setIsManagementModeActive(bool on)
{
    if (m_isManagementModeActive == on)
        return;
    // Set before the rest because clearing the selection below leads to
    // outlineViewSelectionDidChange, which reads this flag. On leaving, that call finds no
    // selected row, so no preset is applied by the switch.
    m_isManagementModeActive = on;
    {
        // This method is also the button's toggled slot. Blocking the signal keeps the button in
        // step when the mode is set from code, without a second call.
        const QSignalBlocker blocker(m_manageButton);
        m_manageButton->setChecked(on);
    }
    m_managementBar->setVisible(on);
    // Titles are edited and rows dragged only while organising; otherwise a
    // press on a row is a click that applies it.
    m_outlineView->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                      : QAbstractItemView::NoEditTriggers);
    m_outlineView->setDragDropMode(on ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
    emit isManagementModeActiveChanged();
    // Leaving management mode leaves no stale selection.
    if (!on)
        m_outlineView->clearSelection();
}

void PanelPresetsController::refreshButtons()
{
    AppController* app = appController();
    // Both taking settings for a new preset and updating one need a single source photo, so none
    // or several selected photos disable them, as does a missing app controller.
    const bool onePhoto = app && app->imagesArrayController()->selectionIndexes().size() == 1;
    m_newPresetButton->setEnabled(onePhoto);
    // Updating requires exactly one selected row, while the default and info buttons work with
    // several, using the preset from selectedItem.
    m_updatePresetButton->setEnabled(onePhoto && m_isOnePresetSelected && !m_isBuiltInPresetOrGroupSelected);
    m_deleteButton->setEnabled(m_isPresetOrGroupSelected && !m_isBuiltInPresetOrGroupSelected);
    m_defaultButton->setEnabled(m_isPresetSelected);
    // setChecked does not emit clicked, the only signal of this button that is connected, so
    // showing the state cannot change the preset for new photos.
    m_defaultButton->setChecked(m_isDefaultPresetSelected);
    m_infoButton->setEnabled(m_isPresetSelected);
    m_exportButton->setEnabled(m_isPresetOrGroupSelected);
}
