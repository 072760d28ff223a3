// The main window's menus and toolbar: the photo menus and buttons, their
// states, the share menus, the menu copies and the keys the window routes.
#include "app/ActionRouter.h"
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainToolbarButton.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "export/BatchProcessor.h"
#include "export/ExportEngine.h"
#include "help/TipPage.h"
#include "platform/appkit/SharingServiceRegistry.h"
#include "presets/ImageSettings.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"
#include "views/PreviewAreaController.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>

namespace {

// A small picture for a toolbar button: a glyph of the application font.
QIcon glyphIcon(const QString& glyph)
{
    // The pixmap has 48 by 48 device pixels at a ratio of 2, so the painter works in 24 by 24
    // logical units. That is why the text rectangle is 24 wide and the font 20 high. The ratio
    // must be set before the painter is opened.
    QPixmap pixmap(48, 48);
    pixmap.setDevicePixelRatio(2.0);
    // A new pixmap has undefined content, so it is cleared before the glyph is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(20);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, glyph);
    p.end();
    return QIcon(pixmap);
}

// The new menu is a child of parent and dies with it unless it is reparented. When item is given,
// it receives the action that stands for the submenu in parent.
QMenu* subMenu(QMenu* parent, const QString& title, QAction** item = nullptr)
{
    QMenu* menu = parent->addMenu(title);
    if (item)
        *item = menu->menuAction();
    return menu;
}

} // namespace

