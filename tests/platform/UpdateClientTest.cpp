#include "platform/update/UpdateClient.h"

#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/update/UpdateFeed.h"
#include "support/LocalWebServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>
#include <QSignalSpy>
#include <QtConcurrent>
#include <gtest/gtest.h>

namespace {

struct AnsweringAlerts : AlertPresenter {
    QList<Alert> seen;
    // Position of the button each alert is answered with; set it before the check starts.
    int button = 0;
    AlertResponse runModal(const Alert& alert) override
    {
        seen.append(alert);
        return { button, false };
    }
};

struct RecordingUrls : UrlOpener {
    QList<QUrl> opened;
    // Claims success without opening anything, so no browser starts during the tests.
    bool openUrl(const QUrl& url) override
    {
        opened.append(url);
        return true;
    }
};

// readHttps from a worker while the GUI thread serves.
QByteArray readOffTheGuiThread(const QUrl& url)
{
    // readHttps waits for its answer, and the server answers from the GUI thread's event loop.
    // Called directly on that thread it would wait for a server that cannot run.
    QFuture<QByteArray> read = QtConcurrent::run([url] { return UpdateClient::readHttps(url, 5000); });
    QDeadlineTimer deadline(20000);
    while (!read.isFinished() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // result() waits for the worker if the deadline passed first; the 5000 given to readHttps is
    // well below the 20000 here.
    return read.result();
}

class UpdateClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LocalWebServer::trustTestCertificate();
        m_previousAlerts = AlertPresenter::install(&m_alerts);
        m_previousUrls = UrlOpener::install(&m_urls);
        UpdateClient* client = UpdateClient::shared();
        // The version the feeds below are compared with.
        client->setCurrentVersion("1.4.2");
        client->setDefaultDownloadPage(QUrl("https://orvane.example/glimmora/download"));
    }
    void TearDown() override
    {
        // m_alerts and m_urls are destroyed with the fixture, so they must not stay installed
        // beyond this point.
        AlertPresenter::install(m_previousAlerts);
        UrlOpener::install(m_previousUrls);
    }

    // One check of the feed served with body; returns when it has ended.
    void check(const QByteArray& body, bool userInitiated)
    {
        LocalWebServer server(true);
        server.setBody(body);
        UpdateClient* client = UpdateClient::shared();
        client->setFeedUrl(QUrl(QStringLiteral("https://%1/feed.json").arg(server.hostAndPort())));
        // Created before the check starts, so that a signal sent early is not missed.
        QSignalSpy finished(client, &UpdateClient::checkFinished);
        if (userInitiated)
            client->checkForUpdates(nullptr);
        else
            client->checkForUpdatesInBackground();
        ASSERT_TRUE(finished.wait(20000));
        // Exactly one request: the feed is read once and nothing else is fetched from the server,
        // also when a newer version is announced.
        EXPECT_EQ(server.requestedPaths, QStringList({ "/feed.json" }));
    }

    AnsweringAlerts m_alerts;
    RecordingUrls m_urls;
    AlertPresenter* m_previousAlerts = nullptr;
    UrlOpener* m_previousUrls = nullptr;
};

TEST_F(UpdateClientTest, ReadsOnlyOverHttps)
{
    LocalWebServer secure(true);
    secure.setBody("feed");
    EXPECT_EQ(readOffTheGuiThread(QUrl(QStringLiteral("https://%1/f").arg(secure.hostAndPort()))), "feed");

    LocalWebServer plain(false);
    plain.setBody("feed");
    EXPECT_TRUE(readOffTheGuiThread(QUrl(QStringLiteral("http://%1/f").arg(plain.hostAndPort()))).isEmpty());
    // No connection at all: the http address is refused before the network is touched, not after
    // an answer.
    EXPECT_EQ(plain.connections, 0);

    // An http feed address is not kept; feedUrl is invalid afterwards.
    UpdateClient::shared()->setFeedUrl(QUrl("http://orvane.example/feed.json"));
    EXPECT_FALSE(UpdateClient::shared()->feedUrl().isValid());
}

TEST_F(UpdateClientTest, TellsOfANewerVersionAndOpensItsPageNeverDownloading)
{
    // 1.10.0 is newer than 1.4.2 by number, since 10 > 4, although a comparison as text would put
    // it first.
    const QByteArray newer = R"({"version": "1.10.0", "downloadPage": "https://orvane.example/get"})";
    for (bool userInitiated : { false, true }) {
        m_alerts.seen.clear();
        m_urls.opened.clear();
        m_alerts.button = 0;
        check(newer, userInitiated);
        ASSERT_EQ(m_alerts.seen.size(), 1);
        EXPECT_EQ(m_alerts.seen[0].messageText, "A new version of Glimmora is available");
        EXPECT_TRUE(m_alerts.seen[0].informativeText.contains("1.10.0"));
        EXPECT_EQ(m_alerts.seen[0].buttons, QStringList({ "Open Download Page", "Later" }));
        EXPECT_EQ(m_urls.opened, QList<QUrl>({ QUrl("https://orvane.example/get") }));
    }

    // "Later" opens nothing; a page that is not https gives the product's own.
    m_alerts.seen.clear();
    m_urls.opened.clear();
    // The second button, "Later".
    m_alerts.button = 1;
    check(newer, false);
    EXPECT_TRUE(m_urls.opened.isEmpty());
    m_alerts.button = 0;
    check(R"({"version": "2.0", "downloadPage": "http://elsewhere.example/x.tar"})", false);
    EXPECT_EQ(m_urls.opened, QList<QUrl>({ QUrl("https://orvane.example/glimmora/download") }));
}

TEST_F(UpdateClientTest, TheSameVersionIsToldOnlyWhenTheUserAsked)
{
    const QByteArray same = R"({"version": "1.4.2"})";
    // A background check stays silent when there is no news. The same feed gives an alert once the
    // user has asked, and an unreadable feed is treated alike further down.
    check(same, false);
    EXPECT_TRUE(m_alerts.seen.isEmpty());
    check(same, true);
    ASSERT_EQ(m_alerts.seen.size(), 1);
    EXPECT_EQ(m_alerts.seen[0].messageText, "Glimmora is up to date");

    m_alerts.seen.clear();
    check("not a feed", false);
    EXPECT_TRUE(m_alerts.seen.isEmpty());
    check("not a feed", true);
    ASSERT_EQ(m_alerts.seen.size(), 1);
    EXPECT_EQ(m_alerts.seen[0].messageText, "Cannot check for updates");
    EXPECT_TRUE(m_urls.opened.isEmpty());
}

TEST(UpdateFeed, ComparesDottedVersionsByNumber)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[]
        = { { "1.10", "1.9", 1 }, { "1.4", "1.4.0", 0 }, { "2", "10", -1 }, { "1.4.2", "1.4.3", -1 } };
    for (const Case& c : cases) {
        const int r = UpdateFeed::compareVersions(c.a, c.b);
        // Reduces the result to -1, 0 or 1, as only the sign of compareVersions matters. "1.4"
        // equals "1.4.0", so a part left out counts as zero.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    // A version part that is not a number, or a top level that is not an object, gives no feed.
    EXPECT_FALSE(UpdateFeed::parse(R"({"version": "1.x"})").has_value());
    EXPECT_FALSE(UpdateFeed::parse(R"(["1.0"])").has_value());
}

} // namespace
