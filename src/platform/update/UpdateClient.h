#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;

// Looks for a newer version of the application in its own update feed
// (UpdateFeed), read over https only. It never downloads or installs
// anything: when a newer version exists it tells the user and, when asked,
// opens the download page in the web browser. There is no schedule of its
// own; checks run when the application asks. GUI thread only, except
// readHttps().
class UpdateClient : public QObject {
    Q_OBJECT

public:
    static UpdateClient* shared();

    // Where the feed is read; only https addresses are taken, others clear it.
    void setFeedUrl(const QUrl& url);
    QUrl feedUrl() const { return m_feedUrl; }
    // Kept for the application's asking; no check is ever scheduled.
    void setAutomaticallyChecksForUpdates(bool on) { m_automaticChecks = on; }
    bool automaticallyChecksForUpdates() const { return m_automaticChecks; }
    // Kept for the application's asking; nothing about the system is ever sent.
    void setSendsSystemProfile(bool on) { m_sendsSystemProfile = on; }
    bool sendsSystemProfile() const { return m_sendsSystemProfile; }
    // The running version compared with the feed's (the application's own by default).
    void setCurrentVersion(const QString& version) { m_currentVersion = version; }
    QString currentVersion() const { return m_currentVersion; }
    // The page opened when the feed names none (https only).
    void setDefaultDownloadPage(const QUrl& url);
    QUrl defaultDownloadPage() const { return m_defaultDownloadPage; }

    // Reads the feed; tells the user only when a newer version exists.
    void checkForUpdatesInBackground();
    // The user asked: also says when the version is the newest or the feed
    // cannot be read. The sender is the menu item or button that asked.
    void checkForUpdates(QObject* sender);
    bool isChecking() const { return m_reply != nullptr; }

    // Reads an https address whole, blocking the calling thread (any thread
    // but the GUI thread) until the answer or the timeout; empty for another
    // scheme, an error or an empty answer. Redirects never leave https.
    static QByteArray readHttps(const QUrl& url, int timeoutMs = 15000);

signals:
    // A check has ended, whatever it found; the user has been told what applies.
    void checkFinished();

private:
    UpdateClient();
    void startCheck(bool userInitiated);
    void finishCheck(QNetworkReply* reply, bool userInitiated);

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    QUrl m_feedUrl;
    QUrl m_defaultDownloadPage;
    QString m_currentVersion;
    bool m_automaticChecks = true;
    bool m_sendsSystemProfile = false;
};