// Adds to menus that already exist. The presets manager item must be in the File menu by now,
// because it is the anchor for both groups of File items. The Export All Shown, share and context
// submenus stay empty until generateShareMenus and makeExportMenuCopies run.
void MainWindowController::buildPhotoMenus(QMenu* file, QMenu* edit, QMenu* image, QMenu* help)
{
    // Creates an item at the end of the menu, gives it its selector and tag through the router,
    // and returns it so that a caller can set more on it. The menu passed in owns the item, which
    // matters for the scratch menus below.
    const auto add = [this](QMenu* menu, const QString& title, const char* selector, qint64 tag = 0,
                         const QKeySequence& key = QKeySequence()) {
        QAction* action = m_router->route(menu->addAction(title), selector, tag);
        if (!key.isEmpty())
            action->setShortcut(key);
        return action;
    };

    // File: after Import, before the presets manager item.
    QAction* beforeManager = m_miShowExportPresetsManager;
    QMenu scratch;
    add(&scratch, QStringLiteral("Remove Selected Images"), "removeSelectedImages");
    scratch.addSeparator();
    // The window is the parent here, not the scratch menu. The action of this submenu belongs to
    // the submenu itself, so it outlives the scratch menu without being reparented.
    m_menuExportSelectedImages = new QMenu(QStringLiteral("Export Selected Images"), m_window.get());
    scratch.addMenu(m_menuExportSelectedImages);
    // This item has no selector; makeExportMenuCopies later gives it a submenu.
    m_miExportAllShownImages = scratch.addAction(QStringLiteral("Export All Shown Images"));
    scratch.addSeparator();
    // Each action goes directly before the same anchor, so the group keeps its order.
    for (QAction* action : scratch.actions())
        file->insertAction(beforeManager, action);
    // When the manager item is the last one, value() yields null, and insertAction with a null
    // anchor appends. The second group therefore lands behind the manager item either way.
    QAction* afterManager = file->actions().value(file->actions().indexOf(beforeManager) + 1);
    QMenu scratch2;
    scratch2.addSeparator();
    add(&scratch2, QStringLiteral("Show Original Files in File Manager"), "showOriginalFilesInFinder");
    add(&scratch2, QStringLiteral("Move Original Files to Trash..."), "moveOriginalFilesToTrash");
    scratch2.addSeparator();
    // The role lets Qt move the item to the application menu on macOS.
    add(&scratch2, QStringLiteral("Preferences..."), "showPreferencesPanel")
        ->setMenuRole(QAction::PreferencesRole);
    for (QAction* action : scratch2.actions())
        file->insertAction(afterManager, action);
    // The scratch menus only carried the actions; they belong to the window.
    for (QAction* action : file->actions()) {
        // Without the new parent, the local scratch menus would delete these actions on return and
        // they would vanish from the File menu. The test leaves alone the items that were in the
        // menu before and the export submenu's action.
        if (action->parent() == &scratch || action->parent() == &scratch2)
            action->setParent(m_window.get());
    }

    // The export menu of the selected photos; its copy acts on all shown ones.
    QMenu* exp = m_menuExportSelectedImages;
    // makeExportMenuCopies finds this item in the copy by its exact text to change its shortcut,
    // so both strings must be changed together.
    add(exp, QStringLiteral("Export to files"), "exportImagesToFiles", 0, QKeySequence(Qt::CTRL | Qt::Key_S));
    add(exp, QStringLiteral("Export image settings"), "exportImageSettings");
    add(exp, QStringLiteral("Export original images with settings..."), "exportOriginalImagesWithSettings");
    exp->addSeparator();
    // The menu starts empty and is filled by generateShareMenus. Its object name is carried over
    // to its copies by copyMenu.
    m_shareMenu = new QMenu(QStringLiteral("Share"), m_window.get());
    m_shareMenu->setObjectName(QStringLiteral("ShareMenu"));
    exp->addMenu(m_shareMenu);
    m_miExportShare = m_shareMenu->menuAction();
    QMenu* software = subMenu(exp, QStringLiteral("Open in Application"), &m_miExportToSoftware);
    add(software, QStringLiteral("Scalora"), "startCompanionApplicationExport");
    add(software, QStringLiteral("Sigilon"), "startCompanionApplicationExport");
    add(software, QStringLiteral("Lightroom"), "startLightroomExport");
    // The separator marks the place where addSharingService inserts the photo library services. It
    // is last for now, and items behind it appear at set-up.
    m_miExportToSoftwareSeparator = software->addSeparator();

    // Edit: after Undo and Redo.
    edit->addSeparator();
    add(edit, QStringLiteral("Copy Settings..."), "copySelectedImageSettings", 0,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    add(edit, QStringLiteral("Paste Settings"), "pasteImageSettings", 0,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    edit->addSeparator();
    add(edit, QStringLiteral("Select All"), "selectAll", 0, QKeySequence::SelectAll);
    add(edit, QStringLiteral("Select None"), "selectNone", 0, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
    add(edit, QStringLiteral("Invert Selection"), "invertSelection", 0,
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I));
    edit->addSeparator();
    add(edit, QStringLiteral("Duplicate"), "duplicateSelectedImages", 0, QKeySequence(Qt::CTRL | Qt::Key_D));

    // Image: turns and mirrors carry their transformation codes.
    add(image, QStringLiteral("Rotate Left"), "transformImages", 2, QKeySequence(Qt::CTRL | Qt::Key_L));
    add(image, QStringLiteral("Rotate Right"), "transformImages", 1, QKeySequence(Qt::CTRL | Qt::Key_R));
    add(image, QStringLiteral("Rotate 180\u00B0"), "transformImages", 3);
    add(image, QStringLiteral("Flip Horizontally"), "transformImages", 4);
    add(image, QStringLiteral("Flip Vertically"), "transformImages", 5);
    image->addSeparator();
    m_menuResetImageSettings = subMenu(image, QStringLiteral("Reset"));
    add(m_menuResetImageSettings, QStringLiteral("Reset Adjustments"), "resetAdjustments");
    add(m_menuResetImageSettings, QStringLiteral("Clear Effects"), "clearEffects");
    add(m_menuResetImageSettings, QStringLiteral("Reset Transformations"), "resetTransformations");
    // The doubled ampersand shows as one; a single one would mark a keyboard mnemonic.
    add(m_menuResetImageSettings, QStringLiteral("Reset Crop && Straighten"), "resetCropStraighten");
    m_menuResetImageSettings->addSeparator();
    add(m_menuResetImageSettings, QStringLiteral("Restore Original"), "restoreOriginal");
    image->addSeparator();
    add(image, QStringLiteral("Next Image"), "showNextImage");
    add(image, QStringLiteral("Previous Image"), "showPreviousImage");
    add(image, QStringLiteral("Next Selected Image"), "focusOnNextSelectedImage");
    add(image, QStringLiteral("Previous Selected Image"), "focusOnPreviousSelectedImage");

    // Help: before Check for Updates.
    QMenu helpItems;
    add(&helpItems, QStringLiteral("User Guide"), "showUserGuide", 0, QKeySequence::HelpContents);
    add(&helpItems, QStringLiteral("Quick Start Guide"), "showQuickStartGuide");
    // This submenu is a child of the local helpItems menu, so it has to be given to the window
    // before the function ends.
    QMenu* tips = subMenu(&helpItems, QStringLiteral("Tips"));
    const std::pair<const char*, qint32> tipPages[] = { { "Presets", TipPagePresets },
        { "Crop && Straighten", TipPageCropping }, { "Adjustments", TipPageAdjustments },
        { "Manual Adjustments", TipPageAdjustmentsManual }, { "Detail Settings", TipPageDetailGroup },
        { "Effects", TipPageEffects }, { "Manual Effects", TipPageEffectsManual },
        { "Image Info", TipPageMetadata }, { "Copying Settings", TipPageCopySettings },
        { "Fast Preview", TipPageFastPreview }, { "Customizing", TipPageCustomize } };
    // The tip page number travels as the item's tag, so a single selector serves all the pages.
    for (const auto& [title, page] : tipPages)
        add(tips, QString::fromLatin1(title), "showTip", page);
    helpItems.addSeparator();
    const QString app = AppController::applicationName(true, false);
    add(&helpItems, QStringLiteral("%1 Web Page").arg(app), "openWebpage");
    // This item and the next share a selector and differ in the tag, 0 for support and 1 for
    // feedback.
    add(&helpItems, QStringLiteral("Support"), "openSupportOrFeedbackOnline", 0);
    add(&helpItems, QStringLiteral("Send Feedback"), "openSupportOrFeedbackOnline", 1);
    add(&helpItems, QStringLiteral("Email Support..."), "emailSupport");
    add(&helpItems, QStringLiteral("%1 on Facebook").arg(app), "openFacebookPage");
    helpItems.addSeparator();
    add(&helpItems, QStringLiteral("License Agreement"), "showEULA");
    helpItems.addSeparator();
    // The anchor is read before anything is inserted, so the new items go ahead of the existing
    // ones in their own order. In an empty Help menu it is null and the items are appended.
    QAction* first = help->actions().value(0);
    for (QAction* action : helpItems.actions()) {
        help->insertAction(first, action);
        // The action of the Tips submenu has the submenu as its parent, so it is skipped here and
        // moves along with the submenu below.
        if (action->parent() == &helpItems)
            action->setParent(m_window.get());
    }
    // Setting a parent without flags would reset the window flags and turn the popup into an
    // embedded child widget, so the current flags are passed on.
    tips->setParent(m_window.get(), tips->windowFlags());

    // The router takes each submenu separately, so a submenu added above needs its own entry in
    // this list. Copies are registered by copyMenu.
    for (QMenu* menu : { m_menuExportSelectedImages, m_shareMenu, software, m_menuResetImageSettings, tips })
        m_router->validateBeforeShowing(menu);
}

// Needs the main toolbar with its import and layout buttons already in place. The photo buttons
// are inserted before the first separator found there, and the filter field is appended at the far
// end.
void MainWindowController::buildPhotoToolbar()
{
    // One row makes one button. The name becomes the object name that toolbarButton and
    // refreshBrowserControls look up, and selector and tag are what the router gets. Title, glyph
    // and tooltip are read as UTF-8.
    struct Button {
        const char* name;
        const char* title;
        const char* glyph;
        const char* selector;
        qint64 tag;
        const char* tooltip;
    };
    // tbImport is made with the layout buttons; these follow it.
    const Button buttons[] = {
        { "tbRemove", "Remove", "\u2212", "removeSelectedImages", 0, "Remove selected images" },
        { "tbExport", "Export", "\u21E7", "exportImagesToolbarButtonClicked", 0, "Export selected images" },
        { "tbExportAllShownImages", "Export All", "\u21EA", "exportImagesToolbarButtonClicked",
            AppController::AllShownImagesTagOffset, "Export all shown images" },
        { "tbRotateCCW", "Left", "\u21BA", "transformImages", 2, "Rotate left" },
        { "tbRotateCW", "Right", "\u21BB", "transformImages", 1, "Rotate right" },
        { "tbRotate180", "180\u00B0", "\u21C5", "transformImages", 3, "Rotate 180\u00B0" },
        { "tbFlipHoriz", "Flip H", "\u21C6", "transformImages", 4, "Flip horizontally" },
        { "tbFlipVert", "Flip V", "\u21F5", "transformImages", 5, "Flip vertically" },
        { "tbCopySettings", "Copy", "\u21E5", "copySelectedImageSettings", 0, "Copy settings" },
        { "tbPasteSettings", "Paste", "\u21E4", "pasteImageSettings", 0, "Paste settings" },
        { "tbResetImageSettings", "Reset", "\u21A9", "resetImageSettings", 0, "Reset settings" },
    };
    // The separator must be found before the loop below adds more of them in front of it. If there
    // is none, the null anchor makes the buttons go to the end.
    QAction* layoutSeparator = nullptr;
    for (QAction* action : m_mainToolBar->actions()) {
        if (action->isSeparator()) {
            layoutSeparator = action;
            break;
        }
    }
    m_tbImport->setIcon(glyphIcon(QStringLiteral("+")));
    m_photoButtons.append(m_tbImport);
    for (const Button& b : buttons) {
        // The controller owns the action, and the button shows it as its default action. Later
        // changes to the action, such as enabling it, therefore reach the button by themselves.
        auto* action = m_router->route(new QAction(QString::fromUtf8(b.title), this), b.selector, b.tag);
        action->setIcon(glyphIcon(QString::fromUtf8(b.glyph)));
        action->setToolTip(QString::fromUtf8(b.tooltip));
        auto* button = new MainToolbarButton(m_mainToolBar);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setDefaultAction(action);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // A click leaves the keyboard focus where it was, so keys keep going to the browser or the
        // preview.
        button->setFocusPolicy(Qt::NoFocus);
        m_mainToolBar->insertWidget(layoutSeparator, button);
        m_photoButtons.append(button);
        // These three names end a group. The result is Remove, then the two exports, then the
        // turns and flips, then copy, paste and reset, which the existing layout separator closes.
        if (qstrcmp(b.name, "tbRemove") == 0 || qstrcmp(b.name, "tbExportAllShownImages") == 0
            || qstrcmp(b.name, "tbFlipVert") == 0)
            m_mainToolBar->insertSeparator(layoutSeparator);
    }

    // The filter of the shown photos, at the toolbar's end.
    auto* spacer = new QWidget(m_mainToolBar);
    // The expanding spacer takes up the free width and so pushes the filter field to the right
    // edge.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_mainToolBar->addWidget(spacer);
    m_fieldFilterImages = new QLineEdit(m_mainToolBar);
    m_fieldFilterImages->setObjectName(QStringLiteral("fieldFilterImages"));
    m_fieldFilterImages->setPlaceholderText(QStringLiteral("Filter by file name"));
    m_fieldFilterImages->setClearButtonEnabled(true);
    m_fieldFilterImages->setMaximumWidth(220);
    m_mainToolBar->addWidget(m_fieldFilterImages);
    // The application controller is looked up at each change because it can be replaced or be
    // absent. Emptying the field also arrives here and passes on an empty string.
    connect(m_fieldFilterImages, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (AppController* app = appController())
            app->imagesArrayController()->setFilterString(text);
    });

    // The browser's context menu: the export menus and the reset menu each
    // get their own copies at set-up.
    m_browserContextMenu = new QMenu(m_window.get());
    m_browserContextMenu->setObjectName(QStringLiteral("browserContextMenu"));
    // This item, the next one and Reset below are bare holders; makeExportMenuCopies attaches
    // their submenus.
    m_miBrowserContextMenuExportSelectedImages
        = m_browserContextMenu->addAction(QStringLiteral("Export Selected Images"));
    m_miBrowserContextMenuExportAllShownImages
        = m_browserContextMenu->addAction(QStringLiteral("Export All Shown Images"));
    m_browserContextMenu->addSeparator();
    m_router->route(
        m_browserContextMenu->addAction(QStringLiteral("Copy Settings...")), "copySelectedImageSettings");
    m_router->route(m_browserContextMenu->addAction(QStringLiteral("Paste Settings")), "pasteImageSettings");
    m_miBrowserContextMenuResetImageSettings = m_browserContextMenu->addAction(QStringLiteral("Reset"));
    m_browserContextMenu->addSeparator();
    m_router->route(m_browserContextMenu->addAction(QStringLiteral("Rotate Left")), "transformImages", 2);
    m_router->route(m_browserContextMenu->addAction(QStringLiteral("Rotate Right")), "transformImages", 1);
    m_browserContextMenu->addSeparator();
    m_router->route(m_browserContextMenu->addAction(QStringLiteral("Show Original Files in File Manager")),
        "showOriginalFilesInFinder");
    m_router->route(m_browserContextMenu->addAction(QStringLiteral("Duplicate")), "duplicateSelectedImages");
    m_router->route(m_browserContextMenu->addAction(QStringLiteral("Remove")), "removeSelectedImages");
    m_router->validateBeforeShowing(m_browserContextMenu);
}

// Searches the buttons collected by buildPhotoToolbar, import included, for an exact object name.
// Callers must expect null.
QToolButton* MainWindowController::toolbarButton(const QString& name) const
{
    for (QToolButton* button : m_photoButtons) {
        if (button->objectName() == name)
            return button;
    }
    return nullptr;
}

// ---- States ----

bool MainWindowController::enableExport(bool allShown) const
{
    // Without an application controller there is nothing to export. Otherwise the two cases are
    // independent: with photos shown but none selected, exporting all is possible while exporting
    // the selection is not.
    AppController* app = appController();
    if (!app)
        return false;
    return allShown ? !app->shownImages().isEmpty()
                    : !app->imagesArrayController()->selectionIndexes().isEmpty();
}

bool MainWindowController::enableResetCropSettings() const
{
    AppController* app = appController();
    if (!app)
        return false;
    // One photo that needs crop or straighten is enough. Null entries and photos without settings
    // are passed over, and an empty selection gives false.
    for (const ImageObjectPtr& photo : app->selectedImages()) {
        const std::shared_ptr<ImageSettings> settings = photo ? photo->settings() : nullptr;
        if (settings && settings->requiresCropStraighten())
            return true;
    }
    return false;
}

// Recomputes the button states from the selection, the batch state and the paste state. Without an
// application controller the count is 0 and all the buttons handled here are disabled. The import
// button is not touched.
void MainWindowController::refreshBrowserControls()
{
    AppController* app = appController();
    const qint64 n = app ? app->imagesArrayController()->selectionIndexes().size() : 0;
    // A check set through setBatchBusyCheck replaces the shared batch processor entirely. The
    // result affects just the turn and flip buttons.
    const bool idle = !(m_batchBusy ? m_batchBusy() : BatchProcessor::sharedBatchProcessor()->isProcessing());
    // Stays false when the application controller has no invokable method of exactly that
    // signature. The direct call runs at once, so the answer is in place before the buttons are
    // set.
    bool canPaste = false;
    // Pasting comes with the settings clipboard; until then nothing is there to paste.
    if (app && app->metaObject()->indexOfMethod("hasImageSettingsToPaste()") >= 0)
        QMetaObject::invokeMethod(
            app, "hasImageSettingsToPaste", Qt::DirectConnection, Q_RETURN_ARG(bool, canPaste));
    // Sets the action rather than the button, which follows its default action. An unknown name is
    // ignored.
    const auto enable = [this](const char* name, bool on) {
        if (QToolButton* button = toolbarButton(QString::fromLatin1(name))) {
            QAction* action = button->defaultAction();
            // A button whose action nobody handles yet stays disabled.
            action->setEnabled(on && m_router->targetForSelector(ActionRouter::selectorOf(action)));
        }
    };
    enable("tbRemove", n > 0);
    enable("tbExport", enableExport(false));
    enable("tbExportAllShownImages", enableExport(true));
    for (const char* name : { "tbRotateCCW", "tbRotateCW", "tbRotate180", "tbFlipHoriz", "tbFlipVert" })
        enable(name, n > 0 && idle);
    // Copying needs exactly one photo as its source. With three selected, Copy is off while Reset
    // stays on, and Paste stays on if there is something to paste.
    enable("tbCopySettings", n == 1);
    enable("tbPasteSettings", n > 0 && canPaste);
    enable("tbResetImageSettings", n > 0);
}

// ---- Share menus and menu copies ----

void MainWindowController::addSharingService(const SharingService& service, QMenu* menu, qint64 tag)
{
    if (!menu)
        return;
    // A single ampersand in a service's title would be taken as a mnemonic, so "A & B" becomes "A
    // && B". The menu is the item's parent, which lets clear() delete it.
    auto* item = new QAction(service.icon, QString(service.title).replace(u'&', QStringLiteral("&&")), menu);
    // The whole service is stored on the item, so the selector's handler can tell which one was
    // chosen; copyMenu copies this property too.
    item->setProperty("representedObject", QVariant::fromValue(service));
    m_router->route(item, "startSharingWithService", tag);
    if (m_miExportToSoftware && menu == m_miExportToSoftware->menu()) {
        const QList<QAction*> items = menu->actions();
        // The item goes before whatever follows the separator. If the separator is last, or is not
        // in the menu, the anchor is null and the item is appended.
        const qsizetype at = items.indexOf(m_miExportToSoftwareSeparator);
        menu->insertAction(at >= 0 ? items.value(at + 1) : nullptr, item);
    } else {
        menu->addAction(item);
    }
}

void MainWindowController::generateShareMenus()
{
    // Runs once, so a registry set after the first call has no effect. It must come before
    // makeExportMenuCopies, because the copies do not follow later changes to the originals.
    if (m_shareMenusMade)
        return;
    m_shareMenusMade = true;
    SharingServiceRegistry& registry
        = m_sharingRegistry ? *m_sharingRegistry : SharingServiceRegistry::shared();
    // Inserted one after the other right behind the separator: the last
    // inserted ends up first, so the best manager is inserted last.
    const QList<SharingService> libraries = registry.photoLibraryServices();
    // For services A, B and C the loop inserts C, then B, then A, each right behind the separator,
    // and the menu reads A, B, C.
    for (auto it = libraries.crbegin(); it != libraries.crend(); ++it)
        addSharingService(*it, m_miExportToSoftware->menu(), TemporaryExportQualityDefault);
    m_shareMenu->clear();
    // These are appended, so they keep the registry's order. The tag names the export quality, and
    // the copy for all shown photos adds its offset to it.
    for (const SharingService& service : registry.shareServices())
        addSharingService(service, m_shareMenu, TemporaryExportQualitySocialMedia);
}

// The value is added to what is there, so a second call on the same menu would shift the tags
// twice. An item tagged 0 ends up with the value itself, and one tagged 2 with the value plus 2.
void MainWindowController::addValueToAllItemTagsInMenu(qint64 value, QMenu* menu)
{
    if (!menu)
        return;
    for (QAction* item : menu->actions()) {
        if (item->menu())
            addValueToAllItemTagsInMenu(value, item->menu());
        else if (!item->isSeparator())
            item->setProperty("tag", ActionRouter::tagOf(item) + value);
    }
}

// Calls itself for submenus, with each copy owned by the copy above it, so deleting the top one
// frees the whole tree. Enabled and checked states are not copied, and later changes to the
// original do not reach the copy.
QMenu* MainWindowController::copyMenu(const QMenu* menu, QWidget* parent)
{
    auto* copy = new QMenu(menu->title(), parent);
    copy->setObjectName(menu->objectName());
    for (QAction* item : menu->actions()) {
        if (item->isSeparator()) {
            copy->addSeparator();
        } else if (item->menu()) {
            QMenu* sub = copyMenu(item->menu(), copy);
            copy->addMenu(sub);
            sub->menuAction()->setIcon(item->icon());
        } else {
            auto* twin = new QAction(item->icon(), item->text(), copy);
            // Shortcuts are copied as well, so original and copy would compete for the same keys.
            // makeExportMenuCopies settles this by changing or muting them.
            twin->setShortcuts(item->shortcuts());
            twin->setCheckable(item->isCheckable());
            twin->setToolTip(item->toolTip());
            twin->setProperty("representedObject", item->property("representedObject"));
            // Signal connections are not copied; routing the twin anew by selector and tag is what
            // makes it work. An item without a selector stays unrouted.
            const QByteArray selector = ActionRouter::selectorOf(item);
            if (!selector.isEmpty())
                m_router->route(twin, selector.constData(), ActionRouter::tagOf(item));
            copy->addAction(twin);
        }
    }
    m_router->validateBeforeShowing(copy);
    return copy;
}

void MainWindowController::makeExportMenuCopies()
{
    // The menu itself serves as the mark that the copies exist, so a second call changes nothing.
    if (m_menuExportAllShownImages)
        return;
    m_menuExportAllShownImages = copyMenu(m_menuExportSelectedImages, m_window.get());
    m_menuExportAllShownImages->setTitle(QStringLiteral("Export All Shown Images"));
    // The offset is what separates "all shown" from "selected" under the same selectors. It is
    // added before the context menu's copy is made below, which thus inherits it and must not be
    // shifted again.
    addValueToAllItemTagsInMenu(AppController::AllShownImagesTagOffset, m_menuExportAllShownImages);
    for (QAction* item : m_menuExportAllShownImages->actions()) {
        if (item->text() == QLatin1String("Export to files")) {
            // The same modifiers as the original, with the upper-case letter.
            const QKeySequence original = item->shortcut();
            // Indexing an empty key sequence is not valid, hence the test. Ctrl+S on the original
            // becomes Ctrl+Shift+S here.
            const Qt::KeyboardModifiers modifiers
                = original.isEmpty() ? Qt::NoModifier : original[0].keyboardModifiers();
            item->setShortcut(QKeySequence(modifiers | Qt::SHIFT | Qt::Key_S));
        }
    }
    // Setting a menu on an action does not transfer ownership; the window stays the owner.
    m_miExportAllShownImages->setMenu(m_menuExportAllShownImages);

    m_miBrowserContextMenuExportSelectedImages->setMenu(
        copyMenu(m_menuExportSelectedImages, m_browserContextMenu));
    m_miBrowserContextMenuExportAllShownImages->setMenu(
        copyMenu(m_menuExportAllShownImages, m_browserContextMenu));
    m_miBrowserContextMenuResetImageSettings->setMenu(
        copyMenu(m_menuResetImageSettings, m_browserContextMenu));
    // The context menu's copies show the keys but never fire them: the main
    // menu's items own them.
    const std::function<void(QMenu*)> mute = [&mute](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->menu())
                mute(item->menu());
            // With the default context, two items in one window holding the same keys are
            // ambiguous to Qt and neither is triggered. Submenus are walked first, so this has to
            // run after the three copies are attached.
            item->setShortcutContext(Qt::WidgetShortcut);
        }
    };
    mute(m_browserContextMenu);
    // The menu is handed over here and nowhere else in this function, so a browser without a view
    // at this moment does not get it.
    if (m_browserController && m_browserController->view())
        m_browserController->view()->setContextMenu(m_browserContextMenu);
}

