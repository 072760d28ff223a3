/*
 * Drives PresetsManager through its public calls: how it seeds, loads, writes, imports and exports
 * preset files, how it deals with files it cannot read and how index paths name presets in the
 * tree. The fixture moves the data folder and the user defaults into a temporary directory and
 * installs recorders for alerts, file panels and file revealing, so no dialog opens and the
 * requests can be inspected. Files have to be in place before a manager is constructed, since
 * construction loads them. Afterwards the tests compare trees, files and recorded requests.
 */
#include "presets/PresetsManager.h"

#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/appkit/FileRevealer.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPresetsController.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers at once with the button index in answer, counted from 0, and keeps the alert for
// inspection. The list belongs to the fixture, so alerts of several managers in one test add up.
struct RecordingAlerts : AlertPresenter {
    QList<Alert> seen;
    int answer = 0;
    AlertResponse runModal(const Alert& alert) override
    {
        seen << alert;
        return { answer, false };
    }
};

// An empty openAnswer and an unset saveAnswer play the part of a cancelled panel. The request is
// recorded in that case too, so its texts can be checked without a file being touched.
struct RecordingPanels : FilePanelPresenter {
    QList<OpenPanelRequest> opened;
    QList<SavePanelRequest> saved;
    QStringList openAnswer;
    std::optional<QString> saveAnswer;
    QStringList runOpenPanel(const OpenPanelRequest& request) override
    {
        opened << request;
        return openAnswer;
    }
    std::optional<QString> runSavePanel(const SavePanelRequest& request) override
    {
        saved << request;
        return saveAnswer;
    }
};

// Keeps one list per call, which tells one call with two files from two calls.
struct RecordingRevealer : FileRevealer {
    QList<QStringList> revealed;
    void revealFiles(const QStringList& paths) override { revealed << paths; }
};

// A file that cannot be opened and an empty file both give an empty array, so whether a file
// exists is asked through QFileInfo instead.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces earlier content entirely, and closes the file on return so that a manager made next
// sees all of it. A failed ASSERT leaves this helper alone; the calling test goes on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Gives the exact bytes of a presets file, so it serves both as input and as the expected output.
// Whitespace counts: items must bring their own indentation and final line break.
QByteArray presetsFile(const char* root, const char* version, const QByteArray& items)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<") + root
        + " application=\"Glimmora\" fileVersion=\"" + version + "\">\n" + items + "</" + root + ">\n";
}

UserPresetPtr userPreset(const QString& name)
{
    auto p = std::make_shared<UserPreset>();
    p->setName(name);
    return p;
}

// The index must be within the tree. The result is null when a group stands there, and also when
// the preset is of another class.
UserPresetPtr userPresetAt(const PresetsTree& tree, qsizetype i)
{
    const auto* item = std::get_if<XMLPresetPtr>(&tree.at(i));
    return item ? std::dynamic_pointer_cast<UserPreset>(*item) : nullptr;
}

PresetGroupPtr groupAt(const PresetsTree& tree, qsizetype i)
{
    const auto* item = std::get_if<PresetGroupPtr>(&tree.at(i));
    return item ? *item : nullptr;
}

// Links both ways: the group holds the items, and each direct child is told its parent. Nested
// groups have to be built first, as they link their own children.
PresetGroupPtr group(const QString& name, const PresetsTree& items)
{
    auto g = std::make_shared<PresetGroup>();
    g->name = name;
    g->items = items;
    for (const PresetItem& item : items) {
        if (const auto* p = std::get_if<XMLPresetPtr>(&item))
            (*p)->setParentGroup(g);
        else
            std::get<PresetGroupPtr>(item)->parentGroup = g;
    }
    return g;
}

