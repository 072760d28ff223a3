/*
 * Presents the store's tree of groups and presets to item views, reading and editing the store's
 * own lists in place. An index holds its row and, as internal pointer, the group that contains it
 * (null at the top level); itemAt turns that into an item and indexOfGroup leads back up. Changes
 * made by the store arrive as pairs of signals, which become the model's begin and end calls. A
 * drag carries object addresses and a process token, and draggedItems, dropTarget and acceptsMove
 * examine it before moveItems changes the tree.
 */
#include "panels/PresetsTreeModel.h"

#include "panels/PanelIcons.h"
#include "platform/appkit/ProcessToken.h"
#include "presets/PresetsManager.h"

#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QMimeData>
#include <QSet>
#include <algorithm>

const QString PresetsTreeModel::kMimeType = QStringLiteral("application/x-glimmora-GLMDraggedUserPresets");

namespace {

PresetGroupPtr asGroup(const PresetItem& item)
{
    const auto* group = std::get_if<PresetGroupPtr>(&item);
    return group ? *group : nullptr;
}

QString titleOf(const PresetItem& item)
{
    if (PresetGroupPtr group = asGroup(item))
        return group->name;
    // A preset that is not a UserPreset, or that has no name, gets an empty title.
    if (auto preset = std::dynamic_pointer_cast<UserPreset>(std::get<XMLPresetPtr>(item)))
        return preset->name().value_or(QString());
    return QString();
}

// True when group is inside ancestor (at any depth) or is it.
bool isWithin(const PresetGroup* group, const PresetGroup* ancestor)
{
    // The link to the parent is weak, so this holds the locked parent while the raw pointer is
    // used. A null group, the top level, is within nothing.
    PresetGroupPtr current;
    while (group) {
        if (group == ancestor)
            return true;
        current = group->parentGroup.lock();
        group = current.get();
    }
    return false;
}

} // namespace

PresetsTreeModel::PresetsTreeModel(PresetsManager* store, QObject* parent)
    : QAbstractItemModel(parent)
    , m_store(store)
    , m_groupIcon(PanelIcons::presetsGroup(kIconSize))
    , m_presetIcon(PanelIcons::preset(kIconSize))
    , m_defaultPresetIcon(PanelIcons::defaultPreset(kIconSize))
{
    // Qt needs the begin call before the lists change and the end call after it, so the store has
    // to emit both signals of a pair around each change.
    connect(store, &PresetsManager::userPresetsAboutToBeReset, this, &PresetsTreeModel::beginResetModel);
    connect(store, &PresetsManager::userPresetsReset, this, &PresetsTreeModel::endResetModel);
    connect(store, &PresetsManager::userPresetItemsAboutToBeInserted, this,
        [this](const PresetGroupPtr& group, qsizetype first, qsizetype last) {
            // A null group gives the invalid index, which stands for the top level.
            beginInsertRows(indexOfGroup(group.get()), int(first), int(last));
        });
    connect(store, &PresetsManager::userPresetItemsInserted, this, &PresetsTreeModel::endInsertRows);
    connect(store, &PresetsManager::userPresetItemsAboutToBeRemoved, this,
        [this](const PresetGroupPtr& group, qsizetype first, qsizetype last) {
            beginRemoveRows(indexOfGroup(group.get()), int(first), int(last));
        });
    connect(store, &PresetsManager::userPresetItemsRemoved, this, &PresetsTreeModel::endRemoveRows);
    // The bold row and the icons follow the preset applied to new photos; the
    // rows stay, and with them the views' selection and expansion.
    connect(store, &PresetsManager::presetAppliedToNewImagesChanged, this,
        [this] { announceAllRowsChanged(QModelIndex()); });
}

// One dataChanged can only cover rows under the same parent, so each level that has rows is
// announced separately. The early return for an empty level avoids asking for row -1.
void PresetsTreeModel::announceAllRowsChanged(const QModelIndex& parent)
{
    const int rows = rowCount(parent);
    if (rows == 0)
        return;
    emit dataChanged(index(0, 0, parent), index(rows - 1, 0, parent), { Qt::FontRole, Qt::DecorationRole });
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = index(row, 0, parent);
        if (rowCount(child) > 0)
            announceAllRowsChanged(child);
    }
}

// Changes no data itself; the reset makes the views read the tree afresh, and the indexes they
// held, with selection and expansion, become invalid.
void PresetsTreeModel::reload()
{
    beginResetModel();
    endResetModel();
}

