/*
 * Runs photo import end to end through AppController: paths or chooser answers go in, directories
 * are walked, settings files are matched to photos, and the results land in the images array
 * controller. Photo sinks record what would be loaded and processed, so no real processing is
 * needed. Scripted presenters answer alerts and open panels while they are alive and restore the
 * previous presenter when destroyed. Later tests cover what follows an import: sort order, the
 * focus photo and its buttons, and which photos a menu item acts on. Import allowances are static,
 * so they are reset before each test.
 */
#include "app/AppController.h"
#include "app/ImagesArrayController.h"
#include "app/MainWindowController.h"
#include "documents/ImageMetadata.h"
#include "export/StatusManager.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/FilePanelPresenter.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ImageSettings.h"
#include "presets/PresetsManager.h"
#include "presets/ProcessingPreset.h"
#include "support/PhotoFixtures.h"
#include "views/ImageBrowserView.h"
#include "views/ImageBrowserViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Answers every alert with a scripted button and records the alerts.
class ScriptedAlerts : public AlertPresenter {
public:
    // The button is the index into the alert's button list, and one instance gives the same answer
    // to each alert it gets.
    explicit ScriptedAlerts(int button = 0)
        : m_button(button)
    {
        // Installing returns the presenter that was active, and the destructor puts it back.
        // Instances must therefore be destroyed in reverse order of creation, which plain scopes
        // ensure.
        m_previous = AlertPresenter::install(this);
    }
    ~ScriptedAlerts() override { AlertPresenter::install(m_previous); }
    AlertResponse runModal(const Alert& alert) override
    {
        alerts.append(alert);
        return AlertResponse { m_button, false };
    }
    QList<Alert> alerts;

private:
    int m_button;
    AlertPresenter* m_previous = nullptr;
};

// Real encoded bytes rather than filler, because one import test relies on a file being recognised
// by its content.
QByteArray tinyPng()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    return fixtures::encode(image, "PNG");
}

QByteArray tinyJpeg()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    return fixtures::encode(image, "JPEG");
}

// A temporary home (data, defaults) and an application controller whose
// photos are recorded instead of loaded and processed.
class ImportTest : public ::testing::Test {
protected:
    // Points data and defaults into the temporary home, then clears what an earlier test may have
    // left in shared state: the allowances and the preset for new images.
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("data"))));
        UserDefaults::standard().setStorageFile(m_home.filePath(QStringLiteral("defaults.ini")));
        AppController::resetImportAllowancesForTesting();
        PresetsManager::sharedPresetsManager()->setPresetAppliedToNewImages(nullptr);
        // With the sinks in place an import hands over its photos here, and tests count them to
        // see what would have been loaded.
        m_app.setPhotoSinks([this](const QList<ImageObjectPtr>& p) { loaded.append(p); },
            [this](const QList<ImageObjectPtr>& p) { processed.append(p); });
    }
    void TearDown() override { qunsetenv("XDG_DATA_HOME"); }

    QString file(const QString& relative, const QByteArray& bytes)
    {
        const QString path = m_home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        // EXPECT is used because googletest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(fixtures::writeFile(path, bytes));
        return path;
    }
    QString dir(const QString& relative) const { return m_home.filePath(relative); }
    // Paths are made relative to the home and sorted, so comparisons depend neither on the
    // temporary directory nor on the order of import.
    QStringList importedPaths() const
    {
        QStringList out;
        for (const ImageObjectPtr& p : m_app.images())
            out << QDir(m_home.path()).relativeFilePath(p->path());
        out.sort();
        return out;
    }
    // Photos already in the document, without files.
    void addPlaceholders(int count)
    {
        for (int i = 0; i < count; ++i)
            m_app.imagesArrayController()->addObject(
                ImageObject::create(QStringLiteral("/none/%1.jpg").arg(i)));
    }

    QTemporaryDir m_home;
    AppController m_app;
    QList<ImageObjectPtr> loaded;
    QList<ImageObjectPtr> processed;
};

