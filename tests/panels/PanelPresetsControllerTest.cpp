// The presets panel: a click applies a preset to the selection as one undo step
// and the row acts as a button; management mode keeps the selection for adding,
// deleting, renaming, choosing the preset for new photos, exporting, importing
// and the description pop-up; expansion comes back after a reset and a restart;
// presets saved from the copy-settings dialog arrive in the tree.
#include "panels/PanelPresetsController.h"

#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "app/UndoManager.h"
#include "dialogs/CopyImageSettingsWindowController.h"
#include "documents/ImageMetadata.h"
#include "panels/PresetExaminationPopover.h"
#include "panels/PresetsTreeModel.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"
#include "presets/ImageSettings.h"
#include "presets/MetadataPreset.h"
#include "presets/PresetsManager.h"
#include "presets/ProcessingPreset.h"
#include "support/UndoFixtures.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

// Answers each alert at once with the same response, so no modal loop waits for a user, and keeps
// the alerts in order.
struct AnsweringAlerts : AlertPresenter {
    QList<Alert> seen;
    AlertResponse runModal(const Alert& alert) override
    {
        seen.append(alert);
        return { 1, false };
    }
};

// Replaces the file dialogs: counts the requests and returns the answer the test has prepared. An
// empty list or an empty optional plays the part of a cancelled dialog, which is also the state a
// test starts with.
struct RecordingPanels : FilePanelPresenter {
    int opened = 0;
    int saved = 0;
    QStringList openAnswer;
    std::optional<QString> saveAnswer;
    QStringList runOpenPanel(const OpenPanelRequest&) override
    {
        ++opened;
        return openAnswer;
    }
    std::optional<QString> runSavePanel(const SavePanelRequest&) override
    {
        ++saved;
        return saveAnswer;
    }
};

// Has a name but neither processing nor metadata values, so applying it must leave a photo as it
// was. The drag test depends on that.
UserPresetPtr preset(const QString& name)
{
    auto p = std::make_shared<UserPreset>();
    p->setName(name);
    return p;
}

// Manual exposure 40, nothing else.
UserPresetPtr exposurePreset(const QString& name)
{
    UserPresetPtr p = preset(name);
    auto values = std::make_shared<ProcessingPreset>();
    // Comes before the two setters; in the reverse order it would wipe the exposure as well.
    values->setAllProcessingToUndefined();
    values->setExposureConfiguration(ProcessingConfigurationManual);
    values->setExposure(40);
    p->setProcessingPreset(values);
    return p;
}

// Carries metadata only. It can therefore show that applying such a preset writes the title
// without registering an undo step.
UserPresetPtr titlePreset(const QString& name)
{
    UserPresetPtr p = preset(name);
    auto metadata = std::make_shared<MetadataPreset>();
    metadata->setIptcTitle(QStringLiteral("Dawn"));
    p->setMetadataPreset(metadata);
    return p;
}

// Links the presets both ways, from the group's list and from each preset to its parent. It takes
// presets only: a nested group has to be appended by the caller, who must also set its
// parentGroup. Built-in groups start expanded, others collapsed.
PresetGroupPtr group(const QString& name, const QList<UserPresetPtr>& presets, bool builtin = false)
{
    auto g = std::make_shared<PresetGroup>();
    g->name = name;
    g->builtin = builtin;
    g->expand = builtin;
    for (const UserPresetPtr& p : presets) {
        p->setParentGroup(g);
        g->items.append(XMLPresetPtr(p));
    }
    return g;
}

// A tree item is either a group or a preset pointer. A null preset, one of another type or one
// without a name gives an empty string, so an unexpected item shows up as a wrong title in a
// comparison instead of a crash.
QString titleOf(const PresetItem& item)
{
    if (const auto* g = std::get_if<PresetGroupPtr>(&item))
        return (*g)->name;
    const auto p = std::dynamic_pointer_cast<UserPreset>(std::get<XMLPresetPtr>(item));
    return p ? p->name().value_or(QString()) : QString();
}

// Lists one level only. A nested group appears by its name and its content has to be compared
// separately.
QStringList titles(const PresetsTree& list)
{
    QStringList out;
    for (const PresetItem& item : list)
        out << titleOf(item);
    return out;
}

// Its own application support directory and defaults; alerts and file panels
// answered here.
class PresetsPanelEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The data directory, the defaults file and both preset files are moved into the temporary
        // directory before a test creates a PresetsManager, so tests share no presets with each
        // other or with the user.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setStorageFile(m_dir.filePath("defaults.conf"));
        AppController::registerDefaults();
        const QString support = m_dir.filePath("data/Orvane/Glimmora");
        // The preset files are given by full path, so their directory has to exist before
        // something is written there.
        ASSERT_TRUE(QDir().mkpath(support));
        defaults.setValue("userPresetsFile", support + "/UserPresets.glppr");
        defaults.setValue("exportPresetsFile", support + "/ExportPresets.glepr");
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        m_previousPanels = FilePanelPresenter::install(&m_panels);
    }
    void TearDown() override
    {
        // The installed presenters are members of the fixture, so the earlier ones must be back in
        // place before it is destroyed.
        AlertPresenter::install(m_previousAlerts);
        FilePanelPresenter::install(m_previousPanels);
        qunsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir m_dir;
    AnsweringAlerts m_alerts;
    RecordingPanels m_panels;
    AlertPresenter* m_previousAlerts = nullptr;
    FilePanelPresenter* m_previousPanels = nullptr;
};

