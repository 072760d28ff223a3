#pragma once

#include "app/MainWindowController.h"
#include "documents/ImageMemoryCache.h"
#include "platform/appkit/SharingService.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CopyImageSettingsWindowController;
class ImageObject;
class ImageSettings;
class UserPreset;
class QMenu;
class QWidget;
class ImagesArrayController;
class StatusManager;
using ImageObjectPtr = std::shared_ptr<ImageObject>;

// The application controller: the owner of the document model (every
// imported photo, the shown and selected photos through the images array
// controller, the focus photo and the browser's sort order) and of the import
// of photos; besides, the class services: the product and company names, the
// application support and temporary directories (all forwarded to the
// application identity, which the layers below use directly), and the
// registration of the user defaults.
class AppController : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSingleFocusImageSelected READ isSingleFocusImageSelected WRITE
            setIsSingleFocusImageSelected NOTIFY isSingleFocusImageSelectedChanged)
    Q_PROPERTY(bool enableNextImageButton READ enableNextImageButton NOTIFY enableNextImageButtonChanged)
    Q_PROPERTY(bool enablePrevImageButton READ enablePrevImageButton NOTIFY enablePrevImageButtonChanged)
    Q_PROPERTY(QString browserSortOrder READ browserSortOrder WRITE setBrowserSortOrder NOTIFY
            browserSortOrderChanged)
    Q_PROPERTY(bool browserSortReverseOrder READ browserSortReverseOrder WRITE setBrowserSortReverseOrder
            NOTIFY browserSortReverseOrderChanged)

