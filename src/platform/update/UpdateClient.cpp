/*
 * A check downloads the feed asynchronously, parses it, compares its version with the current one
 * and shows at most one alert. Background and user checks share this path; a flag carried through
 * the callback decides whether failure and "up to date" are reported. m_reply is set only while a
 * download is running and so allows one at a time. Both ends of finishCheck emit checkFinished,
 * also when no request was sent. readHttps stands apart: it uses no member and blocks on an event
 * loop of its own.
 */
#include "platform/update/UpdateClient.h"

#include "platform/appkit/AlertPresenter.h"
#include "platform/appkit/UrlOpener.h"
#include "platform/foundation/AppIdentity.h"
#include "platform/update/UpdateFeed.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

namespace {

bool isHttps(const QUrl& url)
{
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

constexpr int kTimeoutMs = 15000;
// The feed is a few lines; a larger answer is not ours.
constexpr qint64 kMaxFeedSize = 64 * 1024;

// The redirect policy allows https to https but makes a step down to http an error. The timeout
// aborts a transfer in which no data moves for that long, which then finishes with an error.
QNetworkRequest feedRequest(const QUrl& url, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    return request;
}

QString applicationName()
{
    return AppIdentity::applicationName(true, false);
}

} // namespace

UpdateClient* UpdateClient::shared()
{
    static UpdateClient* client = new UpdateClient; // lives as long as the process
    return client;
}

UpdateClient::UpdateClient()
    : m_network(new QNetworkAccessManager(this))
    , m_currentVersion(AppIdentity::infoValue(QStringLiteral("CFBundleShortVersionString")))
{
}

void UpdateClient::setFeedUrl(const QUrl& url)
{
    m_feedUrl = isHttps(url) ? url : QUrl();
}

void UpdateClient::setDefaultDownloadPage(const QUrl& url)
{
    m_defaultDownloadPage = isHttps(url) ? url : QUrl();
}

void UpdateClient::checkForUpdatesInBackground()
{
    startCheck(false);
}

void UpdateClient::checkForUpdates(QObject* sender)
{
    Q_UNUSED(sender);
    startCheck(true);
}

void UpdateClient::startCheck(bool userInitiated)
{
    if (m_reply)
        return;
    if (!isHttps(m_feedUrl)) {
        // With no usable address the check ends inside this call, so checkFinished can arrive
        // before checkForUpdates returns.
        finishCheck(nullptr, userInitiated);
        return;
    }
    m_reply = m_network->get(feedRequest(m_feedUrl, kTimeoutMs));
    connect(m_reply, &QNetworkReply::finished, this, [this, userInitiated] {
        QNetworkReply* reply = m_reply;
        // Cleared before finishCheck, because a slot on checkFinished may start the next check,
        // and startCheck would ignore it while m_reply is set. The local pointer keeps the reply
        // reachable, and deleteLater is used since its own signal is still being delivered.
        m_reply = nullptr;
        finishCheck(reply, userInitiated);
        reply->deleteLater();
    });
}

void UpdateClient::finishCheck(QNetworkReply* reply, bool userInitiated)
{
    std::optional<UpdateFeed> feed;
    // After redirects, url() is the address that really answered, so it is tested again. A JSON
    // object longer than the limit is cut off and then fails to parse, which counts as no feed.
    if (reply && reply->error() == QNetworkReply::NoError && isHttps(reply->url()))
        feed = UpdateFeed::parse(reply->read(kMaxFeedSize));

    if (!feed) {
        if (userInitiated) {
            Alert alert;
            alert.style = Alert::Style::Warning;
            alert.messageText = QStringLiteral("Cannot check for updates");
            alert.informativeText
                = QStringLiteral("The update information could not be read. Please try again later.");
            AlertPresenter::run(alert);
        }
        emit checkFinished();
        return;
    }

    // Only a strictly greater version is offered; an equal or older one in the feed counts as up
    // to date.
    if (UpdateFeed::compareVersions(feed->version, m_currentVersion) > 0) {
        Alert alert;
        alert.style = Alert::Style::Informational;
        alert.messageText = QStringLiteral("A new version of %1 is available").arg(applicationName());
        // The three-argument arg() replaces all the places in one pass, so a percent sign inside a
        // name or version is not expanded again.
        alert.informativeText = QStringLiteral("%1 %2 is available; you have %3. Would you like to open "
                                               "the download page?")
                                    .arg(applicationName(), feed->version, m_currentVersion);
        alert.buttons = { QStringLiteral("Open Download Page"), QStringLiteral("Later") };
        // An index into the buttons above: 1 is "Later", and only 0 opens the page.
        alert.escapeButton = 1;
        if (AlertPresenter::run(alert).button == 0) {
            // Both candidates were reduced to https when they were stored. If neither is set,
            // nothing opens.
            const QUrl page = feed->downloadPage.isValid() ? feed->downloadPage : m_defaultDownloadPage;
            if (page.isValid())
                UrlOpener::open(page);
        }
    } else if (userInitiated) {
        Alert alert;
        alert.style = Alert::Style::Informational;
        alert.messageText = QStringLiteral("%1 is up to date").arg(applicationName());
        alert.informativeText
            = QStringLiteral("Version %1 is the newest version available.").arg(m_currentVersion);
        AlertPresenter::run(alert);
    }
    emit checkFinished();
}

QByteArray UpdateClient::readHttps(const QUrl& url, int timeoutMs)
{
    if (!isHttps(url))
        return {};
    // A network manager belongs to the thread that creates it, so the shared m_network cannot
    // serve other threads. It is declared before the reply so that the reply is destroyed first.
    QNetworkAccessManager network;
    QEventLoop loop;
    std::unique_ptr<QNetworkReply> reply(network.get(feedRequest(url, timeoutMs)));
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout covers a silent server; this one a slow trickle.
    QTimer::singleShot(timeoutMs + 1000, &loop, &QEventLoop::quit);
    // A quit sent before exec() has no effect, so a reply that has already finished must not enter
    // the loop.
    if (!reply->isFinished())
        loop.exec();
    // A reply still unfinished here means the timer ended the wait, after 16 seconds with the
    // default timeout.
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError || !isHttps(reply->url()))
        return {};
    return reply->read(kMaxFeedSize);
}
