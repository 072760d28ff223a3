/*
 * Builds a real main window around a stub application and a fake registry of share targets, then
 * checks that buttons, menus and keys follow the application's state. Window does the wiring in a
 * fixed order: settings file, sinks, controllers, registry and batch check, then showing, then
 * setUp(). Tests fill the registry before building a Window, and change photos, selection and
 * flags afterwards. The menu tests compare QAction trees through leaves() and the tag, selector
 * and represented object on the items. The tag arithmetic and the fading of a disabled icon are
 * tested on hand-made widgets, without a Window.
 */
#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainToolbarButton.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "platform/appkit/SharingServiceRegistry.h"
#include "platform/defaults/UserDefaults.h"
#include "views/ImageBrowserView.h"
#include "views/PreviewAreaController.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using MW = MainWindowController;

// Handlers of the photo actions that other parts of the controller bring.
class StubApp : public AppController {
    Q_OBJECT
public:
    // Q_INVOKABLE puts these handlers in the meta-object, where they can be found by name at run
    // time. Empty bodies are enough, since the tests look at which buttons are enabled and not at
    // what a handler does.
    Q_INVOKABLE void transformImages(QObject*) { }
    Q_INVOKABLE void copySelectedImageSettings(QObject*) { }
    Q_INVOKABLE void pasteImageSettings(QObject*) { }
    Q_INVOKABLE void resetImageSettings(QObject*) { }
    Q_INVOKABLE bool hasImageSettingsToPaste() const { return clipboard; }
    bool clipboard = false;
};

// Hands out its two public lists in the order a test filled them. Window gets a raw pointer to it,
// so it has to outlive the Window; the fixture member does, as each Window is local to a test
// body.
class FakeRegistry : public SharingServiceRegistry {
public:
    QList<SharingService> shareServices() const override { return share; }
    QList<SharingService> photoLibraryServices() const override { return libraries; }
    QList<SharingService> share;
    QList<SharingService> libraries;
};

SharingService service(const QString& title, const QString& id = QString())
{
    SharingService s;
    s.title = title;
    s.desktopId = id;
    return s;
}

class Window {
public:
    // The members app and controller are already constructed when this body runs, so the settings
    // file is switched before the wiring and setUp(), but not before their constructors.
    explicit Window(const QString& defaultsFile, FakeRegistry* registry)
    {
        UserDefaults::standard().setStorageFile(defaultsFile);
        app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        controller.setAppController(&app);
        app.setMainWindowController(&controller);
        controller.setTipRequester([](qint32, bool, double) {});
        controller.setSharingServiceRegistry(registry);
        // The check reads the busy field each time it is called, so a test can change the flag
        // later without installing a new check.
        controller.setBatchBusyCheck([this] { return busy; });
        controller.window()->resize(1200, 800);
        controller.showWindow();
        // A constructor cannot use ASSERT_TRUE, which returns from the function, so a window that
        // fails to appear is recorded and set-up goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
        controller.setUp();
    }
    // Runs while both members are still alive. After it the controller is destroyed before app,
    // because members go in reverse order of declaration, and by then app no longer points to it.
    ~Window() { app.setMainWindowController(nullptr); }

    // A count of 3 adds /p/0.jpg to /p/2.jpg. The events are processed afterwards so that updates
    // queued by the additions are delivered before the test continues; a count of 0 does only
    // that.
    void addPhotos(int count)
    {
        for (int i = 0; i < count; ++i)
            app.imagesArrayController()->addObject(ImageObject::create(QStringLiteral("/p/%1.jpg").arg(i)));
        QApplication::processEvents();
    }

    StubApp app;
    MW controller;
    bool busy = false;
};

// Walks the menu depth first and keeps menu order, so two menus of the same structure give lists
// that can be compared index by index. Separators and the items that open submenus are left out;
// an empty submenu adds nothing.
QList<QAction*> leaves(QMenu* menu)
{
    QList<QAction*> out;
    for (QAction* a : menu->actions()) {
        if (a->menu())
            out += leaves(a->menu());
        else if (!a->isSeparator())
            out.append(a);
    }
    return out;
}

// Looks at the top level only and returns null when no text matches exactly. Callers use the
// result at once, so the title must exist there.
QAction* itemTitled(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions()) {
        if (a->text() == title)
            return a;
    }
    return nullptr;
}

// GoogleTest makes a new fixture for each test, so every test starts with its own settings
// directory and an empty registry.
class MainWindowMenusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString defaults() const { return m_dir.filePath(QStringLiteral("defaults.ini")); }
    QTemporaryDir m_dir;
    FakeRegistry m_registry;
};