// A panel over a small tree: "Built-In" (B1, B2), "Mine" (1, 2, 3 and "Inner"
// with i1), and a loose "Titles" preset; three photos.
class PanelPresetsTest : public PresetsPanelEnvironment {
protected:
    // Builds the tree and the store first, then the panel over them, and shows it as an active
    // window because the tests send real mouse and key events. The photos come last and start
    // unselected as far as the fixture is concerned; each test picks its own rows.
    void SetUp() override
    {
        PresetsPanelEnvironment::SetUp();
        m_store = std::make_unique<PresetsManager>();
        m_builtIn = group("Built-In", { preset("B1"), preset("B2") }, true);
        m_exposure = exposurePreset("1");
        m_mine = group("Mine", { m_exposure, preset("2"), preset("3") });
        m_inner = group("Inner", { preset("i1") });
        // group() sets the parent of presets only, so the nested group is linked by hand. It ends
        // up in row 3 of "Mine", after 1, 2 and 3.
        m_inner->parentGroup = m_mine;
        m_mine->items.append(m_inner);
        m_titles = titlePreset("Titles");
        m_store->setUserPresets({ m_builtIn, m_mine, XMLPresetPtr(m_titles) });
        m_store->setPresetAppliedToNewImages(nullptr);

        m_panel = std::make_unique<PanelPresetsController>(m_store.get());
        m_panel->setAppController(&m_app);
        m_panel->setUndoManager(&m_undo);
        // At the right of the screen, so the pop-up fits at the rows' left.
        m_panel->view()->setGeometry(480, 0, 300, 560);
        m_panel->view()->show();
        m_panel->view()->activateWindow();
        // Key events and the search for the focused editor need an active window; without one
        // those tests could not tell a refused edit from a missing focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_panel->view()));
        m_panel->sidePanelDidAppear(m_panel.get());
        QCoreApplication::processEvents();
        for (int i = 0; i < 3; ++i) {
            m_photos.append(fixtures::loadedQuadrantPhoto(m_dir.filePath(QStringLiteral("p%1.jpg").arg(i))));
            ASSERT_TRUE(m_photos.last());
        }
        m_app.imagesArrayController()->addObjects(m_photos);
    }
    void TearDown() override
    {
        for (const ImageObjectPtr& p : m_photos)
            fixtures::settle(p);
        // The panel holds a plain pointer to the store, so it goes first, while the store and the
        // installed presenters are still there.
        m_panel.reset();
        PresetsPanelEnvironment::TearDown();
    }

    QTreeView* view() const { return m_panel->presetsOutlineView(); }
    // Tests look rows up again after the tree is replaced, since a QModelIndex does not survive a
    // model reset.
    QModelIndex indexOf(const PresetItem& item) const { return m_panel->model()->indexOf(item); }
    QModelIndex indexOf(const UserPresetPtr& p) const { return indexOf(XMLPresetPtr(p)); }
    bool isSelected(const QModelIndex& index) const { return view()->selectionModel()->isSelected(index); }
    void click(const QModelIndex& index, Qt::KeyboardModifiers modifiers = {})
    {
        // A row outside the visible part has a rectangle the viewport does not cover, so it is
        // scrolled into view before the click is aimed at its centre.
        view()->scrollTo(index);
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, modifiers, view()->visualRect(index).center());
        QCoreApplication::processEvents(); // the release is counted once the view has handled it
    }
    // Management mode on and the rows selected, the last one current.
    void selectInManagement(const QList<QModelIndex>& rows)
    {
        // Management mode has to be on before rows are selected; outside it a selected row counts
        // as a click and its preset is applied.
        m_panel->setIsManagementModeActive(true);
        view()->clearSelection();
        // Select adds to the selection without clearing it, so the rows pile up while the current
        // row moves on. The order of the list therefore matters to callers that depend on the
        // current row.
        for (const QModelIndex& row : rows)
            view()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::Select);
    }
    void selectPhotos(const QList<qint64>& rows) { m_app.imagesArrayController()->setSelectionIndexes(rows); }

    // Reverse destruction order matters here too: m_panel is declared after the app, the undo
    // manager and the store it was given pointers to.
    AppController m_app;
    UndoManager m_undo;
    std::unique_ptr<PresetsManager> m_store;
    std::unique_ptr<PanelPresetsController> m_panel;
    PresetGroupPtr m_builtIn, m_mine, m_inner;
    UserPresetPtr m_exposure, m_titles;
    QList<ImageObjectPtr> m_photos;
};