// Every test runs with its own application support directory, user defaults
// and files, and with alerts, panels and the file manager answered here.
class PresetsManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        UserDefaults& defaults = UserDefaults::standard();
        // The storage file is changed before anything is registered or set, so the values below
        // land in the temporary directory.
        defaults.setStorageFile(m_dir.filePath("defaults.conf"));
        defaults.registerDefaults({ { "presetAppliedToNewImagesIndexPath", "0.0" } });
        m_support = m_dir.filePath("data/Orvane/Glimmora");
        ASSERT_TRUE(QDir().mkpath(m_support));
        defaults.setValue("userPresetsFile", userFile());
        defaults.setValue("exportPresetsFile", exportFile());
        // The presenter that was active before is kept, because TearDown has to put it back.
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        m_previousPanels = FilePanelPresenter::install(&m_panels);
        m_previousRevealer = FileRevealer::install(&m_revealer);
    }
    void TearDown() override
    {
        // The recorders are members of the fixture and die with it; left installed, they would be
        // reached through dangling pointers by whatever shows an alert or panel next.
        AlertPresenter::install(m_previousAlerts);
        FilePanelPresenter::install(m_previousPanels);
        FileRevealer::install(m_previousRevealer);
        qunsetenv("XDG_DATA_HOME");
    }

    QString userFile() const { return m_support + "/UserPresets.glppr"; }
    QString exportFile() const { return m_support + "/ExportPresets.glepr"; }
    // Unlike the other two paths, this one is not passed on through the user defaults. The tests
    // rely on the manager using this very name in its support folder.
    QString lastUsedFile() const { return m_support + "/LastExportPreset.glepr"; }
    static QByteArray resource(const QString& name)
    {
        PresetsManager::generateBuiltInPresets(); // registers the resources
        return readFile(":/presets/" + name);
    }

    // Removes the directory with all files in it when the fixture is destroyed, so no test sees
    // the files of another.
    QTemporaryDir m_dir;
    QString m_support;
    RecordingAlerts m_alerts;
    RecordingPanels m_panels;
    RecordingRevealer m_revealer;
    AlertPresenter* m_previousAlerts = nullptr;
    FilePanelPresenter* m_previousPanels = nullptr;
    FileRevealer* m_previousRevealer = nullptr;
};

TEST_F(PresetsManagerTest, FirstStartSeedsTheFilesFromTheExamples)
{
    PresetsManager store;

    EXPECT_TRUE(m_alerts.seen.isEmpty());
    EXPECT_EQ(readFile(userFile()), resource("PresetsUserExample.glppr"));
    EXPECT_EQ(readFile(exportFile()), resource("PresetsExportExample.glepr"));
    // Loading does not create this file; it appears when writePresetFiles saves the current export
    // preset.
    EXPECT_FALSE(QFileInfo::exists(lastUsedFile()));

    // The built-in group comes first, followed by the one group that the example file holds.
    ASSERT_EQ(store.userPresets().size(), 2);
    const PresetGroupPtr builtIn = groupAt(store.userPresets(), 0);
    ASSERT_TRUE(builtIn);
    EXPECT_EQ(builtIn->name, "Built-In");
    EXPECT_TRUE(builtIn->builtin);
    EXPECT_TRUE(builtIn->expand);
    // A fatal check, because item 0 of this group is used further down.
    ASSERT_GE(builtIn->items.size(), 3);
    for (qsizetype i = 0; i < builtIn->items.size(); ++i) {
        const UserPresetPtr preset = userPresetAt(builtIn->items, i);
        ASSERT_TRUE(preset);
        EXPECT_EQ(preset->parentGroup(), builtIn);
    }
    const PresetGroupPtr examples = groupAt(store.userPresets(), 1);
    ASSERT_TRUE(examples);
    EXPECT_FALSE(examples->builtin);
    EXPECT_FALSE(examples->items.isEmpty());

    // With the registered "0.0", new photos get the first built-in preset.
    EXPECT_EQ(store.presetAppliedToNewImages(), userPresetAt(builtIn->items, 0));

    ASSERT_GE(store.exportPresets().size(), 3);
    for (const ExportPresetPtr& preset : store.exportPresets())
        EXPECT_TRUE(preset->isSizeConfigurationValid()) << preset->name().value_or("").toStdString();
    // Even without a saved file there is a current export preset, under its fixed name.
    ASSERT_TRUE(store.currentExportPreset());
    EXPECT_EQ(store.currentExportPreset()->name(), "Current Export Preset");
}