TEST_F(MainWindowMenusTest, BrowserControlsFollowSelectionBatchAndClipboard)
{
    // The enabled list is complete: a button missing from it must be disabled. The selected values
    // are indexes into the photos shown.
    struct Case {
        int shown;
        QList<qint64> selected;
        bool busy;
        bool clipboard;
        QStringList enabled;
    };
    const QStringList turns { "tbRotateCCW", "tbRotateCW", "tbRotate180", "tbFlipHoriz", "tbFlipVert" };
    // Each row isolates a rule. Without photos a full clipboard still leaves only import. One
    // selected photo allows copying settings, two do not, while pasting needs a selection and a
    // full clipboard. A busy batch takes away just the five turn and flip buttons, as the fourth
    // row shows.
    const QList<Case> cases {
        { 0, {}, false, true, { "tbImport" } },
        { 3, {}, false, true, { "tbImport", "tbExportAllShownImages" } },
        { 3, { 1 }, false, false,
            QStringList { "tbImport", "tbRemove", "tbExport", "tbExportAllShownImages", "tbCopySettings",
                "tbResetImageSettings" }
                + turns },
        { 3, { 1 }, true, true,
            { "tbImport", "tbRemove", "tbExport", "tbExportAllShownImages", "tbCopySettings",
                "tbPasteSettings", "tbResetImageSettings" } },
        { 3, { 0, 2 }, false, true,
            QStringList { "tbImport", "tbRemove", "tbExport", "tbExportAllShownImages", "tbPasteSettings",
                "tbResetImageSettings" }
                + turns },
    };
    const QStringList all = QStringList { "tbImport", "tbRemove", "tbExport", "tbExportAllShownImages",
        "tbCopySettings", "tbPasteSettings", "tbResetImageSettings" }
        + turns;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shown << " shown, " << c.selected.size() << " selected, busy "
                                        << c.busy << ", clipboard " << c.clipboard);
        Window w(defaults(), &m_registry);
        w.addPhotos(c.shown);
        w.busy = c.busy;
        w.app.clipboard = c.clipboard;
        w.app.imagesArrayController()->setSelectionIndexes(c.selected);
        // The busy and clipboard flags are plain fields that announce nothing, so the buttons have
        // to be refreshed by hand after setting them.
        w.controller.refreshBrowserControls();
        for (const QString& name : all) {
            QToolButton* button = w.controller.toolbarButton(name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            EXPECT_EQ(button->isEnabled(), c.enabled.contains(name)) << name.toStdString();
        }
        if (c.busy) {
            // The batch processor running dry asks for the refresh itself.
            w.busy = false;
            w.controller.refreshBrowserControls();
            EXPECT_TRUE(w.controller.toolbarButton("tbRotateCW")->isEnabled());
        }
    }
}

TEST_F(MainWindowMenusTest, PanelControlsTitlesAndDisabledShortcuts)
{
    Window w(defaults(), &m_registry);
    MW& c = w.controller;
    // Without a focus photo the panel key does nothing, and the menu shows it disabled.
    QTest::keyClick(c.window(), Qt::Key_A);
    EXPECT_EQ(c.currentPanel(), nullptr);
    // The panels from 1 up need a focus photo. PanelPresets, expected to be enabled without one,
    // is therefore not in this range.
    for (int p = 1; p < MW::PanelCount; ++p)
        EXPECT_FALSE(c.panelButton(MW::Panel(p))->isEnabled()) << p;
    EXPECT_TRUE(c.panelButton(MW::PanelPresets)->isEnabled());
    // In Qt menu text a doubled ampersand stands for one literal ampersand; a single one would
    // mark a mnemonic.
    EXPECT_EQ(
        c.panelMenuItem(MW::PanelCropStraighten)->text(), QStringLiteral("Show Crop && Straighten Panel"));

    w.addPhotos(1);
    w.app.setFocusImage(w.app.shownImages().first());
    QTest::keyClick(c.window(), Qt::Key_A);
    ASSERT_EQ(c.currentPanel(), c.panelController(MW::PanelAdjustments));
    EXPECT_TRUE(c.panelButton(MW::PanelAdjustments)->isChecked());
    // The open panel's wording turns from Show to Hide in both places, but only the tooltip names
    // the key. The Info panel, still closed, keeps Show.
    EXPECT_EQ(c.panelButton(MW::PanelAdjustments)->toolTip(), QStringLiteral("Hide Adjustments Panel (A)"));
    EXPECT_EQ(c.panelMenuItem(MW::PanelAdjustments)->text(), QStringLiteral("Hide Adjustments Panel"));
    EXPECT_EQ(c.panelButton(MW::PanelInfo)->toolTip(), QStringLiteral("Show Info Panel (I)"));
}

