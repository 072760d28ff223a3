/*
 * Runs the application's life from launch to exit: it shows the main window, counts launches,
 * probes for updates and decides whether a quit may go ahead. A quit passes from terminate() or
 * commitDataRequest() through applicationShouldTerminate(), which may ask the user, to
 * applicationWillTerminate(), which stops running work and then saves. m_terminated makes that
 * last stage run once, and m_quitting blocks a second terminate() while the first is still asking.
 * The launch count kept in the user defaults decides both the update probe and the feedback
 * question. The rest are helpers for menus and context help.
 */
#include "app/AppDelegate.h"

#include "app/AppController.h"
#include "app/MainWindowController.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/dispatch/GlobalQueue.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/foundation/FilePath.h"
#include "platform/foundation/Log.h"
#include "platform/update/UpdateClient.h"
#include "presets/PresetsManager.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenu>
#include <QSessionManager>
#include <QThread>
#include <QWhatsThis>
#include <QWidget>
#include <atomic>

namespace {

// Atomic, so that shared() can be read from a thread other than the one that creates or destroys
// the delegate.
std::atomic<AppDelegate*> s_shared { nullptr };

// The update feed's file in the page's "download" directory.
const char* const kUpdateFeedName = "glimmora-update.json";

constexpr qint64 kMaxRunNumber = 999999;
// How long termination waits for a running export and the batch to stop.
constexpr qint64 kStopWaitMs = 5000;

const QString kRunNumber = QStringLiteral("runNumber");

} // namespace

AppDelegate::AppDelegate(QObject* parent)
    : QObject(parent)
    , m_productWebPage(defaultProductWebPage())
{
    // Defaults are registered here so that they are in place before the launch reads any setting.
    AppController::registerDefaults();
    s_shared = this;
}

AppDelegate::~AppDelegate()
{
    AppDelegate* self = this;
    // Clears the pointer only if it still names this object, so destroying an older delegate does
    // not unset a newer one.
    s_shared.compare_exchange_strong(self, nullptr);
}

QString AppDelegate::defaultProductWebPage()
{
    return AppIdentity::infoValue(QStringLiteral("AppWebPage"));
}

AppDelegate* AppDelegate::shared()
{
    return s_shared.load();
}

void AppDelegate::showMainWindow()
{
    MainWindowController* controller = m_appController ? m_appController->mainWindowController() : nullptr;
    if (!controller)
        return;
    // A minimised window must be restored first; raising and activating alone would leave it
    // minimised.
    controller->showWindow();
    if (QMainWindow* window = controller->window()) {
        if (window->isMinimized())
            window->showNormal();
        window->raise();
        window->activateWindow();
    }
}

// A stored count of 0 means the first launch: no probe is made and 1 is stored. The count restarts
// at 1 after passing the limit: 999999 is followed by 1000000, and that by 1.
void AppDelegate::applicationDidFinishLaunching()
{
    UserDefaults& defaults = UserDefaults::standard();
    const qint64 run = defaults.integerValue(kRunNumber);
    showMainWindow();
    if (run > 0) {
        m_updateProbeStarted = true;
        checkForUpdates();
    }
    defaults.setValue(kRunNumber, run <= kMaxRunNumber ? run + 1 : 1);
    defaults.sync();
}

void AppDelegate::openFiles(const QStringList& paths)
{
    // The window comes up first, so that it is already there when the listeners of the signal
    // start on the files.
    showMainWindow();
    emit openFilesRequested(paths);
}

// True is returned just for a minimised window; a hidden one has already been shown here.
bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    MainWindowController* controller = m_appController ? m_appController->mainWindowController() : nullptr;
    if (!controller)
        return false;
    if (!hasVisibleWindows)
        controller->showWindow();
    QMainWindow* window = controller->window();
    return window && window->isMinimized();
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate()
{
    UserDefaults& defaults = UserDefaults::standard();
    qsizetype photos = 0;
    // A count supplied from outside takes precedence over the controller's own list.
    if (m_importedPhotoCount)
        photos = m_importedPhotoCount();
    else if (m_appController)
        photos = m_appController->images().size();
    // Nobody is asked when there are no photos to lose or when the warning has been switched off.
    if (!defaults.boolValue(QStringLiteral("showQuitWithoutSavingWarning")) || photos <= 0)
        return TerminateReply::Now;

    Alert alert;
    alert.style = Alert::Style::Informational;
    alert.messageText = QStringLiteral("Export results before quitting!");
    alert.informativeText = QStringLiteral(
        "Due to the automatic-first workflow assuming that you might want to save only some of the results, "
        "changes are not saved automatically when the application quits.\n\nPlease export final images (or "
        "their settings) before quitting to save the desired results.");
    alert.buttons = { QStringLiteral("Quit"), QStringLiteral("Cancel") };
    alert.suppressionText = QStringLiteral("Do not show this message again");
    const AlertResponse response = AlertPresenter::run(alert);
    // The choice is stored whichever button was pressed, so it also counts when the quit is
    // cancelled.
    if (response.suppressed)
        defaults.setValue(QStringLiteral("showQuitWithoutSavingWarning"), false);
    return response.button == 0 ? TerminateReply::Now : TerminateReply::Cancel;
}

