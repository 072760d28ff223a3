/*
 * Gives overlay tests a real, exposed window with its own controllers, a fresh defaults file, a
 * beep counter and a clock they set by hand. SetUp installs callbacks that capture the fixture in
 * process-wide hooks, and TearDown clears them, since they would otherwise outlive it.
 */
#pragma once

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "help/HelpOverlayView.h"
#include "help/TipPage.h"
#include "platform/defaults/UserDefaults.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// A shown main window at 1200 x 800 over its own controller and defaults, in
// which overlays open; beeps are counted and the tip clock is the test's.
class OverlayWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The storage is redirected before anything is written, so a test never touches the user's
        // own defaults.
        UserDefaults::standard().setStorageFile(m_dir.filePath(QStringLiteral("defaults.ini")));
        UserDefaults::standard().setValue(QStringLiteral("tipPagesToHide"), 0);
        m_app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        m_window.setAppController(&m_app);
        m_app.setMainWindowController(&m_window);
        m_window.window()->resize(1200, 800);
        m_window.showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.window()));
        m_window.setUp();
        HelpOverlayView::setMainWindowControllerSource([this] { return &m_window; });
        HelpOverlayView::setBeeper([this] { ++m_beeps; });
        TipPage::setClock([this] { return m_now; });
        TipPage::resetSession();
        settle();
    }
    void TearDown() override
    {
        TipPage::resetSession();
        // Overlays still fading need the window and the hooks, so the wait comes before these are
        // cleared.
        settle();
        HelpOverlayView::setBeeper(nullptr);
        // The window goes with the fixture; later overlays find none.
        HelpOverlayView::setMainWindowControllerSource(nullptr);
        TipPage::setClock(nullptr);
        m_app.setMainWindowController(nullptr);
    }
    // Lets closed overlays finish their restore and removal.
    static void settle() { QTest::qWait(1100); }
    static void key(QWidget* w, Qt::Key k, const QString& text)
    {
        // Sends both halves of a keystroke, straight to the widget and whatever the focus, because
        // overlays also act on release.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
    void focusPhoto()
    {
        auto photo = ImageObject::create(QStringLiteral("/p/a.jpg"));
        m_app.imagesArrayController()->addObject(photo);
        // Runs events queued by the addition before the photo gets the focus.
        QApplication::processEvents();
        m_app.setFocusImage(photo);
    }

    QTemporaryDir m_dir;
    // Members are destroyed in reverse order, so the window goes before the controller it points
    // to.
    AppController m_app;
    MainWindowController m_window;
    int m_beeps = 0;
    double m_now = 1000.0;
};