TEST_F(ImportTest, DirectoryTreeImportsImageFilesAtEveryDepthOnce)
{
    file("tree/a.png", tinyPng());
    file("tree/sub/b.jpg", tinyJpeg());
    file("tree/sub/deeper/c.PNG", tinyPng());
    file("tree/.hidden.png", tinyPng());
    file("tree/noextension", tinyPng()); // recognised by its content
    // Holds PNG bytes but is left out, so content decides for a file without an extension and does
    // not overrule this one.
    file("tree/layers.psd", tinyPng());
    file("tree/paper.PDF", "%PDF-1.4\n");
    file("tree/notes.txt", "text");
    // The image inside is not imported: a directory named like an application bundle is not
    // entered.
    file("tree/X.app/inside.png", tinyPng());
    // Following the link leads from tree/sub/up back to tree, so a walk that did not recognise
    // visited directories would go round in circles.
    ASSERT_TRUE(QFile::link(dir("tree"), dir("tree/sub/up"))); // a link to an ancestor

    StatusManager status;
    m_app.setStatusManager(&status);
    QStringList lines;
    // The counting line is replaced before the scan returns, so the lines are collected as they
    // change; afterwards just "5 images" can be read.
    QObject::connect(&status, &StatusManager::statusLineChanged, [&] { lines << status.statusText(); });

    // The tree named twice, once through the link: still one photo per file.
    m_app.scanImagesAtPaths({ dir("tree"), dir("tree/sub/up") });
    EXPECT_TRUE(lines.contains("Counting images to import (5)...")) << lines.join(" | ").toStdString();
    EXPECT_EQ(status.statusText(), "5 images");
    EXPECT_FALSE(status.isPerformingOperation(StatusOperationCounting));
    EXPECT_EQ(importedPaths(),
        (QStringList { "tree/.hidden.png", "tree/a.png", "tree/noextension", "tree/sub/b.jpg",
            "tree/sub/deeper/c.PNG" }));
    EXPECT_EQ(loaded.size(), 5);
    EXPECT_EQ(processed.size(), 5);
    // Imported, neither selected nor focused.
    EXPECT_TRUE(m_app.selectedImages().isEmpty());
    EXPECT_EQ(m_app.focusImage(), nullptr);

    // The same file again is a second photo.
    m_app.scanImagesAtPaths({ dir("tree/a.png") });
    // Duplicates are merged within one scan, not against photos already imported, so 5 becomes 6.
    EXPECT_EQ(m_app.images().size(), 6);
}

