/*
 * Drives AppDelegate through launch, quit requests, termination, the update probe, menu wiring and
 * tool tip links. The fixture swaps the alert presenter and URL opener for recorders: a test sets
 * m_alerts.answer first, acts, then reads what was seen or opened. Preferences go through the
 * shared UserDefaults::standard(), redirected to a file of the test's own, and tests set the keys
 * they depend on. Results that arrive later are awaited by turning the event loop. Presets, the
 * export engine and the temporary directory are shared by the whole process, so tests that run
 * together can affect each other.
 */
#include "app/AppDelegate.h"

#include "app/AppController.h"
#include "app/MainInterface.h"
#include "app/MainWindowController.h"
#include "documents/ImageObject.h"
#include "export/ExportEngine.h"
#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/defaults/UserDefaults.h"
#include "presets/ExportPreset.h"
#include "presets/PresetsManager.h"
#include "presets/UserPreset.h"
#include "support/LocalWebServer.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtConcurrent>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Records every alert and answers with the configured button and checkbox.
struct AnsweringAlerts : AlertPresenter {
    QList<Alert> seen;
    AlertResponse answer;
    AlertResponse runModal(const Alert& alert) override
    {
        seen.append(alert);
        return answer;
    }
};

// Keeps the URLs instead of opening them and reports success to the caller.
struct RecordingUrls : UrlOpener {
    QList<QUrl> opened;
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

// Turns the event loop until done() holds or the time is up, so queued calls and sockets of this
// thread keep working meanwhile. The condition is asked once more at the end, which gives the
// result even if the deadline passed during the last turn.
bool waitFor(const std::function<bool()>& done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// An unreadable file gives an empty array, so a later contains() check simply fails.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test has its own preferences file and data directory, and answers alerts.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath("data")));
        UserDefaults::standard().setStorageFile(m_dir.filePath("defaults.conf"));
        // install() hands back the presenter it replaces. TearDown() must put it back, because the
        // recorders are members of the fixture and are destroyed with it.
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        m_previousUrls = UrlOpener::install(&m_urls);
    }
    void TearDown() override
    {
        AlertPresenter::install(m_previousAlerts);
        UrlOpener::install(m_previousUrls);
        qunsetenv("XDG_DATA_HOME");
    }

    QTemporaryDir m_dir;
    AnsweringAlerts m_alerts;
    RecordingUrls m_urls;
    AlertPresenter* m_previousAlerts = nullptr;
    UrlOpener* m_previousUrls = nullptr;
};