TEST_F(MainWindowMenusTest, ShareItemsAndMenuCopies)
{
    // The lists are filled before the Window exists, because its constructor passes the registry
    // on and runs setUp().
    m_registry.share = { service("Email"), service("Viewer", "viewer.desktop") };
    m_registry.libraries = { service("Library One", "one.desktop"), service("Library Two", "two.desktop") };
    Window w(defaults(), &m_registry);
    MW& c = w.controller;

    const QList<QAction*> share = c.shareMenu()->actions();
    ASSERT_EQ(share.size(), 2);
    EXPECT_EQ(share[0]->text(), QStringLiteral("Email"));
    EXPECT_EQ(share[1]->text(), QStringLiteral("Viewer"));
    EXPECT_EQ(ActionRouter::tagOf(share[0]), 2);
    // The item carries the whole service as a value, so the target can be told by its desktopId
    // and not just by its title.
    EXPECT_EQ(share[1]->property("representedObject").value<SharingService>().desktopId,
        QStringLiteral("viewer.desktop"));
    // The photo libraries follow the separator, best first.
    QMenu* software = c.exportToSoftwareMenuItem()->menu();
    const QList<QAction*> items = software->actions();
    const qsizetype sep = items.indexOf(c.exportToSoftwareSeparator());
    // The entries up to and including the separator number sep + 1, and the two libraries follow.
    // With the separator at index 4, the menu would hold 7 items.
    ASSERT_EQ(items.size(), sep + 3);
    EXPECT_EQ(items[sep + 1]->text(), QStringLiteral("Library One"));
    EXPECT_EQ(items[sep + 2]->text(), QStringLiteral("Library Two"));
    EXPECT_EQ(ActionRouter::tagOf(items[sep + 1]), 1);

    // The all-shown copy: every leaf at any depth raised by 100, submenu items keep theirs.
    QMenu* selected = c.menuExportSelectedImages();
    QMenu* all = c.menuExportAllShownImages();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(c.exportAllShownImagesMenuItem()->menu(), all);
    const QList<QAction*> a = leaves(selected);
    const QList<QAction*> b = leaves(all);
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype i = 0; i < a.size(); ++i) {
        // The copies must be separate QAction objects, otherwise raising a tag in one menu would
        // raise it in the other too: 2 has to stay 2 here while its copy becomes 102.
        EXPECT_NE(a[i], b[i]);
        EXPECT_EQ(a[i]->text(), b[i]->text());
        EXPECT_EQ(ActionRouter::selectorOf(a[i]), ActionRouter::selectorOf(b[i]));
        EXPECT_EQ(ActionRouter::tagOf(b[i]), ActionRouter::tagOf(a[i]) + 100) << a[i]->text().toStdString();
    }
    for (QAction* item : all->actions()) {
        if (item->menu())
            EXPECT_EQ(ActionRouter::tagOf(item), 0);
    }
    // The two items share a title but need different keys, since Qt treats one key sequence on two
    // active actions as ambiguous and triggers neither.
    EXPECT_EQ(itemTitled(selected, "Export to files")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(itemTitled(all, "Export to files")->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (QAction* item : leaves(selected) + leaves(all)) {
        if (item->text() != QLatin1String("Export to files"))
            EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
    }

    // The context menu has its own copies, of the raised menu for all shown photos.
    QMenu* ctxSelected = c.browserContextMenuExportSelectedImages()->menu();
    QMenu* ctxAll = c.browserContextMenuExportAllShownImages()->menu();
    QMenu* ctxReset = c.browserContextMenuResetImageSettings()->menu();
    ASSERT_TRUE(ctxSelected && ctxAll && ctxReset);
    EXPECT_TRUE(ctxSelected != selected && ctxAll != all && ctxReset != c.menuResetImageSettings());
    EXPECT_EQ(ActionRouter::tagOf(leaves(ctxSelected).first()), 0);
    EXPECT_EQ(ActionRouter::tagOf(leaves(ctxAll).first()), 100);
    EXPECT_EQ(leaves(ctxReset).size(), leaves(c.menuResetImageSettings()).size());
    // The tags are gathered in leaf order, so this also fixes the order of the targets: two share
    // services with 2, then two libraries with 1, then the same four raised by 100.
    QStringList tags;
    for (QMenu* menu : { selected, all })
        for (QAction* item : leaves(menu))
            if (ActionRouter::selectorOf(item) == "startSharingWithService")
                tags << QString::number(ActionRouter::tagOf(item));
    EXPECT_EQ(tags, QStringList({ "2", "2", "1", "1", "102", "102", "101", "101" }));
}

TEST_F(MainWindowMenusTest, AddValueRaisesLeavesAtAnyDepth)
{
    QMenu top;
    QAction* leaf = top.addAction("a");
    leaf->setProperty("tag", 2);
    QMenu* sub = top.addMenu("sub");
    // A non-zero tag of its own shows that the submenu's item is really left alone: a raised one
    // would read 107 and a cleared one 0.
    sub->menuAction()->setProperty("tag", 7);
    QAction* inner = sub->addMenu("deeper")->addAction("b");
    inner->setProperty("tag", 2);
    MW::addValueToAllItemTagsInMenu(100, &top);
    EXPECT_EQ(ActionRouter::tagOf(leaf), 102);
    EXPECT_EQ(ActionRouter::tagOf(inner), 102);
    EXPECT_EQ(ActionRouter::tagOf(sub->menuAction()), 7);
}

TEST_F(MainWindowMenusTest, WindowKeysReachFilterAndBrowser)
{
    Window w(defaults(), &m_registry);
    MW& c = w.controller;
    w.addPhotos(3);
    ImageBrowserView* browser = c.browserController()->view();
    w.app.imagesArrayController()->setSelectionIndexes({ 0 });
    w.app.setFocusImage(w.app.shownImages().first());
    QApplication::processEvents();

    // "/" typed in the browser selects the filter's text.
    c.fieldFilterImages()->setText(QStringLiteral("abc"));
    c.assignFirstResponder();
    // Layout 0 gives the keyboard focus to the browser, and layout 1 further down gives it to the
    // preview. The focus is assigned again after each change of layout.
    c.setLayout(0);
    c.assignFirstResponder();
    ASSERT_TRUE(browser->hasFocus());
    QTest::keyClick(browser, Qt::Key_Slash);
    EXPECT_TRUE(c.fieldFilterImages()->hasFocus());
    EXPECT_EQ(c.fieldFilterImages()->selectedText(), QStringLiteral("abc"));
    c.fieldFilterImages()->clear();

    // Left or Right elsewhere moves the browser's focus.
    c.setLayout(1);
    c.assignFirstResponder();
    QWidget* preview = c.previewController()->previewWidget();
    ASSERT_TRUE(preview->hasFocus() || preview->isAncestorOf(QApplication::focusWidget()));
    // The key goes to whichever widget has the focus, which may be a child of the preview widget.
    // The browser never receives it directly, yet its focus index moves from 0 to 1 and back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    EXPECT_EQ(browser->focusImageIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    EXPECT_EQ(browser->focusImageIndex(), 0);
}

TEST_F(MainWindowMenusTest, DisabledToolbarIconIsFaded)
{
    QWidget host;
    host.resize(80, 80);
    auto* button = new MainToolbarButton(&host);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setAutoRaise(true);
    QPixmap glyph(32, 32);
    glyph.fill(Qt::black);
    button->setIcon(QIcon(glyph));
    button->setIconSize(QSize(32, 32));
    button->setGeometry(0, 0, 60, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // Adds up how much darker each pixel is than the corner pixel at (1, 1), taken as background;
    // lighter pixels count as 0. On a background of lightness 240 a black pixel adds 240, and at
    // 30 percent opacity it becomes 168 and adds 72, giving the ratio 0.3.
    const auto darkness = [&] {
        const QImage image = button->grab().toImage();
        const QColor background = image.pixelColor(1, 1);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += std::max(0, background.lightness() - image.pixelColor(x, y).lightness());
        return sum;
    };
    const double enabled = darkness();
    button->setEnabled(false);
    const double disabled = darkness();
    // A blank grab would give 0 and make the ratio below meaningless. The tolerance then accepts
    // ratios from 0.24 to 0.36, which leaves room for rounding and smoothed edges.
    ASSERT_GT(enabled, 0);
    EXPECT_NEAR(disabled / enabled, 0.3, 0.06);
}

} // namespace

#include "MainWindowMenusTest.moc"
