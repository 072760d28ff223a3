/*
 * Drives a real main window with clicks, key presses and divider drags and checks what ends up
 * shown, stored and sent on for processing. Each test builds its windows over a defaults file in a
 * temporary directory, and a second window on the same file stands for a restart. What the
 * controllers hand out, photos and tip pages, is collected in lists the tests compare. Slides and
 * tip requests take time, so a test waits for them before it looks, except where the moment in
 * between is the point.
 */
#include "app/MainWindowController.h"

#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "export/StatusManager.h"
#include "help/TipPage.h"
#include "panels/PlaceholderSidePanel.h"
#include "panels/SidePanel.h"
#include "platform/defaults/UserDefaults.h"
#include "views/ImageBrowserView.h"
#include "views/PreviewAreaController.h"

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using MW = MainWindowController;

// The equality lets whole lists of requests be compared, in order. The delays are compared
// exactly, which works because they are passed on and not calculated.
struct TipRequest {
    qint32 page;
    double minDelay;
    bool operator==(const TipRequest&) const = default;
};

// One main window over its own application controller and defaults file,
// shown offscreen at a fixed size. Photos are recorded, never loaded; tip
// pages are recorded, never shown.
class Window {
public:
    // The order matters: the defaults file is chosen first, then the sinks and links are made, and
    // the window is shown and laid out before setUp. setUp restores the layout, the panel and the
    // divider, so a test must store such values before it creates the window.
    explicit Window(const QString& defaultsFile, bool setUp = true)
    {
        UserDefaults::standard().setStorageFile(defaultsFile);
        // The lists keep growing over the window's life. A test that wants to know what one step
        // sent clears them first.
        app.setPhotoSinks([this](const QList<ImageObjectPtr>& p) { loaded += p; },
            [this](const QList<ImageObjectPtr>& p) { processed += p; });
        controller.setAppController(&app);
        app.setMainWindowController(&controller);
        controller.setTipRequester([this](qint32 page, bool, double delay) { tips.append({ page, delay }); });
        // A known size leaves room for the divider's limits, 200 above and 150 below, and for a
        // side panel.
        controller.window()->resize(1200, 800);
        controller.showWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        QTest::qWait(20); // the toolbars lay out their buttons
        if (setUp)
            controller.setUp();
    }
    // The controller is a later member than the application controller and is destroyed before it,
    // so the link to it is cut first.
    ~Window() { app.setMainWindowController(nullptr); }

    // The first call with true creates one photo and adds it; later calls reuse it, so the focus
    // can come and go without the list growing. With false the photo stays in the list and only
    // the focus is lost.
    void focus(bool on)
    {
        if (on && !photo) {
            photo = ImageObject::create(QStringLiteral("/p/a.jpg"));
            app.imagesArrayController()->addObject(photo);
            // The browser takes the new photo one event-loop turn later.
            QApplication::processEvents();
        }
        app.setFocusImage(on ? photo : nullptr);
    }
    // A real mouse click, not a direct call: a disabled button ignores it, just as it would for a
    // user.
    void click(QToolButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void clickPanel(MW::Panel p) { click(controller.panelButton(p)); }
    SidePanel* panel(MW::Panel p) const { return controller.panelController(p); }
    void finishSlide() const
    {
        // Returns at once when nothing slides, and fails after 3 seconds if a slide never ends.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !controller.isSliding(); }, 3000));
    }

    AppController app;
    MW controller;
    ImageObjectPtr photo;
    QList<ImageObjectPtr> loaded;
    QList<ImageObjectPtr> processed;
    QList<TipRequest> tips;
};

// Each test gets its own directory, so values stored by one test cannot reach the next, while the
// windows within one test share a file.
class MainWindowControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString defaults() const { return m_dir.filePath(QStringLiteral("defaults.ini")); }
    QTemporaryDir m_dir;
};

