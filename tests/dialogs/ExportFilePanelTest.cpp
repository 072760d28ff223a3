#include "dialogs/ExportFilePanel.h"

#include "dialogs/DialogFixture.h"
#include "dialogs/ExportPresetView.h"
#include "dialogs/PathControl.h"
#include "dialogs/TokenField.h"
#include "export/ExportEngine.h"
#include "presets/ExportPresetsController.h"
#include "support/QtPrinters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {

class ExportFilePanelTest : public DialogTest {
protected:
    // The base class runs first because the panel is built with the m_presets pointer. The
    // directory is set here so that OK is usable from the start: with the directory type, an empty
    // path disables it.
    void SetUp() override
    {
        DialogTest::SetUp();
        m_host.resize(800, 600);
        m_host.show();
        m_panel = std::make_unique<ExportFilePanel>(&m_host, m_presets.get());
        m_panel->setExportDirectory(m_dir.filePath("out"));
    }
    // The panel goes before the base class tears down, since it was given a raw pointer to
    // m_presets. While the sheet is open m_host is also its Qt parent; destroying the panel first
    // takes it out of the host's children, so it isn't deleted twice.
    void TearDown() override
    {
        m_panel.reset();
        DialogTest::TearDown();
    }
    // Begins the sheet and records the code it ends with.
    void begin()
    {
        // Starting from an empty list lets a test compare with exactly one code. A callback that
        // ran twice, or a code left from an earlier round, would show up as an extra entry.
        m_codes.clear();
        // The call returns while the sheet is still open, so the code arrives later, when a test
        // closes it. The lambda captures the fixture, which outlives the panel.
        m_panel->begin([this](int code) { m_codes << code; });
    }
    static bool isAdvanced() { return ExportFilePanel::isAdvancedMode(); }

    // Declared before m_panel, so it is destroyed after it.
    QWidget m_host;
    std::unique_ptr<ExportFilePanel> m_panel;
    QList<int> m_codes;
};

} // namespace

TEST_F(ExportFilePanelTest, EndsWithOneOnlyForTheSenderTaggedOne)
{
    begin();
    EXPECT_TRUE(m_panel->isVisible());
    EXPECT_EQ(m_panel->windowModality(), Qt::WindowModal);
    EXPECT_EQ(m_panel->parentWidget(), &m_host);
    m_panel->okButton()->click();
    EXPECT_EQ(m_codes, QList<int> { 1 });
    EXPECT_FALSE(m_panel->isVisible());
    // The host no longer owns the dialog once it ended.
    EXPECT_EQ(m_panel->parentWidget(), nullptr);

    // These three senders must all give 0: the Cancel button, an object whose tag is 5, and null.
    // The tag is therefore not passed through as the code, and a missing sender counts as a
    // cancel.
    QObject tagged;
    for (QObject* sender :
        { static_cast<QObject*>(m_panel->cancelButton()), &tagged, static_cast<QObject*>(nullptr) }) {
        tagged.setProperty("tag", 5);
        begin();
        m_panel->closePanel(sender);
        EXPECT_EQ(m_codes, QList<int> { 0 });
    }
    begin();
    QTest::keyClick(m_panel.get(), Qt::Key_Escape);
    EXPECT_EQ(m_codes, QList<int> { 0 });
}

TEST_F(ExportFilePanelTest, NoDirectoryDisablesOkForTheDirectoryTypeOnly)
{
    m_panel->setExportDirectory(QString());
    begin();
    EXPECT_FALSE(m_panel->okButton()->isEnabled());
    // Called directly because click() on a disabled button does nothing. The sheet has to refuse
    // by itself: no code is reported and it stays open, so the last closePanel below can still end
    // this same session with a single 1.
    m_panel->closePanel(m_panel->okButton());
    EXPECT_TRUE(m_codes.isEmpty());
    // Replacing the originals needs no directory, so OK comes back while the path is still empty.
    m_panel->setExportType(FileExportTypeReplaceOriginals);
    EXPECT_TRUE(m_panel->okButton()->isEnabled());
    m_panel->setExportType(FileExportTypeDirectory);
    m_panel->setExportDirectory(m_dir.path());
    EXPECT_TRUE(m_panel->okButton()->isEnabled());
    m_panel->closePanel(m_panel->okButton());
    EXPECT_EQ(m_codes, QList<int> { 1 });
}

