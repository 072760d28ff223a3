#pragma once

#include "app/MainWindowLayout.h"
#include "app/PhotoDropTarget.h"
#include "app/UndoManager.h"
#include "export/ExportProgressView.h"
#include "views/ImageBrowserViewController.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class ActionRouter;
class AppController;
class PresetsManagerWindow;
class PreviewAreaController;
class PreviewPlaceholderController;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMimeData;
class QMainWindow;
class QMenu;
class QProgressBar;
class QPropertyAnimation;
class QSplitter;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QWidget;
class SidePanel;
class StatusLineView;
class StatusManager;
class SharingServiceRegistry;
struct SharingService;

// The controller of the application's one main window. It owns the window:
// its toolbars and menus, the status line, the main area with the thumbnail
// browser and the preview in one of three layouts (browser only, preview
// above browser in a vertical split view, preview only), and the seven side
// panels that slide in at the right edge, one at a time. Layouts change only
// through setLayout and panels only through setPanel. Every menu item and
// toolbar button is routed by its selector (see ActionRouter). The window
// also shows an export's progress in place of its content. GUI thread only.
class MainWindowController : public QObject, public ExportProgressView {
    Q_OBJECT
    Q_PROPERTY(bool isPresetPanelShown READ isPresetPanelShown NOTIFY isPresetPanelShownChanged)

public:
    // The side panels in their fixed order.
    enum Panel : int {
        PanelPresets = 0,
        PanelCropStraighten,
        PanelAdjustments,
        PanelAdjustmentsManual,
        PanelEffects,
        PanelEffectsManual,
        PanelInfo,
        PanelCount
    };

    // Builds the window (not shown) with placeholder panels and a placeholder
    // preview; setUp() then restores the saved layout and panel.
    explicit MainWindowController(QObject* parent = nullptr);
    ~MainWindowController() override;

    QMainWindow* window() const;
    void showWindow();

    // The application controller whose model the window shows (non-owning);
    // without one, the application delegate's.
    AppController* appController() const;
    void setAppController(AppController* controller);

    // The set-up once the window exists, in this order: the panels are placed
    // beyond the right edge, the saved layout is installed, the presets panel
    // is reopened when it was the last one, the panel controls, the
    // focus-photo observation, the browser controls, the share menus, the
    // menu copies and the drop types; the quick-start hook follows 0.5 s later.
    void setUp();
    // Set-up steps that the menus, toolbar and drops complete.
    virtual void refreshPanelControls();
    virtual void refreshBrowserControls();
    virtual void generateShareMenus();
    virtual void makeExportMenuCopies();
    virtual void registerForDraggedTypes();
    // Where the share menus come from: the desktop's registry unless another
    // is given (not owned) before set-up.
    void setSharingServiceRegistry(SharingServiceRegistry* registry) { m_sharingRegistry = registry; }
    // Whether the batch processor has work queued or running (tests answer it).
    void setBatchBusyCheck(std::function<bool()> check) { m_batchBusy = std::move(check); }
    // Called 0.5 s after set-up (the quick-start guide).
    void setQuickStartHook(std::function<void()> hook) { m_quickStartHook = std::move(hook); }
    // Where tip pages are asked for: page, forced, minimum delay. By default
    // the tip pages themselves.
    using TipRequester = std::function<void(qint32, bool, double)>;
    void setTipRequester(TipRequester requester) { m_tipRequester = std::move(requester); }

    // ---- Menus and toolbar ----

    // Whether an export has photos: the shown ones (allShown) or the selected ones.
    bool enableExport(bool allShown) const;
    // Whether a selected photo's settings need crop or straighten.
    bool enableResetCropSettings() const;
    // A new item for the service (its represented object, title and icon,
    // the tag, the share action): after the separator in the export-to
    // submenu, else at the end of the menu.
    void addSharingService(const SharingService& service, QMenu* menu, qint64 tag);
    // Adds the value to the tag of every item of the menu and, recursively,
    // of its submenus; an item with a submenu keeps its own tag.
    static void addValueToAllItemTagsInMenu(qint64 value, QMenu* menu);
    // A deep copy of the menu (items, separators and submenus, routed like
    // the originals), owned by parent.
    QMenu* copyMenu(const QMenu* menu, QWidget* parent);
    // Gives the keyboard focus to the preview (layouts 1 and 2) or the browser (layout 0).
    void assignFirstResponder();
    // The window's handling of keys no view took; true when it used the key.
    bool keyDown(QKeyEvent* event);
    Q_INVOKABLE void selectAll(QObject* sender);
    Q_INVOKABLE void selectNone(QObject* sender);
    Q_INVOKABLE void invertSelection(QObject* sender);