TEST_F(MainWindowControllerTest, LayoutButtonsInstallTheAreasInTheirContainers)
{
    // A stored layout and the one a start makes of it. The preview alone, 2, needs a focus photo
    // that a start does not have, so it becomes 0. Numbers out of range, 7 and -1, become 1.
    struct Restore {
        QVariant stored;
        qint32 installed;
    };
    for (const Restore& r :
        { Restore { 0, 0 }, Restore { 1, 1 }, Restore { 2, 0 }, Restore { 7, 1 }, Restore { -1, 1 } }) {
        SCOPED_TRACE(r.stored.toInt());
        UserDefaults::standard().setStorageFile(defaults());
        UserDefaults::standard().setValue(QStringLiteral("lastUsedLayout"), r.stored);
        Window w(defaults());
        EXPECT_EQ(w.controller.currentLayout(), r.installed);
        EXPECT_FALSE(w.controller.mainViewsContainer()->layout()->isEmpty());
    }

    Window w(defaults());
    MW& c = w.controller;
    // The two areas are moved between parents and not created anew. Alone, an area sits directly
    // in the main container; in layout 1 both sit in the split view, the preview above the
    // browser. Visibility is checked too, since an area not in use may keep its old parent.
    const auto parentsAre = [&](qint32 layout) {
        switch (layout) {
        case 0:
            return c.imageBrowserArea()->parentWidget() == c.mainViewsContainer()
                && c.imageBrowserArea()->isVisible() && !c.imageViewArea()->isVisible()
                && !c.splitView()->isVisible();
        case 1:
            return c.splitView()->parentWidget() == c.mainViewsContainer()
                && c.imageViewArea()->parentWidget() == c.splitView()->widget(0)
                && c.imageBrowserArea()->parentWidget() == c.splitView()->widget(1)
                && c.splitView()->isVisible();
        default:
            return c.imageViewArea()->parentWidget() == c.mainViewsContainer()
                && c.imageViewArea()->isVisible() && !c.imageBrowserArea()->isVisible()
                && !c.splitView()->isVisible();
        }
    };
    // The preview alone needs a focus photo.
    w.click(c.layoutButton(2));
    // The click has no effect without a focus photo, and layout 1 stays.
    EXPECT_EQ(c.currentLayout(), 1);
    w.focus(true);
    // Starting from 1, this order goes through all six changes from one layout to another: 1-0,
    // 0-2, 2-1, 1-2, 2-0 and 0-1.
    for (qint32 layout : { 0, 2, 1, 2, 0, 1 }) {
        SCOPED_TRACE(layout);
        w.click(c.layoutButton(layout));
        EXPECT_EQ(c.currentLayout(), layout);
        EXPECT_TRUE(parentsAre(layout));
        EXPECT_EQ(UserDefaults::standard().integerValue(QStringLiteral("lastUsedLayout")), layout);
        // Buttons and menu items must agree, with exactly one of three checked in each set.
        for (qint32 other = 0; other < 3; ++other) {
            EXPECT_EQ(c.layoutButton(other)->isChecked(), other == layout);
            EXPECT_EQ(c.layoutMenuItem(other)->isChecked(), other == layout);
        }
    }
    testing::internal::CaptureStderr();
    // An unknown number is refused with a message and leaves the layout alone. The capture started
    // just above must be ended by reading it, or later messages would be swallowed.
    c.setLayout(5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Unsupported layout number 5 requested!\n");
    EXPECT_EQ(c.currentLayout(), 1);

    // The final image alone, as a double click in the browser asks.
    c.previewController()->setPreviewLayout(0);
    // Changes two things at once: the main layout goes to 2 and the preview's own layout from 0 to
    // 1.
    c.showFinalImagePreview();
    EXPECT_EQ(c.currentLayout(), 2);
    EXPECT_EQ(c.previewController()->previewLayout(), 1);
    // Back to 1, the starting point for the steps that follow.
    c.setLayout(1);

    // Next layout: 1 -> 2 only with a focus photo.
    c.setNextLayout(nullptr);
    EXPECT_EQ(c.currentLayout(), 2);
    c.setNextLayout(nullptr);
    EXPECT_EQ(c.currentLayout(), 0);
    c.setNextLayout(nullptr);
    // The third step has gone round from 0 to 1. Without the focus photo the next one passes over
    // 2 and lands on 0.
    w.focus(false);
    c.setNextLayout(nullptr);
    EXPECT_EQ(c.currentLayout(), 0);
    EXPECT_FALSE(c.layoutButton(2)->isEnabled());
}

// Drags the bar between the two areas with the mouse, as a user would, in two moves. Handle 1 is
// the one between widget 0 and widget 1. Positions are relative to the handle, which moves along,
// so callers read the resulting share back and do not derive it from dy.
void dragDivider(QSplitter* split, int dy)
{
    QWidget* handle = split->handle(1);
    const QPoint start = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + QPoint(0, dy / 2));
    QTest::mouseMove(handle, start + QPoint(0, dy));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start + QPoint(0, dy));
}