TEST_F(ExportFilePanelTest, DirectoryComesFromTheControlOfTheShownMode)
{
    const QString out = m_dir.filePath("out");
    EXPECT_EQ(m_panel->exportDirPathControl()->path(), out);
    EXPECT_EQ(m_panel->exportDirAdvancedPathControl()->path(), out);
    // Setting the path from code changes this control alone, unlike setExportDirectory, which
    // filled both. That makes the two differ, so the next lines can tell which one
    // exportDirectory() reads: "out" before the switch, "advanced" after it.
    m_panel->exportDirAdvancedPathControl()->setPath(m_dir.filePath("advanced"));
    EXPECT_EQ(m_panel->exportDirectory(), out);
    m_panel->toggleAdvancedOptions();
    EXPECT_TRUE(isAdvanced());
    EXPECT_EQ(m_panel->exportDirectory(), m_dir.filePath("advanced"));

    // A click on a component of either export directory control shows it in both.
    QToolButton* parent = m_panel->exportDirPathControl()->componentButtons().at(
        m_panel->exportDirPathControl()->componentButtons().size() - 2);
    // The last component button stands for the directory itself and the one before it for its
    // parent. With the path at "advanced" or "out" inside m_dir, the click therefore leads to
    // m_dir. The click is made on the basic control while the advanced mode is shown, and both
    // must follow.
    parent->click();
    EXPECT_EQ(m_panel->exportDirAdvancedPathControl()->path(), m_dir.path());
    EXPECT_EQ(m_panel->exportDirectory(), m_dir.path());
    m_panel->toggleAdvancedOptions();
    EXPECT_EQ(m_panel->exportDirectory(), m_dir.path());
}

TEST_F(ExportFilePanelTest, OnlyTheExportDirectoryPanelMayCreateFolders)
{
    m_panel->toggleAdvancedOptions();
    const QString chosen = m_dir.filePath("chosen");
    // One answer for each of the three clicks that follow. The fourth click, at the end of the
    // test, finds none left and so plays the cancelled panel.
    m_panels.choices = { chosen, chosen, chosen };
    m_panel->exportDirPathControl()->chooseButton()->click();
    m_panel->exportDirAdvancedPathControl()->chooseButton()->click();
    m_panel->replicationStartPathControl()->chooseButton()->click();
    ASSERT_EQ(m_panels.openRequests.size(), 3);
    EXPECT_TRUE(m_panels.openRequests[0].canCreateDirectories);
    EXPECT_TRUE(m_panels.openRequests[1].canCreateDirectories);
    EXPECT_FALSE(m_panels.openRequests[2].canCreateDirectories);
    for (const OpenPanelRequest& r : m_panels.openRequests) {
        EXPECT_TRUE(r.canChooseDirectories);
        EXPECT_FALSE(r.canChooseFiles);
    }
    EXPECT_EQ(m_panel->exportDirectory(), chosen);
    EXPECT_EQ(m_panel->replicationStartPathControl()->path(), chosen);
    // The replication start directory is stored in the user defaults as soon as it is chosen,
    // without the sheet being ended.
    EXPECT_EQ(UserDefaults::standard().stringValue("fileExportReplicationStartDirectory"), chosen);

    // A cancelled panel changes nothing.
    m_panel->exportDirPathControl()->chooseButton()->click();
    EXPECT_EQ(m_panel->exportDirectory(), chosen);
}

