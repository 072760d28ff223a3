/*
 * Assembles the main window and steers it: a stack of two pages, the working page with browser,
 * preview, side panels and status line, and an export progress page. The constructor builds
 * widgets and menus; setUp must follow to restore the stored layout and panel and to connect the
 * photo signals. Commands travel from menu and toolbar actions through the router to
 * changeCurrentLayout or changePanel, which end in setLayout and setPanel. These two call each
 * other, since some panels cannot stay with the browser alone. Both write their result to the user
 * defaults and refresh the controls from m_currentLayout and m_currentPanel.
 */
#include "app/MainWindowController.h"

#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/ImagesArrayController.h"
#include "app/MainToolbarButton.h"
#include "dialogs/PresetsManagerWindow.h"
#include "export/BatchProcessor.h"
#include "export/StatusManager.h"
#include "help/TipPage.h"
#include "panels/PanelCropStraightenController.h"
#include "panels/PanelEffectsController.h"
#include "panels/PanelEffectsManualController.h"
#include "panels/PanelInfoController.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/SidePanel.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/Log.h"
#include "presets/PresetsManager.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"
#include "views/PreviewPlaceholderController.h"
#include "views/StatusLineView.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Keys in the user defaults. setLayout, setPanel and storeDividerRatio write them and setUp and
// placeDivider read them back, so a changed key loses what users have stored.
const QString kLastUsedLayout = QStringLiteral("lastUsedLayout");
const QString kLastUsedPanel = QStringLiteral("lastUsedPanel");
const QString kDividerPosition = QStringLiteral("splitViewDividerPosition");

// The split view's limits: the top pane at least this high, and at least
// this much below the divider.
constexpr int kSplitTopMinimum = 200;
// Both minimums go to the containers inside the splitter; placeDivider also uses the top one to
// tell whether the split view has a usable height yet.
constexpr int kSplitBottomMinimum = 150;
constexpr int kSlideMilliseconds = 100;

// The fixed facts of one side panel. The name does triple duty: object name of the toolbar button,
// name of the placeholder, and the value stored as the last used panel. The open title is shown
// while the panel is open, the closed title otherwise, and the key serves as both the shortcut and
// the hint in the tooltip.
struct PanelDescription {
    const char* name;
    qint32 tipPage;
    const char* button;
    const char* openTitle;
    const char* closedTitle;
    const char* key;
};

// Indexed by Panel value, so the rows must keep the order of that enum. Presets has to stay first:
// validateUserInterfaceItem skips the first slot as the one that needs no photo. setUp compares
// the stored name with the literal "panelPresets", so renaming that row would stop the panel from
// being restored.
const PanelDescription kPanels[MainWindowController::PanelCount] = {
    { "panelPresets", TipPagePresets, "Presets", "Hide Presets Panel", "Show Presets Panel", "P" },
    { "panelCropStraighten", TipPageCropping, "Crop", "Hide Crop & Straighten Panel",
        "Show Crop & Straighten Panel", "R" },
    { "panelAdjustments", TipPageAdjustments, "Adjust", "Hide Adjustments Panel", "Show Adjustments Panel",
        "A" },
    { "panelAdjustmentsManual", TipPageAdjustmentsManual, "Manual", "Hide Manual Adjustments Panel",
        "Show Manual Adjustments Panel", "M" },
    { "panelEffects", TipPageEffects, "Effects", "Hide Effects Panel", "Show Effects Panel", "E" },
    { "panelEffectsManual", TipPageEffectsManual, "Effect", "Hide Manual Effects Panel",
        "Show Manual Effects Panel", "T" },
    { "panelInfo", TipPageMetadata, "Info", "Hide Info Panel", "Show Info Panel", "I" },
};

// The position in both arrays is the layout number, which is also the tag the router carries to
// changeCurrentLayout: 0 for the browser, 1 for both, 2 for the preview.
const char* const kLayoutButtons[3] = { "Browser", "Both", "Preview" };
const char* const kLayoutItems[3] = { "Browser Only", "Browser and Preview", "Preview Only" };

// A bare holder for views that move around. The layout is a QVBoxLayout in each case, which is
// what the static_casts in buildWindow rely on.
QWidget* containerWithLayout(QWidget* parent, const char* name)
{
    auto* w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return w;
}

// Adding to the layout also reparents the view, which takes it out of its former container.
// Reparenting hides a widget in Qt, and parkView hides it explicitly, hence the show at the end.
void putInto(QWidget* container, QWidget* view)
{
    container->layout()->addWidget(view);
    view->show();
}

// The stored divider ratio, or 0 when it cannot place a divider.
double storedDividerRatio()
{
    // The ratio is the full height divided by the top pane's height, so it has to exceed 1. A
    // stored 0.5 would ask for a top pane of 1200 in a split view 600 high; it becomes 0 here and
    // placeDivider then halves the height.
    const double ratio = UserDefaults::standard().doubleValue(kDividerPosition);
    return std::isfinite(ratio) && ratio > 1.0 ? ratio : 0.0;
}

} // namespace

// The router and the undo manager come before the menus, whose actions are made through them. The
// window is a member while the helpers are QObject children of this controller, so on destruction
// the window goes first and the children follow in the QObject destructor.
MainWindowController::MainWindowController(QObject* parent)
    : QObject(parent)
    , m_window(std::make_unique<QMainWindow>())
{
    m_router = new ActionRouter(
        [this] {
            // The chain is put together anew on each request, since focus and open panel change.
            // It runs from the nearest object to the most general: the focused widget and its
            // ancestors, the open panel, this controller, the app controller, the delegate.
            QList<QObject*> chain;
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                chain.append(w);
            // A side panel is reached through its own interface, which need not be a QObject; one
            // that isn't is simply left out of the chain.
            if (auto* panel = dynamic_cast<QObject*>(m_currentPanel))
                chain.append(panel);
            chain.append(this);
            if (AppController* app = appController())
                chain.append(app);
            if (AppDelegate* delegate = AppDelegate::shared())
                chain.append(delegate);
            return chain;
        },
        this);
    // The default way to show a tip. Callers go through requestTip, so replacing this function
    // redirects each tip asked for there.
    m_tipRequester
        = [](qint32 page, bool forced, double minDelay) { TipPage::showPage(page, forced, minDelay); };
    m_undoManager = new UndoManager(this);
    buildWindow();
    buildMenusAndToolbars();
}