// Asks the export and the batch to stop, then waits until both report that they are idle or 5
// seconds have passed. Termination goes on in either case. It has to run on the GUI thread, whose
// events it processes.
void AppDelegate::waitForExportAndBatchToStop()
{
    ExportEngine& exportEngine = ExportEngine::sharedExportEngine();
    if (exportEngine.isExportInProgress())
        exportEngine.abortExport();
    BatchProcessor* batch = BatchProcessor::sharedBatchProcessor();
    batch->terminateProcessing();
    // The export worker and the photo jobs report on the GUI thread, so the
    // wait keeps its events flowing, but not the user's.
    QElapsedTimer waited;
    waited.start();
    while ((exportEngine.isExportInProgress() || batch->isProcessing()) && waited.elapsed() < kStopWaitMs) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(2);
    }
}

void AppDelegate::applicationWillTerminate(bool withAlerts)
{
    if (m_terminated)
        return;
    // Set before the wait below, which processes events: a second call arriving from one of them
    // returns at once.
    m_terminated = true;

    // The work has to stop before presets are written and the temporary directory is removed.
    waitForExportAndBatchToStop();
    PresetsManager* presets = PresetsManager::sharedPresetsManager();
    presets->writePresetFiles();
    presets->savePresetAppliedToNewImagesInUserDefaults();
    // Saved before the feedback alert, so the settings are already stored while it is open; the
    // second sync picks up what the alert changes.
    UserDefaults::standard().sync();
    AppController::removeTemporaryDirectory();
    // The directory that holds every process's own, once none is left in it.
    QDir().rmdir(
        FilePath::appendingPathComponent(QDir::tempPath(), AppController::applicationBundleIdentifier()));
    if (withAlerts)
        askForFeedback();
    UserDefaults::standard().sync();
    emit terminated();
}

// The launch has already raised the count, so one that began at 0 asks on launches 7, 14, 21 and
// so on, until the user suppresses the question.
void AppDelegate::askForFeedback()
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString name = AppController::applicationName(true, false);
    const qint64 run = defaults.integerValue(kRunNumber);
    if (run <= 0 || run % 7 != 0 || !defaults.boolValue(QStringLiteral("askForFeedbackOrMASReview")))
        return;
    Alert alert;
    alert.style = Alert::Style::Informational;
    alert.messageText = QStringLiteral("%1 Feedback").arg(name);
    alert.informativeText
        = QStringLiteral("Would you like to tell us how we can further improve %1 for your needs?").arg(name);
    alert.buttons = { QStringLiteral("Give feedback"), QStringLiteral("No, thanks") };
    // Escape counts as "No, thanks", the button at index 1.
    alert.escapeButton = 1;
    alert.suppressionText = QStringLiteral("Do not show this message again");
    const AlertResponse response = AlertPresenter::run(alert);
    if (response.button == 0)
        emit feedbackPageRequested();
    if (response.suppressed)
        defaults.setValue(QStringLiteral("askForFeedbackOrMASReview"), false);
}

void AppDelegate::terminate(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_terminated || m_quitting)
        return;
    m_quitting = true;
    const TerminateReply reply = applicationShouldTerminate();
    // Released after the answer, so a quit that was cancelled can be tried again later.
    m_quitting = false;
    if (reply == TerminateReply::Cancel)
        return;
    applicationWillTerminate(true);
    QCoreApplication::exit(0);
}

// Skips both the export warning and the feedback question, for quits during which the user cannot
// or need not be asked again.
void AppDelegate::terminateWithoutAlerts()
{
    applicationWillTerminate(false);
    QCoreApplication::exit(0);
}

