/*
 * Checks what the help, support, tip, guide, agreement and preferences commands do when called
 * directly on the application controller. A fixture swaps the global URL opener for one that
 * records, so web and mail commands can be judged by the addresses they hand over. Other commands
 * are judged by the window they leave open or by the stored defaults. Several commands read the
 * "tag" property of the sender action and behave differently for a null sender, so tests build
 * small tagged actions. Overrides set through static functions outlast a test and are undone in
 * TearDown.
 */
#include "app/AppController.h"
#include "app/EULA.h"
#include "app/PreferencesWindowController.h"
#include "app/SupportRequest.h"
#include "help/TipPage.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/foundation/AppIdentity.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Keeps the addresses in call order and reports success, so a command runs to its end without
// starting a browser or mail program.
class RecordingOpener : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        urls.append(url);
        return true;
    }
    QList<QUrl> urls;
};

// Gives the tests temporary defaults, the recording opener and a controller. SetUp and TearDown
// must stay paired, because the opener, the system text source and the processor count are global.
class HelpActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Tests write settings such as the core count, which must land in the temporary directory
        // and not in the user's own defaults.
        UserDefaults::standard().setStorageFile(m_dir.filePath(QStringLiteral("defaults.ini")));
        m_previous = UrlOpener::install(&m_opener);
    }
    void TearDown() override
    {
        // The previous opener returns before m_opener is destroyed; otherwise the global would
        // point at a dead object.
        UrlOpener::install(m_previous);
        // A null source and a count of zero remove the overrides a test may have set.
        AppController::setSupportOsTextSource(nullptr);
        PreferencesWindowController::setProcessorCountForTesting(0);
    }
    // Builds an action without a parent, so the caller owns it; the tests hold it in a unique_ptr.
    static QAction* item(qint64 tag)
    {
        auto* action = new QAction;
        action->setProperty("tag", tag);
        return action;
    }

    // Members are destroyed in reverse order, so the controller goes first, while the opener and
    // the directory still exist.
    QTemporaryDir m_dir;
    RecordingOpener m_opener;
    UrlOpener* m_previous = nullptr;
    AppController m_app;
};

TEST_F(HelpActionsTest, SupportAndFeedbackPagesCarryEscapedValues)
{
    struct Case {
        const char* name;
        QString webPage;
        bool support;
        std::optional<QString> os;
        const char* address;
        QString osValue;
    };
    // The page address has no scheme, and its last path segment is replaced: a page under /a/ with
    // support false becomes /a/feedback over https. The second row packs the system text with
    // characters that have a meaning in URLs.
    for (const Case& c : {
             Case { "support", "orvane.example/glimmora", true, QStringLiteral("Linux Debian 12"),
                 "https://orvane.example/support", QStringLiteral("Linux Debian 12") },
             Case { "feedback", "orvane.example/a/glimmora", false, QStringLiteral("Linux A&B=C #1+2?"),
                 "https://orvane.example/a/feedback", QStringLiteral("Linux A&B=C #1+2?") },
             Case { "unknown system", "orvane.example/glimmora", false, std::nullopt,
                 "https://orvane.example/feedback", QString() },
         }) {
        SCOPED_TRACE(c.name);
        const QUrl url = SupportRequest::pageUrl(
            c.webPage, c.support, QStringLiteral("1.2 (3)"), QStringLiteral("v1-4-g&x"), c.os);
        ASSERT_TRUE(url.isValid());
        EXPECT_EQ(url.adjusted(QUrl::RemoveQuery).toString(), QString::fromLatin1(c.address));
        const QUrlQuery query(url);
        // The count catches bad escaping: a raw "&" in "Linux A&B=C #1+2?" would start a sixth
        // item, and a raw "#" would cut the query short. An unknown system still gives five items,
        // with an empty osversion.
        EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 5);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded),
            QStringLiteral("Glimmora (for Linux)"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("mas")), QStringLiteral("NO"));
        EXPECT_EQ(
            query.queryItemValue(QStringLiteral("version"), QUrl::FullyDecoded), QStringLiteral("1.2 (3)"));
        EXPECT_EQ(
            query.queryItemValue(QStringLiteral("buildID"), QUrl::FullyDecoded), QStringLiteral("v1-4-g&x"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("osversion"), QUrl::FullyDecoded), c.osValue);
    }
}

TEST_F(HelpActionsTest, MenuItemsOpenTheirAddresses)
{
    AppController::setSupportOsTextSource([] { return std::optional<QString>(QStringLiteral("Linux X")); });
    // Tag 0 asks for the support page and tag 3 for the feedback page; a null sender also ends at
    // feedback.
    std::unique_ptr<QAction> support(item(0));
    std::unique_ptr<QAction> feedback(item(3));
    m_app.openSupportOrFeedbackOnline(support.get());
    m_app.openSupportOrFeedbackOnline(feedback.get());
    m_app.openSupportOrFeedbackOnline(nullptr); // the termination prompt
    m_app.openWebpage(nullptr);
    m_app.openFacebookPage(nullptr);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(m_opener.urls.size(), 5);
    EXPECT_EQ(m_opener.urls[0].path(), QStringLiteral("/support"));
    EXPECT_EQ(m_opener.urls[1].path(), QStringLiteral("/feedback"));
    EXPECT_EQ(m_opener.urls[2].path(), QStringLiteral("/feedback"));
    EXPECT_EQ(m_opener.urls[3], QUrl(QStringLiteral("https://orvane.example/glimmora")));
    EXPECT_EQ(m_opener.urls[4].scheme(), QStringLiteral("https"));
}