    QMenu* menuExportSelectedImages() const { return m_menuExportSelectedImages; }
    QMenu* menuExportAllShownImages() const { return m_menuExportAllShownImages; }
    QMenu* menuResetImageSettings() const { return m_menuResetImageSettings; }
    QMenu* shareMenu() const { return m_shareMenu; }
    QMenu* browserContextMenu() const { return m_browserContextMenu; }
    QAction* exportShareMenuItem() const { return m_miExportShare; }
    QAction* exportToSoftwareMenuItem() const { return m_miExportToSoftware; }
    QAction* exportToSoftwareSeparator() const { return m_miExportToSoftwareSeparator; }
    QAction* exportAllShownImagesMenuItem() const { return m_miExportAllShownImages; }
    QAction* browserContextMenuExportSelectedImages() const
    {
        return m_miBrowserContextMenuExportSelectedImages;
    }
    QAction* browserContextMenuExportAllShownImages() const
    {
        return m_miBrowserContextMenuExportAllShownImages;
    }
    QAction* browserContextMenuResetImageSettings() const { return m_miBrowserContextMenuResetImageSettings; }
    // A main-toolbar button by its name ("tbRemove"...), or null.
    QToolButton* toolbarButton(const QString& name) const;
    QLineEdit* fieldFilterImages() const { return m_fieldFilterImages; }

    // ---- Layouts ----

    // The installed MainWindowLayout, -1 before the first.
    qint32 currentLayout() const { return m_currentLayout; }
    // A plain store; setLayout changes the layout.
    void setCurrentLayout(qint32 layout) { m_currentLayout = layout; }
    void setLayout(qint32 layout);
    // The layout named by the sender's "tag" (0, 1, 2).
    Q_INVOKABLE void changeCurrentLayout(QObject* sender);
    // Cycles 0, 1, 2; the preview only with a focus photo.
    Q_INVOKABLE void setNextLayout(QObject* sender);
    void refreshLayoutControls();
    // The preview alone, showing the final image.
    void showFinalImagePreview();
    // Whether the open side panel works through the fast preview (presets,
    // adjustments, manual adjustments, effects, manual effects).
    bool layoutRequiresFastPreview() const;

    // ---- Side panels ----

    SidePanel* panelController(Panel panel) const { return m_panels[panel]; }
    SidePanel* panelPresetsController() const { return m_panels[PanelPresets]; }
    SidePanel* panelCropStraightenController() const { return m_panels[PanelCropStraighten]; }
    SidePanel* panelAdjustmentsController() const { return m_panels[PanelAdjustments]; }
    SidePanel* panelAdjustmentsManualController() const { return m_panels[PanelAdjustmentsManual]; }
    SidePanel* panelEffectsController() const { return m_panels[PanelEffects]; }
    SidePanel* panelEffectsManualController() const { return m_panels[PanelEffectsManual]; }
    SidePanel* panelInfoController() const { return m_panels[PanelInfo]; }
    // Installs the real panel of a slot in place of what it holds (not owned;
    // it must live as long as the window). An open panel of the slot is
    // closed first.
    void setPanelController(Panel slot, SidePanel* panel);
    // The buttons of the adjustments and effects panels that open the manual ones.
    void setCustomizeButtons(QObject* adjustments, QObject* effects);
    // The slot of a panel, or -1.
    int slotOf(const SidePanel* panel) const;
    // The user-defaults name of a slot ("panelPresets"...).
    static QString panelName(Panel panel);
    // The tip page that identifies a slot.
    static qint32 panelTipPage(Panel panel);

    // The open panel, or null.
    SidePanel* currentPanel() const { return m_currentPanel; }
    // A plain store; setPanel opens and closes panels.
    void setCurrentPanel(SidePanel* panel) { m_currentPanel = panel; }
    bool isPresetPanelShown() const { return m_isPresetPanelShown; }
    // The action of the panel buttons, menu items and customize buttons.
    Q_INVOKABLE void changePanel(QObject* sender);
    // Opens the panel, switches to it, or closes the open panel (null, or the
    // open panel again); animate slides the main area in 0.1 s.
    void setPanel(SidePanel* panel, bool animate);
    void makePanelVisible(SidePanel* panel);
    // Whether a slide is running.
    bool isSliding() const;

    // ---- Outlets ----