TEST_F(PresetsManagerTest, WritingLeavesOutTheBuiltInGroupAndSavesTheCurrentExportPreset)
{
    PresetsManager store;
    store.userPresets().append(userPreset("Mine"));
    store.writePresetFiles();

    // Leaving the group out of the file must not take it out of the tree in memory.
    ASSERT_TRUE(groupAt(store.userPresets(), 0)->builtin);
    int code = 0;
    const auto written = UserPreset::readPresetsFromFile(userFile(), &code);
    ASSERT_EQ(code, PresetsFileReadSuccess);
    // The tree holds the built-in group, the example group and "Mine". Without the first, two
    // items are left and their positions in the file are one lower than in memory.
    ASSERT_EQ(written->size(), 2);
    EXPECT_EQ(groupAt(*written, 0)->name, groupAt(store.userPresets(), 1)->name);
    EXPECT_EQ(userPresetAt(*written, 1)->name(), "Mine");
    EXPECT_FALSE(readFile(userFile()).contains("Built-In"));

    // The whole text is compared, so the order of elements and the indentation count as well. As
    // the size is not constrained, no elements with dimensions follow the last one.
    EXPECT_EQ(readFile(lastUsedFile()),
        presetsFile("exportPresets", "1.0",
            "  <preset>\n"
            "    <name>Current Export Preset</name>\n"
            "    <filename>\n"
            "      <token>filename</token>\n"
            "      <token>-enhanced</token>\n"
            "    </filename>\n"
            "    <fileBaseNameCase>do not change</fileBaseNameCase>\n"
            "    <fileExtensionCase>lower case</fileExtensionCase>\n"
            "    <imageFormat>JPEG</imageFormat>\n"
            "    <jpegQuality>80</jpegQuality>\n"
            "    <constrainImageSize>NO</constrainImageSize>\n"
            "  </preset>\n"));
}

TEST_F(PresetsManagerTest, LastUsedExportPresetIsReadBackUnderItsFixedName)
{
    writeFile(lastUsedFile(),
        presetsFile("exportPresets", "1.0",
            "  <preset>\n    <name>Whatever</name>\n    <filename>\n      <token>x</token>\n    </filename>\n"
            "    <imageFormat>PNG</imageFormat>\n    <constrainImageSize>NO</constrainImageSize>\n  "
            "</preset>\n"));
    // Works without a manager. The format comes from the file, while the name "Whatever" in it is
    // replaced.
    EXPECT_EQ(PresetsManager::lastUsedExportPreset()->imageFormat(), "PNG");
    EXPECT_EQ(PresetsManager::lastUsedExportPreset()->name(), "Current Export Preset");

    // An unreadable file gives a fresh preset without a word and stays where it is.
    writeFile(lastUsedFile(), "<broken");
    PresetsManager store;
    // JPEG is what a fresh preset has, so nothing of the PNG read a moment ago has been kept.
    EXPECT_EQ(store.currentExportPreset()->imageFormat(), "JPEG");
    EXPECT_EQ(store.currentExportPreset()->name(), "Current Export Preset");
    EXPECT_TRUE(m_alerts.seen.isEmpty());
    EXPECT_EQ(readFile(lastUsedFile()), QByteArray("<broken"));
}

TEST_F(PresetsManagerTest, IndexPaths)
{
    PresetsManager store;
    const UserPresetPtr first = userPreset("first"), second = userPreset("second"), top = userPreset("top");
    PresetsTree deep;
    for (int i = 0; i < 4; ++i)
        deep << userPreset(QString("deep %1").arg(i));
    const PresetGroupPtr inner = group("inner", deep);
    // Replaces the whole tree, the built-in group included, so that "a" is at position 0, "top" at
    // 1 and "b" at 2.
    store.setUserPresets({ group("a", { first, second }), top, group("b", { inner, userPreset("b1") }) });

    // A path lists positions from the top level down, counted from 0. "2.0.3" goes to the group
    // "b", to its first item "inner" and to the fourth preset in that, "deep 3". A path must end
    // at a preset and may pass through groups only.
    const struct {
        const char* path;
        UserPresetPtr expected;
    } cases[] = {
        { "0.0", first },
        { "0.1", second },
        { "1", top },
        { "2.0.3", userPresetAt(inner->items, 3) },
        { "0", nullptr }, // a group
        { "0.0.0", nullptr }, // through a preset
        { "9.0", nullptr }, // beyond the end
        { "0.2", nullptr },
        { "-1", nullptr },
        { "", nullptr },
        { "2.0.4", nullptr },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.presetAtIndexPathString(c.path), c.expected) << c.path;
        // Only a path that leads to a preset can be turned back; the reverse lookup must then give
        // the same text.
        if (c.expected) {
            EXPECT_EQ(store.indexPathStringForPreset(c.expected), c.path);
        }
    }
    // A preset outside the tree has no path, and neither has null; both are answered without
    // failing.
    EXPECT_EQ(store.indexPathStringForPreset(userPreset("elsewhere")), "");
    EXPECT_EQ(store.indexPathStringForPreset(nullptr), "");
}

