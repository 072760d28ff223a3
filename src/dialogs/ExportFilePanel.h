#pragma once

#include "export/ExportSheet.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class ExportPresetView;
class PathControl;
class PresetsManager;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class SingleExportPresetSelection;

// The sheet in which the user confirms an export to files: the export type
// (the title of the chosen radio button), the export directory, whether the
// originals' folders are repeated below it and, in advanced mode, the export
// preset, edited in place (the store's current export preset). It exports
// nothing itself: the export engine sets the directory, begins it on the main
// window and reads the type and directory once it ends with 1. GUI thread only.
class ExportFilePanel : public QDialog, public ExportSheet {
    Q_OBJECT
    Q_PROPERTY(QString exportType READ exportType WRITE setExportType NOTIFY exportTypeChanged)
    Q_PROPERTY(bool hideOutputDirectory READ hideOutputDirectory NOTIFY guiRefreshed)
    Q_PROPERTY(bool hideReplicationConfig READ hideReplicationConfig NOTIFY guiRefreshed)
    Q_PROPERTY(bool enableFileNaming READ enableFileNaming CONSTANT)

public:
    // host: the window the sheet opens on (not owned); presets: the store
    // whose current export preset the editor shows.
    explicit ExportFilePanel(QWidget* host, PresetsManager* presets);
    ~ExportFilePanel() override;

    // ExportSheet
    QString exportType() const override { return m_exportType; }
    // The directory of the path control of the shown mode; empty for none.
    QString exportDirectory() const override;
    // Both export directory controls show it.
    void setExportDirectory(const QString& directory) override;
    void begin(std::function<void(int returnCode)> done) override;

    void setExportType(const QString& type);
    bool hideOutputDirectory() const { return m_hideOutputDirectory; }
    bool hideReplicationConfig() const { return m_hideReplicationConfig; }
    bool enableFileNaming() const { return false; }

    // Ends the sheet: 1 for a sender tagged 1 (OK), else 0.
    void closePanel(QObject* sender);
    // Flips advanced mode; leaving it, the original location becomes the directory.
    void toggleAdvancedOptions();
    // A path control's component or choice: for tag 1 both export directory
    // controls show it, else the sending control shows it and it is stored as
    // the replication start.
    void pathControlDidChange(PathControl* control, const QString& path);
    // The presets menu as it pops up from its button: "Load from preset" (one
    // item per export preset, the preset as data), "Save as new preset",
    // "Manage presets". The caller owns it.
    QMenu* makeExportPresetsMenu();
    void showExportPresetsMenu();
    // Copies the values of the preset into the current export preset.
    void loadExportPreset(QObject* preset);
    // Adds a copy of the current export preset named "New preset", selects it
    // and toggles the presets manager window.
    void saveAsNewSavingPreset();
    void manageExportPresets();
    void reloadSubview();
    void refreshGUI();

    static bool isAdvancedMode();
    // The description shown for an export type.
    static QString descriptionForType(const QString& type);

    ExportPresetView* exportPresetView() const { return m_exportPresetView; }
    QList<QRadioButton*> exportTypeRadioButtons() const { return m_radios; }
    QRadioButton* radioButtonForType(const QString& type) const;
    QLabel* descriptionText() const { return m_descriptionText; }
    QPushButton* buttonShowAdvancedOptions() const { return m_buttonShowAdvancedOptions; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* exportPresetsButton() const { return m_presetsButton; }
    PathControl* exportDirPathControl() const { return m_exportDirPathControl; }
    PathControl* exportDirAdvancedPathControl() const { return m_exportDirAdvancedPathControl; }
    PathControl* replicationStartPathControl() const { return m_replicationStartPathControl; }
    QCheckBox* replicationCheckBox() const { return m_replicate; }
    QWidget* subviewContainer() const { return m_subviewContainer; }
    QWidget* normalSubview() const { return m_normalSubview; }
    QWidget* advancedSubview() const { return m_advancedSubview; }

signals:
    void exportTypeChanged();
    void guiRefreshed();

protected:
    bool event(QEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    QWidget* buildNormalSubview();
    QWidget* buildAdvancedSubview();
    PathControl* makePathControl(int tag, QWidget* parent);
    void ended(int code);

    QPointer<QWidget> m_host;
    QPointer<PresetsManager> m_presets;
    QString m_exportType;
    bool m_hideOutputDirectory = false;
    bool m_hideReplicationConfig = false;
    std::function<void(int)> m_done;

    SingleExportPresetSelection* m_presetSelection = nullptr;
    ExportPresetView* m_exportPresetView = nullptr;
    QList<QRadioButton*> m_radios;
    QButtonGroup* m_radioGroup = nullptr;
    QLabel* m_descriptionText = nullptr;
    QWidget* m_subviewContainer = nullptr;
    QWidget* m_normalSubview = nullptr;
    QWidget* m_advancedSubview = nullptr;
    QWidget* m_exportPresetSubviewContainer = nullptr;
    QWidget* m_parking = nullptr;
    PathControl* m_exportDirPathControl = nullptr;
    PathControl* m_exportDirAdvancedPathControl = nullptr;
    PathControl* m_replicationStartPathControl = nullptr;
    QWidget* m_replicationRow = nullptr;
    QCheckBox* m_replicate = nullptr;
    QLabel* m_normalDirectoryLabel = nullptr;
    QLabel* m_advancedDirectoryLabel = nullptr;
    QPushButton* m_buttonShowAdvancedOptions = nullptr;
    QPushButton* m_presetsButton = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