TEST_F(ExportFilePanelTest, TypeDecidesTextControlsAndEditorMode)
{
    struct Case {
        QString type;
        const char* description; // how it begins
        bool hidden;
        bool replace;
    };
    // The order matters: replacing comes first and the directory last, so the checks after the
    // loop see the preset once the replace mode has been left again.
    const Case cases[] = {
        { FileExportTypeReplaceOriginals,
            "The original files will be lost if there is no backup!\nThis is only "
            "recommended when using Glimmora as an external editor in other "
            "applications such as photo managers or Lightroom.",
            true, true },
        { FileExportTypeOriginalLocation, "", true, false },
        { FileExportTypeDirectory,
            "New files will be created at the chosen directory.\nThe original files "
            "will remain unchanged.\nIf files already exist, you get a warning and choose "
            "what to do.",
            false, false },
    };
    // Both steps are needed before the loop. A child widget counts as visible only when its window
    // and its mode's subview are shown, and the button for the original location is disabled in
    // basic mode, where a click would do nothing.
    m_panel->toggleAdvancedOptions();
    begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString());
        m_panel->radioButtonForType(c.type)->click();
        EXPECT_EQ(m_panel->exportType(), c.type);
        EXPECT_TRUE(m_panel->radioButtonForType(c.type)->isChecked());
        EXPECT_EQ(m_panel->descriptionText()->text(), QString::fromUtf8(c.description));
        EXPECT_EQ(m_panel->hideOutputDirectory(), c.hidden);
        EXPECT_EQ(m_panel->hideReplicationConfig(), c.hidden);
        EXPECT_EQ(m_panel->exportDirAdvancedPathControl()->isVisible(), !c.hidden);
        EXPECT_EQ(m_panel->replicationCheckBox()->isVisible(), !c.hidden);
        EXPECT_EQ(m_panel->exportPresetView()->replaceOriginalFilesMode(), c.replace);
    }
    EXPECT_FALSE(m_panel->enableFileNaming());
    // Replacing set the current preset's naming and format; back on the directory they are the user's.
    const ExportPresetPtr current = m_presets->currentExportPreset();
    // While replacing, the tokens are cut down to "filename" alone and the format is "Original".
    // Finding "-enhanced" and JPEG here shows that leaving the mode put the earlier values back.
    EXPECT_EQ(current->filenameTokens(), (QStringList { "filename", "-enhanced" }));
    EXPECT_EQ(current->imageFormat(), "JPEG");
}

TEST_F(ExportFilePanelTest, LeavingAdvancedModeOnTheOriginalLocationChoosesTheDirectory)
{
    m_panel->toggleAdvancedOptions();
    begin();
    QRadioButton* original = m_panel->radioButtonForType(FileExportTypeOriginalLocation);
    EXPECT_TRUE(original->isEnabled());
    original->click();
    // Basic mode doesn't offer the original location, so keeping that type would leave a disabled
    // button chosen. The switch falls back to the directory type instead.
    m_panel->buttonShowAdvancedOptions()->click();
    EXPECT_FALSE(isAdvanced());
    EXPECT_EQ(m_panel->exportType(), FileExportTypeDirectory);
    EXPECT_FALSE(original->isEnabled());
    // Other types survive the switch.
    m_panel->setExportType(FileExportTypeReplaceOriginals);
    // The sheet is in basic mode here, so the first call enters advanced mode and the second
    // leaves it again, the same step that changed the type above.
    m_panel->toggleAdvancedOptions();
    m_panel->toggleAdvancedOptions();
    EXPECT_EQ(m_panel->exportType(), FileExportTypeReplaceOriginals);
}

TEST_F(ExportFilePanelTest, SwitchingModesFitsTheContainerToTheView)
{
    begin();
    for (int i = 0; i < 2; ++i) {
        // Both heights are taken before the switch, because the window must change by just the
        // difference between the subviews. With a window of 300 and a container of 100, a new
        // subview of 160 gives 300 - 100 + 160 = 360. The second round checks the way back.
        const int windowBefore = m_panel->height();
        const int containerBefore = m_panel->subviewContainer()->height();
        m_panel->toggleAdvancedOptions();
        QWidget* shown = isAdvanced() ? m_panel->advancedSubview() : m_panel->normalSubview();
        QWidget* other = isAdvanced() ? m_panel->normalSubview() : m_panel->advancedSubview();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(other->isVisible());
        EXPECT_EQ(m_panel->subviewContainer()->height(), shown->height());
        EXPECT_EQ(m_panel->height(), windowBefore - containerBefore + shown->height());
    }
    EXPECT_FALSE(isAdvanced());
    // Guards the loop above: were both subviews equally high, its height checks would hold even if
    // nothing were resized.
    EXPECT_LT(m_panel->normalSubview()->height(), m_panel->advancedSubview()->height());
}