MainWindowController::~MainWindowController()
{
    // The manager window has no parent; it goes with the main window.
    delete m_presetsManagerWindow.data();
    // The window's children are deleted after this body: none may reach the
    // filter then, which reads the split view they take with them.
    m_window->removeEventFilter(this);
    m_panelArea->removeEventFilter(this);
    m_splitView->handle(1)->removeEventFilter(this);
    m_splitView->removeEventFilter(this);
    disableKVO();
    if (m_slide)
        m_slide->stop();
    // Installed panels and the preview belong to others: take their views out
    // before the window deletes its children.
    for (SidePanel* panel : m_panels) {
        // Placeholders are skipped because they are children of the panel area and are meant to be
        // deleted along with it.
        if (panel && std::find(m_placeholders.cbegin(), m_placeholders.cend(), panel) == m_placeholders.cend()
            && panel->view())
            panel->view()->setParent(nullptr);
    }
    if (m_previewController && m_previewController != m_previewPlaceholder
        && m_previewController->previewWidget())
        m_previewController->previewWidget()->setParent(nullptr);
    // The window's children are deleted after this body: the split view's events
    // then must not reach the filter, which would ask a half-destroyed splitter.
    m_splitView = nullptr;
}

QMainWindow* MainWindowController::window() const
{
    return m_window.get();
}

void MainWindowController::showWindow()
{
    m_window->show();
}

// The controller set on this object wins over the delegate's. The result can be null, for example
// when neither exists yet, so callers test it.
AppController* MainWindowController::appController() const
{
    if (m_appController)
        return m_appController;
    AppDelegate* delegate = AppDelegate::shared();
    return delegate ? delegate->appController() : nullptr;
}

StatusManager* MainWindowController::statusManager() const
{
    return m_statusManager;
}

// Null is ignored, so the status line keeps the manager it has. The manager being replaced is not
// deleted here; the one made in buildWindow remains a child of this controller.
void MainWindowController::setStatusManager(StatusManager* statusManager)
{
    if (!statusManager || statusManager == m_statusManager)
        return;
    m_statusManager = statusManager;
    m_statusLineView->setStatusManager(statusManager);
}

// A status manager the controller already has is kept; only a controller without one gets the
// window's. Null is allowed and makes appController fall back to the delegate's.
void MainWindowController::setAppController(AppController* controller)
{
    m_appController = controller;
    // The window hosts the status line of the model's work.
    if (controller && !controller->statusManager())
        controller->setStatusManager(m_statusManager);
}

bool MainWindowController::hasFocusImage() const
{
    AppController* app = appController();
    return app && app->focusImage();
}

// Creation order matters here. The parking widget and the view areas must exist before
// setPreviewController fills one of them, and the placeholders must fill the slots before
// setPanelController replaces some, as it asks the old panel for its view. Nothing is placed in
// the main container yet: the browser, the preview and the splitter wait in the parking widget
// until setLayout picks them.
void MainWindowController::buildWindow()
{
    m_window->setWindowTitle(AppController::applicationName(true, false));
    m_window->resize(1200, 800);
    m_window->setMinimumSize(640, 480);

    m_stack = new QStackedWidget(m_window.get());
    m_window->setCentralWidget(m_stack);

    m_mainWindowContentView = containerWithLayout(m_stack, "mainWindowContentView");
    m_stack->addWidget(m_mainWindowContentView);

    // This widget gets no layout on purpose of its use: the container and the panels inside are
    // placed by setGeometry, and a layout would overrule the slide animation.
    m_panelArea = new QWidget(m_mainWindowContentView);
    m_panelArea->setObjectName(QStringLiteral("panelArea"));
    m_panelArea->installEventFilter(this);
    m_mainWindowContentView->layout()->addWidget(m_panelArea);
    // The panel area takes all spare height, so the status line added below keeps its own.
    static_cast<QVBoxLayout*>(m_mainWindowContentView->layout())->setStretch(0, 1);

    m_mainViewsContainer = containerWithLayout(m_panelArea, "mainViewsContainer");
    // Holds the views the current layout doesn't use. Children of a hidden widget stay invisible,
    // yet they keep a parent and so an owner.
    m_parking = new QWidget(m_mainWindowContentView);
    m_parking->setObjectName(QStringLiteral("parking"));
    m_parking->hide();

    m_statusManager = new StatusManager(this);
    m_statusLineView = new StatusLineView(m_mainWindowContentView);
    m_statusLineView->setStatusManager(m_statusManager);
    m_mainWindowContentView->layout()->addWidget(m_statusLineView);

    m_imageBrowserArea = containerWithLayout(m_parking, "imageBrowserArea");
    m_imageViewArea = containerWithLayout(m_parking, "imageViewArea");
    m_splitView = new QSplitter(Qt::Vertical, m_parking);
    m_splitView->setObjectName(QStringLiteral("splitView"));
    m_splitView->setChildrenCollapsible(false);
    m_splitViewTopContainer = containerWithLayout(m_splitView, "splitViewTopContainer");
    m_splitViewBottomContainer = containerWithLayout(m_splitView, "splitViewBottomContainer");
    m_splitViewTopContainer->setMinimumHeight(kSplitTopMinimum);
    m_splitViewBottomContainer->setMinimumHeight(kSplitBottomMinimum);
    m_splitView->addWidget(m_splitViewTopContainer);
    m_splitView->addWidget(m_splitViewBottomContainer);
    m_splitView->installEventFilter(this);
    // Handle 0 of a QSplitter is never shown; handle 1 is the divider between the two panes and
    // exists only once both have been added.
    m_splitView->handle(1)->installEventFilter(this);
    // Follows the divider while it is dragged. m_scrollToFocus was decided when the mouse went
    // down on the handle, in eventFilter, so a focus photo that was out of sight doesn't pull the
    // browser back to it.
    connect(m_splitView, &QSplitter::splitterMoved, this, [this] {
        if (m_scrollToFocus && m_browserController && m_browserController->view())
            m_browserController->view()->scrollFocusImageToVisible();
        storeDividerRatio();
    });

    m_browserController = new ImageBrowserViewController(this);
    putInto(m_imageBrowserArea, m_browserController->browserWidget());

    m_previewPlaceholder = new PreviewPlaceholderController(this);
    setPreviewController(m_previewPlaceholder);

    // Each slot starts with a placeholder, so the array has no empty entries, even for panels that
    // are installed later or not at all. m_placeholders keeps them apart for the destructor.
    for (int i = 0; i < PanelCount; ++i) {
        auto* placeholder = new PlaceholderSidePanel(QString::fromLatin1(kPanels[i].name), m_panelArea);
        placeholder->hide();
        m_placeholders[i] = placeholder;
        m_panels[i] = placeholder;
    }
    setPanelController(PanelEffects, new PanelEffectsController(this));
    setPanelController(PanelEffectsManual, new PanelEffectsManualController(this));
    setPanelController(PanelInfo, new PanelInfoController(this));
    setPanelController(PanelCropStraighten, new PanelCropStraightenController(this));

    // The animation drives the container's geometry property alone; the panel's view is shown
    // afterwards by slideFinished. Until m_slide is set, eventFilter treats the window as still
    // being built.
    m_slide = new QPropertyAnimation(m_mainViewsContainer, "geometry", this);
    m_slide->setDuration(kSlideMilliseconds);
    connect(m_slide, &QPropertyAnimation::finished, this, &MainWindowController::slideFinished);

    m_exportProgressSubview = containerWithLayout(m_stack, "exportProgressSubview");
    auto* exportLayout = static_cast<QVBoxLayout*>(m_exportProgressSubview->layout());
    exportLayout->setContentsMargins(40, 40, 40, 40);
    exportLayout->setSpacing(12);
    exportLayout->addStretch(1);
    m_exportViewImage = new QLabel(m_exportProgressSubview);
    m_exportViewImage->setAlignment(Qt::AlignCenter);
    m_exportViewImage->setMinimumSize(200, 200);
    m_exportViewMessage = new QLabel(m_exportProgressSubview);
    m_exportViewMessage->setAlignment(Qt::AlignCenter);
    m_exportViewProgress = new QProgressBar(m_exportProgressSubview);
    m_exportViewProgress->setTextVisible(false);
    exportLayout->addWidget(m_exportViewImage);
    exportLayout->addWidget(m_exportViewMessage);
    exportLayout->addWidget(m_exportViewProgress);
    exportLayout->addStretch(1);
    m_stack->addWidget(m_exportProgressSubview);
    m_stack->setCurrentWidget(m_mainWindowContentView);
}