    ImageBrowserViewController* browserController() const { return m_browserController; }
    void setBrowserController(ImageBrowserViewController* controller) { m_browserController = controller; }
    PreviewAreaController* previewController() const { return m_previewController; }
    // Installs the real preview (not owned) in place of the placeholder.
    void setPreviewController(PreviewAreaController* controller);
    // The model of the status line the window shows: its own unless another
    // is given (not owned then).
    StatusManager* statusManager() const;
    void setStatusManager(StatusManager* statusManager);
    StatusLineView* statusLineView() const { return m_statusLineView; }
    ActionRouter* actionRouter() const { return m_router; }

    QWidget* mainWindowContentView() const { return m_mainWindowContentView; }
    QWidget* mainViewsContainer() const { return m_mainViewsContainer; }
    QWidget* imageBrowserArea() const { return m_imageBrowserArea; }
    QWidget* imageViewArea() const { return m_imageViewArea; }
    QSplitter* splitView() const { return m_splitView; }
    QWidget* exportProgressSubview() const { return m_exportProgressSubview; }
    QLabel* exportViewImage() const { return m_exportViewImage; }
    QLabel* exportViewMessage() const { return m_exportViewMessage; }
    QProgressBar* exportViewProgress() const { return m_exportViewProgress; }

    QToolButton* layoutButton(qint32 layout) const { return m_tbLayout[layout]; }
    QAction* layoutMenuItem(qint32 layout) const { return m_miLayout[layout]; }
    QToolButton* panelButton(Panel panel) const { return m_tbPanel[panel]; }
    QAction* panelMenuItem(Panel panel) const { return m_miShowPanel[panel]; }
    QToolButton* importButton() const { return m_tbImport; }
    QAction* importMenuItem() const { return m_miImport; }
    QAction* checkForUpdatesMenuItem() const { return m_miCheckForUpdates; }
    QAction* quitMenuItem() const { return m_miQuit; }

    // ---- Undo and drops ----

    // The window's undo stack, without a limit, behind Edit > Undo and Redo.
    UndoManager* undoManager() const { return m_undoManager; }
    QAction* undoMenuItem() const { return m_miUndo; }
    QAction* redoMenuItem() const { return m_miRedo; }
    // The step of an edit the caller has just made to the photos' settings (see
    // UndoManager::registerOperation; side panels register through BatchRun).
    void registerUndoOperationNamed(const QString& name, const QList<ImageObjectPtr>& photos,
        const QList<SettingsSnapshot>& befores = {});
    // The window as a drop target for photos (see PhotoDropTarget).
    Qt::DropAction dropOperationFor(const QMimeData* mime, Qt::DropActions actions) const;
    bool performDragOperation(const QMimeData* mime);

    // Enables the main window's own items: the preview layout and the panels
    // but presets need a focus photo; every other item is enabled.
    Q_INVOKABLE bool validateUserInterfaceItem(QObject* item) const;

    // Opens the export presets manager window over the store's export presets,
    // or closes it when it is open; announced by exportPresetsManagerToggleRequested.
    Q_INVOKABLE void toggleShowExportPresetsManager(QObject* sender);
    // The manager window closed: it is dropped and the menu item retitled.
    void presetManagerDidClose(QObject* sender);
    void updateMenuItemShowExportPresetsManager();
    // The export presets manager window while it is open, else null.
    PresetsManagerWindow* presetsManagerWindow() const;
    QAction* showExportPresetsManagerMenuItem() const { return m_miShowExportPresetsManager; }

    // ---- ExportProgressView ----
    void showExportProgressView() override;
    void hideExportProgressView() override;
    void setExportProgressMaximum(double maximum) override;
    void setExportProgressValue(double value) override;
    void setExportProgressIndeterminate(bool indeterminate) override;
    void setExportMessage(const QString& message) override;
    void setExportImage(const QImage& image) override;

signals:
    void exportPresetsManagerToggleRequested();
    void isPresetPanelShownChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Answers drags and drops that reached the window; true when it was one.
    bool handleDragEvent(QEvent* event);
    void buildWindow();
    void buildMenusAndToolbars();
    void buildPhotoMenus(QMenu* file, QMenu* edit, QMenu* image, QMenu* help);
    void buildPhotoToolbar();
    void addPanel(SidePanel* panel);
    void layOutMainArea();
    void placeDivider();
    void storeDividerRatio();
    void setupKVO();
    void disableKVO();
    void focusImageChanged();
    void requestTip(qint32 page, bool forced, double minDelay);
    bool hasFocusImage() const;
    void parkView(QWidget* view);
    int panelWidth() const;
    QRect containerTarget(bool panelOpen) const;
    void slideFinished();

