/*
 * Presents a preset list held elsewhere as a flat Qt list model and keeps a selection of rows
 * beside it. The list is reached through a raw pointer and must outlive the controller. Adding and
 * removing wrap the change in the model's begin and end calls, connect or disconnect the presets'
 * name signals, and then set the selection. To replace the list's content from outside, call
 * beginResetContent before the change and endResetContent after it.
 */
#include "presets/ExportPresetsController.h"

#include <algorithm>

ExportPresetsController::ExportPresetsController(QList<ExportPresetPtr>* content, QObject* parent)
    : QAbstractListModel(parent)
    , m_content(content)
{
    for (const ExportPresetPtr& preset : *m_content)
        watchName(preset);
}

// A row outside the list gives null, which data and selectedObjects rely on instead of checking
// the range themselves.
ExportPresetPtr ExportPresetsController::presetAt(qsizetype row) const
{
    return row >= 0 && row < m_content->size() ? m_content->at(row) : nullptr;
}

int ExportPresetsController::rowCount(const QModelIndex& parent) const
{
    // A valid parent means a child level, which a flat list does not have.
    return parent.isValid() ? 0 : int(m_content->size());
}

QVariant ExportPresetsController::data(const QModelIndex& index, int role) const
{
    const ExportPresetPtr preset = index.isValid() ? presetAt(index.row()) : nullptr;
    if (!preset)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return preset->name().value_or(QString());
    // Hands out a bare QObject pointer that does not keep the preset alive.
    if (role == PresetRole)
        return QVariant::fromValue(static_cast<QObject*>(preset.get()));
    return {};
}

void ExportPresetsController::addObject(const ExportPresetPtr& preset)
{
    addObjects({ preset });
}

void ExportPresetsController::addObjects(const QList<ExportPresetPtr>& presets)
{
    // Nulls are dropped before the insertion is announced, because the announced range must match
    // what is appended: two presets added to a list of three are rows 3 to 4.
    QList<ExportPresetPtr> added;
    for (const ExportPresetPtr& preset : presets)
        if (preset)
            added << preset;
    if (added.isEmpty())
        return;
    const qsizetype first = m_content->size();
    beginInsertRows(QModelIndex(), int(first), int(first + added.size() - 1));
    for (const ExportPresetPtr& preset : added) {
        m_content->append(preset);
        watchName(preset);
    }
    endInsertRows();
    QList<qsizetype> rows;
    for (qsizetype i = 0; i < added.size(); ++i)
        rows << first + i;
    setSelectionRows(rows);
}

void ExportPresetsController::insertObject(const ExportPresetPtr& preset, qsizetype row)
{
    if (!preset)
        return;
    // The list size itself is allowed and means appending. With three presets, -1 becomes 0 and 99
    // becomes 3.
    row = std::clamp<qsizetype>(row, 0, m_content->size());
    beginInsertRows(QModelIndex(), int(row), int(row));
    m_content->insert(row, preset);
    watchName(preset);
    endInsertRows();
    setSelectionRows({ row });
}

void ExportPresetsController::removeObjectsAtRows(QList<qsizetype> rows)
{
    std::sort(rows.begin(), rows.end());
    // A repeated row would otherwise remove the preset that moved into its place.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Remembered as presets, because row numbers shift during removal. With A, B, C, D and D
    // selected, removing rows 0 and 1 leaves D at row 1, which becomes the selection.
    const QList<ExportPresetPtr> selected = selectedObjects();
    bool removed = false;
    // From the end, so that the rows still to remove keep their positions.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        const qsizetype row = *it;
        if (row < 0 || row >= m_content->size())
            continue;
        beginRemoveRows(QModelIndex(), int(row), int(row));
        // Done before removeAt, which may release the last reference to the preset.
        disconnect(m_content->at(row).get(), nullptr, this, nullptr);
        m_content->removeAt(row);
        endRemoveRows();
        removed = true;
    }
    if (!removed)
        return;
    QList<qsizetype> stillSelected;
    for (const ExportPresetPtr& preset : selected)
        if (const qsizetype row = m_content->indexOf(preset); row >= 0)
            stillSelected << row;
    setSelectionRows(stillSelected);
}

// Keeps m_selection sorted, in range and free of duplicates: with three presets, {5, 1, 1} becomes
// {1}. Comparing the cleaned list means the same rows in another order send no signal.
void ExportPresetsController::setSelectionRows(QList<qsizetype> rows)
{
    rows.erase(std::remove_if(
                   rows.begin(), rows.end(), [this](qsizetype r) { return r < 0 || r >= m_content->size(); }),
        rows.end());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows == m_selection)
        return;
    m_selection = rows;
    emit selectionChanged();
}

QList<ExportPresetPtr> ExportPresetsController::selectedObjects() const
{
    QList<ExportPresetPtr> objects;
    for (qsizetype row : m_selection)
        if (const ExportPresetPtr preset = presetAt(row))
            objects << preset;
    return objects;
}

// The old presets are disconnected while the list still holds them; after the replacement they
// could no longer be found here.
void ExportPresetsController::beginResetContent()
{
    beginResetModel();
    for (const ExportPresetPtr& preset : *m_content)
        if (preset)
            disconnect(preset.get(), nullptr, this, nullptr);
}

void ExportPresetsController::endResetContent()
{
    for (const ExportPresetPtr& preset : *m_content)
        watchName(preset);
    endResetModel();
    // The old row numbers would now point at other presets, so the selection is emptied once the
    // model is consistent again.
    if (!m_selection.isEmpty()) {
        m_selection.clear();
        emit selectionChanged();
    }
}

void ExportPresetsController::watchName(const ExportPresetPtr& preset)
{
    if (!preset)
        return;
    ExportPreset* raw = preset.get();
    connect(raw, &ExportPreset::nameChanged, this, [this, raw] {
        // The row is looked up when the name changes, since insertions and removals move presets.
        // Capturing the raw pointer keeps the connection from holding the preset alive.
        for (qsizetype row = 0; row < m_content->size(); ++row)
            if (m_content->at(row).get() == raw) {
                const QModelIndex i = index(int(row));
                emit dataChanged(i, i, { Qt::DisplayRole, Qt::EditRole });
            }
    });
}