// Menu items and toolbar buttons that do the same thing are separate actions with the same command
// name. Their state is therefore set in pairs by refreshLayoutControls and refreshPanelControls.
void MainWindowController::buildMenusAndToolbars()
{
    QMenuBar* bar = m_window->menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    QMenu* image = bar->addMenu(QStringLiteral("&Image"));
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    for (QMenu* menu : { file, edit, image, view, help })
        m_router->validateBeforeShowing(menu);

    m_miImport = m_router->route(file->addAction(QStringLiteral("Import Images...")), "runImportImagesPanel");
    m_miImport->setShortcut(QKeySequence::Open);
    m_miShowExportPresetsManager = m_router->route(
        file->addAction(QStringLiteral("Show Export Presets Manager")), "toggleShowExportPresetsManager");
    file->addSeparator();
    m_miQuit = m_router->route(
        file->addAction(QStringLiteral("Quit %1").arg(AppController::applicationName(true, false))),
        "terminate");
    m_miQuit->setShortcut(QKeySequence::Quit);
    // On macOS this role moves the item into the application menu.
    m_miQuit->setMenuRole(QAction::QuitRole);

    // The undo stack keeps these two enabled and titled with the step's name.
    m_miUndo = m_undoManager->createUndoAction(edit, QStringLiteral("Undo"));
    m_miUndo->setShortcut(QKeySequence::Undo);
    m_miRedo = m_undoManager->createRedoAction(edit, QStringLiteral("Redo"));
    m_miRedo->setShortcut(QKeySequence::Redo);
    edit->addAction(m_miUndo);
    edit->addAction(m_miRedo);
    edit->addSeparator();
    // The photos themselves when the browser has the focus; a text field copies its text.
    m_router->route(edit->addAction(QStringLiteral("Copy")), "copy")->setShortcut(QKeySequence::Copy);

    for (int i = 0; i < 3; ++i) {
        // The index goes along as the tag and changeCurrentLayout reads it back as the layout
        // number. The shortcut counts from the key 1, so index 2, the preview alone, gets Ctrl+3.
        m_miLayout[i] = m_router->route(
            view->addAction(QString::fromLatin1(kLayoutItems[i])), "changeCurrentLayout", i);
        m_miLayout[i]->setCheckable(true);
        m_miLayout[i]->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_1 + i)));
    }
    m_miNextLayout = m_router->route(view->addAction(QStringLiteral("Next Layout")), "setNextLayout");
    view->addSeparator();
    for (int i = 0; i < PanelCount; ++i) {
        // No tag is passed, because changePanel finds the slot by comparing the sender with these
        // actions. The title is only a starting text; refreshPanelControls rewrites it with the
        // open or closed form.
        m_miShowPanel[i]
            = m_router->route(view->addAction(QString::fromLatin1(kPanels[i].closedTitle)), "changePanel");
        m_miShowPanel[i]->setShortcut(QKeySequence(QString::fromLatin1(kPanels[i].key)));
    }

    m_miCheckForUpdates
        = m_router->route(help->addAction(QStringLiteral("Check for Updates...")), "checkForUpdates");
    buildPhotoMenus(file, edit, image, help);

    const auto button = [this](QToolBar* toolbar, QAction* action, const char* name) {
        auto* b = new MainToolbarButton(toolbar);
        b->setObjectName(QString::fromLatin1(name));
        // With a default action the button takes its text, tooltip, check mark and enabled state
        // from the action, so the refresh methods touch the actions alone.
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // A click must leave the keyboard focus where it is: the router's chain starts at the
        // focused widget, and a button that took the focus would put itself there instead of the
        // browser.
        b->setFocusPolicy(Qt::NoFocus);
        toolbar->addWidget(b);
        return b;
    };

    m_mainToolBar = m_window->addToolBar(QStringLiteral("Toolbar"));
    m_mainToolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_mainToolBar->setMovable(false);
    m_tbImportAction = m_router->route(new QAction(QStringLiteral("Import"), this), "runImportImagesPanel");
    m_tbImport = button(m_mainToolBar, m_tbImportAction, "tbImport");
    m_mainToolBar->addSeparator();
    const char* const layoutNames[3]
        = { "tbButtonLayoutBrowser", "tbButtonLayoutBoth", "tbButtonLayoutPreview" };
    for (int i = 0; i < 3; ++i) {
        m_tbLayoutActions[i] = m_router->route(
            new QAction(QString::fromLatin1(kLayoutButtons[i]), this), "changeCurrentLayout", i);
        m_tbLayoutActions[i]->setCheckable(true);
        m_tbLayout[i] = button(m_mainToolBar, m_tbLayoutActions[i], layoutNames[i]);
    }

    m_sideToolBar = new QToolBar(QStringLiteral("Panels"), m_window.get());
    m_sideToolBar->setObjectName(QStringLiteral("sideToolBar"));
    m_sideToolBar->setMovable(false);
    m_sideToolBar->setOrientation(Qt::Vertical);
    m_window->addToolBar(Qt::RightToolBarArea, m_sideToolBar);
    for (int i = 0; i < PanelCount; ++i) {
        m_tbPanelActions[i]
            = m_router->route(new QAction(QString::fromLatin1(kPanels[i].button), this), "changePanel");
        m_tbPanelActions[i]->setCheckable(true);
        m_tbPanel[i] = button(m_sideToolBar, m_tbPanelActions[i], kPanels[i].name);
    }
    // Replaces the text-only style the helper gave this one button.
    m_tbImport->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    buildPhotoToolbar();
    // Keys that no view takes reach the window.
    m_window->installEventFilter(this);
}