// The bar's own thickness is part of the whole height, so an even split gives slightly less than
// 0.5. The tolerance of 0.01 allows for that.
double topShare(const MW& c)
{
    return double(c.splitView()->widget(0)->height()) / c.splitView()->height();
}

TEST_F(MainWindowControllerTest, DividerIsKeptAcrossARestartWithinItsLimits)
{
    double share = 0;
    {
        Window w(defaults());
        ASSERT_EQ(w.controller.currentLayout(), 1);
        EXPECT_NEAR(topShare(w.controller), 0.5, 0.01);
        dragDivider(w.controller.splitView(), 120);
        share = topShare(w.controller);
        EXPECT_GT(share, 0.55);
        // What is stored is the inverse of the top share, whole height over top height: a share of
        // 0.6 is kept as about 1.667.
        const double stored
            = UserDefaults::standard().doubleValue(QStringLiteral("splitViewDividerPosition"));
        EXPECT_NEAR(stored, 1.0 / share, 1e-6);

        // Far beyond the window on purpose. The upper area stops at 200 pixels, and the drag
        // downwards leaves the lower one at least 150.
        dragDivider(w.controller.splitView(), -2000);
        EXPECT_EQ(w.controller.splitView()->widget(0)->height(), 200);
        dragDivider(w.controller.splitView(), 4000);
        EXPECT_GE(w.controller.splitView()->widget(1)->height(), 150);
        dragDivider(w.controller.splitView(), -4000);
        dragDivider(w.controller.splitView(), 0);
        const QSplitter* split = w.controller.splitView();
        // Placing the divider from code does not count as a user's move and stores nothing, hence
        // the small drag after it. The sizes add up to the full height less the bar.
        w.controller.splitView()->setSizes({ 300, split->height() - 300 - split->handleWidth() });
        dragDivider(w.controller.splitView(), 1); // one user move stores the new ratio
        // Read after the drag, because the drag may have shifted the divider away from 300.
        share = topShare(w.controller);
    }
    {
        Window again(defaults());
        // The heights are whole pixels, so the restored share can only come close to the old one.
        EXPECT_NEAR(topShare(again.controller), share, 0.005);
    }

    // Values that cannot place a divider read as 0: half the height.
    for (double bad : { 0.0, std::numeric_limits<double>::infinity(), std::nan(""), 0.5, -3.0 }) {
        SCOPED_TRACE(bad);
        // A usable value is at least 1, since the top cannot be higher than the whole. A stored
        // 0.5 would ask for a top of 1 / 0.5, twice the height, and -3 for one above the window.
        UserDefaults::standard().setValue(QStringLiteral("splitViewDividerPosition"), bad);
        Window w(defaults());
        EXPECT_NEAR(topShare(w.controller), 0.5, 0.01);
    }
}