// Returns the live list, not a copy, so a change through it is a change to the store's tree. With
// a null group the store itself is read and must exist.
PresetsTree& PresetsTreeModel::listOf(PresetGroup* group) const
{
    return group ? group->items : m_store->userPresets();
}

PresetGroupPtr PresetsTreeModel::parentOf(const PresetItem& item)
{
    if (PresetGroupPtr group = asGroup(item))
        return group->parentGroup.lock();
    const XMLPresetPtr& preset = std::get<XMLPresetPtr>(item);
    return preset ? preset->parentGroup() : nullptr;
}

// Items are compared by the address of their object, so two presets with the same name or contents
// remain different items.
const void* PresetsTreeModel::identity(const PresetItem& item)
{
    return std::visit([](const auto& pointer) -> const void* { return pointer.get(); }, item);
}

// Holds for a built-in group and for what lies directly in one; only the immediate parent is
// looked at.
bool PresetsTreeModel::isBuiltInItem(const PresetItem& item)
{
    if (PresetGroupPtr group = asGroup(item); group && group->builtin)
        return true;
    const PresetGroupPtr parent = parentOf(item);
    return parent && parent->builtin;
}

// Searches depth first and only compares the wanted address, never following it, so an address
// whose object has left the tree simply gives no result.
std::optional<PresetItem> PresetsTreeModel::findItem(quintptr wanted) const
{
    std::function<std::optional<PresetItem>(const PresetsTree&)> search
        = [&](const PresetsTree& list) -> std::optional<PresetItem> {
        for (const PresetItem& item : list) {
            if (quintptr(identity(item)) == wanted)
                return item;
            if (PresetGroupPtr group = asGroup(item)) {
                if (auto found = search(group->items))
                    return found;
            }
        }
        return std::nullopt;
    };
    return m_store ? search(m_store->userPresets()) : std::nullopt;
}

// The row is checked against the present size because an index may be older than the last change
// to its list. The result is a copy of the pointer, so editing the object behind it edits the
// store's preset or group.
std::optional<PresetItem> PresetsTreeModel::itemAt(const QModelIndex& index) const
{
    if (!m_store || !index.isValid() || index.model() != this)
        return std::nullopt;
    const PresetsTree& list = listOf(static_cast<PresetGroup*>(index.internalPointer()));
    if (index.row() < 0 || index.row() >= list.size())
        return std::nullopt;
    return list.at(index.row());
}

// Finds a group's row by searching its parent's list, since groups do not store their position.
// The search relies on parentGroup agreeing with the list the group is in.
QModelIndex PresetsTreeModel::indexOfGroup(const PresetGroup* group) const
{
    if (!group || !m_store)
        return QModelIndex();
    const PresetGroupPtr parent = group->parentGroup.lock();
    const PresetsTree& list = listOf(parent.get());
    for (int row = 0; row < list.size(); ++row) {
        if (identity(list.at(row)) == group)
            return createIndex(row, 0, parent.get());
    }
    return QModelIndex();
}

QModelIndex PresetsTreeModel::indexOf(const PresetItem& item) const
{
    if (!m_store)
        return QModelIndex();
    const PresetGroupPtr parent = parentOf(item);
    const PresetsTree& list = listOf(parent.get());
    for (int row = 0; row < list.size(); ++row) {
        if (identity(list.at(row)) == identity(item))
            return createIndex(row, 0, parent.get());
    }
    return QModelIndex();
}

// Only groups have children, so a preset as parent gives no index. The internal pointer stored is
// the containing group, not the item at the row.
QModelIndex PresetsTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!m_store || column != 0 || row < 0)
        return QModelIndex();
    PresetGroup* group = nullptr;
    if (parent.isValid()) {
        const std::optional<PresetItem> item = itemAt(parent);
        if (!item || !asGroup(*item))
            return QModelIndex();
        group = asGroup(*item).get();
    }
    if (row >= listOf(group).size())
        return QModelIndex();
    return createIndex(row, 0, group);
}

// For the third preset of a group G at top-level row 1, the child is row 2 with pointer G, and the
// parent is row 1 with a null pointer. The group is read through that pointer, so it must still be
// alive.
QModelIndex PresetsTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOfGroup(static_cast<PresetGroup*>(child.internalPointer()));
}

