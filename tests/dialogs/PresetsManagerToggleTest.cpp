/*
 * Checks that one command of the main window opens and closes the presets manager, and that the
 * menu item's text and the stored window pointer follow, also when the window is closed directly.
 */
#include "app/MainWindowController.h"
#include "dialogs/DialogFixture.h"
#include "dialogs/PresetsManagerWindow.h"
#include "support/QtPrinters.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

TEST_F(DialogTest, TheMainWindowTogglesTheManagerWindowAndFollowsItsClosing)
{
    MainWindowController main;
    QAction* item = main.showExportPresetsManagerMenuItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Show Export Presets Manager");
    PresetsManager::sharedPresetsManager()->setExportPresets({ preset("A") });

    main.toggleShowExportPresetsManager(nullptr);
    // A QPointer turns null when its object is deleted, so it can still be tested at the end.
    QPointer<PresetsManagerWindow> first = main.presetsManagerWindow();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(item->text(), "Close Export Presets Manager");
    const QString file = UserDefaults::standard().stringValue("exportPresetsFile");
    // Removed first, so that finding it again later proves the closing wrote it.
    QFile::remove(file);
    main.toggleShowExportPresetsManager(nullptr);
    EXPECT_EQ(main.presetsManagerWindow(), nullptr);
    EXPECT_EQ(item->text(), "Show Export Presets Manager");
    EXPECT_TRUE(QFile::exists(file)); // closing wrote the files
    QTest::qWait(0);
    // Deferred deletions wait for an event loop; sending them here destroys the closed window now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);

    // Each opening makes a new window; the user closing it clears it too.
    main.toggleShowExportPresetsManager(nullptr);
    PresetsManagerWindow* second = main.presetsManagerWindow();
    ASSERT_NE(second, nullptr);
    second->close();
    EXPECT_EQ(main.presetsManagerWindow(), nullptr);
    EXPECT_EQ(item->text(), "Show Export Presets Manager");
}