// To be called once after construction; later calls return at once. The panels are placed before
// the layout and the last panel are restored, because setPanel expects their views inside the
// panel area. An app controller that is to be observed has to be available by now, since the
// connections below are made only if there is one.
void MainWindowController::setUp()
{
    if (m_setUpDone)
        return;
    // Set before the loop below; from here on setPanelController also places a newly installed
    // panel itself.
    m_setUpDone = true;
    if (m_browserController) {
        // The browser gets its model and the undo manager first and is woken last, when both are
        // in place.
        m_browserController->setAppController(appController());
        m_browserController->setUndoManager(m_undoManager);
        m_browserController->awakeFromNib();
    }
    // The window keeps its title: the desktop's title bar shows it anyway.
    for (SidePanel* panel : m_panels)
        addPanel(panel);

    qint64 layout = UserDefaults::standard().integerValue(kLastUsedLayout);
    // No photo is loaded at start, so the preview alone is never restored;
    // a value from elsewhere gives the split view, never an empty window.
    if (layout == MainWindowLayoutPreview)
        layout = MainWindowLayoutBrowser;
    else if (layout < 0 || layout > 2)
        layout = MainWindowLayoutBrowserAndPreview;
    // Goes through the normal path, so the value just corrected is also written back to the
    // defaults.
    setLayout(qint32(layout));

    if (UserDefaults::standard().stringValue(kLastUsedPanel) == QLatin1String("panelPresets")
        && m_panels[PanelPresets])
        setPanel(m_panels[PanelPresets], false);
    refreshPanelControls();
    setupKVO();
    // The turn buttons wait for the batch processor to run dry.
    connect(BatchProcessor::sharedBatchProcessor(), &BatchProcessor::queueDrained, this,
        &MainWindowController::refreshBrowserControls);
    if (AppController* app = appController())
        connect(app->imagesArrayController(), &ImagesArrayController::arrangedObjectsChanged, this,
            &MainWindowController::refreshBrowserControls);
    refreshBrowserControls();
    generateShareMenus();
    makeExportMenuCopies();
    registerForDraggedTypes();
    // The hook is looked up when the timer fires, not now, so it can still be installed within
    // half a second after set-up. The timer is bound to this object and dies with it.
    QTimer::singleShot(500, this, [this] {
        if (m_quickStartHook)
            m_quickStartHook();
    });
}

// Brings buttons, tooltips and menu titles in line with m_currentPanel and the focus photo. The
// presets button is never disabled here, as that panel works without a photo. The adjustments
// panel's refresh is called by name through the meta-object, so it must be a slot or invokable; a
// panel without it is passed over.
void MainWindowController::refreshPanelControls()
{
    const bool focus = hasFocusImage();
    for (int i = 0; i < PanelCount; ++i) {
        // A slot counts as open by pointer comparison; the null test keeps an empty slot from
        // matching when no panel is open.
        const bool open = m_panels[i] && m_panels[i] == m_currentPanel;
        const PanelDescription& info = kPanels[i];
        if (i != PanelPresets)
            m_tbPanelActions[i]->setEnabled(focus);
        m_tbPanelActions[i]->setChecked(open);
        m_tbPanelActions[i]->setToolTip(QString::fromLatin1(open ? info.openTitle : info.closedTitle)
            + QStringLiteral(" (%1)").arg(QString::fromLatin1(info.key)));
        // A menu title's "&" marks a mnemonic unless doubled.
        m_miShowPanel[i]->setText(QString::fromLatin1(open ? info.openTitle : info.closedTitle)
                                      .replace(u'&', QStringLiteral("&&")));
        // The flag trails the real state so that the signal is sent on a change only, not on each
        // refresh.
        if (i == PanelPresets && m_isPresetPanelShown != open) {
            m_isPresetPanelShown = open;
            emit isPresetPanelShownChanged();
        }
    }
    // The open adjustments panel shows the current selection's values.
    if (auto* adjustments = dynamic_cast<QObject*>(m_panels[PanelAdjustments]); adjustments
        && m_currentPanel == m_panels[PanelAdjustments]
        && adjustments->metaObject()->indexOfMethod("refresh()") >= 0)
        QMetaObject::invokeMethod(adjustments, "refresh", Qt::DirectConnection);
}