int PresetsTreeModel::rowCount(const QModelIndex& parent) const
{
    if (!m_store)
        return 0;
    if (!parent.isValid())
        return int(m_store->userPresets().size());
    const std::optional<PresetItem> item = itemAt(parent);
    const PresetGroupPtr group = item ? asGroup(*item) : nullptr;
    return group ? int(group->items.size()) : 0;
}

int PresetsTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant PresetsTreeModel::data(const QModelIndex& index, int role) const
{
    const std::optional<PresetItem> item = itemAt(index);
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return titleOf(*item);
    case Qt::FontRole: {
        QFont font;
        font.setPixelSize(12);
        font.setBold(isPresetAppliedToNewImages(*item));
        return font;
    }
    case Qt::DecorationRole:
        if (asGroup(*item))
            return m_groupIcon;
        return isPresetAppliedToNewImages(*item) ? m_defaultPresetIcon : m_presetIcon;
    default:
        return QVariant();
    }
}

bool PresetsTreeModel::isPresetAppliedToNewImages(const PresetItem& item) const
{
    const auto* preset = std::get_if<XMLPresetPtr>(&item);
    // The test for a null preset matters: when no preset is applied to new photos the store's
    // pointer is null as well, and the two would compare equal.
    return preset && *preset && m_store && m_store->presetAppliedToNewImages().get() == preset->get();
}

// Renames the shared object in place. Built-in items are refused here as well as in flags, so a
// direct call cannot rename them either.
bool PresetsTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const std::optional<PresetItem> item = itemAt(index);
    if (!item || role != Qt::EditRole || isBuiltInItem(*item))
        return false;
    if (PresetGroupPtr group = asGroup(*item))
        group->name = value.toString();
    else if (auto preset = std::dynamic_pointer_cast<UserPreset>(std::get<XMLPresetPtr>(*item)))
        preset->setName(value.toString());
    else
        return false;
    emit dataChanged(index, index);
    return true;
}

QVariant PresetsTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Presets");
    return QVariant();
}

// The invalid index accepts drops so that items can be dropped at the top level. Built-in items
// can be selected but not edited, dragged or dropped into, and of the others only groups take
// drops.
Qt::ItemFlags PresetsTreeModel::flags(const QModelIndex& index) const
{
    const std::optional<PresetItem> item = itemAt(index);
    if (!item)
        return Qt::ItemIsDropEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isBuiltInItem(*item))
        return flags;
    flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (asGroup(*item))
        flags |= Qt::ItemIsDropEnabled;
    return flags;
}

QStringList PresetsTreeModel::mimeTypes() const
{
    return { kMimeType };
}

// The token and the list must be written in the order draggedItems reads them. Addresses are
// widened to 64 bits so the format does not depend on the pointer size.
QMimeData* PresetsTreeModel::mimeData(const QModelIndexList& indexes) const
{
    QList<quint64> identities;
    for (const QModelIndex& index : indexes) {
        if (const std::optional<PresetItem> item = itemAt(index))
            identities.append(quint64(quintptr(identity(*item))));
    }
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << processToken() << identities;
    auto* data = new QMimeData;
    data->setData(kMimeType, payload);
    return data;
}

std::optional<PresetsTree> PresetsTreeModel::draggedItems(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kMimeType))
        return std::nullopt;
    QByteArray token;
    QList<quint64> identities;
    QDataStream in(data->data(kMimeType));
    in >> token >> identities;
    // Addresses mean something only in the process that wrote them, so a drag with another token
    // is refused before any of them is looked up.
    if (in.status() != QDataStream::Ok || token != processToken() || identities.isEmpty())
        return std::nullopt;
    PresetsTree items;
    for (quint64 id : identities) {
        std::optional<PresetItem> item = findItem(quintptr(id));
        // One item that is gone or built-in refuses the whole drag, so a drop never moves just a
        // part of it.
        if (!item || isBuiltInItem(*item))
            return std::nullopt;
        items.append(*item);
    }
    // An item inside a dragged group travels with it.
    PresetsTree moved;
    // Dragging group G together with a preset inside it leaves only G: the walk up from the preset
    // meets G among the dragged items. Duplicates are dropped too, and the order of the drag is
    // kept.
    for (const PresetItem& item : items) {
        bool inside = false;
        for (PresetGroupPtr up = parentOf(item); up && !inside; up = up->parentGroup.lock()) {
            inside = std::any_of(items.begin(), items.end(),
                [&](const PresetItem& other) { return identity(other) == up.get(); });
        }
        if (!inside && std::none_of(moved.begin(), moved.end(), [&](const PresetItem& other) {
                return identity(other) == identity(item);
            }))
            moved.append(item);
    }
    return moved;
}

