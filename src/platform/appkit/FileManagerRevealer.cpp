/*
 * Turns paths into file URIs and asks the file manager over D-Bus to select them, opening the
 * first path's folder when no successful reply comes.
 */
#include "platform/appkit/FileManagerRevealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void FileManagerRevealer::revealFiles(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    QStringList uris;
    // Another process doesn't share our working directory, so relative paths are made absolute
    // first.
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString();

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("/org/freedesktop/FileManager1"), QStringLiteral("org.freedesktop.FileManager1"),
            QStringLiteral("ShowItems"));
        call << uris << QString();
        // Blocks for up to 5 seconds; an error reply or a timeout falls through to the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(paths.first()).absolutePath()));
}
