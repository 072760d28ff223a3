#pragma once

#include "panels/SidePanelBase.h"
#include "presets/PresetGroup.h"
#include "presets/UserPreset.h"

#include <QModelIndex>
#include <QPointer>
#include <memory>
#include <optional>

class AppController;
class ImageSettings;
class PresetExaminationPopover;
class PresetsManager;
class PresetsTreeModel;
class QPushButton;
class QToolButton;
class QTreeView;

// The presets side panel: the presets store's user presets tree (the built-in
// group first, then the user's groups and presets). Outside management mode a
// click on a preset applies it to every selected photo as one undo step and the
// row's selection goes half a second later, so a row acts as a button; a click
// on a group is undone at once. In management mode the selection stays and the
// panel's buttons act on it: presets made or updated from the selected photo,
// new groups, renaming in place, deleting, reordering by dragging, the preset
// applied to new photos, a preset's description in a pop-up, import and export
// of presets files. The panel edits the store's objects in place and never
// writes the presets file itself; a group's expansion is kept in the tree, so it
// is written with it and comes back at the next start.
class PanelPresetsController : public SidePanelBase {
    Q_OBJECT
    Q_PROPERTY(bool isManagementModeActive READ isManagementModeActive WRITE setIsManagementModeActive NOTIFY
            isManagementModeActiveChanged)
    Q_PROPERTY(
        bool isPresetOrGroupSelected READ isPresetOrGroupSelected NOTIFY isPresetOrGroupSelectedChanged)
    Q_PROPERTY(bool isPresetSelected READ isPresetSelected NOTIFY isPresetSelectedChanged)
    Q_PROPERTY(
        bool isDefaultPresetSelected READ isDefaultPresetSelected NOTIFY isDefaultPresetSelectedChanged)
    Q_PROPERTY(bool isBuiltInPresetOrGroupSelected READ isBuiltInPresetOrGroupSelected NOTIFY
            isBuiltInPresetOrGroupSelectedChanged)
    Q_PROPERTY(bool isOnePresetSelected READ isOnePresetSelected NOTIFY isOnePresetSelectedChanged)

public:
    // How long a clicked preset stays selected after it was applied.
    static constexpr int kDeselectionDelayMilliseconds = 500;

    // Over the given store (null: the process's one).
    explicit PanelPresetsController(PresetsManager* store = nullptr, QObject* parent = nullptr);
    ~PanelPresetsController() override;

    PresetsManager* presetsManager() const;
    PresetsTreeModel* model() const { return m_model; }
    QTreeView* presetsOutlineView() const { return m_outlineView; }
    // The pop-up while it exists (it may have been closed by a click elsewhere).
    PresetExaminationPopover* presetExaminationPopover() const;
    // A control of the panel by its object name ("manageButton", "newPresetButton"...).
    QWidget* control(const QString& objectName) const;

    // Makes the panel the place where presets saved from the copy-settings
    // dialog go: each arrives as a new preset item.
    void receiveNewPresetsFrom(AppController* app);

    // ---- Actions ----

    // The copy-settings dialog for the selected photo; a preset saved there comes
    // back as a new item.
    void createPresetFromSelectedImage();
    // The same dialog replacing the selected preset's data; nothing unless a user
    // preset is selected (built-in ones are read afresh at every start).
    void updateSelectedPresetFromSelectedImage();
    // A collapsed "New Group", placed as a new item.
    void createPresetsGroup();
    // Puts a user preset or a group into the tree next to the selection: into a
    // selected group at its top, right after a selected preset, at the end of the
    // top level without a selection; never inside the built-in group, so an item
    // made with a built-in item selected goes right after the built-in group. It
    // is in the tree and shown when the call returns. Anything else is ignored.
    void addNewPresetItem(const PresetItem& item);
    // A preset saved from the copy-settings dialog, as a plain user preset.
    void addNewPreset(const std::shared_ptr<ImageSettings>& settings);
    // Removes the selected items but built-in ones; a group goes with its
    // contents. No confirmation, no undo.
    void deleteSelectedPresets();
    // The selected preset becomes the one applied to new photos, or when it is
    // already, none is; the choice is stored in the user defaults.
    void applyToNewImagesClicked();
    // Asks for a presets file and adds its presets at the end of the tree.
    void importPresets();
    // Writes the selected items to a presets file the user chooses; an item whose
    // group is selected too travels inside that group only.
    void exportSelectedPresets();
    // Shows the selected preset's description beside its row, or closes it when
    // it is shown.
    void toggleShowPresetExaminationPopover();

    // ---- Tree ----

    static bool isBuiltInItem(const PresetItem& item);
    // Expands every group whose expansion is stored, nested ones too.
    void expandRequiredItems();
    // The item of the selected row the actions act on (the current row when it
    // is selected, else the last selected one); none without a selection.
    std::optional<PresetItem> selectedItem() const;

    bool isManagementModeActive() const { return m_isManagementModeActive; }
    void setIsManagementModeActive(bool on);
    bool isPresetOrGroupSelected() const { return m_isPresetOrGroupSelected; }
    bool isPresetSelected() const { return m_isPresetSelected; }
    bool isDefaultPresetSelected() const { return m_isDefaultPresetSelected; }
    bool isBuiltInPresetOrGroupSelected() const { return m_isBuiltInPresetOrGroupSelected; }
    bool isOnePresetSelected() const { return m_isOnePresetSelected; }

signals:
    void isManagementModeActiveChanged();
    void isPresetOrGroupSelectedChanged();
    void isPresetSelectedChanged();
    void isDefaultPresetSelectedChanged();
    void isBuiltInPresetOrGroupSelectedChanged();
    void isOnePresetSelectedChanged();

protected:
    void observeModel() override;
    void refresh() override;

private:
    void buildView();
    // The selection's properties, then (browsing) the click rule.
    void outlineViewSelectionDidChange();
    void refreshSelectionProperties();
    void applyPresetToBatch(const UserPresetPtr& preset, int* delay);
    void refreshButtons();
    void setFlag(bool& flag, bool value, void (PanelPresetsController::*changed)());
    void groupExpansionChanged(const QModelIndex& index, bool expanded);
    void expandRequiredItems(const QModelIndex& parent);
    // The selected rows in the order the view shows them.
    QModelIndexList selectedRowsInViewOrder() const;

    QPointer<PresetsManager> m_store;
    PresetsTreeModel* m_model = nullptr;
    QTreeView* m_outlineView = nullptr;
    QToolButton* m_manageButton = nullptr;
    QWidget* m_managementBar = nullptr;
    QPushButton* m_newPresetButton = nullptr;
    QPushButton* m_updatePresetButton = nullptr;
    QPushButton* m_newGroupButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_infoButton = nullptr;
    QPushButton* m_importButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPointer<PresetExaminationPopover> m_popover;

    // A mouse selection waits for the button's release.
    bool m_mouseDown = false;
    bool m_selectionChangePending = false;
    bool m_isManagementModeActive = false;
    bool m_isPresetOrGroupSelected = false;
    bool m_isPresetSelected = false;
    bool m_isDefaultPresetSelected = false;
    bool m_isBuiltInPresetOrGroupSelected = false;
    bool m_isOnePresetSelected = false;
};