void MainWindowController::registerForDraggedTypes()
{
    // Drags that no view inside takes (the browser passes on what it does not
    // own) reach the window, whose filter answers them.
    m_window->setAcceptDrops(true);
    // The filter is already installed at the end of buildMenusAndToolbars. Qt keeps one entry per
    // filter object and just moves it to the front, so events are still handled once.
    m_window->installEventFilter(this);
}

void MainWindowController::registerUndoOperationNamed(
    const QString& name, const QList<ImageObjectPtr>& photos, const QList<SettingsSnapshot>& befores)
{
    m_undoManager->registerOperation(name, photos, befores);
}

Qt::DropAction MainWindowController::dropOperationFor(const QMimeData* mime, Qt::DropActions actions) const
{
    return PhotoDropTarget::dropOperationFor(mime, actions);
}

bool MainWindowController::performDragOperation(const QMimeData* mime)
{
    // Handed over for each drop, because the app controller can be set or replaced after
    // construction.
    m_dropTarget.setAppController(appController());
    return m_dropTarget.performDragOperation(mime);
}

// True means the event is dealt with, and that includes a refused drag: the window then does no
// handling of its own. False is left for events that are no drags at all.
bool MainWindowController::handleDragEvent(QEvent* event)
{
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // Enter events derive from move events in Qt, so the one cast serves both types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        const Qt::DropAction action = dropOperationFor(drag->mimeData(), drag->possibleActions());
        if (action == Qt::IgnoreAction) {
            drag->ignore();
        } else {
            drag->setDropAction(action);
            drag->accept();
        }
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        if (dropOperationFor(drop->mimeData(), drop->possibleActions()) == Qt::IgnoreAction) {
            drop->ignore();
            return true;
        }
        // The source is told that its files were copied, whatever action it proposed. After a
        // reported move a source may delete its originals.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        performDragOperation(drop->mimeData());
        return true;
    }
    return false;
}

// ---- Layouts ----

void MainWindowController::parkView(QWidget* view)
{
    view->hide();
    view->setParent(m_parking);
}

// Switches in two steps: the views of the old layout are parked, then those of the new one are put
// in place. m_currentLayout changes only at the end, so the setPanel calls near the top still see
// the old layout.
void MainWindowController::setLayout(qint32 layout)
{
    if (layout == m_currentLayout) {
        // Choosing the current layout again flips the check mark of its checkable action; the
        // refresh sets it back.
        refreshLayoutControls();
        return;
    }
    if (layout < 0 || layout > 2) {
        Log::line(QStringLiteral("ERROR: Unsupported layout number %1 requested!").arg(layout));
        return;
    }
    if (layout == MainWindowLayoutBrowser && m_currentPanel) {
        // The manual panels don't go with the browser alone, so each gives way to its plain
        // counterpart. Both are open panels, so setPanel swaps them without a slide.
        if (m_currentPanel == m_panels[PanelAdjustmentsManual])
            setPanel(m_panels[PanelAdjustments], true);
        else if (m_currentPanel == m_panels[PanelEffectsManual])
            setPanel(m_panels[PanelEffects], true);
    }
    switch (m_currentLayout) {
    case MainWindowLayoutPreview:
        parkView(m_imageViewArea);
        break;
    case MainWindowLayoutBrowserAndPreview:
        // The two areas leave the splitter's containers before the splitter itself is parked, so a
        // later single layout can take either one alone.
        parkView(m_imageBrowserArea);
        parkView(m_imageViewArea);
        parkView(m_splitView);
        break;
    case MainWindowLayoutBrowser:
        parkView(m_imageBrowserArea);
        break;
    default:
        break;
    }
    switch (layout) {
    case MainWindowLayoutBrowser:
        putInto(m_mainViewsContainer, m_imageBrowserArea);
        break;
    case MainWindowLayoutPreview:
        putInto(m_mainViewsContainer, m_imageViewArea);
        break;
    default:
        putInto(m_mainViewsContainer, m_splitView);
        putInto(m_splitViewTopContainer, m_imageViewArea);
        putInto(m_splitViewBottomContainer, m_imageBrowserArea);
        // Stays set if the split view has no height yet; its next resize then calls placeDivider
        // again.
        m_dividerPending = true;
        placeDivider();
        break;
    }
    m_currentLayout = layout;
    UserDefaults::standard().setValue(kLastUsedLayout, layout);
    refreshLayoutControls();
}

void MainWindowController::placeDivider()
{
    // Before the window is laid out the split view has no height: the divider
    // is placed when it gets one.
    m_mainViewsContainer->layout()->activate();
    // The activation above has just applied the container's layout, so this height belongs to the
    // new layout and is not left over from an earlier one.
    const int height = m_splitView->height();
    if (height <= kSplitTopMinimum) {
        m_dividerPending = true;
        return;
    }
    m_dividerPending = false;
    const double ratio = storedDividerRatio();
    // A split view 600 high with a ratio of 1.5 gives a top pane of 400, and without a stored
    // ratio 300. The rest, less the handle, goes to the bottom pane. The splitter still enforces
    // the minimum heights on both.
    const int top = ratio > 0 ? int(std::lround(height / ratio)) : height / 2;
    m_splitView->setSizes({ top, height - top - m_splitView->handleWidth() });
}

// Keeps a ratio, not pixels, so the division survives another window size: 600 over a top pane of
// 400 is stored as 1.5. In the other layouts the containers say nothing about the divider, hence
// the early return.
void MainWindowController::storeDividerRatio()
{
    if (m_currentLayout != MainWindowLayoutBrowserAndPreview)
        return;
    const double top = m_splitViewTopContainer->height();
    // A top height of zero gives infinity here, which the test below turns away.
    const double ratio = double(m_splitView->height()) / top;
    // Only a ratio that can place a divider again is kept.
    if (std::isfinite(ratio) && ratio > 1.0)
        UserDefaults::standard().setValue(kDividerPosition, ratio);
}

void MainWindowController::changeCurrentLayout(QObject* sender)
{
    setLayout(qint32(ActionRouter::tagOf(sender)));
}

