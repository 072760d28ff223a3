#pragma once

#include "presets/ExportPreset.h"
#include "presets/PresetGroup.h"
#include "presets/UserPreset.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ExportPresetsController;

// The kinds of presets file the presets store keeps.
enum PresetsFileType : int {
    PresetsFileTypeUserPresets = 1,
    PresetsFileTypeExportPresets = 2,
    PresetsFileTypeLastExportPreset = 3,
};

// The process-wide store of presets: the user presets tree (the built-in
// group first, then the user's own presets and groups), the user's export
// presets with the list model the export views edit them through, the
// current export preset of the export dialog and the user preset applied to
// newly imported photos. It reads every presets file when it is made, moving
// unreadable ones aside with an alert, and writes them when asked (at
// termination and when the export presets manager closes). GUI thread only.
class PresetsManager : public QObject {
    Q_OBJECT

public:
    // Reads every presets file; any recovery alert is shown now.
    explicit PresetsManager(QObject* parent = nullptr);
    ~PresetsManager() override;

    // The one store of the process, made on the first call.
    static PresetsManager* sharedPresetsManager();

    // Reads, in this order, the export presets, the last used export preset,
    // the user presets and the preset applied to new photos.
    void readPresetFiles();
    // Writes the export presets file, the user presets file (never the
    // built-in group) and the last used export preset file; failures leave
    // the old files as they were.
    void writePresetFiles();

    // The built-in group read from the application's resources; null when
    // they cannot be read.
    static PresetGroupPtr generateBuiltInPresets();
    // The last used export preset file's preset, or a new one; either way
    // named "Current Export Preset".
    static ExportPresetPtr lastUsedExportPreset();

    // The user presets tree. Changes made through the operations below are
    // announced; callers that change the list in place announce nothing.
    PresetsTree& userPresets() { return m_userPresets; }
    const PresetsTree& userPresets() const { return m_userPresets; }
    void setUserPresets(const PresetsTree& presets);
    // Inserts items into a group (null: the top level) at index, clamped to
    // its items, and makes the group their parent.
    void insertUserPresetItems(const PresetGroupPtr& group, qsizetype index, const PresetsTree& items);
    // Removes count items of a group (null: the top level) from index on.
    void removeUserPresetItems(const PresetGroupPtr& group, qsizetype index, qsizetype count);

    QList<ExportPresetPtr>& exportPresets() { return m_exportPresets; }
    void setExportPresets(const QList<ExportPresetPtr>& presets);
    // Made on first use over exportPresets; the same one afterwards.
    ExportPresetsController* exportPresetsController();

    ExportPresetPtr currentExportPreset() const { return m_currentExportPreset; }
    void setCurrentExportPreset(const ExportPresetPtr& preset);
    // While it answers a preset, that preset is written as the last used one in
    // place of the current export preset (whose naming and format an export that
    // replaces originals holds); null removes it.
    void setLastUsedExportPresetStandIn(std::function<ExportPresetPtr()> standIn);

    // Held weakly: reads null once the preset is gone.
    UserPresetPtr presetAppliedToNewImages() const { return m_presetAppliedToNewImages.lock(); }
    void setPresetAppliedToNewImages(const UserPresetPtr& preset);

    // Index paths: the decimal indices of each level joined by ".", "0.0"
    // being the first preset of the first group; "" names nothing.
    UserPresetPtr presetAtIndexPathString(const QString& path) const;
    // The item reached by the first component in items and the rest inside
    // its group; absent when a component does not fit.
    static std::optional<PresetItem> presetAtIndexPath(
        const QList<qint64>& components, const PresetsTree& items);
    QString indexPathStringForPreset(const XMLPresetPtr& preset) const;
    static QString indexPathStringForPreset(const XMLPresetPtr& preset, const PresetsTree& items);
    // Stores the index path of the preset applied to new photos ("" for none)
    // under presetAppliedToNewImagesIndexPath.
    void savePresetAppliedToNewImagesInUserDefaults();

    // Asks the main window to open or close the export presets manager, through
    // exportPresetsManagerToggleRequested, which the application connects.
    void showExportPresetsManager();

    // File places: with defaultPath the application support directory's
    // file, otherwise the path stored in the user defaults; absent when there
    // is none.
    static std::optional<QString> userPresetsFile(bool defaultPath);
    static std::optional<QString> exportPresetsFile(bool defaultPath);
    static std::optional<QString> lastUsedExportPresetFile();
    static std::optional<QString> pathForFileType(int type);

    // A file's items ready for the store: a missing file is first seeded from
    // its example resource, an unreadable one is moved aside with an alert,
    // and the user presets get the built-in group in front.
    static PresetsTree preparePresetsOfType(int type);
    static bool writePresets(const PresetsTree& presets, int type);
    // Moves an unreadable file to the next free "-replaced" name beside it
    // and tells the user.
    static void backupWrongPresetsFile(const QString& path, int readingReturnCode);
    // The path an unreadable file is moved to: "X-replaced.ext", or when that
    // is taken "X-replaced-2.ext", "X-replaced-3.ext" and so on.
    static QString backupPathForPresetsFile(const QString& path);

    // Lets the user choose a presets file and adds its presets; true when it
    // was read.
    bool importPresetsOfType(int type);
    // Lets the user choose where to write the given presets as a file.
    void exportPresetsOfType(const PresetsTree& presets, int type);
    // Adds the example presets of the application's resources.
    void importExamplePresetsOfType(int type);

signals:
    void userPresetsAboutToBeReset();
    void userPresetsReset();
    // group is null for the top level; first and last are inclusive.
    void userPresetItemsAboutToBeInserted(const PresetGroupPtr& group, qsizetype first, qsizetype last);
    void userPresetItemsInserted(const PresetGroupPtr& group, qsizetype first, qsizetype last);
    void userPresetItemsAboutToBeRemoved(const PresetGroupPtr& group, qsizetype first, qsizetype last);
    void userPresetItemsRemoved(const PresetGroupPtr& group, qsizetype first, qsizetype last);
    void exportPresetsChanged();
    void exportPresetsControllerChanged();
    void currentExportPresetChanged();
    void presetAppliedToNewImagesChanged();
    // Asks for the export presets manager window to be opened, or closed when it
    // is open; sender is the store itself.
    void exportPresetsManagerToggleRequested(QObject* sender);

private:
    PresetsTree m_userPresets;
    QList<ExportPresetPtr> m_exportPresets;
    ExportPresetsController* m_exportPresetsController = nullptr;
    ExportPresetPtr m_currentExportPreset;
    std::function<ExportPresetPtr()> m_lastUsedExportPresetStandIn;
    std::weak_ptr<UserPreset> m_presetAppliedToNewImages;
};