// Runs four clicks in a row on the same photos and undo manager. Settings, step count and undo
// text are read again at the start of each pass, so the cases can build on what the previous one
// left behind.
TEST_F(PanelPresetsTest, AClickAppliesThePresetToTheSelectionAndTheRowActsAsAButton)
{
    view()->expand(indexOf(m_mine));
    struct Case {
        const char* name;
        std::function<QModelIndex()> row;
        QList<qint64> photos;
        // A metadata preset is applied and its row stays lit for a while although no step is
        // registered, so the two expectations need separate flags.
        bool registersStep;
        bool staysSelectedAWhile;
    };
    const QList<Case> cases = {
        { "processing preset, three photos", [&] { return indexOf(m_exposure); }, { 0, 1, 2 }, true, true },
        { "metadata only", [&] { return indexOf(m_titles); }, { 0, 2 }, false, true },
        { "no photo selected", [&] { return indexOf(m_exposure); }, {}, false, false },
        { "a group", [&] { return indexOf(m_mine); }, { 0, 1, 2 }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selectPhotos(c.photos);
        // Covers all three photos, not just the selected ones, so a change to an unselected photo
        // is noticed as well.
        QList<QStringList> before;
        for (const ImageObjectPtr& p : m_photos)
            before << fixtures::settingsFields(*p);
        const int steps = m_undo.count();
        const QString lastStep = m_undo.undoText();

        const QModelIndex row = c.row();
        click(row);
        // Long enough for queued work to run and short enough to catch the row before the panel
        // deselects it. The wait below then gives the deselection up to three seconds.
        QTest::qWait(20);
        EXPECT_EQ(m_undo.count(), steps + (c.registersStep ? 1 : 0));
        EXPECT_EQ(isSelected(row), c.staysSelectedAWhile);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isSelected(row); }, 3000));
        EXPECT_FALSE(m_panel->isPresetOrGroupSelected());

        if (c.registersStep) {
            EXPECT_EQ(m_undo.undoText(), "apply preset");
            // This branch expects all three photos to change, which holds because the case that
            // registers a step selects them all. A new case with fewer photos would need a
            // narrower loop.
            for (int i = 0; i < 3; ++i)
                EXPECT_NE(fixtures::settingsFields(*m_photos[i]), before[i]) << i;
            m_undo.undo();
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(fixtures::settingsFields(*m_photos[i]), before[i]) << "undo restores " << i;
            // Leaves the preset applied and "apply preset" as the text on offer, which is the
            // previous step the following cases expect to find unchanged.
            m_undo.redo();
        } else {
            EXPECT_EQ(m_undo.undoText(), lastStep) << "Undo still offers the previous step";
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(fixtures::settingsFields(*m_photos[i]), before[i]) << i;
        }
    }
    // The metadata-only preset wrote its title into the two photos it was applied to.
    ASSERT_TRUE(m_photos[0]->metadata() && m_photos[1]->metadata());
    EXPECT_EQ(m_photos[0]->metadata()->iptcTitle(), std::optional<QString>("Dawn"));
    // Photo 1 was not selected in the metadata case, which used rows 0 and 2, so it must not have
    // the title.
    EXPECT_NE(m_photos[1]->metadata()->iptcTitle(), std::optional<QString>("Dawn"));
}

// The drag starts on preset 1, which would set exposure 40 and add a step, and ends on preset 3,
// which has no values. Unchanged photos and an empty undo stack therefore show that the row under
// the release was taken and the first one was not.
TEST_F(PanelPresetsTest, ARowDraggedOverCountsOnceWhenTheButtonIsReleased)
{
    view()->expand(indexOf(m_mine));
    selectPhotos({ 0, 1 });
    const QList<QStringList> before
        = { fixtures::settingsFields(*m_photos[0]), fixtures::settingsFields(*m_photos[1]) };
    const QModelIndex first = indexOf(m_exposure);
    // Row 2 of "Mine" is the preset named 3.
    const QModelIndex last = m_panel->model()->index(2, 0, indexOf(m_mine));
    QTest::mousePress(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(first).center());
    QTest::mouseMove(view()->viewport(), view()->visualRect(last).center());
    // Lets work queued by the press and the move run, so the check that follows would catch a
    // preset applied too early.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_undo.count(), 0) << "nothing while the button is down";
    QTest::mouseRelease(view()->viewport(), Qt::LeftButton, {}, view()->visualRect(last).center());
    QTest::qWait(20);
    // The last row passed over ("3", which defines nothing) was the click.
    EXPECT_EQ(m_undo.count(), 0);
    EXPECT_EQ(fixtures::settingsFields(*m_photos[0]), before[0]);
    EXPECT_EQ(fixtures::settingsFields(*m_photos[1]), before[1]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return view()->selectionModel()->selectedRows().isEmpty(); }, 3000));
}

