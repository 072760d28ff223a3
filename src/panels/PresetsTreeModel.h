#pragma once

#include "presets/PresetGroup.h"
#include "presets/UserPreset.h"

#include <QAbstractItemModel>
#include <QPixmap>
#include <QPointer>
#include <optional>

class PresetsManager;

// The presets store's user presets tree as an item model: the built-in group
// first, then the user's groups and presets, titled "Presets" at the root.
// Items are told apart by identity. The model edits the store's lists in place
// and announces its own changes; changes the store makes are followed.
//
// Drags carry the dragged items' identities with this process's token. A drop
// moves them, in drag order, to a position in a user group or the top level;
// the built-in group keeps the first place and takes no items, and no group is
// dropped into itself.
class PresetsTreeModel : public QAbstractItemModel {
    Q_OBJECT

public:
    static const QString kMimeType;
    // The side of the rows' pictures.
    static constexpr int kIconSize = 12;

    explicit PresetsTreeModel(PresetsManager* store, QObject* parent = nullptr);

    PresetsManager* store() const { return m_store; }
    std::optional<PresetItem> itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const PresetItem& item) const;
    QModelIndex indexOfGroup(const PresetGroup* group) const;
    // The list that holds an item's children: the group's items, or the top
    // level for null.
    PresetsTree& listOf(PresetGroup* group) const;
    static PresetGroupPtr parentOf(const PresetItem& item);
    static const void* identity(const PresetItem& item);
    // A group marked built-in, or an item directly inside one.
    static bool isBuiltInItem(const PresetItem& item);
    // The item with the identity anywhere in the tree.
    std::optional<PresetItem> findItem(quintptr identity) const;

    // Moves the items, in order, to index row of group (null: top level), as a
    // drop does; false when the move would break the tree's rules.
    bool moveItems(const PresetsTree& items, const PresetGroupPtr& group, int row);
    // Tells views to read everything again.
    void reload();
    // Whether the item is the store's preset for new photos (bold, starred).
    bool isPresetAppliedToNewImages(const PresetItem& item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

private:
    void announceAllRowsChanged(const QModelIndex& parent);
    // The dragged items of a payload, or none when it is not this process's or
    // names an item that is no longer in the tree.
    std::optional<PresetsTree> draggedItems(const QMimeData* data) const;
    // Where a drop lands: the group (null: top level) and the index; none when refused.
    bool dropTarget(const QModelIndex& parent, int row, PresetGroupPtr* group, int* index) const;
    bool acceptsMove(const PresetsTree& items, const PresetGroupPtr& group) const;

    QPointer<PresetsManager> m_store;
    QPixmap m_groupIcon;
    QPixmap m_presetIcon;
    QPixmap m_defaultPresetIcon;
};
