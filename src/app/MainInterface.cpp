#include "app/MainInterface.h"

#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/ModelConnections.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "export/StatusManager.h"
#include "help/QuickStartWizard.h"
#include "panels/PanelAdjustmentsController.h"
#include "panels/PanelAdjustmentsManualController.h"
#include "panels/PanelPresetsController.h"
#include "presets/PresetsManager.h"
#include "views/ImageViewController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QTimer>

MainInterface::MainInterface(QObject* parent)
    : QObject(parent)
{
    // The delegate comes first: it registers the defaults the others read.
    m_appDelegate = new AppDelegate(this);
    m_appController = new AppController(this);
    m_mainWindowController = new MainWindowController(this);
    // The window's status line is the application's.
    m_statusManager = m_mainWindowController->statusManager();

    m_appDelegate->setAppController(m_appController);
    m_appController->setMainWindowController(m_mainWindowController);
    m_mainWindowController->setAppController(m_appController);
    // The preview area: the real preview in place of the window's placeholder.
    auto* preview = new ImageViewController(m_appController, this);
    m_mainWindowController->setPreviewController(preview);
    preview->awakeFromNib();
    QPointer<AppController> controller = m_appController;
    m_appDelegate->setImportedPhotoCount(
        [controller] { return controller ? controller->images().size() : 0; });
    connect(
        m_appDelegate, &AppDelegate::openFilesRequested, m_appController, &AppController::scanImagesAtPaths);
    // Agreeing to give feedback at termination opens the feedback page.
    connect(m_appDelegate, &AppDelegate::feedbackPageRequested, m_appController, [controller] {
        if (controller)
            controller->openSupportOrFeedbackOnline(nullptr);
    });

    // The status line shows the batches' progress; its stop button stops them.
    BatchProcessor* batch = BatchProcessor::sharedBatchProcessor();
    batch->setStatusManager(m_statusManager);
    // A photo that cannot be loaded leaves the document.
    connect(
        batch, &BatchProcessor::imageLoadFailed, m_appController, [controller](const BatchImagePtr& image) {
            if (auto photo = std::dynamic_pointer_cast<ImageObject>(image); photo && controller)
                controller->imagesArrayController()->removeObjects({ photo });
        });
    ExportEngine::sharedExportEngine().setProgressView(m_mainWindowController);
    // The side panels live as long as the window. Presets saved from the
    // copy-settings dialog go into the presets panel's tree.
    auto* presets
        = new PanelPresetsController(PresetsManager::sharedPresetsManager(), m_mainWindowController);
    presets->setAppController(m_appController);
    presets->receiveNewPresetsFrom(m_appController);
    m_mainWindowController->setPanelController(MainWindowController::PanelPresets, presets);
    auto* adjustments = new PanelAdjustmentsController(m_mainWindowController);
    adjustments->setAppController(m_appController);
    m_mainWindowController->setPanelController(MainWindowController::PanelAdjustments, adjustments);
    auto* manual = new PanelAdjustmentsManualController(m_mainWindowController);
    manual->setAppController(m_appController);
    manual->setPreviewsController(preview);
    preview->setGrayPointPickerTarget(manual);
    m_mainWindowController->setPanelController(MainWindowController::PanelAdjustmentsManual, manual);
    ModelConnections::connectAll(m_mainWindowController);
    // The guide is offered once the window has loaded, until the user has closed it.
    m_mainWindowController->setQuickStartHook([] { QuickStartWizard::showWizardForced(false); });
    m_mainWindowController->setUp();

    m_mainWindowController->window()->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::commitDataRequest, m_appDelegate, &AppDelegate::commitDataRequest,
        Qt::DirectConnection);
    // An end of the event loop that did not come through the quit path still
    // saves the presets and removes the temporary files.
    connect(qGuiApp, &QCoreApplication::aboutToQuit, m_appDelegate,
        [delegate = m_appDelegate] { delegate->applicationWillTerminate(false); });
}

MainInterface::~MainInterface()
{
    ExportEngine& exportEngine = ExportEngine::sharedExportEngine();
    exportEngine.setProgressView(nullptr);
    BatchProcessor::sharedBatchProcessor()->setStatusManager(nullptr);
}

StatusManager* MainInterface::statusManager() const
{
    return m_statusManager;
}

void MainInterface::handOver(const QStringList& paths)
{
    if (paths.isEmpty()) {
        QMainWindow* window = m_mainWindowController->window();
        if (m_appDelegate->applicationShouldHandleReopen(window->isVisible()))
            window->showNormal();
        window->raise();
        window->activateWindow();
        return;
    }
    m_appDelegate->openFiles(paths);
}

bool MainInterface::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched == m_mainWindowController->window()
        && !m_appDelegate->hasTerminated()) {
        // The window stays; the quit path decides, after the close has been handled.
        event->ignore();
        QTimer::singleShot(0, m_appDelegate, [delegate = m_appDelegate] { delegate->terminate(); });
        return true;
    }
    return QObject::eventFilter(watched, event);
}
