#include "app/MainInterface.h"

#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "help/QuickStartWizard.h"
#include "panels/PanelPresetsController.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/defaults/UserDefaults.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMainWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers each alert with button 1 at once, so a modal dialog cannot hold up the test.
struct AnsweringAlerts : AlertPresenter {
    QList<Alert> seen;
    AlertResponse runModal(const Alert& alert) override
    {
        seen.append(alert);
        return { 1, false };
    }
};

// The objects find each other the way the rest of the application looks for
// them, the quit and update items reach their handlers, files handed over are
// imported, a photo that fails to load leaves the document and the
// quick-start guide is offered.
TEST(MainInterface, LinksTheApplicationsObjects)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaults::standard().setStorageFile(dir.filePath("defaults.conf"));
    AnsweringAlerts alerts;
    AlertPresenter* previous = AlertPresenter::install(&alerts);
    {
        MainInterface ui;
        EXPECT_EQ(AppDelegate::shared(), ui.appDelegate());
        EXPECT_EQ(ui.appDelegate()->appController(), ui.appController());
        EXPECT_EQ(ui.appController()->mainWindowController(), ui.mainWindowController());
        EXPECT_EQ(ui.appController()->statusManager(), ui.statusManager());
        EXPECT_EQ(ui.mainWindowController()->statusManager(), ui.statusManager());
        // The cast fails if a mere placeholder sits in the presets slot.
        EXPECT_TRUE(
            dynamic_cast<PanelPresetsController*>(ui.mainWindowController()->panelPresetsController()));
        ActionRouter* router = ui.mainWindowController()->actionRouter();
        EXPECT_EQ(router->targetForSelector("terminate"), ui.appDelegate());
        EXPECT_EQ(router->targetForSelector("checkForUpdates"), ui.appController());

        const QString path = dir.filePath("a.png");
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(path));
        ui.appDelegate()->openFiles({ path });
        EXPECT_TRUE(ui.mainWindowController()->window()->isVisible());
        // Both waits share these 10 seconds; after that an assertion fails and nothing hangs.
        QDeadlineTimer deadline(10000);
        while (ui.appController()->images().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_EQ(ui.appController()->images().size(), 1);
        const ImageObjectPtr photo = ui.appController()->images().first();
        EXPECT_EQ(photo->path(), path);

        // The picture itself is good, so the failure is signalled by hand. The photo is gone as
        // soon as the signal returns, with no events run.
        emit BatchProcessor::sharedBatchProcessor()->imageLoadFailed(photo);
        EXPECT_TRUE(ui.appController()->images().isEmpty());

        // A first launch offers the quick-start guide.
        while (!QuickStartWizard::openWizard() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_NE(QuickStartWizard::openWizard(), nullptr);
        QuickStartWizard::openWizard()->closeOverlay();
    }
    // Destroying the interface must also clear the shared pointer.
    EXPECT_EQ(AppDelegate::shared(), nullptr);
    AlertPresenter::install(previous);
}

} // namespace