// Enters and leaves management mode through the real button and checks that clicks in between only
// select.
TEST_F(PanelPresetsTest, ManagementModeKeepsTheSelectionAndLeavingItClearsIt)
{
    selectPhotos({ 0, 1, 2 });
    QToolButton* manage = qobject_cast<QToolButton*>(m_panel->control("manageButton"));
    ASSERT_TRUE(manage);
    QTest::mouseClick(manage, Qt::LeftButton);
    ASSERT_TRUE(m_panel->isManagementModeActive());
    EXPECT_TRUE(m_panel->control("managementBar")->isVisible());

    view()->expand(indexOf(m_mine));
    click(indexOf(m_exposure));
    // Waits past the delay after which a row is deselected outside management mode. A shorter wait
    // would pass even if that timer were still running.
    QTest::qWait(PanelPresetsController::kDeselectionDelayMilliseconds + 100);
    EXPECT_TRUE(isSelected(indexOf(m_exposure)));
    EXPECT_EQ(m_undo.count(), 0) << "nothing applied";
    EXPECT_TRUE(m_panel->isPresetSelected());
    EXPECT_TRUE(m_panel->isOnePresetSelected());
    EXPECT_FALSE(m_panel->isBuiltInPresetOrGroupSelected());

    // Ctrl adds the group to the selection and makes it the current row. isPresetOrGroupSelected
    // looks at the selection, while isPresetSelected goes by the current row and so turns false.
    click(indexOf(m_mine), Qt::ControlModifier);
    EXPECT_TRUE(m_panel->isPresetOrGroupSelected());
    EXPECT_FALSE(m_panel->isPresetSelected()) << "the current row is the group";

    // Leaving the mode must clear the selection without applying the selected preset, which is why
    // the undo count is checked once more.
    QTest::mouseClick(manage, Qt::LeftButton);
    EXPECT_FALSE(m_panel->isManagementModeActive());
    EXPECT_TRUE(view()->selectionModel()->selectedRows().isEmpty());
    EXPECT_FALSE(m_panel->isPresetOrGroupSelected());
    EXPECT_EQ(m_undo.count(), 0);
}

