#pragma once

#include "presets/ExportPresetsController.h"

#include <QPointer>
#include <QWidget>

class ControllerExportPresetSelection;
class ExportPresetView;

class ExportPresetsFilterModel;
class PresetsManager;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The window "Export Presets Management": the store's export presets, filtered
// by name, added, removed, duplicated, reordered by dragging, renamed and edited
// (the preset editor over the list's selection), imported and exported. It works
// on the store's list directly; closing it writes the presets files and tells
// whoever opened it through didClose. A window of its own, so that the export
// sheet does not block it. GUI thread only.
class PresetsManagerWindow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kAutosaveName = QStringLiteral("ExportPresetsManagement");

    // presetsController and presets are not owned.
    PresetsManagerWindow(ExportPresetsController* presetsController, PresetsManager* presets);
    ~PresetsManagerWindow() override;

    ExportPresetsController* presetsController() const { return m_presetsController; }
    ExportPresetsFilterModel* arrangedPresets() const { return m_arranged; }
    ExportPresetView* presetViewController() const { return m_presetViewController; }

    // A new preset after the last selected row (or at the end), selected.
    void createNewPreset();
    void removePresets();
    // Copies of the selected presets, named "<name> - copy", after the last selected row.
    void duplicatePresets();
    void exportPresets();
    void importPresets();
    void importExamplePresets();
    void scrollToLastSelectedRow();

    QLineEdit* searchField() const { return m_searchField; }
    QTableView* presetsListTable() const { return m_presetsListTable; }
    QPushButton* addPresetButton() const { return m_addPresetButton; }
    QPushButton* removePresetsButton() const { return m_removePresetsButton; }
    QPushButton* duplicatePresetsButton() const { return m_duplicatePresetsButton; }
    QPushButton* exportPresetsButton() const { return m_exportPresetsButton; }
    QPushButton* importPresetsButton() const { return m_importPresetsButton; }
    QPushButton* importExamplePresetsButton() const { return m_importExamplePresetsButton; }
    QLineEdit* presetNameField() const { return m_presetNameField; }
    QLabel* presetNameLabel() const { return m_presetNameLabel; }
    QWidget* presetViewContainer() const { return m_presetViewContainer; }
    QLabel* noSelectedPresetsLabel() const { return m_noSelectedPresetsLabel; }

signals:
    // After the files were written on closing; sender is the window.
    void didClose(QObject* sender);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void setBindings();
    void selectionFromTable();
    void selectionFromController();
    // Clears the filter when it would hide a preset of that name.
    void revealName(const QString& name);
    int lastSelectedArrangedRow() const;
    void scrollToArrangedRow(int row);

    QPointer<ExportPresetsController> m_presetsController;
    QPointer<PresetsManager> m_presets;
    ExportPresetsFilterModel* m_arranged = nullptr;
    ControllerExportPresetSelection* m_selection = nullptr;
    ExportPresetView* m_presetViewController = nullptr;
    bool m_syncingSelection = false;
    bool m_closed = false;

    QLineEdit* m_searchField = nullptr;
    QTableView* m_presetsListTable = nullptr;
    QPushButton* m_addPresetButton = nullptr;
    QPushButton* m_removePresetsButton = nullptr;
    QPushButton* m_duplicatePresetsButton = nullptr;
    QPushButton* m_exportPresetsButton = nullptr;
    QPushButton* m_importPresetsButton = nullptr;
    QPushButton* m_importExamplePresetsButton = nullptr;
    QLineEdit* m_presetNameField = nullptr;
    QLabel* m_presetNameLabel = nullptr;
    QWidget* m_presetViewContainer = nullptr;
    QLabel* m_noSelectedPresetsLabel = nullptr;
};