public:
    explicit AppController(QObject* parent = nullptr);
    ~AppController() override;

    // "Orvane" (the company of the application's own metadata when asked for).
    static QString companyName(bool fromBundle);
    // "Glimmora", with the company name and a blank in front when withCompany
    // is set. Files name the application with (true, false).
    static QString applicationName(bool fromBundle, bool withCompany);
    // "com.orvane.Glimmora".
    static QString applicationBundleIdentifier();

    // The user's application data directory with the company and application
    // names appended (~/.local/share/Orvane/Glimmora), created when missing.
    // Absent, after an "ERROR: " line, when it cannot be made or something
    // other than a real directory stands there.
    static std::optional<QString> applicationSupportDirectory();

    // This process's own temporary directory (mode 0700), made on the first
    // call; every call gives the same path.
    static QString temporaryDirectory();
    // Removes the temporary directory with its contents, if this process made
    // it; called when the application terminates.
    static void removeTemporaryDirectory();

    // Replaces a non-directory item at path (a symbolic link itself is
    // removed, never its target), creates the directory without parents when
    // missing, and tells whether a real directory stands there afterwards.
    static bool ensureDirectoryExistsAtPath(const QString& path);

    // Registers the default values of every user-defaults key, once per process.
    static void registerDefaults();

    // The operating system for support requests: "Linux" and the PRETTY_NAME
    // of os-release ("Linux Debian GNU/Linux 12 (bookworm)"); "Linux" alone
    // when the system does not name itself.
    static QString osVersion();
    static QString osVersionFromOsRelease(const QByteArray& osRelease);

    // The main window's controller (non-owning; null while there is no main window).
    // Read on the GUI thread.
    MainWindowController* mainWindowController() const { return m_mainWindowController; }
    void setMainWindowController(MainWindowController* controller) { m_mainWindowController = controller; }

    // ---- The document model (GUI thread only) ----

    // An export, share or hand-off item whose tag is above 99 acts on all shown
    // photos with the tag minus this as payload; other items on the selection.
    static constexpr qint64 AllShownImagesTagOffset = 100;

    // The array controller of the photos (owned by this controller).
    ImagesArrayController* imagesArrayController() const { return m_imagesArrayController; }
    // The status line that shows the import's counting (non-owning). Its stop
    // button ends a running import, and its idle text counts the photos.
    StatusManager* statusManager() const;
    void setStatusManager(StatusManager* statusManager);

    // Every photo, in document order.
    const QList<ImageObjectPtr>& images() const;
    // The shown photos (filtered and sorted).
    const QList<ImageObjectPtr>& shownImages() const;
    // The selected photos, in shown order.
    QList<ImageObjectPtr> selectedImages() const;
    // The photos every batch adjustment, preset, paste, reset and turn works on.
    QList<ImageObjectPtr> activeImagesForBatchAdjustment() const { return selectedImages(); }
    // The photos an item acts on by its "tag" property: all shown photos above
    // 99, else the selection.
    QList<ImageObjectPtr> photosForSender(const QObject* sender) const;
    // The payload of such an item: the tag, less the offset above 99.
    static qint64 payloadTagForSender(const QObject* sender);

    // The photo shown in the preview and edited by the single-photo panels.
    ImageObjectPtr focusImage() const { return m_focusImage; }
    // Announced before and after every call (focusImageWillChange,
    // focusImageChanged), also when the photo stays the same; by then the
    // browser and the next/previous flags follow the new photo.
    void setFocusImage(const ImageObjectPtr& photo);

    bool isSingleFocusImageSelected() const { return m_isSingleFocusImageSelected; }
    void setIsSingleFocusImageSelected(bool on);
    bool enableNextImageButton() const { return m_enableNextImageButton; }
    bool enablePrevImageButton() const { return m_enablePrevImageButton; }

    // "custom" (the user's own order, at start), "filename" or "capture time".
    QString browserSortOrder() const { return m_browserSortOrder; }
    void setBrowserSortOrder(const QString& order);
    bool browserSortReverseOrder() const { return m_browserSortReverseOrder; }
    void setBrowserSortReverseOrder(bool reverse);
    // Applies an order to the array controller; "custom" keeps the shown order
    // as the user's own.
    void sortImagesBy(const QString& order);

    // ---- Photo list operations (GUI thread only) ----

    // The browser's Delete key and the Remove command: takes the selected photos
    // out of the document; the one before the first removed becomes the selection
    // and the focus.
    Q_INVOKABLE virtual void removeSelectedImages(QObject* sender);
    // An internal drag of the browser: the shown photos at the indexes moved, or
    // copied, to the insertion index; the moved photos, or the earlier selection
    // and the copies, are selected and the order becomes "custom".
    virtual void moveIndexes(const QList<qint64>& indexes, qint64 toIndex);
    virtual void copyIndexes(const QList<qint64>& indexes, qint64 toIndex);
    // Each selected photo gets a copy right behind it; originals and copies are selected.
    Q_INVOKABLE void duplicateSelectedImages(QObject* sender);
    // The focus and selection one photo on or back, as an arrow key does.
    Q_INVOKABLE void showNextImage(QObject* sender);
    Q_INVOKABLE void showPreviousImage(QObject* sender);
    // The focus to the next or previous selected photo, round; the selection stays.
    Q_INVOKABLE void focusOnNextSelectedImage(QObject* sender);
    Q_INVOKABLE void focusOnPreviousSelectedImage(QObject* sender);
    // The selected originals shown in the file manager, in selection order.
    Q_INVOKABLE void showOriginalFilesInFinder(QObject* sender);
    // After the user confirms: the selected originals to the desktop's trash and
    // their photos out of the document; those that fail stay selected and are
    // named in one alert. Settings files beside the originals stay.
    Q_INVOKABLE void moveOriginalFilesToTrash(QObject* sender);
    // The turn or mirror of the sender's tag queued for the selected photos.
    Q_INVOKABLE void transformImages(QObject* sender);
    // Opens the reset menu at the sender's bottom-right corner.
    Q_INVOKABLE void resetImageSettings(QObject* sender);
    // The resets of the selected photos, each one undo step.
    Q_INVOKABLE void resetAdjustments(QObject* sender);
    Q_INVOKABLE void clearEffects(QObject* sender);
    Q_INVOKABLE void resetTransformations(QObject* sender);
    Q_INVOKABLE void resetCropStraighten(QObject* sender);
    Q_INVOKABLE void restoreOriginal(QObject* sender);

    // The menu resetImageSettings opens (the menus set it), and how it is opened:
    // at a point of the given widget's own coordinates (tests record the call).
    using MenuPopper = std::function<void(QMenu*, QWidget*, const QPoint&)>;
    void setResetImageSettingsMenu(QMenu* menu) { m_resetImageSettingsMenu = menu; }
    void setMenuPopper(MenuPopper popper) { m_menuPopper = std::move(popper); }

    // ---- Settings clipboard and item validation (GUI thread only) ----

    // The copy-settings dialog, made on first use and kept with its choices.
    CopyImageSettingsWindowController* copyImageSettingsWindowController();
    // The Copy Settings item: the dialog for the one selected photo; its
    // confirmed choices fill the clipboard.
    Q_INVOKABLE void copySelectedImageSettings(QObject* sender);
    // The dialog for a new preset (createPreset without preset), for updating
    // the preset in place, or for the clipboard (createPreset false).
    void copySelectedImageSettingsForPresetCreation(
        bool createPreset, const std::shared_ptr<UserPreset>& preset);
    // Builds the chosen settings of the dialog's photo and hands them on.
    void finishCopySelectedImageSettingsWithCompletionHandler(
        const std::function<void(std::shared_ptr<ImageSettings>)>& handler);
    // The copied settings onto the selected photos, one undo step.
    Q_INVOKABLE void pasteImageSettings(QObject* sender);
    bool hasImageSettingsToPaste() const { return m_copiedImageSettings != nullptr; }
    std::shared_ptr<ImageSettings> copiedImageSettings() const { return m_copiedImageSettings; }
    // Where a new preset made from a photo goes: the presets panel's new item.
    using NewPresetSink = std::function<void(std::shared_ptr<ImageSettings>)>;
    void setNewPresetSink(NewPresetSink sink) { m_newPresetSink = std::move(sink); }

    // Whether the item (its "selector" and "tag") may run now.
    Q_INVOKABLE bool validateUserInterfaceItem(QObject* item) const;
    // The installed-application look-ups of the hand-off items: the companion
    // application for an item title, whether one is installed, and the
    // identifier of the catalogue application (empty when none).
    struct ApplicationLookups {
        std::function<QString(const QString&)> companionBundleIDForTitle;
        std::function<bool(const QString&)> isInstalled;
        std::function<QString()> lightroomBundleID;
    };
    void setApplicationLookups(ApplicationLookups lookups) { m_applicationLookups = std::move(lookups); }
    // The export and batch states the validation reads (tests replace them).
    void setStateProbes(std::function<bool()> exportInProgress, std::function<bool()> batchBusy)
    {
        m_isExportInProgress = std::move(exportInProgress);
        m_isBatchBusy = std::move(batchBusy);
    }

    // ---- Import (GUI thread only) ----

    // The Import action: the chooser for photos and folders, then the import.
    Q_INVOKABLE void runImportImagesPanel(QObject* sender);
    // The single entry of every import: expands directories, imports every
    // image file, then sends the new photos to be loaded and processed.
    void scanImagesAtPaths(const QStringList& paths);
    // The photos imported from one path; directories are walked when recursive.
    QList<ImageObjectPtr> scanImagesAtPath(const QString& path, bool recursive);
    // One file as a new photo of the document; null when it is not imported.
    ImageObjectPtr importImageAtPath(const QString& path);
    // Whether the file's type (by its extension, else by its content) is one the
    // photo documents can read.
    static bool isImageFile(const QString& path);
    // Asked before every photo is added: the limit alerts at 100, 200 and 500
    // photos; true when no further photo may be added.
    bool tooManyImagesToImport();
    // Stops a running import before its next path or directory entry.
    Q_INVOKABLE void terminateImageImport();

    // The Check for Updates action: the update client checks at once and tells
    // the user what it found.
    Q_INVOKABLE void checkForUpdates(QObject* sender);
    // ---- Help, support and web actions (the Help menu) ----

    // The user guide in a window of its own (one at a time); nothing when the
    // guide resource is missing.
    Q_INVOKABLE void showUserGuide(QObject* sender);
    // The tip page of the sender's tag, forced; nothing without a sender.
    Q_INVOKABLE void showTip(QObject* sender);
    // The quick-start guide, over any open overlay.
    Q_INVOKABLE void showQuickStartGuide(QObject* sender);
    // The product web page, the support page (sender tagged 0) or the feedback
    // page (any other tag, or none), and a new support e-mail, each through
    // the URL opener.
    Q_INVOKABLE void openWebpage(QObject* sender);
    Q_INVOKABLE void openSupportOrFeedbackOnline(QObject* sender);
    Q_INVOKABLE void emailSupport(QObject* sender);
    Q_INVOKABLE void openFacebookPage(QObject* sender);
    Q_INVOKABLE void showPreferencesPanel(QObject* sender);
    // The agreement window: brought to the front from a menu, run modally
    // without a sender; one window per process.
    Q_INVOKABLE void showEULA(QObject* sender);
    // The guide window while it exists, and the agreement window once made.
    QWidget* userGuideWindow() const;
    QWidget* eulaWindow() const;
    // The resource of the user guide (tests point elsewhere).
    void setUserGuideResource(const QString& path) { m_userGuideResource = path; }
    // The operating system for support requests; absent when the system does
    // not name itself. Tests give their own text (nullptr goes back).
    static std::optional<QString> supportOsText();
    static void setSupportOsTextSource(std::function<std::optional<QString>()> source);

    bool isImageImportTerminated() const { return m_terminateImageImport; }
    // Sends every photo without a final image to be processed, unless the open
    // side panel works through the fast preview.
    void processUnfinishedImagesIfRequired();

    // Where photos go to be loaded and processed: the shared batch processor
    // unless replaced (tests record the lists instead).
    using PhotoListSink = std::function<void(const QList<ImageObjectPtr>&)>;
    void setPhotoSinks(PhotoListSink load, PhotoListSink process)
    {
        m_loadSink = std::move(load);
        m_processSink = std::move(process);
    }

    // Forgets the process-wide allowances of the limit alerts (tests only).
    static void resetImportAllowancesForTesting();

    // ---- Exports and hand-offs (GUI thread only; the export file) ----

    // The two export buttons: the export menu of the selected or (tag above
    // 99) all shown photos, popped up at the button's bottom right corner.
    Q_INVOKABLE void exportImagesToolbarButtonClicked(QObject* sender);
    // The export sheet, then the export to files.
    Q_INVOKABLE void exportImagesToFiles(QObject* sender);
    // The settings files beside the originals; the result alert follows.
    Q_INVOKABLE void exportImageSettings(QObject* sender);
    // A chosen directory, then copies of the originals with their settings files.
    Q_INVOKABLE void exportOriginalImagesWithSettings(QObject* sender);
    Q_INVOKABLE void abortExport(QObject* sender);
    // Share-menu and photo-library items: a temporary export of the quality
    // the tag carries, handed to the item's service.
    Q_INVOKABLE void startSharingWithService(QObject* sender);
    void finishSharing(const std::optional<QMap<QString, QString>>& outputFileMap);
    // Companion items: TIFFs and the exchange info file for the application
    // the item's title names.
    Q_INVOKABLE void startCompanionApplicationExport(QObject* sender);
    void finishCompanionApplicationExport(
        const QString& bundleId, const QMap<QString, QString>& outputFileMap);
    void reportMissingCompanionApplication(const std::optional<QString>& bundleId);
    Q_INVOKABLE void startLightroomExport(QObject* sender);
    void finishLightroomExport(
        const QMap<QString, QString>& outputFileMap, const std::optional<QString>& bundleId);
    // Items without effect.
    Q_INVOKABLE void exportToDropbox(QObject* sender);
    Q_INVOKABLE void importFromDropbox(QObject* sender);

    // The companion application a menu title names, by its desktop ID stem.
    static std::optional<QString> companionSoftwareBundleIDForMenuItemTitle(const QString& title);
    // The newest installed Lightroom, or none.
    static std::optional<QString> lightroomBundleID();
    // Whether an application with the ID is installed (its desktop entry).
    static bool isApplicationInstalled(const QString& bundleId);
    // Writes "info.orxif" into the directory: the version string, then each
    // exported path and its original's path, in the map's order. A pair that
    // XML cannot carry is left out with a warning. True when written.
    static bool writeExchangeInfoFile(const QMap<QString, QString>& outputFileMap, const QString& directory);
    static QString exchangeInfoFileName() { return QStringLiteral("info.orxif"); }

    // Enables the export and hand-off items (and disables every item while an
    // export runs); other items are enabled.
    bool validateExportItem(QObject* item) const;

    // Where temporary exports go: the export engine unless replaced (tests).
    using TemporaryExporter = std::function<void(const QList<ImageObjectPtr>&, qint64 quality,
        std::function<void(const QMap<QString, QString>&)> done)>;
    void setTemporaryExporter(TemporaryExporter exporter) { m_temporaryExporter = std::move(exporter); }
    // The export engine is busy (tests answer it).
    void setExportInProgressCheck(std::function<bool()> check) { m_exportInProgress = std::move(check); }

