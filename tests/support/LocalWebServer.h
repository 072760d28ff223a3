#pragma once

// A web server on 127.0.0.1 for tests: answers every GET with the same body,
// over TLS with the certificate of tests/data/tls (which the tests trust) or
// as plain http, and records what it was asked.
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

class LocalWebServer : public QObject {
public:
    explicit LocalWebServer(bool tls)
    {
        if (tls) {
            auto* server = new QSslServer(this);
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            conf.setLocalCertificate(certificate());
            QFile keyFile(dataPath("localhost-key.pem"));
            keyFile.open(QIODevice::ReadOnly);
            conf.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(conf);
            m_server = server;
        } else {
            m_server = new QTcpServer(this);
        }
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
        m_server->listen(QHostAddress::LocalHost);
    }

    // Makes the test certificate trusted by every later connection of the process.
    static void trustTestCertificate()
    {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.addCaCertificate(certificate());
        QSslConfiguration::setDefaultConfiguration(conf);
    }

    quint16 port() const { return m_server->serverPort(); }
    // host:port for a product web page.
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }
    void setBody(const QByteArray& body) { m_body = body; }
    QStringList requestedPaths;
    int connections = 0;

private:
    static QString dataPath(const char* name)
    {
        return QStringLiteral(GLM_TEST_DATA_DIR "/tls/") + QString::fromLatin1(name);
    }
    static QSslCertificate certificate()
    {
        const QList<QSslCertificate> certs = QSslCertificate::fromPath(dataPath("localhost-cert.pem"));
        return certs.isEmpty() ? QSslCertificate() : certs.first();
    }

    void accept()
    {
        while (QTcpSocket* socket = m_server->nextPendingConnection()) {
            ++connections;
            auto* request = new QByteArray;
            QObject::connect(socket, &QObject::destroyed, [request] { delete request; });
            QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, request] {
                request->append(socket->readAll());
                // Not a request of plain http (a TLS greeting): hang up at once.
                if (!request->startsWith("GET ") && request->size() >= 4) {
                    socket->abort();
                    return;
                }
                if (!request->contains("\r\n\r\n"))
                    return;
                const QList<QByteArray> words = request->left(request->indexOf("\r\n")).split(' ');
                requestedPaths << QString::fromLatin1(words.value(1));
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n"
                              "Content-Length: "
                    + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer* m_server = nullptr;
    QByteArray m_body;
};
