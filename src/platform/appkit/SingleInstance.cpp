/*
 * Carries file paths from a later start of the application to the running one over a local socket.
 * The sender writes one message and closes its side; the listener collects bytes until then,
 * decodes them and emits pathsReceived. Both ends check the other's user id before any path is
 * passed on. Listening comes only after a probe finds no live instance, since it removes the
 * socket at that name.
 */
#include "platform/appkit/SingleInstance.h"

#include "platform/foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QTimer>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens every message; a sender and a listener whose texts differ here don't understand each
// other.
const QByteArray kMagic = QByteArrayLiteral("GLIMMORA-OPEN 1");
// Far more than any list of paths a desktop hands over; a longer message is not ours.
constexpr qint64 kMaxMessageSize = 4 * 1024 * 1024;
// A second start that connects but never finishes its message is dropped.
constexpr int kReadTimeoutMs = 5000;

// Whether the process at the other end of a connected local socket runs as
// this user.
bool peerIsThisUser(qintptr descriptor)
{
    // The kernel supplies these credentials, so the check doesn't depend on anything the peer
    // sends. A failed query counts as another user.
    struct ucred credentials { };
    socklen_t length = sizeof(credentials);
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
}

bool isPrivateDirectory(const QByteArray& path)
{
    // lstat doesn't follow links, so a link to a directory is refused. Mode 0700 passes, while
    // 0750 fails because 0750 & 0077 is 0050.
    struct stat st;
    return !path.isEmpty() && ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & 0077) == 0;
}

} // namespace

SingleInstance::SingleInstance(const QString& serverName, QObject* parent)
    : QObject(parent)
    , m_serverName(serverName)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
}

QString SingleInstance::defaultServerName()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateDirectory(runtime))
        return QFile::decodeName(runtime) + QStringLiteral("/com.orvane.Glimmora.instance");
    // The user id in the name keeps users apart in a temporary directory they share.
    return QDir::tempPath() + QStringLiteral("/com.orvane.Glimmora-%1.instance").arg(::geteuid());
}

QByteArray SingleInstance::encodeMessage(const QStringList& absolutePaths)
{
    // Each part ends in a NUL, a byte no file path can contain. Without paths, the message is just
    // the magic and its NUL, which decodes to an empty list.
    QByteArray message = kMagic;
    message.append('\0');
    for (const QString& path : absolutePaths) {
        message.append(path.toUtf8());
        message.append('\0');
    }
    return message;
}

std::optional<QStringList> SingleInstance::decodeMessage(const QByteArray& message)
{
    // The required final NUL also guarantees that indexOf below finds an end for every path.
    if (message.size() > kMaxMessageSize || !message.startsWith(kMagic + '\0') || !message.endsWith('\0'))
        return std::nullopt;
    const QByteArray body = message.mid(kMagic.size() + 1);
    QStringList paths;
    qsizetype start = 0;
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        const QByteArray bytes = body.mid(start, end - start);
        start = end + 1;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = utf8(bytes);
        // One bad path rejects the whole message; two NULs in a row count as an empty path.
        if (utf8.hasError() || path.isEmpty() || !QDir::isAbsolutePath(path))
            return std::nullopt;
        paths.append(path);
    }
    return paths;
}

bool SingleInstance::sendToRunningInstance(
    const QString& serverName, const QStringList& absolutePaths, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // Another user's socket in a shared directory never gets our paths.
    if (!peerIsThisUser(socket.socketDescriptor()))
        return false;
    socket.write(encodeMessage(absolutePaths));
    // The timeout applies to each wait, not to the whole transfer, so a large message may take
    // longer in total.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs))
            return false;
    }
    // Closing marks the end of the message for the listener, so this step is part of the protocol.
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool SingleInstance::isAnswering(const QString& serverName)
{
    QLocalSocket probe;
    probe.connectToServer(serverName);
    const bool answering = probe.waitForConnected(500) && peerIsThisUser(probe.socketDescriptor());
    // Nothing was sent, so the listener sees an empty message, which decodeMessage refuses without
    // a signal.
    probe.abort();
    return answering;
}

bool SingleInstance::listen()
{
    if (isListening())
        return true;
    // Two starts at the same moment: the second waits here and then finds the first.
    QLockFile lock(m_serverName + QStringLiteral(".lock"));
    // The lock is released when this function returns, so it spans both the probe and the start of
    // listening.
    lock.tryLock(3000);
    // Listening replaces whatever socket stands at the name, so a live
    // instance is looked for first.
    if (isAnswering(m_serverName))
        return false;
    // Left behind by an instance that ended without closing it.
    QLocalServer::removeServer(m_serverName);
    // Reached only if an earlier server isn't listening; it is replaced rather than reused.
    delete m_server;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    if (m_server->listen(m_serverName))
        return true;
    Log::line(QStringLiteral("WARNING: cannot listen for other starts of the application at %1: %2")
                  .arg(m_serverName, m_server->errorString()));
    // False is reserved for another live instance, so the application can still run without a
    // listener; isListening() tells the difference.
    return true;
}

void SingleInstance::acceptConnection()
{
    // One newConnection signal may find several sockets waiting, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The message ends when the sender closes its side.
        struct Reading {
            QByteArray message;
            bool done = false;
        };
        // Shared by the callbacks below, and lives as long as one of them holds it.
        auto reading = std::make_shared<Reading>();
        auto drop = [socket, reading] {
            // Must be set before abort(), which can emit disconnected at once and run finish;
            // finish then sees the flag and returns.
            reading->done = true;
            socket->abort();
            socket->deleteLater();
        };
        connect(socket, &QLocalSocket::readyRead, this, [socket, reading, drop] {
            if (reading->done)
                return;
            reading->message.append(socket->readAll());
            if (reading->message.size() > kMaxMessageSize)
                drop();
        });
        auto finish = [this, socket, reading] {
            if (reading->done)
                return;
            reading->done = true;
            // Picks up bytes that arrived without a readyRead call, before the socket is given up.
            reading->message.append(socket->readAll());
            socket->deleteLater();
            if (const std::optional<QStringList> paths = decodeMessage(reading->message))
                emit pathsReceived(*paths);
        };
        connect(socket, &QLocalSocket::disconnected, this, finish);
        // With the socket as context, the timer callback is dropped if the socket is destroyed
        // first.
        QTimer::singleShot(kReadTimeoutMs, socket, [reading, drop] {
            if (!reading->done)
                drop();
        });
        // A quick sender may have closed before the signals were connected; disconnected would
        // then not come again, so the message is finished here.
        if (socket->state() != QLocalSocket::ConnectedState)
            finish();
    }
}
