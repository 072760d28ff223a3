/*
 * Serves one row per effect type, the row number being the type itself. Names are looked up by
 * type, thumbnails come from the list last set, and the state is asked of the callback on each
 * read.
 */
#include "panels/EffectsTableModel.h"

#include "engine/EffectPreset.h"
#include "presets/EffectPreset.h"

EffectsTableModel::EffectsTableModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int EffectsTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kEffectTypeCount;
}

QVariant EffectsTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= kEffectTypeCount)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return EffectPreset::effectNameFromType(row);
    case Qt::DecorationRole:
        // The list may be shorter than the rows, or empty; the rest get a null image.
        return row < m_thumbnails.size() ? m_thumbnails[row] : QImage();
    case StateRole:
        return m_state ? m_state(row) : qint64(0);
    default:
        return {};
    }
}

void EffectsTableModel::setThumbnails(const QList<QImage>& thumbnails)
{
    m_thumbnails = thumbnails;
    reload();
}

// Names no roles, which tells views that all of them may have changed. setStateFunction() does not
// call this, so its caller must.
void EffectsTableModel::reload()
{
    emit dataChanged(index(0), index(kEffectTypeCount - 1));
}
