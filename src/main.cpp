// The glimmora executable: one instance per user. A second start hands its
// photos to the running one and ends; the first makes the application's
// objects, shows the main window and imports the photos it was given.
#include "app/AppDelegate.h"
#include "app/MainInterface.h"
#include "app/MainWindowController.h"
#include "app/StatusFileReporter.h"
#include "engine/BufferPool.h"
#include "platform/appkit/SingleInstance.h"
#include "platform/appkit/TerminationSignals.h"
#include "platform/foundation/AppIdentity.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMainWindow>

int main(int argc, char** argv)
{
    GLMCPP::BufferPool::configureAllocator();
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(AppIdentity::infoValue(QStringLiteral("CFBundleShortVersionString")));
    QApplication::setQuitOnLastWindowClosed(false);

    // The platform's own options are gone from argv; what is left are photos
    // and folders, made absolute here because the running instance has
    // another working directory.
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath()));

    const QString serverName = SingleInstance::defaultServerName();
    if (SingleInstance::sendToRunningInstance(serverName, paths))
        return 0;
    SingleInstance instance(serverName);
    if (!instance.listen())
        return SingleInstance::sendToRunningInstance(serverName, paths) ? 0 : 1;

    MainInterface ui;
    AppDelegate* delegate = ui.appDelegate();
    QObject::connect(&instance, &SingleInstance::pathsReceived, &ui, &MainInterface::handOver);
    TerminationSignals terminationSignals;
    QObject::connect(&terminationSignals, &TerminationSignals::terminationRequested, delegate,
        [delegate] { delegate->terminateWithoutAlerts(); });

    StatusFileReporter::fromEnvironment(ui.appController(), &ui);
    StatusFileReporter::announceFirstPaint(
        ui.mainWindowController()->window(), [delegate] { delegate->terminateWithoutAlerts(); });

    delegate->applicationDidFinishLaunching();
    if (!paths.isEmpty())
        delegate->openFiles(paths);
    return app.exec();
}