TEST_F(HelpActionsTest, SupportMailDecodesToTheMessage)
{
    for (const std::optional<QString>& os :
        { std::optional<QString>(QStringLiteral("Linux A&B=C")), std::optional<QString>() }) {
        // The lambda copies os because the source stays installed after the loop variable is gone.
        AppController::setSupportOsTextSource([os] { return os; });
        m_opener.urls.clear();
        m_app.emailSupport(nullptr);
        ASSERT_EQ(m_opener.urls.size(), 1);
        const QUrl url = m_opener.urls.front();
        EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
        EXPECT_EQ(url.path(), QStringLiteral("support@orvane.example"));
        const QUrlQuery query(url);
        EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
            QStringLiteral("Glimmora Support Request"));
        const QString body = query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded);
        // Rebuilding the body from the same inputs tests the trip through URL escaping and back;
        // the two checks below pin the wording itself, including the placeholder for an unknown
        // system.
        EXPECT_EQ(body,
            SupportRequest::mailBody(QStringLiteral("Glimmora"), AppIdentity::infoValue("CFBundleVersion"),
                AppIdentity::infoValue("ORXBuildID"), os));
        EXPECT_TRUE(body.startsWith(QStringLiteral("\n  *** Issue description ***\n\n[ Please replace")));
        EXPECT_TRUE(body.endsWith(QStringLiteral("Operating system:  ")
            + os.value_or(QStringLiteral("[ PLEASE SPECIFY YOUR LINUX DISTRIBUTION AND VERSION ]"))));
    }
}

TEST_F(HelpActionsTest, ATipItemShowsItsPageEvenWhenSwitchedOff)
{
    // The open tip is reached through static functions, so it is reset at both ends to keep tests
    // independent.
    TipPage::resetSession();
    UserDefaults::standard().setValue(QStringLiteral("tipPagesToHide"), TipPagePresets);
    // Without a sender the switched-off tip stays closed, while a menu item carrying its tag opens
    // it regardless.
    m_app.showTip(nullptr);
    EXPECT_EQ(TipPage::openPage(), nullptr);
    std::unique_ptr<QAction> presets(item(TipPagePresets));
    m_app.showTip(presets.get());
    ASSERT_NE(TipPage::openPage(), nullptr);
    EXPECT_EQ(TipPage::openPage()->page(), TipPagePresets);
    TipPage::resetSession();
}

TEST_F(HelpActionsTest, UserGuideOpensOneWindowAndNothingWhenMissing)
{
    // A missing resource must leave no window behind, so this runs before the real guide creates
    // one.
    m_app.setUserGuideResource(QStringLiteral(":/help/NoSuchGuide.html"));
    m_app.showUserGuide(nullptr);
    EXPECT_EQ(m_app.userGuideWindow(), nullptr);
    m_app.setUserGuideResource(QStringLiteral(":/help/UserGuide.html"));
    m_app.showUserGuide(nullptr);
    QWidget* guide = m_app.userGuideWindow();
    ASSERT_NE(guide, nullptr);
    EXPECT_TRUE(guide->isVisible());
    m_app.showUserGuide(nullptr);
    EXPECT_EQ(m_app.userGuideWindow(), guide);
    guide->close();
}

TEST_F(HelpActionsTest, OneAgreementWindowAndItsModalRunEndsWhenItCloses)
{
    // A menu action shows the agreement and returns at once; a null sender blocks until the window
    // closes. Both ways reuse the same window.
    std::unique_ptr<QAction> menu(item(0));
    m_app.showEULA(menu.get());
    QWidget* window = m_app.eulaWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(static_cast<EULA*>(window)->eulaWebView()->toPlainText().isEmpty());
    m_app.showEULA(menu.get());
    EXPECT_EQ(m_app.eulaWindow(), window);
    window->close();

    // The timer has to be armed before the blocking call, whose event loop fires it after 50 ms.
    // The window is the timer's context, so the lambda cannot run on a destroyed window.
    QTimer::singleShot(50, window, [window] { window->close(); });
    m_app.showEULA(nullptr); // returns once the timer closed it
    EXPECT_FALSE(window->isVisible());
}

TEST_F(HelpActionsTest, PreferencesListTheCoresAndStoreTheChoice)
{
    // A fixed count of 8 makes the list independent of the machine; the stored 32 lies above it on
    // purpose.
    PreferencesWindowController::setProcessorCountForTesting(8);
    UserDefaults::standard().setValue(QStringLiteral("numberUsedProcessorCores"), QStringLiteral("32"));
    PreferencesWindowController* prefs = PreferencesWindowController::sharedController();
    prefs->windowDidLoad();
    QComboBox* combo = prefs->pubNumberUsedProcessorCores();
    EXPECT_EQ(prefs->tfNumberProcessorCores()->text(), QStringLiteral("8"));
    QStringList titles;
    for (int i = 0; i < combo->count(); ++i)
        titles << combo->itemText(i);
    EXPECT_EQ(titles, (QStringList { "1", "2", "3", "4", "5", "6", "7", "8" }));
    // Shown clamped, not written.
    EXPECT_EQ(combo->currentText(), QStringLiteral("8"));
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("numberUsedProcessorCores")),
        QStringLiteral("32"));
    EXPECT_EQ(PreferencesWindowController::numberUsedProcessorCores(), 8U);

    // Qt emits activated for a user's choice, not for a change made in code, so the test emits it.
    // Index 3 is the fourth title, hence "4" is stored.
    emit combo->activated(3);
    EXPECT_EQ(UserDefaults::standard().stringValue(QStringLiteral("numberUsedProcessorCores")),
        QStringLiteral("4"));
    prefs->windowDidLoad(); // loaded again: no duplicates
    EXPECT_EQ(combo->count(), 8);
    EXPECT_EQ(combo->currentText(), QStringLiteral("4"));
}

} // namespace