signals:
    void focusImageWillChange();
    void focusImageChanged();
    void isSingleFocusImageSelectedChanged();
    void enableNextImageButtonChanged();
    void enablePrevImageButtonChanged();
    void browserSortOrderChanged();
    void browserSortReverseOrderChanged();

private:
    void setEnableNextImageButton(bool on);
    void setEnablePrevImageButton(bool on);
    // Removes the running import's photos (a "Cancel" at a limit alert).
    void removeImagesOfRunningImport();
    QList<ImageObjectPtr> scanImagesAtPathVisiting(const QString& path, bool recursive);

    QPointer<MainWindowController> m_mainWindowController;
    ImagesArrayController* m_imagesArrayController = nullptr;
    QPointer<StatusManager> m_statusManager;
    ImageObjectPtr m_focusImage;
    ImageMemoryCache::Hold m_focusImageKeep;
    bool m_isSingleFocusImageSelected = false;
    bool m_enableNextImageButton = false;
    bool m_enablePrevImageButton = false;
    QString m_browserSortOrder;
    bool m_browserSortReverseOrder = false;
    bool m_terminateImageImport = false;
    // The running import: its photos so far, and the directories it entered
    // (device and inode), so that links back up the tree end.
    bool m_importRunning = false;
    QList<ImageObjectPtr> m_runningImport;
    QSet<std::pair<quint64, quint64>> m_visitedDirectories;
    // Paths asked for while an import ran; imported right after it.
    QStringList m_pendingImports;
    PhotoListSink m_loadSink;
    PhotoListSink m_processSink;
    std::optional<SharingService> m_currentSharingService;
    TemporaryExporter m_temporaryExporter;
    std::function<bool()> m_exportInProgress;
    QString m_userGuideResource = QStringLiteral(":/help/UserGuide.html");
    QPointer<QMenu> m_resetImageSettingsMenu;
    QPointer<CopyImageSettingsWindowController> m_copyImageSettingsWindowController;
    QMetaObject::Connection m_copySheetConnection;
    std::shared_ptr<ImageSettings> m_copiedImageSettings;
    bool m_copiedCropAspectRatio = false;
    bool m_copiedCropAndStraighten = false;
    NewPresetSink m_newPresetSink;
    ApplicationLookups m_applicationLookups;
    std::function<bool()> m_isExportInProgress;
    std::function<bool()> m_isBatchBusy;
    MenuPopper m_menuPopper;
};
