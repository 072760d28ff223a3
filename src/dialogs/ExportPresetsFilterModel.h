#pragma once

#include "presets/ExportPreset.h"

#include <QSortFilterProxyModel>

class ExportPresetsController;

// The presets manager's list: the store's export presets in their order,
// those whose name holds the filter text in any case, names of presets with an
// unusable size constraint in red, and rows that move by dragging within the
// one list that wrote them, in this process.
class ExportPresetsFilterModel : public QSortFilterProxyModel {
    Q_OBJECT

public:
    static inline const QString kDragType = QStringLiteral("application/x-glimmora-draggedPrests");

    // controller is not owned.
    explicit ExportPresetsFilterModel(ExportPresetsController* controller, QObject* parent = nullptr);

    ExportPresetsController* controller() const { return m_controller; }
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString& text);
    // Whether a preset of that name passes the filter.
    bool acceptsName(const QString& name) const;

    ExportPresetPtr presetAtArrangedIndex(int row) const;
    // The row of the store's list that arranged index row stands for; one past
    // the last shown preset (or the end of the list) for the end.
    qsizetype contentRowForArrangedIndex(int row) const;
    int arrangedIndexOfContentRow(qsizetype row) const;

    // Moves the presets at the arranged rows to arranged index row, in their
    // order (the rows above it counted out); rows out of range refuse the move.
    bool moveArrangedRows(QList<int> rows, int row);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return { kDragType }; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
        const QModelIndex& parent) override;

    // The dragged rows of a payload this list wrote in this process; absent for any other.
    std::optional<QList<int>> draggedRows(const QMimeData* data) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private slots:
    // A preset's size configuration became valid or invalid: its row is redrawn.
    void validityChanged();

private:
    void watchValidity();

    ExportPresetsController* m_controller;
    QString m_filterText;
};