// Each case sets the stored run number, launches, and checks the number written back and whether a
// probe was started.
TEST_F(AppDelegateTest, LaunchStoresTheNextRunNumberAndProbesForUpdatesAfterTheFirst)
{
    struct Case {
        std::optional<qint64> stored;
        qint64 next;
        bool probes;
    };
    // Without a stored number the run counts as the first: 1 is stored and nothing is probed.
    // Otherwise the number goes up by one, until 1000000 wraps to 1; that wrapped run still
    // probes, so the decision cannot rest on the new number being 1.
    const Case cases[] = {
        { std::nullopt, 1, false },
        { 1, 2, true },
        { 999999, 1000000, true },
        { 1000000, 1, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        UserDefaults& defaults = UserDefaults::standard();
        defaults.removeValue("runNumber");
        // Where no number is given the key stays removed, which is not the same as storing 0.
        if (c.stored)
            defaults.setValue("runNumber", *c.stored);
        MainInterface ui;
        // No network: the probe answers at once from a closed local port.
        ui.appDelegate()->setProductWebPage("127.0.0.1:1/glimmora");
        ui.appDelegate()->applicationDidFinishLaunching();
        EXPECT_TRUE(ui.mainWindowController()->window()->isVisible());
        EXPECT_EQ(ui.appDelegate()->updateProbeStarted(), c.probes);
        // Written through to the file at once.
        UserDefaults reread(defaults.storageFile());
        EXPECT_EQ(reread.integerValue("runNumber"), c.next);
        if (c.probes) {
            // A spy sees only signals emitted after it was made, so the probe must not report
            // before this point. wait() turns the event loop until it does.
            QSignalSpy probed(ui.appDelegate(), &AppDelegate::updateProbeFinished);
            EXPECT_TRUE(probed.count() > 0 || probed.wait(20000));
            // The first argument of the first signal; false, as nothing answers on that port.
            EXPECT_EQ(probed.value(0).value(0).toBool(), false);
        }
    }
}

TEST_F(AppDelegateTest, QuitWarningHoldsBackOnlyWhilePhotosAreImported)
{
    struct Case {
        bool warningOn;
        qsizetype photos;
        int button; // 0 "Quit", 1 "Cancel"
        bool ticked;
    };
    // Two values for each of the four fields make 16 cases.
    QList<Case> cases;
    for (bool on : { true, false })
        for (qsizetype photos : { 0, 3 })
            for (int button : { 0, 1 })
                for (bool ticked : { false, true })
                    cases.append({ on, photos, button, ticked });

    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "on " << c.warningOn << " photos " << c.photos << " button "
                                        << c.button << " ticked " << c.ticked);
        UserDefaults::standard().setValue("showQuitWithoutSavingWarning", c.warningOn);
        m_alerts.seen.clear();
        m_alerts.answer = { c.button, c.ticked };
        AppDelegate delegate;
        delegate.setImportedPhotoCount([&] { return c.photos; });

        const AppDelegate::TerminateReply reply = delegate.applicationShouldTerminate();

        // The alert needs both the setting and at least one photo. In the other 12 cases the
        // configured answer must have no effect.
        const bool warns = c.warningOn && c.photos > 0;
        ASSERT_EQ(m_alerts.seen.size(), warns ? 1 : 0);
        if (warns) {
            const Alert& alert = m_alerts.seen.first();
            EXPECT_EQ(alert.style, Alert::Style::Informational);
            EXPECT_EQ(alert.messageText, "Export results before quitting!");
            EXPECT_TRUE(alert.informativeText.contains("quits.\n\nPlease export final images"));
            EXPECT_EQ(alert.buttons, QStringList({ "Quit", "Cancel" }));
            EXPECT_EQ(alert.suppressionText, "Do not show this message again");
        }
        // Without an alert the reply is Now, even where the case names the "Cancel" button.
        const bool quits = !warns || c.button == 0;
        EXPECT_EQ(reply, quits ? AppDelegate::TerminateReply::Now : AppDelegate::TerminateReply::Cancel);
        // The tick counts whichever button was pressed. With the setting on, 3 photos, "Cancel"
        // and a tick, the reply is Cancel and the setting still goes off; with 0 photos no alert
        // was shown, so it stays on.
        EXPECT_EQ(UserDefaults::standard().boolValue("showQuitWithoutSavingWarning"),
            c.warningOn && !(warns && c.ticked));
    }
}

TEST_F(AppDelegateTest, ClosingTheWindowIsAQuitRequestThatCancelKeeps)
{
    UserDefaults::standard().setValue("showQuitWithoutSavingWarning", true);
    MainInterface ui;
    ui.appDelegate()->setImportedPhotoCount([] { return 3; });
    QMainWindow* window = ui.mainWindowController()->window();
    window->show();
    // Button 1 is "Cancel".
    m_alerts.answer = { 1, false };

    // close() returns false because the window refuses to close by itself. The alert may come
    // later from the event loop, hence the wait before looking at it.
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitFor([&] { return !m_alerts.seen.isEmpty(); }));
    EXPECT_EQ(m_alerts.seen.first().messageText, "Export results before quitting!");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(ui.appDelegate()->hasTerminated());
}

