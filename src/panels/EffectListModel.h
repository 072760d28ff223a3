#pragma once

#include "documents/ImageObject.h"
#include "presets/EffectPreset.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>
#include <functional>
#include <optional>

// The focus photo's creative effects in their order, each shown by its type's
// name, following the list's changes. Rows are dragged within this list only:
// the drag data names this process and this model, and a drop with anything
// else, or with a row out of range, is refused.
class EffectListModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr const char* kMimeType = "application/x-glimmora-draggedCreativeEffects";
    // Moves the rows (ascending) in front of the row now at target.
    using Mover = std::function<void(const QList<int>& rows, int target)>;

    explicit EffectListModel(QObject* parent = nullptr);

    void setPhoto(const ImageObjectPtr& photo);
    ImageObjectPtr photo() const { return m_photo; }
    EffectPresetPtr effectAt(int row) const;
    void setMover(Mover mover) { m_mover = std::move(mover); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

    // The rows of drag data written by this model in this process, all in range;
    // nothing for any other data.
    std::optional<QList<int>> draggedRows(const QMimeData* data) const;

private:
    void effectsChanged();

    ImageObjectPtr m_photo;
    QList<EffectPresetPtr> m_effects;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_settingsConnection;
    Mover m_mover;
};