TEST_F(ExportFilePanelTest, PresetsMenuLoadsIntoTheSameObject)
{
    std::unique_ptr<QMenu> empty(m_panel->makeExportPresetsMenu());
    m_presets->setExportPresets({});
    // A menu lists the presets as they are when it is made, so it is made again after the list was
    // emptied. The caller owns the returned menu. With no presets the load item stays, with an
    // empty submenu.
    empty.reset(m_panel->makeExportPresetsMenu());
    const QList<QAction*> items = empty->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "Load from preset");
    EXPECT_TRUE(items[0]->menu()->actions().isEmpty());
    EXPECT_EQ(items[1]->text(), "Save as new preset");
    EXPECT_EQ(items[2]->text(), "Manage presets");

    const ExportPresetPtr web = preset("Web");
    web->setImageFormat(QStringLiteral("PNG"));
    web->setFilenameTokens({ "filename", "-web" });
    m_presets->setExportPresets({ preset("Print"), web });
    std::unique_ptr<QMenu> menu(m_panel->makeExportPresetsMenu());
    const QList<QAction*> load = menu->actions().first()->menu()->actions();
    ASSERT_EQ(load.size(), 2);
    EXPECT_EQ(load[0]->text(), "Print");
    EXPECT_EQ(load[1]->data().value<QObject*>(), web.get());

    m_panel->toggleAdvancedOptions();
    // Loading copies the values into the current preset and doesn't swap the object, so whoever
    // holds this pointer, such as the editor, goes on with the right one. The checks on the
    // editor's token field and format menu show that it refreshed from it.
    const ExportPresetPtr current = m_presets->currentExportPreset();
    load[1]->trigger();
    EXPECT_EQ(m_presets->currentExportPreset(), current);
    EXPECT_EQ(current->imageFormat(), "PNG");
    EXPECT_EQ(
        m_panel->exportPresetView()->filenameTokenField()->tokens(), (QStringList { "filename", "-web" }));
    EXPECT_EQ(m_panel->exportPresetView()->imageFormatPopUp()->currentText(), "PNG");
}

TEST_F(ExportFilePanelTest, SaveAsNewPresetAppendsSelectsAndTogglesTheManager)
{
    m_presets->setExportPresets({ preset("A") });
    m_presets->currentExportPreset()->setImageFormat(QStringLiteral("TIFF"));
    QSignalSpy toggles(m_presets.get(), &PresetsManager::exportPresetsManagerToggleRequested);
    std::unique_ptr<QMenu> menu(m_panel->makeExportPresetsMenu());
    menu->actions().at(1)->trigger();
    EXPECT_EQ(names(), (QStringList { "A", "New preset" }));
    const ExportPresetPtr added = m_presets->exportPresets().last();
    // The saved preset is a separate object with the current one's values, here TIFF, so later
    // changes in the sheet don't reach it.
    EXPECT_NE(added, m_presets->currentExportPreset());
    EXPECT_EQ(added->imageFormat(), "TIFF");
    EXPECT_EQ(m_presets->exportPresetsController()->selectedObjects(), QList<ExportPresetPtr> { added });
    EXPECT_EQ(toggles.count(), 1);
    // Managing presets sends the same toggle request as saving did, taking the count from 1 to 2.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(toggles.count(), 2);
}

TEST_F(ExportFilePanelTest, QuittingWhileReplacingKeepsTheUsersPreset)
{
    const ExportPresetPtr current = m_presets->currentExportPreset();
    current->setFilenameTokens({ "sequence ##", "-mine" });
    current->setImageFormat(QStringLiteral("PNG"));
    m_panel->setExportType(FileExportTypeReplaceOriginals);
    EXPECT_EQ(current->filenameTokens(), QStringList { "filename" });
    // Writing while the replace mode is on must store the remembered values, not the "filename"
    // and "Original" that the current preset holds at this moment.
    m_presets->writePresetFiles();
    const ExportPresetPtr written = PresetsManager::lastUsedExportPreset();
    EXPECT_EQ(written->filenameTokens(), (QStringList { "sequence ##", "-mine" }));
    EXPECT_EQ(written->imageFormat(), "PNG");
    // Once the sheet is gone, the current preset is the user's again.
    m_panel.reset();
    EXPECT_EQ(current->filenameTokens(), (QStringList { "sequence ##", "-mine" }));
    // A second write, now without a panel to supply remembered values: PNG has to come from the
    // preset itself, which shows that destroying the panel restored the format as well.
    m_presets->writePresetFiles();
    EXPECT_EQ(PresetsManager::lastUsedExportPreset()->imageFormat(), "PNG");
}
