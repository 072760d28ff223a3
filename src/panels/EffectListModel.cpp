/*
 * Shows the effects of one photo as list rows and turns drags of those rows into move requests.
 * The model keeps its own copy of the list, taken under the photo's mutex, so views read rows
 * without locking. effectsChanged() renews that copy when the photo is replaced or reports a
 * change. A drag is written by mimeData() and checked by draggedRows(), both while it hovers and
 * when it lands. The mover then gets the rows and the target; the copy here stays as it is until
 * effectsChanged() runs again.
 */
#include "panels/EffectListModel.h"

#include "platform/appkit/ProcessToken.h"
#include "presets/ImageSettings.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <algorithm>

EffectListModel::EffectListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void EffectListModel::setPhoto(const ImageObjectPtr& photo)
{
    // The old photo's connections go first, or its later changes would still reach this model. On
    // the first call both are empty and disconnect() just returns false.
    disconnect(m_connection);
    disconnect(m_settingsConnection);
    m_photo = photo;
    if (photo && photo->settingsObject()) {
        m_connection = connect(
            photo->settingsObject(), &UserPreset::effectsChanged, this, &EffectListModel::effectsChanged);
        m_settingsConnection
            = connect(photo.get(), &ImageObject::settingsChanged, this, &EffectListModel::effectsChanged);
    }
    effectsChanged();
}

void EffectListModel::effectsChanged()
{
    QList<EffectPresetPtr> effects;
    if (m_photo && m_photo->settingsObject()) {
        std::lock_guard lock(m_photo->mutex());
        effects = m_photo->settingsObject()->effects();
    }
    // A reset makes views drop their selection, so a signal that left the list as it was ends
    // here.
    if (effects == m_effects)
        return;
    beginResetModel();
    m_effects = effects;
    endResetModel();
}

EffectPresetPtr EffectListModel::effectAt(int row) const
{
    return row >= 0 && row < m_effects.size() ? m_effects[row] : nullptr;
}

int EffectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_effects.size());
}

QVariant EffectListModel::data(const QModelIndex& index, int role) const
{
    const EffectPresetPtr effect = effectAt(index.row());
    if (!effect || !index.isValid() || role != Qt::DisplayRole)
        return {};
    return effect->effectTypeName();
}

Qt::ItemFlags EffectListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Rows take no drops onto them: a drop lands between rows.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList EffectListModel::mimeTypes() const
{
    return { QString::fromLatin1(kMimeType) };
}

QMimeData* EffectListModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    // Selected indexes come in no fixed order, while the mover expects ascending rows.
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The address tells models apart only within one process, hence the token before it.
    // draggedRows() must read the three values in this same order.
    out << processToken() << quintptr(this) << rows;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kMimeType), bytes);
    return data;
}

std::optional<QList<int>> EffectListModel::draggedRows(const QMimeData* data) const
{
    if (!data || !data->hasFormat(QString::fromLatin1(kMimeType)))
        return std::nullopt;
    QDataStream in(data->data(QString::fromLatin1(kMimeType)));
    QByteArray token;
    quintptr source = 0;
    QList<int> rows;
    in >> token >> source >> rows;
    if (in.status() != QDataStream::Ok || token != processToken() || source != quintptr(this)
        || rows.isEmpty())
        return std::nullopt;
    // The list may have become shorter since the drag began, so one row past the end refuses the
    // whole drag.
    for (int row : rows)
        if (row < 0 || row >= m_effects.size())
            return std::nullopt;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool EffectListModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const
{
    return action == Qt::MoveAction && draggedRows(data).has_value();
}

bool EffectListModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    const std::optional<QList<int>> rows = action == Qt::MoveAction ? draggedRows(data) : std::nullopt;
    if (!rows || !m_mover)
        return false;
    // Onto a row counts as above it; the empty area below the rows is the end.
    int target = parent.isValid() ? parent.row() : row;
    // Qt passes row -1 for a drop that is not between rows; with 4 rows it becomes 4, the end.
    if (target < 0 || target > m_effects.size())
        target = int(m_effects.size());
    m_mover(*rows, target);
    // The move was made here; the view must not remove the dragged rows itself.
    return false;
}