TEST_F(AppDelegateTest, FeedbackIsAskedForOnEverySeventhRun)
{
    struct Case {
        qint64 run;
        bool asking;
    };
    // Runs 7 and 14 are multiples of seven, 8 is the counterexample; each is tried with the
    // setting on and off.
    const Case cases[]
        = { { 7, true }, { 14, true }, { 8, true }, { 7, false }, { 14, false }, { 8, false } };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.run << " " << c.asking);
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setValue("runNumber", c.run);
        defaults.setValue("askForFeedbackOrMASReview", c.asking);
        m_alerts.seen.clear();
        // Button 0 is "Give feedback", and the box is ticked, so each prompt should both request
        // the page and switch off further asking.
        m_alerts.answer = { 0, true };
        AppDelegate delegate;
        QSignalSpy feedback(&delegate, &AppDelegate::feedbackPageRequested);

        delegate.applicationWillTerminate(true);

        const bool prompts = c.asking && c.run % 7 == 0;
        ASSERT_EQ(m_alerts.seen.size(), prompts ? 1 : 0);
        EXPECT_EQ(feedback.count(), prompts ? 1 : 0);
        if (prompts) {
            const Alert& alert = m_alerts.seen.first();
            EXPECT_EQ(alert.messageText, "Glimmora Feedback");
            EXPECT_EQ(alert.informativeText,
                "Would you like to tell us how we can further improve Glimmora for your needs?");
            EXPECT_EQ(alert.buttons, QStringList({ "Give feedback", "No, thanks" }));
            EXPECT_EQ(alert.escapeButton, 1);
            EXPECT_FALSE(alert.suppressionText.isEmpty());
        }
        // Run 8 with the setting on shows no prompt, so it must stay on. After run 7 or 14 the
        // tick has turned it off.
        EXPECT_EQ(defaults.boolValue("askForFeedbackOrMASReview"), c.asking && !prompts);
    }
}

// Sets up unsaved presets and a running export, terminates, and then checks from the outcome that
// the steps happened in the order the name gives.
TEST_F(AppDelegateTest, TerminationAbortsTheExportThenSavesThePresetsAndRemovesTheTemporaryDirectory)
{
    UserDefaults& defaults = UserDefaults::standard();
    const QString userFile = m_dir.filePath("UserPresets.glppr");
    const QString exportFile = m_dir.filePath("ExportPresets.glepr");
    defaults.setValue("userPresetsFile", userFile);
    defaults.setValue("exportPresetsFile", exportFile);

    PresetsManager* presets = PresetsManager::sharedPresetsManager();
    // Clears whatever was at these paths when the manager was first used, so the names found at
    // the end come from this test's presets.
    QFile::remove(userFile);
    QFile::remove(exportFile);
    auto added = std::make_shared<ExportPreset>();
    added->setName("Kept at quit");
    QList<ExportPresetPtr> exportPresets = presets->exportPresets();
    exportPresets.append(added);
    presets->setExportPresets(exportPresets);
    auto forNewPhotos = std::make_shared<UserPreset>();
    forNewPhotos->setName("For new photos");
    // Inserted at the top level, after the existing presets. The index path below can only be
    // asked for once the preset is in the tree.
    presets->insertUserPresetItems(nullptr, presets->userPresets().size(), { XMLPresetPtr(forNewPhotos) });
    const QString indexPath = presets->indexPathStringForPreset(forNewPhotos);
    ASSERT_FALSE(indexPath.isEmpty());
    presets->setPresetAppliedToNewImages(forNewPhotos);
    // Removed after the preset was chosen, so the value found in the file at the end must have
    // been written by the termination.
    defaults.removeValue("presetAppliedToNewImagesIndexPath");

    // An export that waits for a final image that never comes.
    const QString temporary = AppController::temporaryDirectory();
    // The feedback test terminates too. In a shared process the directory may therefore be gone
    // while its remembered path is still returned, and the order of removal could not be observed.
    if (!QFileInfo(temporary).isDir())
        GTEST_SKIP() << "an earlier test of this process has terminated it";
    ExportEngine& engine = ExportEngine::sharedExportEngine();
    engine.setImageProcessing([](const QList<ImageObjectPtr>&) {}, [] { return true; });
    QDir().mkpath(m_dir.filePath("out"));
    bool ended = false;
    bool temporaryWasThereAtTheEnd = false;
    engine.exportImages({ ImageObject::create(m_dir.filePath("never.jpg")) }, m_dir.filePath("out"),
        [&](const QMap<QString, QString>&, const QStringList&) {
            // Runs when the export ends and notes whether the temporary directory still existed
            // then. Had the directory been removed before the export was aborted, the flag would
            // stay false.
            ended = true;
            temporaryWasThereAtTheEnd = QFileInfo::exists(temporary);
        });
    ASSERT_TRUE(engine.isExportInProgress());

    AppDelegate delegate;
    delegate.applicationWillTerminate(false);
    // The engine outlives this test, so the callbacks set above are taken out again.
    engine.setImageProcessing({}, {});

    EXPECT_FALSE(engine.isExportInProgress());
    EXPECT_TRUE(waitFor([&] { return ended; }));
    EXPECT_TRUE(temporaryWasThereAtTheEnd);
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_TRUE(contents(exportFile).contains("Kept at quit"));
    EXPECT_TRUE(contents(userFile).contains("For new photos"));
    // A second object on the same file reads what is on disk, not what the shared one holds in
    // memory.
    UserDefaults reread(defaults.storageFile());
    EXPECT_EQ(reread.stringValue("presetAppliedToNewImagesIndexPath"), indexPath);
    EXPECT_TRUE(m_alerts.seen.isEmpty());
}