// A new item goes to the end with nothing selected, to the top inside a selected group, and right
// after a selected preset. Built-in groups take no new items, so there it lands after the group,
// one level up.
TEST_F(PanelPresetsTest, NewItemsGoNextToTheSelection)
{
    struct Case {
        const char* name;
        std::function<QList<QModelIndex>()> selection;
        PresetGroupPtr into; // null: the top level
        QStringList expected;
    };
    // Preset 2 is row 1 of "Mine", so the new group becomes row 2, between 2 and 3. B1 lies in the
    // built-in group at top row 0, so the new group becomes top row 1.
    const QList<Case> cases = {
        { "nothing selected", [] { return QList<QModelIndex> {}; }, nullptr,
            { "Built-In", "Mine", "Titles", "New Group" } },
        { "a group", [&] { return QList { indexOf(m_mine) }; }, m_mine,
            { "New Group", "1", "2", "3", "Inner" } },
        { "a preset in a group", [&] { return QList { m_panel->model()->index(1, 0, indexOf(m_mine)) }; },
            m_mine, { "1", "2", "New Group", "3", "Inner" } },
        { "a built-in preset", [&] { return QList { m_panel->model()->index(0, 0, indexOf(m_builtIn)) }; },
            nullptr, { "Built-In", "New Group", "Mine", "Titles" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PresetsTree top = m_store->userPresets();
        // Saved apart from the top level, which holds only a pointer to this group: putting the
        // top level back would leave the new group inside "Mine".
        const PresetsTree mine = m_mine->items;
        selectInManagement(c.selection());
        QTest::mouseClick(qobject_cast<QPushButton*>(m_panel->control("newGroupButton")), Qt::LeftButton);
        const PresetsTree& list = c.into ? c.into->items : m_store->userPresets();
        EXPECT_EQ(titles(list), c.expected);
        // Finds the new group by its name, so each case must start from a tree without one; the
        // restore at the end of the pass sees to that.
        const PresetGroupPtr made = [&] {
            for (const PresetItem& item : list)
                if (const auto* g = std::get_if<PresetGroupPtr>(&item); g && (*g)->name == "New Group")
                    return *g;
            return PresetGroupPtr();
        }();
        ASSERT_TRUE(made);
        // At the top level the parent link must be empty, and locking it gives null, which matches
        // the null in the case.
        EXPECT_EQ(made->parentGroup.lock(), c.into);
        EXPECT_FALSE(made->expand);
        EXPECT_TRUE(made->items.isEmpty());
        const QModelIndex shown = indexOf(made);
        EXPECT_TRUE(shown.isValid());
        EXPECT_FALSE(view()->isRowHidden(shown.row(), shown.parent()));
        // A row can be valid and still be out of sight under a collapsed parent, so the parent has
        // to be expanded unless the row is at the top level.
        EXPECT_TRUE(!shown.parent().isValid() || view()->isExpanded(shown.parent()));
        // Back to the tree of the fixture.
        m_mine->items = mine;
        m_store->setUserPresets(top);
    }

    // Anything but a user preset or a group is ignored.
    const PresetsTree before = m_store->userPresets();
    // Three items to be refused: a null preset, a preset of another type and a null group. The
    // titles must be the same afterwards.
    m_panel->addNewPresetItem(XMLPresetPtr());
    m_panel->addNewPresetItem(XMLPresetPtr(std::make_shared<ExportPreset>()));
    m_panel->addNewPresetItem(PresetGroupPtr());
    EXPECT_EQ(titles(m_store->userPresets()), titles(before));
}

// The selection is mixed on purpose: built-in rows, a preset together with the group that contains
// it, and a loose preset. Removing both 2 and "Mine" must work although one lies within the other.
TEST_F(PanelPresetsTest, DeletingRemovesOnlyUserItemsAndThePresetForNewPhotosWithThem)
{
    m_store->setPresetAppliedToNewImages(m_titles);
    view()->expand(indexOf(m_mine));
    const QModelIndex builtInPreset = m_panel->model()->index(1, 0, indexOf(m_builtIn));
    selectInManagement({ indexOf(m_builtIn), builtInPreset, m_panel->model()->index(1, 0, indexOf(m_mine)),
        indexOf(m_mine), indexOf(m_titles) });
    QPushButton* remove = qobject_cast<QPushButton*>(m_panel->control("deleteButton"));
    ASSERT_TRUE(remove && remove->isEnabled());
    QTest::mouseClick(remove, Qt::LeftButton);

    EXPECT_EQ(titles(m_store->userPresets()), QStringList({ "Built-In" }));
    EXPECT_EQ(titles(m_builtIn->items), QStringList({ "B1", "B2" }));
    // The fixture's pointer would keep the deleted preset alive. It is dropped first, so a store
    // that still held the preset itself would be found out here.
    m_titles.reset();
    EXPECT_EQ(m_store->presetAppliedToNewImages(), nullptr);
    EXPECT_TRUE(view()->selectionModel()->isSelected(indexOf(m_builtIn))) << "built-in rows stay selected";
    EXPECT_TRUE(m_panel->isBuiltInPresetOrGroupSelected());
    EXPECT_FALSE(remove->isEnabled());

    // Only built-in items selected: nothing goes.
    QTest::mouseClick(remove, Qt::LeftButton);
    // A disabled button swallows the click above, so the method is also called directly to test
    // its own protection of built-in items.
    m_panel->deleteSelectedPresets();
    EXPECT_EQ(titles(m_store->userPresets()), QStringList({ "Built-In" }));
}

// Follows one preset through on and off, comparing the store, the saved index path, the look of
// the row and the state of the button after each click.
TEST_F(PanelPresetsTest, ThePresetForNewPhotosTogglesAndIsShownBold)
{
    const QModelIndex row = indexOf(m_titles);
    // Both lambdas ask the model again at each call, so they see the row's present look. The plain
    // icon is taken before the first toggle to compare with.
    const auto bold = [&] { return row.data(Qt::FontRole).value<QFont>().bold(); };
    const auto icon = [&] { return row.data(Qt::DecorationRole).value<QPixmap>().toImage(); };
    const QImage plainIcon = icon();

    // With no preset selected nothing happens.
    selectInManagement({ indexOf(m_mine) });
    // Called directly with a group selected, as the button is not the only way in; a group must
    // not become the preset for new photos.
    m_panel->applyToNewImagesClicked();
    EXPECT_EQ(m_store->presetAppliedToNewImages(), nullptr);

    selectInManagement({ row });
    QPushButton* button = qobject_cast<QPushButton*>(m_panel->control("defaultButton"));
    ASSERT_TRUE(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(m_store->presetAppliedToNewImages(), m_titles);
    // The path holds the row in the tree: "Built-In" is 0, "Mine" is 1 and "Titles" is 2.
    EXPECT_EQ(UserDefaults::standard().stringValue("presetAppliedToNewImagesIndexPath"), "2");
    EXPECT_TRUE(bold());
    EXPECT_NE(icon(), plainIcon);
    EXPECT_TRUE(m_panel->isDefaultPresetSelected());
    EXPECT_TRUE(button->isChecked());
    EXPECT_TRUE(isSelected(row)) << "the selection stays";

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(m_store->presetAppliedToNewImages(), nullptr);
    EXPECT_EQ(UserDefaults::standard().stringValue("presetAppliedToNewImagesIndexPath"), "");
    EXPECT_FALSE(bold());
    EXPECT_EQ(icon(), plainIcon);
    EXPECT_FALSE(m_panel->isDefaultPresetSelected());
    EXPECT_FALSE(button->isChecked());
}

// Tries to rename one row per case with F2. Only the user's own group in management mode may open
// an editor; in the other cases the title must stay as it was.
TEST_F(PanelPresetsTest, TitlesAreEditedInManagementModeExceptBuiltInOnes)
{
    struct Case {
        const char* name;
        bool management;
        std::function<QModelIndex()> row;
        bool edits;
    };
    const QList<Case> cases = {
        { "a user group", true, [&] { return indexOf(m_mine); }, true },
        { "the built-in group", true, [&] { return indexOf(m_builtIn); }, false },
        { "a built-in preset", true, [&] { return m_panel->model()->index(0, 0, indexOf(m_builtIn)); },
            false },
        { "outside management mode", false, [&] { return indexOf(m_titles); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_panel->setIsManagementModeActive(c.management);
        const QModelIndex row = c.row();
        const QString before = row.data().toString();
        view()->setFocus();
        // Makes the row current without selecting it. In the last case, outside management mode, a
        // selection would be taken for a click on the preset.
        view()->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
        QTest::keyClick(view(), Qt::Key_F2);
        // An open editor takes the focus. The ancestor check makes sure that it belongs to the
        // tree and is not some other line edit of the panel.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        const bool editing = editor && view()->isAncestorOf(editor);
        EXPECT_EQ(editing, c.edits);
        if (editing) {
            editor->selectAll();
            QTest::keyClicks(editor, "Renamed");
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents(); // the delegate commits after the key
        }
        EXPECT_EQ(row.data().toString(), c.edits ? QString("Renamed") : before);
    }
    EXPECT_EQ(m_mine->name, "Renamed");
    // Renaming the group must leave its items and their order alone.
    EXPECT_EQ(titles(m_mine->items), QStringList({ "1", "2", "3", "Inner" }));
}

// Exports a selection, cancels an export, cancels an import and finally imports the exported file.
// The selection made at the start serves all the exports.
TEST_F(PanelPresetsTest, ExportWritesAGroupOnceWithItsPresets)
{
    view()->expand(indexOf(m_mine));
    const QString path = m_dir.filePath("out.glppr");
    m_panels.saveAnswer = path;
    // Preset 3 is selected along with its group. It must appear once in the file, inside "Mine",
    // and not a second time at the top level.
    selectInManagement(
        { m_panel->model()->index(2, 0, indexOf(m_mine)), indexOf(m_mine), indexOf(m_titles) });
    QTest::mouseClick(qobject_cast<QPushButton*>(m_panel->control("exportButton")), Qt::LeftButton);
    int code = 0;
    // Reads the file back with the presets' own reader, so the check covers the content and not
    // just that a file exists.
    const std::optional<PresetsTree> written = UserPreset::readPresetsFromFile(path, &code);
    ASSERT_TRUE(written);
    EXPECT_EQ(titles(*written), QStringList({ "Mine", "Titles" }));
    EXPECT_EQ(
        titles(std::get<PresetGroupPtr>(written->first())->items), QStringList({ "1", "2", "3", "Inner" }));

    // Cancelled: no file.
    m_panels.saveAnswer.reset();
    // Removes the file of the first export, so its absence below proves that the cancelled one
    // wrote nothing.
    QFile::remove(path);
    m_panel->exportSelectedPresets();
    // Two requests show that the second export did ask for a path and stopped because of the
    // answer, not before.
    EXPECT_EQ(m_panels.saved, 2);
    EXPECT_FALSE(QFile::exists(path));

    // Importing it back appends its items; a cancelled import changes nothing.
    m_panels.openAnswer = QStringList();
    m_panel->importPresets();
    EXPECT_EQ(titles(m_store->userPresets()), QStringList({ "Built-In", "Mine", "Titles" }));
    m_panels.saveAnswer = path;
    m_panel->exportSelectedPresets();
    m_panels.openAnswer = QStringList { path };
    QTest::mouseClick(qobject_cast<QPushButton*>(m_panel->control("importButton")), Qt::LeftButton);
    // Items with names already in the tree are appended as they are; nothing is merged or
    // replaced.
    EXPECT_EQ(
        titles(m_store->userPresets()), QStringList({ "Built-In", "Mine", "Titles", "Mine", "Titles" }));
    EXPECT_TRUE(indexOf(m_store->userPresets().last()).isValid()) << "shown";
}

TEST_F(PanelPresetsTest, ThePopoverShowsTheSelectedPresetAndASecondClickClosesIt)
{
    QPushButton* info = qobject_cast<QPushButton*>(m_panel->control("infoButton"));
    ASSERT_TRUE(info);

    selectInManagement({ indexOf(m_mine) });
    EXPECT_FALSE(info->isEnabled());
    // The button is disabled for a group, so the method is called directly to see that it opens
    // nothing either.
    m_panel->toggleShowPresetExaminationPopover();
    EXPECT_EQ(m_panel->presetExaminationPopover(), nullptr) << "a group opens nothing";

    selectInManagement({ indexOf(m_titles) });
    ASSERT_TRUE(info->isEnabled());
    QTest::mouseClick(info, Qt::LeftButton);
    // The pointer is fetched only after the click, since the panel has no pop-up before the first
    // toggle and gives null again once it is closed.
    PresetExaminationPopover* popover = m_panel->presetExaminationPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->size(), QSize(250, 300));
    EXPECT_TRUE(popover->textView()->toPlainText().startsWith("Titles"));
    // Row rectangles are relative to the viewport, so the left edge is converted to screen
    // coordinates before it is compared with the pop-up's right edge. A few pixels of difference
    // are allowed.
    const int rowLeft = view()->viewport()->mapToGlobal(view()->visualRect(indexOf(m_titles)).topLeft()).x();
    EXPECT_NEAR(popover->geometry().right(), rowLeft, 3) << "left of the row";

    QTest::mouseClick(info, Qt::LeftButton);
    EXPECT_EQ(m_panel->presetExaminationPopover(), nullptr) << "the second click closes it";

    // Closed from outside, it is built anew by the next toggle.
    m_panel->toggleShowPresetExaminationPopover();
    ASSERT_TRUE(m_panel->presetExaminationPopover());
    // Closes the pop-up without going through the panel. The next toggle must open one again and
    // not take the closed one for still open.
    m_panel->presetExaminationPopover()->close();
    m_panel->toggleShowPresetExaminationPopover();
    ASSERT_TRUE(m_panel->presetExaminationPopover());
    EXPECT_TRUE(m_panel->presetExaminationPopover()->isVisible());
}

// Expansion is stored in the groups' own expand flags, which follow the view. The test checks that
// direction first and then that a rebuilt view is expanded from the flags.
TEST_F(PanelPresetsTest, ExpansionIsKeptInTheTreeAndComesBackAfterAReset)
{
    view()->expand(indexOf(m_mine));
    view()->expand(indexOf(m_inner));
    EXPECT_TRUE(m_mine->expand && m_inner->expand);
    view()->collapse(indexOf(m_builtIn));
    EXPECT_FALSE(m_builtIn->expand);
    view()->expand(indexOf(m_builtIn));

    // Setting the same tree again resets the model. A QTreeView forgets its expanded rows at a
    // reset, so they can only come back from the flags.
    m_store->setUserPresets(m_store->userPresets());
    EXPECT_TRUE(view()->isExpanded(indexOf(m_mine)));
    EXPECT_TRUE(view()->isExpanded(indexOf(m_inner)));
    EXPECT_TRUE(view()->isExpanded(indexOf(m_builtIn)));

    // Collapsing the inner group must change its own flag and leave that of the group around it.
    view()->collapse(indexOf(m_inner));
    EXPECT_FALSE(m_inner->expand);
    EXPECT_TRUE(m_mine->expand);
}

// Uses the plain environment, without a window or photos, because the store and panel have to be
// built twice. The first pair is destroyed at the end of the block, so the second knows only what
// was written to the files.
TEST_F(PresetsPanelEnvironment, ExpansionComesBackAfterARestart)
{
    {
        PresetsManager store;
        auto outer = group("Outer", { preset("o1") });
        auto nested = group("Nested", { preset("n1") });
        nested->parentGroup = outer;
        outer->items.append(nested);
        // Inserted behind what the new store already holds, which is why the group is looked for
        // in the last row later.
        store.insertUserPresetItems(nullptr, store.userPresets().size(), { outer });
        PanelPresetsController panel(&store);
        QCoreApplication::processEvents();
        QTreeView* view = panel.presetsOutlineView();
        view->expand(panel.model()->indexOf(outer));
        view->expand(panel.model()->indexOf(nested));
        // The built-in group is collapsed at quitting; it is never written.
        view->collapse(panel.model()->index(0, 0));
        // The expand flags are saved with the presets, so the files have to be written after the
        // expanding and collapsing above.
        store.writePresetFiles();
    }
    PresetsManager store;
    PanelPresetsController panel(&store);
    QCoreApplication::processEvents();
    QTreeView* view = panel.presetsOutlineView();
    PresetsTreeModel* model = panel.model();
    const QModelIndex builtIn = model->index(0, 0);
    const QModelIndex outer = model->index(model->rowCount() - 1, 0);
    ASSERT_EQ(outer.data().toString(), "Outer");
    const QModelIndex nested = model->index(1, 0, outer);
    ASSERT_EQ(nested.data().toString(), "Nested");
    // This group was collapsed before writing and still comes back expanded, since that state is
    // not saved; the other two return as they were left.
    EXPECT_TRUE(view->isExpanded(builtIn));
    EXPECT_TRUE(view->isExpanded(outer));
    EXPECT_TRUE(view->isExpanded(nested));
}

// Presets saved from the copy-settings dialog reach the tree; updating replaces
// the selected preset's data.
class PanelPresetsCopyFlowTest : public PanelPresetsTest {
protected:
    void SetUp() override
    {
        // The base goes first because the lines below need its panel and its photos.
        PanelPresetsTest::SetUp();
        m_app.setPhotoSinks([](const QList<ImageObjectPtr>&) {}, [](const QList<ImageObjectPtr>&) {});
        m_window.setAppController(&m_app);
        // The app and the window now refer to each other. TearDown has to cut the app's side,
        // because the window is destroyed first.
        m_app.setMainWindowController(&m_window);
        m_window.setTipRequester([](qint32, bool, double) {});
        m_window.setUp();
        // From here on, presets confirmed in the app's copy-settings dialog are passed to the
        // panel.
        m_panel->receiveNewPresetsFrom(&m_app);
        // The settings are changed under the photo's mutex, which stays locked until SetUp
        // returns, so nothing that takes the same lock may be added below.
        std::lock_guard lock(m_photos[0]->mutex());
        ProcessingPreset& p = *m_photos[0]->settingsObject()->processingPreset();
        p.setExposureConfiguration(ProcessingConfigurationManual);
        // Differs from the 40 of the fixture's preset, so a test can tell whether a value came
        // from the photo.
        p.setExposure(-30);
    }
    void TearDown() override
    {
        // m_window belongs to this class and is destroyed before the app in the base class, which
        // would otherwise be left with a dangling pointer.
        m_app.setMainWindowController(nullptr);
        PanelPresetsTest::TearDown();
    }
    // Confirms the open dialog with the exposure chosen and the given name.
    bool confirmDialog(const QString& name)
    {
        CopyImageSettingsWindowController* d = m_app.copyImageSettingsWindowController();
        // Returns false when no dialog is open, so a caller's ASSERT fails at once if the button
        // it clicked did not bring one up.
        if (!d->isVisible())
            return false;
        d->setName(name);
        d->setFlag(CopySettingsRules::Exposure, true);
        // closePanel takes a sender and is told the choice through its "tag" property, so a bare
        // object carrying the tag 1 is enough to confirm.
        QObject button;
        button.setProperty("tag", 1);
        d->closePanel(&button);
        return true;
    }

    MainWindowController m_window;
};

// Creates a preset from photo 0, then updates an existing one from the same photo, and last tries
// rows that must not be updated.
TEST_F(PanelPresetsCopyFlowTest, ASavedPresetArrivesNextToTheSelectionAndUpdatesReplaceData)
{
    // The dialog takes its values from the selected photo, here the one with exposure -30.
    selectPhotos({ 0 });
    view()->expand(indexOf(m_mine));
    selectInManagement({ indexOf(m_exposure) });
    QPushButton* create = qobject_cast<QPushButton*>(m_panel->control("newPresetButton"));
    ASSERT_TRUE(create && create->isEnabled());
    QTest::mouseClick(create, Qt::LeftButton);
    ASSERT_TRUE(confirmDialog("From photo"));

    // The selected preset is row 0 of "Mine", so the new one arrives in row 1, where it is fetched
    // from next.
    EXPECT_EQ(titles(m_mine->items), QStringList({ "1", "From photo", "2", "3", "Inner" }));
    const auto made = std::dynamic_pointer_cast<UserPreset>(std::get<XMLPresetPtr>(m_mine->items[1]));
    ASSERT_TRUE(made && made->processingPreset());
    // The type matters besides the values: the dialog's result must end up in the tree as a
    // UserPreset that is not an ImageSettings.
    EXPECT_FALSE(std::dynamic_pointer_cast<ImageSettings>(made)) << "kept as a plain preset";
    EXPECT_EQ(made->processingPreset()->exposure(), -30);
    EXPECT_EQ(made->parentGroup(), m_mine);
    EXPECT_TRUE(indexOf(made).isValid());

    // Updating the selected preset keeps its object and place.
    selectInManagement({ indexOf(m_exposure) });
    QPushButton* update = qobject_cast<QPushButton*>(m_panel->control("updatePresetButton"));
    ASSERT_TRUE(update && update->isEnabled());
    QTest::mouseClick(update, Qt::LeftButton);
    ASSERT_TRUE(confirmDialog("Updated"));
    // m_exposure still points to the object made in SetUp. Seeing -30 in place of 40 through it
    // shows that the data was replaced inside the same preset.
    EXPECT_EQ(m_exposure->processingPreset()->exposure(), -30);
    EXPECT_EQ(m_exposure->name(), std::optional<QString>("Updated"));
    EXPECT_EQ(titles(m_mine->items), QStringList({ "Updated", "From photo", "2", "3", "Inner" }));

    // Built-in presets and groups are not updated.
    for (const QModelIndex& row : { m_panel->model()->index(0, 0, indexOf(m_builtIn)), indexOf(m_mine) }) {
        selectInManagement({ row });
        EXPECT_FALSE(update->isEnabled());
        // Called directly because the button is disabled. No dialog may open, otherwise confirming
        // it could overwrite a built-in preset.
        m_panel->updateSelectedPresetFromSelectedImage();
        EXPECT_FALSE(m_app.copyImageSettingsWindowController()->isVisible());
    }
}

} // namespace