void AppDelegate::commitDataRequest(QSessionManager& manager)
{
    if (m_terminated)
        return;
    // The session manager must grant interaction before a dialog may appear; if it refuses, the
    // application quits without asking.
    if (manager.allowsInteraction()) {
        const TerminateReply reply = applicationShouldTerminate();
        // Gives the permission back as soon as the answer is in, since other applications may be
        // waiting for their turn to ask.
        manager.release();
        if (reply == TerminateReply::Cancel) {
            // Cancels the whole session's shutdown, not just this application's quit.
            manager.cancel();
            return;
        }
    }
    terminateWithoutAlerts();
}

QUrl AppDelegate::updateFeedAddress(const QString& webPage)
{
    QString base = webPage;
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(QStringLiteral("https://%1/download/%2").arg(base, QString::fromLatin1(kUpdateFeedName)));
}

std::optional<QUrl> AppDelegate::probeUpdateFeed(const QString& webPage)
{
    // Only https: the feed decides what the user is told to install, so it
    // is never read over a connection anyone on the way could change.
    const QUrl address = updateFeedAddress(webPage);
    // An empty answer counts as failure. The read holds up its thread until it is done, which is
    // why checkForUpdates() calls this from a background queue.
    if (!UpdateClient::readHttps(address).isEmpty())
        return address;
    Log::line(QStringLiteral("Cannot get the version info from %1").arg(address.toString()));
    return std::nullopt;
}

void AppDelegate::checkForUpdates()
{
    // The page is copied into the task, so the background thread does not touch the delegate,
    // which may be destroyed meanwhile.
    GlobalQueue::async([webPage = m_productWebPage, self = QPointer<AppDelegate>(this)] {
        const std::optional<QUrl> feed = probeUpdateFeed(webPage);
        // The result goes back to the main thread, where the QPointer is tested and the update
        // client set up. The client is set up even if the delegate is gone by then.
        MainQueue::async([self, feed] {
            if (self)
                emit self->updateProbeFinished(feed.has_value());
            if (!feed)
                return;
            UpdateClient* client = UpdateClient::shared();
            client->setFeedUrl(*feed);
            client->setAutomaticallyChecksForUpdates(false);
            client->setSendsSystemProfile(false);
            client->checkForUpdatesInBackground();
        });
    });
}

void AppDelegate::showToolTipAsContextHelp(QWidget* sender)
{
    if (!sender || sender->toolTip().isEmpty())
        return;
    QWhatsThis::showText(QCursor::pos(), sender->toolTip(), sender);
}

void AppDelegate::showContextHelpFor(QWidget* sender)
{
    if (!sender || sender->whatsThis().isEmpty())
        return;
    QWhatsThis::showText(QCursor::pos(), sender->whatsThis(), sender);
}

void AppDelegate::openWebpageInToolTip(QWidget* sender)
{
    if (!sender)
        return;
    const QString tip = sender->toolTip();
    const qsizetype start = tip.indexOf(QLatin1String("http://"));
    if (start < 0)
        return;
    // Everything from the address to the end of the tip is parsed strictly, so the address must
    // come last: text after it makes the URL invalid and nothing opens.
    const QUrl url(tip.mid(start), QUrl::StrictMode);
    if (url.isValid() && !url.host().isEmpty())
        UrlOpener::open(url);
}

// Walks the menu and its submenus and connects the plain items to the action, which receives the
// item that was triggered. An entry that opens a submenu is not connected itself.
void AppDelegate::setTarget(QObject* target, const std::function<void(QAction*)>& action, QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* item : menu->actions()) {
        if (QMenu* submenu = item->menu()) {
            setTarget(target, action, submenu);
            continue;
        }
        if (item->isSeparator())
            continue;
        // Drops all earlier connections of the signal, so calling this twice does not run the
        // action twice.
        QObject::disconnect(item, &QAction::triggered, nullptr, nullptr);
        // With a target as context the connection ends when the target is destroyed; without one
        // it lasts as long as the item.
        QObject::connect(item, &QAction::triggered, target ? target : item, [action, item] { action(item); });
    }
}

// Searches submenus as well, but a submenu's own title is not compared. The text must match
// exactly, including any "&" that marks a shortcut letter.
bool AppDelegate::menuContainsItemWithTitle(const QMenu* menu, const QString& title)
{
    if (!menu)
        return false;
    for (const QAction* item : menu->actions()) {
        if (const QMenu* submenu = item->menu()) {
            if (menuContainsItemWithTitle(submenu, title))
                return true;
            continue;
        }
        if (!item->isSeparator() && item->text() == title)
            return true;
    }
    return false;
}