// The Part's panel cases, each from a freshly set-up window: what is done,
// then the open panel, the layout, lastUsedPanel and the tip pages asked for.
TEST_F(MainWindowControllerTest, PanelDriverCases)
{
    struct Case {
        const char* name;
        const char* lastUsedPanel;
        qint32 layout;
        bool focus;
        std::function<void(Window&)> act;
        // Panel numbers start at 0, so a closed state needs a value outside them.
        int openPanel; // -1: none
        qint32 layoutAfter;
        const char* storedPanel; // null: not checked
        // In the order they are asked for. Rows that click a panel button list pages; rows that
        // open a panel through setPanel list none.
        QList<TipRequest> tips;
    };
    // Makes the action of a row from a list of buttons. Each slide ends before the next click, so
    // these rows test complete changes and not interrupted ones. The list is captured by value,
    // because the parameter is gone when the action runs.
    const auto clicks = [](QList<MW::Panel> panels) {
        return [panels](Window& w) {
            for (MW::Panel p : panels) {
                w.clickPanel(p);
                w.finishSlide();
            }
        };
    };
    // Closing the panel again asks for nothing more, and switching to the info panel adds that
    // panel's page behind these two.
    const QList<TipRequest> presetTips = { { TipPagePresets, 10.0 }, { TipPageFastPreview, 60.0 } };
    const Case cases[] = {
        { "restores the presets panel", "panelPresets", 1, false, [](Window&) {}, MW::PanelPresets, 1,
            "panelPresets", {} },
        { "restores no other panel", "panelEffects", 1, false, [](Window&) {}, -1, 1, nullptr, {} },
        { "opens with its tips", "", 1, true, clicks({ MW::PanelPresets }), MW::PanelPresets, 1,
            "panelPresets", presetTips },
        { "manual adjustments tips", "", 1, true, clicks({ MW::PanelAdjustmentsManual }),
            MW::PanelAdjustmentsManual, 1, "panelAdjustmentsManual",
            { { TipPageAdjustmentsManual, 10.0 }, { TipPageDetailGroup, 60.0 },
                { TipPageFastPreview, 60.0 } } },
        { "info tips", "", 1, true, clicks({ MW::PanelInfo }), MW::PanelInfo, 1, "panelInfo",
            { { TipPageMetadata, 10.0 } } },
        { "its button again closes it", "", 1, true, clicks({ MW::PanelPresets, MW::PanelPresets }), -1, 1,
            "", presetTips },
        { "switching", "", 1, true, clicks({ MW::PanelPresets, MW::PanelInfo }), MW::PanelInfo, 1,
            "panelInfo", presetTips + QList<TipRequest> { { TipPageMetadata, 10.0 } } },
        { "crop in layout 0 shows the preview", "", 0, true, clicks({ MW::PanelCropStraighten }),
            MW::PanelCropStraighten, 2, "panelCropStraighten", { { TipPageCropping, 10.0 } } },
        { "crop stays open back in layout 0", "", 0, true,
            [](Window& w) {
                // Opening the crop panel takes the window to layout 2, as in the row above. Going
                // back to the browser by hand must leave the panel open.
                w.clickPanel(MW::PanelCropStraighten);
                w.finishSlide();
                w.click(w.controller.layoutButton(0));
            },
            MW::PanelCropStraighten, 0, "panelCropStraighten", { { TipPageCropping, 10.0 } } },
        { "layout 0 replaces manual adjustments", "", 1, true,
            [](Window& w) {
                // With false the panel is there at once and there is no slide to wait for.
                w.controller.setPanel(w.panel(MW::PanelAdjustmentsManual), false);
                // Layout 0 hides the preview, and the manual panel gives way to PanelAdjustments,
                // which is also the one stored.
                w.click(w.controller.layoutButton(0));
                w.finishSlide();
            },
            MW::PanelAdjustments, 0, "panelAdjustments", {} },
        { "layout 0 replaces manual effects", "", 1, true,
            [](Window& w) {
                w.controller.setPanel(w.panel(MW::PanelEffectsManual), false);
                w.click(w.controller.layoutButton(0));
            },
            MW::PanelEffects, 0, "panelEffects", {} },
        { "manual panel refused without focus", "", 1, false,
            [](Window& w) { w.controller.setPanel(w.panel(MW::PanelEffectsManual), true); }, -1, 1, nullptr,
            {} },
        { "focus gone closes manual effects", "", 1, true,
            [](Window& w) {
                w.controller.setPanel(w.panel(MW::PanelEffectsManual), false);
                w.focus(false);
                // Losing the focus photo starts the closing slide right away, before any event is
                // run.
                EXPECT_TRUE(w.controller.isSliding());
                w.finishSlide();
            },
            -1, 1, "", {} },
        { "focus gone keeps presets", "", 1, true,
            [](Window& w) {
                w.controller.setPanel(w.panel(MW::PanelPresets), false);
                // Unlike the manual effects, the presets panel does not depend on a focus photo.
                w.focus(false);
            },
            MW::PanelPresets, 1, "panelPresets", {} },
        { "unknown sender closes", "", 1, true,
            [](Window& w) {
                w.controller.setPanel(w.panel(MW::PanelInfo), false);
                // An object that is neither a panel's button nor its menu item. No panel belongs
                // to it, so the open one is closed.
                QObject stranger;
                w.controller.changePanel(&stranger);
                w.finishSlide();
            },
            -1, 1, "", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standard().setStorageFile(defaults());
        // Both values are written for each row before the window exists, so nothing from the row
        // before carries over and set-up finds them.
        UserDefaults::standard().setValue(
            QStringLiteral("lastUsedPanel"), QString::fromLatin1(c.lastUsedPanel));
        UserDefaults::standard().setValue(QStringLiteral("lastUsedLayout"), c.layout);
        Window w(defaults());
        EXPECT_FALSE(w.controller.isSliding()); // a restored panel opens without a slide
        // Given only after set-up, so a panel is restored without a focus photo in each row.
        w.focus(c.focus);
        c.act(w);
        if (!c.tips.isEmpty())
            QTest::qWait(1100); // the tip requests come 1 s after the click
        // A null pointer stands for no open panel, and the checks below work with it unchanged.
        SidePanel* expected = c.openPanel < 0 ? nullptr : w.panel(MW::Panel(c.openPanel));
        EXPECT_EQ(w.controller.currentPanel(), expected);
        EXPECT_EQ(w.controller.currentLayout(), c.layoutAfter);
        if (c.storedPanel)
            EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("lastUsedPanel")), c.storedPanel);
        EXPECT_EQ(w.tips, c.tips);
        // Only the open panel is visible, right beside the main area.
        for (int i = 0; i < MW::PanelCount; ++i) {
            QWidget* view = w.panel(MW::Panel(i))->view();
            EXPECT_EQ(view->isVisible(), w.panel(MW::Panel(i)) == expected) << i;
        }
        const QWidget* container = w.controller.mainViewsContainer();
        const int full = container->parentWidget()->width();
        // An open panel takes its width from the main area exactly, so nothing overlaps and no gap
        // is left.
        EXPECT_EQ(container->width(), expected ? full - PlaceholderSidePanel::kPanelWidth : full);
        if (expected)
            EXPECT_EQ(expected->view()->x(), container->x() + container->width());
        EXPECT_EQ(w.controller.isPresetPanelShown(), expected == w.panel(MW::PanelPresets));
        EXPECT_EQ(
            w.controller.panelButton(MW::PanelPresets)->isChecked(), expected == w.panel(MW::PanelPresets));
    }
}