    std::unique_ptr<QMainWindow> m_window;
    QPointer<AppController> m_appController;
    ActionRouter* m_router = nullptr;
    UndoManager* m_undoManager = nullptr;
    QAction* m_miUndo = nullptr;
    QAction* m_miRedo = nullptr;
    PhotoDropTarget m_dropTarget;
    QPointer<StatusManager> m_statusManager;
    StatusLineView* m_statusLineView = nullptr;
    QPointer<ImageBrowserViewController> m_browserController;
    PreviewAreaController* m_previewController = nullptr;
    PreviewPlaceholderController* m_previewPlaceholder = nullptr;
    std::array<SidePanel*, PanelCount> m_panels {};
    std::array<SidePanel*, PanelCount> m_placeholders {};
    QPointer<QObject> m_buttonPanelAdjustmentsCustomize;
    QPointer<QObject> m_buttonPanelEffectsCustomize;
    SidePanel* m_currentPanel = nullptr;
    qint32 m_currentLayout = -1;
    bool m_isPresetPanelShown = false;
    bool m_kvoEnabled = false;
    bool m_scrollToFocus = false;
    bool m_dividerPending = false;
    bool m_setUpDone = false;
    QMetaObject::Connection m_focusConnection;

    QStackedWidget* m_stack = nullptr;
    QWidget* m_mainWindowContentView = nullptr;
    // The superview of the main views container, where the panels wait.
    QWidget* m_panelArea = nullptr;
    QWidget* m_mainViewsContainer = nullptr;
    QWidget* m_imageBrowserArea = nullptr;
    QWidget* m_imageViewArea = nullptr;
    QSplitter* m_splitView = nullptr;
    QWidget* m_splitViewTopContainer = nullptr;
    QWidget* m_splitViewBottomContainer = nullptr;
    // Holds the views of the other layouts while they are not shown.
    QWidget* m_parking = nullptr;
    QWidget* m_exportProgressSubview = nullptr;
    QLabel* m_exportViewImage = nullptr;
    QLabel* m_exportViewMessage = nullptr;
    QProgressBar* m_exportViewProgress = nullptr;
    double m_exportMaximum = 1.0;

    QPropertyAnimation* m_slide = nullptr;
    SidePanel* m_slidingPanel = nullptr;

    QToolBar* m_mainToolBar = nullptr;
    QToolBar* m_sideToolBar = nullptr;
    QToolButton* m_tbImport = nullptr;
    std::array<QToolButton*, 3> m_tbLayout {};
    std::array<QAction*, 3> m_tbLayoutActions {};
    std::array<QAction*, 3> m_miLayout {};
    std::array<QToolButton*, PanelCount> m_tbPanel {};
    std::array<QAction*, PanelCount> m_tbPanelActions {};
    std::array<QAction*, PanelCount> m_miShowPanel {};
    QAction* m_tbImportAction = nullptr;
    QAction* m_miImport = nullptr;
    QAction* m_miCheckForUpdates = nullptr;
    QAction* m_miQuit = nullptr;
    QAction* m_miShowExportPresetsManager = nullptr;
    QPointer<PresetsManagerWindow> m_presetsManagerWindow;
    QAction* m_miNextLayout = nullptr;

    QMenu* m_menuExportSelectedImages = nullptr;
    QMenu* m_menuExportAllShownImages = nullptr;
    QMenu* m_menuResetImageSettings = nullptr;
    QMenu* m_shareMenu = nullptr;
    QMenu* m_browserContextMenu = nullptr;
    QAction* m_miExportShare = nullptr;
    QAction* m_miExportToSoftware = nullptr;
    QAction* m_miExportToSoftwareSeparator = nullptr;
    QAction* m_miExportAllShownImages = nullptr;
    QAction* m_miBrowserContextMenuExportSelectedImages = nullptr;
    QAction* m_miBrowserContextMenuExportAllShownImages = nullptr;
    QAction* m_miBrowserContextMenuResetImageSettings = nullptr;
    QList<QToolButton*> m_photoButtons;
    QLineEdit* m_fieldFilterImages = nullptr;
    SharingServiceRegistry* m_sharingRegistry = nullptr;
    bool m_shareMenusMade = false;
    std::function<bool()> m_batchBusy;

    std::function<void()> m_quickStartHook;
    TipRequester m_tipRequester;
};
