/*
 * Checks how a second start passes its paths to the running instance over a local socket. A
 * message is a header with a version, then the paths, each part ended by a zero byte;
 * decodeMessage accepts it whole or not at all. The socket tests keep both ends in one thread, so
 * a message sent is received only once the signal spy's wait runs the event loop. Names are paths
 * inside temporary directories, which keeps the tests apart from each other.
 */
#include "platform/appkit/SingleInstance.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

TEST(SingleInstance, MessagesThatAreNotWellFormedAreIgnored)
{
    const QByteArray good = SingleInstance::encodeMessage({ "/photos/a.jpg", "/photos/Ferien ö" });
    EXPECT_EQ(SingleInstance::decodeMessage(good), QStringList({ "/photos/a.jpg", "/photos/Ferien ö" }));
    // An empty list is a valid message and decodes to an empty list, not to an empty optional as
    // the malformed ones do.
    EXPECT_EQ(SingleInstance::decodeMessage(SingleInstance::encodeMessage({})), QStringList());

    const QByteArray header = QByteArrayLiteral("GLIMMORA-OPEN 1") + '\0';
    // Among them are another version number, a relative path, an empty path, a path without its
    // final zero byte and one that is not valid UTF-8.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArrayLiteral("GLIMMORA-OPEN 2") + '\0',
        header + "relative/a.jpg" + '\0',
        header + "/a.jpg" + '\0' + '\0',
        header + "/a.jpg",
        header + "/\xff\xfe.jpg" + '\0',
        header + QByteArray(5 * 1024 * 1024, 'a') + '\0',
        QByteArrayLiteral("junk"),
    };
    // Only the first 40 bytes are printed, as one of the messages is 5 MiB long.
    for (const QByteArray& message : bad)
        EXPECT_FALSE(SingleInstance::decodeMessage(message).has_value()) << message.left(40).toStdString();
}

TEST(SingleInstance, ASecondStartHandsItsPathsToTheFirst)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("instance");
    SingleInstance first(name);
    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(first.isListening());
    SingleInstance second(name);
    // The name is taken, so listen reports false; that is how a start learns that it is the
    // second.
    EXPECT_FALSE(second.listen());

    // The spy collects all signals of the test, hence the indices 0, 1 and 2 below.
    QSignalSpy received(&first, &SingleInstance::pathsReceived);
    ASSERT_TRUE(SingleInstance::sendToRunningInstance(name, { "/p/a.jpg", "/p/folder" }));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(0).at(0).toStringList(), QStringList({ "/p/a.jpg", "/p/folder" }));

    // No paths: show the window.
    ASSERT_TRUE(SingleInstance::sendToRunningInstance(name, {}));
    ASSERT_TRUE(received.wait(5000));
    EXPECT_EQ(received.at(1).at(0).toStringList(), QStringList());

    // A malformed message is dropped and the instance goes on listening.
    QLocalSocket raw;
    raw.connectToServer(name);
    ASSERT_TRUE(raw.waitForConnected(2000));
    raw.write(QByteArrayLiteral("GLIMMORA-OPEN 1") + '\0' + "relative" + '\0');
    raw.waitForBytesWritten(2000);
    raw.disconnectFromServer();
    ASSERT_TRUE(SingleInstance::sendToRunningInstance(name, { "/p/b.jpg" }));
    ASSERT_TRUE(received.wait(5000));
    // Exactly three signals: two from before and the one for b.jpg, so the malformed message
    // raised none.
    ASSERT_EQ(received.count(), 3);
    EXPECT_EQ(received.at(2).at(0).toStringList(), QStringList({ "/p/b.jpg" }));
}

TEST(SingleInstance, ASocketLeftByAnInstanceThatDiedDoesNotBlockTheStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("instance");
    // A socket file nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(name);
    ::strncpy(address.sun_path, path.constData(), sizeof(address.sun_path) - 1);
    // bind creates the socket file and close does not remove it, which leaves what a crashed
    // process would leave.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(name));

    // Nobody accepts on the leftover socket, so sending fails. The file still exists when listen
    // is called, which has to succeed in spite of it.
    EXPECT_FALSE(SingleInstance::sendToRunningInstance(name, { "/p/a.jpg" }, 500));
    SingleInstance instance(name);
    EXPECT_TRUE(instance.listen());
    EXPECT_TRUE(instance.isListening());
}

} // namespace