// The panels that show their changes through the fast preview hold back full
// processing; closing them sends the unprocessed photos.
TEST_F(MainWindowControllerTest, FastPreviewPanelsHoldBackProcessing)
{
    Window w(defaults());
    w.focus(true);
    // Indexed by panel number. Panels 1 and 6 let full processing run while they are open.
    const bool fast[MW::PanelCount] = { true, false, true, true, true, true, false };
    for (int i = 0; i < MW::PanelCount; ++i) {
        SCOPED_TRACE(i);
        // Cleared for each panel, so the list holds only what this panel's opening and closing
        // send.
        w.processed.clear();
        w.controller.setPanel(w.panel(MW::Panel(i)), false);
        EXPECT_EQ(w.controller.layoutRequiresFastPreview(), fast[i]);
        EXPECT_EQ(w.controller.previewController()->fastPreviewMode(), fast[i]);
        // Opening panel 1 or 6 sends the photo at once; with the others nothing goes out yet.
        EXPECT_EQ(w.processed.isEmpty(), fast[i]);
        w.controller.setPanel(nullptr, false);
        EXPECT_FALSE(w.controller.layoutRequiresFastPreview());
        // The list is not cleared between opening and closing, so for panels 1 and 6 the photo
        // sent on opening already counts here.
        EXPECT_FALSE(w.processed.isEmpty());
    }

    // An import while the presets panel is open loads but does not process.
    QTemporaryDir photos;
    // The scan looks at the disk, so this photo needs a real file, however small.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(photos.filePath(QStringLiteral("n.png"))));
    w.controller.setPanel(w.panel(MW::PanelPresets), false);
    w.loaded.clear();
    w.processed.clear();
    w.app.scanImagesAtPaths({ photos.filePath(QStringLiteral("n.png")) });
    // The photo is handed over within the call, with no event-loop turn in between.
    EXPECT_EQ(w.loaded.size(), 1);
    EXPECT_TRUE(w.processed.isEmpty());
    // The open panel's own button closes it, which releases what was held back.
    w.clickPanel(MW::PanelPresets);
    EXPECT_EQ(w.processed.size(), 2); // both photos lack a final image
}

