/*
 * Shows the controller's presets through a name filter and lets rows be dragged to a new place.
 * Arranged rows, as the view counts them, and content rows, as the controller counts them, differ
 * as soon as the filter hides something, so positions are translated between the two before the
 * controller is touched. A drag is written by mimeData, checked by draggedRows and carried out by
 * moveArrangedRows, which edits the controller's list directly.
 */
#include "dialogs/ExportPresetsFilterModel.h"

#include "presets/ExportPresetsController.h"

#include <QBrush>
#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QPalette>
#include <QUuid>
#include <algorithm>

namespace {

// Tells payloads of this process from those of any other.
const QByteArray& processToken()
{
    static const QByteArray token = QUuid::createUuid().toByteArray();
    return token;
}

} // namespace

ExportPresetsFilterModel::ExportPresetsFilterModel(ExportPresetsController* controller, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_controller(controller)
{
    setDynamicSortFilter(true);
    setSourceModel(controller);
    connect(controller, &QAbstractItemModel::rowsInserted, this, &ExportPresetsFilterModel::watchValidity);
    connect(controller, &QAbstractItemModel::modelReset, this, &ExportPresetsFilterModel::watchValidity);
    watchValidity();
}

// Runs again after each insertion or reset and walks the whole list; the unique connection keeps
// presets already watched from being connected twice.
void ExportPresetsFilterModel::watchValidity()
{
    for (const ExportPresetPtr& preset : m_controller->content())
        if (preset)
            connect(preset.get(), &ExportPreset::isSizeConfigurationValidChanged, this,
                &ExportPresetsFilterModel::validityChanged, Qt::UniqueConnection);
}

void ExportPresetsFilterModel::validityChanged()
{
    // The preset is found by identity on each signal because its row may have changed since it was
    // connected. One that has left the list matches nothing, and one hidden by the filter maps to
    // an invalid index.
    const QObject* preset = sender();
    const QList<ExportPresetPtr>& content = m_controller->content();
    for (qsizetype row = 0; row < content.size(); ++row) {
        if (content.at(row).get() != preset)
            continue;
        const QModelIndex i = mapFromSource(m_controller->index(int(row)));
        if (i.isValid())
            emit dataChanged(i, i, { Qt::ForegroundRole });
    }
}

void ExportPresetsFilterModel::setFilterText(const QString& text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    invalidateFilter();
}

bool ExportPresetsFilterModel::acceptsName(const QString& name) const
{
    return m_filterText.isEmpty() || name.contains(m_filterText, Qt::CaseInsensitive);
}

bool ExportPresetsFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const ExportPresetPtr preset = m_controller->presetAt(sourceRow);
    // A preset without a name counts as having an empty one, so it shows only while the filter is
    // empty.
    return preset && acceptsName(preset->name().value_or(QString()));
}

ExportPresetPtr ExportPresetsFilterModel::presetAtArrangedIndex(int row) const
{
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_controller->presetAt(mapToSource(index(row, 0)).row());
}

qsizetype ExportPresetsFilterModel::contentRowForArrangedIndex(int row) const
{
    if (row >= 0 && row < rowCount())
        return mapToSource(index(row, 0)).row();
    // With A, B, C, D in the list and only A and C shown, arranged row 1 gives 2, and arranged row
    // 2 gives 3: just after C and ahead of the hidden D.
    if (rowCount() > 0)
        return mapToSource(index(rowCount() - 1, 0)).row() + 1;
    return m_controller->content().size();
}

// Gives -1 for a preset the filter hides, which callers use as the test for being shown.
int ExportPresetsFilterModel::arrangedIndexOfContentRow(qsizetype row) const
{
    return mapFromSource(m_controller->index(int(row))).row();
}

QVariant ExportPresetsFilterModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::ForegroundRole) {
        const ExportPresetPtr preset = presetAtArrangedIndex(index.row());
        if (preset && !preset->isSizeConfigurationValid())
            return QBrush(Qt::red);
        return {};
    }
    return QSortFilterProxyModel::data(index, role);
}

Qt::ItemFlags ExportPresetsFilterModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags base
        = (QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable) | Qt::ItemIsDropEnabled;
    // The empty area below the rows has an invalid index and still takes drops, so a row can be
    // dragged to the end.
    return index.isValid() ? base | Qt::ItemIsDragEnabled : Qt::ItemIsDropEnabled;
}

QMimeData* ExportPresetsFilterModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    // A view may pass one index for each cell, so a row is taken once however many of its columns
    // are listed.
    for (const QModelIndex& i : indexes)
        if (i.isValid() && !rows.contains(i.row()))
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // draggedRows reads these three values back in the same order and with the same types; change
    // both together.
    out << processToken() << quintptr(this) << rows;
    auto* data = new QMimeData;
    data->setData(kDragType, bytes);
    return data;
}

std::optional<QList<int>> ExportPresetsFilterModel::draggedRows(const QMimeData* data) const
{
    if (!data || !data->hasFormat(kDragType))
        return std::nullopt;
    QDataStream in(data->data(kDragType));
    QByteArray token;
    quintptr source = 0;
    QList<int> rows;
    in >> token >> source >> rows;
    // The pointer is only compared as a number, never followed.
    if (in.status() != QDataStream::Ok || token != processToken() || source != quintptr(this)
        || rows.isEmpty())
        return std::nullopt;
    return rows;
}

bool ExportPresetsFilterModel::canDropMimeData(
    const QMimeData* data, Qt::DropAction action, int, int, const QModelIndex&) const
{
    return action == Qt::MoveAction && draggedRows(data).has_value();
}

bool ExportPresetsFilterModel::dropMimeData(
    const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent)
{
    if (action != Qt::MoveAction)
        return false;
    const std::optional<QList<int>> rows = draggedRows(data);
    if (!rows)
        return false;
    // A drop on a row goes above it; a drop below every row, at the end.
    int dropRow = row;
    if (dropRow < 0)
        dropRow = parent.isValid() ? parent.row() : rowCount();
    return moveArrangedRows(*rows, dropRow);
}

bool ExportPresetsFilterModel::moveArrangedRows(QList<int> rows, int row)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // The sort above makes the first and last entries the smallest and largest, so two checks
    // cover all rows. A target equal to rowCount() means the end.
    if (rows.isEmpty() || rows.first() < 0 || rows.last() >= rowCount() || row < 0 || row > rowCount())
        return false;
    QList<ExportPresetPtr> moved;
    QList<qsizetype> contentRows;
    // Presets and content rows are both collected before the removal, which shifts the numbering.
    for (int r : rows) {
        moved << presetAtArrangedIndex(r);
        contentRows << contentRowForArrangedIndex(r);
    }
    // Removing rows above the target moves it up by their number. Moving rows 0 and 2 of A, B, C,
    // D to row 3 gives above = 2, so A goes in at 1 and C at 2: B, A, C, D.
    const int above = int(std::count_if(rows.cbegin(), rows.cend(), [row](int r) { return r < row; }));
    m_controller->removeObjectsAtRows(contentRows);
    QList<qsizetype> inserted;
    for (int i = 0; i < moved.size(); ++i) {
        // Translated anew for each preset, since the previous insertion changed the list. Later
        // ones land further down, so the rows already noted stay right for the selection.
        const qsizetype at = contentRowForArrangedIndex(row - above + i);
        m_controller->insertObject(moved.at(i), at);
        inserted << at;
    }
    m_controller->setSelectionRows(inserted);
    return true;
}
