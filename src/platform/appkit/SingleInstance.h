#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One running instance per user. The first start listens on a local socket
// that only its user can reach; a later start hands its paths (absolute, none
// for "show the window") to it and ends. A socket left behind by an instance
// that died is replaced. Messages that are not well-formed, and connections
// from another user, are ignored. GUI thread only.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // serverName is a socket path, or a name placed by Qt in the temporary directory.
    explicit SingleInstance(const QString& serverName, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user's instance: in $XDG_RUNTIME_DIR when that is a
    // private directory of the user, else in the temporary directory, named
    // with the user id.
    static QString defaultServerName();

    // Hands the paths to the instance listening at serverName; false when
    // none answers (or it is not ours) within the timeout.
    static bool sendToRunningInstance(
        const QString& serverName, const QStringList& absolutePaths, int timeoutMs = 3000);

    // Starts listening; false when another live instance already listens.
    bool listen();
    bool isListening() const;

    // The message a second start sends, and what a server reads from it
    // (absent when it is malformed).
    static QByteArray encodeMessage(const QStringList& absolutePaths);
    static std::optional<QStringList> decodeMessage(const QByteArray& message);

signals:
    // A second start handed these paths over; empty asks to show the window.
    void pathsReceived(const QStringList& paths);

private:
    void acceptConnection();
    // Whether an instance of this user listens at the name.
    static bool isAnswering(const QString& serverName);

    QString m_serverName;
    QLocalServer* m_server = nullptr;
};