// A slide interrupted by a new request: the area ends exactly as wide as
// before, and the first request's end shows no panel that is closed again.
TEST_F(MainWindowControllerTest, OpenAndCloseWithinASlideLeavesNoPanel)
{
    Window w(defaults());
    w.focus(true);
    QWidget* container = w.controller.mainViewsContainer();
    // Measured with no panel open, when the main area fills its parent. Both sequences below must
    // return to exactly this width.
    const int full = container->width();
    ASSERT_EQ(full, container->parentWidget()->width());

    // Closed again while the area is narrowing (within 50 ms of the click).
    w.clickPanel(MW::PanelEffects);
    // Goes on as soon as the area has begun to narrow, or after 30 ms. The result is not checked,
    // as the second click falls within the slide either way.
    QTest::qWaitFor([&] { return container->width() < full; }, 30);
    w.clickPanel(MW::PanelEffects);
    w.finishSlide();
    // Time for anything left over from the first request, which could still show its panel after
    // the slide is over.
    QTest::qWait(50);
    EXPECT_EQ(container->width(), full);
    EXPECT_EQ(w.controller.currentPanel(), nullptr);

    // No pixel of the panel's colour where the panel would lie. (The browser's own
    // antialiased text may take any gray, so the rest of the main area cannot tell.)
    const QImage shot = w.controller.mainWindowContentView()->grab().toImage();
    // The panel is recognised by its background colour in the picture of the window, since a panel
    // drawn by mistake need not show in the controller's state.
    const QRgb panelColour = w.panel(MW::PanelEffects)->view()->palette().color(QPalette::Window).rgb();
    // Counts in the strip at the right edge, as wide as a panel, taking every fourth pixel each
    // way. The lower bound of 0 keeps the start inside the picture if the window is narrower than
    // a panel.
    int panelPixels = 0;
    for (int y = 0; y < shot.height(); y += 4)
        for (int x = std::max(0, shot.width() - PlaceholderSidePanel::kPanelWidth); x < shot.width(); x += 4)
            panelPixels += shot.pixel(x, y) == panelColour;
    EXPECT_EQ(panelPixels, 0);

    // Open, switch during the slide, close: widths come back exactly.
    w.clickPanel(MW::PanelPresets);
    QTest::qWaitFor([&] { return container->width() < full; }, 30);
    w.clickPanel(MW::PanelInfo);
    // The second panel does not wait for the first one's slide: the area has its final width and
    // the new panel is visible right after the click.
    EXPECT_EQ(container->width(), full - PlaceholderSidePanel::kPanelWidth);
    EXPECT_TRUE(w.panel(MW::PanelInfo)->view()->isVisible());
    w.finishSlide();
    // The interrupted request must not bring its own panel up when its time comes.
    EXPECT_FALSE(w.panel(MW::PanelPresets)->view()->isVisible());
    w.clickPanel(MW::PanelInfo);
    w.finishSlide();
    EXPECT_EQ(container->width(), full);
}

