#pragma once

#include "app/AppController.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QAction;
class QMenu;
class QSessionManager;
class QWidget;

// The application delegate: the root from which documents, the batch processor and
// the export engine reach the application controller, and the owner of the
// application's life: the launch with its run counter and update probe, files
// handed over by the desktop or a second start, the one way to quit (through the
// quit warning) and the termination steps. There is one per process, made with
// the main window; until then shared() is null. GUI thread only.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    // Registers the user defaults before anything reads them.
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;

    // The delegate of the process, or null while there is none.
    static AppDelegate* shared();

    // The application controller (non-owning; owned with the main window).
    AppController* appController() const { return m_appController; }
    void setAppController(AppController* controller) { m_appController = controller; }

    // How many photos the document holds, as the quit warning sees it; by
    // default the application controller's photos (tests count their own).
    void setImportedPhotoCount(std::function<qsizetype()> count) { m_importedPhotoCount = std::move(count); }

    // Shows the main window, starts the update probe on every launch but the
    // first and stores the run counter plus one at once.
    void applicationDidFinishLaunching();
    // Paths handed over by the desktop or a second start: the window is shown
    // (and restored when minimised), then the paths go unchanged to the import.
    void openFiles(const QStringList& paths);
    // The application was started again without paths: the window is shown and
    // raised. Answers whether the window was minimised.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    // Closing the main window is a quit request, never a silent end.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    enum class TerminateReply { Now, Cancel };
    // The quit warning: held back by an alert while photos are imported, unless
    // the user switched it off.
    TerminateReply applicationShouldTerminate();
    // The termination steps: a running export is aborted and waited for, the
    // batch processor stopped, the presets and the preset for new photos saved,
    // the temporary directory removed, and on every seventh run (with alerts)
    // the user asked for feedback. Runs once; later calls do nothing.
    void applicationWillTerminate(bool withAlerts = true);
    bool hasTerminated() const { return m_terminated; }

    // The one way to quit (menu item, shortcut, closing the main window):
    // through the quit warning, then the termination steps, then the event
    // loop ends.
    Q_INVOKABLE void terminate(QObject* sender = nullptr);
    // A termination signal: the steps without any alert, then the loop ends.
    void terminateWithoutAlerts();
    // The session ends (logout): the quit warning when the session lets us
    // ask, cancelling the logout on "Cancel".
    void commitDataRequest(QSessionManager& manager);

    // The update probe: on a background queue (blocked while it reads), reads
    // the product's update feed over https and, when it answers, has the update
    // client check it on the GUI thread; else logs one line. Returns at once.
    void checkForUpdates();
    // The product web page (host and path, no scheme) whose feed the probe reads.
    static QString defaultProductWebPage();
    QString productWebPage() const { return m_productWebPage; }
    void setProductWebPage(const QString& webPage) { m_productWebPage = webPage; }
    // Whether this launch has started the probe.
    bool updateProbeStarted() const { return m_updateProbeStarted; }
    // The feed address of a product web page (host and path, no scheme), or
    // absent after the log line when it does not answer. Blocks the calling thread.
    static std::optional<QUrl> probeUpdateFeed(const QString& webPage);
    // The update feed of a product web page: https, its "download" directory.
    static QUrl updateFeedAddress(const QString& webPage);

    // Context help of a control taken from its tool tip, shown at the mouse.
    static void showToolTipAsContextHelp(QWidget* sender);
    // The context help the control carries (its "What's This?" text), shown at the mouse.
    static void showContextHelpFor(QWidget* sender);
    // Opens the address in the control's tool tip, from its first "http://" on.
    static void openWebpageInToolTip(QWidget* sender);

    // Gives every item of the menu and its submenus, depth first, the action
    // (called with the item); items that open a submenu are left alone. An
    // item's earlier connections of triggered() are replaced.
    static void setTarget(QObject* target, const std::function<void(QAction*)>& action, QMenu* menu);
    // Whether the menu or a submenu holds an item, not opening a submenu, with
    // exactly this title.
    static bool menuContainsItemWithTitle(const QMenu* menu, const QString& title);

signals:
    // Paths to import, unchanged.
    void openFilesRequested(const QStringList& paths);
    // The user agreed to give feedback: the feedback page is to be opened.
    void feedbackPageRequested();
    // The update probe has ended; answered tells whether the feed was there.
    void updateProbeFinished(bool answered);
    // The termination steps have run; the event loop ends next.
    void terminated();

private:
    void finishTermination();
    void waitForExportAndBatchToStop();
    void askForFeedback();
    void showMainWindow();

    QPointer<AppController> m_appController;
    std::function<qsizetype()> m_importedPhotoCount;
    QString m_productWebPage;
    bool m_updateProbeStarted = false;
    bool m_terminated = false;
    bool m_quitting = false;
};