// What the process writes on its standard error stream while the block runs.
QByteArray standardErrorOf(const std::function<void()>& block)
{
    // Works on file descriptor 2 itself, so it catches output from any thread and library of the
    // process, not just text written through one stream.
    QTemporaryFile capture;
    capture.open();
    // Text buffered earlier must still go to the old target.
    fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    block();
    // Flushed before descriptor 2 is put back, or the block's buffered text would miss the capture
    // file.
    fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    // The duplicated descriptor shares its file position with the capture file, so writing has
    // moved it to the end.
    capture.seek(0);
    return capture.readAll();
}

// The feed's address is the page plus "/download/glimmora-update.json" with https in front. The
// probe gives that URL when the feed answers and no value when it fails.
TEST_F(AppDelegateTest, TheUpdateProbeReadsTheFeedOverHttpsOrLogsOneLine)
{
    // The probe connects over TLS and has to accept the local server's certificate.
    LocalWebServer::trustTestCertificate();
    LocalWebServer feed(true);
    feed.setBody(R"({"version": "1.0.0"})");
    const QString page = feed.hostAndPort() + "/glimmora";
    std::optional<QUrl> answered;
    // The probe runs on a worker thread while waitFor() keeps this thread's event loop turning for
    // the server created here. The result is read only after the future has finished.
    QFuture<void> probing = QtConcurrent::run([&] { answered = AppDelegate::probeUpdateFeed(page); });
    ASSERT_TRUE(waitFor([&] { return probing.isFinished(); }));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(*answered, QUrl("https://" + page + "/download/glimmora-update.json"));
    EXPECT_EQ(feed.requestedPaths, QStringList({ "/glimmora/download/glimmora-update.json" }));

    // A server of plain http is never asked in plain http; nobody there
    // gives one line and no alert.
    LocalWebServer plain(false);
    plain.setBody(R"({"version": "1.0.0"})");
    for (const QString& silent : { plain.hostAndPort() + "/glimmora", QString("127.0.0.1:1/glimmora") }) {
        std::optional<QUrl> none;
        const QByteArray log = standardErrorOf([&] {
            QFuture<void> p = QtConcurrent::run([&] { none = AppDelegate::probeUpdateFeed(silent); });
            // Waiting inside the block keeps the capture open until the worker has written its
            // line.
            waitFor([&] { return p.isFinished(); });
        });
        EXPECT_FALSE(none.has_value());
        // Compares all of the output, so a second line would fail the test as well.
        EXPECT_EQ(log.toStdString(),
            QString("Cannot get the version info from https://%1/download/glimmora-update.json\n")
                .arg(silent)
                .toStdString());
    }
    EXPECT_TRUE(plain.requestedPaths.isEmpty());
    EXPECT_TRUE(m_alerts.seen.isEmpty());
}