// A widget with its own handler of an item, to stand first in the chain.
class FocusedHandler : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    Q_INVOKABLE void runImportImagesPanel(QObject* sender) { senders.append(sender); }
    Q_INVOKABLE void checkForUpdates() { ++checks; }
    // Keeps the sender of each call, to show that the triggered action itself is passed on.
    QList<QObject*> senders;
    int checks = 0;
};

TEST_F(MainWindowControllerTest, RouterValidatesBeforeMenusAndShortcuts)
{
    Window w(defaults());
    QAction* info = w.controller.panelMenuItem(MW::PanelInfo);
    QAction* presets = w.controller.panelMenuItem(MW::PanelPresets);
    QMenu* view = nullptr;
    // The menu is reached through one of its items: an action knows the widgets it was added to,
    // and the menu is one of them.
    for (QObject* o : info->associatedObjects()) {
        if (auto* menu = qobject_cast<QMenu*>(o))
            view = menu;
    }
    ASSERT_NE(view, nullptr);

    // Without a focus photo the info item is disabled when its menu opens.
    info->setEnabled(true);
    // Sends the signal a menu gives before it opens, without opening a popup.
    emit view->aboutToShow();
    EXPECT_FALSE(info->isEnabled());
    EXPECT_TRUE(presets->isEnabled());
    EXPECT_TRUE(w.controller.layoutMenuItem(0)->isEnabled());
    EXPECT_FALSE(w.controller.layoutMenuItem(2)->isEnabled());

    // The shortcut is validated when pressed: now with a focus photo it fires.
    w.focus(true);
    // Shortcuts reach only the active window.
    w.controller.window()->activateWindow();
    w.controller.window()->setFocus();
    // The new focus photo alone has not switched the item back on. A disabled action ignores its
    // shortcut, so the key press can only work if the check comes before it.
    ASSERT_FALSE(info->isEnabled());
    QTest::keyClick(w.controller.window(), Qt::Key_I);
    w.finishSlide();
    EXPECT_EQ(w.controller.currentPanel(), w.panel(MW::PanelInfo));
    w.focus(false);
    w.finishSlide();
    QTest::keyClick(w.controller.window(), Qt::Key_I);
    // Losing the focus photo has closed the info panel, and the key finds its item refused, so it
    // does not open again.
    EXPECT_EQ(w.controller.currentPanel(), nullptr);

    // The focus widget comes first in the chain, then the controllers.
    auto* handler = new FocusedHandler(w.controller.mainViewsContainer());
    handler->setFocusPolicy(Qt::StrongFocus);
    // A child added to a window already on screen stays hidden until it is shown, and a hidden
    // widget does not get the keyboard focus.
    handler->show();
    handler->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), handler);
    w.controller.importMenuItem()->trigger();
    EXPECT_EQ(handler->senders, (QList<QObject*> { w.controller.importMenuItem() }));
    w.controller.checkForUpdatesMenuItem()->trigger(); // a handler without a sender argument
    EXPECT_EQ(handler->checks, 1);
    // The focused widget has no such method, so the search goes on to the window controller.
    EXPECT_EQ(w.controller.actionRouter()->targetForSelector("changePanel"), &w.controller);
    // Nothing in the chain has this method, and the answer is a null target.
    EXPECT_EQ(w.controller.actionRouter()->targetForSelector("sortImagesBy"), nullptr);
    // With the widget gone the router must look again and not keep the old target; the next in
    // line for the import is the application controller.
    delete handler;
    EXPECT_EQ(w.controller.actionRouter()->targetForSelector("runImportImagesPanel"), &w.app);
}

} // namespace

#include "MainWindowControllerTest.moc"