// Turns the view's drop position into a list and an insertion row; the outputs are set only when
// the result is true.
bool PresetsTreeModel::dropTarget(const QModelIndex& parent, int row, PresetGroupPtr* group, int* index) const
{
    PresetGroupPtr target;
    if (parent.isValid()) {
        const std::optional<PresetItem> item = itemAt(parent);
        target = item ? asGroup(*item) : nullptr;
        if (!target || target->builtin)
            return false;
    }
    const PresetsTree& list = listOf(target.get());
    // A negative row means a drop onto the parent itself: the top of a group, or the end of the
    // top level. With the built-in group first, a top-level drop at row 0 becomes row 1.
    int at = row < 0 ? (target ? 0 : int(list.size())) : std::min(row, int(list.size()));
    // The built-in group keeps the first place.
    if (!target && !list.isEmpty() && asGroup(list.first()) && asGroup(list.first())->builtin)
        at = std::max(at, 1);
    *group = target;
    *index = at;
    return true;
}

// A group moved into itself or into one of its descendants would cut that branch off from the tree
// and make its parent links a loop.
bool PresetsTreeModel::acceptsMove(const PresetsTree& items, const PresetGroupPtr& group) const
{
    for (const PresetItem& item : items) {
        if (isBuiltInItem(item))
            return false;
        const PresetGroupPtr moving = asGroup(item);
        if (moving && isWithin(group.get(), moving.get()))
            return false;
    }
    return true;
}

// draggedItems runs first, and as it finds nothing without a store, dropTarget is not reached in
// that case.
bool PresetsTreeModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) const
{
    if (action != Qt::MoveAction || column > 0)
        return false;
    PresetGroupPtr group;
    int index = 0;
    const std::optional<PresetsTree> items = draggedItems(data);
    return items && dropTarget(parent, row, &group, &index) && acceptsMove(*items, group);
}

bool PresetsTreeModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent)
{
    // This check has to stay first: the result of dropTarget is ignored below and draggedItems is
    // dereferenced without a test.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    PresetGroupPtr group;
    int index = 0;
    dropTarget(parent, row, &group, &index);
    return moveItems(*draggedItems(data), group, index);
}

// Moves the items one by one so that they end up next to each other in the given order, starting
// at the row, which counts positions before anything is removed.
bool PresetsTreeModel::moveItems(const PresetsTree& items, const PresetGroupPtr& group, int row)
{
    if (!m_store || !acceptsMove(items, group))
        return false;
    PresetsTree& target = listOf(group.get());
    int at = std::clamp(row, 0, int(target.size()));
    for (const PresetItem& item : items) {
        const PresetGroupPtr oldGroup = parentOf(item);
        PresetsTree& source = listOf(oldGroup.get());
        const auto found = std::find_if(source.begin(), source.end(),
            [&](const PresetItem& other) { return identity(other) == identity(item); });
        if (found == source.end())
            continue;
        const int oldRow = int(found - source.begin());
        const bool sameList = &source == &target;
        // Qt's move names the destination before the removal; a move onto the
        // item's own place is no move at all.
        const bool noMove = sameList && (at == oldRow || at == oldRow + 1);
        // Qt refuses a move onto the item's own place, and endMoveRows must not follow a refused
        // beginMoveRows, so both calls are skipped together.
        if (!noMove)
            beginMoveRows(indexOfGroup(oldGroup.get()), oldRow, oldRow, indexOfGroup(group.get()), at);
        // The item in the caller's list keeps the object alive between removal and insertion.
        source.removeAt(oldRow);
        // Taking the item out shifts later rows up by one. Moving A in A, B, C, D to row 3 leaves
        // B, C, D and row 2, which gives B, C, A, D.
        if (sameList && at > oldRow)
            --at;
        target.insert(at, item);
        // The parent link must be right before endMoveRows, because views then ask for parents,
        // and these are found through it.
        if (PresetGroupPtr moving = asGroup(item))
            moving->parentGroup = group;
        else
            std::get<XMLPresetPtr>(item)->setParentGroup(group);
        if (!noMove)
            endMoveRows();
        // The next item goes right after this one.
        ++at;
    }
    return true;
}