void MainWindowController::setNextLayout(QObject* sender)
{
    Q_UNUSED(sender);
    // Goes round 0, 1, 2 and back to 0. Without a focus photo the step from 1 to 2 becomes a step
    // from 1 to 0, since there is nothing to preview alone.
    qint32 next = m_currentLayout <= 1 ? m_currentLayout + 1 : 0;
    if (next == MainWindowLayoutPreview && !hasFocusImage())
        next = MainWindowLayoutBrowser;
    setLayout(next);
}

// Only the toolbar action is disabled here; the menu item for the preview alone is covered by
// validateUserInterfaceItem.
void MainWindowController::refreshLayoutControls()
{
    for (int i = 0; i < 3; ++i) {
        m_tbLayoutActions[i]->setChecked(m_currentLayout == i);
        m_miLayout[i]->setChecked(m_currentLayout == i);
    }
    m_tbLayoutActions[MainWindowLayoutPreview]->setEnabled(hasFocusImage());
}

void MainWindowController::showFinalImagePreview()
{
    if (m_currentLayout != MainWindowLayoutPreview)
        setLayout(MainWindowLayoutPreview);
    if (m_previewController && m_previewController->previewLayout() != 1)
        m_previewController->setPreviewLayout(1);
}

// True while a panel that edits the look of the photo is open; crop and info are not among them.
// It reads m_currentPanel, so setPanel asks only after updating that.
bool MainWindowController::layoutRequiresFastPreview() const
{
    if (!m_currentPanel)
        return false;
    for (Panel p :
        { PanelPresets, PanelAdjustments, PanelAdjustmentsManual, PanelEffects, PanelEffectsManual }) {
        if (m_currentPanel == m_panels[p])
            return true;
    }
    return false;
}

bool MainWindowController::validateUserInterfaceItem(QObject* item) const
{
    // The preview layout and the panels other than presets need a focus photo. Both ranges start
    // one past the beginning to leave out slot 0, the presets panel. An unknown item is valid.
    const bool needsFocus = item == m_miLayout[MainWindowLayoutPreview]
        || item == m_tbLayoutActions[MainWindowLayoutPreview]
        || std::any_of(
            m_miShowPanel.cbegin() + 1, m_miShowPanel.cend(), [item](QAction* a) { return a == item; })
        || std::any_of(
            m_tbPanelActions.cbegin() + 1, m_tbPanelActions.cend(), [item](QAction* a) { return a == item; });
    return !needsFocus || hasFocusImage();
}

// ---- Side panels ----

QString MainWindowController::panelName(Panel panel)
{
    return QString::fromLatin1(kPanels[panel].name);
}

qint32 MainWindowController::panelTipPage(Panel panel)
{
    return kPanels[panel].tipPage;
}

// Gives -1 for null and for a panel that no slot holds, such as one that has been replaced.
int MainWindowController::slotOf(const SidePanel* panel) const
{
    for (int i = 0; i < PanelCount; ++i) {
        if (panel && m_panels[i] == panel)
            return i;
    }
    return -1;
}

// Puts a panel into a slot in place of the one there. An open old panel is closed first, without a
// slide, while the slot still names it. The old panel is hidden but not deleted, and null is
// refused, so this method never empties a slot.
void MainWindowController::setPanelController(Panel slot, SidePanel* panel)
{
    if (!panel || m_panels[slot] == panel)
        return;
    if (m_currentPanel == m_panels[slot])
        setPanel(nullptr, false);
    if (QWidget* old = m_panels[slot]->view())
        old->hide();
    m_panels[slot] = panel;
    // Before set-up the view is left alone, as setUp places the panels of all slots itself.
    if (m_setUpDone)
        addPanel(panel);
}

// These two objects are only compared with the sender in changePanel, where they open the manual
// panels.
void MainWindowController::setCustomizeButtons(QObject* adjustments, QObject* effects)
{
    m_buttonPanelAdjustmentsCustomize = adjustments;
    m_buttonPanelEffectsCustomize = effects;
}

// The presets panel's width stands for that of the open panel, whichever it is, so swapping one
// panel for another leaves the container's width as it was.
int MainWindowController::panelWidth() const
{
    SidePanel* presets = m_panels[PanelPresets];
    return presets && presets->view() ? presets->view()->width() : PlaceholderSidePanel::kPanelWidth;
}

void MainWindowController::addPanel(SidePanel* panel)
{
    QWidget* view = panel ? panel->view() : nullptr;
    if (!view)
        return;
    view->setParent(m_panelArea);
    // Parks the view just past the right edge of the area, where it waits hidden until
    // makePanelVisible moves it in.
    view->setGeometry(m_panelArea->width(), 0, view->width(), m_mainViewsContainer->height());
    view->stackUnder(m_mainViewsContainer);
    view->hide();
}

QRect MainWindowController::containerTarget(bool panelOpen) const
{
    // Widths come from the container's parent, so an interrupted slide never
    // leaves the area a little too narrow or too wide.
    const QRect area = m_panelArea->rect();
    // An area 1000 wide with panels 250 wide leaves the container 750 while a panel is open and
    // the full 1000 otherwise.
    return QRect(0, 0, area.width() - (panelOpen ? panelWidth() : 0), area.height());
}

bool MainWindowController::isSliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

