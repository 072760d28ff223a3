#pragma once

#include "presets/ExportPreset.h"

#include <QAbstractListModel>
#include <QList>

// The list model through which the export views add, remove and select the
// user's export presets. Its content is the presets store's list, which it
// changes in place; the views follow through the model's signals. A row shows
// the preset's name.
class ExportPresetsController : public QAbstractListModel {
    Q_OBJECT

public:
    enum Roles { PresetRole = Qt::UserRole + 1 };

    // content is owned by the caller and must outlive the controller.
    explicit ExportPresetsController(QList<ExportPresetPtr>* content, QObject* parent = nullptr);

    const QList<ExportPresetPtr>& content() const { return *m_content; }
    ExportPresetPtr presetAt(qsizetype row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends the presets and selects them.
    void addObject(const ExportPresetPtr& preset);
    void addObjects(const QList<ExportPresetPtr>& presets);
    // Inserts at row (clamped to the list) and selects the preset.
    void insertObject(const ExportPresetPtr& preset, qsizetype row);
    // Removes the presets at the given rows; rows out of range are ignored.
    void removeObjectsAtRows(QList<qsizetype> rows);

    QList<qsizetype> selectionRows() const { return m_selection; }
    // Selects the given rows (out-of-range rows are dropped), sorted.
    void setSelectionRows(QList<qsizetype> rows);
    QList<ExportPresetPtr> selectedObjects() const;

    // Tells the views that the whole content was replaced; the selection is cleared.
    void beginResetContent();
    void endResetContent();

signals:
    void selectionChanged();

private:
    void watchName(const ExportPresetPtr& preset);

    QList<ExportPresetPtr>* m_content;
    QList<qsizetype> m_selection;
};