// ---- Keys and selection ----

void MainWindowController::assignFirstResponder()
{
    QWidget* view = nullptr;
    // Before the first layout the value is -1, which also takes the preview branch. If the wanted
    // view does not exist, the focus stays where it is.
    if (m_currentLayout != MainWindowLayoutBrowser) {
        view = m_previewController ? m_previewController->previewWidget() : nullptr;
    } else if (m_browserController) {
        view = m_browserController->view();
    }
    if (view)
        view->setFocus(Qt::OtherFocusReason);
}

bool MainWindowController::keyDown(QKeyEvent* event)
{
    const QString c = event->text();
    const int key = event->key();
    // Either the typed character or the key code is enough, which covers keyboard layouts where
    // the slash sits on another key. Qt's control modifier is the Command key on macOS.
    if ((c == QLatin1String("/") || key == Qt::Key_Slash)
        || (key == Qt::Key_F && (event->modifiers() & Qt::ControlModifier))) {
        if (m_fieldFilterImages) {
            m_fieldFilterImages->setFocus(Qt::ShortcutFocusReason);
            // The old filter text is selected so that typing replaces it.
            m_fieldFilterImages->selectAll();
        }
        // The key counts as used even if the filter field does not exist.
        return true;
    }
    // The arrows go to the browser in any layout, so photos can be stepped through from the
    // preview too. The event counts as used whatever the browser did with it; without a browser it
    // is left to the caller.
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        ImageBrowserView* browser = m_browserController ? m_browserController->browser() : nullptr;
        if (!browser)
            return false;
        browser->keyDown(event);
        return true;
    }
    return false;
}

// The Edit menu reaches this method and the two below through selector strings equal to their
// names, so a rename must change both. The sender is part of the common action signature and is
// not needed here.
void MainWindowController::selectAll(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_browserController && m_browserController->view())
        m_browserController->view()->selectAll();
}

void MainWindowController::selectNone(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_browserController && m_browserController->view())
        m_browserController->view()->selectNone();
}

// Like the two methods above, it does nothing until a browser with a view is installed.
void MainWindowController::invertSelection(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_browserController && m_browserController->view())
        m_browserController->view()->invertSelection();
}