// Opens, swaps or closes the side panel. Null closes the open one, and so does passing the panel
// that is already open. Opening and closing can slide; a swap happens at once. The order below
// counts: the panel callbacks run while m_currentPanel still holds the old value, and the
// controls, the fast preview mode and the layout are worked out from the new one.
void MainWindowController::setPanel(SidePanel* panel, bool animate)
{
    if (!panel && !m_currentPanel)
        return;
    // The manual panels are refused without a focus photo, and whatever is open stays open.
    if (panel && !hasFocusImage()
        && (panel == m_panels[PanelAdjustmentsManual] || panel == m_panels[PanelEffectsManual]))
        return;
    // This makes the buttons toggles: a second click on an open panel's button arrives here with
    // that same panel and closes it.
    if (panel == m_currentPanel)
        panel = nullptr;

    // A new request ends a running slide where it is; its completion must not
    // show a panel that is no longer open.
    m_slide->stop();
    SidePanel* previous = m_currentPanel;
    if (previous && previous->view()) {
        previous->view()->hide();
        previous->view()->move(m_panelArea->width(), 0);
    }
    const QRect target = containerTarget(panel != nullptr);
    // True when exactly one side is null, that is on opening or closing. Both null has returned at
    // the top, so the other branch is a swap, for which the container keeps its width.
    if ((previous == nullptr) != (panel == nullptr)) {
        if (animate) {
            // Remembered for slideFinished, which shows the panel once the container has made
            // room. It is null for a closing slide.
            m_slidingPanel = panel;
            m_slide->setStartValue(m_mainViewsContainer->geometry());
            m_slide->setEndValue(target);
            m_slide->start();
        } else {
            m_mainViewsContainer->setGeometry(target);
            makePanelVisible(panel);
        }
    } else {
        m_mainViewsContainer->setGeometry(target);
        makePanelVisible(panel);
    }

    if (previous)
        previous->sidePanelDidDisappear(previous);
    if (panel)
        panel->sidePanelDidAppear(panel);
    m_currentPanel = panel;
    refreshPanelControls();
    const bool fast = layoutRequiresFastPreview();
    if (m_previewController && m_previewController->fastPreviewMode() != fast)
        m_previewController->setFastPreviewMode(fast);
    // Leaving the fast preview lets the app controller take up the photos left unfinished.
    if (!fast) {
        if (AppController* app = appController())
            app->processUnfinishedImagesIfRequired();
    }
    if (m_currentLayout == MainWindowLayoutBrowser && panel
        && (panel == m_panels[PanelCropStraighten] || panel == m_panels[PanelAdjustmentsManual]
            || panel == m_panels[PanelEffectsManual]))
        setLayout(MainWindowLayoutPreview);
    // Closing gives slot -1 and stores an empty name, so the next start opens no panel. Of the
    // names stored, setUp acts on that of the presets panel alone.
    const int slot = slotOf(panel);
    UserDefaults::standard().setValue(kLastUsedPanel, slot >= 0 ? panelName(Panel(slot)) : QString());
}

// Runs when a slide reaches its end. The pending panel is taken out and cleared in one step. A
// panel that is no longer the current one is not shown; null, after a closing slide, still goes on
// so that the preview is refreshed at its new size.
void MainWindowController::slideFinished()
{
    SidePanel* panel = std::exchange(m_slidingPanel, nullptr);
    if (panel && panel != m_currentPanel)
        return;
    makePanelVisible(panel);
}

void MainWindowController::makePanelVisible(SidePanel* panel)
{
    if (panel && panel->view()) {
        const QRect container = m_mainViewsContainer->geometry();
        QWidget* view = panel->view();
        // The view goes flush against the container's right edge as it is now, so the container
        // must have its final geometry before this call.
        view->setGeometry(container.x() + container.width(), 0, view->width(), container.height());
        view->show();
    }
    if (m_previewController)
        m_previewController->refresh();
}

// Finds the slot by identity, since the sender may be the menu item, the toolbar action, the
// button or one of the customize buttons. A sender that matches none leaves the panel null, which
// closes the open one.
void MainWindowController::changePanel(QObject* sender)
{
    int slot = -1;
    for (int i = 0; i < PanelCount && slot < 0; ++i) {
        if (sender && (sender == m_miShowPanel[i] || sender == m_tbPanelActions[i] || sender == m_tbPanel[i]))
            slot = i;
    }
    if (slot < 0 && sender && sender == m_buttonPanelAdjustmentsCustomize)
        slot = PanelAdjustmentsManual;
    if (slot < 0 && sender && sender == m_buttonPanelEffectsCustomize)
        slot = PanelEffectsManual;
    SidePanel* panel = slot >= 0 ? m_panels[slot] : nullptr;
    // Checked before setPanel changes m_currentPanel, so tips are asked for when a panel is being
    // opened and not when the click closes it. The tips wait a second, and the timer is dropped if
    // this controller goes away first.
    if (panel && panel != m_currentPanel) {
        const qint32 page = kPanels[slot].tipPage;
        QTimer::singleShot(1000, this, [this, page] {
            requestTip(page, false, 10.0);
            if (page == TipPageAdjustmentsManual)
                requestTip(TipPageDetailGroup, false, 60.0);
            if (page != TipPageMetadata && page != TipPageCropping)
                requestTip(TipPageFastPreview, false, 60.0);
        });
    }
    setPanel(panel, true);
}

// With an empty requester no tips are shown.
void MainWindowController::requestTip(qint32 page, bool forced, double minDelay)
{
    if (m_tipRequester)
        m_tipRequester(page, forced, minDelay);
}

// ---- Focus photo ----

void MainWindowController::setupKVO()
{
    AppController* app = appController();
    if (m_kvoEnabled || !app)
        return;
    m_focusConnection
        = connect(app, &AppController::focusImageChanged, this, &MainWindowController::focusImageChanged);
    m_kvoEnabled = true;
}

void MainWindowController::disableKVO()
{
    if (!m_kvoEnabled)
        return;
    disconnect(m_focusConnection);
    m_kvoEnabled = false;
}

// When the focus photo is gone, a panel other than presets has nothing to work on and is closed.
// setPanel refreshes the panel controls only if it runs, so they are refreshed here as well.
void MainWindowController::focusImageChanged()
{
    if (!hasFocusImage() && m_currentPanel && m_currentPanel != m_panels[PanelPresets])
        setPanel(nullptr, true);
    refreshLayoutControls();
    refreshBrowserControls();
    refreshPanelControls();
}

// Swaps the preview inside the image view area. The old controller is not deleted; its widget
// moves to the parking widget. Null is ignored, so the area keeps the preview it has.
void MainWindowController::setPreviewController(PreviewAreaController* controller)
{
    if (!controller || controller == m_previewController)
        return;
    if (m_previewController && m_previewController->previewWidget())
        parkView(m_previewController->previewWidget());
    m_previewController = controller;
    if (QWidget* view = controller->previewWidget())
        putInto(m_imageViewArea, view);
}

// ---- Geometry ----