TEST_F(ImportTest, SettingsFilesStandForTheirPhotos)
{
    // Manual exposure marks the preset: finding it on a photo shows that the preset was applied
    // there.
    auto preset = std::make_shared<UserPreset>();
    auto processing = std::make_shared<ProcessingPreset>();
    processing->setExposureConfiguration(ProcessingConfigurationManual);
    preset->setProcessingPreset(processing);
    PresetsManager::sharedPresetsManager()->setPresetAppliedToNewImages(preset);

    const QString withSettings = file("p.png", tinyPng());
    ImageSettings settings;
    settings.setStraightenAngle(Decimal(5));
    // The settings file keeps the photo's full name and adds its own suffix, giving
    // p.png.glmconfig.
    ASSERT_TRUE(settings.writeToFileAtPath(withSettings + ".glmconfig"));
    const QString plain = file("q.png", tinyPng());
    file("orphan.png.glmconfig", settings.xmlDescription().toUtf8());
    file("q.png.GLMCONFIG", settings.xmlDescription().toUtf8());

    struct Case {
        const char* name;
        QStringList paths;
        QStringList imported;
    };
    // A settings path leads to the photo beside it. Naming both still gives one photo, a missing
    // photo gives none, and the suffix has to be in lower case.
    const Case cases[] = {
        { "alone", { withSettings + ".glmconfig" }, { "p.png" } },
        { "with its photo", { withSettings + ".glmconfig", withSettings }, { "p.png" } },
        { "orphan", { dir("orphan.png.glmconfig") }, {} },
        { "other case", { plain + ".GLMCONFIG" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each row, because repeated imports of p.png would otherwise add up.
        m_app.imagesArrayController()->removeAllObjects();
        m_app.scanImagesAtPaths(c.paths);
        EXPECT_EQ(importedPaths(), c.imported);
    }

    // The settings file wins over the preset for new photos.
    m_app.imagesArrayController()->removeAllObjects();
    m_app.scanImagesAtPaths({ withSettings, plain });
    ASSERT_EQ(m_app.images().size(), 2);
    const ImageSettings& read = *m_app.images()[0]->settingsObject();
    const ImageSettings& preset_applied = *m_app.images()[1]->settingsObject();
    // The angle of 5 comes from the settings file. The exposure is not manual, so the preset was
    // not mixed in, whereas the photo without a settings file does carry it.
    EXPECT_EQ(read.straightenAngle(), Number(Decimal(5)));
    EXPECT_NE(read.processingPreset()->exposureConfiguration(), ProcessingConfigurationManual);
    EXPECT_EQ(preset_applied.processingPreset()->exposureConfiguration(), ProcessingConfigurationManual);
}

TEST_F(ImportTest, LimitAlertsAnswersKeepOrDropOnlyTheRunningImport)
{
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << file(QStringLiteral("five/%1.png").arg(i), tinyPng());

    struct Case {
        const char* name;
        int before;
        bool allowedOver100;
        int button;
        QStringList messages;
        int after;
        int loadedCount;
    };
    // At 100 and 200 the answers are 0 to stop, 1 to go on and 2 to cancel. Starting from 99, the
    // first new photo reaches 100 and raises the alert: stopping keeps that one (100), going on
    // adds the five (104), and cancelling takes it back (99).
    const Case cases[] = {
        { "100, don't add", 99, false, 0, { "Adding over 100 images!" }, 100, 1 },
        { "100, add more", 99, false, 1, { "Adding over 100 images!" }, 104, 5 },
        { "100, cancel", 99, false, 2, { "Adding over 100 images!" }, 99, 0 },
        { "200, don't add", 199, true, 0, { "Adding over 200 images!" }, 200, 1 },
        { "200, cancel", 199, true, 2, { "Adding over 200 images!" }, 199, 0 },
        // Button 1 allows over 200, then cancels at 500.
        { "500, cancel", 500, true, 1, { "Adding over 200 images!", "Adding over 500 images!" }, 500, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppController::resetImportAllowancesForTesting();
        m_app.imagesArrayController()->removeAllObjects();
        loaded.clear();
        // Reaches the state "over 100 already allowed" by answering the alert at exactly 100
        // placeholders. The rest follow directly through the array controller, which asks nothing:
        // for 199 that is 99 more.
        if (c.allowedOver100) {
            ScriptedAlerts addMore(1);
            addPlaceholders(100);
            ASSERT_FALSE(m_app.tooManyImagesToImport());
            addPlaceholders(c.before - 100);
        } else {
            addPlaceholders(c.before);
        }
        const ImageObjectPtr earlier = m_app.images().first();
        m_app.setFocusImage(earlier);

        ScriptedAlerts alerts(c.button);
        m_app.scanImagesAtPaths(five);
        QStringList messages;
        for (const Alert& a : alerts.alerts)
            messages << a.messageText;
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(m_app.images().size(), c.after);
        EXPECT_EQ(loaded.size(), c.loadedCount);
        // Photos dropped by a cancel must not have been handed on for loading.
        for (const ImageObjectPtr& p : loaded)
            EXPECT_TRUE(m_app.imagesArrayController()->containsObject(p.get()));
        // Earlier photos stay with the focus whatever the answer.
        EXPECT_EQ(m_app.focusImage(), earlier);
    }

    // Once allowed, the 100-photo alert does not come again; the 200-photo one does.
    AppController::resetImportAllowancesForTesting();
    m_app.imagesArrayController()->removeAllObjects();
    // The counts run 99, 104 with the first alert, 109 without one, 199 after the placeholders,
    // and 204 with the second alert.
    addPlaceholders(99);
    ScriptedAlerts addMore(1);
    m_app.scanImagesAtPaths(five);
    m_app.scanImagesAtPaths(five);
    addPlaceholders(90);
    m_app.scanImagesAtPaths(five);
    QStringList messages;
    for (const Alert& a : addMore.alerts)
        messages << a.messageText;
    EXPECT_EQ(messages, (QStringList { "Adding over 100 images!", "Adding over 200 images!" }));
    ASSERT_EQ(addMore.alerts.size(), 2);
    // This order gives the scripted button numbers their meaning.
    EXPECT_EQ(
        addMore.alerts[0].buttons, (QStringList { "Don't add more images", "Add more images", "Cancel" }));
    EXPECT_EQ(addMore.alerts[0].style, Alert::Style::Warning);
}

// Paths that arrive while a limit alert waits (a drop, a second start) are
// imported after the running import, not into it.
TEST_F(ImportTest, ImportAskedDuringALimitAlertFollowsTheRunningOne)
{
    QStringList first, second;
    for (int i = 0; i < 3; ++i) {
        first << file(QStringLiteral("first/%1.png").arg(i), tinyPng());
        second << file(QStringLiteral("second/%1.png").arg(i), tinyPng());
    }
    addPlaceholders(99);
    // Starts a second import from inside the alert of the first, then lets the base class answer
    // "add more".
    struct DropDuringAlert : ScriptedAlerts {
        DropDuringAlert(AppController& app, QStringList paths)
            : ScriptedAlerts(1) // "Add more images"
            , app(app)
            , paths(std::move(paths))
        {
        }
        AlertResponse runModal(const Alert& alert) override
        {
            // The exchange leaves the list empty, so the second import is asked for once even if
            // another alert follows.
            app.scanImagesAtPaths(std::exchange(paths, {}));
            return ScriptedAlerts::runModal(alert);
        }
        AppController& app;
        QStringList paths;
    } alerts(m_app, second);

    m_app.scanImagesAtPaths(first);
    // Right after the call just the first import is in: 99 + 3 = 102. The second waits for the
    // event loop, which the wait below runs until 105 is reached.
    EXPECT_EQ(m_app.images().size(), 102);
    ASSERT_EQ(loaded.size(), 3);
    ASSERT_TRUE(QTest::qWaitFor([this] { return m_app.images().size() == 105; }, 2000));
    QStringList order;
    // Starts at 99 to skip the placeholders.
    for (qsizetype i = 99; i < m_app.images().size(); ++i)
        order << QDir(m_home.path()).relativeFilePath(m_app.images()[i]->path());
    EXPECT_EQ(order,
        (QStringList {
            "first/0.png", "first/1.png", "first/2.png", "second/0.png", "second/1.png", "second/2.png" }));
    EXPECT_EQ(loaded.size(), 6);
}

TEST_F(ImportTest, FiveHundredAlertOffersTwoButtons)
{
    AppController::resetImportAllowancesForTesting();
    addPlaceholders(500);
    const QString one = file("one.png", tinyPng());
    {
        // Button 1 allows the lower limits but means "Cancel" at the 500 alert, which has two
        // buttons. The allowances remain while the photo is not kept.
        ScriptedAlerts addMore(1);
        m_app.scanImagesAtPaths({ one });
    }
    // Allowances given: only the hard stop is left.
    ScriptedAlerts stop(0);
    // Naming the file three times still brings a single alert. Unlike at 100 or 200, answer 0
    // keeps no extra photo here, so the count stays at 500.
    m_app.scanImagesAtPaths({ one, one, one });
    ASSERT_EQ(stop.alerts.size(), 1);
    EXPECT_EQ(stop.alerts[0].buttons, (QStringList { "Don't add more images", "Cancel" }));
    EXPECT_EQ(stop.alerts[0].informativeText,
        "Sorry, adding so many images is not supported, because it is likely to hang your computer.");
    EXPECT_EQ(m_app.images().size(), 500);
}

TEST_F(ImportTest, SortOrdersTheShownPhotos)
{
    const auto add = [this](const char* name, const char* date) {
        ImageObjectPtr p = ImageObject::create(QStringLiteral("/p/") + QString::fromUtf8(name));
        if (date) {
            ImageMetadata metadata;
            metadata.setExifDateTimeOriginal(QDateTime::fromString(QString::fromUtf8(date), Qt::ISODate));
            p->setMetadata(&metadata);
        }
        m_app.imagesArrayController()->addObject(p);
    };
    // The names mix case and digit counts so that plain text order would fail, and img_2 has no
    // date, which puts it first by capture time and last in reverse.
    add("IMG_10.jpg", "2021-01-01T00:00:00");
    add("img_2.jpg", nullptr);
    add("IMG_1.jpg", "2020-01-01T00:00:00");
    const auto shown = [this] {
        QStringList out;
        for (const ImageObjectPtr& p : m_app.shownImages())
            out << p->filename();
        return out;
    };

    struct Case {
        const char* order;
        bool reverse;
        QStringList expected;
    };
    const Case cases[] = {
        { "filename", false, { "IMG_1", "img_2", "IMG_10" } },
        { "filename", true, { "IMG_10", "img_2", "IMG_1" } },
        { "capture time", false, { "img_2", "IMG_1", "IMG_10" } },
        { "capture time", true, { "IMG_10", "IMG_1", "img_2" } },
        // The shown order is kept as the user's own, also after a filter edit.
        { "custom", true, { "IMG_10", "IMG_1", "img_2" } },
        { "custom", false, { "IMG_10", "IMG_1", "img_2" } },
    };
    // The rows share one document and build on each other: "custom" keeps the order left by the
    // reversed capture time row, and the reverse flag has no effect on it.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + (c.reverse ? " reversed" : ""));
        m_app.setBrowserSortReverseOrder(c.reverse);
        m_app.setBrowserSortOrder(QString::fromUtf8(c.order));
        // Matches IMG_1 and IMG_10 but hides img_2. Setting and clearing the filter forces two
        // rearrangements, after which the order must be the same.
        m_app.imagesArrayController()->setFilterString(QStringLiteral("IMG_1"));
        m_app.imagesArrayController()->setFilterString(QString());
        EXPECT_EQ(shown(), c.expected);
    }
}

// A browser view that records the focus index it is given.
struct FocusChain {
    MainWindowController window;
    ImageBrowserViewController browser;
    ImageBrowserView view;
    // Links controller, window, browser and view, so that a focus change made on the controller
    // arrives at the view as an index.
    explicit FocusChain(AppController& app)
    {
        app.setMainWindowController(&window);
        window.setBrowserController(&browser);
        browser.setView(&view);
    }
};

TEST_F(ImportTest, FocusPhotoIsAnnouncedOnEveryCallAndMovesTheButtons)
{
    FocusChain chain(m_app);
    for (const char* name : { "a.jpg", "b.jpg", "c.jpg" })
        m_app.imagesArrayController()->addObject(ImageObject::create(QStringLiteral("/p/") + name));
    const QList<ImageObjectPtr> photos = m_app.images();
    QSignalSpy changed(&m_app, &AppController::focusImageChanged);

    struct Case {
        int photo; // -1: none
        const char* filter;
        qint64 index;
        bool next;
        bool prev;
    };
    // Index and buttons refer to the shown photos. With three shown, the first has just a next and
    // the last just a previous. Under the filter "b" photo 0 is hidden, so its index is -1 and
    // both buttons are off.
    const Case cases[] = {
        { 0, "", 0, true, false },
        { 0, "", 0, true, false }, // the same photo again: announced, nothing else
        { 2, "", 2, false, true },
        { 1, "", 1, true, true },
        { 0, "b", -1, false, false }, // filtered out
        { -1, "", -1, false, false },
    };
    // Counts the calls so far, which must equal the number of signals, repeated photos and null
    // included.
    int calls = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(calls);
        m_app.imagesArrayController()->setFilterString(QString::fromUtf8(c.filter));
        m_app.setFocusImage(c.photo < 0 ? nullptr : photos[c.photo]);
        EXPECT_EQ(changed.count(), ++calls);
        EXPECT_EQ(chain.view.focusImageIndex(), c.index);
        EXPECT_EQ(m_app.enableNextImageButton(), c.next);
        EXPECT_EQ(m_app.enablePrevImageButton(), c.prev);
    }
    // The controller belongs to the fixture and outlives the local chain, so its window pointer is
    // cleared before the chain is destroyed.
    m_app.setMainWindowController(nullptr);
}

TEST_F(ImportTest, ItemsAboveNinetyNineActOnAllShownPhotos)
{
    for (const char* name : { "a.jpg", "b.jpg" })
        m_app.imagesArrayController()->addObject(ImageObject::create(QStringLiteral("/p/") + name));
    // Selects one of two photos, so that the selection and the full list differ in size.
    m_app.imagesArrayController()->setSelectionIndexes({ 1 });
    QObject selected, allShown;
    selected.setProperty("tag", 2);
    // Tags above 99 carry an offset of 100: 102 means payload 2 applied to the shown photos, while
    // plain 2 applies to the selection.
    allShown.setProperty("tag", 102);
    EXPECT_EQ(m_app.photosForSender(&selected).size(), 1);
    EXPECT_EQ(m_app.photosForSender(&allShown).size(), 2);
    EXPECT_EQ(AppController::payloadTagForSender(&selected), 2);
    EXPECT_EQ(AppController::payloadTagForSender(&allShown), 2);
}

// Answers the open panel with given paths and records the request.
class ScriptedChooser : public FilePanelPresenter {
public:
    // An empty answer plays the part of a cancelled panel.
    explicit ScriptedChooser(QStringList answer)
        : m_answer(std::move(answer))
    {
        m_previous = FilePanelPresenter::install(this);
    }
    ~ScriptedChooser() override { FilePanelPresenter::install(m_previous); }
    QStringList runOpenPanel(const OpenPanelRequest& r) override
    {
        requests.append(r);
        return m_answer;
    }
    std::optional<QString> runSavePanel(const SavePanelRequest&) override { return std::nullopt; }
    QList<OpenPanelRequest> requests;

private:
    QStringList m_answer;
    FilePanelPresenter* m_previous = nullptr;
};

TEST_F(ImportTest, ImportChooserTakesFilesAndFoldersTogether)
{
    const QString photo = file("chosen/one.png", tinyPng());
    file("chosen/folder/two.jpg", tinyJpeg());
    {
        // The inner scope ends before the next chooser is created, so the presenters are restored
        // in the right order.
        ScriptedChooser cancelled({});
        m_app.runImportImagesPanel(nullptr);
        ASSERT_EQ(cancelled.requests.size(), 1);
        const OpenPanelRequest& r = cancelled.requests[0];
        EXPECT_EQ(r.title, "Import Images");
        EXPECT_EQ(
            r.message, "Please select images to import. Select directories to import all contained images.");
        EXPECT_EQ(r.prompt, "Import");
        EXPECT_TRUE(r.canChooseFiles && r.canChooseDirectories && r.allowsMultipleSelection);
        EXPECT_TRUE(r.allowedFileTypes.contains("glmconfig"));
        EXPECT_TRUE(r.allowedFileTypes.contains("jpg"));
        EXPECT_TRUE(m_app.images().isEmpty());
    }
    ScriptedChooser chosen({ photo, dir("chosen/folder") });
    m_app.runImportImagesPanel(nullptr);
    // The chosen file and the photo found inside the chosen folder arrive through a single panel
    // answer.
    EXPECT_EQ(importedPaths(), (QStringList { "chosen/folder/two.jpg", "chosen/one.png" }));
}

} // namespace
