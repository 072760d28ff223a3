// The application controller's update action and the operating-system version.
#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "platform/update/UpdateClient.h"

#include <QFile>

void AppController::checkForUpdates(QObject* sender)
{
    UpdateClient* client = UpdateClient::shared();
    // Before the launch's probe has answered (and on the first launch, which
    // has none) the product's own feed is asked.
    if (!client->feedUrl().isValid()) {
        const AppDelegate* delegate = AppDelegate::shared();
        client->setFeedUrl(AppDelegate::updateFeedAddress(
            delegate ? delegate->productWebPage() : AppDelegate::defaultProductWebPage()));
    }
    client->checkForUpdates(sender);
}

QString AppController::osVersionFromOsRelease(const QByteArray& osRelease)
{
    for (const QByteArray& rawLine : osRelease.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (!line.startsWith("PRETTY_NAME="))
            continue;
        QByteArray value = line.mid(int(sizeof("PRETTY_NAME=") - 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
            && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // Shell quoting of the few characters os-release may escape.
        QByteArray unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size())
                ++i;
            unescaped.append(value[i]);
        }
        const QString pretty = QString::fromUtf8(unescaped).simplified();
        return pretty.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux ") + pretty;
    }
    return QStringLiteral("Linux");
}

QString AppController::osVersion()
{
    for (const char* path : { "/etc/os-release", "/usr/lib/os-release" }) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly))
            return osVersionFromOsRelease(file.read(64 * 1024));
    }
    return QStringLiteral("Linux");
}