TEST_F(PresetsManagerTest, PresetForNewImagesIsFoundAgainAtTheNextStart)
{
    {
        // The block ends the life of this manager before the next one starts, so the preset can be
        // found again only through the user defaults and the file.
        PresetsManager store;
        PresetsTree deep;
        for (int i = 0; i < 4; ++i)
            deep << userPreset(QString("deep %1").arg(i));
        const PresetGroupPtr inner = group("inner", deep);
        // A null parent means the top level, and position 2 lies behind the built-in group and the
        // examples.
        store.insertUserPresetItems(nullptr, 2, { group("outer", { inner }) });
        store.setPresetAppliedToNewImages(userPresetAt(inner->items, 3));
        // The path is taken from the tree as it is now. If items moved between this call and the
        // writing of the file, it would lead to another preset at the next start.
        store.savePresetAppliedToNewImagesInUserDefaults();
        store.writePresetFiles();
    }
    // The built-in group is missing from the file but takes position 0 again at the next start, so
    // the first number of the path stays valid.
    EXPECT_EQ(UserDefaults::standard().stringValue("presetAppliedToNewImagesIndexPath"), "2.0.3");

    PresetsManager store;
    ASSERT_TRUE(store.presetAppliedToNewImages());
    EXPECT_EQ(store.presetAppliedToNewImages()->name(), "deep 3");

    // Deleted from the tree and released, the preset is gone for new photos too.
    store.removeUserPresetItems(nullptr, 2, 1);
    EXPECT_FALSE(store.presetAppliedToNewImages());
    store.savePresetAppliedToNewImagesInUserDefaults();
    EXPECT_EQ(UserDefaults::standard().stringValue("presetAppliedToNewImagesIndexPath"), "");
    // A third manager starts from what was just saved and must not fall back to the registered
    // "0.0".
    EXPECT_FALSE(PresetsManager().presetAppliedToNewImages());
}

TEST_F(PresetsManagerTest, LaterVersionFileIsMovedAsideAndReplacedAtQuit)
{
    const QByteArray later
        = presetsFile("userPresets", "2.0", "  <preset>\n    <name>x</name>\n  </preset>\n");
    writeFile(userFile(), later);
    // Picks the second button, the one that shows the old file.
    m_alerts.answer = 1;
    PresetsManager store;

    const QString backup = m_support + "/UserPresets-replaced.glppr";
    EXPECT_EQ(readFile(backup), later);
    ASSERT_EQ(m_alerts.seen.size(), 1);
    const Alert& alert = m_alerts.seen.first();
    EXPECT_EQ(alert.style, Alert::Style::Warning);
    EXPECT_EQ(alert.messageText, "Cannot read the presets file");
    EXPECT_EQ(alert.informativeText,
        "The presets file is generated by a later application version and cannot be read. It will be "
        "replaced "
        "with a new file. The old file has been saved in \""
            + backup + "\".");
    EXPECT_EQ(alert.buttons, (QStringList { "OK", "Show the old file in file manager" }));
    ASSERT_EQ(m_revealer.revealed.size(), 1);
    EXPECT_EQ(m_revealer.revealed.first(), QStringList { backup });

    // The examples are not loaded in place of a file that cannot be read; the built-in group alone
    // remains.
    ASSERT_EQ(store.userPresets().size(), 1);
    EXPECT_TRUE(groupAt(store.userPresets(), 0)->builtin);
    // The bad file is moved, not copied, and its place stays free until writePresetFiles fills it.
    EXPECT_FALSE(QFileInfo::exists(userFile()));
    store.writePresetFiles();
    EXPECT_EQ(readFile(userFile()), presetsFile("userPresets", "1.0", ""));
}