// Covers both menu walkers, setTarget() and menuContainsItemWithTitle(), on a menu with items at
// three levels, a separator and two submenus.
TEST_F(AppDelegateTest, WalksMenusDepthFirstLeavingSubmenuItemsAlone)
{
    QMenu menu;
    QAction* first = menu.addAction("First");
    menu.addSeparator();
    QMenu* sub = menu.addMenu("Tokens");
    QAction* inner = sub->addAction("Inner");
    QMenu* deeper = sub->addMenu("Deeper");
    QAction* deepest = deeper->addAction("Deepest");

    QObject target;
    QList<QAction*> called;
    int earlier = 0;
    // Connected before setTarget(), so the count staying at 0 shows that the earlier handler was
    // dropped and not merely joined by the new one.
    QObject::connect(first, &QAction::triggered, [&] { ++earlier; });
    AppDelegate::setTarget(
        &target, [&](QAction* item) { called.append(item); }, &menu);
    first->trigger();
    inner->trigger();
    deepest->trigger();
    // The entry that opens a submenu is an action as well, but it must not have been given the
    // handler.
    sub->menuAction()->trigger();
    // The order here is that of the trigger() calls above, not that of the walk.
    EXPECT_EQ(called, QList<QAction*>({ first, inner, deepest }));
    EXPECT_EQ(earlier, 0);

    struct Case {
        const char* title;
        bool found;
    };
    // Titles must match exactly, including case. Submenu titles do not count, and the empty title
    // finds nothing although the menu has a separator without text.
    const Case cases[] = { { "First", true }, { "Inner", true }, { "Deepest", true }, { "Tokens", false },
        { "Deeper", false }, { "first", false }, { "", false } };
    for (const Case& c : cases)
        EXPECT_EQ(AppDelegate::menuContainsItemWithTitle(&menu, c.title), c.found) << c.title;
    // An ordinary item with the title of a submenu is found, two levels down.
    deeper->addAction("Tokens");
    EXPECT_TRUE(AppDelegate::menuContainsItemWithTitle(&menu, "Tokens"));
}

TEST_F(AppDelegateTest, OpensTheAddressOfAToolTipFromItsFirstHttpOn)
{
    struct Case {
        const char* toolTip;
        const char* opened; // null: nothing
    };
    const Case cases[] = {
        { "More at http://orvane.example/help", "http://orvane.example/help" },
        { "http://a.example/x", "http://a.example/x" },
        { "Two words http://a.example/x then", nullptr },
        { "No address here", nullptr },
        { "", nullptr },
        { "Only http://", nullptr },
        { "Secure https://orvane.example", nullptr },
    };
    for (const Case& c : cases) {
        // The recorder is shared by all cases, so the previous case's URL has to go first.
        m_urls.opened.clear();
        QPushButton button;
        button.setToolTip(c.toolTip);
        AppDelegate::openWebpageInToolTip(&button);
        if (c.opened) {
            ASSERT_EQ(m_urls.opened.size(), 1) << c.toolTip;
            EXPECT_EQ(m_urls.opened.first(), QUrl(c.opened)) << c.toolTip;
        } else {
            EXPECT_TRUE(m_urls.opened.isEmpty()) << c.toolTip;
        }
    }
}

} // namespace