void MainWindowController::layOutMainArea()
{
    const bool open = m_currentPanel != nullptr;
    const QRect target = containerTarget(open);
    if (isSliding()) {
        m_slide->setEndValue(containerTarget(m_slidingPanel != nullptr));
    } else {
        m_mainViewsContainer->setGeometry(target);
    }
    for (SidePanel* panel : m_panels) {
        QWidget* view = panel ? panel->view() : nullptr;
        if (!view)
            continue;
        // QRect counts its right edge inside the rectangle, so a container 750 wide has right()
        // 749 and the panel starts at 750. A current panel still waiting for its slide is not
        // visible and stays outside with the others.
        if (open && panel == m_currentPanel && view->isVisible())
            view->setGeometry(target.right() + 1, 0, view->width(), target.height());
        else
            view->setGeometry(m_panelArea->width(), 0, view->width(), target.height());
    }
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // The window's own events are watched for drags only.
    if (watched == m_window.get()) {
        // A key that keyDown takes stops here; any other goes on to the window's usual handling.
        if (event->type() == QEvent::KeyPress && keyDown(static_cast<QKeyEvent*>(event)))
            return true;
        return handleDragEvent(event) || QObject::eventFilter(watched, event);
    }
    // The panel area's filter is active before these two exist, and the destructor clears
    // m_splitView again. The code below uses both.
    if (!m_splitView || !m_slide) // still being built
        return QObject::eventFilter(watched, event);
    if (watched == m_panelArea && event->type() == QEvent::Resize)
        layOutMainArea();
    else if (watched == m_splitView && event->type() == QEvent::Resize && m_dividerPending
        && m_currentLayout == MainWindowLayoutBrowserAndPreview)
        placeDivider();
    else if (watched == m_splitView->handle(1) && event->type() == QEvent::MouseButtonPress) {
        // The focus cell is kept visible while the divider moves only when it
        // was visible before.
        ImageBrowserView* view = m_browserController ? m_browserController->view() : nullptr;
        // A null view gives false, so dragging the divider doesn't scroll a browser that isn't
        // there.
        m_scrollToFocus = view && view->cellIsVisible(view->focusImageIndex());
    }
    return QObject::eventFilter(watched, event);
}

// ---- Export presets manager ----

void MainWindowController::toggleShowExportPresetsManager(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_presetsManagerWindow) {
        // Closing writes the presets files and comes back through presetManagerDidClose.
        QPointer<PresetsManagerWindow> window = m_presetsManagerWindow;
        // Cleared before the close so that presetManagerDidClose doesn't recognise the sender and
        // leaves the deletion to this method. The local QPointer turns null if closing already
        // destroyed the window.
        m_presetsManagerWindow = nullptr;
        window->close();
        if (window)
            window->deleteLater();
    } else {
        PresetsManager* presets = PresetsManager::sharedPresetsManager();
        auto* window = new PresetsManagerWindow(presets->exportPresetsController(), presets);
        connect(window, &PresetsManagerWindow::didClose, this, &MainWindowController::presetManagerDidClose);
        m_presetsManagerWindow = window;
        window->show();
        window->raise();
        window->activateWindow();
    }
    updateMenuItemShowExportPresetsManager();
    emit exportPresetsManagerToggleRequested();
}

PresetsManagerWindow* MainWindowController::presetsManagerWindow() const
{
    return m_presetsManagerWindow;
}

// Handles a manager window closed by the user. The deletion is deferred because the signal comes
// from that window, whose code is still running. When the toggle closes it the pointer is already
// null, and only the menu title is updated.
void MainWindowController::presetManagerDidClose(QObject* sender)
{
    if (sender && sender == m_presetsManagerWindow.data()) {
        m_presetsManagerWindow->deleteLater();
        m_presetsManagerWindow = nullptr;
    }
    updateMenuItemShowExportPresetsManager();
}

// The title follows m_presetsManagerWindow, so this must come after the pointer has been changed.
void MainWindowController::updateMenuItemShowExportPresetsManager()
{
    if (m_miShowExportPresetsManager)
        m_miShowExportPresetsManager->setText(m_presetsManagerWindow
                ? QStringLiteral("Close Export Presets Manager")
                : QStringLiteral("Show Export Presets Manager"));
}

// ---- Export progress ----

void MainWindowController::showExportProgressView()
{
    m_stack->setCurrentWidget(m_exportProgressSubview);
}

void MainWindowController::hideExportProgressView()
{
    m_stack->setCurrentWidget(m_mainWindowContentView);
}

// A maximum of zero or less becomes 1, which keeps the division in setExportProgressValue defined.
// Setting the range also ends an indeterminate display.
void MainWindowController::setExportProgressMaximum(double maximum)
{
    m_exportMaximum = maximum > 0 ? maximum : 1.0;
    m_exportViewProgress->setRange(0, StatusLineView::kProgressSteps);
}

void MainWindowController::setExportProgressValue(double value)
{
    // The value is scaled to the bar's fixed number of steps: 2 of a maximum of 8 fills a quarter
    // of them. Values outside the range stop at the ends.
    const double fraction = std::clamp(value / m_exportMaximum, 0.0, 1.0);
    m_exportViewProgress->setValue(int(std::lround(fraction * StatusLineView::kProgressSteps)));
}

// An empty range is how QProgressBar is told to show a busy indicator. Going back restores the
// range but not a value, which the next setExportProgressValue supplies.
void MainWindowController::setExportProgressIndeterminate(bool indeterminate)
{
    if (indeterminate)
        m_exportViewProgress->setRange(0, 0);
    else
        m_exportViewProgress->setRange(0, StatusLineView::kProgressSteps);
}

void MainWindowController::setExportMessage(const QString& message)
{
    m_exportViewMessage->setText(message);
}

// Fits the picture into the label with its proportions kept. Small pictures are enlarged too: 100
// by 50 in a box of 200 by 200 becomes 200 by 100. A null image empties the label.
void MainWindowController::setExportImage(const QImage& image)
{
    if (image.isNull()) {
        m_exportViewImage->clear();
        return;
    }
    const QSize box = m_exportViewImage->size().expandedTo(QSize(200, 200));
    m_exportViewImage->setPixmap(
        QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