TEST_F(PresetsManagerTest, SecondBadFileKeepsTheFirstBackup)
{
    // The root tag is cut off in the middle, so the text cannot be parsed at all.
    writeFile(exportFile(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<exportPresets");
    {
        PresetsManager store;
    }
    // Well formed this time, but written for another application, which counts as invalid too. The
    // path was free again because the first manager had moved its bad file away.
    writeFile(exportFile(), presetsFile("exportPresets", "1.0", "").replace("Glimmora", "Other"));
    PresetsManager store;

    const QString first = m_support + "/ExportPresets-replaced.glepr";
    // The plain backup name is taken, so a number is added, starting at 2, and the first backup
    // keeps its content.
    const QString second = m_support + "/ExportPresets-replaced-2.glepr";
    EXPECT_TRUE(readFile(first).endsWith("<exportPresets"));
    EXPECT_TRUE(readFile(second).contains("application=\"Other\""));
    ASSERT_EQ(m_alerts.seen.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(m_alerts.seen[i].informativeText.startsWith(
            "The presets file is invalid and cannot be read. It will be replaced with a new file."));
    EXPECT_TRUE(m_alerts.seen[1].informativeText.endsWith("\"" + second + "\"."));
    // The answer is still 0, the OK button, so no file is shown.
    EXPECT_TRUE(m_revealer.revealed.isEmpty());
    EXPECT_TRUE(store.exportPresets().isEmpty());
}

// Separates a file without presets from a missing one, which would be filled with the examples,
// and from a broken one, which would be moved aside with an alert.
TEST_F(PresetsManagerTest, ReadableFileWithoutPresetsIsEmptyNotBroken)
{
    writeFile(exportFile(), presetsFile("exportPresets", "1.0", ""));
    writeFile(userFile(), presetsFile("userPresets", "1.0", ""));
    PresetsManager store;
    EXPECT_TRUE(m_alerts.seen.isEmpty());
    EXPECT_TRUE(store.exportPresets().isEmpty());
    EXPECT_EQ(store.userPresets().size(), 1);
    EXPECT_EQ(QDir(m_support).entryList(QDir::Files).filter("replaced"), QStringList());
}

TEST_F(PresetsManagerTest, ImportingExportPresetsAddsThemThroughTheController)
{
    writeFile(exportFile(), presetsFile("exportPresets", "1.0", ""));
    PresetsManager store;
    // Has to be connected before the first request, since the controller is made on demand and
    // announced at that moment. The second request below returns the same object without another
    // signal.
    QSignalSpy controllerMade(&store, &PresetsManager::exportPresetsControllerChanged);
    ExportPresetsController* controller = store.exportPresetsController();
    // Checks the rules of item models at every change of the controller and aborts on a violation,
    // so the imports and the removal below are tested for correct signals as well.
    QAbstractItemModelTester tester(controller, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(controllerMade.count(), 1);
    EXPECT_EQ(store.exportPresetsController(), controller);
    store.importExamplePresetsOfType(PresetsFileTypeExportPresets);
    // The number of examples is measured here, so the checks below hold however many there are.
    const qsizetype examples = store.exportPresets().size();
    ASSERT_GT(examples, 0);

    const QString imported = m_dir.filePath("mine.glepr");
    writeFile(imported,
        presetsFile("exportPresets", "1.0",
            "  <preset>\n    <name>Imported</name>\n    <filename>\n    </filename>\n"
            "    <constrainImageSize>NO</constrainImageSize>\n  </preset>\n"));
    m_panels.openAnswer = { imported };
    EXPECT_TRUE(store.importPresetsOfType(PresetsFileTypeExportPresets));
    ASSERT_EQ(store.exportPresets().size(), examples + 1);
    EXPECT_EQ(store.exportPresets().last()->name(), "Imported");
    EXPECT_EQ(controller->rowCount(), examples + 1);
    // The imported preset becomes the selection, which also prepares the last check of this test.
    EXPECT_EQ(controller->selectedObjects(), QList<ExportPresetPtr> { store.exportPresets().last() });
    ASSERT_EQ(m_panels.opened.size(), 1);
    // Refers into the recorder's list, so it is used up before the next import appends a request
    // and may move the elements.
    const OpenPanelRequest& request = m_panels.opened.first();
    EXPECT_EQ(request.title, "Import Presets");
    EXPECT_EQ(request.message, "Please choose the presets file to import");
    EXPECT_EQ(request.prompt, "Import");
    EXPECT_EQ(request.allowedFileTypes, QStringList { "glepr" });
    EXPECT_TRUE(request.allowsOtherFileTypes);
    EXPECT_FALSE(request.canChooseDirectories);
    EXPECT_FALSE(request.allowsMultipleSelection);

    // The panel still answers with this path, so the next import meets a broken file. Unlike at
    // the start, that is reported through the return value alone, without an alert or a backup.
    writeFile(imported, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<exportPresets <preset>");
    EXPECT_FALSE(store.importPresetsOfType(PresetsFileTypeExportPresets));
    m_panels.openAnswer.clear();
    EXPECT_FALSE(store.importPresetsOfType(PresetsFileTypeExportPresets));
    EXPECT_FALSE(store.importPresetsOfType(PresetsFileTypeLastExportPreset));
    // The three panels belong to the successful, the broken and the cancelled import. The type of
    // the last used preset is refused before a panel opens.
    EXPECT_EQ(m_panels.opened.size(), 3);
    EXPECT_EQ(store.exportPresets().size(), examples + 1);
    EXPECT_TRUE(m_alerts.seen.isEmpty());

    // Row 99 does not exist and is passed over. The first preset and the imported last one go,
    // which leaves examples - 1 of examples + 1 rows and takes the selected preset away.
    controller->removeObjectsAtRows({ 0, examples, 99 });
    EXPECT_EQ(controller->rowCount(), examples - 1);
    EXPECT_TRUE(controller->selectedObjects().isEmpty());
}

TEST_F(PresetsManagerTest, ImportedUserPresetsAreAnnouncedAtTheEndOfTheTopLevel)
{
    PresetsManager store;
    const qsizetype before = store.userPresets().size();
    QSignalSpy inserted(&store, &PresetsManager::userPresetItemsInserted);

    const QString path = m_dir.filePath("mine.glppr");
    writeFile(path,
        presetsFile("userPresets", "1.0",
            "  <group name=\"G\">\n  </group>\n  <preset>\n    <name>P</name>\n  </preset>\n"));
    m_panels.openAnswer = { path };
    EXPECT_TRUE(store.importPresetsOfType(PresetsFileTypeUserPresets));
    EXPECT_EQ(m_panels.opened.first().allowedFileTypes, QStringList { "glppr" });
    ASSERT_EQ(store.userPresets().size(), before + 2);
    EXPECT_EQ(groupAt(store.userPresets(), before)->name, "G");
    EXPECT_EQ(userPresetAt(store.userPresets(), before + 1)->name(), "P");
    // One signal covers both new items. It carries the parent, null for the top level, and the
    // first and last position, with the last one included.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.first().at(0).value<PresetGroupPtr>(), nullptr);
    EXPECT_EQ(inserted.first().at(1).value<qsizetype>(), before);
    EXPECT_EQ(inserted.first().at(2).value<qsizetype>(), before + 1);

    store.importExamplePresetsOfType(PresetsFileTypeUserPresets);
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_GT(store.userPresets().size(), before + 2);
}

TEST_F(PresetsManagerTest, ExportingPresetsWritesTheChosenFile)
{
    PresetsManager store;
    // An empty list and a type that cannot be exported both end the call before a panel is opened.
    store.exportPresetsOfType({}, PresetsFileTypeUserPresets);
    store.exportPresetsOfType({ userPreset("P") }, PresetsFileTypeLastExportPreset);
    EXPECT_TRUE(m_panels.saved.isEmpty());

    const QString path = m_dir.filePath("out.glppr");
    m_panels.saveAnswer = path;
    store.exportPresetsOfType({ group("G", { userPreset("P") }) }, PresetsFileTypeUserPresets);
    ASSERT_EQ(m_panels.saved.size(), 1);
    const SavePanelRequest& request = m_panels.saved.first();
    EXPECT_EQ(request.title, "Export Presets");
    EXPECT_EQ(request.prompt, "Export");
    EXPECT_EQ(request.suggestedName, "GlimmoraPresets");
    EXPECT_EQ(request.allowedFileTypes, QStringList { "glppr" });
    EXPECT_TRUE(request.allowsOtherFileTypes);
    EXPECT_TRUE(request.canCreateDirectories);
    EXPECT_EQ(readFile(path),
        presetsFile("userPresets", "1.0",
            "  <group name=\"G\">\n    <preset>\n      <name>P</name>\n    </preset>\n  </group>\n"));

    // Cancels the next panel; its request is enough to see that export presets get their own file
    // name and extension.
    m_panels.saveAnswer.reset();
    store.exportPresetsOfType({ store.exportPresets().first() }, PresetsFileTypeExportPresets);
    EXPECT_EQ(m_panels.saved.last().suggestedName, "GlimmoraExportPresets");
    EXPECT_EQ(m_panels.saved.last().allowedFileTypes, QStringList { "glepr" });
}

} // namespace
